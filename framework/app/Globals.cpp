// Globals.cpp - the framework's process-wide objects of this layer, built in this order
// before the entry point and torn down in the reverse order after it. The pak archive
// comes last and is never deleted.
#include "framework/app/Globals.h"

#include <new>

#include "framework/resources/PakInterface.h"

namespace Orvo {

std::string gDialogYesLabel = "YES";
std::string gDialogNoLabel = "NO";
std::string gDialogOkLabel = "OK";
std::string gDialogCancelLabel = "CANCEL";

// The constructor publishes the archive for the process unless one is published already.
PakInterface* gPakInterface = new (std::nothrow) PakInterface();

}  // namespace Orvo
