// The screen-saver watch of the main loop on a fake clock, with the system's answers
// injected: updates and drawing pause once the idle time passes the saver's timeout less
// two seconds, stay paused while the saver runs, and resume (everything redrawn) at the
// next input; a disabled saver, full screen and screen-saver mode never pause.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/OrvoAppBase.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "tests/framework/app/AppTestClock.h"

namespace {

using namespace Orvo;

// The system's answers for one test, taken back (and the pause cleared) at its end.
class InjectedSystem {
public:
    InjectedSystem() { Set(win32::TRUE, 5, win32::FALSE); }
    ~InjectedSystem() {
        win32::SetScreenSaverStateForTesting(nullptr);
        win32::SetLastInputTimeForTesting(nullptr);
        gIdleForScreenSaver = false;
    }
    void Set(win32::BOOL active, int timeoutSeconds, win32::BOOL running) {
        const win32::ScreenSaverState state{active, timeoutSeconds, running};
        win32::SetScreenSaverStateForTesting(&state);
    }
    void InputAt(uint32_t time) {
        const win32::DWORD tick = time;
        win32::SetLastInputTimeForTesting(&tick);
    }
};

class IdleApp : public OrvoAppBase {
public:
    IdleApp() { mLoadingDoneReported = true; }
    void RunOneUpdate() override { ++mUpdateCount; }
    bool Dirty() const { return mWidgetMgr->mDirty; }
};

TEST(ScreenSaverIdleTest, PausesPastTheTimeoutAndResumesAtInput) {
    AppTestClock clock;
    InjectedSystem system;
    IdleApp app;
    const uint32_t start = clock.Now();
    system.InputAt(start);
    // Timeout 5 s: the limit is 3 s of idle time, and the pause begins past it.
    struct Step {
        const char* what;
        uint32_t at;         // ms after the last input at start
        uint32_t inputAt;    // ms after start of the last input
        win32::BOOL running;
        bool want;
    } steps[] = {
        {"at the limit", 3000, 0, win32::FALSE, false},
        {"past it", 3001, 0, win32::FALSE, true},
        {"input while the saver runs", 3500, 3400, win32::TRUE, true},
        {"saver ended, input recent", 3600, 3400, win32::FALSE, false},
        {"idle again", 6401, 3400, win32::FALSE, true},
        {"still idle, saver off", 9000, 3400, win32::FALSE, true},
    };
    for (const Step& s : steps) {
        system.Set(win32::TRUE, 5, s.running);
        system.InputAt(start + s.inputAt);
        app.mWidgetMgr->mDirty = false;
        const bool wasIdle = gIdleForScreenSaver;
        app.CheckScreenSaverIdle(start + s.at);
        EXPECT_EQ(gIdleForScreenSaver, s.want) << s.what;
        // Waking redraws everything.
        EXPECT_EQ(app.Dirty(), wasIdle && !s.want) << s.what;
    }
    ASSERT_TRUE(gIdleForScreenSaver);
    const int updates = app.mUpdateCount;
    EXPECT_FALSE(app.TryRunUpdate());
    EXPECT_FALSE(app.RedrawIfNeeded());
    EXPECT_EQ(app.mUpdateCount, updates);
}

TEST(ScreenSaverIdleTest, NoPauseWithoutAnActiveSaverInAWindow) {
    struct Case {
        const char* what;
        win32::BOOL active;
        bool windowed;
        bool saverMode;
        bool loaded;
        int timeoutSeconds;
        uint32_t idle;
        bool want;
    } cases[] = {
        {"saver disabled", win32::FALSE, true, false, true, 5, 600000, false},
        {"full screen", win32::TRUE, false, false, true, 5, 600000, false},
        {"running as the saver", win32::TRUE, true, true, true, 5, 600000, false},
        // The game shows its first frames before it pauses.
        {"loading not yet reported", win32::TRUE, true, false, false, 5, 600000, false},
        // A timeout of 2 s or less still leaves a limit of one second.
        {"short timeout, at its limit", win32::TRUE, true, false, true, 1, 1000, false},
        {"short timeout, past it", win32::TRUE, true, false, true, 2, 1001, true},
    };
    for (const Case& c : cases) {
        AppTestClock clock;
        InjectedSystem system;
        IdleApp app;
        app.mWindowedNow = c.windowed;
        app.mScreenSaverMode = c.saverMode;
        app.mLoadingDoneReported = c.loaded;
        system.Set(c.active, c.timeoutSeconds, win32::FALSE);
        system.InputAt(clock.Now());
        app.CheckScreenSaverIdle(clock.Now() + c.idle);
        EXPECT_EQ(gIdleForScreenSaver, c.want) << c.what;
    }
}

// The settings are read again every ten seconds: a saver switched off lifts the pause.
TEST(ScreenSaverIdleTest, SaverSwitchedOffLiftsThePauseAtTheNextReading) {
    AppTestClock clock;
    InjectedSystem system;
    IdleApp app;
    const uint32_t start = clock.Now();
    system.InputAt(start);
    app.CheckScreenSaverIdle(start + 4000);
    ASSERT_TRUE(gIdleForScreenSaver);
    system.Set(win32::FALSE, 5, win32::FALSE);
    app.CheckScreenSaverIdle(start + 9000);
    EXPECT_TRUE(gIdleForScreenSaver) << "read again only after ten seconds";
    app.CheckScreenSaverIdle(start + 14001);
    EXPECT_FALSE(gIdleForScreenSaver);
}

// The real loop on a fake clock, with a main window of the application's own procedure
// (no display) and a display idle since long before the start: loading is reported and
// the first frames drawn before the pause begins; paused, each pass takes the messages
// and sleeps; full screen lifts the pause at once; the end of the session ends the run
// with the settings saved.
class LoopApp : public OrvoAppBase {
public:
    explicit LoopApp(AppTestClock& clock) : mClock(clock) {
        win32::WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &OrvoAppBase::MainWindowProc;
        windowClass.lpszClassName = "SaverLoopTest";
        win32::RegisterClassA(&windowClass);
        mMainWindow = win32::CreateWindowExA(0, "SaverLoopTest", "test", win32::WS_POPUP, 0, 0, 100, 100, nullptr,
                                             nullptr, nullptr, nullptr);
        win32::SetWindowLongPtrA(mMainWindow, win32::GWLP_USERDATA, reinterpret_cast<win32::LONG_PTR>(this));
        mRegistryKey = "Quillmoor\\SaverLoop";
        LoadSettingsFromRegistry();
        mLoadingThreadStarted = true;
        mLoadingThreadDone = true;  // loading is over; the loop has yet to report it
        ResetFrameTiming(false);
    }
    ~LoopApp() override {
        win32::SetWindowLongPtrA(mMainWindow, win32::GWLP_USERDATA, 0);
        win32::DestroyWindow(mMainWindow);
    }
    // Each update changes what is shown, so each is followed by a frame.
    void RunOneUpdate() override {
        ++mUpdateCount;
        mForcePresent = true;
        mClock.Advance(mUpdateCostMs);
    }
    void OnLoadingDone() override { ++mLoadingReports; }
    // A loop that never comes back to its messages is cut short, and said so.
    bool StepApp(bool* updated) override {
        if (!mRunaway && ++mSteps > 200000) {
            mRunaway = true;
            mExitNestedLoop = true;
            mIsShutDown = true;  // ends the main loop too
        }
        return OrvoAppBase::StepApp(updated);
    }
    void PresentScreen(Rect*) override {
        if (!gIdleForScreenSaver) ++mPresents;
    }

    // Steps the loop until the fake clock has moved on `ms`; false when it stopped
    // moving (a loop that never sleeps) or the run ended. With `probe`, every 100 ms a
    // key is queued and must be taken within one update period: the message pass keeps
    // coming.
    bool RunFor(uint32_t ms, bool probe = true) {
        const uint32_t probeMs = 100;
        const uint32_t end = mClock.Now() + ms;
        uint32_t nextProbe = mClock.Now();
        int stepsWithoutTime = 0;
        while (int32_t(mClock.Now() - end) < 0 && !mIsShutDown) {
            if (probe && int32_t(mClock.Now() - nextProbe) >= 0) {
                if (!KeyTakenWithinAPeriod()) return false;
                nextProbe = mClock.Now() + probeMs;
            }
            const uint32_t before = mClock.Now();
            StepApp(nullptr);
            stepsWithoutTime = mClock.Now() == before ? stepsWithoutTime + 1 : 0;
            if (stepsWithoutTime > 100) return false;
        }
        return !mIsShutDown;
    }
    bool KeyTakenWithinAPeriod() {
        win32::MSG key{};
        key.message = win32::WM_KEYDOWN;
        key.wParam = 'K';
        mMessageQueue.push_back(key);
        const uint32_t queuedAt = mClock.Now();
        for (int step = 0; step < 100 && !mMessageQueue.empty(); ++step) StepApp(nullptr);
        mProbeFailed = !mMessageQueue.empty() || mClock.Now() - queuedAt > uint32_t(mUpdateIntervalMs);
        mMessageQueue.clear();
        return !mProbeFailed;
    }

    AppTestClock& mClock;
    uint32_t mUpdateCostMs = 0;
    int mSteps = 0;
    bool mRunaway = false;
    int mLoadingReports = 0;
    int mPresents = 0;
    bool mProbeFailed = false;
};

TEST(ScreenSaverLoopTest, AGameStartedOnAnIdleDisplayLoadsShowsItselfThenRestsUntilInput) {
    for (bool pausedFromTheStart : {false, true}) {
        SCOPED_TRACE(pausedFromTheStart ? "pause already on at the first step" : "pause off at the first step");
        AppTestClock clock;
        InjectedSystem system;
        system.InputAt(clock.Now() - 600000);  // ten minutes without input; limit 3 s
        LoopApp app(clock);
        gIdleForScreenSaver = pausedFromTheStart;

        // The first second: loading reported, updates and frames.
        ASSERT_TRUE(app.RunFor(800)) << "the loop stopped sleeping or taking messages";
        EXPECT_EQ(app.mLoadingReports, 1);
        EXPECT_GT(app.mUpdateCount, 50);
        EXPECT_GT(app.mPresents, 0);
        // The next check pauses: no update, no frame, one message pass and one sleep of
        // a period per pass.
        ASSERT_TRUE(app.RunFor(1000));
        ASSERT_TRUE(gIdleForScreenSaver);
        const int updates = app.mUpdateCount, presents = app.mPresents, sleeps = app.mSleepCount;
        ASSERT_TRUE(app.RunFor(5000)) << "the paused loop stopped sleeping or taking messages";
        EXPECT_EQ(app.mUpdateCount, updates);
        EXPECT_EQ(app.mPresents, presents);
        EXPECT_GE(app.mSleepCount - sleeps, 450) << "paused, each pass sleeps one period";
        EXPECT_EQ(app.mUpdatesSinceDraw, 0);

        // Input: within a second the game runs and draws again, with no burst for the
        // time it rested.
        system.InputAt(clock.Now());
        ASSERT_TRUE(app.RunFor(1100));
        EXPECT_FALSE(gIdleForScreenSaver);
        EXPECT_GT(app.mPresents, presents);
        EXPECT_GT(app.mUpdateCount, updates);
        EXPECT_LE(app.mUpdateCount - updates, 111);
    }
}

TEST(ScreenSaverLoopTest, FullScreenLiftsThePauseAtOnceAndAWindowPausesAgain) {
    AppTestClock clock;
    InjectedSystem system;
    system.InputAt(clock.Now() - 600000);
    LoopApp app(clock);
    ASSERT_TRUE(app.RunFor(2500));
    ASSERT_TRUE(gIdleForScreenSaver);
    app.mWidgetMgr->mDirty = false;

    app.mWindowedNow = false;  // as Alt+Enter leaves it
    const int updates = app.mUpdateCount;
    ASSERT_TRUE(app.RunFor(50));
    EXPECT_FALSE(gIdleForScreenSaver) << "full screen never pauses";
    EXPECT_TRUE(app.mWidgetMgr->mDirty) << "everything is drawn anew";
    EXPECT_GE(app.mUpdateCount - updates, 4);
    ASSERT_TRUE(app.RunFor(3000));
    EXPECT_FALSE(gIdleForScreenSaver);

    app.mWindowedNow = true;  // and back, still idle
    ASSERT_TRUE(app.RunFor(1100));
    EXPECT_TRUE(gIdleForScreenSaver);
}

TEST(ScreenSaverLoopTest, TheEndOfTheSessionEndsAPausedRunWithTheSettingsSaved) {
    AppTestClock clock;
    InjectedSystem system;
    system.InputAt(clock.Now() - 600000);
    LoopApp app(clock);
    int inProgress = 0;
    ASSERT_TRUE(app.ReadRegistryInt("InProgress", &inProgress));
    ASSERT_EQ(inProgress, 1);
    ASSERT_TRUE(app.RunFor(2500));
    ASSERT_TRUE(gIdleForScreenSaver);

    win32::PostMessageA(app.mMainWindow, win32::WM_ENDSESSION, win32::TRUE, 0);
    const uint32_t posted = clock.Now();
    app.RunMainLoop();
    EXPECT_TRUE(app.mIsShutDown);
    EXPECT_LE(clock.Now() - posted, 20u);
    ASSERT_TRUE(app.ReadRegistryInt("InProgress", &inProgress));
    EXPECT_EQ(inProgress, 0);
}

// The end of the session (a logout, SIGTERM) is one message; whatever the loop is busy
// with, it reaches the window within a pass or a fast-forward's second, and the run ends.
TEST(SessionEndLoopTest, TheEndOfTheSessionIsHeardInEveryLoopState) {
    enum class State { Playing, Loading, SaverPause, CatchingUp, FastForward, PlaybackAwaitsLoading, DialogOpen };
    const struct {
        const char* what;
        State state;
    } cases[] = {
        {"playing", State::Playing},          {"loading", State::Loading},
        {"paused for the saver", State::SaverPause}, {"catching up", State::CatchingUp},
        {"a demo fast-forward", State::FastForward},
        {"a playback waiting for loading to finish as recorded", State::PlaybackAwaitsLoading},
        {"a dialog open", State::DialogOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppTestClock clock;
        InjectedSystem system;
        system.InputAt(clock.Now() - (c.state == State::SaverPause ? 600000 : 0));
        LoopApp app(clock);
        ASSERT_TRUE(app.RunFor(100));  // loading reported, the game running
        if (c.state == State::Loading) {
            app.mLoadingDoneReported = false;
            app.mLoadingThreadDone = false;
            app.mBoostedForLoading = true;
        } else if (c.state == State::CatchingUp) {
            app.mUpdateCostMs = 15;  // updates fall ever further behind
        } else if (c.state == State::FastForward || c.state == State::PlaybackAwaitsLoading) {
            app.mPlayingDemo = true;
            app.mDemoStreamEnded = true;
            app.mDemoLoadingComplete = true;  // the recording had its loading done by now
            app.mLastDemoUpdateCnt = -1;
            if (c.state == State::FastForward) {
                app.mDemoFastForwardTarget = 1 << 30;
                app.mUpdateCostMs = 1;
            } else {
                app.mLoadingDoneReported = false;
                app.mLoadingThreadDone = false;
            }
        }
        if (c.state == State::PlaybackAwaitsLoading) {
            const int updates = app.mUpdateCount;
            for (int step = 0; step < 1000; ++step) app.StepApp(nullptr);
            EXPECT_EQ(app.mUpdateCount, updates) << "no update may run";
        } else {
            // A burst or a fast-forward may hold a key longer than a period; not the session's end.
            const bool busy = c.state == State::CatchingUp || c.state == State::FastForward;
            ASSERT_TRUE(app.RunFor(c.state == State::SaverPause ? 2500 : 300, !busy));
        }
        EXPECT_EQ(gIdleForScreenSaver, c.state == State::SaverPause);
        if (c.state == State::FastForward) {
            EXPECT_GT(app.mUpdateCount, 1000);
        }

        win32::PostMessageA(app.mMainWindow, win32::WM_ENDSESSION, win32::TRUE, 0);
        const uint32_t posted = clock.Now();
        if (c.state == State::DialogOpen) {
            Dialog* dialog = app.OpenDialog(7, true, "header", "lines", "OK", DLG_FOOTER_BUTTON);
            ASSERT_NE(dialog, nullptr);
            dialog->WaitForResult(true);
        }
        app.RunMainLoop();
        app.FlushWidgetDeletes();  // as the run does after its loop
        EXPECT_FALSE(app.mRunaway) << "the loop never came back to its messages";
        EXPECT_TRUE(app.mIsShutDown);
        EXPECT_LE(clock.Now() - posted, 2000u);
        // A playback's settings are the recording's; any other run saves its own.
        int inProgress = -1;
        app.mPlayingDemo = false;
        ASSERT_TRUE(app.ReadRegistryInt("InProgress", &inProgress));
        EXPECT_EQ(inProgress, app.mDemoStreamEnded ? 1 : 0) << "the settings were saved";
        app.mLoadingThreadDone = true;  // no loading thread to wait for at the end
    }
}

}  // namespace
