// The "LISTBOX" control's bookkeeping: the selection follows its item through inserts and
// deletes, Page Up and Page Down move by the whole visible rows, and the first visible row
// follows removals from the end and selections just outside the view. The list shows five
// whole rows and half of a sixth, so that a partly shown row tells right from wrong.
#include <gtest/gtest.h>

#include <string>

#include "platform/Controls.h"
#include "platform/sdl/ControlLook.h"
#include "tests/platform/ControlHostTest.h"
#include "tests/platform/WindowTestSupport.h"

using namespace win32;

namespace {

constexpr int LIST_ID = 100;
// The number of whole rows MakeList sizes the list to show.
constexpr int WHOLE_ROWS = 5;
constexpr int EDGE = 2;  // the sunken client edge on each side

class ListBoxControlTest : public ControlHostTest {
protected:
    // A list of `count` items "item 0", "item 1", ..., nothing selected.
    HWND MakeList(int count) {
        // The height comes from the default font's row height: two edges, five rows and half a
        // row. With 16-pixel rows that is 4 + 80 + 8 = 92 pixels.
        const int itemHeight = platform::detail::MeasureFont(nullptr).height;
        const int height = 2 * EDGE + WHOLE_ROWS * itemHeight + itemHeight / 2;
        HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY,
                                    10, 10, 200, height, mHost, HandleFromIndex<HMENU>(LIST_ID), nullptr, nullptr);
        // The control must measure its rows with the same font, or the row counts in every test
        // would be off.
        EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), itemHeight);
        for (int i = 0; i < count; ++i) {
            const std::string text = "item " + std::to_string(i);
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        return list;
    }

    // LB_GETCURSEL returns LB_ERR when nothing is selected.
    static LRESULT Selected(HWND list) { return SendMessageA(list, LB_GETCURSEL, 0, 0); }
    static LRESULT Top(HWND list) { return SendMessageA(list, LB_GETTOPINDEX, 0, 0); }

    static std::string TextOf(HWND list, LRESULT index) {
        char text[64] = {};
        // An index with no item, such as -1 for no selection, reads back as "(none)".
        if (SendMessageA(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text)) == LB_ERR) return "(none)";
        return text;
    }
};

// Inserting at or before the selected index moves the selection down by one, and inserting after
// it leaves it. Deleting before it moves it up, deleting after it leaves it, and deleting the
// selected item itself leaves nothing selected.
TEST_F(ListBoxControlTest, TheSelectionFollowsItsItemThroughInsertsAndDeletes) {
    struct Case {
        const char* what;
        int selected;  // before; -1: none
        UINT message;
        int index;
        LRESULT wantSelected;
    } const cases[] = {
        {"insert before", 5, LB_INSERTSTRING, 3, 6},
        {"insert at the first place", 5, LB_INSERTSTRING, 0, 6},
        {"insert at the selected place", 5, LB_INSERTSTRING, 5, 6},
        {"insert at the first place, first selected", 0, LB_INSERTSTRING, 0, 1},
        {"insert after", 5, LB_INSERTSTRING, 6, 5},
        {"insert at the end (-1)", 5, LB_INSERTSTRING, -1, 5},
        {"add", 9, LB_ADDSTRING, 0, 9},
        {"insert with nothing selected", -1, LB_INSERTSTRING, 0, LB_ERR},
        {"delete before", 5, LB_DELETESTRING, 3, 4},
        {"delete the first", 5, LB_DELETESTRING, 0, 4},
        {"delete the selected", 5, LB_DELETESTRING, 5, LB_ERR},
        {"delete the selected first", 0, LB_DELETESTRING, 0, LB_ERR},
        {"delete the selected last", 9, LB_DELETESTRING, 9, LB_ERR},
        {"delete after", 5, LB_DELETESTRING, 6, 5},
        {"delete the last", 5, LB_DELETESTRING, 9, 5},
        {"delete with nothing selected", -1, LB_DELETESTRING, 3, LB_ERR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND list = MakeList(10);
        // WPARAM(-1) clears the selection, so the "nothing selected" cases record "(none)" and
        // expect LB_ERR.
        SendMessageA(list, LB_SETCURSEL, WPARAM(c.selected), 0);
        const std::string selectedText = TextOf(list, c.selected);
        SendMessageA(list, c.message, WPARAM(c.index), reinterpret_cast<LPARAM>("new"));
        EXPECT_EQ(Selected(list), c.wantSelected);
        if (c.wantSelected != LB_ERR) {
            // Beyond the index, the selection must still be the same item, compared by its text.
            EXPECT_EQ(TextOf(list, Selected(list)), selectedText);
        }
        DestroyWindow(list);
    }
}

// From the selected row Page Down goes to the last whole row in view, then a page of
// whole rows further (Page Up the other way); the half-shown row is not in the page.
TEST_F(ListBoxControlTest, PageKeysMoveByTheWholeVisibleRows) {
    struct Case {
        const char* what;
        int top;
        int selected;  // -1: none
        int key;
        LRESULT wantSelected;
        LRESULT wantTop;
    } const cases[] = {
        {"down from the top", 0, 0, VK_NEXT, 4, 0},
        {"down with nothing selected", 0, -1, VK_NEXT, 4, 0},
        {"down from the last row in view", 16, 20, VK_NEXT, 24, 20},
        {"down from the middle", 18, 20, VK_NEXT, 24, 20},
        {"down near the end", 35, 37, VK_NEXT, 39, 35},
        {"down at the end", 35, 39, VK_NEXT, 39, 35},
        {"up at the top", 0, 0, VK_PRIOR, 0, 0},
        {"up near the top", 0, 2, VK_PRIOR, 0, 0},
        {"up with nothing selected", 0, -1, VK_PRIOR, 0, 0},
        {"up from the first row in view", 20, 20, VK_PRIOR, 16, 16},
        {"up from the middle", 18, 20, VK_PRIOR, 16, 16},
        {"up from the end", 35, 39, VK_PRIOR, 35, 35},
    };
    // In every case the page step is four rows, one less than the five whole rows. From top 18 and
    // selection 20, Page Down selects 24 and the view scrolls to top 20, so 24 is the last whole
    // row. Near the ends the selection stops at 0 or 39, and with nothing selected the keys act as
    // if row 0 were selected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND list = MakeList(40);
        SendMessageA(list, LB_SETTOPINDEX, WPARAM(c.top), 0);
        SendMessageA(list, LB_SETCURSEL, WPARAM(c.selected), 0);
        // The top is checked after selecting, so a case whose selection lay outside the view would
        // fail here rather than distort the key check.
        ASSERT_EQ(Top(list), c.top) << "the selection was in view";
        SendMessageA(list, WM_KEYDOWN, WPARAM(c.key), 0);
        EXPECT_EQ(Selected(list), c.wantSelected);
        EXPECT_EQ(Top(list), c.wantTop);
        DestroyWindow(list);
    }
}

// Deleting from the end pulls the top up so the last item stays in the last whole row: 39 items
// give top 34, six give top 1, and once five or fewer remain everything fits and the top stays 0.
TEST_F(ListBoxControlTest, TheFirstVisibleRowFollowsRemovalsFromTheEnd) {
    HWND list = MakeList(40);
    SendMessageA(list, LB_SETTOPINDEX, 39, 0);
    // Asking for top 39 is limited to 35: the list scrolls no further than the point where the
    // last item fills the last whole row.
    EXPECT_EQ(Top(list), 40 - WHOLE_ROWS) << "the last item shows in the last whole row";
    struct Step {
        int itemsLeft;
        LRESULT wantTop;
    } const steps[] = {{39, 34}, {38, 33}, {WHOLE_ROWS + 1, 1}, {WHOLE_ROWS, 0}, {2, 0}};
    for (const Step& step : steps) {
        while (SendMessageA(list, LB_GETCOUNT, 0, 0) > step.itemsLeft) {
            // Each pass deletes the current last item until the step's count is reached.
            SendMessageA(list, LB_DELETESTRING, WPARAM(SendMessageA(list, LB_GETCOUNT, 0, 0) - 1), 0);
        }
        EXPECT_EQ(Top(list), step.wantTop) << step.itemsLeft << " items left";
    }
    DestroyWindow(list);
}

// A selection below the view scrolls just enough to make it the last whole row: selecting 5 at top
// 0 gives top 1, selecting 15 at top 10 gives top 11. A selection above the view becomes the top
// row, and one inside leaves the top alone.
TEST_F(ListBoxControlTest, SelectingOutsideTheViewScrollsItJustIn) {
    struct Case {
        const char* what;
        int top;
        int selected;
        LRESULT wantTop;
    } const cases[] = {
        {"the last whole row", 0, WHOLE_ROWS - 1, 0},
        {"the half-shown row below", 0, WHOLE_ROWS, 1},
        {"two below", 0, WHOLE_ROWS + 1, 2},
        {"the first row", 10, 10, 10},
        {"just above", 10, 9, 9},
        {"just below, scrolled", 10, 10 + WHOLE_ROWS, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND list = MakeList(40);
        SendMessageA(list, LB_SETTOPINDEX, WPARAM(c.top), 0);
        // LB_SETCURSEL returns the index it selected.
        EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, WPARAM(c.selected), 0), c.selected);
        EXPECT_EQ(Top(list), c.wantTop);
        DestroyWindow(list);
    }

    // Down from the last whole row scrolls by one as well.
    HWND list = MakeList(40);
    SendMessageA(list, LB_SETCURSEL, WHOLE_ROWS - 1, 0);
    // Down from row 4 selects row 5, the half-shown row, and scrolls by one just as selecting it
    // directly does.
    SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Selected(list), WHOLE_ROWS);
    EXPECT_EQ(Top(list), 1);
    DestroyWindow(list);
}

}  // namespace
