// Time.h - the Windows clock calls: a 32-bit millisecond tick and a high-resolution
// counter taken from CLOCK_MONOTONIC, wall-clock dates and FILETIME conversions.
// Tests that check timing rules replace the clock sources with their own.
#pragma once

#include <functional>

#include "platform/Win32Types.h"

namespace win32 {

constexpr UINT TIMERR_NOERROR = 0;

// Milliseconds since an arbitrary start, wrapping after about 49.7 days.
DWORD GetTickCount();
DWORD timeGetTime();

// The counter counts nanoseconds; the frequency is therefore 1e9 per second.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD milliseconds);

// The system timer is always fine enough here: both are no-ops that succeed.
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);

void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);
void GetSystemTimeAsFileTime(FILETIME* time);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);

// FILETIME counts 100-nanosecond steps since 1 January 1601 UTC.
constexpr int64_t FILETIME_UNIX_EPOCH = 116444736000000000LL;
FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
uint64_t FileTimeToU64(const FILETIME& time);
FILETIME FileTimeFromU64(uint64_t value);

// Test hooks: a source replaces the real clock until an empty function is set.
// Each returns the previous source.
using TickSource = std::function<DWORD()>;
TickSource SetTickSource(TickSource source);

// Replaces Sleep, so that a test with its own tick source can let its clock run instead of
// waiting; an empty handler restores real sleeping. Returns the previous handler.
using SleepHandler = std::function<void(DWORD)>;
SleepHandler SetSleepHandler(SleepHandler handler);
using PerformanceCounterSource = std::function<int64_t()>;
PerformanceCounterSource SetPerformanceCounterSource(PerformanceCounterSource source);

}  // namespace win32
