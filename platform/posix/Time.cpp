// Time.cpp - clocks over CLOCK_MONOTONIC and CLOCK_REALTIME, with replaceable sources.
#include "platform/Time.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace win32 {
namespace {

// Clock replacements that tests install; the mutex guards both functions, and the Set calls swap
// them under it.
struct Sources {
    std::mutex mutex;
    TickSource tick;
    PerformanceCounterSource counter;
};

// A function-local static, so it is built on first use whatever order static initialisers run in.
Sources& TestSources() {
    static Sources sources;
    return sources;
}

// Set while a test source is installed, so the real clocks skip the lock.
std::atomic<bool> gTickHooked{false};
std::atomic<bool> gCounterHooked{false};

// Seconds and nanoseconds folded into one count; this is also the performance counter's value,
// hence the frequency of 1000000000.
int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Worked example, 1970-03-01: the year stays 1970, era 4, yearOfEra 370, dayOfYear 0, dayOfEra
// 135050 + 92 - 3 = 135139, and 584388 + 135139 - 719468 = 59, which is 31 January days plus 28
// February days.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Proleptic Gregorian calendar, days relative to 1970-01-01.
    year -= month <= 2;
    // Floor division for negative years: year -1 gives (-1 - 399) / 400 = -1, not 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    // January and February count as months 10 and 11 of the year before (year was lowered above),
    // so the leap day falls at the end of the shifted year.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + int64_t(dayOfEra) - 719468;
}

void FillSystemTime(const tm& parts, int64_t nanoseconds, SYSTEMTIME* out) {
    out->wYear = WORD(parts.tm_year + 1900);
    out->wMonth = WORD(parts.tm_mon + 1);
    out->wDayOfWeek = WORD(parts.tm_wday);
    out->wDay = WORD(parts.tm_mday);
    out->wHour = WORD(parts.tm_hour);
    out->wMinute = WORD(parts.tm_min);
    // tm_sec is 60 during a leap second; it is clamped to 59, the range SystemTimeToFileTime
    // accepts back.
    out->wSecond = WORD(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    // Truncates: 999999999 ns gives 999 ms.
    out->wMilliseconds = WORD(nanoseconds / 1000000);
}

}  // namespace

// The lock is taken only while a hook is set; if the hook is removed between the flag check and
// the lock, tick is empty and the real clock answers.
DWORD GetTickCount() {
    if (gTickHooked.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(TestSources().mutex);
        if (TestSources().tick) return TestSources().tick();
    }
    // Milliseconds on the monotonic clock; the DWORD cast wraps every 2^32 ms, about 49.7 days.
    return DWORD(uint64_t(MonotonicNanoseconds() / 1000000));
}

DWORD timeGetTime() { return GetTickCount(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) return FALSE;
    if (gCounterHooked.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(TestSources().mutex);
        if (TestSources().counter) {
            count->QuadPart = TestSources().counter();
            return TRUE;
        }
    }
    count->QuadPart = MonotonicNanoseconds();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return FALSE;
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    // Zero gives up the rest of the time slice instead of sleeping.
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// There is no timer resolution to change here, so both calls report success.
UINT timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
UINT timeEndPeriod(UINT) { return TIMERR_NOERROR; }

void GetLocalTime(SYSTEMTIME* time) {
    if (time == nullptr) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    FillSystemTime(parts, now.tv_nsec, time);
}

// Goes through a FILETIME so the UTC fields come from gmtime_r in FileTimeToSystemTime.
void GetSystemTime(SYSTEMTIME* time) {
    if (time == nullptr) return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FileTimeToSystemTime(&now, time);
}

void GetSystemTimeAsFileTime(FILETIME* time) {
    if (time == nullptr) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    *time = FileTimeFromUnix(now.tv_sec, now.tv_nsec);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
    if (fileTime == nullptr || systemTime == nullptr) return FALSE;
    const uint64_t ticks = FileTimeToU64(*fileTime);
    // Windows refuses values with the top bit set.
    if (ticks > uint64_t(INT64_MAX)) return FALSE;
    // Splits into seconds and 100-ns ticks with floor semantics: one tick before 1970 gives
    // seconds -1 and remainder 9999999.
    const int64_t sinceUnix = int64_t(ticks) - FILETIME_UNIX_EPOCH;
    int64_t seconds = sinceUnix / 10000000;
    int64_t remainder = sinceUnix % 10000000;
    if (remainder < 0) {
        remainder += 10000000;
        seconds -= 1;
    }
    const time_t asTimeT = time_t(seconds);
    tm parts{};
    if (gmtime_r(&asTimeT, &parts) == nullptr) return FALSE;
    // remainder * 100 turns ticks into nanoseconds for FillSystemTime's milliseconds.
    FillSystemTime(parts, remainder * 100, systemTime);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
    if (systemTime == nullptr || fileTime == nullptr) return FALSE;
    const SYSTEMTIME& t = *systemTime;
    // Only each field's range is checked here, not the number of days in the given month.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > 31 || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999) {
        return FALSE;
    }
    const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
    const int64_t seconds = days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    *fileTime = FileTimeFromUnix(seconds, int64_t(t.wMilliseconds) * 1000000);
    return TRUE;
}

FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    // FILETIME counts 100-ns ticks from FILETIME_UNIX_EPOCH ticks before 1970; a time before its
    // start is clamped to 0.
    const int64_t ticks = seconds * 10000000 + nanoseconds / 100 + FILETIME_UNIX_EPOCH;
    return FileTimeFromU64(ticks < 0 ? 0 : uint64_t(ticks));
}

uint64_t FileTimeToU64(const FILETIME& time) {
    // High word above low word, as one 64-bit tick count.
    return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

FILETIME FileTimeFromU64(uint64_t value) {
    return FILETIME{DWORD(value & 0xFFFFFFFFu), DWORD(value >> 32)};
}

// The flag changes under the same lock as the source, and an empty source clears it so the clocks
// stop locking; the old source comes back so a test can restore it.
TickSource SetTickSource(TickSource source) {
    std::lock_guard<std::mutex> lock(TestSources().mutex);
    gTickHooked.store(bool(source), std::memory_order_release);
    TickSource previous = std::move(TestSources().tick);
    TestSources().tick = std::move(source);
    return previous;
}

PerformanceCounterSource SetPerformanceCounterSource(PerformanceCounterSource source) {
    std::lock_guard<std::mutex> lock(TestSources().mutex);
    gCounterHooked.store(bool(source), std::memory_order_release);
    PerformanceCounterSource previous = std::move(TestSources().counter);
    TestSources().counter = std::move(source);
    return previous;
}

}  // namespace win32
