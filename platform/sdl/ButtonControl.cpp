// ButtonControl.cpp - the "BUTTON" class: push buttons and default push buttons. A
// click (press and release over the button, or Space) tells the parent BN_CLICKED.
#include <map>

#include "platform/Controls.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/sdl/ControlLook.h"
#include "platform/sdl/StandardControls.h"

namespace platform::detail {
namespace {

using namespace win32;

// One per button window, made by the first message it gets and erased at WM_NCDESTROY.
struct ButtonState {
    HFONT font = nullptr;
    bool focused = false;
    bool tracking = false;  // the mouse was pressed on the button and is captured
    bool pushed = false;    // drawn pressed in
    // Space went down while focused; the click waits for its key up.
    bool spaceDown = false;
};

// Allocated and never freed, so the map stays usable even while static objects are being
// destroyed.
std::map<uintptr_t, ButtonState>& Buttons() {
    static auto* buttons = new std::map<uintptr_t, ButtonState>();
    return *buttons;
}

bool Inside(HWND window, LPARAM lParam) {
    RECT client{};
    GetClientRect(window, &client);
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // Coordinates are signed, so a captured mouse left of or above the button counts as outside.
    return x >= 0 && y >= 0 && x < client.right && y < client.bottom;
}

void SetPushed(HWND window, ButtonState& state, bool pushed) {
    // Repaints only on a change, so a stream of mouse moves inside the button asks for no redraw.
    if (state.pushed == pushed) return;
    state.pushed = pushed;
    InvalidateRect(window, nullptr, FALSE);
}

void Paint(HWND window, const ButtonState& state, HDC dc) {
    RECT box{};
    GetClientRect(window, &box);
    // The low four style bits are the button type.
    const bool isDefault = (WindowStyle(window) & 0xF) == BS_DEFPUSHBUTTON;
    FillBox(dc, box, SystemColor(COLOR_BTNFACE));
    // A dark outer frame, then everything else is drawn one pixel inside it.
    if (isDefault || state.focused) {
        Frame(dc, box, SystemColor(COLOR_3DDKSHADOW), SystemColor(COLOR_3DDKSHADOW));
        box = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    }
    if (state.pushed) {
        Frame(dc, box, SystemColor(COLOR_BTNSHADOW), SystemColor(COLOR_BTNSHADOW));
        // The content box moves two pixels from the top-left but one from the bottom-right, so the
        // label shifts down and right while pushed.
        box = {box.left + 2, box.top + 2, box.right - 1, box.bottom - 1};
    } else {
        RaisedEdge(dc, box);
    }
    const std::string text = WindowText(window);
    const FontMeasure& measure = MeasureFont(state.font);
    const int width = TextWidth(measure, text.data(), text.size());
    // Centred: a label 40 wide in a box 100 wide starts 30 from the left.
    const int x = box.left + (box.right - box.left - width) / 2;
    const int y = box.top + (box.bottom - box.top - measure.height) / 2;
    const COLORREF color = IsWindowEnabled(window) ? SystemColor(COLOR_BTNTEXT) : SystemColor(COLOR_GRAYTEXT);
    TextAt(dc, state.font, x, y, text.data(), text.size(), color, box);
    if (state.focused) FocusMark(dc, {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1});
}

void Click(HWND window) { NotifyParent(window, BN_CLICKED); }

}  // namespace

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // operator[] makes a fresh default state for a button seen for the first time.
    ButtonState& state = Buttons()[IndexFromHandle(window)];
    switch (message) {
    case WM_NCDESTROY:
        // The state reference dangles after the erase, so nothing may follow it.
        Buttons().erase(IndexFromHandle(window));
        return 0;
    case WM_PAINT:
        // Paints only when wParam carries a device context.
        if (wParam) Paint(window, state, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        // A nonzero lParam asks for a redraw in the new font.
        if (lParam) InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state.font);
    case WM_GETDLGCODE:
        return DLGC_BUTTON | ((WindowStyle(window) & 0xF) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        state.focused = message == WM_SETFOCUS;
        // Losing focus cancels a Space press without a click; a mouse press under way is left to
        // the capture handling.
        if (!state.focused) state.spaceDown = false;
        if (!state.focused && !state.tracking) SetPushed(window, state, false);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A double click counts as another press, so quick clicks each register.
        SetFocus(window);
        SetCapture(window);
        state.tracking = true;
        SetPushed(window, state, true);
        return 0;
    case WM_MOUSEMOVE:
        if (state.tracking) SetPushed(window, state, Inside(window, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!state.tracking) return 0;
        // Tracking is cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes finds
        // nothing to cancel; a release outside the button ends without a click.
        state.tracking = false;
        const bool clicked = Inside(window, lParam);
        SetPushed(window, state, false);
        ReleaseCapture();
        if (clicked) Click(window);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window taking the capture cancels the press without a click.
        if (state.tracking && GetCapture() != window) {
            state.tracking = false;
            SetPushed(window, state, false);
        }
        return 0;
    case WM_KEYDOWN:
        // Key repeats while Space is held are ignored through spaceDown.
        if (int(wParam) == VK_SPACE && !state.spaceDown) {
            state.spaceDown = true;
            SetPushed(window, state, true);
        }
        return 0;
    case WM_KEYUP:
        if (int(wParam) == VK_SPACE && state.spaceDown) {
            state.spaceDown = false;
            SetPushed(window, state, false);
            // Clicks only on a key up whose key down this button saw while focused.
            Click(window);
        }
        return 0;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace platform::detail
