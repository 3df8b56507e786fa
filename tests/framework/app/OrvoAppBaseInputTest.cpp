// Queued input taken between updates: capture across buttons, Alt+Enter, the recording of
// mouse positions into the demo stream, and the routing of keys and wheel to the widgets.
#include <gtest/gtest.h>

#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "tests/framework/app/QueuedMessage.h"

namespace {

using namespace Orvo;
using namespace win32;

// Creates a real popup window as mMainWindow so mouse capture can be checked, and gives the widget
// manager a 640 by 480 display.
class InputApp : public OrvoAppBase {
public:
    InputApp() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "AppInputTest";
        RegisterClassA(&windowClass);
        mMainWindow = CreateWindowExA(0, "AppInputTest", "test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                      nullptr);
        mWidgetMgr->SetDisplayRects(Rect(0, 0, 640, 480), Rect(0, 0, 640, 480));
    }
    // A recording test leaves no demo file behind.
    ~InputApp() override { mRecordingDemo = false; }
    // Mode switches are recorded instead of made; false asks for full screen.
    void SetWindowedMode(bool windowed) override { mModeRequests.push_back(windowed); }

    void Take(UINT message, WPARAM wParam, int x = 0, int y = 0) {
        testsupport::QueueAndDrain(*this, message, wParam, x, y);
    }

    std::vector<bool> mModeRequests;
};

// Capture is taken on the first press and held while any button stays down. Only releasing the
// last button gives it up, leaving no held buttons.
TEST(InputRoutingTest, CaptureLastsUntilTheLastButtonIsReleased) {
    InputApp app;
    app.Take(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
    EXPECT_EQ(GetCapture(), app.mMainWindow);
    app.Take(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 10, 10);
    app.Take(WM_LBUTTONUP, MK_RBUTTON, 10, 10);
    EXPECT_EQ(GetCapture(), app.mMainWindow);  // the right button still holds it
    app.Take(WM_RBUTTONUP, 0, 10, 10);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(app.mWidgetMgr->mHeldButtons, 0);
}

// Alt+Enter arrives as WM_SYSKEYDOWN with VK_RETURN. It asks for full screen and clears every held
// key: both the earlier 'A' and Return itself.
TEST(InputRoutingTest, AltEnterTogglesTheModeAndForgetsTheKeys) {
    InputApp app;
    app.Take(WM_KEYDOWN, 'A');
    app.Take(WM_SYSKEYDOWN, VK_RETURN);
    EXPECT_EQ(app.mModeRequests, std::vector<bool>{false});
    EXPECT_FALSE(app.mWidgetMgr->IsKeyHeld('A'));
    EXPECT_FALSE(app.mWidgetMgr->IsKeyHeld(VK_RETURN));
}

// Either forced full screen or a colour depth problem turns the toggle off. Return is then held
// like any other key, and no switch is asked for.
TEST(InputRoutingTest, AltEnterIsAnOrdinaryKeyWhenFullScreenWasForced) {
    for (int forcedBy = 0; forcedBy < 2; ++forcedBy) {
        InputApp app;
        app.mForcedFullScreen = forcedBy == 0;
        app.mColorDepthProblem = forcedBy == 1;
        app.Take(WM_SYSKEYDOWN, VK_RETURN);
        EXPECT_TRUE(app.mModeRequests.empty()) << forcedBy;
        EXPECT_TRUE(app.mWidgetMgr->IsKeyHeld(VK_RETURN)) << forcedBy;
    }
}

TEST(InputRoutingTest, MaximisingSwitchesToFullScreen) {
    InputApp app;
    app.Take(WM_SIZE, SIZE_MAXIMIZED);
    EXPECT_EQ(app.mModeRequests, std::vector<bool>{false});
}

TEST(InputRoutingTest, MinimisingMutesAndStopsWidgetUpdates) {
    InputApp app;
    app.Take(WM_SIZE, SIZE_MINIMIZED);
    EXPECT_TRUE(app.mMinimized);
    EXPECT_TRUE(app.IsSoundMuted());
    EXPECT_FALSE(app.mIsAppActive);
    // A size message with 0, SIZE_RESTORED, undoes the minimise and lifts the mute.
    app.Take(WM_SIZE, 0);
    EXPECT_FALSE(app.mMinimized);
    EXPECT_FALSE(app.IsSoundMuted());
}

TEST(InputRoutingTest, CloseShutsTheApplicationDown) {
    InputApp app;
    app.Take(WM_CLOSE, 0);
    EXPECT_TRUE(app.mCloseRequested);
    EXPECT_TRUE(app.mIsShutDown);
}

// The first move, (31, -31), is relative at 18 bits. (63, -31) moves 32 in x, so it is recorded
// absolute at 34 bits. An unchanged position writes nothing, and a button alone adds 10 bits. So
// (32, 31) after (63, 0) costs 28: a relative move of (-31, +31) plus the button.
TEST(DemoInputRecordingTest, MovesUpTo31AreRelativeAndLargerOnesAbsolute) {
    InputApp app;
    app.mRecordingDemo = true;
    app.mMouseIn = true;  // no mouse-enter command in between
    struct Case {
        UINT message;
        int x, y;
        int wantBits;
    } cases[] = {
        {WM_MOUSEMOVE, 31, -31, 18},        // 4 + 1 + 1 + 6 + 6
        {WM_MOUSEMOVE, 31 + 32, -31, 34},   // 4 + 1 + 5 + 12 + 12
        {WM_MOUSEMOVE, 63, 0, 18},          // (0, +31): relative
        {WM_MOUSEMOVE, 63, 0, 0},           // no move: nothing
        {WM_LBUTTONDOWN, 63, 0, 10},        // only the button: 4 + 1 + 1 + 1 + 3
        {WM_LBUTTONUP, 32, 31, 28},         // (-31, +31) relative, then the button
    };
    int bits = app.mDemoBuffer.BitLength();
    for (const Case& c : cases) {
        app.Take(c.message, 0, c.x, c.y);
        EXPECT_EQ(app.mDemoBuffer.BitLength() - bits, c.wantBits) << c.x << "," << c.y;
        bits = app.mDemoBuffer.BitLength();
        EXPECT_EQ(app.mLastDemoMouseX, c.x);
        EXPECT_EQ(app.mLastDemoMouseY, c.y);
    }
}

// A gap of up to 15 updates since the last record costs nothing extra. Each further run of up to
// 15 adds one 10-bit pad, so a gap of 16 needs one pad and 31 needs two. mLastDemoUpdateCnt then
// holds the gap.
TEST(DemoInputRecordingTest, LongGapsArePaddedInFifteens) {
    struct Case {
        int gap;
        int wantBits;
    } cases[] = {{15, 4 + 1 + 5 + 8}, {16, 10 + 4 + 1 + 5 + 8}, {31, 20 + 4 + 1 + 5 + 8}};
    for (const Case& c : cases) {
        InputApp app;
        app.mRecordingDemo = true;
        app.mUpdateCount = c.gap;
        app.Take(WM_KEYUP, 'K');
        EXPECT_EQ(app.mDemoBuffer.BitLength(), c.wantBits) << c.gap;
        EXPECT_EQ(app.mLastDemoUpdateCnt, c.gap);
    }
}

}  // namespace
