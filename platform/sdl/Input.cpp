// Input.cpp - SDL keyboard, text and mouse events as Windows messages, the key table and
// mouse capture.
#include "platform/Input.h"

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <mutex>

#include "platform/Library.h"
#include "platform/MessageQueue.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "platform/sdl/WindowSystem.h"
#include "platform/x11/XScreenSaver.h"

namespace platform {
namespace {

using win32::HWND;

// Key and button state shared by the event pump and any thread that asks for key state; every read
// and write takes the mutex. down and toggled are indexed by virtual key (0..255), and buttons
// holds the MK_ flags of the mouse buttons now held.
struct InputState {
    std::mutex mutex;
    std::array<bool, 256> down{};
    std::array<bool, 256> toggled{};
    win32::WPARAM buttons = 0;
};

// A function-local static, so the state is built on first use whatever the order of static
// initialization.
InputState& State() {
    static InputState state;
    return state;
}

// Last pointer position in screen coordinates, written by ClientPointIn for motion and button
// events and stamped on every posted message; atomic so readers need no lock.
std::atomic<int32_t> gCursorX{0};
std::atomic<int32_t> gCursorY{0};
// Message time of the last input posted by Post; GetLastInputInfo falls back on it.
std::atomic<win32::DWORD> gLastInputTime{0};

// One row of the lookup tables: an SDL keycode or scancode and the virtual key it becomes.
struct KeyPair {
    int32_t sdl;
    int vk;
};

// Keys whose meaning does not move with the keyboard layout, by keycode.
constexpr KeyPair kKeycodeTable[] = {
    {SDLK_BACKSPACE, win32::VK_BACK},   {SDLK_TAB, win32::VK_TAB},          {SDLK_RETURN, win32::VK_RETURN},
    {SDLK_ESCAPE, win32::VK_ESCAPE},    {SDLK_SPACE, win32::VK_SPACE},      {SDLK_PAUSE, win32::VK_PAUSE},
    {SDLK_CAPSLOCK, win32::VK_CAPITAL}, {SDLK_PAGEUP, win32::VK_PRIOR},     {SDLK_PAGEDOWN, win32::VK_NEXT},
    {SDLK_END, win32::VK_END},          {SDLK_HOME, win32::VK_HOME},        {SDLK_LEFT, win32::VK_LEFT},
    {SDLK_UP, win32::VK_UP},            {SDLK_RIGHT, win32::VK_RIGHT},      {SDLK_DOWN, win32::VK_DOWN},
    {SDLK_PRINTSCREEN, win32::VK_SNAPSHOT}, {SDLK_INSERT, win32::VK_INSERT}, {SDLK_DELETE, win32::VK_DELETE},
    {SDLK_HELP, win32::VK_HELP},        {SDLK_LGUI, win32::VK_LWIN},        {SDLK_RGUI, win32::VK_RWIN},
    {SDLK_APPLICATION, win32::VK_APPS}, {SDLK_NUMLOCKCLEAR, win32::VK_NUMLOCK},
    {SDLK_SCROLLLOCK, win32::VK_SCROLL},
    {SDLK_LSHIFT, win32::VK_SHIFT},     {SDLK_RSHIFT, win32::VK_SHIFT},
    {SDLK_LCTRL, win32::VK_CONTROL},    {SDLK_RCTRL, win32::VK_CONTROL},
    {SDLK_LALT, win32::VK_MENU},        {SDLK_RALT, win32::VK_MENU},
    {SDLK_KP_MULTIPLY, win32::VK_MULTIPLY}, {SDLK_KP_PLUS, win32::VK_ADD},
    {SDLK_KP_MINUS, win32::VK_SUBTRACT},    {SDLK_KP_PERIOD, win32::VK_DECIMAL},
    {SDLK_KP_DIVIDE, win32::VK_DIVIDE},     {SDLK_KP_ENTER, win32::VK_RETURN},
};

// Punctuation keys by position, as the US layout names them.
constexpr KeyPair kScancodeTable[] = {
    {SDL_SCANCODE_SEMICOLON, win32::VK_OEM_1},   {SDL_SCANCODE_EQUALS, win32::VK_OEM_PLUS},
    {SDL_SCANCODE_COMMA, win32::VK_OEM_COMMA},   {SDL_SCANCODE_MINUS, win32::VK_OEM_MINUS},
    {SDL_SCANCODE_PERIOD, win32::VK_OEM_PERIOD}, {SDL_SCANCODE_SLASH, win32::VK_OEM_2},
    {SDL_SCANCODE_GRAVE, win32::VK_OEM_3},       {SDL_SCANCODE_LEFTBRACKET, win32::VK_OEM_4},
    {SDL_SCANCODE_BACKSLASH, win32::VK_OEM_5},   {SDL_SCANCODE_RIGHTBRACKET, win32::VK_OEM_6},
    {SDL_SCANCODE_APOSTROPHE, win32::VK_OEM_7},  {SDL_SCANCODE_NONUSBACKSLASH, win32::VK_OEM_102},
};

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unused positions.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The left or right twin of a folded modifier, kept in the key table too.
int SidedKey(int32_t keycode) {
    // Only the six modifier keycodes have a sided twin; any other key gives 0, which TranslateKey
    // reads as no twin to update.
    switch (keycode) {
    case SDLK_LSHIFT: return win32::VK_LSHIFT;
    case SDLK_RSHIFT: return win32::VK_RSHIFT;
    case SDLK_LCTRL: return win32::VK_LCONTROL;
    case SDLK_RCTRL: return win32::VK_RCONTROL;
    case SDLK_LALT: return win32::VK_LMENU;
    case SDLK_RALT: return win32::VK_RMENU;
    default: return 0;
    }
}

// Decides the extended-key bit (bit 24) of a key message's lParam. Navigation and editing keys
// qualify by virtual key; right Control, right Alt and keypad Enter share a virtual key with an
// unextended key, so they are told apart by keycode.
bool IsExtendedKey(int vk, int32_t keycode) {
    switch (vk) {
    case win32::VK_PRIOR: case win32::VK_NEXT: case win32::VK_END: case win32::VK_HOME:
    case win32::VK_LEFT: case win32::VK_UP: case win32::VK_RIGHT: case win32::VK_DOWN:
    case win32::VK_INSERT: case win32::VK_DELETE: case win32::VK_DIVIDE: case win32::VK_NUMLOCK:
        return true;
    default:
        return keycode == SDLK_RCTRL || keycode == SDLK_RALT || keycode == SDLK_KP_ENTER;
    }
}

// Masking to 0..255 lets any int index the 256-entry table; for example 0x141 reads entry 0x41.
bool KeyDown(int vk) {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().down[size_t(vk & 0xFF)];
}

// The wParam of a mouse message: the held buttons plus MK_SHIFT and MK_CONTROL from the folded
// modifier entries, which either side of the key sets.
win32::WPARAM MouseKeyFlags() {
    std::lock_guard<std::mutex> lock(State().mutex);
    win32::WPARAM flags = State().buttons;
    if (State().down[win32::VK_SHIFT]) flags |= win32::MK_SHIFT;
    if (State().down[win32::VK_CONTROL]) flags |= win32::MK_CONTROL;
    return flags;
}

// Whether a window takes input: it and every window it lies in are enabled.
bool TakesInput(detail::WindowSystem& system, HWND window) {
    // An unknown handle, null included, takes no input; the walk then follows parent links to the
    // top-level window and fails at the first disabled one.
    detail::WindowRecord* record = system.Find(window);
    if (!record) return false;
    while (record) {
        if (!record->enabled) return false;
        record = record->parent ? system.Find(record->parent) : nullptr;
    }
    return true;
}

// The innermost visible child of a window under a point in its client area; the window
// itself when no child is there.
HWND ChildAt(detail::WindowSystem& system, HWND window, int x, int y) {
    // Children are tried in the order Children gives them and the first visible one containing the
    // point wins; the point is made relative to it before descending, so (50,40) over a child at
    // (30,20) becomes (20,10) inside it.
    for (HWND child : system.Children(window)) {
        detail::WindowRecord* record = system.Find(child);
        if (!record || !record->visible) continue;
        if (x < record->x || y < record->y || x >= record->x + record->width || y >= record->y + record->height) continue;
        return ChildAt(system, child, x - record->x, y - record->y);
    }
    return window;
}

// The window that input from an SDL window goes to; disabled windows get none. Mouse
// input goes to the control under the pointer unless the mouse is captured.
HWND InputWindow(uint32_t sdlId, bool useCapture, int x = -1, int y = -1) {
    detail::WindowSystem& system = detail::WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    // While captured, mouse input goes to the capturing window whatever SDL window it came from;
    // otherwise to the window with this SDL id, and failing that to the active window.
    HWND window = useCapture && system.capture ? system.capture : system.FromSdlId(sdlId);
    if (!window) window = system.active;
    // Descends to a child only without capture and with a non-negative point, so the default -1
    // coordinates keep the top-level window, as TranslateWheel uses.
    if (useCapture && !system.capture && window && x >= 0 && y >= 0) window = ChildAt(system, window, x, y);
    return TakesInput(system, window) ? window : nullptr;
}

// The window that keys from an SDL window go to: the control with the focus when it lies
// in that window, else the window itself.
HWND KeyWindow(uint32_t sdlId) {
    detail::WindowSystem& system = detail::WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    HWND window = system.FromSdlId(sdlId);
    if (!window) window = system.active;
    // The focus is used only when it still exists and lies in this top-level window; focus
    // elsewhere leaves keys with this window.
    if (system.focus && system.Find(system.focus) && system.TopLevelOf(system.focus) == window) window = system.focus;
    return TakesInput(system, window) ? window : nullptr;
}

// Screen position of a point given in an SDL window's client coordinates.
win32::POINT ScreenPoint(uint32_t sdlId, int x, int y) {
    detail::WindowSystem& system = detail::WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    detail::WindowRecord* record = system.Find(system.FromSdlId(sdlId));
    // A point from an unknown SDL window is returned unchanged.
    if (!record) return {x, y};
    return {record->x + x, record->y + y};
}

// Windows asks the window under the mouse for its cursor before each mouse message,
// except while the mouse is captured.
void AskForCursor(HWND window, win32::UINT mouseMessage) {
    // Skipped while any window holds the capture, since the capturing window then gets the input
    // whatever lies under the pointer.
    if (win32::GetCapture()) return;
    // wParam carries the window's handle index; lParam puts HTCLIENT in the low word and the mouse
    // message in the high word.
    detail::CallProc(window, win32::WM_SETCURSOR, win32::WPARAM(win32::IndexFromHandle(window)),
                     win32::MAKELPARAM(win32::HTCLIENT, int(mouseMessage)));
}

// Input is queued, never called directly, stamped with the current message time and last known
// cursor position, and counted as user input for GetLastInputInfo.
void Post(HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
    win32::POINT cursor{gCursorX.load(), gCursorY.load()};
    detail::PostToQueue({window, message, wParam, lParam, MessageTime(), cursor});
    gLastInputTime.store(MessageTime());
}

void TranslateKey(const SDL_KeyboardEvent& event) {
    // Keys with no virtual key are dropped before any state changes.
    const int vk = VirtualKeyFromSdl(event.keysym.sym, event.keysym.scancode);
    if (vk == 0) return;
    const bool down = event.type == SDL_KEYDOWN;
    bool wasDown = false;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        // The previous state is kept so a repeat SDL does not flag still gets the previous-state
        // bit below.
        wasDown = State().down[size_t(vk)];
        State().down[size_t(vk)] = down;
        if (int sided = SidedKey(event.keysym.sym)) State().down[size_t(sided)] = down;
        // The toggle flips only on a fresh press, so a held key flips it once; GetKeyState reports
        // it in bit 0.
        if (down && !event.repeat) State().toggled[size_t(vk)] = !State().toggled[size_t(vk)];
    }
    // The table above is updated even when no window takes the key, so key queries stay right
    // while a window is disabled.
    HWND window = KeyWindow(event.windowID);
    if (!window) return;
    // Either the event's modifier bits or the key table may show the modifier; one is enough.
    const bool alt = (event.keysym.mod & KMOD_ALT) != 0 || KeyDown(win32::VK_MENU);
    const bool ctrl = (event.keysym.mod & KMOD_CTRL) != 0 || KeyDown(win32::VK_CONTROL);
    // Alt combinations, Alt itself and F10 are system keys; Control with Alt is not.
    const bool system = !ctrl && (alt || vk == win32::VK_MENU || vk == win32::VK_F10);
    // Repeat count 1 in bits 0..15 and the scancode's low byte in bits 16..23. For an Alt+F4
    // press, F4 is not extended, alt and system add bit 29, and bits 30 and 31 stay clear.
    uint32_t lParam = 1u | (uint32_t(event.keysym.scancode & 0xFF) << 16);
    if (IsExtendedKey(vk, event.keysym.sym)) lParam |= 1u << 24;
    if (alt && system) lParam |= 1u << 29;
    // Bit 30 (previous state) is set on every release, on repeats and when the table already had
    // the key down; bit 31 (transition) only on release.
    if (!down || event.repeat || wasDown) lParam |= 1u << 30;
    if (!down) lParam |= 1u << 31;
    // An Alt+F4 press gives WM_SYSKEYDOWN; Ctrl+Alt+F4 gives WM_KEYDOWN, because Control cancels
    // system.
    const win32::UINT message = down ? (system ? win32::WM_SYSKEYDOWN : win32::WM_KEYDOWN)
                                     : (system ? win32::WM_SYSKEYUP : win32::WM_KEYUP);
    Post(window, message, win32::WPARAM(vk), win32::LPARAM(lParam));
}

void TranslateText(const SDL_TextInputEvent& event) {
    HWND window = KeyWindow(event.windowID);
    if (!window) return;
    // Text typed under Alt without Control becomes WM_SYSCHAR, matching the system test in
    // TranslateKey.
    const bool system = KeyDown(win32::VK_MENU) && !KeyDown(win32::VK_CONTROL);
    // Each code point is posted as one Windows-1252 byte; a code point with no byte there gives 0
    // and is skipped. For example U+00E9 posts 0xE9, while a code point above 0xFF that is not in
    // the table posts nothing.
    for (char32_t code : detail::Utf8ToCodePoints(event.text)) {
        const uint8_t byte = Windows1252FromCodePoint(code);
        if (byte == 0) continue;
        Post(window, system ? win32::WM_SYSCHAR : win32::WM_CHAR, byte, 1);
    }
}

// Client coordinates of the event in the target window (the capture may differ).
win32::LPARAM ClientPointIn(HWND window, uint32_t sdlId, int x, int y) {
    // Records the screen point as the new cursor position too, so GetCursorPos and later Post
    // stamps follow motion and clicks.
    win32::POINT point = ScreenPoint(sdlId, x, y);
    gCursorX.store(point.x);
    gCursorY.store(point.y);
    // Converting against the target window, not the SDL window, gives coordinates relative to a
    // capturing window or a child control.
    win32::ScreenToClient(window, &point);
    return win32::MAKELPARAM(point.x, point.y);
}

void TranslateMotion(const SDL_MouseMotionEvent& event) {
    HWND window = InputWindow(event.windowID, true, event.x, event.y);
    const win32::LPARAM lParam = window ? ClientPointIn(window, event.windowID, event.x, event.y) : 0;
    if (!window) return;
    AskForCursor(window, win32::WM_MOUSEMOVE);
    // The flags are read from the state table as it stands after this event.
    Post(window, win32::WM_MOUSEMOVE, MouseKeyFlags(), lParam);
}

// One mouse button's MK_ flag, virtual key and down, up and double-click messages, filled by
// ButtonInfo.
struct ButtonMessages {
    win32::WPARAM flag;
    int vk;
    win32::UINT down, up, doubleClick;
};

// Only left, right and middle are known; other buttons return false and their events are dropped.
bool ButtonInfo(uint8_t button, ButtonMessages& out) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        out = {win32::MK_LBUTTON, win32::VK_LBUTTON, win32::WM_LBUTTONDOWN, win32::WM_LBUTTONUP, win32::WM_LBUTTONDBLCLK};
        return true;
    case SDL_BUTTON_RIGHT:
        out = {win32::MK_RBUTTON, win32::VK_RBUTTON, win32::WM_RBUTTONDOWN, win32::WM_RBUTTONUP, win32::WM_RBUTTONDBLCLK};
        return true;
    case SDL_BUTTON_MIDDLE:
        out = {win32::MK_MBUTTON, win32::VK_MBUTTON, win32::WM_MBUTTONDOWN, win32::WM_MBUTTONUP, win32::WM_MBUTTONDBLCLK};
        return true;
    default:
        return false;
    }
}

// An unknown window, or one whose class lacks CS_DBLCLKS, gets plain presses instead of double
// clicks.
bool WantsDoubleClicks(HWND window) {
    detail::WindowSystem& system = detail::WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    detail::WindowRecord* record = system.Find(window);
    return record && (record->classStyle & win32::CS_DBLCLKS);
}

void TranslateButton(const SDL_MouseButtonEvent& event) {
    ButtonMessages info{};
    if (!ButtonInfo(event.button, info)) return;
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        // State changes before the target is chosen, so the posted flags include this button on
        // press and exclude it on release.
        if (down) State().buttons |= info.flag;
        else State().buttons &= ~info.flag;
        State().down[size_t(info.vk)] = down;
    }
    HWND window = InputWindow(event.windowID, true, event.x, event.y);
    const win32::LPARAM lParam = window ? ClientPointIn(window, event.windowID, event.x, event.y) : 0;
    if (!window) return;
    win32::UINT message = info.up;
    if (down) {
        // SDL counts clicks in a row: the second, fourth, ... of them are double clicks.
        const bool second = event.clicks > 0 && event.clicks % 2 == 0;
        // Clicks 1, 2, 3, 4 give down, double click, down, double click; the cursor query below
        // names whichever message is posted.
        message = second && WantsDoubleClicks(window) ? info.doubleClick : info.down;
        // Only presses ask for the cursor; releases do not.
        AskForCursor(window, message);
    }
    Post(window, message, MouseKeyFlags(), lParam);
}

void TranslateWheel(const SDL_MouseWheelEvent& event) {
    int steps = event.y;
    // Undoing the flip keeps one sign convention for steps whatever the system's scroll setting.
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
    if (steps == 0) return;
    // The wheel turns the control under the pointer, else the one with the focus.
    HWND window = KeyWindow(event.windowID);
    // The last screen position recorded by motion or button events; the wheel event's own fields
    // are not used for it.
    win32::POINT pointer{gCursorX.load(), gCursorY.load()};
    // Finds the top-level window without descending, then, with the pointer in its client
    // coordinates, the control under it; only a child other than the top-level window replaces the
    // focus window.
    HWND top = InputWindow(event.windowID, false);
    if (top && win32::ScreenToClient(top, &pointer)) {
        HWND under = InputWindow(event.windowID, true, pointer.x, pointer.y);
        if (under && under != top) window = under;
    }
    if (!window) return;
    // The high word holds the signed delta: one notch forward gives 1 * WHEEL_DELTA = 120, two
    // back give -240.
    const win32::WPARAM wParam = win32::MAKEWPARAM(int(MouseKeyFlags()), steps * win32::WHEEL_DELTA);
    // lParam carries the pointer in screen coordinates.
    Post(window, win32::WM_MOUSEWHEEL, wParam, win32::MAKELPARAM(gCursorX.load(), gCursorY.load()));
}

}  // namespace

// Letters and digits give their ASCII codes, F1..F24 consecutive VK_F codes (F13 gives VK_F1 +
// 12), keypad digits VK_NUMPAD0..9. Then come fixed keys by keycode, punctuation by scancode, and
// letters by scancode; anything else gives 0.
int VirtualKeyFromSdl(int32_t keycode, int32_t scancode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return win32::VK_F1 + (keycode - SDLK_F1);
    if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return win32::VK_F1 + 12 + (keycode - SDLK_F13);
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) return win32::VK_NUMPAD0 + 1 + (keycode - SDLK_KP_1);
    if (keycode == SDLK_KP_0) return win32::VK_NUMPAD0;
    // The keycode table is searched before the scancode table, so a key both could match takes its
    // keycode meaning.
    for (const KeyPair& pair : kKeycodeTable) {
        if (pair.sdl == keycode) return pair.vk;
    }
    for (const KeyPair& pair : kScancodeTable) {
        if (pair.sdl == scancode) return pair.vk;
    }
    // A letter key of another layout still types a letter: go by its position.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    return 0;
}

uint8_t Windows1252FromCodePoint(char32_t code) {
    // ASCII and 0xA0..0xFF pass through unchanged, since Windows-1252 shares them with Unicode.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return uint8_t(code);
    // Only bytes 0x80..0x9F are looked up: the match's table index plus 0x80 is the byte, and no
    // match gives 0.
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252High[i] != 0 && kWindows1252High[i] == code) return uint8_t(0x80 + i);
    }
    return 0;
}

// Non-input events fall through untouched.
void TranslateInputEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(event.text);
        break;
    case SDL_MOUSEMOTION:
        TranslateMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel);
        break;
    default:
        break;
    }
}

// Clears held keys, toggles and buttons, then drops the capture after the state lock is released;
// WM_CAPTURECHANGED's handler may query key state, and this mutex is not recursive.
void ResetInputState() {
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().down.fill(false);
        State().toggled.fill(false);
        State().buttons = 0;
    }
    win32::ReleaseCapture();
}

}  // namespace platform

namespace win32 {

// Only bit 15 is ever set; toggle state comes from GetKeyState.
SHORT GetAsyncKeyState(int virtualKey) {
    return platform::KeyDown(virtualKey) ? SHORT(0x8000) : SHORT(0);
}

// Bit 15 for held, bit 0 for toggled: Caps Lock held after an odd number of presses gives 0x8001.
SHORT GetKeyState(int virtualKey) {
    auto& state = platform::State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const size_t index = size_t(virtualKey & 0xFF);
    return SHORT((state.down[index] ? 0x8000 : 0) | (state.toggled[index] ? 1 : 0));
}

HWND SetCapture(HWND window) {
    auto& system = platform::detail::WindowSystem::Get();
    HWND previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(system.mutex);
        // An unknown window is refused and null returned, leaving the capture unchanged.
        if (!system.Find(window)) return nullptr;
        previous = system.capture;
        system.capture = window;
    }
    // SDL's own capture changes only on the main thread once video has started; elsewhere only the
    // record changes. The old holder's procedure runs after the lock is dropped.
    if (platform::detail::IsMainThread() && platform::detail::VideoStarted()) SDL_CaptureMouse(SDL_TRUE);
    // The old holder hears WM_CAPTURECHANGED only when the capture moves to a different window.
    if (previous && previous != window) platform::detail::CallProc(previous, WM_CAPTURECHANGED, 0, 0);
    return previous;
}

BOOL ReleaseCapture() {
    auto& system = platform::detail::WindowSystem::Get();
    HWND previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(system.mutex);
        previous = system.capture;
        system.capture = nullptr;
    }
    if (platform::detail::IsMainThread() && platform::detail::VideoStarted()) SDL_CaptureMouse(SDL_FALSE);
    if (previous) platform::detail::CallProc(previous, WM_CAPTURECHANGED, 0, 0);
    // Succeeds even when nothing held the capture.
    return TRUE;
}

HWND GetCapture() {
    auto& system = platform::detail::WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    return system.capture;
}

// Returns the last position seen by motion and button events, not a fresh query.
BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    point->x = platform::gCursorX.load();
    point->y = platform::gCursorY.load();
    return TRUE;
}

namespace {
std::atomic<bool> gLastInputInjected{false};
std::atomic<DWORD> gInjectedLastInput{0};
}  // namespace

// A non-null time overrides GetLastInputInfo until called with null; the value is stored before
// the flag is raised.
void SetLastInputTimeForTesting(const DWORD* time) {
    if (time != nullptr) gInjectedLastInput.store(*time);
    gLastInputInjected.store(time != nullptr);
}

BOOL GetLastInputInfo(LASTINPUTINFO* info) {
    if (!info) return FALSE;
    if (gLastInputInjected.load()) {
        info->dwTime = gInjectedLastInput.load();
        return TRUE;
    }
    // The X server sees the input of every program on the display, as the system's own
    // answer would; without it only our windows' input counts.
    platform::detail::XScreenSaverAnswers answers;
    if (platform::detail::QueryXScreenSaver(&answers) && answers.idleKnown) {
        // Tick count minus idle time: tick 50000 with 2000 ms idle gives 48000; DWORD arithmetic
        // wraps like the tick count.
        info->dwTime = GetTickCount() - answers.idleMs;
        return TRUE;
    }
    // Falls back on the time of the last input posted to this program's windows.
    info->dwTime = platform::gLastInputTime.load();
    return TRUE;
}

// The window system's library is part of every process, so it is registered loaded.
const bool gUser32Loaded = [] {
    // Registers GetLastInputInfo as an export of "user32.dll" and loads it during static
    // initialization; the flag records whether the load succeeded.
    RegisterModule("user32.dll", {{"GetLastInputInfo", ToFarProc(&GetLastInputInfo)}});
    return LoadLibraryA("user32.dll") != nullptr;
}();

}  // namespace win32
