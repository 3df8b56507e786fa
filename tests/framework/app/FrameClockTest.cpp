// The loop's timing on its own, with a fake time and no application: the bursts with
// draws between, the 200 ms cap, the steady period, the hold-off, the refresh-locked
// arithmetic and the too-fast check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/app/FrameClock.h"

namespace {

using namespace Orvo;

// Passes as the application runs them, each logged: 'U' an update, 'D' a draw, 'S' a
// sleep (which moves the time on).
class ClockDriver {
public:
    explicit ClockDriver(uint32_t start = 100000) : mNow(start) { mClock.Reset(mNow, false); }

    std::string RunUntil(size_t letters) {
        for (int pass = 0; pass < 10000 && mLog.size() < letters; ++pass) Pass();
        return mLog;
    }

    void Pass() {
        const FramePass pass = mClock.Plan(mStepState, mSettings, mLoadingReported, mDrawPending, mNow);
        mStepState = 3;
        switch (pass.action) {
        case FrameAction::Update:
            mLog += 'U';
            mStepState = 2;
            mDrawPending = true;
            break;
        case FrameAction::CatchUp: mClock.Settle(mSettings); break;
        case FrameAction::Draw:
            mLog += 'D';
            mDrawPending = false;
            break;
        case FrameAction::Sleep:
            if (pass.sleepMs > 0) {
                mLog += 'S';
                mNow += uint32_t(pass.sleepMs);
            }
            break;
        }
        if (mStepState == 3) mStepState = 1;  // the message step between passes
    }

    FrameClockState mState;
    FrameClock mClock{mState};
    FrameSettings mSettings;
    uint32_t mNow;
    int mStepState = 1;
    bool mLoadingReported = true;
    bool mDrawPending = true;
    std::string mLog;
};

TEST(FrameClockTest, BacklogRunsInBurstsWithDrawsBetweenAndIsCapped) {
    struct Case {
        const char* name;
        double speed;
        bool loadingReported;
        uint32_t stall;
        const char* want;
    } cases[] = {
        // 200 ms at 10 ms a period: 20 updates, at most 9 in a row.
        {"speed 1", 1.0, true, 200, "UUUUUUUUUDUUUUUUUUUDUUDS"},
        {"capped at 200 ms", 1.0, true, 5000, "UUUUUUUUUDUUUUUUUUUDUUDS"},
        // 40 ms a period, cap ceil(2.5) = 3: at most 2 in a row.
        {"speed 0.25", 0.25, true, 200, "UUDUUDUDS"},
        // Before loading is reported the backlog is caught up without drawing.
        {"loading", 1.0, false, 200, "UUUUUUUUUUUUUUUUUUUUDS"},
    };
    for (const Case& c : cases) {
        ClockDriver driver;
        driver.mSettings.speed = c.speed;
        driver.mLoadingReported = c.loadingReported;
        driver.mNow += c.stall;
        EXPECT_EQ(driver.RunUntil(std::string(c.want).size()), c.want) << c.name;
    }
}

TEST(FrameClockTest, SteadyTimeGivesOneUpdatePerPeriod) {
    ClockDriver driver;
    const uint32_t start = driver.mNow;
    const std::string log = driver.RunUntil(3 * 100);  // 100 rounds of draw, sleep, update
    EXPECT_EQ(log.substr(0, 6), "DSUDSU");
    EXPECT_EQ(std::count(log.begin(), log.end(), 'U'), 100);
    EXPECT_EQ(driver.mNow - start, 1000u);
}

TEST(FrameClockTest, HoldOffDropsTheBacklogForOneSecond) {
    ClockDriver driver;
    driver.mClock.Reset(driver.mNow, true);
    driver.mNow += 200;
    EXPECT_EQ(driver.RunUntil(3), "UDS");  // one update, the rest of the backlog dropped
    driver.RunUntil(3 + 3 * 100);
    EXPECT_EQ(driver.mState.mNoCatchUpMs, 0);
    driver.mLog.clear();
    driver.mNow += 200;
    EXPECT_EQ(driver.RunUntil(10), "UUUUUUUUUD");
}

TEST(FrameClockTest, AccumulationStartsAtTheFirstTimeAndKeepsAtMost200Ms) {
    FrameClockState state;
    FrameClock clock(state);
    clock.Accumulate(5000);  // no earlier time: nothing owed yet
    EXPECT_EQ(state.mUpdateTimeAcc, 0.0);
    EXPECT_EQ(state.mLastAccumulateTime, 5000u);
    clock.Accumulate(5030);
    EXPECT_EQ(state.mUpdateTimeAcc, 30.0);
    clock.Accumulate(9000);
    EXPECT_EQ(state.mUpdateTimeAcc, 200.0);
    state.mNoCatchUpMs = 1000;
    clock.Accumulate(9400);
    EXPECT_EQ(state.mNoCatchUpMs, 600);
}

TEST(FrameClockTest, RefreshLockedPeriodsAndSettling) {
    FrameSettings settings;
    settings.refreshLocked = true;
    settings.refreshRate = 60;
    EXPECT_DOUBLE_EQ(FrameClock::Period(settings), 1000.0 / 60);
    EXPECT_EQ(FrameClock::UpdatesPerPeriod(settings), float(1000.0 / 600));
    settings.speed = 2.0;
    EXPECT_DOUBLE_EQ(FrameClock::Period(settings), 1000.0 / 60 / 2);
    settings.refreshLocked = false;
    EXPECT_DOUBLE_EQ(FrameClock::Period(settings), 5.0);
    EXPECT_EQ(FrameClock::UpdatesPerPeriod(settings), 1.0f);

    FrameClockState state;
    FrameClock clock(state);
    settings = FrameSettings{};
    settings.refreshLocked = true;
    state.mUpdateTimeAcc = 25.0;
    clock.Settle(settings);  // 25 - 10 - 0.2 (as a float)
    EXPECT_DOUBLE_EQ(state.mUpdateTimeAcc, 15.0 - double(0.2f));
    state.mUpdateTimeAcc = 5.0;
    clock.Settle(settings);
    EXPECT_EQ(state.mUpdateTimeAcc, 0.0) << "never below 0";

    // Refresh-locked, an update is due when nothing was drawn since, or 3/4 of a period
    // is owed.
    state.mUpdateTimeAcc = 7.0;
    EXPECT_EQ(clock.Plan(1, settings, true, false, 0).action, FrameAction::Update);
    state.mUpdatesSinceDraw = 0;
    EXPECT_EQ(clock.Plan(1, settings, true, true, 0).action, FrameAction::Update);
    state.mUpdatesSinceDraw = 0;
    state.mUpdateTimeAcc = 6.0;
    EXPECT_EQ(clock.Plan(1, settings, true, true, 0).action, FrameAction::Draw);
}

TEST(FrameClockTest, ThreeFastSecondsInARowAreTooFast) {
    FrameClockState state;
    FrameClock clock(state);
    uint32_t now = 10000;
    auto second = [&](int ms) {
        bool fast = false;
        for (int update = 0; update < 100; ++update) fast = clock.UpdatesRunFast(now, 10);
        now += uint32_t(ms);
        return fast;
    };
    EXPECT_FALSE(second(800));  // the first check only starts the count
    EXPECT_FALSE(second(800));
    EXPECT_FALSE(second(1000));
    EXPECT_FALSE(second(800));  // a slow second started the count again
    EXPECT_FALSE(second(800));
    EXPECT_FALSE(second(800));
    EXPECT_TRUE(second(800));
}

// Update attempts that never run (a loop waiting for loading to be reported) and a speed
// beyond reason keep the counts in range.
TEST(FrameClockTest, CountsBetweenDrawsStayInRange) {
    struct Case {
        const char* what;
        double speed;
        int want;  // the count after the attempts
    } cases[] = {{"speed 1", 1.0, 10}, {"speed 0.25", 0.25, 3}, {"speed 1e300", 1e300, 50000}};
    for (const Case& c : cases) {
        FrameClockState state;
        FrameClock clock(state);
        FrameSettings settings;
        settings.speed = c.speed;
        clock.Reset(100000, false);
        clock.Accumulate(100200);
        for (int attempt = 0; attempt < 50000; ++attempt) {
            EXPECT_EQ(clock.Plan(STEP_UPDATE_WANTED, settings, false, false, 100200).action, FrameAction::Update)
                << c.what;
        }
        EXPECT_EQ(state.mUpdatesSinceDraw, c.want) << c.what;
        EXPECT_GE(FrameClock::UpdatesBeforeDraw(c.speed), 1) << c.what;
    }
}

}  // namespace
