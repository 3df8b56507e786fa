// The main loop's timing on a fake clock: updates from the time accumulator with its
// 200 ms cap, bursts capped once loading is reported, idle presentation once a second,
// the frame pacing while loading, the hold-off of ResetFrameTiming and the pause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/MessageBox.h"
#include "tests/framework/app/AppTestClock.h"

namespace {

using namespace Orvo;

// Updates and draws are recorded as letters instead of reaching widgets and a display:
// 'U' an update, 'D' a draw attempt, 'S' a sleep.
class TimingApp : public OrvoAppBase {
public:
    explicit TimingApp(AppTestClock& clock) : mClock(clock) {
        mClock.mOnSleep = [this](win32::DWORD ms) {
            if (ms > 0) mLog += 'S';
        };
        mLoadingDoneReported = true;
        ResetFrameTiming(false);
    }
    ~TimingApp() override { mClock.mOnSleep = nullptr; }

    void RunOneUpdate() override {
        ++mUpdateCount;
        mLog += 'U';
    }
    bool RedrawIfNeeded() override {
        mLog += 'D';
        mDrawPending = false;
        return true;
    }

    // Runs loop steps until the log holds `letters` letters (or a step limit is hit).
    std::string RunUntil(size_t letters) {
        for (int step = 0; step < 10000 && mLog.size() < letters; ++step) StepApp(nullptr);
        return mLog;
    }

    AppTestClock& mClock;
    std::string mLog;
};

TEST(MainLoopTimingTest, BacklogRunsInBurstsWithDrawsBetween) {
    struct Case {
        const char* name;
        double speed;
        bool loadingReported;
        const char* want;
    } cases[] = {
        // 200 ms at 10 ms a period: 20 updates, at most 9 in a row.
        {"speed 1", 1.0, true, "UUUUUUUUUDUUUUUUUUUDUUDS"},
        // 40 ms a period, cap ceil(2.5) = 3: at most 2 in a row.
        {"speed 0.25", 0.25, true, "UUDUUDUDS"},
        // Before loading is reported the backlog is caught up without drawing.
        {"loading", 1.0, false, "UUUUUUUUUUUUUUUUUUUUDS"},
    };
    for (const Case& c : cases) {
        AppTestClock clock;
        TimingApp app(clock);
        app.mSpeedMultiplier = c.speed;
        app.mLoadingDoneReported = c.loadingReported;
        clock.Advance(200);
        EXPECT_EQ(app.RunUntil(std::string(c.want).size()), c.want) << c.name;
    }
}

TEST(MainLoopTimingTest, BacklogIsCappedAt200Milliseconds) {
    AppTestClock clock;
    TimingApp app(clock);
    clock.Advance(5000);
    const std::string log = app.RunUntil(24);
    EXPECT_EQ(log, "UUUUUUUUUDUUUUUUUUUDUUDS");
}

TEST(MainLoopTimingTest, SteadyClockGivesOneUpdatePerPeriod) {
    AppTestClock clock;
    TimingApp app(clock);
    const uint32_t start = clock.Now();
    app.RunUntil(3 * 100);  // 100 rounds of update, draw, sleep
    EXPECT_EQ(app.mUpdateCount, 100);
    EXPECT_EQ(clock.Now() - start, 1000u);
}

TEST(MainLoopTimingTest, ResetWithHoldOffDropsTheBacklogForOneSecond) {
    AppTestClock clock;
    TimingApp app(clock);
    app.ResetFrameTiming(true);
    clock.Advance(200);
    EXPECT_EQ(app.RunUntil(3), "UDS");  // one update, the rest of the backlog dropped

    // Once the second has passed, a stall is caught up again.
    app.RunUntil(3 + 3 * 100);
    app.mLog.clear();
    clock.Advance(200);
    EXPECT_EQ(app.RunUntil(10), "UUUUUUUUUD");
}

TEST(MainLoopTimingTest, ResetWithoutHoldOffOnlyForgetsTheBacklog) {
    AppTestClock clock;
    TimingApp app(clock);
    clock.Advance(200);
    app.ResetFrameTiming(false);
    EXPECT_EQ(app.mNoCatchUpMs, 0);
    EXPECT_EQ(app.mUpdateTimeAcc, 0.0);
    EXPECT_EQ(app.mLastAccumulateTime, clock.Now());
    clock.Advance(30);
    EXPECT_EQ(app.RunUntil(6), "UUUDSU");
}

// The time a message box was up is not caught up afterwards.
TEST(MainLoopTimingTest, MessageBoxTimeIsNotCaughtUp) {
    AppTestClock clock;
    TimingApp app(clock);
    clock.Advance(200);
    app.ShowMessageBoxA("text", "caption", win32::MB_OK);
    EXPECT_EQ(app.RunUntil(3), "DSU");
}

// A pause, or a speed of 0 or below, runs no update but keeps taking messages, and each
// pass sleeps one period instead of spinning.
TEST(MainLoopTimingTest, PausedLoopStillTakesMessagesAndSleeps) {
    for (double speed : {1.0, 0.0, -1.0}) {
        AppTestClock clock;
        TimingApp app(clock);
        app.mSpeedMultiplier = speed;
        app.mUpdatesPaused = speed > 0.0;
        app.mDrawPending = false;
        clock.Advance(200);
        const uint32_t before = clock.Now();
        for (int step = 0; step < 20; ++step) app.StepApp(nullptr);
        EXPECT_EQ(app.mUpdateCount, 0) << speed;
        EXPECT_EQ(clock.Now() - before, 100u) << speed;  // 10 passes of 10 ms

        win32::MSG key{};
        key.message = win32::WM_KEYDOWN;
        key.wParam = 'P';
        app.mMessageQueue.push_back(key);
        for (int step = 0; step < 4; ++step) app.StepApp(nullptr);
        EXPECT_TRUE(app.mMessageQueue.empty()) << speed;
        EXPECT_TRUE(app.mWidgetMgr->IsKeyHeld('P')) << speed;
    }
}

// The real draw step with a fake presentation: each update forces a frame.
class PresentingApp : public OrvoAppBase {
public:
    explicit PresentingApp(AppTestClock& clock) : mClock(clock) {
        mLoadingDoneReported = true;
        ResetFrameTiming(false);
    }
    void RunOneUpdate() override {
        ++mUpdateCount;
        mForcePresent = mForceEveryUpdate;
    }
    void PresentScreen(Rect*) override { mPresentTimes.push_back(mClock.Now()); }

    AppTestClock& mClock;
    bool mForceEveryUpdate = false;
    std::vector<uint32_t> mPresentTimes;
};

TEST(MainLoopPresentTest, IdleScreenIsPresentedOnceASecond) {
    AppTestClock clock;
    PresentingApp app(clock);
    const uint32_t start = clock.Now();
    while (clock.Now() - start < 3500) app.StepApp(nullptr);
    ASSERT_EQ(app.mPresentTimes.size(), 3u);
    EXPECT_EQ(app.mPresentTimes[0] - start, 1000u);
    EXPECT_EQ(app.mPresentTimes[1] - app.mPresentTimes[0], 1000u);
    EXPECT_EQ(app.mPresentTimes[2] - app.mPresentTimes[1], 1000u);
}

TEST(MainLoopPresentTest, WhileLoadingFramesAreAtLeast50MillisecondsApart) {
    AppTestClock clock;
    PresentingApp app(clock);
    app.mForceEveryUpdate = true;
    app.mLoadingDoneReported = false;
    app.mLoadingThreadStarted = true;  // a loading thread that has not finished
    const uint32_t start = clock.Now();
    while (clock.Now() - start < 500) app.StepApp(nullptr);
    ASSERT_GE(app.mPresentTimes.size(), 5u);
    // The first frame may come early; from then on the pacing holds.
    for (size_t i = 2; i < app.mPresentTimes.size(); ++i) {
        EXPECT_EQ(app.mPresentTimes[i] - app.mPresentTimes[i - 1], 50u) << i;
    }

    // Loading done: every update's frame is presented.
    app.mLoadingThreadDone = true;
    app.mPresentTimes.clear();
    const uint32_t later = clock.Now();
    while (clock.Now() - later < 200) app.StepApp(nullptr);
    ASSERT_GE(app.mPresentTimes.size(), 10u);
    for (size_t i = 2; i < app.mPresentTimes.size(); ++i) {
        EXPECT_EQ(app.mPresentTimes[i] - app.mPresentTimes[i - 1], 10u) << i;
    }
}

// While loading, the main thread sleeps about twice its own busy time per step.
TEST(MainLoopPresentTest, LoadingGivesTimeToTheLoadingThread) {
    AppTestClock clock;
    struct BusyApp : PresentingApp {
        using PresentingApp::PresentingApp;
        void RunOneUpdate() override {
            PresentingApp::RunOneUpdate();
            mClock.Advance(4);  // each update works 4 ms
        }
    } app(clock);
    app.mLoadingDoneReported = false;
    app.mLoadingThreadStarted = true;
    app.mBoostedForLoading = true;
    std::vector<win32::DWORD> sleeps;
    clock.mOnSleep = [&sleeps](win32::DWORD ms) { sleeps.push_back(ms); };
    clock.Advance(10);
    for (int step = 0; step < 3; ++step) app.StepApp(nullptr);  // messages, update, catch-up
    clock.mOnSleep = nullptr;
    app.mLoadingThreadDone = true;
    ASSERT_FALSE(sleeps.empty());
    EXPECT_EQ(sleeps[0], 8u);  // 2 x 4 ms of work
}

TEST(MainLoopTest, LoadingDoneIsReportedOnceAtTheNextUpdate) {
    AppTestClock clock;
    struct ReportingApp : OrvoAppBase {
        void OnLoadingDone() override { ++mReports; }
        int mReports = 0;
    } app;
    app.mLoadingThreadStarted = true;
    app.mBoostedForLoading = true;
    EXPECT_TRUE(app.TryRunUpdate());
    EXPECT_EQ(app.mReports, 0);
    app.mLoadingThreadDone = true;
    EXPECT_TRUE(app.TryRunUpdate());
    EXPECT_TRUE(app.TryRunUpdate());
    EXPECT_EQ(app.mReports, 1);
    EXPECT_TRUE(app.mLoadingDoneReported);
    EXPECT_FALSE(app.mBoostedForLoading);
    EXPECT_EQ(app.mUpdateCount, 3);
}

// A widget that, while it is drawn, queues its own overlay and then its own deletion
// (still in the tree: the loop's safe point takes it out).
class SelfDeletingWidget : public Widget {
public:
    SelfDeletingWidget(OrvoAppBase& app, int* overlaysDrawn, bool* deleted)
        : mApp(app), mOverlaysDrawn(overlaysDrawn), mDeleted(deleted) {}
    ~SelfDeletingWidget() override { *mDeleted = true; }
    void Draw(Graphics*) override {
        mWidgetManager->QueueOverlay(this, 1);
        mApp.QueueWidgetDelete(this);
    }
    void DrawOverlay(Graphics*, int) override { ++*mOverlaysDrawn; }

    OrvoAppBase& mApp;
    int* mOverlaysDrawn;
    bool* mDeleted;
};

TEST(MainLoopTest, WidgetDeletedDuringDrawWithQueuedOverlayIsFreedSafely) {
    OrvoAppBase app;
    MemoryImage screen(&app);
    screen.Create(64, 64);
    app.mWidgetMgr->mScreenImage = &screen;
    app.mWidgetMgr->SetDisplayRects(Rect(0, 0, 64, 64), Rect(0, 0, 64, 64));
    int overlaysDrawn = 0;
    bool deleted = false;
    auto* widget = new SelfDeletingWidget(app, &overlaysDrawn, &deleted);
    widget->Resize(0, 0, 32, 32);
    app.mWidgetMgr->AddWidget(widget);
    widget->MarkDirty();

    app.RedrawIfNeeded();
    EXPECT_EQ(overlaysDrawn, 1);
    EXPECT_FALSE(deleted);  // still alive until the loop's safe point
    app.FlushWidgetDeletes();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(app.mWidgetMgr->mWidgets.empty());
    for (const auto& overlay : app.mWidgetMgr->mDeferredOverlays) EXPECT_EQ(overlay.first, nullptr);
    app.RedrawIfNeeded();  // a later pass finds nothing of it
    EXPECT_EQ(overlaysDrawn, 1);
    app.mWidgetMgr->mScreenImage = nullptr;
}

TEST(MainLoopTest, QueuedWidgetsWaitForTheirOwnDepth) {
    OrvoAppBase app;
    bool outerDeleted = false;
    bool innerDeleted = false;
    struct Flagged : Widget {
        explicit Flagged(bool* flag) : mFlag(flag) {}
        ~Flagged() override { *mFlag = true; }
        bool* mFlag;
    };
    app.mUpdateDepth = 1;
    app.QueueWidgetDelete(new Flagged(&outerDeleted));
    app.mUpdateDepth = 2;  // a modal loop inside an update
    app.QueueWidgetDelete(new Flagged(&innerDeleted));
    app.FlushWidgetDeletes();
    EXPECT_TRUE(innerDeleted);
    EXPECT_FALSE(outerDeleted);
    app.mUpdateDepth = 1;
    app.FlushWidgetDeletes();
    EXPECT_TRUE(outerDeleted);
    app.mUpdateDepth = 0;
}

}  // namespace
