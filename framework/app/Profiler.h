// Profiler.h - timing aids for debugging: a wall-clock stopwatch on the performance
// counter, and a profiler of named, nested scopes on the processor's time-stamp counter.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Orvo {

class Stopwatch {
public:
    void Start();
    void Stop();
    double GetMilliseconds();
    void Update();

    int64_t mStartCount = 0;
    double mElapsedMs = 0.0;
    bool mRunning = false;
};

extern Stopwatch gStopwatch;

// One queued scope event; the name must outlive the run (scope names are literals).
struct PerfRecord {
    const char* mName = nullptr;
    uint64_t mStamp = 0;
    bool mStart = false;
};

// Totals of one scope name. Names that differ only in case share one entry; the totals
// change while the entry sits in the ordered set, so they are mutable.
struct PerfInfo {
    explicit PerfInfo(const char* name) : mName(name) {}
    bool operator<(const PerfInfo& other) const;

    const char* mName;
    mutable uint64_t mStartStamp = 0;
    mutable int64_t mTotalTicks = 0;
    mutable double mTotalMs = 0.0;
    mutable double mLongest = 0.0;  // ticks during the run, milliseconds after it
    mutable int mDepth = 0;
    mutable int mCalls = 0;
};

extern std::set<PerfInfo> gPerfInfoSet;
extern std::vector<PerfRecord> gPerfRecordQueue;

class Profiler {
public:
    static void Begin(bool resetOnly);
    static void End();
    static bool IsRunning();
    static void StartScope(const char* name);
    static void StopScope(const char* name);
    static void Flush();
    static std::string FormatResults();

private:
    static void NextRecordSlot(const PerfRecord& record);
    static void ProcessRecord(const PerfRecord& record);
};

int64_t MeasureTicksPerSecond();
int64_t GetTicksPerSecond();
int64_t GetTicksPerMicrosecond();
void ReadTimeStamp(uint64_t& stamp);
void ElapsedTimeStamp(uint64_t& stamp);

// Test hook: replaces the time-stamp counter until an empty function is set.
// Returns the previous source.
using TimeStampSource = std::function<uint64_t()>;
TimeStampSource SetTimeStampSource(TimeStampSource source);

}  // namespace Orvo
