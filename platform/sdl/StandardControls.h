// StandardControls.h - the standard control classes ("BUTTON", "EDIT", "LISTBOX",
// "STATIC") and the pictures of top-level windows that hold controls. Internal to
// platform/.
#pragma once

#include "platform/Backend.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Win32Types.h"

namespace platform::detail {

// Registers the standard classes once; CreateWindowExA calls it before looking a class up.
void RegisterStandardControls();

// The procedures of the standard classes.
win32::LRESULT ButtonProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::LRESULT EditProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::LRESULT ListBoxProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::LRESULT StaticProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);

// Keeps a window's text in its record (what GetWindowTextA reads) and redraws it.
void StoreWindowText(win32::HWND window, const std::string& text);
std::string WindowText(win32::HWND window);
win32::DWORD WindowStyle(win32::HWND window);
win32::DWORD WindowExStyle(win32::HWND window);

// Tells the parent of a control what happened: WM_COMMAND with the control's id and
// the notification code.
void NotifyParent(win32::HWND control, win32::WORD code);

// Draws every visible top-level window that holds controls and whose picture changed
// (main thread). Each such window's controls paint into its canvas, which is then put
// on its SDL window.
void PaintDirtyCanvases();

// The last picture drawn for a top-level window (0xRRGGBB pixels), for tests; false
// when none was drawn.
bool CanvasOf(win32::HWND window, std::vector<uint32_t>* pixels, int* width, int* height);

}  // namespace platform::detail
