// Threads.h - locks, atomic counters and thread identity as the Windows calls offer them.
// Threads themselves are std::thread; priorities are accepted and ignored.
#pragma once

#include <memory>
#include <mutex>

#include "platform/Win32Types.h"

namespace win32 {

// A recursive lock: the owning thread may enter it again and leaves it as often.
// It must be initialised before use and deleted when done, as on Windows.
struct CRITICAL_SECTION {
    std::unique_ptr<std::recursive_mutex> mMutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// Each returns the value the Windows call returns: the new value for Increment and
// Decrement, the previous value for the others. All are full barriers.
LONG InterlockedIncrement(volatile LONG* target);
LONG InterlockedDecrement(volatile LONG* target);
LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value);

// A number that tells the calling thread apart from every other live thread.
DWORD GetCurrentThreadId();
// The pseudo handle meaning "the calling thread".
HANDLE GetCurrentThread();

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Priorities change nothing here; Set succeeds and Get reports normal.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// The calling thread's last error code, set by the calls of this layer that fail.
DWORD GetLastError();
void SetLastError(DWORD error);

}  // namespace win32
