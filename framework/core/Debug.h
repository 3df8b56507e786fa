// Debug.h - debugging aids: rotating trace files, the allocation tracker with its leak
// report, and printf to the debugger output.
#pragma once

#include <map>
#include <string>

#include "framework/core/CritSect.h"

namespace Orvo {

// Appends text to "trace1.txt" or "trace2.txt"; once about 100000 characters went into
// one file, the next write empties and fills the other. One thread at a time.
class TraceLog {
public:
    static void Write(const char* text);
    static void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

struct ORVO_ALLOC_INFO {
    int mSize = 0;
    std::string mFile;  // at most 260 characters of the caller's source file name
    int mLine = 0;
};

// Live allocations by address. At exit the report goes to "mem_leaks.txt" and the
// debugger output, but only when an allocation was ever recorded. Callable from any thread.
class AllocTracker {
public:
    AllocTracker();
    ~AllocTracker();
    AllocTracker(const AllocTracker&) = delete;
    AllocTracker& operator=(const AllocTracker&) = delete;

    void Add(void* address, int size, const char* file, int line);
    void Remove(void* address);
    void WriteLeakReport();

    std::map<void*, ORVO_ALLOC_INFO> mAllocations;
    CriticalSection mCritSect;
};

extern AllocTracker gAllocTracker;

// Formats the text and sends it to the debugger output.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Orvo
