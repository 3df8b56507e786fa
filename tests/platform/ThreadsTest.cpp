// Critical sections are recursive and exclude other threads; the Interlocked calls
// return what Windows returns.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Threads.h"

using namespace win32;

// Two Enters and one successful TryEnter on the owning thread make three holds. Another thread's
// TryEnter fails until all three are left.
TEST(ThreadsTest, CriticalSectionIsReentrantOnOneThreadAndExcludesOthers) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));

    std::atomic<bool> otherGotIt{true};
    // The join comes before the check, so the other thread's write is complete when it is read.
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&section) != FALSE; }).join();
    EXPECT_FALSE(otherGotIt);

    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&section) != FALSE; }).join();
    EXPECT_FALSE(otherGotIt) << "still held once";

    LeaveCriticalSection(&section);
    std::thread([&] {
        otherGotIt = TryEnterCriticalSection(&section) != FALSE;
        // The other thread leaves after a successful enter, so the section is free again before
        // DeleteCriticalSection.
        if (otherGotIt) LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(otherGotIt);
    DeleteCriticalSection(&section);
}

TEST(ThreadsTest, InterlockedCallsReturnWindowsValues) {
    volatile LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    // InterlockedCompareExchange takes (target, exchange, comparand) and returns the prior value
    // whether or not it swapped.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 9);  // no match: unchanged
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
    // InterlockedExchangeAdd returns the value from before the addition: 1, and the target becomes
    // 11.
    EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 1);
    EXPECT_EQ(value, 11);
}

// Four threads each add 10000, so any lost update leaves the total below 40000.
TEST(ThreadsTest, InterlockedIncrementIsAtomicAcrossThreads) {
    volatile LONG counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&counter] {
            for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counter, 40000);
}

TEST(ThreadsTest, ThreadIdsDifferAndLastErrorIsPerThread) {
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), mine);
    DWORD other = mine;
    SetLastError(ERROR_FILE_NOT_FOUND);
    DWORD otherError = 1;
    std::thread([&] {
        other = GetCurrentThreadId();
        otherError = GetLastError();
    }).join();
    EXPECT_NE(other, mine);
    // A new thread's last error starts at 0; this thread's error code is not carried over to it.
    EXPECT_EQ(otherError, 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // SetThreadPriority reports success, yet the priority reads back as normal.
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}
