// ProfilerTest.cpp - the stopwatch and the scope profiler, on clocks the test moves.
#include "framework/app/Profiler.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Time.h"
#include "tests/framework/app/ProfilerClocks.h"

TEST(StopwatchTest, MeasuresMillisecondsOnThePerformanceCounter) {
    int64_t counter = 0;
    auto previous = win32::SetPerformanceCounterSource([&counter] { return counter; });
    Orvo::Stopwatch watch;
    EXPECT_EQ(watch.GetMilliseconds(), 0.0);  // never started

    counter = 1000;
    watch.Start();
    counter = 5001000;
    EXPECT_DOUBLE_EQ(watch.GetMilliseconds(), 5.0);
    counter = 7501000;
    watch.Stop();
    counter = 90000000;
    EXPECT_DOUBLE_EQ(watch.GetMilliseconds(), 7.5);  // a stopped watch keeps its value
    win32::SetPerformanceCounterSource(previous);
}

TEST(ProfilerTest, RunWithoutScopesReportsOnlyTheTotal) {
    ProfilerClocks clocks;
    clocks.At(0);
    Orvo::Profiler::Begin(false);
    EXPECT_TRUE(Orvo::Profiler::IsRunning());
    clocks.At(500000);
    Orvo::Profiler::End();
    EXPECT_FALSE(Orvo::Profiler::IsRunning());
    EXPECT_EQ(Orvo::GetTicksPerSecond(), 100000000);
    EXPECT_EQ(Orvo::GetTicksPerMicrosecond(), 100);
    EXPECT_EQ(Orvo::Profiler::FormatResults(), "Total Time: 5.00\n");
}

TEST(ProfilerTest, FoldsNestedScopesIntoPerNameTotals) {
    ProfilerClocks clocks;
    auto at = [&clocks](uint64_t stamp) { clocks.At(stamp); };
    at(0);
    Orvo::Profiler::Begin(false);
    at(100000); Orvo::Profiler::StartScope("Draw");
    at(150000); Orvo::Profiler::StartScope("DRAW");  // same entry: a call, but not timed apart
    at(300000); Orvo::Profiler::StopScope("draw");
    at(400000); Orvo::Profiler::StopScope("Draw");   // outermost closed: folded, 3 ms
    EXPECT_EQ(Orvo::gPerfRecordQueue.size(), 4u);

    at(500000); Orvo::Profiler::StartScope("Update");
    at(520000); Orvo::Profiler::StartScope("Inner");  // never closed: no time
    at(530000); Orvo::Profiler::StopScope("Ghost");   // no start of that name: ignored
    at(700000); Orvo::Profiler::StopScope("Update");  // 2 ms
    EXPECT_EQ(Orvo::gPerfRecordQueue.size(), 4u);     // the queue's slots are reused

    at(1000000);
    Orvo::Profiler::End();
    EXPECT_EQ(Orvo::Profiler::FormatResults(),
              "Total Time: 10.00\n"
              "Draw (2 calls, %30.00 time): 3.00 (1.50 avg, 3.00 longest)\n"
              "Inner (1 calls, %0.00 time): 0.00 (0.00 avg, 0.00 longest)\n"
              "Update (1 calls, %20.00 time): 2.00 (2.00 avg, 2.00 longest)\n");

    // A reset-only begin empties the results and leaves the profiler off.
    Orvo::Profiler::Begin(true);
    Orvo::Profiler::StartScope("Draw");
    Orvo::Profiler::StopScope("Draw");
    EXPECT_FALSE(Orvo::Profiler::IsRunning());
    EXPECT_TRUE(Orvo::gPerfInfoSet.empty());
}
