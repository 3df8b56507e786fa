// EditControl.cpp - the "EDIT" class: single-line and multi-line text fields, editable or
// read-only, with a caret, a selection, the usual editing keys, the clipboard, and (for
// a multi-line field) word wrap, a vertical scroll bar and wheel scrolling.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Controls.h"
#include "platform/GlobalMemory.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/sdl/ControlLook.h"
#include "platform/sdl/ScrollBar.h"
#include "platform/sdl/StandardControls.h"

namespace platform::detail {
namespace {

using namespace win32;

// The text limit a new field starts with, held in EditState::limit; only typing and pasting by the
// user are held to it.
constexpr size_t DEFAULT_LIMIT = 30000;
// The limit EM_LIMITTEXT stores when it is asked for a limit of zero.
constexpr size_t NO_LIMIT = 0x7FFFFFFE;
// Lines scrolled per wheel notch: a delta of -120 (one notch toward the user, WHEEL_DELTA being
// 120) gives -(-120)/120*3 = 3 lines down.
constexpr int WHEEL_LINES = 3;
// Pixels kept clear of text at the left and right of the text box.
constexpr int MARGIN = 2;

// One line as shown: where it starts in the text and how many characters it shows (the
// line break after it is not counted).
struct Line {
    size_t start;
    // For a line ended by "\r\n" the '\r' is left out too, so the caret and the painting never
    // reach inside the break.
    size_t length;
};

// Per-window state, kept in Edits() under IndexFromHandle(window). The caret and the anchor are
// byte offsets into text; when they are equal there is no selection.
struct EditState {
    std::string text;
    size_t caret = 0;
    size_t anchor = 0;  // the other end of the selection
    int firstLine = 0;  // multi-line: the first line in view
    int scrollX = 0;    // single-line: pixels scrolled to the left
    // The pixel x that Up, Down, Page Up and Page Down aim for, so that a run of vertical moves
    // through a short line comes back to the same column. -1 means unset, and every other key and
    // every edit resets it.
    int preferredX = -1;
    size_t limit = DEFAULT_LIMIT;
    HFONT font = nullptr;
    bool focused = false;
    // True from a left-button press in the text until the button is released or capture is lost;
    // mouse moves extend the selection only while it is set.
    bool selecting = false;
    ScrollBar bar;
};

// Built afresh by MakeLayout each time it is needed, from the current text, style, font and client
// size; nothing is cached between messages.
struct Layout {
    RECT box{};  // where the text shows
    std::vector<Line> lines;
    bool multiLine = false;
    bool hasBar = false;
    int lineHeight = 1;
    // Whole rows that fit the box, never less than 1: a box 50 pixels tall with lineHeight 16
    // gives 3.
    int Rows() const { return std::max(int(box.bottom - box.top) / lineHeight, 1); }
};

// Allocated on first use and never freed, so the map is not destroyed at program exit.
std::map<uintptr_t, EditState>& Edits() {
    static auto* edits = new std::map<uintptr_t, EditState>();
    return *edits;
}

bool IsMultiLine(HWND window) { return (WindowStyle(window) & ES_MULTILINE) != 0; }
bool IsReadOnly(HWND window) { return (WindowStyle(window) & ES_READONLY) != 0; }

// SelStart and SelEnd order the two ends, whichever way the selection was made.
size_t SelStart(const EditState& state) { return std::min(state.caret, state.anchor); }
size_t SelEnd(const EditState& state) { return std::max(state.caret, state.anchor); }

// Breaks the text into lines at line ends and, when wrapping, before a word that would
// run past the width.
std::vector<Line> BreakLines(const std::string& text, const FontMeasure& measure, int width, bool wrap) {
    std::vector<Line> lines;
    size_t start = 0;
    int lineWidth = 0;
    // The index of the last space on the current line: a wrap cuts just after it.
    size_t lastBlank = std::string::npos;
    // The loop runs to text.size() inclusive, so the last line is always pushed, even when it is
    // empty; empty text gives one line of length 0.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            size_t end = i;
            if (end > start && text[end - 1] == '\r') --end;
            lines.push_back({start, end - start});
            start = i + 1;
            lineWidth = 0;
            lastBlank = std::string::npos;
            continue;
        }
        // A '\r' takes no width; one that is not before '\n' stays inside the line's characters.
        if (text[i] == '\r') continue;
        const int charWidth = measure.widths[uint8_t(text[i])];
        // The i > start test puts at least one character on each line, so a character wider than
        // the box still gets a line instead of looping.
        if (wrap && i > start && lineWidth + charWidth > width) {
            // With a space on the line, the cut falls after it and the space stays on the earlier
            // line; without one, the word is cut at i. For a width of 50 with 10-pixel characters,
            // "ab cdef" breaks at 'e' into {0,3} "ab " and {3,4} "cdef".
            const size_t cut = lastBlank != std::string::npos ? lastBlank + 1 : i;
            lines.push_back({start, cut - start});
            start = cut;
            // This re-measures the characters carried over to the new line, from cut up to but not
            // including i; character i is added below. In the example that is "cd", 20 pixels.
            lineWidth = TextWidth(measure, text.data() + start, i - start);
            lastBlank = std::string::npos;
        }
        if (text[i] == ' ') lastBlank = i;
        lineWidth += charWidth;
    }
    return lines;
}

// Besides building the layout, this places the scroll bar, clamps firstLine to the text and sets
// the bar's range, so some callers call it only for these effects.
Layout MakeLayout(HWND window, EditState& state) {
    Layout layout;
    RECT box{};
    GetClientRect(window, &box);
    const DWORD style = WindowStyle(window);
    // A client edge takes 2 pixels on each side and a plain border takes 1.
    if (WindowExStyle(window) & WS_EX_CLIENTEDGE) box = {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
    else if (style & WS_BORDER) box = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    layout.multiLine = (style & ES_MULTILINE) != 0;
    layout.hasBar = layout.multiLine && (style & WS_VSCROLL);
    if (layout.hasBar) {
        // The bar takes the right edge of the box, and the text area is narrowed by its width.
        state.bar.Place({box.right - SCROLL_BAR_SIZE, box.top, box.right, box.bottom}, true);
        box.right -= SCROLL_BAR_SIZE;
    }
    const FontMeasure& measure = MeasureFont(state.font);
    layout.lineHeight = std::max(measure.height, 1);
    box.left += MARGIN;
    box.right -= MARGIN;
    if (layout.multiLine) {
        box.top += 1;
        // A multi-line field wraps only when neither ES_AUTOHSCROLL nor WS_HSCROLL is set.
        const bool wrap = !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
        layout.lines = BreakLines(state.text, measure, int(box.right - box.left), wrap);
    } else {
        // One line, in the middle of the field's height.
        const int spare = std::max(int(box.bottom - box.top) - layout.lineHeight, 0);
        box.top += spare / 2;
        // A single-line field shows the whole text as one line.
        layout.lines.push_back({0, state.text.size()});
    }
    layout.box = box;
    // The highest first line that still fills the view: 10 lines in 4 rows gives 6, so scrolling
    // stops with the last line at the bottom.
    const int maxFirst = std::max(int(layout.lines.size()) - layout.Rows(), 0);
    state.firstLine = layout.multiLine ? std::clamp(state.firstLine, 0, maxFirst) : 0;
    if (layout.hasBar) state.bar.SetRange(int(layout.lines.size()), layout.Rows(), state.firstLine);
    return layout;
}

// The line a text position is shown on: the last line starting at or before it.
int LineOf(const Layout& layout, size_t position) {
    int found = 0;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        if (layout.lines[i].start <= position) found = int(i);
        else break;
    }
    return found;
}

// The x of a text position from the start of its line.
int XOf(const Layout& layout, const EditState& state, size_t position) {
    const Line& line = layout.lines[size_t(LineOf(layout, position))];
    // The count is clamped to the line's length, so a position inside a line break measures as the
    // end of the line.
    const size_t count = std::min(position, line.start + line.length) - line.start;
    return TextWidth(MeasureFont(state.font), state.text.data() + line.start, count);
}

// The text position nearest to x on the line.
size_t PositionAtX(const Layout& layout, const EditState& state, int lineIndex, int x) {
    // The line index is clamped, so points above or below the text land on the first or the last
    // line.
    const Line& line = layout.lines[size_t(std::clamp(lineIndex, 0, int(layout.lines.size()) - 1))];
    const FontMeasure& measure = MeasureFont(state.font);
    int at = 0;
    for (size_t i = 0; i < line.length; ++i) {
        const int width = measure.widths[uint8_t(state.text[line.start + i])];
        // The caret goes before a character when x is in its left half. With 10-pixel characters,
        // x=14 fails 14<5 at i=0, then passes 14<15 at i=1 and gives line.start+1.
        if (x < at + width / 2) return line.start + i;
        at += width;
    }
    return line.start + line.length;
}

size_t PositionAtPoint(HWND window, EditState& state, int x, int y) {
    const Layout layout = MakeLayout(window, state);
    // A point above the box gives row -1, which PositionAtX clamps; scrollX is added so a scrolled
    // single-line field maps to text coordinates.
    const int row = y < layout.box.top ? -1 : (y - int(layout.box.top)) / layout.lineHeight;
    return PositionAtX(layout, state, state.firstLine + row, x - int(layout.box.left) + state.scrollX);
}

// The background is not erased here because Paint fills the whole client area itself.
void Redraw(HWND window) { InvalidateRect(window, nullptr, FALSE); }

void EnsureCaretVisible(HWND window, EditState& state) {
    const Layout layout = MakeLayout(window, state);
    if (layout.multiLine) {
        const int line = LineOf(layout, state.caret);
        // A multi-line field scrolls only far enough to bring the caret's line to the top or the
        // bottom row; the MakeLayout call that follows re-clamps firstLine and moves the bar.
        if (line < state.firstLine) state.firstLine = line;
        if (line >= state.firstLine + layout.Rows()) state.firstLine = line - layout.Rows() + 1;
        MakeLayout(window, state);
        return;
    }
    const int width = int(layout.box.right - layout.box.left);
    const int x = XOf(layout, state, state.caret);
    // A single-line field jumps by a third of the width once the caret leaves the view. With width
    // 90 and scrollX 0, caret x 100 gives scrollX 100-90+30 = 40; then caret x 20 gives max(20-30,
    // 0) = 0.
    if (x < state.scrollX) state.scrollX = std::max(x - width / 3, 0);
    if (x >= state.scrollX + width) state.scrollX = x - width + width / 3;
}

// With extend the anchor stays where it is, so the selection grows or shrinks; without it the
// selection collapses onto the caret.
void MoveCaret(HWND window, EditState& state, size_t position, bool extend) {
    state.caret = std::min(position, state.text.size());
    if (!extend) state.anchor = state.caret;
    EnsureCaretVisible(window, state);
    Redraw(window);
}

// Replaces the selection; a user's typing is held to the limit and refused when the
// field is read-only. The parent hears EN_CHANGE.
void ReplaceSelection(HWND window, EditState& state, std::string insert, bool byUser) {
    if (byUser && IsReadOnly(window)) return;
    if (!IsMultiLine(window)) {
        const size_t lineEnd = insert.find_first_of("\r\n");
        // A single-line field keeps only what comes before the first line break of the inserted
        // text.
        if (lineEnd != std::string::npos) insert.erase(lineEnd);
    }
    const size_t start = SelStart(state);
    const size_t removed = SelEnd(state) - start;
    if (byUser) {
        const size_t kept = state.text.size() - removed;
        // Room is what the limit leaves once the selection is gone: limit 10, text 8 and a
        // selection of 3 give kept 5 and room 5.
        const size_t room = state.limit > kept ? state.limit - kept : 0;
        if (insert.size() > room) insert.resize(room);
        // A user edit that would change nothing returns here, so no EN_CHANGE is sent.
        if (insert.empty() && removed == 0) return;
    }
    state.text.replace(start, removed, insert);
    state.caret = state.anchor = start + insert.size();
    state.preferredX = -1;
    // The stored window text is updated with every edit.
    StoreWindowText(window, state.text);
    EnsureCaretVisible(window, state);
    Redraw(window);
    NotifyParent(window, EN_CHANGE);
}

void CopySelection(HWND window, const EditState& state) {
    // An empty selection, or a clipboard that cannot be opened, copies nothing and leaves the
    // clipboard as it was.
    if (SelStart(state) == SelEnd(state) || !OpenClipboard(window)) return;
    EmptyClipboard();
    const std::string text = state.text.substr(SelStart(state), SelEnd(state) - SelStart(state));
    // One extra byte holds the terminating NUL that CF_TEXT text carries.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (auto* bytes = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

std::string ClipboardText(HWND window) {
    std::string text;
    if (!OpenClipboard(window)) return text;
    HANDLE block = GetClipboardData(CF_TEXT);
    if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
        // strnlen is bounded by the block's size, so a block with no NUL is not read past its end.
        text.assign(bytes, strnlen(bytes, GlobalSize(block)));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

// The position one character before or after, a "\r\n" pair counting as one.
size_t StepBack(const EditState& state, size_t position) {
    // A "\r\n" pair counts as one step, so the caret is never left between the '\r' and the '\n'.
    if (position == 0) return 0;
    if (position >= 2 && state.text.compare(position - 2, 2, "\r\n") == 0) return position - 2;
    return position - 1;
}

size_t StepForward(const EditState& state, size_t position) {
    if (position >= state.text.size()) return state.text.size();
    if (state.text.compare(position, 2, "\r\n") == 0) return position + 2;
    return position + 1;
}

// With no selection, the anchor is moved one step to make a one-character selection, which is then
// replaced with nothing. At either end of the text the step goes nowhere and nothing changes.
void DeleteAround(HWND window, EditState& state, bool forward) {
    if (IsReadOnly(window)) return;
    if (SelStart(state) == SelEnd(state)) {
        state.anchor = forward ? StepForward(state, state.caret) : StepBack(state, state.caret);
        if (state.anchor == state.caret) return;
    }
    ReplaceSelection(window, state, "", true);
}

void MoveVertically(HWND window, EditState& state, int lines, bool extend) {
    const Layout layout = MakeLayout(window, state);
    if (!layout.multiLine) return;
    // The column is fixed on the first vertical move of a run and kept until another key or an
    // edit clears it.
    if (state.preferredX < 0) state.preferredX = XOf(layout, state, state.caret);
    // The target line is clamped, so Page Down near the end lands on the last line instead of
    // doing nothing.
    const int target = std::clamp(LineOf(layout, state.caret) + lines, 0, int(layout.lines.size()) - 1);
    const int keepX = state.preferredX;
    MoveCaret(window, state, PositionAtX(layout, state, target, keepX), extend);
    state.preferredX = keepX;
}

void KeyDown(HWND window, EditState& state, int key) {
    // GetKeyState is negative while the key is held down.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const Layout layout = MakeLayout(window, state);
    // The caret's line is taken before any move; Home and End use it.
    const Line& line = layout.lines[size_t(LineOf(layout, state.caret))];
    const bool selection = SelStart(state) != SelEnd(state);
    if (key != VK_UP && key != VK_DOWN && key != VK_PRIOR && key != VK_NEXT) state.preferredX = -1;
    switch (key) {
    case VK_LEFT:
        // Left without Shift collapses a selection to its start instead of stepping; Right below
        // collapses it to its end.
        MoveCaret(window, state, selection && !shift ? SelStart(state) : StepBack(state, state.caret), shift);
        break;
    case VK_RIGHT:
        MoveCaret(window, state, selection && !shift ? SelEnd(state) : StepForward(state, state.caret), shift);
        break;
    case VK_UP: MoveVertically(window, state, -1, shift); break;
    case VK_DOWN: MoveVertically(window, state, 1, shift); break;
    case VK_PRIOR: MoveVertically(window, state, -layout.Rows(), shift); break;
    case VK_NEXT: MoveVertically(window, state, layout.Rows(), shift); break;
    // Ctrl+Home goes to the start of the text; plain Home goes to the start of the shown line,
    // which may be a wrapped part of a longer line.
    case VK_HOME: MoveCaret(window, state, ctrl ? 0 : line.start, shift); break;
    case VK_END: MoveCaret(window, state, ctrl ? state.text.size() : line.start + line.length, shift); break;
    case VK_DELETE:
        // Shift+Delete copies the selection and then deletes. With no selection the copy does
        // nothing and one character is deleted.
        if (shift) {
            CopySelection(window, state);
            DeleteAround(window, state, true);
        } else {
            DeleteAround(window, state, true);
        }
        break;
    default: break;
    }
}

// ch is a single byte. The control codes are the ones Ctrl with a letter produces.
void Char(HWND window, EditState& state, int ch) {
    switch (ch) {
    case 0x01:  // Control+A
        state.anchor = 0;
        MoveCaret(window, state, state.text.size(), true);
        return;
    case 0x03: CopySelection(window, state); return;  // Control+C
    case 0x16: ReplaceSelection(window, state, ClipboardText(window), true); return;  // Control+V
    case 0x18:  // Control+X
        // A read-only field ignores a cut entirely, so the clipboard is not filled either.
        if (IsReadOnly(window)) return;
        CopySelection(window, state);
        ReplaceSelection(window, state, "", true);
        return;
    case 0x08: DeleteAround(window, state, false); return;
    case 0x0D:
        // Enter inserts "\r\n" only in a multi-line field; a single-line field ignores it.
        if (IsMultiLine(window)) ReplaceSelection(window, state, "\r\n", true);
        return;
    default:
        // Every byte from 0x20 up is inserted except 0x7F, including bytes above 0x7F.
        if (ch >= 0x20 && ch != 0x7F) ReplaceSelection(window, state, std::string(1, char(ch)), true);
        return;
    }
}

// A word is a run of characters other than space, CR, LF and tab. The start scans back from
// position and the end scans forward, so in "ab cd" a double-click at 2, the space, selects "ab"
// with the caret at 2.
void SelectWordAt(HWND window, EditState& state, size_t position) {
    auto isWord = [&](size_t at) {
        const unsigned char ch = uint8_t(state.text[at]);
        return ch != ' ' && ch != '\r' && ch != '\n' && ch != '\t';
    };
    size_t start = std::min(position, state.text.size());
    size_t end = start;
    while (start > 0 && isWord(start - 1)) --start;
    while (end < state.text.size() && isWord(end)) ++end;
    state.anchor = start;
    MoveCaret(window, state, end, true);
}

void ScrollLines(HWND window, EditState& state, int lines) {
    // Overshooting is harmless because MakeLayout clamps firstLine; SB_BOTTOM and EM_LINESCROLL
    // rely on this.
    state.firstLine += lines;
    MakeLayout(window, state);
    Redraw(window);
}

void PaintLine(HDC dc, const EditState& state, const Layout& layout, const Line& line, int y, bool showSelection) {
    const FontMeasure& measure = MeasureFont(state.font);
    // A hidden selection is an empty one at the line's start, so the line draws whole.
    const size_t selStart = showSelection ? std::clamp(SelStart(state), line.start, line.start + line.length) : line.start;
    const size_t selEnd = showSelection ? std::clamp(SelEnd(state), line.start, line.start + line.length) : line.start;
    // The clip holds drawing to the text box and to this row, so a partly shown last row is cut at
    // the box's bottom.
    const RECT clip{layout.box.left, y, layout.box.right, std::min<LONG>(y + layout.lineHeight, layout.box.bottom)};
    int x = int(layout.box.left) - state.scrollX;
    struct Piece {
        size_t from, to;
        bool selected;
    } const pieces[] = {{line.start, selStart, false}, {selStart, selEnd, true}, {selEnd, line.start + line.length, false}};
    for (const Piece& piece : pieces) {
        if (piece.to <= piece.from) continue;
        const int width = TextWidth(measure, state.text.data() + piece.from, piece.to - piece.from);
        if (piece.selected) {
            // The highlight is clipped on the left and right so a scrolled selection does not
            // paint over the margins.
            FillBox(dc, {std::max<LONG>(x, clip.left), clip.top, std::min<LONG>(x + width, clip.right), clip.bottom},
                    SystemColor(COLOR_HIGHLIGHT));
        }
        const COLORREF color = SystemColor(piece.selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        TextAt(dc, state.font, x, y, state.text.data() + piece.from, piece.to - piece.from, color, clip);
        x += width;
    }
}

void Paint(HWND window, EditState& state, HDC dc) {
    RECT client{};
    GetClientRect(window, &client);
    // A read-only or disabled field is drawn on the button-face color.
    const bool plainFace = IsReadOnly(window) || !IsWindowEnabled(window);
    FillBox(dc, client, SystemColor(plainFace ? COLOR_BTNFACE : COLOR_WINDOW));
    if (WindowExStyle(window) & WS_EX_CLIENTEDGE) {
        SunkenEdge(dc, client);
    } else if (WindowStyle(window) & WS_BORDER) {
        Frame(dc, client, SystemColor(COLOR_WINDOWTEXT), SystemColor(COLOR_WINDOWTEXT));
    }
    const Layout layout = MakeLayout(window, state);
    const bool showSelection = state.focused || (WindowStyle(window) & ES_NOHIDESEL);
    // One row more than Rows() is tried so that a partly visible last row is drawn too.
    for (int row = 0; row < layout.Rows() + 1; ++row) {
        const int index = state.firstLine + row;
        const int y = int(layout.box.top) + row * layout.lineHeight;
        if (index >= int(layout.lines.size()) || y >= layout.box.bottom) break;
        PaintLine(dc, state, layout, layout.lines[size_t(index)], y, showSelection);
    }
    if (state.focused) {
        const int row = LineOf(layout, state.caret) - state.firstLine;
        const int x = int(layout.box.left) + XOf(layout, state, state.caret) - state.scrollX;
        const int y = int(layout.box.top) + row * layout.lineHeight;
        // The caret is a 1-pixel bar, drawn only when its row is in view and its x falls within
        // the box, with one pixel of slack on the left.
        if (row >= 0 && row < layout.Rows() && x >= layout.box.left - 1 && x <= layout.box.right) {
            FillBox(dc, {x, y, x + 1, std::min<LONG>(y + layout.lineHeight, layout.box.bottom)},
                    SystemColor(COLOR_WINDOWTEXT));
        }
    }
    if (layout.hasBar) state.bar.Paint(dc);
}

LRESULT MouseMessage(HWND window, EditState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A click focuses the field first, whether it lands on the text or the bar.
        SetFocus(window);
        const Layout layout = MakeLayout(window, state);
        if (layout.hasBar && state.bar.Contains(x, y)) {
            // Press gives the new first line; capture is taken only for a thumb drag, so its moves
            // keep reaching the field outside it.
            state.firstLine = state.bar.Press(x, y);
            if (state.bar.Dragging()) SetCapture(window);
            MakeLayout(window, state);
            Redraw(window);
            return 0;
        }
        const size_t position = PositionAtPoint(window, state, x, y);
        if (message == WM_LBUTTONDBLCLK) {
            SelectWordAt(window, state, position);
            return 0;
        }
        // Shift+click keeps the anchor and extends the selection to the click point.
        MoveCaret(window, state, position, (wParam & MK_SHIFT) != 0);
        state.selecting = true;
        // Capture keeps mouse moves and the button release coming while the drag leaves the field.
        SetCapture(window);
        return 0;
    }
    case WM_MOUSEMOVE:
        // A bar drag is checked before a text selection, and only one of them can be going on at a
        // time.
        if (state.bar.Dragging()) {
            state.firstLine = state.bar.Drag(x, y);
            MakeLayout(window, state);
            Redraw(window);
        } else if (state.selecting) {
            MoveCaret(window, state, PositionAtPoint(window, state, x, y), true);
        }
        return 0;
    case WM_LBUTTONUP:
        // Capture is released only when a selection or a bar drag took it.
        if (state.selecting || state.bar.Dragging()) ReleaseCapture();
        state.selecting = false;
        state.bar.Release();
        return 0;
    case WM_MOUSEWHEEL:
        // Integer division drops partial notches: a delta of 60 gives 0 lines.
        if (IsMultiLine(window)) ScrollLines(window, state, -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * WHEEL_LINES);
        return 0;
    default: return 0;
    }
}

// The low word of the result holds how far firstLine actually moved after clamping; the high word
// is TRUE.
LRESULT ScrollMessage(HWND window, EditState& state, int request) {
    const Layout layout = MakeLayout(window, state);
    const int before = state.firstLine;
    switch (request) {
    case SB_LINEUP: ScrollLines(window, state, -1); break;
    case SB_LINEDOWN: ScrollLines(window, state, 1); break;
    case SB_PAGEUP: ScrollLines(window, state, -layout.Rows()); break;
    case SB_PAGEDOWN: ScrollLines(window, state, layout.Rows()); break;
    case SB_TOP: ScrollLines(window, state, -state.firstLine); break;
    // Scrolling by the full line count is clamped by MakeLayout to the last page.
    case SB_BOTTOM: ScrollLines(window, state, int(layout.lines.size())); break;
    default: return 0;
    }
    return MAKELPARAM(state.firstLine - before, TRUE);
}

LRESULT EditMessage(HWND window, EditState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case EM_GETSEL:
        // Either out pointer may be null; the packed result caps each end at 0xFFFF.
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(SelStart(state));
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(SelEnd(state));
        return MAKELPARAM(int(std::min<size_t>(SelStart(state), 0xFFFF)), int(std::min<size_t>(SelEnd(state), 0xFFFF)));
    case EM_SETSEL: {
        const intptr_t start = intptr_t(wParam);
        const intptr_t end = lParam;
        // A start of -1 removes the selection and leaves the caret where it is.
        if (start == -1) {
            state.anchor = state.caret;
        } else {
            const size_t size = state.text.size();
            state.anchor = std::min(size_t(std::max<intptr_t>(start, 0)), size);
            // A negative end selects to the end of the text, so (0, -1) selects everything with
            // the caret at the end.
            state.caret = end < 0 ? size : std::min(size_t(end), size);
        }
        Redraw(window);
        return 0;
    }
    case EM_REPLACESEL:
        // A null string replaces the selection with nothing.
        ReplaceSelection(window, state, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", false);
        return 0;
    case EM_GETLINECOUNT: return LRESULT(MakeLayout(window, state).lines.size());
    case EM_LINEINDEX: {
        const Layout layout = MakeLayout(window, state);
        // A negative wParam means the caret's line; a line past the end gives -1.
        const int line = intptr_t(wParam) < 0 ? LineOf(layout, state.caret) : int(wParam);
        return line < int(layout.lines.size()) ? LRESULT(layout.lines[size_t(line)].start) : -1;
    }
    case EM_LINELENGTH: {
        const Layout layout = MakeLayout(window, state);
        const size_t position = intptr_t(wParam) < 0 ? state.caret : size_t(wParam);
        // This is the length of the shown line that holds the position, not of the position's own
        // line break.
        return LRESULT(layout.lines[size_t(LineOf(layout, position))].length);
    }
    case EM_LINEFROMCHAR: {
        const Layout layout = MakeLayout(window, state);
        return LineOf(layout, intptr_t(wParam) < 0 ? state.caret : size_t(wParam));
    }
    case EM_GETFIRSTVISIBLELINE: return state.firstLine;
    case EM_LINESCROLL:
        if (!IsMultiLine(window)) return FALSE;
        ScrollLines(window, state, int(lParam));
        return TRUE;
    case EM_SCROLL: return IsMultiLine(window) ? ScrollMessage(window, state, int(LOWORD(wParam))) : 0;
    case EM_SCROLLCARET:
        EnsureCaretVisible(window, state);
        Redraw(window);
        return TRUE;
    // A new limit applies only to later typing and pasting; text already longer than it is left as
    // it is.
    case EM_LIMITTEXT: state.limit = wParam == 0 ? NO_LIMIT : size_t(wParam); return 0;
    case EM_GETLIMITTEXT: return LRESULT(state.limit);
    case EM_SETREADONLY: {
        const DWORD style = WindowStyle(window);
        // The style bit is changed directly, and the redraw switches the background between the
        // window and button-face colors.
        SetWindowLongA(window, GWL_STYLE, LONG(wParam ? style | ES_READONLY : style & ~ES_READONLY));
        Redraw(window);
        return TRUE;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // operator[] makes a default state the first time a window sends any message.
    EditState& state = Edits()[IndexFromHandle(window)];
    switch (message) {
    case WM_CREATE:
        state.text = WindowText(window);
        return 0;
    case WM_NCDESTROY:
        Edits().erase(IndexFromHandle(window));
        return 0;
    case WM_PAINT:
        // Painting happens only when a device context arrives in wParam.
        if (wParam) Paint(window, state, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_SIZE:
    case WM_ENABLE:
        Redraw(window);
        return 0;
    case WM_SETTEXT:
        // Setting the text bypasses the limit and the read-only state, resets the caret and
        // scrolling, and notifies with EN_CHANGE.
        state.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        state.caret = state.anchor = 0;
        state.firstLine = 0;
        state.scrollX = 0;
        StoreWindowText(window, state.text);
        NotifyParent(window, EN_CHANGE);
        return TRUE;
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        // The font is kept in every case; a nonzero lParam also redraws.
        if (lParam) Redraw(window);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state.font);
    case WM_GETDLGCODE:
        // A multi-line field asks for all keys, so Enter and Tab reach it instead of the dialog.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (IsMultiLine(window) ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Focus changes redraw because the caret shows only with focus, and the selection shows
        // only with focus or ES_NOHIDESEL.
        state.focused = message == WM_SETFOCUS;
        Redraw(window);
        NotifyParent(window, state.focused ? EN_SETFOCUS : EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN: KeyDown(window, state, int(wParam)); return 0;
    // Only the low byte of wParam is taken as the character.
    case WM_CHAR: Char(window, state, int(uint8_t(wParam))); return 0;
    // Cut and paste messages go through Char, so the read-only and limit rules apply to them as
    // they do to keystrokes.
    case WM_CUT: Char(window, state, 0x18); return 0;
    case WM_COPY: CopySelection(window, state); return 0;
    case WM_PASTE: Char(window, state, 0x16); return 0;
    case WM_CLEAR:
        if (!IsReadOnly(window)) ReplaceSelection(window, state, "", true);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL: return MouseMessage(window, state, message, wParam, lParam);
    case WM_CAPTURECHANGED:
        // Losing capture to another window ends a selection drag and a bar drag as if the button
        // had been released.
        if (GetCapture() != window) {
            state.selecting = false;
            state.bar.Release();
        }
        return 0;
    // Edit messages and everything else go to EditMessage, which hands what it does not handle to
    // DefWindowProcA.
    default: return EditMessage(window, state, message, wParam, lParam);
    }
}

}  // namespace platform::detail
