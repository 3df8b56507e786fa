// The dialog: buttons by mode with their ids and labels, label colours, preferred height,
// button geometry, the drawn frame, moving by mouse with its clamps, its buttons kept
// above it in the tree and on screen after a drag, button events to its listener, and the
// wait for a result.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/DialogButton.h"
#include "tests/framework/widgets/ControlTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/FakeMonoFont.h"

using namespace Orvo;
using testsupport::At;

namespace {

// The fill each screen starts with, so untouched pixels can be told from drawn ones.
constexpr uint32_t BACKGROUND = 0xFF102030;

// Header font: height 14, line spacing 16, ascent padding 2; body font: height 10,
// line spacing 12.
std::unique_ptr<Dialog> MakeDialog(int mode, const std::string& header, const std::string& body,
                                   const std::string& footer, Image* buttonImage = nullptr) {
    // 5 is the dialog id, which shows up later in the listener log as "dialog pressed 5 ..." and
    // in the closed ids. The three fonts are locals that end with this function. The later tests
    // still read calls through mHeaderFont and mBodyFont, so the setters must keep copies.
    auto dialog = std::make_unique<Dialog>(nullptr, buttonImage, 5, false, header, body, footer, mode);
    FakeMonoFont headerFont(8, 12, 14, 2, 2), bodyFont(6, 8, 10, 2, 0), buttonFont(8, 10, 14);
    dialog->SetHeaderFont(&headerFont);
    dialog->SetLinesFont(&bodyFont);
    dialog->SetButtonFont(&buttonFont);
    return dialog;
}

// Copies the manager's widget list in its own order. The tests expect a dialog's buttons to follow
// right after it in that order.
std::vector<Widget*> TopLevel(TestManager& manager) {
    return std::vector<Widget*>(manager.mWidgets.begin(), manager.mWidgets.end());
}

}  // namespace

// Yes/no and OK/cancel give two buttons. The footer mode gives one button labelled with the footer
// text. No-buttons and the unknown mode 7 give none. The ids are always 1000 and 1001.
TEST(DialogTest, ButtonsByModeWithTheirIdsAndGlobalLabels) {
    struct Case {
        int mode;
        std::string footer;
        std::string yes, no;  // empty: no such button
    } cases[] = {
        {DLG_YES_NO, "", "YES", "NO"},
        {DLG_OK_CANCEL, "", "OK", "CANCEL"},
        {DLG_FOOTER_BUTTON, "Continue", "Continue", ""},
        {DLG_NO_BUTTONS, "", "", ""},
        {7, "", "", ""},
    };
    for (const Case& c : cases) {
        auto dialog = MakeDialog(c.mode, "", "", c.footer);
        ASSERT_EQ(dialog->mYesButton != nullptr, !c.yes.empty()) << c.mode;
        ASSERT_EQ(dialog->mNoButton != nullptr, !c.no.empty()) << c.mode;
        if (dialog->mYesButton) {
            EXPECT_EQ(dialog->mYesButton->mLabel, c.yes);
            EXPECT_EQ(dialog->mYesButton->mId, 1000);
        }
        if (dialog->mNoButton) {
            EXPECT_EQ(dialog->mNoButton->mLabel, c.no);
            EXPECT_EQ(dialog->mNoButton->mId, 1001);
        }
        // INT_MAX is the "no answer yet" value. WaitForResult returns it when it ends without an
        // answer.
        EXPECT_EQ(dialog->mResult, INT_MAX);
        EXPECT_EQ(dialog->mPriority, 1);
        EXPECT_TRUE(dialog->mHasTransparencies && dialog->mHasAlpha);
    }
}

// Without a button image, labels are black and buttons 24 high. With the 9 x 30 image, labels are
// white and buttons take the image's 30. The dialog's two button-text colours are passed on to
// both buttons' label colours.
TEST(DialogTest, ButtonLabelColoursFollowEntriesThreeAndFour) {
    MemoryImage buttonImage;
    MakeSolid(buttonImage, 9, 30, 0xFF336699);
    auto plain = MakeDialog(DLG_YES_NO, "", "", "");
    auto imaged = MakeDialog(DLG_YES_NO, "", "", "", &buttonImage);
    EXPECT_EQ(plain->mYesButton->GetColor(BUTTON_COLOR_LABEL), Color(0, 0, 0));
    EXPECT_EQ(plain->mNoButton->GetColor(BUTTON_COLOR_LABEL_HOVER), Color(0, 0, 0));
    EXPECT_EQ(imaged->mYesButton->GetColor(BUTTON_COLOR_LABEL), Color(255, 255, 255));
    EXPECT_EQ(imaged->mNoButton->GetColor(BUTTON_COLOR_LABEL_HOVER), Color(255, 255, 255));
    EXPECT_EQ(plain->mButtonHeight, 24);
    EXPECT_EQ(imaged->mButtonHeight, 30) << "the button image's height";
    plain->SetColor(DIALOG_COLOR_BUTTON_TEXT, Color(1, 2, 3));
    plain->SetColor(DIALOG_COLOR_BUTTON_TEXT_HIGH, Color(4, 5, 6));
    EXPECT_EQ(plain->mNoButton->GetColor(BUTTON_COLOR_LABEL), Color(1, 2, 3));
    EXPECT_EQ(plain->mYesButton->GetColor(BUTTON_COLOR_LABEL_HOVER), Color(4, 5, 6));
    EXPECT_EQ(plain->GetColor(DIALOG_COLOR_LINES), Color(255, 255, 0));
}

// At width 200, the base height is 48. A header adds 12. Buttons add 8 + 8 + 24 after a header but
// only 8 + 24 without one. A footer line adds 8 + 16. A body adds its wrapped height, plus 10
// after a header.
TEST(DialogTest, PreferredHeightByContentAndMode) {
    Graphics measure;
    FakeMonoFont bodyFont(6, 8, 10, 2, 0);
    measure.SetFont(&bodyFont);
    // The body wraps in 200 - 48 - 4 = 148 pixels with a line spacing of 12.
    const std::string body = "one two three four five six seven eight nine ten eleven twelve";
    const int bodyHeight = measure.GetWrappedTextHeight(148, body, 12, nullptr);
    ASSERT_GT(bodyHeight, 12) << "the body takes more than one line";
    struct Case {
        const char* what;
        int mode;
        const char* header;
        bool withBody;
        const char* footer;
        int height;
    } cases[] = {
        {"header only", DLG_NO_BUTTONS, "Title", false, "", 48 + 12},
        {"nothing at all", DLG_NO_BUTTONS, "", false, "", 48},
        {"header and two buttons", DLG_YES_NO, "Title", false, "", 48 + 12 + 8 + 8 + 24},
        {"buttons only", DLG_OK_CANCEL, "", false, "", 48 + 8 + 24},
        {"footer line", DLG_NO_BUTTONS, "Title", false, "foot", 48 + 12 + 8 + 16},
        {"footer as the button", DLG_FOOTER_BUTTON, "Title", false, "foot", 48 + 12 + 8 + 8 + 24},
        {"mode 7: no buttons", 7, "Title", false, "", 48 + 12},
        {"header and body", DLG_NO_BUTTONS, "Title", true, "", 48 + 12 + 10 + bodyHeight},
        {"body only", DLG_NO_BUTTONS, "", true, "", 48 + bodyHeight},
    };
    for (const Case& c : cases) {
        auto dialog = MakeDialog(c.mode, c.header, c.withBody ? body : "", c.footer);
        EXPECT_EQ(dialog->GetPreferredHeight(200), c.height) << c.what;
    }
    // A line spacing offset of 3 makes the spacing 12 + 3 = 15. The insets take 4 off the wrap
    // width (148 to 144) and add 6 to the height.
    auto spaced = MakeDialog(DLG_NO_BUTTONS, "", "word", "");
    spaced->mLineSpacingOffset = 3;
    spaced->mBackgroundInsets = Insets(1, 2, 3, 4);
    EXPECT_EQ(spaced->GetPreferredHeight(200), 48 + 6 + measure.GetWrappedTextHeight(144, "word", 15, nullptr));
}

// In a 400 x 200 dialog at (100, 50), the buttons share 400 - 48 = 352 at x 124, with an 8 gap:
// (352 - 8) / 2 = 172 each. They sit at y 50 + 200 - 24 - 24 = 202. Side padding 10 moves the
// first button right and narrows both. Insets(4, 0, 6, 5) shift x by 4 and the bottom up by 5, and
// take 10 from the width: (342 - 8) / 2 = 167. A single button takes all 352.
TEST(DialogTest, ButtonsLieAlongTheBottomOfTheContentArea) {
    struct Case {
        const char* what;
        int mode;
        int sidePadding;
        Insets background;
        Rect yes, no;
    } cases[] = {
        {"two buttons", DLG_YES_NO, 0, Insets(), Rect(124, 202, 172, 24), Rect(304, 202, 172, 24)},
        {"side padding", DLG_YES_NO, 10, Insets(), Rect(134, 202, 162, 24), Rect(304, 202, 162, 24)},
        {"background insets", DLG_OK_CANCEL, 0, Insets(4, 0, 6, 5), Rect(128, 197, 167, 24),
         Rect(303, 197, 167, 24)},
        {"one button", DLG_FOOTER_BUTTON, 0, Insets(), Rect(124, 202, 352, 24), Rect()},
    };
    for (const Case& c : cases) {
        auto dialog = MakeDialog(c.mode, "", "", "foot");
        dialog->mButtonSidePadding = c.sidePadding;
        dialog->mBackgroundInsets = c.background;
        dialog->Resize(100, 50, 400, 200);
        EXPECT_EQ(dialog->mYesButton->GetRect(), c.yes) << c.what;
        if (dialog->mNoButton) EXPECT_EQ(dialog->mNoButton->GetRect(), c.no) << c.what;
    }
}

TEST(DialogTest, TextIsDrawnInPlaceWithItsColours) {
    auto dialog = MakeDialog(DLG_NO_BUTTONS, "Head", "body", "Foot");
    dialog->Resize(0, 0, 200, 120);
    MemoryImage screen;
    MakeSolid(screen, 200, 120, BACKGROUND);
    Graphics g(&screen);
    dialog->Draw(&g);
    const auto& header = static_cast<FakeMonoFont*>(dialog->mHeaderFont)->mCalls;
    const auto& body = static_cast<FakeMonoFont*>(dialog->mBodyFont)->mCalls;
    // Two calls, because the footer is drawn with the header font after the header itself.
    ASSERT_EQ(header.size(), 2u);
    // Header: baseline 24 + 12 - 2 = 34, centred (200 - 32) / 2 = 84.
    EXPECT_EQ(header[0].text, "Head");
    EXPECT_EQ(header[0].x, 84);
    EXPECT_EQ(header[0].y, 34);
    EXPECT_EQ(header[0].color, Color(255, 255, 255));
    // Body from y 34 + 14 - 12 + 10 = 46, left at 2 + 24.
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body[0].text, "body");
    EXPECT_EQ(body[0].color, Color(255, 255, 0));
    // Footer: 8 + 16 below where the body ended.
    MemoryImage scratch;
    MakeSolid(scratch, 200, 120, BACKGROUND);
    Graphics scratchGraphics(&scratch);
    FakeMonoFont bodyFont(6, 8, 10, 2, 0);
    scratchGraphics.SetFont(&bodyFont);
    // Draws the same body, with an identical font, into a scratch image to learn where the body
    // ends, rather than hard-coding its wrapped height.
    const int bodyBottom = 46 + dialog->DrawWrappedText(&scratchGraphics, Rect(26, 46, 148, 0), "body", 12, 0);
    EXPECT_EQ(header[1].text, "Foot");
    EXPECT_EQ(header[1].y, bodyBottom + 24);
}

// The expected shadow value comes from blending black at alpha 128 over BACKGROUND in a 1 x 1
// image, not from a fixed number. In the 60 x 50 dialog, the white outline starts at (12, 12) and
// the grey fill runs from 13. The shadow lies right of the frame from y 24 and below it from x 24,
// with (48, 23) and (23, 49) just outside it.
TEST(DialogTest, FrameOutlineFillAndShadow) {
    auto dialog = MakeDialog(DLG_NO_BUTTONS, "", "", "");
    dialog->Resize(0, 0, 60, 50);
    MemoryImage screen, shadowReference;
    MakeSolid(screen, 60, 50, BACKGROUND);
    MakeSolid(shadowReference, 1, 1, BACKGROUND);
    Graphics reference(&shadowReference);
    reference.SetColor(Color(0, 0, 0, 128));
    reference.FillRect(0, 0, 1, 1);
    const uint32_t shadow = At(shadowReference, 0, 0);
    ASSERT_NE(shadow, BACKGROUND);
    Graphics g(&screen);
    dialog->Draw(&g);
    struct Probe {
        int x, y;
        uint32_t colour;
    } probes[] = {
        {11, 11, BACKGROUND}, {12, 12, 0xFFFFFFFF}, {47, 12, 0xFFFFFFFF}, {12, 37, 0xFFFFFFFF},
        {13, 13, 0xFF505050}, {46, 36, 0xFF505050}, {48, 24, shadow},      {59, 37, shadow},
        {24, 38, shadow},     {59, 49, shadow},     {48, 23, BACKGROUND},  {23, 49, BACKGROUND},
    };
    for (const Probe& p : probes) EXPECT_EQ(At(screen, p.x, p.y), p.colour) << p.x << "," << p.y;
}

// Adding the dialog also adds its buttons right after it. After other is raised and the dialog
// sent to the back, each button is again placed directly over the dialog. Removing the dialog
// takes both buttons out and clears their manager.
TEST(DialogTest, ButtonsJoinTheManagerAboveTheDialogAndLeaveWithIt) {
    LogWidget other("other", nullptr, 0, 0, 10, 10);
    TestManager manager;
    manager.AddWidget(&other);
    auto dialog = MakeDialog(DLG_YES_NO, "", "", "");
    manager.AddWidget(dialog.get());
    EXPECT_EQ(TopLevel(manager),
              (std::vector<Widget*>{&other, dialog.get(), dialog->mYesButton, dialog->mNoButton}));
    manager.BringToFront(&other);
    manager.SendToBack(dialog.get());
    EXPECT_EQ(TopLevel(manager)[0], dialog.get());
    EXPECT_EQ(TopLevel(manager)[1], dialog->mNoButton) << "each button placed directly above the dialog";
    EXPECT_EQ(TopLevel(manager)[2], dialog->mYesButton);
    manager.RemoveWidget(dialog.get());
    EXPECT_EQ(TopLevel(manager), std::vector<Widget*>{&other});
    EXPECT_EQ(dialog->mYesButton->mWidgetManager, nullptr);
}

// Each case presses at (100 + grab, 100 + grab) and drags once. A small move shifts the dialog by
// the mouse delta, 20 and 15, and keeps the grab point. Far moves stop at -8 on the low side, and
// the grab point is clamped too, to 8 at the low end and to 191, 91 and 891 at the high end. A
// dialog wider than the area keeps its left edge at -8.
TEST(DialogTest, DraggingClampsThePositionAndTheGrabPoint) {
    struct Case {
        const char* what;
        int width, height;
        int grab;  // the press point inside the dialog, on both axes
        int dragX, dragY;
        int x, y;
        int grabX, grabY;
    } cases[] = {
        {"far left and up", 200, 100, 10, -500, -500, -8, -8, 8, 8},
        {"far right and down", 200, 100, 10, 2000, 2000, 608, 508, 191, 91},
        {"a small step", 200, 100, 10, 130, 125, 120, 115, 10, 10},
        {"wider than the area: the left edge wins", 900, 100, 10, 2000, 300, -8, 290, 891, 10},
        {"smaller than two margins", 10, 10, 5, 400, 300, 395, 295, 8, 8},
    };
    for (const Case& c : cases) {
        // The host registers itself as the current host while it lives; it is what records the
        // cursor choices checked below.
        ScriptedHost host;
        TestManager manager;
        auto dialog = MakeDialog(DLG_NO_BUTTONS, "", "", "");
        dialog->Resize(100, 100, c.width, c.height);
        manager.AddWidget(dialog.get());
        manager.MouseDown(100 + c.grab, 100 + c.grab, 1);
        EXPECT_EQ(host.mCursors, std::vector<AppCursor>{CURSOR_GRAB}) << c.what;
        manager.MouseDrag(c.dragX, c.dragY);
        EXPECT_EQ(dialog->mX, c.x) << c.what;
        EXPECT_EQ(dialog->mY, c.y) << c.what;
        EXPECT_EQ(dialog->mDragX, c.grabX) << c.what;
        EXPECT_EQ(dialog->mDragY, c.grabY) << c.what;
        manager.MouseUp(c.dragX, c.dragY, 1);
        EXPECT_FALSE(dialog->mDragging);
        EXPECT_EQ(host.mCursors.back(), CURSOR_ARROW) << c.what;
        // The dialog leaves the manager before it is destroyed at the end of each case.
        manager.RemoveWidget(dialog.get());
    }
}

// Dragging from (110, 110) to (160, 130) moves the dialog by (50, 20). The footer button follows
// to x 150 + 24, y 120 + 100 - 24 - 24 = 172, width 200 - 48 = 152. A press with click count 2
// does not start a drag, so the later move leaves x at 150.
TEST(DialogTest, MovingTakesTheButtonsAlongAndADoubleClickDoesNotDrag) {
    ScriptedHost host;
    TestManager manager;
    auto dialog = MakeDialog(DLG_FOOTER_BUTTON, "", "", "Go");
    dialog->Resize(100, 100, 200, 100);
    manager.AddWidget(dialog.get());
    manager.MouseDown(110, 110, 1);
    manager.MouseDrag(160, 130);
    manager.MouseUp(160, 130, 1);
    EXPECT_EQ(dialog->GetRect(), Rect(150, 120, 200, 100));
    EXPECT_EQ(dialog->mYesButton->GetRect(), Rect(174, 172, 152, 24));
    manager.MouseDown(160, 130, 2);
    EXPECT_FALSE(dialog->mDragging);
    manager.MouseDrag(300, 300);
    EXPECT_EQ(dialog->mX, 150);
    manager.MouseUp(300, 300, 2);
    manager.RemoveWidget(dialog.get());
}

// The gallery's course without a window: a modal dialog over a backdrop is grabbed on its
// frame, dragged in steps with a dirty-area redraw after every event, and answered with
// NO. After the drag NO still shows its own face over the frame and takes the click.
TEST(DialogTest, AfterADragTheButtonsAreDrawnOverTheDialogAndTakeTheClicks) {
    ScriptedHost host;
    EventRecorder events;
    host.mDialogListener = &events;
    LogWidget backdrop("backdrop", nullptr, 0, 0, 800, 600);
    backdrop.mOnDraw = [](Graphics* g) {
        g->SetColor(Color(40, 70, 100));
        g->FillRect(0, 0, 800, 600);
    };
    MemoryImage screen;
    MakeSolid(screen, 800, 600, BACKGROUND);
    TestManager manager;
    // With this set, DrawScreen renders into screen, so the test can read the real composed
    // pixels.
    manager.mScreenImage = &screen;
    manager.AddWidget(&backdrop);
    auto dialog = MakeDialog(DLG_YES_NO, "Head", "body", "");
    dialog->Resize(200, 120, 400, 158);
    manager.AddWidget(dialog.get());
    manager.PushModal(dialog.get());
    manager.DrawScreen();
    // The backdrop, NO's face and the frame fill are sampled before the drag, and must all differ
    // so the later comparisons can tell them apart.
    const uint32_t backdropPixel = At(screen, 5, 5);
    const uint32_t face = At(screen, dialog->mNoButton->mX + 2, dialog->mNoButton->mY + 2);
    const uint32_t frameFill = At(screen, 216, 136);
    ASSERT_EQ(frameFill, 0xFF505050u);
    ASSERT_NE(face, frameFill);
    ASSERT_NE(face, backdropPixel);

    // The first drag step repeats the press point, and the moves add up to (100, 60), taking the
    // dialog from (200, 120) to (300, 180). A DrawScreen after every event redraws only dirty
    // areas, so stale pixels would survive if an old spot were not marked.
    const std::pair<int, int> path[] = {{230, 150}, {280, 180}, {330, 210}};
    manager.MouseMove(path[0].first, path[0].second);
    manager.DrawScreen();
    manager.MouseDown(path[0].first, path[0].second, 1);
    manager.DrawScreen();
    for (const auto& [x, y] : path) {
        manager.MouseDrag(x, y);
        manager.DrawScreen();
    }
    manager.MouseUp(path[2].first, path[2].second, 1);
    manager.DrawScreen();

    ASSERT_EQ(dialog->GetRect(), Rect(300, 180, 400, 158));
    const Rect no = dialog->mNoButton->GetRect();
    EXPECT_EQ(no, Rect(504, 290, 172, 24));
    EXPECT_EQ(TopLevel(manager).back(), dialog->mNoButton);
    EXPECT_EQ(At(screen, no.mX + 2, no.mY + 2), face) << "NO's face";
    EXPECT_EQ(At(screen, 316, 196), frameFill) << "the moved dialog inside";
    EXPECT_EQ(At(screen, 216, 136), backdropPixel) << "where the dialog was";
    // NO was at (404, 230) before the drag. That spot must now show the moved frame, not a
    // leftover button face.
    EXPECT_EQ(At(screen, 404 + 2, 230 + 2), frameFill) << "where NO was, now inside the moved frame";

    // NO's centre is clicked. This gives result DLG_ID_NO, and the listener receives both the
    // pressed and the clicked event with dialog id 5 and button id 1001.
    const int noX = no.mX + no.mWidth / 2, noY = no.mY + no.mHeight / 2;
    manager.MouseMove(noX, noY);
    manager.MouseDown(noX, noY, 1);
    manager.MouseUp(noX, noY, 1);
    EXPECT_EQ(dialog->mResult, DLG_ID_NO);
    EXPECT_EQ(events.mLog, (std::vector<std::string>{"dialog pressed 5 1001", "dialog clicked 5 1001"}));
    manager.PopModal(dialog.get());
    manager.RemoveWidget(dialog.get());
}

TEST(DialogTest, ButtonEventsReachTheDialogListenerAndSetTheResult) {
    ScriptedHost host;
    EventRecorder events;
    // Set before the dialog is made, because the dialog takes the host's listener when it is
    // built.
    host.mDialogListener = &events;
    TestManager manager;
    auto dialog = MakeDialog(DLG_YES_NO, "", "", "");
    EXPECT_EQ(dialog->mDialogListener, &events) << "the host's listener by default";
    dialog->Resize(100, 100, 400, 200);
    manager.AddWidget(dialog.get());
    manager.MouseMove(400, 260);  // on NO at (304..475, 252..275)
    manager.MouseDown(400, 260, 1);
    manager.MouseUp(400, 260, 1);
    EXPECT_EQ(dialog->mResult, 1001);
    EXPECT_EQ(events.mLog, (std::vector<std::string>{"dialog pressed 5 1001", "dialog clicked 5 1001"}));
    // Ids other than 1000 and 1001 change neither the result nor the log.
    dialog->ButtonPressed(7);
    dialog->ButtonReleased(7);
    EXPECT_EQ(dialog->mResult, 1001) << "other ids are ignored";
    EXPECT_EQ(events.mLog.size(), 2u);
    // With no listener, a release still sets the result.
    dialog->mDialogListener = nullptr;
    dialog->ButtonReleased(1000);
    EXPECT_EQ(dialog->mResult, 1000);
    manager.RemoveWidget(dialog.get());
}

// WaitForResult steps the host until an answer arrives, the dialog leaves the manager, or a step
// returns false. The step lambda releases NO on step 3 or removes the dialog on step 2, and
// returns false only in the case whose step count is 1. With autoKill, the answered dialog is
// closed by its id 5 through the host.
TEST(DialogTest, WaitForResult) {
    struct Case {
        const char* what;
        bool autoKill;
        int result;
        int steps;
    } cases[] = {
        {"NO clicked on the third step", false, 1001, 3},
        {"removed on the second step", false, INT_MAX, 2},
        {"the application stops", false, INT_MAX, 1},
        {"closed by id afterwards", true, 1001, 3},
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        TestManager manager;
        auto dialog = MakeDialog(DLG_YES_NO, "", "", "");
        manager.AddWidget(dialog.get());
        // Captures c and dialog by reference, which is valid because WaitForResult finishes inside
        // this loop iteration.
        host.mStep = [&](int step) {
            if (c.result == 1001 && step == 3) dialog->ButtonReleased(1001);
            if (c.result == INT_MAX && c.steps == 2 && step == 2) manager.RemoveWidget(dialog.get());
            return c.steps != 1;
        };
        EXPECT_EQ(dialog->WaitForResult(c.autoKill), c.result) << c.what;
        EXPECT_EQ(host.mSteps, c.steps) << c.what;
        EXPECT_EQ(host.mClosed, c.autoKill ? std::vector<int>{5} : std::vector<int>{}) << c.what;
        manager.RemoveWidget(dialog.get());
    }
}

// The single step answers 1000, removes the dialog and deletes it. WaitForResult must still return
// 1000 after one step, and close nothing by id.
TEST(DialogTest, WaitEndsWhenAStepDeletesTheDialog) {
    ScriptedHost host;
    TestManager manager;
    // Released from the unique_ptr so that the step's delete is the only one.
    Dialog* dialog = MakeDialog(DLG_YES_NO, "", "", "").release();
    manager.AddWidget(dialog);
    host.mStep = [&](int) {
        dialog->ButtonReleased(1000);
        manager.RemoveWidget(dialog);
        delete dialog;
        return true;
    };
    EXPECT_EQ(dialog->WaitForResult(true), 1000);
    EXPECT_EQ(host.mSteps, 1);
    EXPECT_TRUE(host.mClosed.empty()) << "nothing left to close";
}
