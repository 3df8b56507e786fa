// The screen-saver watch of the main loop on a fake clock, with the system's answers
// injected: updates and drawing pause once the idle time passes the saver's timeout less
// two seconds, stay paused while the saver runs, and resume (everything redrawn) at the
// next input; a disabled saver, full screen and screen-saver mode never pause.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/OrvoAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Input.h"
#include "platform/SystemInfo.h"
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
        int timeoutSeconds;
        uint32_t idle;
        bool want;
    } cases[] = {
        {"saver disabled", win32::FALSE, true, false, 5, 600000, false},
        {"full screen", win32::TRUE, false, false, 5, 600000, false},
        {"running as the saver", win32::TRUE, true, true, 5, 600000, false},
        // A timeout of 2 s or less still leaves a limit of one second.
        {"short timeout, at its limit", win32::TRUE, true, false, 1, 1000, false},
        {"short timeout, past it", win32::TRUE, true, false, 2, 1001, true},
    };
    for (const Case& c : cases) {
        AppTestClock clock;
        InjectedSystem system;
        IdleApp app;
        app.mWindowedNow = c.windowed;
        app.mScreenSaverMode = c.saverMode;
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

}  // namespace
