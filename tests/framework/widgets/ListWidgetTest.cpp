// The list: sorted and plain insertion across chained columns, sort keys with padding
// and the next column, stable sorting, removal and recolouring with bad indexes ignored,
// the pointer's highlight and clicks, the wheel and the scroll bar, sizes, and drawing.
#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ListWidgetListener.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "tests/framework/widgets/ControlTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/FakeMonoFont.h"

using namespace Orvo;
using testsupport::At;

namespace {

// Turns each listener callback into one log line, so tests can compare the whole sequence and
// order of notifications.
class ListRecorder : public ListWidgetListener {
public:
    void ListLineClicked(int id, int line, int count) override {
        // The trailing n-number is the click count, so a double click reads as n2.
        mLog.push_back("clicked " + std::to_string(id) + " " + std::to_string(line) + " n" + std::to_string(count));
    }
    void ListRemoved(int id) override { mLog.push_back("removed " + std::to_string(id)); }
    void ListHighlightChanged(int id, int oldLine, int newLine) override {
        mLog.push_back("highlight " + std::to_string(id) + " " + std::to_string(oldLine) + ">" + std::to_string(newLine));
    }
    std::vector<std::string> mLog;
};

// Two chained columns with a 10-pixel font, the first at (0, 0) 100 x 58 (five rows).
struct Table {
    FakeMonoFont font{6, 8, 10, 0, 0};
    ListRecorder events;
    ListWidget left{1, &font, &events};
    ListWidget right{2, &font, &events};
    Table() {
        // Both directions of the chain are set by hand; the tests rely on the head reaching the
        // right column through mNextColumn.
        left.mNextColumn = &right;
        right.mPrevColumn = &left;
        left.Resize(0, 0, 100, 58);
        right.Resize(100, 0, 100, 58);
    }
};

}  // namespace

TEST(ListWidgetTest, SortedInsertAcrossChainedColumns) {
    Table t;
    // Sorted inserts return the index taken: b lands at 0, a goes before it at 0, and c goes after
    // both at 2.
    EXPECT_EQ(t.left.AddLine("b", true), 0);
    EXPECT_EQ(t.left.AddLine("a", true), 0);
    EXPECT_EQ(t.left.AddLine("c", true), 2);
    EXPECT_EQ(t.left.mLines, (std::vector<std::string>{"a", "b", "c"}));
    // Each line added to the head gives the chained column a "-" placeholder and a colour entry,
    // so the columns keep the same length.
    EXPECT_EQ(t.right.mLines, (std::vector<std::string>{"-", "-", "-"}));
    EXPECT_EQ(t.right.mLineColors.size(), 3u);
    EXPECT_EQ(t.left.AddLine("0", false), 3) << "unsorted lines always go at the end";
    // SetLine and GetLine on a follower touch only that column's row; the head keeps "0" at index
    // 3.
    t.right.SetLine(3, "x");
    EXPECT_EQ(t.right.GetLine(3), "x");
    EXPECT_EQ(t.left.GetLine(3), "0");
    EXPECT_EQ(t.left.FindLine("c"), 2);
    // FindLine matches case-sensitively and gives -1 when nothing matches.
    EXPECT_EQ(t.left.FindLine("C"), -1);
}

TEST(ListWidgetTest, SortKeysPadAndChain) {
    struct Case {
        int pad;
        bool ascending;
        std::vector<std::string> order;
    } cases[] = {
        {3, true, {"7", "12", "100"}},
        {0, true, {"100", "12", "7"}},
        {3, false, {"100", "12", "7"}},
    };
    // With pad length 3 the keys put the numbers in numeric order. With 0 they compare as plain
    // text, where "100" < "12" < "7". A descending padded sort reverses the numeric order.
    for (const Case& c : cases) {
        FakeMonoFont font;
        ListWidget list(1, &font, nullptr);
        list.mSortPadLength = c.pad;
        for (const char* text : {"12", "100", "7"}) list.AddLine(text, false);
        // Index 0 is "12", the first line added, so finding "12" after the sort checks that
        // colours move with their lines.
        list.SetLineColor(0, Color(1, 1, 1));  // the colour travels with "12"
        list.Sort(c.ascending);
        EXPECT_EQ(list.mLines, c.order) << c.pad;
        EXPECT_EQ(list.mLineColors[size_t(list.FindLine("12"))], Color(1, 1, 1)) << c.pad;
    }
    Table t;
    t.left.AddLine("b", false);
    t.left.AddLine("a", false);
    t.right.SetLine(0, "1");
    t.right.SetLine(1, "2");
    // The sort key is the line's own text followed by the next column's text at the same row;
    // mSortNextColumnFirst swaps the two.
    EXPECT_EQ(t.left.GetSortKey(0), "b1");
    t.left.mSortNextColumnFirst = true;
    EXPECT_EQ(t.left.GetSortKey(0), "1b");
    // Sorting descending over the keys "1b" and "2a" puts row 1 first, and the right column's rows
    // move with the left's.
    t.left.Sort(false);
    EXPECT_EQ(t.left.mLines, (std::vector<std::string>{"a", "b"})) << "descending by 2a, 1b";
    EXPECT_EQ(t.right.mLines, (std::vector<std::string>{"2", "1"}));
}

TEST(ListWidgetTest, EqualKeysKeepTheirOrder) {
    FakeMonoFont font;
    ListWidget list(1, &font, nullptr);
    // Two equal "x" lines that differ only in the colours set below.
    for (const char* text : {"x", "y", "x"}) list.AddLine(text, false);
    list.SetLineColor(0, Color(1, 0, 0));
    list.SetLineColor(2, Color(2, 0, 0));
    // Descending puts y first, and the two x lines keep their original relative order, shown by
    // colour 1 still coming before colour 2.
    list.Sort(false);
    EXPECT_EQ(list.mLines, (std::vector<std::string>{"y", "x", "x"}));
    EXPECT_EQ(list.mLineColors[1], Color(1, 0, 0));
    EXPECT_EQ(list.mLineColors[2], Color(2, 0, 0));
}

TEST(ListWidgetTest, BadIndexesChangeNothing) {
    Table t;
    t.left.AddLine("a", false);
    // With one line present, 1 is just past the end, -1 and -7 fall below the start, and 99 is far
    // beyond the end; every call must be ignored.
    for (int bad : {-1, 1, 99, -7}) {
        t.left.RemoveLine(bad);
        t.left.SetLineColor(bad, Color(9, 9, 9));
        t.left.SetLine(bad, "z");
        EXPECT_EQ(t.left.GetLine(bad), "") << bad;
    }
    t.left.SetLineColorByText("absent", Color(9, 9, 9));
    EXPECT_EQ(t.left.mLines, std::vector<std::string>{"a"});
    // A line's colour defaults to Color(0, 0, 0).
    EXPECT_EQ(t.left.mLineColors, std::vector<Color>{Color(0, 0, 0)});
    t.left.SetLineColorByText("a", Color(5, 5, 5));
    // Colouring by text also recolours the matching row in the chained column.
    EXPECT_EQ(t.right.mLineColors[0], Color(5, 5, 5)) << "every column";
    t.left.RemoveLine(0);
    // Removing the head's line removes the same row from the chained column.
    EXPECT_TRUE(t.right.mLines.empty());
}

TEST(ListWidgetTest, RemoveAllAndTheScrollBarRange) {
    Table t;
    ScrollbarWidget bar(9, &t.left);
    t.left.mScrollbar = &bar;
    // Resized again with the bar attached, so the bar gets the page size: five rows of 10 in 58
    // pixels.
    t.left.Resize(0, 0, 100, 58);
    EXPECT_EQ(bar.mPageSize, 5.0);
    for (int i = 0; i < 12; ++i) t.left.AddLine("line" + std::to_string(i), false);
    // The bar's maximum follows the line count.
    EXPECT_EQ(bar.mMaxValue, 12.0);
    t.left.SetSelectedLine(3);
    EXPECT_EQ(t.right.mSelectedLine, 3);
    t.left.RemoveLine(0);
    EXPECT_EQ(bar.mMaxValue, 11.0);
    bar.SetValue(4);
    EXPECT_EQ(t.left.mPosition, 4.0);
    EXPECT_EQ(t.right.mPosition, 4.0) << "the head's bar scrolls the chain";
    // A positive wheel step scrolls up, and from 4 it stops at 0 instead of going negative. A
    // negative step from 0 scrolls down by 5. A zero step changes nothing.
    t.left.MouseWheel(1);
    EXPECT_EQ(bar.mValue, 0.0);
    t.left.MouseWheel(-1);
    EXPECT_EQ(bar.mValue, 5.0);
    t.left.MouseWheel(0);
    EXPECT_EQ(bar.mValue, 5.0);
    // RemoveAll resets the range to 0 and, across the chain, clears the selection to -1 and
    // empties the lines.
    t.left.RemoveAll();
    EXPECT_EQ(bar.mMaxValue, 0.0);
    EXPECT_EQ(t.right.mSelectedLine, -1);
    EXPECT_TRUE(t.right.mLines.empty());
    t.right.MouseWheel(1);  // no bar: nothing
}

TEST(ListWidgetTest, SizesAndPageSize) {
    FakeMonoFont font(6, 8, 10, 0, 0);
    ListWidget list(1, &font, nullptr);
    // With no lines, the optimal width is only the 16 pixels beyond the text.
    EXPECT_EQ(list.GetOptimalWidth(), 16);
    list.AddLine("abc", false);
    list.AddLine("abcdef", false);
    // The widest line decides: six characters at 6 pixels each give 36.
    EXPECT_EQ(list.GetOptimalWidth(), 36 + 16);
    // Two rows of 10 plus 8 pixels beyond the rows.
    EXPECT_EQ(list.GetOptimalHeight(), 2 * 10 + 8);
    list.Resize(0, 0, 50, 18);
    EXPECT_EQ(list.mPageSize, 1.0) << "no taller than a row and the margins";
    list.Resize(0, 0, 50, 19);
    // The page is the height left after those 8 pixels, divided by the row height: (19 - 8) / 10 =
    // 1.1.
    EXPECT_DOUBLE_EQ(list.mPageSize, 1.1);
    ListWidget fontless(2, nullptr, nullptr);
    // Without a font there is no row height, which is marked by -1; the page size then falls back
    // to 1.
    EXPECT_EQ(fontless.mItemHeight, -1);
    fontless.AddLine("a", false);
    fontless.Resize(0, 0, 50, 50);
    EXPECT_EQ(fontless.mPageSize, 1.0);
    fontless.MouseMove(5, 5);
    EXPECT_EQ(fontless.mHighlightLine, -1) << "no row height: no line under the pointer";
    EXPECT_EQ(fontless.GetOptimalHeight(), 8);
}

TEST(ListWidgetTest, PointerHighlightsOncePerRowAndClicksReportTheCount) {
    ScriptedHost host;
    Table t;
    for (const char* text : {"a", "b", "c"}) t.left.AddLine(text, false);
    TestManager manager;
    manager.AddWidget(&t.left);
    manager.AddWidget(&t.right);
    t.events.mLog.clear();
    manager.MouseMove(10, 2);   // 2 pixels above the first row: still line 0
    manager.MouseMove(10, 5);
    manager.MouseMove(10, 14);  // the same row
    manager.MouseMove(10, 15);  // line 1
    EXPECT_EQ(t.left.mHighlightLine, 1);
    EXPECT_EQ(t.right.mHighlightLine, 1);
    EXPECT_EQ(host.mCursors.back(), CURSOR_HAND);
    // The button values -1 and -2 arrive as click counts 1 and 2; only the head, id 1, reports the
    // click.
    manager.MouseDown(10, 15, -1);
    manager.MouseUp(10, 15, -1);
    manager.MouseDown(10, 15, -2);
    manager.MouseUp(10, 15, -2);
    // Below the third line no row is under the pointer, so the highlight drops to -1 and the
    // cursor returns to the arrow.
    manager.MouseMove(10, 40);  // below the last line
    EXPECT_EQ(host.mCursors.back(), CURSOR_ARROW);
    manager.MouseMove(10, 5);
    manager.MouseMove(300, 300);
    EXPECT_EQ(t.events.mLog,
              (std::vector<std::string>{"highlight 1 -1>0", "highlight 2 -1>0", "highlight 1 0>1", "highlight 2 0>1",
                                        "clicked 1 1 n1", "clicked 1 1 n2", "highlight 1 1>-1", "highlight 2 1>-1",
                                        "highlight 1 -1>0", "highlight 2 -1>0", "highlight 1 0>-1",
                                        "highlight 2 0>-1"}));
    t.events.mLog.clear();
    manager.RemoveWidget(&t.right);
    // Removing a column from the manager tells the listener, with that column's id.
    EXPECT_EQ(t.events.mLog, std::vector<std::string>{"removed 2"});
    manager.RemoveWidget(&t.left);
}

TEST(ListWidgetTest, OrderChangeKeepsTheNextColumnAndTheBarAboveTheList) {
    Table t;
    ScrollbarWidget bar(9, &t.left);
    t.left.mScrollbar = &bar;
    LogWidget other("other", nullptr);
    TestManager manager;
    manager.AddWidget(&t.left);
    manager.AddWidget(&t.right);
    manager.AddWidget(&bar);
    manager.AddWidget(&other);
    // Before the call the order is left, right, bar, other. Sending the head to the back keeps its
    // bar directly above it and the next column above the bar.
    manager.SendToBack(&t.left);
    EXPECT_EQ(std::vector<Widget*>(manager.mWidgets.begin(), manager.mWidgets.end()),
              (std::vector<Widget*>{&t.left, &bar, &t.right, &other}));
    manager.RemoveWidget(&bar);
    manager.RemoveWidget(&other);
    manager.RemoveWidget(&t.right);
    manager.RemoveWidget(&t.left);
}

TEST(ListWidgetTest, DrawsRowsWithTheirColoursFillsAndJustification) {
    FakeMonoFont font(6, 8, 10, 0, 0);
    ListWidget list(1, &font, nullptr);
    for (const char* text : {"aa", "bb", "cc", "dd"}) list.AddLine(text, false);
    list.SetLineColor(2, Color(7, 7, 7));
    list.SetSelectedLine(1);
    // Set directly, like the item height below, so the drawn rows follow known numbers.
    list.mHighlightLine = 0;
    // A justification of 2 right-aligns the text, as the x of 24 below shows.
    list.mJustify = 2;
    list.mItemHeight = 14;
    list.Resize(0, 0, 40, 44);
    // Scrolled by half a row, so the first row starts above the clip.
    list.mPosition = 0.5;
    MemoryImage screen;
    MakeSolid(screen, 40, 44, 0xFF102030);
    Graphics g(&screen);
    list.Draw(&g);
    // Rows 0..3 (first 0, page 2.57): y = trunc((i - 0.5) x 14) + 4, baselines 8 + y + 2,
    // right-justified at 40 - 12 - 4.
    struct Row {
        const char* text;
        int baseline;
        Color colour;
    } rows[] = {
        {"aa", 7, Color(0, 192, 0)},      // highlighted
        {"bb", 21, Color(255, 255, 255)}, // selected
        {"cc", 35, Color(7, 7, 7)},       // its own colour
        {"dd", 49, Color(0, 0, 0)},
    };
    // Row 0 works out as trunc(-0.5 x 14) + 4 = -3, giving a baseline of 8 - 3 + 2 = 7, and each
    // later row adds 14. In the x of 40 - 12 - 4, the 12 is two 6-pixel characters.
    ASSERT_EQ(font.mCalls.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(font.mCalls[i].text, rows[i].text);
        EXPECT_EQ(font.mCalls[i].x, 24) << rows[i].text;
        EXPECT_EQ(font.mCalls[i].y, rows[i].baseline) << rows[i].text;
        EXPECT_EQ(font.mCalls[i].color, rows[i].colour) << rows[i].text;
        // Every row is clipped to the inner rectangle, 4 pixels in from each edge of the 40 x 44
        // list.
        EXPECT_EQ(font.mCalls[i].clip, Rect(4, 4, 32, 36)) << rows[i].text;
    }
    // Row 1 of the screen lies inside the outline but above the text area, so it shows the white
    // background.
    EXPECT_EQ(At(screen, 20, 1), 0xFFFFFFFFu) << "background";
    EXPECT_EQ(At(screen, 0, 0), 0xFFFFFFFFu) << "outline";
    // Line 1 (selected) at y = trunc(0.5 x 14) + 4 = 11, 14 high, filled in navy.
    EXPECT_EQ(At(screen, 20, 11), 0xFF000080u);
    EXPECT_EQ(At(screen, 20, 24), 0xFF000080u);
    EXPECT_EQ(At(screen, 20, 25), 0xFFFFFFFFu);
}
