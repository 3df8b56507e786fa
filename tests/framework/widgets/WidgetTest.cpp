/*
 * Checks Widget behaviour on its own and under a TestManager: how click codes turn into button and
 * count events, the colour table, state changes that repeat the current state, digit counting and
 * digit-strip drawing, the ArrangeRelative flags, centred and colour-coded text, Tab travel, the
 * hand cursor and the modal stack after a widget leaves. Each test builds LogWidget objects that
 * record their events into an EventLog, or reads back pixels, rectangles or font calls, and
 * compares them with the expected values.
 */
#include <gtest/gtest.h>

#include "framework/app/OrvoAppBase.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/FakeMonoFont.h"

using namespace Orvo;

// The cases fix the mapping: the sign picks the left or right button, 3 alone means the middle
// one, and any other magnitude is the click count, as 5 shows.
TEST(WidgetTest, ClickCodesReachTheButtonForms) {
    struct Case {
        ClickCode code;
        const char* want;
    } cases[] = {
        {1, "b0 n1"}, {2, "b0 n2"}, {-1, "b1 n1"}, {-2, "b1 n2"}, {3, "b2 n1"}, {5, "b0 n5"},
    };
    for (const Case& c : cases) {
        EventLog log;
        LogWidget widget("w", &log);
        // Calling through a Widget reference uses the base class's click-code overload, and the
        // log shows it arriving as the button-and-count form.
        Widget& base = widget;
        base.MouseDown(4, 7, c.code);
        base.MouseUp(4, 7, c.code);
        const std::string want = c.want;
        EXPECT_EQ(log, (EventLog{"w down 4,7 " + want, "w up 4,7 " + want})) << c.code;
    }
}

TEST(WidgetTest, ColorTable) {
    LogWidget widget("w", nullptr);
    const Color red(255, 0, 0), green(0, 255, 0, 128);
    // Setting index 5 grows the table to six entries, and the five earlier ones come out opaque
    // black.
    widget.SetColor(5, red);
    ASSERT_EQ(widget.mColors.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(widget.GetColor(i), Color(0, 0, 0, 255)) << i;
    EXPECT_EQ(widget.GetColor(5), red);
    // An index past the end or below zero yields opaque black, or the caller's default when one is
    // given.
    EXPECT_EQ(widget.GetColor(9), Color(0, 0, 0, 255));
    EXPECT_EQ(widget.GetColor(9, green), green);
    EXPECT_EQ(widget.GetColor(-1, green), green);

    const int rgba[][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    // SetColors replaces the whole table rather than merging, and rows of three values get alpha
    // 255.
    widget.SetColors(rgba, 2);
    EXPECT_EQ(widget.mColors, (std::vector<Color>{Color(1, 2, 3, 4), Color(5, 6, 7, 8)}));
    const int rgb[][3] = {{9, 8, 7}};
    widget.SetColors(rgb, 1);
    EXPECT_EQ(widget.mColors, (std::vector<Color>{Color(9, 8, 7, 255)}));
}

TEST(WidgetTest, UnchangedStateMakesNoCall) {
    EventLog log;
    LogWidget back("b", &log, 0, 0, 800, 600), widget("w", &log, 10, 10, 50, 50);
    TestManager manager;
    manager.AddWidget(&back);
    manager.AddWidget(&widget);
    manager.MouseMove(20, 20);
    // The dirty flags are cleared first, so any repaint request from the calls below would show.
    back.mDirty = widget.mDirty = false;
    log.clear();
    widget.SetVisible(true);
    widget.SetDisabled(false);
    widget.Resize(10, 10, 50, 50);
    widget.Resize(Rect(10, 10, 50, 50));
    // Repeating the current visibility, enabled state or rectangle sends no event and marks
    // neither widget nor its background dirty.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(back.mDirty);
    EXPECT_FALSE(widget.mDirty);
}

TEST(WidgetTest, CountDigits) {
    struct Case {
        int value, want;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {999999999, 9}, {2147483647, 10}};
    LogWidget widget("w", nullptr);
    for (const Case& c : cases) EXPECT_EQ(widget.CountDigits(c.value), c.want) << c.value;
}

TEST(WidgetTest, DigitStripShowsOnlyEachDigitsCell) {
    // A strip of ten 3 x 2 cells; cell d is filled with the colour 0xFF000000 | d.
    MemoryImage digits;
    digits.Create(30, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 30; ++x) digits.GetBits()[y * 30 + x] = 0xFF000000u | uint32_t(x / 3);
    digits.BitsChanged();
    struct Case {
        int value;
        std::vector<int> want;  // digit per cell position
    } cases[] = {{0, {0}}, {7, {7}}, {305, {3, 0, 5}}};
    for (const Case& c : cases) {
        MemoryImage screen;
        screen.Create(20, 4);
        Graphics g(&screen);
        LogWidget widget("w", nullptr);
        const int spacing = 1;
        // The return value is the number of digits drawn; each 3-wide cell plus 1 of spacing gives
        // a stride of 4, so in 305 the 0 covers columns 6 to 8.
        EXPECT_EQ(widget.DrawDigitStripNumber(&g, c.value, 2, 1, &digits, spacing), int(c.want.size()));
        // Expected picture: each digit's cell at x = 2 + j * 4, rows 1 and 2; zero elsewhere.
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 20; ++x) {
                uint32_t want = 0;
                const int j = (x - 2) / 4;
                // The x >= 2 test keeps columns left of the strip out, since (x - 2) / 4 truncates
                // to 0 there; the % 4 < 3 test leaves the spacing column empty, as at x = 9, where
                // (9 - 2) % 4 is 3.
                if (x >= 2 && y >= 1 && y <= 2 && j < int(c.want.size()) && (x - 2) % 4 < 3)
                    want = 0xFF000000u | uint32_t(c.want[size_t(j)]);
                EXPECT_EQ(screen.GetBits()[y * 20 + x], want) << c.value << " at " << x << "," << y;
            }
        }
    }
}

TEST(WidgetTest, ArrangeRelative) {
    // The relative widget sits at (100, 50) with size 40 x 20; the widget starts at
    // (1, 2) with size 10 x 6.
    struct Case {
        int flags, dx, dy, dw, dh;
        Rect want;
    } cases[] = {
        {0x4, 9, 9, 9, 9, Rect(1, 2, 10, 6)},  // bits without a name change nothing
        {0x8, 9, 9, 9, 9, Rect(1, 2, 10, 6)},
        {ARRANGE_WIDTH_FROM_REL | ARRANGE_HEIGHT_FROM_REL, 0, 0, 2, -3, Rect(1, 2, 42, 17)},
        {ARRANGE_SET_X | ARRANGE_SET_Y | ARRANGE_SET_WIDTH | ARRANGE_SET_HEIGHT, 3, 4, 5, 6, Rect(3, 4, 5, 6)},
        {ARRANGE_ABOVE, 0, -1, 0, 0, Rect(1, 43, 10, 6)},
        {ARRANGE_BELOW, 0, 2, 0, 0, Rect(1, 72, 10, 6)},
        {ARRANGE_RIGHT_OF, 3, 0, 0, 0, Rect(143, 2, 10, 6)},
        {ARRANGE_LEFT_OF, -3, 0, 0, 0, Rect(87, 2, 10, 6)},
        {ARRANGE_ALIGN_LEFT | ARRANGE_ALIGN_TOP, 1, 1, 0, 0, Rect(101, 51, 10, 6)},
        {ARRANGE_ALIGN_RIGHT | ARRANGE_ALIGN_BOTTOM, 0, 0, 0, 0, Rect(130, 64, 10, 6)},
        {ARRANGE_RIGHT_EDGE_AT_RIGHT | ARRANGE_BOTTOM_EDGE_AT_BOTTOM, 0, 0, -1, 0, Rect(1, 2, 138, 68)},
        {ARRANGE_RIGHT_EDGE_AT_LEFT | ARRANGE_BOTTOM_EDGE_AT_TOP, 0, 0, 0, 2, Rect(1, 2, 99, 50)},
        // A lower bit's new width is what the centring sees.
        {ARRANGE_SET_WIDTH | ARRANGE_CENTER_X, 0, 0, 20, 0, Rect(110, 2, 20, 6)},
        {ARRANGE_CENTER_X | ARRANGE_CENTER_Y, 0, 0, 0, 0, Rect(115, 57, 10, 6)},
        {ARRANGE_CENTER_X, 0, 0, 0, 0, Rect(115, 2, 10, 6)},
    };
    for (const Case& c : cases) {
        // A fresh pair for each case, so every arrangement starts from (1, 2, 10, 6).
        LogWidget relative("r", nullptr, 100, 50, 40, 20), widget("w", nullptr, 1, 2, 10, 6);
        // Worked from the cases: ARRANGE_BELOW with dy 2 gives y = 50 + 20 + 2 = 72,
        // ARRANGE_ALIGN_RIGHT gives x = 100 + 40 - 10 = 130, and ARRANGE_RIGHT_EDGE_AT_RIGHT with
        // dw -1 keeps x at 1 and makes the width 140 - 1 - 1 = 138.
        widget.ArrangeRelative(c.flags, &relative, c.dx, c.dy, c.dw, c.dh);
        EXPECT_EQ(widget.GetRect(), c.want) << std::hex << c.flags;
    }

    // Relative to the parent, the parent's own position counts as 0, 0.
    LogWidget parent("p", nullptr, 100, 50, 40, 20), child("c", nullptr, 0, 0, 10, 6);
    parent.AddWidget(&child);
    // With the parent's corner taken as 0, 0, the child lands at 40 - 10 = 30 and 20 - 6 = 14.
    child.ArrangeRelative(ARRANGE_ALIGN_RIGHT | ARRANGE_ALIGN_BOTTOM, &parent, 0, 0, 0, 0);
    EXPECT_EQ(child.GetRect(), Rect(30, 14, 10, 6));
    parent.RemoveAllWidgets();
}

TEST(WidgetTest, CenteredLines) {
    FakeMonoFont font(8, 10, 14);
    Graphics g;
    g.SetFont(&font);
    LogWidget widget("w", nullptr, 0, 0, 100, 30);
    // With 8-pixel characters, "abc" is 24 wide, so x = (100 - 24) / 2 = 38; the rectangle starts
    // 10 above the baseline y of 20 and is 14 high.
    EXPECT_EQ(widget.DrawCenteredLine(&g, 20, "abc"), Rect(38, 10, 24, 14));
    const Color color(1, 2, 3), shadow(4, 5, 6);
    // The shadow offset (2, -1) widens the rectangle by 2 and raises its top by 1.
    EXPECT_EQ(widget.DrawCenteredLine(&g, 20, "abc", color, shadow, Point(2, -1)), Rect(38, 9, 26, 15));
    ASSERT_EQ(font.mCalls.size(), 3u);
    // Call 0 comes from the plain line; the shadow is drawn first at the offset point, then the
    // text at the baseline, and the text colour is left on the Graphics.
    EXPECT_EQ(LogWidget::At(font.mCalls[1].x, font.mCalls[1].y), "40,19");
    EXPECT_EQ(font.mCalls[1].color, shadow);
    EXPECT_EQ(LogWidget::At(font.mCalls[2].x, font.mCalls[2].y), "38,20");
    EXPECT_EQ(font.mCalls[2].color, color);
    EXPECT_EQ(g.GetColor(), color);
}

TEST(WidgetTest, CodedTextHonoursTheWidgetSwitchAndRestoresTheGraphics) {
    FakeMonoFont font(8, 10, 14);
    Graphics g;
    g.SetFont(&font);
    // The Graphics starts with colour codes off, so the call must turn them on itself and put the
    // setting back afterwards.
    g.mColorCodesEnabled = false;
    LogWidget widget("w", nullptr, 0, 0, 100, 30);
    // With colour codes on, the seven-character code takes no room.
    EXPECT_EQ(widget.DrawCodedString(&g, "^FF0000^ab", 0, 10, 100, JUSTIFY_LEFT, true, 0, -1), 16);
    EXPECT_FALSE(g.mColorCodesEnabled);
    // The widget's wrapped height agrees with the Graphics' own for the same arguments.
    EXPECT_EQ(widget.GetWrappedTextHeight(&g, 100, "ab", -1), g.GetWrappedTextHeight(100, "ab", -1));
}

TEST(WidgetTest, TabTravel) {
    EventLog log;
    LogWidget a("a", &log), b("b", &log), c("c", &log);
    a.mTabNext = &b;
    a.mTabPrev = &c;
    TestManager manager;
    for (LogWidget* w : {&a, &b, &c}) manager.AddWidget(w);
    manager.SetFocus(&a);
    // Tab, key 9, moves the focus to mTabNext; with Shift, key 16, held, it moves to mTabPrev.
    manager.KeyDown(9);
    EXPECT_EQ(manager.mFocusWidget, &b);
    // Releasing Tab lets the next press count as a new one.
    manager.KeyUp(9);

    manager.SetFocus(&a);
    manager.KeyDown(16);
    manager.KeyDown(9);
    EXPECT_EQ(manager.mFocusWidget, &c);

    b.mTabPrev = nullptr;  // no target: the focus stays
    manager.SetFocus(&b);
    // Shift is still held, so Tab looks at b's previous target, which is now null.
    manager.KeyDown(9);
    EXPECT_EQ(manager.mFocusWidget, &b);
}

TEST(WidgetTest, HandCursorFollowsTheHoverThroughTheApplication) {
    // The application object must exist so the manager's cursor changes have somewhere to go.
    OrvoAppBase app;
    LogWidget widget("w", nullptr, 0, 0, 50, 50), plain("p", nullptr, 100, 0, 50, 50);
    widget.mHandCursor = true;
    TestManager manager;
    manager.AddWidget(&widget);
    manager.AddWidget(&plain);
    manager.MouseMove(10, 10);
    EXPECT_EQ(app.GetCurrentCursor(), CURSOR_HAND);
    manager.MouseMove(110, 10);
    EXPECT_EQ(app.GetCurrentCursor(), CURSOR_ARROW);
}

TEST(WidgetTest, DetachClearsTheModalStackReferences) {
    LogWidget base("b", nullptr), first("1", nullptr), second("2", nullptr);
    TestManager manager;
    for (LogWidget* w : {&base, &first, &second}) manager.AddWidget(w);
    manager.SetFocus(&base);
    manager.PushModal(&first);
    manager.SetFocus(&first);
    manager.PushModal(&second);
    manager.RemoveWidget(&first);
    ASSERT_EQ(manager.mPreModalInfoList.size(), 2u);
    // Removing the first modal widget clears it from the second's entry, which had recorded it as
    // the previous modal and focus widget.
    EXPECT_EQ(manager.mPreModalInfoList.back().mPrevModalWidget, nullptr);
    EXPECT_EQ(manager.mPreModalInfoList.back().mPrevFocusWidget, nullptr);

    // Popping the second unwinds the entry of the departed first one as well.
    manager.PopModal(&second);
    EXPECT_TRUE(manager.mPreModalInfoList.empty());
    EXPECT_EQ(manager.mModalWidget, nullptr);
    // The focus returns to base, which the bottom entry recorded.
    EXPECT_EQ(manager.mFocusWidget, &base);
}
