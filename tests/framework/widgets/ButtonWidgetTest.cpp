// The push button and the dialog button: events and when they come, the hover fade, the
// choice of state image, the bevelled image-less look and the label's place and colour,
// all read back from the pixels or the font's recorded calls.
#include <gtest/gtest.h>

#include <memory>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/DialogButton.h"
#include "tests/framework/widgets/ControlTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/FakeMonoFont.h"

using namespace Orvo;
using testsupport::At;

namespace {

// The fill every screen gets before a draw; a pixel that still has this value is one the widget
// left alone.
constexpr uint32_t BACKGROUND = 0xFF102030;
constexpr uint32_t RED = 0xFFFF0000;
constexpr uint32_t GREEN = 0xFF00FF00;
constexpr uint32_t BLUE = 0xFF0000FF;
constexpr uint32_t GREY = 0xFF808080;

// The look of one row: '.' background, F face, L light edge, D dark edge, S shadow.
std::string LookRow(MemoryImage& image, int y) {
    std::string row;
    for (int x = 0; x < image.mWidth; ++x) {
        switch (At(image, x, y)) {
        case BACKGROUND: row += '.'; break;
        case 0xFFD4D4D4: row += 'F'; break;
        case 0xFFFFFFFF: row += 'L'; break;
        case 0xFF000000: row += 'D'; break;
        case 0xFF848484: row += 'S'; break;
        // Any colour outside the map becomes '?', so an unexpected blend fails the row comparison
        // instead of matching some letter.
        default: row += '?'; break;
        }
    }
    return row;
}

// Builds one string per row, top to bottom, so a whole picture is checked with one EXPECT_EQ and a
// failure prints every row.
std::vector<std::string> Look(MemoryImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.mHeight; ++y) rows.push_back(LookRow(image, y));
    return rows;
}

// Refills the image to width x height with BACKGROUND before each draw, so nothing from an earlier
// case stays. Where the widget lands comes from its own Resize rectangle.
void DrawOn(Widget& widget, MemoryImage& image, int width, int height) {
    MakeSolid(image, width, height, BACKGROUND);
    Graphics g(&image);
    widget.Draw(&g);
}

// The calls the button's own font copy recorded.
const std::vector<FakeMonoFont::Call>& LabelCalls(ButtonWidget& button) {
    // The cast holds only when the button's font was set from a FakeMonoFont. The recorded calls
    // live in the button's copy; the caller's font records nothing (see the label test).
    return static_cast<FakeMonoFont*>(button.mFont)->mCalls;
}

// A button at (10, 10), 20 x 20, in a manager.
struct ButtonBoard {
    // The button is built with id 7, which is why the recorded events read "... 7".
    EventRecorder events;
    ButtonWidget button{7, &events};
    TestManager manager;
    ButtonBoard() {
        // Covers x and y 10..29. So (20, 20) is inside, while (50, 20) and (60, 60) are outside,
        // and (12, 13) is (2, 3) from the corner.
        button.Resize(10, 10, 20, 20);
        manager.AddWidget(&button);
    }
};

}  // namespace

// Each case presses over the button, drags to releaseX and releases there. Only the first case, a
// release inside 10..29 while the application has the focus, expects the released event.
TEST(ButtonWidgetTest, ReleaseCountsOnlyOverTheButtonWhileTheApplicationHasTheFocus) {
    struct Case {
        const char* what;
        int releaseX;
        bool appHasFocus;
        bool released;
    } cases[] = {
        {"over, focused", 20, true, true},
        {"outside, focused", 50, true, false},
        {"over, inactive", 20, false, false},
    };
    for (const Case& c : cases) {
        ButtonBoard t;
        t.manager.mAppHasFocus = c.appHasFocus;
        t.manager.MouseMove(20, 20);
        t.manager.MouseDown(20, 20, 1);
        t.manager.MouseDrag(c.releaseX, 20);
        // Cleared just before the release, so the check below sees only the mark the release
        // itself leaves.
        t.button.mDirty = false;
        t.manager.MouseUp(c.releaseX, 20, 1);
        // The log also holds the enter and press events, so the release is searched for anywhere
        // in it rather than at a fixed place.
        const bool released =
            std::find(t.events.mLog.begin(), t.events.mLog.end(), "released 7") != t.events.mLog.end();
        EXPECT_EQ(released, c.released) << c.what;
        EXPECT_TRUE(t.button.mDirty) << c.what << ": redrawn in any case";
    }
}

// The move gives "entered" and then "moved 7 2,3", which is (12 - 10, 13 - 10) from the button's
// corner. The press with count -1 is expected as n1 and the one with 2 as n2. One frame while held
// gives "held", and moving away gives "exited".
TEST(ButtonWidgetTest, EventsCarryTheIdAndTheClickCount) {
    ButtonBoard t;
    t.manager.MouseMove(12, 13);
    t.manager.MouseDown(12, 13, -1);
    t.manager.MouseUp(12, 13, -1);
    t.manager.MouseDown(12, 13, 2);
    // The frame runs between the second press and its release, while the button is still held, so
    // it yields exactly one "held 7".
    t.manager.UpdateFrame();
    t.manager.MouseUp(12, 13, 2);
    t.manager.MouseMove(60, 60);
    EXPECT_EQ(t.events.mLog, (std::vector<std::string>{"entered 7", "moved 7 2,3", "pressed 7 n1", "released 7",
                                                        "pressed 7 n2", "held 7", "released 7", "exited 7"}));
}

// The listener overrides only the one-argument ButtonPressed. The press carries a click count of 2
// and still delivers id 5 to it. The call goes to the button directly, without a manager.
TEST(ButtonWidgetTest, PressWithACountReachesAListenerOfTheOneArgumentForm) {
    struct OneArgument : ButtonListener {
        void ButtonPressed(int id) override { mIds.push_back(id); }
        std::vector<int> mIds;
    } listener;
    ButtonWidget button(5, &listener);
    button.MouseDown(1, 1, MOUSE_BUTTON_LEFT, 2);
    EXPECT_EQ(listener.mIds, std::vector<int>{5});
}

// Runs the whole enter, press, hold, release and leave sequence with a null listener. The test
// passes when nothing fails and the hover flag ends cleared.
TEST(ButtonWidgetTest, WithoutAListenerEventsGoNowhere) {
    ButtonWidget button(1, nullptr);
    TestManager manager;
    button.Resize(0, 0, 10, 10);
    manager.AddWidget(&button);
    manager.MouseMove(5, 5);
    manager.MouseDown(5, 5, 1);
    manager.UpdateFrame();
    manager.MouseUp(5, 5, 1);
    manager.MouseMove(50, 50);
    EXPECT_FALSE(button.mIsOver);
}

TEST(ButtonWidgetTest, HoverFadesOutInQuarterStepsAndInByItsOwnStep) {
    ButtonBoard t;
    MemoryImage over;
    MakeSolid(over, 2, 2, GREEN);
    t.button.mOverImage = &over;
    t.button.mHoverFadeOutStep = 0.25;
    t.manager.MouseMove(20, 20);
    EXPECT_EQ(t.button.mHoverAlpha, 0.0) << "no fade-in step: nothing to fade";
    t.manager.MouseMove(60, 60);
    EXPECT_EQ(t.button.mHoverAlpha, 1.0) << "the fade-out starts from full";
    for (double expected : {0.75, 0.5, 0.25, 0.0}) {
        t.button.mDirty = false;
        t.manager.UpdateFrame();
        EXPECT_EQ(t.button.mHoverAlpha, expected);
        EXPECT_TRUE(t.button.mDirty) << expected;
    }
    // At alpha 0, one more frame must leave the button clean, or it would redraw on every frame
    // for ever.
    t.button.mDirty = false;
    t.manager.UpdateFrame();
    EXPECT_FALSE(t.button.mDirty) << "faded out: no more redraws";

    // Fading in from 0 by 0.4 gives 0.4 and 0.8. The next step, 1.2, is capped at 1.0, and the
    // alpha then stays there.
    t.button.mHoverFadeInStep = 0.4;
    t.manager.MouseMove(20, 20);
    std::vector<double> seen;
    for (int i = 0; i < 4; ++i) {
        t.manager.UpdateFrame();
        seen.push_back(t.button.mHoverAlpha);
    }
    EXPECT_EQ(seen, (std::vector<double>{0.4, 0.8, 1.0, 1.0}));
}

// Both steps are left unset here. Unlike the test above, leaving does not jump the alpha to 1.0,
// so it stays 0 throughout.
TEST(ButtonWidgetTest, ZeroFadeStepsKeepTheHoverAlphaAtZero) {
    ButtonBoard t;
    MemoryImage over;
    MakeSolid(over, 2, 2, GREEN);
    t.button.mOverImage = &over;
    t.manager.MouseMove(20, 20);
    t.manager.UpdateFrame();
    t.manager.MouseMove(60, 60);
    t.manager.UpdateFrame();
    EXPECT_EQ(t.button.mHoverAlpha, 0.0);
}

// Entering marks the button dirty only when hovering changes what is drawn: a hover image, or a
// hover label colour that differs. A plain button stays clean.
TEST(ButtonWidgetTest, EnteringMarksOnlyWhenTheLookChanges) {
    struct Case {
        const char* what;
        bool overImage;
        bool hoverColourDiffers;
        bool marked;
    } cases[] = {
        {"plain", false, false, false},
        {"hover image", true, false, true},
        {"hover label colour", false, true, true},
    };
    for (const Case& c : cases) {
        ButtonBoard t;
        MemoryImage over;
        MakeSolid(over, 2, 2, GREEN);
        if (c.overImage) t.button.mOverImage = &over;
        if (c.hoverColourDiffers) t.button.SetColor(BUTTON_COLOR_LABEL_HOVER, Color(1, 2, 3));
        t.button.mDirty = false;
        t.manager.MouseMove(20, 20);
        EXPECT_EQ(t.button.mDirty, c.marked) << c.what;
    }
}

// Every case draws a 4 x 4 button at the origin onto a 6 x 6 screen and probes two pixels, which
// tell which image was picked and whether it was shifted.
TEST(ButtonWidgetTest, StateImageChoice) {
    MemoryImage normal, over, down, disabled, sheet;
    MakeSolid(normal, 4, 4, RED);
    MakeSolid(over, 4, 4, GREEN);
    MakeSolid(down, 4, 4, BLUE);
    MakeSolid(disabled, 4, 4, GREY);
    // This makes an 8 x 4 sheet: columns 0..3 are red and 4..7 are green. The normal and over
    // rectangles below pick one cell each.
    MakeBands(sheet, {RED, GREEN}, 4, 4, false);
    // Bit flags, so each case names the images it sets by OR-ing them.
    enum Images { N = 1, O = 2, D = 4, X = 8, SHEET = 16 };
    struct Case {
        const char* what;
        int images;
        bool isOver, isDown, isDisabled, invert;
        double hoverAlpha;
        // (0, 0) still BACKGROUND means the image was drawn one pixel down and right, which is the
        // pressed look. (1, 1) shows which image was used.
        uint32_t at00, at11;
    } cases[] = {
        {"idle", N | O | D | X, false, false, false, false, 0.0, RED, RED},
        {"hovered", N | O | D | X, true, false, false, false, 0.0, GREEN, GREEN},
        {"held outside", N | O | D | X, false, true, false, false, 0.0, GREEN, GREEN},
        {"pressed", N | O | D | X, true, true, false, false, 0.0, BLUE, BLUE},
        {"pressed without a down image", N | O, true, true, false, false, 0.0, BACKGROUND, GREEN},
        {"pressed with the normal image only", N, true, true, false, false, 0.0, BACKGROUND, RED},
        {"disabled under a press", N | O | D | X, true, true, true, false, 0.0, GREY, GREY},
        {"disabled without its image", N | O, false, false, true, false, 0.0, RED, RED},
        {"fading at full", N | O, false, false, false, false, 1.0, GREEN, GREEN},
        {"fading without a hover image", N, false, false, false, false, 0.5, RED, RED},
        {"inverted idle looks pressed", N, false, false, false, true, 0.0, BACKGROUND, RED},
        {"inverted press looks idle", N | O, true, true, false, true, 0.0, GREEN, GREEN},
        {"sheet cells, idle", SHEET, false, false, false, false, 0.0, RED, RED},
        {"sheet cells, hovered", SHEET, true, false, false, false, 0.0, GREEN, GREEN},
    };
    for (const Case& c : cases) {
        ButtonWidget button(1, nullptr);
        button.Resize(0, 0, 4, 4);
        if (c.images & N) button.mNormalImage = &normal;
        if (c.images & O) button.mOverImage = &over;
        if (c.images & D) button.mDownImage = &down;
        if (c.images & X) button.mDisabledImage = &disabled;
        // The sheet case puts both looks in the normal image and chooses between them only through
        // the rectangles.
        if (c.images & SHEET) {
            button.mNormalImage = &sheet;
            button.mNormalRect = Rect(0, 0, 4, 4);
            button.mOverRect = Rect(4, 0, 4, 4);
        }
        button.mIsOver = c.isOver;
        button.mIsDown = c.isDown;
        button.mDisabled = c.isDisabled;
        // With the inverted flag, an idle button gets the one-pixel shift and a pressed one loses
        // it, as the two inverted cases expect.
        button.mInvertPressed = c.invert;
        // A hover alpha of 1.0 shows the over image on a button that is not hovered. With no over
        // image, 0.5 leaves the normal image alone.
        button.mHoverAlpha = c.hoverAlpha;
        MemoryImage screen;
        DrawOn(button, screen, 6, 6);
        EXPECT_EQ(At(screen, 0, 0), c.at00) << c.what;
        EXPECT_EQ(At(screen, 1, 1), c.at11) << c.what;
        EXPECT_EQ(At(screen, 5, 5), BACKGROUND) << c.what << ": nothing past the button";
        EXPECT_EQ(button.mFont, nullptr) << c.what << ": no label, no font";
    }
}

// With no images the button draws its own bevel. In the 6 x 5 pictures, L, D and S trade places
// between raised and sunken. With the frame skipped, no pixel changes, not even the face.
TEST(ButtonWidgetTest, ImageLessLookIsABevelRaisedOrSunken) {
    struct Case {
        const char* what;
        bool pressed;
        bool skipFrame;
        std::vector<std::string> rows;
    } cases[] = {
        {"raised", false, false, {"LLLLLD", "LFFFSD", "LFFFSD", "LSSSSD", "DDDDDD"}},
        {"sunken", true, false, {"DDDDDL", "DSSSFL", "DSFFFL", "DFFFFL", "LLLLLL"}},
        {"no frame", false, true, {"......", "......", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        ButtonWidget button(1, nullptr);
        button.Resize(0, 0, 6, 5);
        // Both flags are set because the pressed look needs the button both held and hovered, as
        // IsButtonDown in the disabling test shows.
        button.mIsDown = button.mIsOver = c.pressed;
        button.mSkipFrame = c.skipFrame;
        MemoryImage screen;
        DrawOn(button, screen, 6, 5);
        EXPECT_EQ(Look(screen), c.rows) << c.what;
        EXPECT_EQ(button.mFont, nullptr) << c.what << ": an empty label makes no font";
    }
}

// "OK" is 16 pixels wide, which the expected x values bear out: centred (40 - 16) / 2 = 12,
// right-aligned 40 - 16 = 24. The case with justification 5 expects the left edge. A press moves
// the label by (1, 1), to 13, 15. Hover and press both use the hover colour, with or without an
// image.
TEST(ButtonWidgetTest, LabelPlaceAndColourByJustificationHoverAndPress) {
    const Color normal(1, 2, 3), hover(4, 5, 6);
    struct Case {
        const char* what;
        int justification;
        bool isOver, isDown, hasImage;
        int x, y;
        Color colour;
    } cases[] = {
        {"centred", 0, false, false, false, 12, 14, normal},
        {"right", 1, false, false, false, 24, 14, normal},
        {"left", 5, false, false, false, 0, 14, normal},
        {"hovered", 0, true, false, false, 12, 14, hover},
        {"pressed", 0, true, true, false, 13, 15, hover},
        {"image, hovered", 0, true, false, true, 12, 14, hover},
        {"image, pressed", 0, true, true, true, 13, 15, hover},
    };
    // One font serves every case. Each button copies it, so the original's call list must end
    // empty.
    FakeMonoFont font(8, 10, 14);
    MemoryImage face;
    MakeSolid(face, 40, 20, RED);
    for (const Case& c : cases) {
        ButtonWidget button(1, nullptr);
        button.Resize(0, 0, 40, 20);
        button.mLabel = "OK";
        button.mLabelJustification = c.justification;
        button.SetFont(&font);
        button.SetColor(BUTTON_COLOR_LABEL, normal);
        button.SetColor(BUTTON_COLOR_LABEL_HOVER, hover);
        if (c.hasImage) button.mNormalImage = &face;
        button.mIsOver = c.isOver;
        button.mIsDown = c.isDown;
        MemoryImage screen;
        DrawOn(button, screen, 40, 20);
        ASSERT_EQ(LabelCalls(button).size(), 1u) << c.what;
        const FakeMonoFont::Call& call = LabelCalls(button)[0];
        EXPECT_EQ(call.text, "OK") << c.what;
        EXPECT_EQ(call.x, c.x) << c.what;
        EXPECT_EQ(call.y, c.y) << c.what;
        EXPECT_EQ(call.color, c.colour) << c.what;
    }
    EXPECT_TRUE(font.mCalls.empty()) << "the button draws with its own copy";
}

// SetFont stores a duplicate, so mFont is never the caller's pointer. The draw after the block
// still works once the caller's font is gone.
TEST(ButtonWidgetTest, SetFontKeepsADuplicateAndADefaultFontComesOnlyForALabel) {
    ButtonWidget button(1, nullptr);
    button.Resize(0, 0, 30, 20);
    {
        FakeMonoFont font;
        button.SetFont(&font);
        EXPECT_NE(button.mFont, &font);
    }
    MemoryImage screen;
    DrawOn(button, screen, 30, 20);  // the copy outlives the caller's font
    // Clearing the font and drawing with no label leaves it null. Only a non-empty label makes the
    // draw create a font of its own.
    button.SetFont(nullptr);
    DrawOn(button, screen, 30, 20);
    EXPECT_EQ(button.mFont, nullptr);
    button.mLabel = "Go";
    DrawOn(button, screen, 30, 20);
    EXPECT_NE(button.mFont, nullptr);
}

// SetDisabled with a disabled image present must mark the button for a redraw. IsButtonDown needs
// mIsDown and mIsOver together and not disabled.
TEST(ButtonWidgetTest, DisablingMarksTheButtonWhenItHasADisabledImage) {
    MemoryImage disabled;
    MakeSolid(disabled, 2, 2, GREY);
    ButtonWidget button(1, nullptr);
    button.mDisabledImage = &disabled;
    button.SetDisabled(true);
    EXPECT_TRUE(button.mDirty);
    EXPECT_FALSE(button.IsButtonDown());
    button.mDisabled = false;
    button.mIsDown = button.mIsOver = true;
    EXPECT_TRUE(button.IsButtonDown());
    button.mIsOver = false;
    EXPECT_FALSE(button.IsButtonDown()) << "held but away from the button";
}

// Without a box image, a dialog button's pixels match a plain button's, but its label is white
// where the plain one's is black. It also asks for the hand cursor.
TEST(DialogButtonTest, WithoutABoxImageItLooksLikeAPlainButtonWithWhiteLabels) {
    FakeMonoFont font(8, 10, 14);
    DialogButton dialogButton(nullptr, 1, nullptr);
    ButtonWidget plain(1, nullptr);
    MemoryImage a, b;
    // The cast gives the braced list one element type, ButtonWidget*, so both buttons go through
    // the same setup.
    for (ButtonWidget* button : {static_cast<ButtonWidget*>(&dialogButton), &plain}) {
        button->Resize(0, 0, 40, 20);
        button->mLabel = "OK";
        button->SetFont(&font);
    }
    DrawOn(dialogButton, a, 40, 20);
    DrawOn(plain, b, 40, 20);
    EXPECT_EQ(Look(a), Look(b));
    ASSERT_EQ(LabelCalls(dialogButton).size(), 1u);
    EXPECT_EQ(LabelCalls(dialogButton)[0].color, Color(255, 255, 255));
    EXPECT_EQ(LabelCalls(plain)[0].color, Color(0, 0, 0));
    EXPECT_TRUE(dialogButton.mHandCursor);
}

// The 3 x 3 box is spread over a 6 x 6 button. Cells 1, 3, 7 and 9 land on the four corners, cell
// 2 on the top edge (2, 0), and cell 5 inside (2, 3). A press moves the whole picture by one
// pixel, so (0, 0) falls back to BACKGROUND. The screen is 8 x 8, so (7, 7) stays clear even after
// the shift.
TEST(DialogButtonTest, BoxImageIsTiledAndMovesWithThePress) {
    // A 3 x 3 box image, one pixel per cell, colours 0xFF000001 .. 0xFF000009.
    std::vector<uint32_t> cells;
    for (uint32_t i = 1; i <= 9; ++i) cells.push_back(0xFF000000 | i);
    MemoryImage box;
    box.SetBits(cells.data(), 3, 3);
    struct Case {
        const char* what;
        bool pressed;
        int dx;
    } cases[] = {{"idle", false, 0}, {"pressed", true, 1}};
    for (const Case& c : cases) {
        DialogButton button(&box, 1, nullptr);
        button.Resize(0, 0, 6, 6);
        button.mIsDown = button.mIsOver = c.pressed;
        MemoryImage screen;
        DrawOn(button, screen, 8, 8);
        const int d = c.dx;
        EXPECT_EQ(At(screen, d, d), 0xFF000001u) << c.what;
        EXPECT_EQ(At(screen, d + 2, d), 0xFF000002u) << c.what;
        EXPECT_EQ(At(screen, d + 5, d), 0xFF000003u) << c.what;
        EXPECT_EQ(At(screen, d + 2, d + 3), 0xFF000005u) << c.what;
        EXPECT_EQ(At(screen, d, d + 5), 0xFF000007u) << c.what;
        EXPECT_EQ(At(screen, d + 5, d + 5), 0xFF000009u) << c.what;
        EXPECT_EQ(At(screen, 7, 7), BACKGROUND) << c.what;
        EXPECT_EQ(At(screen, 0, 0), c.pressed ? BACKGROUND : 0xFF000001u) << c.what;
    }
}

TEST(DialogButtonTest, CellsOfTheBoxImageStayPutAndOnlyTheLabelMoves) {
    MemoryImage sheet;
    // This makes a 9 x 3 sheet: red in columns 0..2, green in 3..5, blue in 6..8. The three
    // rectangles below give one cell to each state.
    MakeBands(sheet, {RED, GREEN, BLUE}, 3, 3, false);
    FakeMonoFont font(8, 12, 14, 2, 2);
    struct Case {
        const char* what;
        bool isOver, isDown;
        uint32_t face;
        int labelX;
        float transX;
    } cases[] = {
        {"idle", false, false, RED, 12, 0.0f},
        {"hovered", true, false, GREEN, 12, 0.0f},
        {"pressed", true, true, BLUE, 12, 1.0f},
    };
    // Unlike the box test, the face covers the full 40 x 20 in every state, pressed included, from
    // (0, 0) to (39, 19). Only the label moves, through a translation of 1 that the font records.
    for (const Case& c : cases) {
        DialogButton button(&sheet, 1, nullptr);
        button.Resize(0, 0, 40, 20);
        button.mNormalRect = Rect(0, 0, 3, 3);
        button.mOverRect = Rect(3, 0, 3, 3);
        button.mDownRect = Rect(6, 0, 3, 3);
        button.mLabel = "OK";
        button.SetFont(&font);
        button.mIsOver = c.isOver;
        button.mIsDown = c.isDown;
        MemoryImage screen;
        MakeSolid(screen, 40, 20, BACKGROUND);
        Graphics g(&screen);
        button.Draw(&g);
        EXPECT_EQ(At(screen, 0, 0), c.face) << c.what;
        EXPECT_EQ(At(screen, 39, 19), c.face) << c.what;
        ASSERT_EQ(LabelCalls(button).size(), 1u) << c.what;
        // (20 + 12 - 2 - 2 - 1) / 2 = 13 is the baseline; the fake font's x and y are
        // as given, its recorded translation shows the press offset.
        EXPECT_EQ(LabelCalls(button)[0].x, c.labelX) << c.what;
        EXPECT_EQ(LabelCalls(button)[0].y, 13) << c.what;
        EXPECT_EQ(LabelCalls(button)[0].transX, c.transX) << c.what;
        // The translation must be restored after the draw, or it would move whatever is drawn next
        // with this Graphics.
        EXPECT_EQ(g.mTransX, 0.0f) << c.what << ": the offset is undone";
    }
}
