// CritSectTest.cpp - the critical section and its guard.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "framework/core/CritSect.h"

TEST(CriticalSectionTest, GuardIsReentrantAndExcludesOtherThreads) {
    Orvo::CriticalSection section;
    // The other thread uses the non-blocking try call, so a held section reports false instead of
    // hanging the test. A successful entry is left again at once.
    auto otherThreadCanEnter = [&section] {
        bool entered = false;
        std::thread other([&] {
            entered = win32::TryEnterCriticalSection(&section.mCriticalSection) != 0;
            if (entered) win32::LeaveCriticalSection(&section.mCriticalSection);
        });
        other.join();
        return entered;
    };
    {
        Orvo::CriticalSectionGuard outer(&section);
        Orvo::CriticalSectionGuard inner(&section);  // the same thread does not block
        EXPECT_FALSE(otherThreadCanEnter());
    }
    // Both nested entries were released by the guards' destructors, so another thread can now
    // enter.
    EXPECT_TRUE(otherThreadCanEnter());
    // The guard is also released while the exception unwinds the stack.
    try {
        Orvo::CriticalSectionGuard guard(&section);
        throw std::runtime_error("leaving by exception");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(otherThreadCanEnter());
}
