// MessageQueue.h - the message queue of the process: posted and input messages in
// arrival order, then WM_PAINT for windows that need it, then WM_TIMER for due timers
// (only when nothing else waits, one per timer however late it is). The main thread's
// PeekMessageA/GetMessageA turn pending SDL events into messages first.
#pragma once

#include "platform/Win32Types.h"
#include "platform/WindowMessages.h"

namespace win32 {

using UINT_PTR = uintptr_t;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// Timers never fire faster than this, as on Windows.
constexpr UINT USER_TIMER_MINIMUM = 10;

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for a message; returns 0 for WM_QUIT.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// HWND_BROADCAST posts to every top-level window of this process; a null window posts
// a message for the thread, which only PeekMessageA/GetMessageA see.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The same name (compared without case) always gives the same id, from 0xC000 on.
UINT RegisterWindowMessageA(LPCSTR name);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

}  // namespace win32

namespace platform {

// The millisecond clock of message times and timers: GetTickCount (tests drive timers by
// replacing the tick source).
win32::DWORD MessageTime();

}  // namespace platform
