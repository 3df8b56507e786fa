// Debug.cpp - trace-file rotation, the allocation tracker and its leak report, DebugPrintf.
#include "framework/core/Debug.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "framework/core/Common.h"
#include "platform/DebugOutput.h"

namespace Orvo {

namespace {

// The limit counts only the text's own characters; line ends added by Write are not counted.
constexpr int TRACE_FILE_LIMIT = 100000;
constexpr size_t ALLOC_FILE_NAME_MAX = 260;
constexpr char LEAK_REPORT_FILE[] = "mem_leaks.txt";

FILE* gTraceFile = nullptr;
// Starting at 1 makes the first open flip to 0 and write trace1.txt. Later opens alternate with
// trace2.txt.
int gTraceFileIndex = 1;
int gTraceCharCount = 0;

// They outlive the tracker object, so calls made after its destruction read them safely;
// any thread may read them.
std::atomic<bool> gAllocTrackerAlive{false};
std::atomic<bool> gAllocationRecorded{false};

bool OpenTraceFile() {
    if (gTraceFile != nullptr) return true;
    // (1 + 1) % 2 gives 0, then 1, then 0. Mode "w" empties the file being reused.
    gTraceFileIndex = (gTraceFileIndex + 1) % 2;
    std::string name = FormatString("trace%d.txt", gTraceFileIndex + 1);
    gTraceFile = std::fopen(name.c_str(), "w");
    return gTraceFile != nullptr;
}

void WriteTrace(const std::string& text, bool addLineEnd) {
    if (!OpenTraceFile()) return;
    std::fwrite(text.data(), 1, text.size(), gTraceFile);
    if (addLineEnd) std::fputs("\n", gTraceFile);
    // Each write is flushed, so the file holds it at once.
    std::fflush(gTraceFile);
    gTraceCharCount += static_cast<int>(text.size());
    // The write that passes the limit is kept whole. The file is closed, and the next WriteTrace
    // opens the other one.
    if (gTraceCharCount > TRACE_FILE_LIMIT) {
        std::fclose(gTraceFile);
        gTraceFile = nullptr;
        gTraceCharCount = 0;
    }
}

std::string LocalTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64] = "";
    // asctime_r ends its text with a line end; the "\n" fallback keeps the header's line break
    // when the time cannot be had.
    if (localtime_r(&now, &local) == nullptr || asctime_r(&local, text) == nullptr) return "\n";
    return text;
}

}  // namespace

// Its destructor runs as static objects are destroyed and writes the report then.
AllocTracker gAllocTracker;

// ---- trace files

void TraceLog::Write(const char* text) { WriteTrace(text ? text : "", true); }

// Unlike Write, Printf adds no line end, so the format must supply one.
void TraceLog::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    WriteTrace(text, false);
}

// ---- allocation tracker

AllocTracker::AllocTracker() { gAllocTrackerAlive = true; }

AllocTracker::~AllocTracker() {
    // The report is written before the flag is cleared, because WriteLeakReport returns at once
    // once the tracker is no longer alive.
    if (gAllocationRecorded) WriteLeakReport();
    gAllocTrackerAlive = false;
}

void AllocTracker::Add(void* address, int size, const char* file, int line) {
    // Calls before construction or after destruction are ignored, since the map and the lock do
    // not exist then.
    if (!gAllocTrackerAlive) return;
    CriticalSectionGuard guard(&mCritSect);
    gAllocationRecorded = true;
    // operator[] creates the entry or reuses it, so a repeated address keeps only the latest
    // call's file, line and size.
    ORVO_ALLOC_INFO& info = mAllocations[address];
    info.mFile = std::string(file ? file : "").substr(0, ALLOC_FILE_NAME_MAX);
    info.mLine = line;
    info.mSize = size;
}

void AllocTracker::Remove(void* address) {
    if (!gAllocTrackerAlive) return;
    CriticalSectionGuard guard(&mCritSect);
    auto found = mAllocations.find(address);
    // Removing an address that was never added, or was already removed, does nothing.
    if (found != mAllocations.end()) mAllocations.erase(found);
}

void AllocTracker::WriteLeakReport() {
    if (!gAllocTrackerAlive) return;
    CriticalSectionGuard guard(&mCritSect);
    // Mode "wt" replaces any earlier report. If the open fails, nothing goes to the debugger
    // either.
    FILE* file = std::fopen(LEAK_REPORT_FILE, "wt");
    if (file == nullptr) return;

    // Texts go out as they are, never used as a format.
    std::string header = "Memory Leak Report for " + LocalTimeText() + "\n";
    std::fputs(header.c_str(), file);
    win32::OutputDebugStringA("\n");
    win32::OutputDebugStringA(header.c_str());

    int64_t total = 0;
    // Leaks are listed in address order, the map's order.
    for (const auto& [address, info] : mAllocations) {
        // A size of 1 gives "Leak 1 byte" and 2 gives "Leak 2 bytes".
        std::string line = info.mFile + FormatString("(%d) : Leak %d byte%s\n", info.mLine, info.mSize,
                                                     info.mSize >= 2 ? "s" : "");
        win32::OutputDebugStringA(line.c_str());
        std::fputs(line.c_str(), file);
        // The sum is 64-bit, so many int sizes cannot overflow it.
        total += info.mSize;
    }

    std::string rule = std::string(59, '-') + "\n";
    std::fputs(rule.c_str(), file);
    win32::OutputDebugStringA(rule.c_str());

    // The KB figure is truncated: 1536 bytes shows as 1KB.
    std::string summary = FormatString("Total Unfreed: %lld bytes (%lldKB)\n\n", static_cast<long long>(total),
                                       static_cast<long long>(total / 1024));
    win32::OutputDebugStringA(summary.c_str());
    std::fputs(summary.c_str(), file);
    std::fclose(file);
}

// ---- debugger output

void DebugPrintf(const char* format, ...) {
    // FormatStringV uses up the argument list, which is then closed with va_end.
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    win32::OutputDebugStringA(text.c_str());
}

}  // namespace Orvo
