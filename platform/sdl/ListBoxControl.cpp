// ListBoxControl.cpp - the "LISTBOX" class: a list of text lines with item data, one
// selected line, keyboard and wheel scrolling, vertical and horizontal scroll bars, and
// the LBN_SELCHANGE and LBN_DBLCLK notifications of a list with LBS_NOTIFY.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/sdl/ControlLook.h"
#include "platform/sdl/ScrollBar.h"
#include "platform/sdl/StandardControls.h"

namespace platform::detail {
namespace {

using namespace win32;

// Lines scrolled per wheel notch.
constexpr int WHEEL_LINES = 3;
// Pixels between the left edge of the line box and the text.
constexpr int TEXT_MARGIN = 2;

// One line: its text and the value set by LB_SETITEMDATA, 0 until set.
struct Item {
    std::string text;
    LPARAM data = 0;
};

// Per-window state. selected is -1 for none and top is the first visible line; scrollX is the
// horizontal pixel offset within horizontalExtent. dragging points at whichever bar is being
// dragged, or null.
struct ListState {
    std::vector<Item> items;
    int selected = -1;
    int top = 0;
    int horizontalExtent = 0;
    int scrollX = 0;
    HFONT font = nullptr;
    bool focused = false;
    ScrollBar vertical;
    ScrollBar horizontal;
    bool showVertical = false;
    bool showHorizontal = false;
    ScrollBar* dragging = nullptr;
};

// Keyed by handle index; an entry is made by the first message and erased at WM_NCDESTROY. The map
// is never freed, so it outlives static destruction, and map nodes do not move, so dragging stays
// valid while other lists come and go.
std::map<uintptr_t, ListState>& Lists() {
    static auto* lists = new std::map<uintptr_t, ListState>();
    return *lists;
}

// May be 0 for an unusual font, so callers divide by max(..., 1).
int ItemHeight(const ListState& state) { return MeasureFont(state.font).height; }

// Lays out the list: the box the lines show in and the scroll bars that are needed.
RECT Layout(HWND window, ListState& state) {
    // Inset 2 pixels per side for a client edge, add the horizontal bar if the extent exceeds the
    // full width, add the vertical bar if the lines do not fit, then test the horizontal bar again
    // because the vertical bar narrowed the box: extent 90 in a 100-pixel box gains it once the
    // vertical bar leaves under 90.
    RECT box{};
    GetClientRect(window, &box);
    if (WindowExStyle(window) & WS_EX_CLIENTEDGE) box = {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
    const DWORD style = WindowStyle(window);
    const int itemHeight = std::max(ItemHeight(state), 1);
    state.showHorizontal = (style & WS_HSCROLL) && state.horizontalExtent > box.right - box.left;
    if (state.showHorizontal) box.bottom -= SCROLL_BAR_SIZE;
    state.showVertical = (style & WS_VSCROLL) && int(state.items.size()) * itemHeight > box.bottom - box.top;
    if (state.showVertical) box.right -= SCROLL_BAR_SIZE;
    if (!state.showHorizontal && (style & WS_HSCROLL) && state.horizontalExtent > box.right - box.left) {
        state.showHorizontal = true;
        box.bottom -= SCROLL_BAR_SIZE;
    }
    // At least one row even when the box is shorter than a line; top is clamped so the last page
    // is full, e.g. 10 lines and 4 rows allow top 0..6.
    const int rows = std::max((box.bottom - box.top) / itemHeight, 1);
    state.top = std::clamp(state.top, 0, std::max(int(state.items.size()) - rows, 0));
    // Both bars are placed and ranged even while hidden; Paint and PressScrollBar check the show
    // flags.
    state.vertical.Place({box.right, box.top, box.right + SCROLL_BAR_SIZE, box.bottom}, true);
    state.vertical.SetRange(int(state.items.size()), rows, state.top);
    const int width = box.right - box.left;
    // scrollX goes back to 0 whenever the horizontal bar is hidden.
    state.scrollX = state.showHorizontal ? std::clamp(state.scrollX, 0, std::max(state.horizontalExtent - width, 0)) : 0;
    state.horizontal.Place({box.left, box.bottom, box.right, box.bottom + SCROLL_BAR_SIZE}, false);
    state.horizontal.SetRange(state.horizontalExtent, std::max(width, 1), state.scrollX);
    return box;
}

// Layout runs first so the row count reflects the current bars.
int VisibleRows(HWND window, ListState& state) {
    const RECT box = Layout(window, state);
    return std::max((box.bottom - box.top) / std::max(ItemHeight(state), 1), 1);
}

void Redraw(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// Layout clamps the requested top, so scrolling past either end stops at the first line or the
// last full page.
void ScrollTo(HWND window, ListState& state, int top) {
    state.top = top;
    Layout(window, state);
    Redraw(window);
}

// Moves the selection, keeping it in view; tells a notifying list's parent.
void Select(HWND window, ListState& state, int index, bool notify) {
    // An empty list changes nothing and sends nothing. Otherwise the index is clamped and the view
    // scrolls by the least amount: top 0 with 5 rows and index 7 gives top 3. Callers passing
    // notify false send no LBN_SELCHANGE.
    if (state.items.empty()) return;
    index = std::clamp(index, 0, int(state.items.size()) - 1);
    const int rows = VisibleRows(window, state);
    if (index < state.top) state.top = index;
    if (index >= state.top + rows) state.top = index - rows + 1;
    const bool changed = index != state.selected;
    state.selected = index;
    Layout(window, state);
    Redraw(window);
    if (changed && notify && (WindowStyle(window) & LBS_NOTIFY)) NotifyParent(window, LBN_SELCHANGE);
}

// Gives -1 outside the line box, scroll bars included, and below the last line.
int ItemAt(HWND window, ListState& state, int x, int y) {
    const RECT box = Layout(window, state);
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return -1;
    const int index = state.top + (y - box.top) / std::max(ItemHeight(state), 1);
    return index < int(state.items.size()) ? index : -1;
}

// The edge is drawn over the whole client area, then the line box is filled and lines from top are
// drawn with the last one clipped to the box, each shifted left by scrollX; where both bars show,
// their corner square is filled with the button face colour.
void Paint(HWND window, ListState& state, HDC dc) {
    RECT client{};
    GetClientRect(window, &client);
    if (WindowExStyle(window) & WS_EX_CLIENTEDGE) SunkenEdge(dc, client);
    const RECT box = Layout(window, state);
    FillBox(dc, box, SystemColor(COLOR_WINDOW));
    const int itemHeight = ItemHeight(state);
    for (int index = state.top, y = box.top; index < int(state.items.size()) && y < box.bottom; ++index, y += itemHeight) {
        const Item& item = state.items[size_t(index)];
        const RECT line{box.left, y, box.right, std::min<LONG>(y + itemHeight, box.bottom)};
        const bool selected = index == state.selected;
        if (selected) FillBox(dc, line, SystemColor(COLOR_HIGHLIGHT));
        const COLORREF color = SystemColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        TextAt(dc, state.font, box.left + TEXT_MARGIN - state.scrollX, y, item.text.data(), item.text.size(), color, line);
        if (selected && state.focused) FocusMark(dc, line);
    }
    if (state.showVertical) state.vertical.Paint(dc);
    if (state.showHorizontal) state.horizontal.Paint(dc);
    if (state.showVertical && state.showHorizontal) {
        FillBox(dc, {box.right, box.bottom, box.right + SCROLL_BAR_SIZE, box.bottom + SCROLL_BAR_SIZE},
                SystemColor(COLOR_BTNFACE));
    }
}

LRESULT KeyDown(HWND window, ListState& state, int key) {
    const int rows = VisibleRows(window, state);
    const int current = std::max(state.selected, 0);
    switch (key) {
    case VK_UP: Select(window, state, state.selected < 0 ? 0 : current - 1, true); break;
    case VK_DOWN: Select(window, state, state.selected < 0 ? 0 : current + 1, true); break;
    case VK_PRIOR: Select(window, state, current - rows + 1, true); break;
    case VK_NEXT: Select(window, state, current + rows - 1, true); break;
    case VK_HOME: Select(window, state, 0, true); break;
    case VK_END: Select(window, state, int(state.items.size()) - 1, true); break;
    default: break;
    }
    return 0;
}

// A press on one of the scroll bars; true when it was on one.
bool PressScrollBar(HWND window, ListState& state, int x, int y) {
    // Press returns the bar's new position, taken as top or scrollX; only a press that starts a
    // drag makes the list remember the bar and capture the mouse, so moves outside the list still
    // reach it until the button is released.
    Layout(window, state);
    ScrollBar* bar = state.showVertical && state.vertical.Contains(x, y)       ? &state.vertical
                     : state.showHorizontal && state.horizontal.Contains(x, y) ? &state.horizontal
                                                                               : nullptr;
    if (!bar) return false;
    const int position = bar->Press(x, y);
    if (bar == &state.vertical) state.top = position;
    else state.scrollX = position;
    if (bar->Dragging()) {
        state.dragging = bar;
        SetCapture(window);
    }
    Layout(window, state);
    Redraw(window);
    return true;
}

void DragScrollBar(HWND window, ListState& state, int x, int y) {
    // Runs only while dragging is set; a dragging pointer that is not the vertical bar means the
    // horizontal one.
    if (state.dragging == &state.vertical) state.top = state.vertical.Drag(x, y);
    else state.scrollX = state.horizontal.Drag(x, y);
    Layout(window, state);
    Redraw(window);
}

LRESULT InsertItem(HWND window, ListState& state, int index, LPCSTR text) {
    // An index out of range, including the -1 from LB_ADDSTRING, appends; null text becomes an
    // empty line. The index where the line landed is returned.
    if (index < 0 || index > int(state.items.size())) index = int(state.items.size());
    state.items.insert(state.items.begin() + index, Item{text ? text : "", 0});
    // A selection at or after the insert point moves down one so it stays on the same line.
    if (state.selected >= index) ++state.selected;
    Layout(window, state);
    Redraw(window);
    return index;
}

// wParam is unsigned, so a -1 index wraps to a huge value and fails the test.
bool Valid(const ListState& state, WPARAM index) { return index < state.items.size(); }

LRESULT ListMessage(HWND window, ListState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case LB_ADDSTRING: return InsertItem(window, state, -1, reinterpret_cast<LPCSTR>(lParam));
    case LB_INSERTSTRING: return InsertItem(window, state, int(intptr_t(wParam)), reinterpret_cast<LPCSTR>(lParam));
    case LB_DELETESTRING:
        if (!Valid(state, wParam)) return LB_ERR;
        state.items.erase(state.items.begin() + std::ptrdiff_t(wParam));
        // Deleting the selected line clears the selection; a selection below it moves up one. The
        // remaining count is returned.
        if (state.selected == int(wParam)) state.selected = -1;
        else if (state.selected > int(wParam)) --state.selected;
        Layout(window, state);
        Redraw(window);
        return LRESULT(state.items.size());
    case LB_RESETCONTENT:
        state.items.clear();
        state.selected = -1;
        state.top = 0;
        Redraw(window);
        return 0;
    case LB_GETCOUNT: return LRESULT(state.items.size());
    case LB_GETCURSEL: return state.selected;
    case LB_SETCURSEL:
        // Clearing with -1 redraws and still returns LB_ERR.
        if (intptr_t(wParam) == -1) {
            state.selected = -1;
            Redraw(window);
            return LB_ERR;
        }
        if (!Valid(state, wParam)) return LB_ERR;
        Select(window, state, int(wParam), false);
        return LRESULT(wParam);
    case LB_GETTEXT: {
        if (!Valid(state, wParam) || !lParam) return LB_ERR;
        const std::string& text = state.items[wParam].text;
        // Copies the text and its terminating NUL into the caller's buffer and returns the length
        // without the NUL.
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return LRESULT(text.size());
    }
    case LB_GETTEXTLEN: return Valid(state, wParam) ? LRESULT(state.items[wParam].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return Valid(state, wParam) ? state.items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
        if (!Valid(state, wParam)) return LB_ERR;
        state.items[wParam].data = lParam;
        return TRUE;
    case LB_GETTOPINDEX: return state.top;
    case LB_SETTOPINDEX:
        if (!Valid(state, wParam)) return LB_ERR;
        ScrollTo(window, state, int(wParam));
        return LB_OKAY;
    case LB_GETHORIZONTALEXTENT: return state.horizontalExtent;
    case LB_SETHORIZONTALEXTENT:
        state.horizontalExtent = std::max(int(wParam), 0);
        Layout(window, state);
        Redraw(window);
        return 0;
    case LB_GETITEMHEIGHT: return ItemHeight(state);
    case LB_GETITEMRECT: {
        if (!Valid(state, wParam) || !lParam) return LB_ERR;
        const RECT box = Layout(window, state);
        // Measured from top, so a line above the view gets a y above the box.
        const int y = box.top + (int(wParam) - state.top) * ItemHeight(state);
        *reinterpret_cast<RECT*>(lParam) = {box.left, y, box.right, y + ItemHeight(state)};
        return 1;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // operator[] creates the state on the first message to each window.
    ListState& state = Lists()[IndexFromHandle(window)];
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_NCDESTROY:
        Lists().erase(IndexFromHandle(window));
        return 0;
    case WM_PAINT:
        // Paints only when wParam carries a device context.
        if (wParam) Paint(window, state, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_SIZE:
        Layout(window, state);
        return 0;
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        Layout(window, state);
        // Redraws only when lParam asks for it.
        if (lParam) Redraw(window);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state.font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        state.focused = message == WM_SETFOCUS;
        Redraw(window);
        return 0;
    case WM_KEYDOWN: return KeyDown(window, state, int(wParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Focus comes first, so a press on a scroll bar also focuses the list.
        SetFocus(window);
        if (PressScrollBar(window, state, x, y)) return 0;
        const int index = ItemAt(window, state, x, y);
        if (index < 0) return 0;
        Select(window, state, index, true);
        // LBN_DBLCLK follows any LBN_SELCHANGE from the selection just made.
        if (message == WM_LBUTTONDBLCLK && (WindowStyle(window) & LBS_NOTIFY)) NotifyParent(window, LBN_DBLCLK);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state.dragging) DragScrollBar(window, state, x, y);
        return 0;
    case WM_LBUTTONUP:
        if (state.dragging) {
            state.dragging->Release();
            state.dragging = nullptr;
            ReleaseCapture();
        }
        return 0;
    case WM_MOUSEWHEEL:
        // Whole notches times three lines: one notch forward (+120) moves top up 3, and a delta of
        // 60 scrolls nothing; ScrollTo clamps the result.
        ScrollTo(window, state, state.top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * WHEEL_LINES);
        return 0;
    // LB_ messages and anything else go to ListMessage, which passes unknown messages to
    // DefWindowProcA.
    default: return ListMessage(window, state, message, wParam, lParam);
    }
}

}  // namespace platform::detail
