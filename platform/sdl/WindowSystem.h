// WindowSystem.h - the state shared by the window, message, input, cursor and clipboard
// calls: the class and window tables, activation and capture, and the SDL video
// subsystem with the thread that owns it. Internal to platform/.
#pragma once

#include "platform/Backend.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace platform::detail {

struct ClassRecord {
    std::string name;
    win32::WNDPROC proc = nullptr;
    win32::UINT style = 0;
    win32::HCURSOR cursor = nullptr;
    win32::HBRUSH background = nullptr;
};

struct WindowRecord {
    win32::HWND handle = nullptr;
    std::string className;
    win32::WNDPROC proc = nullptr;
    win32::UINT classStyle = 0;
    win32::HCURSOR classCursor = nullptr;
    win32::HBRUSH classBackground = nullptr;
    std::string title;
    win32::DWORD style = 0;
    win32::DWORD exStyle = 0;
    win32::LONG_PTR userData = 0;
    // Client area in screen coordinates; the outer rectangle is the same.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    win32::RECT normalRect{};
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool enabled = true;
    bool needsPaint = false;
    SDL_Window* sdlWindow = nullptr;
    uint32_t sdlId = 0;
    // A child control lies inside its parent's client area (x, y relative to it) and is
    // drawn into the parent's canvas; an owned top-level window stays above its owner.
    win32::HWND parent = nullptr;
    win32::HWND owner = nullptr;
    int controlId = 0;
    // The child that had the keyboard focus when this top-level window was last active.
    win32::HWND focusChild = nullptr;
    // The window's picture must be drawn again (the top-level window of a child).
    bool canvasDirty = false;
    // A close asked for while the window was disabled, handed on once it is enabled.
    bool closePending = false;
    // Shown for the first time and not moved by the window manager yet: x and y are where
    // the client area was asked to stand.
    bool placing = false;
};

// Case-insensitive order for class names, as Windows compares them.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class WindowSystem {
public:
    static WindowSystem& Get();

    // Every table access holds this lock; window procedures are always called without it.
    std::recursive_mutex mutex;
    std::map<std::string, ClassRecord, NoCaseLess> classes;
    // Handles are never reused, so a message queued for a destroyed window cannot reach
    // a newer one.
    std::map<uintptr_t, WindowRecord> windows;
    uintptr_t nextHandle = 1;
    win32::HWND active = nullptr;
    win32::HWND capture = nullptr;
    // The window that takes keys: the active window or one of its children.
    win32::HWND focus = nullptr;
    bool appActive = false;

    WindowRecord* Find(win32::HWND window);
    // Every top-level window's handle, taken under the lock, for calls made after it is
    // released.
    std::vector<win32::HWND> Handles();
    // The children of a window, in creation order (the order of the tab stops).
    std::vector<win32::HWND> Children(win32::HWND parent);
    // The top-level window a window belongs to (itself for a top-level one).
    win32::HWND TopLevelOf(win32::HWND window);
    // The screen position of a window's client area (a child's lies inside its parent's).
    bool ClientOrigin(win32::HWND window, int& x, int& y);
    // Asks for the picture of the window's top-level window to be drawn again.
    void MarkCanvasDirty(win32::HWND window);
    win32::HWND FromSdlId(uint32_t sdlId);
    win32::WNDPROC ProcOf(win32::HWND window);
};

// Starts SDL's video subsystem once, on the main thread only.
bool EnsureVideo();
bool VideoStarted();
// True on the process's first thread, which makes every SDL call.
bool IsMainThread();
// No display to show anything on: the dummy or offscreen driver, no video at all, or a
// process detached from the display it shares with its parent.
bool IsHeadless();
void DetachFromDisplay();
bool IsDetachedFromDisplay();

// Calls the window's procedure (0 when the window is gone).
win32::LRESULT CallProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                        win32::LPARAM lParam);

// Changes which of our windows is active, telling every window of the application when
// the application as a whole gains or loses activation.
void Activate(win32::HWND window);
void SetAppActive(bool active);
// Gives the keyboard focus to a window (a child control or a top-level window): a child
// losing it gets WM_KILLFOCUS, a child gaining it WM_SETFOCUS.
void MoveFocus(win32::HWND window);

// Queue access for the input translation and the window calls.
void PostToQueue(const win32::MSG& msg);
void PostToQueueFront(const win32::MSG& msg);
// Drops the timers and the waiting messages of a destroyed window.
void ForgetWindowMessages(win32::HWND window);

// Text conversions at the SDL boundary: our narrow text is Latin-1, SDL speaks UTF-8.
std::string Latin1ToUtf8(const std::string& text);
std::string Utf8ToLatin1(const std::string& text, char replacement);
std::u32string Utf8ToCodePoints(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace platform::detail
