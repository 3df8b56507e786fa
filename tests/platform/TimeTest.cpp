// The clock calls: injected sources, counter units and calendar conversions.
#include <gtest/gtest.h>

#include "platform/Time.h"

using namespace win32;

TEST(TimeTest, InjectedTickSourceDrivesBothMillisecondClocks) {
    // Adding 0x20 to 0xFFFFFFF0 wraps the 32-bit value to 0x10.
    DWORD fake = 0xFFFFFFF0u;  // just before the 32-bit wrap
    // timeGetTime reads the same injected source as GetTickCount.
    SetTickSource([&fake] { return fake; });
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    fake += 0x20;
    EXPECT_EQ(timeGetTime(), 0x10u);
    // An empty function brings back the real clock. Unsigned subtraction still gives the right
    // elapsed time across a wrap.
    SetTickSource({});
    const DWORD first = GetTickCount();
    Sleep(20);
    const DWORD elapsed = GetTickCount() - first;
    EXPECT_GE(elapsed, 20u);
}

TEST(TimeTest, PerformanceCounterCountsNanosecondsAndCanBeInjected) {
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // A frequency of 10^9 counts per second makes each count a nanosecond.
    EXPECT_EQ(frequency.QuadPart, 1000000000LL);
    LARGE_INTEGER a{}, b{};
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_GE(b.QuadPart, a.QuadPart);

    // While injected, every counter query returns the source's value.
    SetPerformanceCounterSource([] { return int64_t(12345); });
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    EXPECT_EQ(a.QuadPart, 12345);
    SetPerformanceCounterSource({});
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
}

// Each case turns Unix seconds into a FILETIME of 100-nanosecond ticks, splits it into calendar
// parts and joins them back; dayOfWeek counts from Sunday as 0.
TEST(TimeTest, FileTimeAndSystemTimeConvertBothWays) {
    struct Case {
        int64_t unixSeconds;
        WORD year, month, dayOfWeek, day, hour, minute, second;
    } cases[] = {
        {0, 1970, 1, 4, 1, 0, 0, 0},             // the Unix epoch was a Thursday
        {10, 1970, 1, 4, 1, 0, 0, 10},
        {951782400, 2000, 2, 2, 29, 0, 0, 0},    // leap day of a century leap year
        {4107542399, 2100, 2, 0, 28, 23, 59, 59},  // 2100 is not a leap year
        {-11644473600, 1601, 1, 1, 1, 0, 0, 0},  // FILETIME zero
    };
    for (const Case& c : cases) {
        const FILETIME fileTime = FileTimeFromUnix(c.unixSeconds, 0);
        // The -11644473600 case gives a FILETIME of zero, so FILETIME_UNIX_EPOCH equals
        // 11644473600 × 10^7 ticks.
        EXPECT_EQ(int64_t(FileTimeToU64(fileTime)), c.unixSeconds * 10000000 + FILETIME_UNIX_EPOCH);
        SYSTEMTIME parts{};
        ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &parts)) << c.unixSeconds;
        EXPECT_EQ(parts.wYear, c.year) << c.unixSeconds;
        EXPECT_EQ(parts.wMonth, c.month) << c.unixSeconds;
        EXPECT_EQ(parts.wDayOfWeek, c.dayOfWeek) << c.unixSeconds;
        EXPECT_EQ(parts.wDay, c.day) << c.unixSeconds;
        EXPECT_EQ(parts.wHour, c.hour) << c.unixSeconds;
        EXPECT_EQ(parts.wMinute, c.minute) << c.unixSeconds;
        EXPECT_EQ(parts.wSecond, c.second) << c.unixSeconds;
        FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&parts, &back));
        EXPECT_EQ(FileTimeToU64(back), FileTimeToU64(fileTime)) << c.unixSeconds;
    }
    // The braces follow SYSTEMTIME's field order: year, month, day of week, day, then the time
    // fields. Month 13 is rejected.
    SYSTEMTIME badMonth{2020, 13, 0, 1, 0, 0, 0, 0};
    FILETIME unused{};
    EXPECT_FALSE(SystemTimeToFileTime(&badMonth, &unused));
    // A FILETIME with the top bit set cannot be split into calendar parts and is refused.
    const FILETIME topBitSet = FileTimeFromU64(0x8000000000000000ull);
    SYSTEMTIME ignored{};
    EXPECT_FALSE(FileTimeToSystemTime(&topBitSet, &ignored));
}
