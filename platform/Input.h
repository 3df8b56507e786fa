// Input.h - keyboard and mouse in Windows terms: SDL key and button events become
// WM_KEY*/WM_SYSKEY*/WM_CHAR and mouse messages with virtual-key codes, MK_ flags and
// client coordinates; the key table behind GetKeyState; mouse capture; the cursor
// position (readable from any thread).
#pragma once

#include <cstdint>

#include "platform/Win32Types.h"
#include "platform/WindowMessages.h"

union SDL_Event;

namespace win32 {

struct LASTINPUTINFO {
    UINT cbSize;
    DWORD dwTime;
};

// High bit set while the key is down; GetKeyState's low bit is the toggle state.
SHORT GetAsyncKeyState(int virtualKey);
SHORT GetKeyState(int virtualKey);

HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

BOOL GetCursorPos(POINT* point);
// The tick count of the last input anywhere on the display, as the X server tells it;
// without one, of the last input to our windows.
BOOL GetLastInputInfo(LASTINPUTINFO* info);
// Test hook: later calls answer `*time`; null lets the system answer again.
void SetLastInputTimeForTesting(const DWORD* time);

}  // namespace win32

namespace platform {

// The virtual-key code of an SDL key (keycode and scancode), 0 for keys without one.
// Left and right modifiers fold into VK_SHIFT, VK_CONTROL and VK_MENU as Windows reports
// them in messages.
int VirtualKeyFromSdl(int32_t keycode, int32_t scancode);

// The Windows-1252 byte of a character, 0 when it has none.
uint8_t Windows1252FromCodePoint(char32_t code);

// Turns one SDL input event into queued messages (called by the message pump).
void TranslateInputEvent(const SDL_Event& event);

// Forgets held keys, buttons and capture (tests start from a clean state with it).
void ResetInputState();

}  // namespace platform
