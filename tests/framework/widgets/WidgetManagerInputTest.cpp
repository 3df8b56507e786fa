#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

namespace {

// Two side-by-side widgets over a background that the mouse passes through.
struct Board {
    EventLog log;
    LogWidget a{"A", &log, 100, 100, 100, 100};
    LogWidget b{"B", &log, 300, 100, 100, 100};
    TestManager manager;
    Board() {
        manager.AddWidget(&a);
        manager.AddWidget(&b);
        log.clear();
    }
};

}  // namespace

TEST(WidgetManagerInputTest, PressedWidgetKeepsTheMouseUntilItsLastButtonIsReleased) {
    Board t;
    t.manager.MouseMove(110, 120);
    t.manager.MouseDown(110, 120, 1);
    t.manager.MouseMove(310, 130);      // a drag: B gets no enter, A is no longer hovered
    t.manager.MouseDown(310, 130, -1);  // the press updates the hover, but goes to A
    t.manager.MouseUp(310, 130, 1);
    EXPECT_EQ(t.manager.mPressedWidget, &t.a);
    t.manager.MouseUp(320, 130, -1);
    EXPECT_EQ(t.manager.mPressedWidget, nullptr);
    EXPECT_EQ(t.log, (EventLog{"A enter", "A move 10,20", "A down 10,20 b0 n1", "A drag 210,30", "A leave",
                               "B enter", "B move 10,30", "A down 210,30 b1 n1", "A up 210,30 b0 n1",
                               "A up 220,30 b1 n1", "B move 20,30"}));
    EXPECT_EQ(t.manager.mHeldButtons, 0);
    EXPECT_EQ(t.manager.mPressedButtons, 0);
}

TEST(WidgetManagerInputTest, DragBackOntoThePressedWidgetHoversItAgain) {
    Board t;
    t.manager.MouseMove(110, 120);
    t.manager.MouseDown(110, 120, 1);
    t.manager.MouseMove(310, 120);
    EXPECT_EQ(t.manager.mHoverWidget, nullptr);
    t.manager.MouseMove(150, 150);
    EXPECT_EQ(t.manager.mHoverWidget, &t.a);
    // Entered again without a move event; B was never entered.
    EXPECT_EQ(t.log, (EventLog{"A enter", "A move 10,20", "A down 10,20 b0 n1", "A drag 210,20", "A leave",
                               "A drag 50,50", "A enter"}));
    EXPECT_TRUE(t.a.mIsOver);
    EXPECT_TRUE(t.a.mIsDown);
    EXPECT_TRUE(t.manager.IsLeftButtonHeld());
    EXPECT_FALSE(t.manager.IsRightButtonHeld());
}

// A second button pressed over B while A holds the first makes B the hover widget; the
// drag back onto A must let B go before A shows as hovered again.
TEST(WidgetManagerInputTest, DragBackOntoThePressedWidgetWithAnotherHovered) {
    Board t;
    t.manager.MouseMove(110, 120);
    t.manager.MouseDown(110, 120, 1);
    t.manager.MouseMove(310, 120);
    t.manager.MouseDown(310, 120, -1);
    ASSERT_EQ(t.manager.mHoverWidget, &t.b);
    t.log.clear();
    t.manager.MouseMove(150, 150);
    EXPECT_EQ(t.log, (EventLog{"B leave", "A drag 50,50", "A enter"}));
    EXPECT_EQ(t.manager.mHoverWidget, &t.a);
    EXPECT_TRUE(t.a.mIsOver);
    EXPECT_FALSE(t.b.mIsOver);
    EXPECT_EQ(t.manager.mPressedWidget, &t.a);
}

TEST(WidgetManagerInputTest, PressOnEmptySpaceMakesDragsThatReachNobody) {
    Board t;
    t.manager.MouseDown(10, 10, 1);
    EXPECT_EQ(t.manager.mPressedButtons, BUTTON_MASK_LEFT);
    EXPECT_EQ(t.manager.mPressedWidget, nullptr);
    t.manager.MouseMove(150, 150);
    t.manager.MouseMove(350, 150);
    EXPECT_TRUE(t.log.empty());
    EXPECT_EQ(t.manager.mHoverWidget, nullptr);
    t.manager.MouseUp(350, 150, 1);
    EXPECT_EQ(t.log, (EventLog{"B enter", "B move 50,50"}));
}

TEST(WidgetManagerInputTest, NestedWidgetsGetTheSameLocalPointsForDownDragAndUp) {
    EventLog log;
    LogWidget outer("O", &log, 100, 50, 200, 200), inner("I", &log, 30, 40, 50, 50);
    outer.AddWidget(&inner);
    TestManager manager;
    manager.AddWidget(&outer);
    log.clear();
    manager.MouseDown(135, 95, 1);
    manager.MouseMove(136, 96);
    manager.MouseUp(137, 97, 1);
    // The widget's absolute position (130, 90) is taken off all three, not its place in
    // its parent.
    EXPECT_EQ(log, (EventLog{"I enter", "I move 5,5", "I down 5,5 b0 n1", "I drag 6,6", "I up 7,7 b0 n1",
                             "I move 7,7"}));

    // The ups sent when a pressed widget goes away are relative to it as well.
    log.clear();
    manager.MouseDown(140, 100, -1);
    inner.SetDisabled(true);
    EXPECT_EQ(log, (EventLog{"I move 10,10", "I down 10,10 b1 n1", "I leave", "I up 10,10 b1 n1"}));
}

TEST(WidgetManagerInputTest, DisablingAWidget) {
    Board t;
    t.manager.MouseDown(110, 110, 1);
    t.manager.MouseDown(110, 110, 3);
    t.log.clear();
    t.a.SetDisabled(true);
    EXPECT_EQ(t.log, (EventLog{"A leave", "A up 10,10 b0 n1", "A up 10,10 b2 n1"}));
    EXPECT_EQ(t.manager.mPressedWidget, nullptr);
    EXPECT_EQ(t.manager.mPressedButtons, 0);
    EXPECT_FALSE(t.a.mIsDown);

    // A disabled widget is never hovered, pressed or focused by the mouse.
    t.a.mWantsFocus = true;
    t.manager.MouseUp(110, 110, 1);
    t.manager.MouseUp(110, 110, 3);
    t.log.clear();
    t.manager.MouseMove(120, 120);
    t.manager.MouseDown(120, 120, 1);
    t.manager.MouseUp(120, 120, 1);
    EXPECT_TRUE(t.log.empty());
    EXPECT_EQ(t.manager.mFocusWidget, nullptr);

    // Enabled under a still mouse, it is entered at once.
    t.a.SetDisabled(false);
    EXPECT_EQ(t.log, (EventLog{"A enter", "A move 20,20"}));
}

TEST(WidgetManagerInputTest, NestedWidgetEnabledUnderAStillMouseIsEntered) {
    EventLog log;
    LogWidget outer("O", &log, 100, 50, 200, 200), inner("I", &log, 30, 40, 50, 50);
    outer.AddWidget(&inner);
    TestManager manager;
    manager.AddWidget(&outer);
    inner.SetDisabled(true);
    manager.MouseMove(140, 100);  // inside the inner widget, whose place on screen is (130, 90)
    log.clear();
    inner.SetDisabled(false);
    EXPECT_EQ(log, (EventLog{"I enter", "I move 10,10"}));
    EXPECT_EQ(manager.mHoverWidget, &inner);
}

TEST(WidgetManagerInputTest, ClickFocusWheelAndPopupCommandWidget) {
    Board t;
    LogWidget popup("P", &t.log, 500, 500, 50, 50);
    t.a.mWantsFocus = true;
    t.manager.SetPopupCommandWidget(&popup);
    EXPECT_TRUE(t.manager.HasWidget(&popup));
    t.manager.MouseDown(520, 520, 1);  // inside: the popup stays
    t.manager.MouseUp(520, 520, 1);
    EXPECT_EQ(t.manager.mPopupCommandWidget, &popup);
    t.log.clear();
    t.manager.MouseDown(110, 110, 1);  // outside: removed before the press is routed
    EXPECT_EQ(t.manager.mPopupCommandWidget, nullptr);
    EXPECT_FALSE(t.manager.HasWidget(&popup));
    EXPECT_EQ(t.manager.mFocusWidget, &t.a);
    t.manager.MouseUp(110, 110, 1);
    t.manager.MouseWheel(-120);
    EXPECT_EQ(t.log, (EventLog{"P leave", "A enter", "A move 10,10", "P left", "A gotfocus", "A down 10,10 b0 n1",
                               "A up 10,10 b0 n1", "A wheel -120"}));

    // A popup that leaves by other means is forgotten.
    t.manager.SetPopupCommandWidget(&popup);
    t.manager.RemoveWidget(&popup);
    EXPECT_EQ(t.manager.mPopupCommandWidget, nullptr);
}

TEST(WidgetManagerInputTest, LeavingTheWindowAndReleasingHeldButtons) {
    Board t;
    t.manager.MouseMove(110, 110);
    t.manager.MouseLeftWindow(-1, -1);
    EXPECT_FALSE(t.manager.mMouseIn);
    EXPECT_EQ(t.manager.mHoverWidget, nullptr);
    t.manager.MouseDown(110, 110, -1);
    t.log.clear();
    t.manager.ReleaseHeldButtons();
    EXPECT_EQ(t.log, (EventLog{"A up 10,10 b1 n1"}));
    EXPECT_EQ(t.manager.mPressedWidget, nullptr);

    // A press on empty space is let go as well, so later moves are no drags.
    t.manager.MouseDown(10, 10, 1);
    t.manager.ReleaseHeldButtons();
    EXPECT_EQ(t.manager.mPressedButtons, 0);
}

TEST(WidgetManagerInputTest, ModalPushAndPop) {
    EventLog log;
    LogWidget below("L", &log, 0, 0, 100, 100), dialog("D", &log, 200, 0, 100, 100);
    TestManager manager;
    manager.AddWidget(&below);
    manager.AddWidget(&dialog);
    manager.SetFocus(&below);
    manager.MouseMove(50, 50);
    log.clear();

    manager.PushModal(&dialog);
    EXPECT_EQ(log, (EventLog{"L leave", "L lostfocus"}));
    // Below the modal widget no mouse and no focus.
    log.clear();
    manager.MouseMove(60, 60);
    manager.MouseDown(60, 60, 1);
    manager.MouseUp(60, 60, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.GetWidgetAt(250, 50, nullptr, nullptr), &dialog);

    // A pop that does not match the newest entry changes nothing.
    manager.PopModal(&below);
    EXPECT_EQ(manager.mModalWidget, &dialog);
    manager.PopModal(&dialog);
    EXPECT_EQ(manager.mModalWidget, nullptr);
    EXPECT_EQ(manager.mFocusWidget, &below);
    EXPECT_EQ(log, (EventLog{"L gotfocus"}));

    DebugCapture capture;
    std::string file;
    win32::DebugAssertHook captureHook;
    captureHook = win32::SetDebugAssertHook([&](const char* where, int line, const char* text) {
        file = where;
        captureHook(where, line, text);
    });
    manager.PopModal(&dialog);
    win32::SetDebugAssertHook(captureHook);
    EXPECT_EQ(capture.Assertions(), (std::vector<std::string>{"mPreModalInfoList.size() > 0"}));
    const std::string ownFile = "/WidgetManager.cpp";
    EXPECT_EQ(file.substr(file.size() - std::min(file.size(), ownFile.size())), ownFile);
}

TEST(WidgetManagerInputTest, ModalPushReleasesAPressBelow) {
    EventLog log;
    LogWidget below("L", &log, 0, 0, 100, 100), dialog("D", &log, 200, 0, 100, 100);
    TestManager manager;
    manager.AddWidget(&below);
    manager.AddWidget(&dialog);
    manager.MouseDown(10, 10, 1);
    log.clear();
    manager.PushModal(&dialog);
    EXPECT_EQ(log, (EventLog{"L leave", "L up 10,10 b0 n1"}));
    EXPECT_EQ(manager.mPressedWidget, nullptr);
    // A modifier that removes nothing leaves everything alone.
    manager.PopModal(&dialog);
    manager.MouseDown(10, 10, 1);
    log.clear();
    manager.PushModal(&dialog, FlagsModifier());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.mPressedWidget, &below);
}

// A modifier that takes away one flag from the widgets below a modal one drops only what
// that flag covers: without the mouse, the hover and the press below go and the focus
// stays; without the focus, the focus goes and the mouse stays.
TEST(WidgetManagerInputTest, ModalModifierDropsOnlyWhatItRemoves) {
    struct Case {
        const char* what;
        int removed;
        EventLog atPush;
        bool keepsFocus, keepsPress;
    } cases[] = {
        {"mouse only", WF_MOUSE, {"L leave", "L up 10,10 b0 n1"}, true, false},
        {"focus only", WF_FOCUS, {"L lostfocus"}, false, true},
        {"both", WF_MOUSE | WF_FOCUS, {"L leave", "L up 10,10 b0 n1", "L lostfocus"}, false, false},
    };
    for (const Case& c : cases) {
        EventLog log;
        LogWidget below("L", &log, 0, 0, 100, 100), dialog("D", &log, 200, 0, 100, 100);
        TestManager manager;
        manager.AddWidget(&below);
        manager.AddWidget(&dialog);
        manager.SetFocus(&below);
        manager.MouseMove(10, 10);
        manager.MouseDown(10, 10, 1);
        log.clear();
        manager.PushModal(&dialog, FlagsModifier(0, c.removed));
        EXPECT_EQ(log, c.atPush) << c.what;
        EXPECT_EQ(manager.mFocusWidget == &below, c.keepsFocus) << c.what;
        EXPECT_EQ(manager.mPressedWidget == &below, c.keepsPress) << c.what;
        EXPECT_EQ(manager.mHoverWidget == &below, c.keepsPress) << c.what;
        log.clear();
        manager.KeyDown('K');
        EXPECT_EQ(log, c.keepsFocus ? EventLog{"L keydown 75"} : EventLog{}) << c.what;
        manager.PopModal(&dialog);
    }
}

TEST(WidgetManagerInputTest, KeysAndCharacters) {
    struct Step {
        std::function<void(WidgetManager&)> op;
        EventLog want;
    };
    EventLog log;
    LogWidget focus("F", &log), ctrlTab("C", &log);
    TestManager manager;
    manager.AddWidget(&focus);
    manager.AddWidget(&ctrlTab);
    manager.SetFocus(&focus);
    log.clear();
    Step steps[] = {
        {[](WidgetManager& m) { m.KeyDown(300); }, {"F keydown 300"}},  // passed on, not recorded
        {[](WidgetManager& m) { m.KeyDown(-5); }, {"F keydown -5"}},
        {[](WidgetManager& m) { m.KeyDown(17); }, {"F keydown 17"}},
        {[](WidgetManager& m) { m.KeyDown(9); }, {"F keydown 9"}},     // still reaches the focus
        {[](WidgetManager& m) { m.KeyUp(9); }, {}},                    // Ctrl+Tab up goes nowhere
        {[](WidgetManager& m) { m.CharTyped('\t'); }, {}},             // no Ctrl+Tab widget set
        {[&](WidgetManager& m) {
             m.mCtrlTabWidget = &ctrlTab;
             m.CharTyped('\t');
         }, {"C char 9"}},
        {[](WidgetManager& m) { m.CharTyped('x'); }, {"F char 120"}},
        {[](WidgetManager& m) { m.KeyUp(17); }, {"F keyup 17"}},
        {[](WidgetManager& m) { m.CharTyped('\t'); }, {"F char 9"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        log.clear();
        steps[i].op(manager);
        EXPECT_EQ(log, steps[i].want) << "step " << i;
    }
    EXPECT_FALSE(manager.IsKeyHeld(300));
    EXPECT_FALSE(manager.IsKeyHeld(17));
}

TEST(WidgetManagerInputTest, ApplicationFocus) {
    EventLog log;
    LogWidget focus("F", &log), other("O", &log);
    TestManager manager;
    manager.AddWidget(&focus);
    manager.AddWidget(&other);
    manager.SetFocus(&focus);
    manager.KeyDown(65);
    manager.KeyDown(16);
    manager.MouseDown(1000, 1000, 1);
    log.clear();
    manager.AppLostFocus();
    EXPECT_EQ(log, (EventLog{"F keyup 16", "F keyup 65", "F lostfocus"}));
    EXPECT_FALSE(manager.IsKeyHeld(16));
    EXPECT_FALSE(manager.IsKeyHeld(65));
    EXPECT_EQ(manager.mHeldButtons, 0);
    manager.AppLostFocus();  // only once

    // Focus set while the application lacks it arrives with the application focus.
    log.clear();
    manager.SetFocus(&other);
    EXPECT_EQ(log, (EventLog{"F lostfocus"}));
    manager.AppGotFocus();
    manager.AppGotFocus();
    EXPECT_EQ(log, (EventLog{"F lostfocus", "O gotfocus"}));

    // The lost-focus modifier applies while the application is in the background.
    manager.mLostFocusModifier = FlagsModifier(0, WF_UPDATE);
    EXPECT_EQ(manager.GetEffectiveFlags(), 61);
    manager.AppLostFocus();
    EXPECT_EQ(manager.GetEffectiveFlags(), 60);

    // Focus for a widget of no manager leaves no focus widget.
    LogWidget stranger("S", &log);
    manager.SetFocus(&stranger);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
}

TEST(WidgetManagerInputTest, MapMousePoint) {
    struct Case {
        Rect dest, source;
        int x, y, wantX, wantY;
    } cases[] = {
        {Rect(0, 0, 800, 600), Rect(0, 0, 400, 300), 399, 299, 798, 598},
        {Rect(80, 60, 640, 480), Rect(0, 0, 640, 480), 10, 20, 90, 80},
        {Rect(0, 0, 640, 480), Rect(10, 10, 1280, 960), 11, 13, 0, 1},
        {Rect(0, 0, 640, 480), Rect(0, 0, 0, 0), 11, 13, 11, 13},  // before the rectangles are set
        {Rect(0, 0, 640, 480), Rect(0, 0, 640, 0), 11, 13, 11, 13},  // a zero-height display
        {Rect(0, 0, 640, 480), Rect(0, 0, 0, 480), 11, 13, 11, 13},  // a zero-width one
        {Rect(0, 0, 640, 0), Rect(0, 0, 640, 480), 11, 13, 11, 0},   // mapped onto no height
    };
    for (const Case& c : cases) {
        TestManager manager;
        manager.SetDisplayRects(c.dest, c.source);
        int x = c.x, y = c.y;
        manager.MapMousePoint(x, y);
        EXPECT_EQ(LogWidget::At(x, y), LogWidget::At(c.wantX, c.wantY));
    }
}

TEST(WidgetManagerInputTest, HoverFollowsAddedResizedAndHiddenWidgets) {
    Board t;
    t.manager.MouseMove(250, 150);
    EXPECT_EQ(t.manager.mHoverWidget, nullptr);
    t.b.Move(200, 100);
    EXPECT_EQ(t.manager.mHoverWidget, &t.b);
    t.b.SetVisible(false);
    EXPECT_EQ(t.manager.mHoverWidget, nullptr);
    LogWidget fresh("N", &t.log, 240, 140, 20, 20);
    t.manager.AddWidget(&fresh);
    EXPECT_EQ(t.manager.mHoverWidget, &fresh);
    EXPECT_EQ(t.log, (EventLog{"B enter", "B move 50,50", "B leave", "N enter", "N move 10,10"}));
    t.manager.RemoveWidget(&fresh);
}

TEST(WidgetManagerInputTest, MovesAlongOneAxisReachTheHoverWidget) {
    struct Case { int x, y; EventLog want; } cases[] = {
        {110, 130, {"A move 10,30"}},  // vertical only
        {150, 130, {"A move 50,30"}},  // horizontal only
        {150, 130, {}},                // no move at all
    };
    Board t;
    t.manager.MouseMove(110, 120);
    for (const Case& c : cases) {
        t.log.clear();
        t.manager.MouseMove(c.x, c.y);
        EXPECT_EQ(t.log, c.want) << c.x << "," << c.y;
    }
    EXPECT_EQ(t.manager.mLastMouseX, 150);
    EXPECT_EQ(t.manager.mLastMouseY, 130);
}

TEST(WidgetManagerInputTest, ReleasingAButtonThatWasNeverPressed) {
    Board t;
    t.manager.MouseDown(110, 110, 1);
    t.log.clear();
    t.manager.MouseUp(110, 110, -1);  // the right button: A holds only the left
    EXPECT_EQ(t.log, EventLog{});
    EXPECT_EQ(t.manager.mPressedWidget, &t.a);
    EXPECT_EQ(t.manager.mPressedButtons, BUTTON_MASK_LEFT);
    EXPECT_TRUE(t.manager.IsLeftButtonHeld());
    EXPECT_TRUE(t.a.mIsDown);
    t.manager.MouseUp(110, 110, 1);
    EXPECT_EQ(t.log, (EventLog{"A up 10,10 b0 n1"}));

    // With nothing pressed at all a release only updates the hover.
    t.log.clear();
    t.manager.MouseUp(320, 120, 3);
    EXPECT_EQ(t.log, (EventLog{"A leave", "B enter", "B move 20,20"}));
    EXPECT_EQ(t.manager.mPressedWidget, nullptr);
    EXPECT_EQ(t.manager.mPressedButtons, 0);
    EXPECT_EQ(t.manager.mHeldButtons, 0);
}

TEST(WidgetManagerInputTest, FocusingTheFocusWidgetAgainSendsNothing) {
    Board t;
    t.a.mWantsFocus = true;
    t.manager.SetFocus(&t.a);
    EXPECT_EQ(t.log, (EventLog{"A gotfocus"}));
    t.log.clear();
    t.manager.SetFocus(&t.a);
    t.manager.MouseDown(110, 110, 1);  // a click on it focuses it again
    EXPECT_EQ(t.log, (EventLog{"A enter", "A move 10,10", "A down 10,10 b0 n1"}));
    EXPECT_EQ(t.manager.mFocusWidget, &t.a);
    EXPECT_TRUE(t.a.mHasFocus);
}

// A widget that leaves the manager while it is the modal, focus, hover and pressed widget
// leaves no pointer behind: the events after it is gone reach nobody (the sanitizer build
// reports any use of the freed widget).
TEST(WidgetManagerInputTest, RemovingTheModalFocusedPressedWidgetLeavesNoStalePointer) {
    EventLog log;
    LogWidget below("L", &log, 0, 0, 100, 100);
    TestManager manager;
    manager.AddWidget(&below);
    auto dialog = std::make_unique<LogWidget>("D", &log, 200, 0, 100, 100);
    dialog->mWantsFocus = true;
    manager.AddWidget(dialog.get());
    manager.PushModal(dialog.get());
    manager.MouseDown(250, 50, 1);
    EXPECT_EQ(manager.mFocusWidget, dialog.get());
    EXPECT_EQ(manager.mPressedWidget, dialog.get());
    log.clear();

    manager.RemoveWidget(dialog.get());
    EXPECT_EQ(log, (EventLog{"D leave", "D up 50,50 b0 n1", "D lostfocus", "D left"}));
    EXPECT_EQ(manager.mModalWidget, nullptr);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    EXPECT_EQ(manager.mPressedWidget, nullptr);
    EXPECT_EQ(manager.mHoverWidget, nullptr);
    EXPECT_EQ(manager.mPressedButtons, 0);
    manager.PopModal(dialog.get());  // its entry stays until the owner pops it, as usual
    EXPECT_TRUE(manager.mPreModalInfoList.empty());
    dialog.reset();

    log.clear();
    manager.MouseMove(260, 60);
    manager.MouseUp(260, 60, 1);
    manager.KeyDown(65);
    manager.CharTyped('a');
    manager.MouseWheel(120);
    manager.MouseLeftWindow(-1, -1);
    manager.ReleaseHeldButtons();
    EXPECT_EQ(log, EventLog{});
}

TEST(WidgetManagerInputTest, AWidgetThatDisablesItselfWhileDragged) {
    Board t;
    t.a.mOnDrag = [&t] { t.a.SetDisabled(true); };
    t.manager.MouseDown(110, 120, 1);
    t.log.clear();
    t.manager.MouseMove(120, 130);
    EXPECT_EQ(t.log, (EventLog{"A drag 20,30", "A leave", "A up 20,30 b0 n1"}));
    EXPECT_EQ(t.manager.mPressedWidget, nullptr);
    EXPECT_EQ(t.manager.mHoverWidget, nullptr);
    EXPECT_EQ(t.manager.mPressedButtons, 0);
    EXPECT_FALSE(t.a.mIsDown);
    EXPECT_FALSE(t.a.mIsOver);

    // The release of the button it held reaches it no more.
    t.log.clear();
    t.manager.MouseMove(125, 135);
    t.manager.MouseUp(125, 135, 1);
    EXPECT_EQ(t.log, EventLog{});
    EXPECT_EQ(t.manager.mHeldButtons, 0);
}
