// Threads.cpp - critical sections over std::recursive_mutex, GCC atomics, thread ids.
#include "platform/Threads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/DebugOutput.h"

namespace win32 {
namespace {

// Kept per thread, as on Windows: SetLastError on one thread is never seen by GetLastError on
// another.
thread_local DWORD tLastError = 0;

// A lock used before InitializeCriticalSection would crash; report it and make one.
std::recursive_mutex& MutexOf(CRITICAL_SECTION* section) {
    if (!section->mMutex) {
        ORVO_ASSERT_FAIL("critical section used before InitializeCriticalSection");
        section->mMutex = std::make_unique<std::recursive_mutex>();
    }
    return *section->mMutex;
}

}  // namespace

// A recursive mutex, so the thread that holds the section may enter it again, as long as it leaves
// it as many times as it entered.
void InitializeCriticalSection(CRITICAL_SECTION* section) {
    section->mMutex = std::make_unique<std::recursive_mutex>();
}

// After this the section is empty again, and any later use goes through MutexOf's report-and-make
// path.
void DeleteCriticalSection(CRITICAL_SECTION* section) { section->mMutex.reset(); }

void EnterCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).lock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    return MutexOf(section).try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).unlock(); }

// add_fetch returns the value after the add, so incrementing 0 returns 1, as the Windows call
// does.
LONG InterlockedIncrement(volatile LONG* target) {
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(volatile LONG* target) {
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(volatile LONG* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

// comparand is a by-value copy, so the builtin may overwrite it; on success it still equals the
// old value, so both ways the call returns the value that was there before.
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;  // on failure it now holds the value found
}

// fetch_add returns the value from before the add: adding 3 to 5 returns 5 and leaves 8.
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}

// The kernel's id for the calling thread, asked once per thread and then kept in the thread_local.
DWORD GetCurrentThreadId() {
    thread_local const DWORD id = DWORD(syscall(SYS_gettid));
    return id;
}

// One fixed value, the same on every thread; the priority calls below ignore whatever handle they
// get.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(~uintptr_t(1)); }

BOOL SetThreadPriority(HANDLE, int) { return TRUE; }

int GetThreadPriority(HANDLE) { return THREAD_PRIORITY_NORMAL; }

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD error) { tLastError = error; }

}  // namespace win32
