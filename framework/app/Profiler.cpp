// Profiler.cpp - the stopwatch, the scope queue folded into per-name totals when the
// outermost scope closes, the report text and the time-stamp counter calibration.
#include "framework/app/Profiler.h"

#include <chrono>

#include "framework/core/Common.h"
#include "framework/core/StringLessNoCase.h"
#include "platform/Threads.h"
#include "platform/Time.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Orvo {

// gStopwatch, gPerfInfoSet and gPerfRecordQueue are built with the framework's other
// globals, in their order (Globals.cpp).

namespace {

// This counts the live records at the front of gPerfRecordQueue; entries beyond it are stale
// records left by earlier flushes.
int gPerfRecordCount = 0;
// This is the nesting depth of open scopes across all names; when it returns to zero, the queue is
// flushed.
int gPerfDepth = 0;
bool gProfilingOn = false;
uint64_t gPerfRunStartStamp = 0;
// These are the ticks spent inside Flush during a run, which End subtracts from the run total.
int64_t gPerfFlushOverhead = 0;
double gPerfRunTotalMs = 0.0;
// This is 0 until GetTicksPerSecond first measures it, and cached after that.
int64_t gTicksPerSecond = 0;
TimeStampSource gTimeStampSource;

uint64_t TimeStampNow() {
    // A source set through SetTimeStampSource overrides the hardware counter.
    if (gTimeStampSource) return gTimeStampSource();
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

int64_t PerformanceCounterNow() {
    win32::LARGE_INTEGER count{};
    win32::QueryPerformanceCounter(&count);
    return count.QuadPart;
}

double TicksToMs(double ticks, int64_t ticksPerSecond) { return ticks * 1000.0 / static_cast<double>(ticksPerSecond); }

}  // namespace

// ---- stopwatch

void Stopwatch::Start() {
    mRunning = true;
    mStartCount = PerformanceCounterNow();
}

void Stopwatch::Stop() {
    // Calling Stop without a running Start keeps the last elapsed value.
    if (!mRunning) return;
    Update();
    mRunning = false;
}

double Stopwatch::GetMilliseconds() {
    if (mRunning) Update();
    return mElapsedMs;
}

void Stopwatch::Update() {
    win32::LARGE_INTEGER frequency{};
    win32::QueryPerformanceFrequency(&frequency);
    // The count is multiplied by 1000 before dividing so the integer difference keeps its
    // precision; for example, 30,000 counts at 10,000,000 per second gives 30,000,000 / 10,000,000
    // = 3 ms.
    int64_t elapsed = (PerformanceCounterNow() - mStartCount) * 1000;
    mElapsedMs = frequency.QuadPart > 0 ? static_cast<double>(elapsed) / static_cast<double>(frequency.QuadPart) : 0.0;
}

// ---- profiler

bool PerfInfo::operator<(const PerfInfo& other) const { return StringLessNoCase()(mName, other.mName); }

void Profiler::Begin(bool resetOnly) {
    gPerfInfoSet.clear();
    gPerfRecordCount = 0;
    gPerfDepth = 0;
    gPerfFlushOverhead = 0;
    // With resetOnly, the totals and the run start are reset but gProfilingOn is left as it was.
    if (!resetOnly) gProfilingOn = true;
    ReadTimeStamp(gPerfRunStartStamp);
}

void Profiler::End() {
    uint64_t endStamp = 0;
    ReadTimeStamp(endStamp);
    // Flushing first moves the queued records into the totals, and its cost is added to
    // gPerfFlushOverhead before runTicks subtracts it.
    Flush();
    gProfilingOn = false;
    int64_t ticksPerSecond = GetTicksPerSecond();
    int64_t runTicks = static_cast<int64_t>(endStamp - gPerfRunStartStamp) - gPerfFlushOverhead;
    gPerfRunTotalMs = TicksToMs(static_cast<double>(runTicks), ticksPerSecond);
    for (const PerfInfo& info : gPerfInfoSet) {
        info.mTotalMs = TicksToMs(static_cast<double>(info.mTotalTicks), ticksPerSecond);
        // Here mLongest changes from ticks to milliseconds, like mTotalMs.
        info.mLongest = TicksToMs(info.mLongest, ticksPerSecond);
    }
}

bool Profiler::IsRunning() { return gProfilingOn; }

void Profiler::StartScope(const char* name) {
    if (!gProfilingOn) return;
    ++gPerfDepth;
    PerfRecord record;
    record.mName = name;
    record.mStart = true;
    ReadTimeStamp(record.mStamp);
    NextRecordSlot(record);
}

void Profiler::StopScope(const char* name) {
    if (!gProfilingOn) return;
    PerfRecord record;
    record.mName = name;
    record.mStart = false;
    ReadTimeStamp(record.mStamp);
    NextRecordSlot(record);
    --gPerfDepth;
    // Records are only queued while scopes are open; the set lookups happen once the outermost
    // scope closes, and their cost counts as flush overhead.
    if (gPerfDepth == 0) Flush();
}

void Profiler::NextRecordSlot(const PerfRecord& record) {
    // The vector is reused between flushes and never shrinks, so queueing allocates only
    // while it grows.
    if (static_cast<size_t>(gPerfRecordCount) < gPerfRecordQueue.size()) {
        gPerfRecordQueue[gPerfRecordCount] = record;
    } else {
        gPerfRecordQueue.push_back(record);
    }
    ++gPerfRecordCount;
}

void Profiler::Flush() {
    uint64_t start = 0;
    ReadTimeStamp(start);
    for (int i = 0; i < gPerfRecordCount; ++i) ProcessRecord(gPerfRecordQueue[i]);
    gPerfRecordCount = 0;
    uint64_t end = 0;
    ReadTimeStamp(end);
    gPerfFlushOverhead += static_cast<int64_t>(end - start);
}

void Profiler::ProcessRecord(const PerfRecord& record) {
    if (record.mStart) {
        // emplace returns the existing entry for a name that differs only in case, so the counts
        // of such names merge.
        const PerfInfo& info = *gPerfInfoSet.emplace(record.mName).first;
        ++info.mCalls;
        // Only the outermost of nested scopes with one name starts the timer; for example, A
        // inside A counts 2 calls but times one span.
        if (++info.mDepth == 1) info.mStartStamp = record.mStamp;
        return;
    }
    auto found = gPerfInfoSet.find(PerfInfo(record.mName));
    // A stop whose start was never recorded is dropped.
    if (found == gPerfInfoSet.end()) return;
    const PerfInfo& info = *found;
    // An inner stop of a nested same-name scope adds nothing; the span is added only at the
    // outermost stop.
    if (--info.mDepth != 0) return;
    int64_t length = static_cast<int64_t>(record.mStamp - info.mStartStamp);
    info.mTotalTicks += length;
    if (static_cast<double>(length) > info.mLongest) info.mLongest = static_cast<double>(length);
}

std::string Profiler::FormatResults() {
    std::string text = FormatString("Total Time: %.2f\n", gPerfRunTotalMs);
    for (const PerfInfo& info : gPerfInfoSet) {
        // "%%" prints a literal percent sign; the share is taken of the run total, and the average
        // divides the total milliseconds by the calls.
        text += FormatString("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", info.mName, info.mCalls,
                             info.mTotalMs / gPerfRunTotalMs * 100.0, info.mTotalMs, info.mTotalMs / info.mCalls,
                             info.mLongest);
    }
    return text;
}

// ---- time-stamp counter

int64_t MeasureTicksPerSecond() {
    win32::HANDLE thread = win32::GetCurrentThread();
    int oldPriority = win32::GetThreadPriority(thread);
    // The priority is raised for the busy wait and restored on both exits.
    win32::SetThreadPriority(thread, win32::THREAD_PRIORITY_HIGHEST);

    win32::LARGE_INTEGER frequency{};
    if (!win32::QueryPerformanceFrequency(&frequency)) {
        win32::SetThreadPriority(thread, oldPriority);
        return 0;
    }
    // The loop spins for 10 ms on the performance counter while counting time-stamp ticks, and the
    // return multiplies them by 100 to get one second; for example, 30,000,000 ticks gives
    // 3,000,000,000.
    int64_t target = PerformanceCounterNow() + frequency.QuadPart / 100;  // 10 ms
    uint64_t stamp = 0;
    ReadTimeStamp(stamp);
    while (PerformanceCounterNow() < target) {
    }
    ElapsedTimeStamp(stamp);

    win32::SetThreadPriority(thread, oldPriority);
    return static_cast<int64_t>(stamp) * 100;
}

int64_t GetTicksPerSecond() {
    if (gTicksPerSecond <= 0) {
        gTicksPerSecond = MeasureTicksPerSecond();
        // A failed measurement falls back to 1, so TicksToMs never divides by zero.
        if (gTicksPerSecond <= 0) gTicksPerSecond = 1;
    }
    return gTicksPerSecond;
}

// This uses the cached value without measuring, so it returns 0 before GetTicksPerSecond has run
// or when the rate is under 1,000,000.
int64_t GetTicksPerMicrosecond() { return gTicksPerSecond / 1000000; }

void ReadTimeStamp(uint64_t& stamp) { stamp = TimeStampNow(); }

// This turns a start stamp, in place, into the ticks elapsed since it was taken.
void ElapsedTimeStamp(uint64_t& stamp) { stamp = TimeStampNow() - stamp; }

TimeStampSource SetTimeStampSource(TimeStampSource source) {
    // The old source is returned so the caller can restore it; setting an empty source goes back
    // to the hardware counter.
    TimeStampSource previous = std::move(gTimeStampSource);
    gTimeStampSource = std::move(source);
    return previous;
}

}  // namespace Orvo
