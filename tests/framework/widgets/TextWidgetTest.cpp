// The log view: wrapping with colour continuation, blanks and over-wide words, colour
// codes (also cut short at a line's end), the trim past the line limit with its shift of
// the selection, following the end, selection copies, re-wrapping on Resize, and drawing.
#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/TextWidget.h"
#include "tests/framework/widgets/ControlTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/FakeMonoFont.h"

using namespace Orvo;
using testsupport::At;

namespace {

// These tests drive one TextWidget at a time through LogView and read its members directly after
// AddLine, Resize, mouse input or Draw. They check the wrapped rows in mPhysicalLines with their
// logical indexes in mPhysicalLineSource, the selection ends, and the scrollbar's mValue and
// mMaxValue. Drawing is checked through the text and colour of each call FakeMonoFont records and
// through pixels of a MemoryImage. BLACK and RED are the codes that ColorCode produces, which
// wrapped rows are expected to start with.
const std::string BLACK = TextWidget::ColorCode(Color(0, 0, 0));
const std::string RED = TextWidget::ColorCode(Color(255, 0, 0));

// A view with 6-pixel characters and 10-pixel rows: wraps at 60 pixels (ten characters)
// and shows three rows.
struct LogView {
    // Character width 6, ascent 8 and row height 10 are the figures every pixel number in these
    // tests is derived from.
    FakeMonoFont font{6, 8, 10, 0, 0};
    TextWidget text;
    ScrollbarWidget bar{1, &text};
    // The text starts 4 pixels in (the first font call lands at x 4), so the default 68 by 38
    // leaves 60 by 30: ten characters across and three rows of 10.
    LogView(int width = 68, int height = 38) {
        text.mFont = &font;
        text.mScrollbar = &bar;
        text.Resize(0, 0, width, height);
    }
};

}  // namespace

TEST(TextWidgetTest, WrapsAtBlanksKeepingTheColourAndNeverBreaksAWord) {
    struct Case {
        const char* what;
        std::string line;
        std::vector<std::string> wrapped;
    } cases[] = {
        {"short", "hi", {"hi"}},
        {"blanks at breaks vanish", "hello world again", {"hello", BLACK + "world", BLACK + "again"}},
        {"colour continues", RED + "aaaa bbbb cccc", {RED + "aaaa bbbb", RED + "cccc"}},
        {"over-wide first word", "abcdefghijklm", {"", BLACK + "abcdefghijklm"}},
        {"over-wide later word", "ab abcdefghijklm", {"ab", BLACK + "abcdefghijklm"}},
        {"only blanks", "   ", {"   "}},
        {"empty line shows a blank", "", {" "}},
    };
    // Example for "hello world again": "hello world" would be 11 characters, 66 pixels, which is
    // past 60. The row breaks after "hello" and the blank is dropped. "aaaa bbbb" is 9 characters,
    // 54 pixels, and fits on one row.
    for (const Case& c : cases) {
        LogView view;
        view.text.AddLine(c.line);
        EXPECT_EQ(view.text.mPhysicalLines, c.wrapped) << c.what;
        EXPECT_EQ(view.text.mPhysicalLineSource, std::vector<int>(c.wrapped.size(), 0)) << c.what;
    }
}

// RED + "abc" measures 18, which is three 6-pixel characters, so the code adds nothing to the
// width.
TEST(TextWidgetTest, ColourCodesTakeNoWidthAndAreNotCopied) {
    LogView view;
    const std::string line = RED + "abc";
    EXPECT_EQ(view.text.GetStringWidth(line), 18);
    EXPECT_EQ(view.text.GetLastColor(line), Color(255, 0, 0));
    EXPECT_EQ(view.text.GetLastColor("abc"), Color(0, 0, 0));
    EXPECT_EQ(view.text.GetLastColor(RED + "x" + TextWidget::ColorCode(Color(1, 255, 255)) + "y"), Color(1, 255, 255));
    // At x 9, exactly between the boundaries at 6 and 12, the later boundary wins.
    EXPECT_EQ(view.text.GetCharIndexAt("abc", 8), 1) << "nearer the boundary at 6";
    EXPECT_EQ(view.text.GetCharIndexAt("abc", 9), 2);
    view.text.AddLine(line);
    // Positions are {char index, line index}. The end index 7 lies past the three visible
    // characters because indexes count the stored bytes, code included, yet the copy returns only
    // the text.
    view.text.mSelectStart = {0, 0};
    view.text.mSelectEnd = {7, 0};
    EXPECT_EQ(view.text.GetSelection(), "abc");

    MemoryImage screen;
    MakeSolid(screen, 68, 38, 0xFF102030);
    Graphics g(&screen);
    // Collapsing the selection leaves one unselected run, so Draw makes exactly one font call.
    view.text.mSelectEnd = {0, 0};
    view.text.Draw(&g);
    ASSERT_EQ(view.font.mCalls.size(), 1u);
    EXPECT_EQ(view.font.mCalls[0].text, "abc");
    EXPECT_EQ(view.font.mCalls[0].color, Color(255, 0, 0));
    EXPECT_EQ(view.font.mCalls[0].x, 4);
    // y 12 is the 4-pixel inset plus the 8-pixel ascent, which puts the baseline on the first row.
    EXPECT_EQ(view.font.mCalls[0].y, 12);
    // The screen was filled with 0xFF102030 first, so white at (0, 0) shows that Draw paints its
    // background over the inset as well.
    EXPECT_EQ(At(screen, 0, 0), 0xFFFFFFFFu);
}

// Each line ends partway through a colour code. The partial code must count as no width, leave the
// colour black, and be left out of both the copy and the drawn text.
TEST(TextWidgetTest, CodesCutShortAtTheEndOfALineAreNeverReadPast) {
    LogView view;
    for (const std::string& line : {std::string("ab\xFF"), std::string("ab\xFF\x10"), std::string("ab\xFF\x10\x20")}) {
        EXPECT_EQ(view.text.GetStringWidth(line), 12) << line.size();
        EXPECT_EQ(view.text.GetLastColor(line), Color(0, 0, 0)) << line.size();
        view.text.Clear();
        view.text.AddLine(line);
        view.text.mSelectStart = {0, 0};
        view.text.mSelectEnd = {int(line.size()), 0};
        EXPECT_EQ(view.text.GetSelection(), "ab") << line.size();
        view.font.mCalls.clear();
        MemoryImage screen;
        MakeSolid(screen, 68, 38, 0xFF102030);
        Graphics g(&screen);
        view.text.Draw(&g);
        // Only the first call is checked, so the test does not depend on how many calls Draw makes
        // for the cut-short code.
        ASSERT_GE(view.font.mCalls.size(), 1u);
        EXPECT_EQ(view.font.mCalls[0].text, "ab");
    }
}

TEST(TextWidgetTest, PassingTheLimitDropsElevenLinesAndShiftsTheSelection) {
    LogView view;
    for (int i = 0; i < 2048; ++i) view.text.AddLine("L" + std::to_string(i));
    view.text.mSelectStart = {1, 3};   // inside the lines about to go
    view.text.mSelectEnd = {2, 20};
    // Scrolling back to 100 stops the view following the end. The drop then moves the view up with
    // the text: 100 - 11 = 89.
    view.bar.SetValue(100);
    view.text.AddLine("L2048");
    EXPECT_EQ(view.text.mLogicalLines.size(), 2038u);
    EXPECT_EQ(view.text.mLogicalLines.front(), "L11");
    EXPECT_EQ(view.text.mPhysicalLines.front(), "L11");
    EXPECT_EQ(view.text.mPhysicalLineSource.front(), 0);
    EXPECT_EQ(view.text.mPhysicalLineSource.back(), 2037);
    EXPECT_EQ(view.text.mSelectStart.mLineIndex, 0);
    EXPECT_EQ(view.text.mSelectStart.mCharIndex, 0) << "collapsed";
    EXPECT_EQ(view.text.mSelectEnd.mLineIndex, 9);
    EXPECT_EQ(view.text.mSelectEnd.mCharIndex, 2);
    EXPECT_EQ(view.bar.mValue, 89.0) << "the view moves with the text";
    EXPECT_EQ(view.bar.mMaxValue, 2038.0);
}

// A limit of 3 is smaller than the eleven dropped at a time. The newest line must still survive as
// the last row, with its source index matching the last logical line.
TEST(TextWidgetTest, ASmallLimitKeepsTheNewLine) {
    LogView view;
    view.text.mMaxLines = 3;
    for (int i = 0; i < 5; ++i) view.text.AddLine("L" + std::to_string(i));
    ASSERT_FALSE(view.text.mLogicalLines.empty());
    EXPECT_EQ(view.text.mLogicalLines.back(), "L4");
    EXPECT_EQ(view.text.mPhysicalLines.back(), "L4");
    EXPECT_EQ(view.text.mPhysicalLineSource.back(), int(view.text.mLogicalLines.size()) - 1);
}

TEST(TextWidgetTest, FollowsTheEndUnlessScrolledBack) {
    LogView view;
    // Page size 3 is the three 10-pixel rows that fit in 30 pixels.
    EXPECT_EQ(view.text.mPageSize, 3.0);
    for (int i = 0; i < 5; ++i) view.text.AddLine("x");
    // Five rows with a page of three gives a top of 5 - 3 = 2, which is the end.
    EXPECT_EQ(view.bar.mValue, 2.0);
    EXPECT_EQ(view.text.mPosition, 2.0);
    view.text.AddLine("y");
    EXPECT_EQ(view.bar.mValue, 3.0);
    // Once scrolled back to 0, new lines leave the view where it is.
    view.bar.SetValue(0);
    view.text.AddLine("z");
    EXPECT_EQ(view.bar.mValue, 0.0);
}

TEST(TextWidgetTest, SelectionCopiesJoinLinesAndReadTheSameBothWays) {
    LogView view;
    for (const char* line : {"abc", "def", "ghi"}) view.text.AddLine(line);
    TestManager manager;
    manager.AddWidget(&view.text);
    // (4 + 7, 4 + 10 + 2): line 1 between 'a' and 'b' boundary 1; drag to line 2 at 2.
    manager.MouseDown(4 + 7, 4 + 2, 1);
    manager.MouseDrag(4 + 12, 4 + 25);
    manager.MouseUp(4 + 12, 4 + 25, 1);
    EXPECT_EQ(view.text.mSelectStart.mLineIndex, 0);
    EXPECT_EQ(view.text.mSelectStart.mCharIndex, 1);
    EXPECT_EQ(view.text.mSelectEnd.mLineIndex, 2);
    EXPECT_EQ(view.text.mSelectEnd.mCharIndex, 2);
    // Lines of a copy are joined with "\r\n". Start and end are clipped to their own lines.
    EXPECT_EQ(view.text.GetSelection(), "bc\r\ndef\r\ngh");
    // After swapping the ends, the copy must read the same.
    std::swap(view.text.mSelectStart, view.text.mSelectEnd);
    EXPECT_TRUE(view.text.IsSelectionReversed());
    EXPECT_EQ(view.text.GetSelection(), "bc\r\ndef\r\ngh");
    int range[2];
    // For the middle line, the range covers the whole line, 0 to 3.
    view.text.GetSelectedRange(1, range);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 3);
    // Called on the widget directly, without the manager.
    view.text.MouseDown(4, 4 + 200, 1);  // below the text: the end of the last line
    EXPECT_EQ(view.text.mSelectStart.mLineIndex, 2);
    EXPECT_EQ(view.text.mSelectStart.mCharIndex, 3);
    // y 0 lies in the inset above the first row and maps to the very start.
    view.text.MouseDown(4, 0, 1);  // above it
    EXPECT_EQ(view.text.mSelectStart.mLineIndex, 0);
    EXPECT_EQ(view.text.mSelectStart.mCharIndex, 0);
    manager.RemoveWidget(&view.text);
}

TEST(TextWidgetTest, ResizeKeepsTheTopLogicalLineAndStaysAtTheEnd) {
    LogView view;
    // Each 14-character line needs 84 pixels, so it wraps into two rows at 60 but fits on one at
    // 98, whose text area is 90.
    for (int i = 0; i < 6; ++i) view.text.AddLine("aaaa bbbb cccc");  // two wrapped lines each
    EXPECT_EQ(view.text.mPhysicalLines.size(), 12u);
    view.bar.SetValue(4);  // the top shows logical line 2
    view.text.Resize(0, 0, 98, 38);
    EXPECT_EQ(view.text.mPhysicalLines.size(), 6u);
    EXPECT_EQ(view.bar.mValue, 2.0);
    view.bar.ScrollToEnd();
    view.text.Resize(0, 0, 68, 38);
    // Twelve rows with a page of three put the end at 12 - 3 = 9.
    EXPECT_EQ(view.bar.mValue, 9.0) << "at the end it stays at the end";
    view.text.mStickToBottom = false;
    view.text.Resize(0, 0, 98, 38);
    EXPECT_EQ(view.bar.mValue, 3.0) << "the top logical line, 4, clamped to the range";
}

TEST(TextWidgetTest, SelectedPartIsWhiteOnNavy) {
    LogView view;
    // Char indexes 1 to 3 select "bc".
    view.text.AddLine("abcdef");
    view.text.mSelectStart = {1, 0};
    view.text.mSelectEnd = {3, 0};
    MemoryImage screen;
    MakeSolid(screen, 68, 38, 0xFF102030);
    Graphics g(&screen);
    view.text.Draw(&g);
    // The fill spans x 4 + 6 .. 4 + 18, rows 4 .. 13 (baseline 12, ascent 8, height 10).
    EXPECT_EQ(At(screen, 10, 4), 0xFF000080u);
    EXPECT_EQ(At(screen, 21, 13), 0xFF000080u);
    EXPECT_EQ(At(screen, 22, 4), 0xFFFFFFFFu);
    EXPECT_EQ(At(screen, 9, 4), 0xFFFFFFFFu);
    EXPECT_EQ(At(screen, 10, 14), 0xFFFFFFFFu);
    ASSERT_EQ(view.font.mCalls.size(), 2u);
    EXPECT_EQ(view.font.mCalls[1].color, Color(255, 255, 255));
    // The second font call draws the selected part in white, clipped to exactly the navy box.
    EXPECT_EQ(view.font.mCalls[1].clip, Rect(10, 4, 12, 10));
}
