// The window procedure's queueing rules and immediate answers, the windowed placement on
// the work area, and the answers to the display's start-up results.
#include <gtest/gtest.h>

#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDInterface.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace {

using namespace Orvo;
using namespace win32;

// An application whose main window is a real window of our procedure, without a display.
class WindowedApp : public OrvoAppBase {
public:
    // Registers a class whose procedure is MainWindowProc, makes a 100 x 100 popup window of it
    // and stores this in GWLP_USERDATA, which is how the procedure finds the application; clearing
    // it later shows what happens without one.
    WindowedApp() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &OrvoAppBase::MainWindowProc;
        windowClass.lpszClassName = "AppWindowTest";
        RegisterClassA(&windowClass);
        mMainWindow = CreateWindowExA(0, "AppWindowTest", "test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                      nullptr);
        SetWindowLongPtrA(mMainWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Counts the calls instead of closing, so the window stays alive for the checks that follow.
    void OnCloseRequested() override { ++mCloseRequests; }
    // Records each mode request instead of switching, so the display result tests can compare the
    // list.
    void SetWindowedMode(bool windowed) override { mModeRequests.push_back(windowed); }
    using OrvoAppBase::HandleDisplayResult;
    using OrvoAppBase::mWindowedDepthRefused;
    using OrvoAppBase::WindowedPosition;

    // Lists only the message ids of mMessageQueue, in queue order, for comparison with the
    // expected lists.
    std::vector<UINT> Queued() const {
        std::vector<UINT> messages;
        for (const MSG& msg : mMessageQueue) messages.push_back(msg.message);
        return messages;
    }

    int mCloseRequests = 0;
    std::vector<bool> mModeRequests;
};

// A timer is dropped only when a timer is last in the queue, a colour change already queued is not
// queued again, display changes and middle double clicks are never queued, and after a close
// nothing more is queued, though each close still calls the hook.
TEST(WindowProcTest, QueueingRules) {
    struct Case {
        const char* name;
        std::vector<UINT> sent;
        std::vector<UINT> queued;
    } cases[] = {
        {"timer twice", {WM_TIMER, WM_TIMER}, {WM_TIMER}},
        {"timer after a key", {WM_TIMER, WM_KEYDOWN, WM_TIMER}, {WM_TIMER, WM_KEYDOWN, WM_TIMER}},
        {"colour and display changes", {WM_SYSCOLORCHANGE, WM_KEYUP, WM_DISPLAYCHANGE, WM_SYSCOLORCHANGE},
         {WM_SYSCOLORCHANGE, WM_KEYUP}},
        {"nothing after a close", {WM_MOUSEMOVE, WM_CLOSE, WM_KEYDOWN, WM_CLOSE}, {WM_MOUSEMOVE, WM_CLOSE}},
        {"input kinds", {WM_MOVE, WM_SIZE, WM_CHAR, WM_LBUTTONDBLCLK, WM_MBUTTONUP, WM_MOUSEWHEEL},
         {WM_MOVE, WM_SIZE, WM_CHAR, WM_LBUTTONDBLCLK, WM_MBUTTONUP, WM_MOUSEWHEEL}},
        {"middle double click is not queued", {WM_MBUTTONDBLCLK}, {}},
    };
    for (const Case& c : cases) {
        WindowedApp app;
        int closes = 0;
        for (UINT message : c.sent) {
            // SendMessageA runs the procedure before returning, so the queue can be read straight
            // after the loop.
            SendMessageA(app.mMainWindow, message, 0, 0);
            if (message == WM_CLOSE) ++closes;
        }
        EXPECT_EQ(app.Queued(), c.queued) << c.name;
        EXPECT_EQ(app.mCloseRequests, closes) << c.name;  // every close reaches the hook at once
    }
}

// Browser views are destroyed at any depth inside a browser host, and nowhere else.
TEST(WindowProcTest, DestroyEmbeddedBrowserWindowsRemovesViewsInsideHostsOnly) {
    // These classes use DefWindowProcA, so their windows do nothing themselves and are removed
    // only by DestroyEmbeddedBrowserWindows.
    for (const char* name : {"AmWBC_WClass", "Internet Explorer_Server", "Shell Embedding"}) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcA;
        windowClass.lpszClassName = name;
        RegisterClassA(&windowClass);
    }
    const auto make = [](const char* className, HWND parent) {
        return CreateWindowExA(0, className, "", parent != nullptr ? WS_CHILD : WS_POPUP, 0, 0, 10, 10, parent,
                               nullptr, nullptr, nullptr);
    };
    // The tree: the host holds a view, which holds one child, and an embedding holding a nested
    // view and another embedding; a second top-level embedding holds a view outside any host.
    HWND host = make("AmWBC_WClass", nullptr);
    HWND view = make("Internet Explorer_Server", host);
    HWND insideView = make("Shell Embedding", view);
    HWND embedding = make("Shell Embedding", host);
    HWND nestedView = make("Internet Explorer_Server", embedding);
    HWND kept = make("Shell Embedding", embedding);
    HWND otherTop = make("Shell Embedding", nullptr);
    HWND viewElsewhere = make("Internet Explorer_Server", otherTop);
    ASSERT_TRUE(host && view && insideView && embedding && nestedView && kept && otherTop && viewElsewhere);

    // EnumWindows visits every top-level window, and its true result shows the callback asked to
    // go on each time.
    EXPECT_TRUE(EnumWindows(&OrvoAppBase::DestroyEmbeddedBrowserWindows, 0));
    // Called straight on the top window that is not a host, it returns true and removes nothing.
    EXPECT_TRUE(OrvoAppBase::DestroyEmbeddedBrowserWindows(otherTop, 0));
    struct Case {
        const char* what;
        HWND window;
        bool alive;
    } cases[] = {
        {"host", host, true},
        {"view", view, false},
        {"child of a view, with it", insideView, false},
        {"other child", embedding, true},
        {"view below another child", nestedView, false},
        {"other grandchild", kept, true},
        {"view in another top-level window", viewElsewhere, true},
    };
    // IsWindow turns false once a window is destroyed; a view's own child goes with it.
    for (const Case& c : cases) EXPECT_EQ(IsWindow(c.window) != FALSE, c.alive) << c.what;
    // The host and the other top-level window still live and are removed here, with the children
    // left inside them.
    DestroyWindow(host);
    DestroyWindow(otherTop);
}

// Alt with a letter is queued and answered with 0, so the default procedure never sees it and no
// close follows.
TEST(WindowProcTest, AltKeysStayOutOfTheDefaultProcedureExceptAltF4) {
    WindowedApp app;
    EXPECT_EQ(SendMessageA(app.mMainWindow, WM_SYSKEYDOWN, 'X', 0), 0);
    EXPECT_EQ(app.Queued(), std::vector<UINT>{WM_SYSKEYDOWN});
    EXPECT_EQ(app.mCloseRequests, 0);

    // The default procedure turns Alt+F4 into a WM_CLOSE sent straight back, so a second key-down
    // and a close are queued and the hook runs once.
    SendMessageA(app.mMainWindow, WM_SYSKEYDOWN, VK_F4, 0);  // reaches the default procedure: a close
    EXPECT_EQ(app.Queued(), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_CLOSE}));
    EXPECT_EQ(app.mCloseRequests, 1);
    // The close goes to the hook, not to the default procedure, so the window is not destroyed.
    EXPECT_TRUE(IsWindow(app.mMainWindow));

    EXPECT_EQ(SendMessageA(app.mMainWindow, WM_SYSCHAR, '\r', 0), 0);
    // Returning 1 reports the background as erased, so the default procedure never paints it.
    EXPECT_EQ(SendMessageA(app.mMainWindow, WM_ERASEBKGND, 0, 0), 1);
}

// Control is tracked from WM_KEYDOWN and WM_KEYUP, Alt from WM_SYSKEYDOWN; releasing Control
// leaves Alt set.
TEST(WindowProcTest, ControlAndAltFollowTheRawKeys) {
    WindowedApp app;
    SendMessageA(app.mMainWindow, WM_KEYDOWN, VK_CONTROL, 0);
    SendMessageA(app.mMainWindow, WM_SYSKEYDOWN, VK_MENU, 0);
    EXPECT_TRUE(app.mCtrlDown);
    EXPECT_TRUE(app.mAltDown);
    SendMessageA(app.mMainWindow, WM_KEYUP, VK_CONTROL, 0);
    EXPECT_FALSE(app.mCtrlDown);
    EXPECT_TRUE(app.mAltDown);
}

// A close while a box is up, or before the application owns the window, must not reach
// the default procedure: it would destroy the window.
TEST(WindowProcTest, CloseIsSwallowedWhileAPopupIsOpenOrWithoutTheApplication) {
    // With a box up, the close is answered with 0, never queued, and the window stays.
    WindowedApp app;
    app.mPopupOpen = true;
    EXPECT_EQ(SendMessageA(app.mMainWindow, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(app.mMainWindow));
    EXPECT_TRUE(app.mMessageQueue.empty());
    app.mPopupOpen = false;

    // With the pointer cleared, the procedure no longer finds the application, and still keeps the
    // close from the default procedure.
    SetWindowLongPtrA(app.mMainWindow, GWLP_USERDATA, 0);
    EXPECT_EQ(SendMessageA(app.mMainWindow, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(app.mMainWindow));
    EXPECT_TRUE(app.mMessageQueue.empty());
}

// The user's close is kept while the box is up and reaches the application once it goes.
TEST(WindowProcTest, ACloseDuringABoxIsCarriedOutWhenTheBoxCloses) {
    // Held in full screen, the close is neither queued nor handed to the hook while the box is up.
    WindowedApp app;
    app.mWindowedNow = false;  // only a full-screen box takes the window's input
    app.mPopupOpen = true;
    SendMessageA(app.mMainWindow, WM_CLOSE, 0, 0);
    EXPECT_TRUE(app.mMessageQueue.empty());
    EXPECT_EQ(app.mCloseRequests, 0);

    // Leaving the box queues the kept close and calls the hook once; a second leave finds nothing
    // kept.
    app.LeavePopupMode();
    EXPECT_FALSE(app.mPopupOpen);
    EXPECT_EQ(app.Queued(), std::vector<UINT>{WM_CLOSE});
    EXPECT_EQ(app.mCloseRequests, 1);
    EXPECT_TRUE(IsWindow(app.mMainWindow));

    app.LeavePopupMode();  // carried out once
    EXPECT_EQ(app.mCloseRequests, 1);
}

// The work area is 1024 x 738, and AdjustWindowRect grows the 800 x 600 client by the caption
// frame to the outer w x h the cases use.
TEST(WindowPlacementTest, CentredAndPulledBackIntoTheWorkArea) {
    WindowedApp app;
    const RECT work{0, 0, 1024, 738};
    RECT outer{0, 0, 800, 600};
    AdjustWindowRect(&outer, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE);
    const int w = outer.right - outer.left;
    const int h = outer.bottom - outer.top;
    struct Case {
        int preferredX, preferredY;
        int wantX, wantY;
    } cases[] = {
        {-1, -1, (1024 - w) / 2, int((738 - h) * 0.382)},  // centred, a little above the middle
        {-50, -50, 4, 4},                                    // 4 pixels from the top-left edges
        {900, 700, 1024 - w - 4, 738 - h - 4},               // pulled back from the far edges
        {20, 30, 20, 30},                                    // inside: kept
    };
    for (const Case& c : cases) {
        app.mPreferredX = c.preferredX;
        app.mPreferredY = c.preferredY;
        const POINT at = app.WindowedPosition(work, w, h);
        EXPECT_EQ(at.x, c.wantX) << c.preferredX;
        EXPECT_EQ(at.y, c.wantY) << c.preferredY;
    }
    // The worked numbers for the standard frame: 800 x 600 inside a caption bar.
    app.mPreferredX = -1;
    // Only X is reset, and Y still holds 30 from the last case, yet Y is centred too, so -1 in X
    // alone centres both axes: x = (1024 - 806) / 2 = 109, y = (738 - 628) * 0.382 = 42.02, cut to
    // 42.
    const POINT centred = app.WindowedPosition(work, 806, 628);
    EXPECT_EQ(centred.x, 109);
    EXPECT_EQ(centred.y, 42);
}

// The result is true for OK and for the full-screen failures, which ask for windowed and mark a
// colour-depth problem; a refused windowed depth asks for full screen, forces it and returns
// false, and a 3D failure returns false without changes.
TEST(DisplayResultTest, RetriesThatContinue) {
    struct Case {
        const char* name;
        bool windowedWanted;
        int result;
        bool wantContinue;
        std::vector<bool> wantModes;
        bool wantForced, wantDepthProblem;
    } cases[] = {
        {"ok", true, RESULT_OK, true, {}, false, false},
        {"windowed depth refused", true, RESULT_INVALID_COLORDEPTH, false, {false}, true, false},
        {"full screen exclusive refused", false, RESULT_EXCLUSIVE_FAIL, true, {true}, false, true},
        {"full screen mode refused", false, RESULT_DISPCHANGE_FAIL, true, {true}, false, true},
        {"3D failed", true, RESULT_3D_FAIL, false, {}, false, false},
    };
    for (const Case& c : cases) {
        WindowedApp app;
        app.mWindowedWanted = c.windowedWanted;
        EXPECT_EQ(app.HandleDisplayResult(c.result), c.wantContinue) << c.name;
        EXPECT_EQ(app.mModeRequests, c.wantModes) << c.name;
        EXPECT_EQ(app.mForcedFullScreen, c.wantForced) << c.name;
        EXPECT_EQ(app.mColorDepthProblem, c.wantDepthProblem) << c.name;
    }
}

// The threadsafe style runs each case in a new copy of the test process; the case text is matched
// against what the dying child writes.
TEST(DisplayResultDeathTest, FailuresWithoutAFallbackEndTheProcessWithCode1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        bool windowedWanted, depthProblem, windowedDepthRefused;
        int result;
        const char* text;
    } cases[] = {
        {"windowed depth twice", true, true, false, RESULT_INVALID_COLORDEPTH, "color depth to 16 bit"},
        {"full screen after windowed depth", false, false, true, RESULT_EXCLUSIVE_FAIL, "color depth to 16 bit"},
        {"no DirectDraw", true, false, false, RESULT_DD_CREATE_FAIL, "Failed to initialize DirectDraw: RESULT_DD_CREATE_FAIL"},
        {"surface", false, false, false, RESULT_SURFACE_FAIL, "Failed to initialize DirectDraw: RESULT_SURFACE_FAIL"},
    };
    // A refused windowed depth after a depth problem, or a full-screen failure after a refused
    // windowed depth, ends with the 16-bit advice; the other failures name the result code.
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                WindowedApp app;
                DDInterface display(&app);
                app.mDisplayInterface = &display;
                app.mWindowedWanted = c.windowedWanted;
                app.mColorDepthProblem = c.depthProblem;
                app.mWindowedDepthRefused = c.windowedDepthRefused;
                app.HandleDisplayResult(c.result);
            },
            ::testing::ExitedWithCode(1), c.text)
            << c.name;
    }
}

}  // namespace
