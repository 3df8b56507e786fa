// ProfilerClocks.h - the performance counter and the time-stamp counter moved by a test, so
// that the profiler's calibration, made once per process, gives the same figure whichever
// test runs it first.
#pragma once

#include <cstdint>

#include "framework/app/Profiler.h"
#include "platform/Time.h"

// The performance counter counts nanoseconds. Each read of it moves the time-stamp
// counter by 1000000 ticks, and the calibration waits for one 10 ms read, so a tick
// lasts 10 ns: 100000 ticks are 1 ms.
class ProfilerClocks {
public:
    ProfilerClocks() {
        mPrevCounter = win32::SetPerformanceCounterSource([this] {
            mStamp += 1000000;
            return mCounter += 10000000;
        });
        mPrevStamp = Orvo::SetTimeStampSource([this] { return mStamp; });
    }
    ~ProfilerClocks() {
        win32::SetPerformanceCounterSource(mPrevCounter);
        Orvo::SetTimeStampSource(mPrevStamp);
    }
    void At(uint64_t stamp) { mStamp = stamp; }

private:
    uint64_t mStamp = 0;
    int64_t mCounter = 0;
    win32::PerformanceCounterSource mPrevCounter;
    Orvo::TimeStampSource mPrevStamp;
};

