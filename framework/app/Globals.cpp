// Globals.cpp - the framework's process-wide objects of the application layer, built in
// this order before the entry point and torn down in the reverse order after it. The
// lower layers' globals (the dialog button labels, colours, the empty destination image,
// the font renderer's lock and records, the allocation tracker, the shared data folder)
// live with their layers, which cannot reach up here; none of them uses another while it
// is built. The pak archive comes last and is never deleted.
#include "framework/app/Globals.h"

#include <new>

#include "framework/app/HTTPTransfer.h"
#include "framework/app/MTRand.h"
#include "framework/app/ModVal.h"
#include "framework/app/Profiler.h"
#include "framework/resources/PakInterface.h"

namespace Orvo {

// Built idle; its destructor cancels a running request and waits for the worker.
HTTPTransfer gHttpTransfer;

std::set<PerfInfo> gPerfInfoSet;
std::vector<PerfRecord> gPerfRecordQueue;

MTRand gRandomGenerator(MTRand::DEFAULT_SEED);

std::map<std::string, int> gModValueConstants;

Stopwatch gStopwatch;

// The constructor publishes the archive for the process unless one is published already.
PakInterface* gPakInterface = new (std::nothrow) PakInterface();

}  // namespace Orvo
