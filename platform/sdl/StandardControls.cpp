// StandardControls.cpp - registration of the standard control classes and what their
// procedures share: the stored text, the styles and the notifications to the parent.
#include "platform/sdl/StandardControls.h"

#include <mutex>

#include "platform/Controls.h"
#include "platform/Cursor.h"
#include "platform/Window.h"
#include "platform/sdl/WindowSystem.h"

namespace platform::detail {

// Registers the four classes with CS_DBLCLKS through the ordinary RegisterClassA, so they sit in
// the same class table as the program's own. The once flag means repeated CreateWindowExA calls
// register them a single time.
void RegisterStandardControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct Standard {
            const char* name;
            win32::WNDPROC proc;
        } const standards[] = {
            {"BUTTON", &ButtonProc}, {"EDIT", &EditProc}, {"LISTBOX", &ListBoxProc}, {"STATIC", &StaticProc}};
        for (const Standard& standard : standards) {
            win32::WNDCLASSA windowClass{};
            windowClass.style = win32::CS_DBLCLKS;
            windowClass.lpfnWndProc = standard.proc;
            windowClass.lpszClassName = standard.name;
            win32::RegisterClassA(&windowClass);
        }
    });
}

// An unknown handle changes nothing. Marking the canvas dirty makes the picture of the top-level
// window that holds the control redraw with the new text.
void StoreWindowText(win32::HWND window, const std::string& text) {
    WindowSystem& system = WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    WindowRecord* record = system.Find(window);
    if (!record) return;
    record->title = text;
    system.MarkCanvasDirty(window);
}

// Copies the title while the lock is held. An unknown handle gives an empty string.
std::string WindowText(win32::HWND window) {
    WindowSystem& system = WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    WindowRecord* record = system.Find(window);
    return record ? record->title : std::string();
}

// Goes through GetWindowLongA, so the style includes the WS_VISIBLE, WS_MINIMIZE and WS_DISABLED
// bits built from the record's state.
win32::DWORD WindowStyle(win32::HWND window) { return win32::DWORD(win32::GetWindowLongA(window, win32::GWL_STYLE)); }

win32::DWORD WindowExStyle(win32::HWND window) {
    return win32::DWORD(win32::GetWindowLongA(window, win32::GWL_EXSTYLE));
}

// GetParent falls back to the owner, so a window with neither parent nor owner notifies no one.
// The low word of wParam is the id and the high word is the code; lParam carries the control's
// handle index.
void NotifyParent(win32::HWND control, win32::WORD code) {
    win32::HWND parent = win32::GetParent(control);
    if (!parent) return;
    win32::SendMessageA(parent, win32::WM_COMMAND, win32::MAKEWPARAM(win32::GetDlgCtrlID(control), code),
                        win32::LPARAM(win32::IndexFromHandle(control)));
}

}  // namespace platform::detail
