// AppTestClock.h - a fake millisecond clock for the application's timing tests: the tick
// source reads it and Sleep advances it, so a test runs the loop without waiting.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Time.h"

class AppTestClock {
public:
    explicit AppTestClock(uint32_t start = 100000) : mNow(start) {
        mPrevTick = win32::SetTickSource([this] { return win32::DWORD(mNow); });
        mPrevSleep = win32::SetSleepHandler([this](win32::DWORD ms) {
            mNow += ms;
            if (mOnSleep) mOnSleep(ms);
        });
    }
    ~AppTestClock() {
        win32::SetTickSource(mPrevTick);
        win32::SetSleepHandler(mPrevSleep);
    }
    AppTestClock(const AppTestClock&) = delete;
    AppTestClock& operator=(const AppTestClock&) = delete;

    void Advance(uint32_t ms) { mNow += ms; }
    uint32_t Now() const { return mNow; }

    // Called after each sleep with its length.
    std::function<void(win32::DWORD)> mOnSleep;

private:
    uint32_t mNow;
    win32::TickSource mPrevTick;
    win32::SleepHandler mPrevSleep;
};
