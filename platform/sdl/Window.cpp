// Window.cpp - window classes and top-level windows over SDL windows.
#include "platform/Window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Controls.h"
#include "platform/sdl/ScreenPresenter.h"
#include "platform/sdl/StandardControls.h"
#include "platform/sdl/WindowSystem.h"

namespace win32 {
namespace {

using platform::detail::CallProc;
using platform::detail::WindowRecord;
using platform::detail::WindowSystem;

// All window state is guarded by the WindowSystem's recursive mutex. It must be recursive because,
// for example, SetWindowLongPtrA calls GetWindowLongPtrA while holding it.
std::recursive_mutex& TableLock() { return WindowSystem::Get().mutex; }

// A window is a child only if it has a parent. A window with just an owner counts as top-level.
bool IsChild(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    return record && record->parent;
}

// Shows or hides a child control: it has no SDL window, its parent's picture changes.
BOOL ShowChild(HWND window, int command) {
    bool wasVisible = false;
    {
        std::lock_guard<std::recursive_mutex> lock(TableLock());
        WindowRecord* record = WindowSystem::Get().Find(window);
        if (!record) return FALSE;
        wasVisible = record->visible;
        record->visible = command != SW_HIDE;
        // The canvas is marked dirty even when the visibility did not change.
        WindowSystem::Get().MarkCanvasDirty(window);
    }
    // WM_SHOWWINDOW is sent only on a real change, and after the lock is released so the procedure
    // can call back in.
    if (wasVisible != (command != SW_HIDE)) CallProc(window, WM_SHOWWINDOW, command != SW_HIDE ? 1 : 0, 0);
    // Hiding the focused control moves focus to its parent.
    if (command == SW_HIDE && GetFocus() == window) platform::detail::MoveFocus(GetParent(window));
    // Returns the previous visibility, as ShowWindow does.
    return wasVisible ? TRUE : FALSE;
}

// No top-level window is made larger than this a side, whatever the displays say: the
// bound while the video is not running, or when it names no display.
constexpr int MAX_WINDOW_SIDE = 16384;

// A top-level window no larger than the largest display shows, in its desktop mode or
// its largest mode: a window past that would only hold pixels no one can see, and a
// dialog template or a caller's size could otherwise ask for gigabytes of them.
void LimitToDisplays(int& width, int& height) {
    int widest = 0, tallest = 0;
    // Without running video there are no displays to check, so the fixed bound applies.
    const int displays = platform::detail::VideoStarted() ? SDL_GetNumVideoDisplays() : 0;
    for (int display = 0; display < displays; ++display) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
            widest = std::max(widest, mode.w);
            tallest = std::max(tallest, mode.h);
        }
        // SDL lists the largest mode of a display first, so mode 0 covers modes larger than the
        // desktop.
        if (SDL_GetDisplayMode(display, 0, &mode) == 0) {
            widest = std::max(widest, mode.w);
            tallest = std::max(tallest, mode.h);
        }
    }
    // With displays of 1920x1080 and 2560x1440, a request for 5000x5000 becomes 2560x1440. With no
    // display found, it becomes 16384x16384.
    if (widest <= 0 || tallest <= 0) widest = tallest = MAX_WINDOW_SIDE;
    width = std::min({width, widest, MAX_WINDOW_SIDE});
    height = std::min({height, tallest, MAX_WINDOW_SIDE});
}

// A window gets an SDL window only if both sides are positive and it is not a plain child. The
// mask test is false only when WS_CHILD is the one bit set among the three, so WS_CHILD|WS_POPUP
// still gets one.
bool HasSdlWindow(DWORD style, int width, int height) {
    // Helper windows made with no style and no size carry data only.
    return width > 0 && height > 0 && (style & (WS_POPUP | WS_CAPTION | WS_CHILD)) != WS_CHILD;
}

SDL_Window* MakeSdlWindow(const WindowRecord& record) {
    if (!platform::detail::EnsureVideo()) return nullptr;
    // SDL windows start hidden; ShowWindow reveals them.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // WS_CAPTION is two bits, so a popup with only one of them set is also borderless.
    if ((record.style & WS_CAPTION) != WS_CAPTION && (record.style & WS_POPUP)) flags |= SDL_WINDOW_BORDERLESS;
    if (record.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (record.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // CW_USEDEFAULT lets SDL choose the position.
    const int x = record.x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : record.x;
    const int y = record.y == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : record.y;
    // Titles are kept as Latin-1 and converted because SDL takes UTF-8.
    const std::string title = platform::detail::Latin1ToUtf8(record.title);
    return SDL_CreateWindow(title.c_str(), x, y, record.width, record.height, flags);
}

// Copies the fields while the lock is held and calls the procedure after releasing it, so the
// procedure may call back in. WM_SIZE is sent before WM_MOVE.
void SendMoveAndSize(HWND window) {
    int x = 0, y = 0, width = 0, height = 0;
    bool minimized = false;
    {
        std::lock_guard<std::recursive_mutex> lock(TableLock());
        WindowRecord* record = WindowSystem::Get().Find(window);
        if (!record) return;
        x = record->x;
        y = record->y;
        width = record->width;
        height = record->height;
        minimized = record->minimized;
    }
    CallProc(window, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(width, height));
    CallProc(window, WM_MOVE, 0, MAKELPARAM(x, y));
}

// Reads back where the window manager put an SDL window.
void SyncPosition(WindowRecord& record) {
    if (!record.sdlWindow) return;
    SDL_GetWindowPosition(record.sdlWindow, &record.x, &record.y);
}

// normalRect changes only while the window is restored, so GetWindowPlacement reports the last
// restored rectangle.
void RememberNormal(WindowRecord& record) {
    if (record.minimized || record.maximized) return;
    record.normalRect = {record.x, record.y, record.x + record.width, record.y + record.height};
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    WindowSystem& system = WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    const std::string name = windowClass->lpszClassName;
    // Registering a name that already exists fails with 0.
    if (system.classes.count(name)) return 0;
    system.classes[name] = {name, windowClass->lpfnWndProc, windowClass->style, windowClass->hCursor,
                            windowClass->hbrBackground};
    // The atom is 0xC000 plus the table size after insertion; it is 0xC005 if four classes were
    // already registered. Unregistering shrinks the table, so atoms can repeat.
    return ATOM(0xC000 + system.classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (!className) return FALSE;
    WindowSystem& system = WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    // Windows already created keep the procedure copied into their record.
    return system.classes.erase(className) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!className) return nullptr;
    // The standard classes are registered on first use, before the class lookup.
    platform::detail::RegisterStandardControls();
    WindowSystem& system = WindowSystem::Get();
    WindowRecord record;
    // WS_CHILD with a parent that is not a window fails. WS_CHILD with no parent at all makes a
    // top-level window.
    const bool child = (style & WS_CHILD) && parent && IsWindow(parent);
    if ((style & WS_CHILD) && !child && parent) return nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(system.mutex);
        auto found = system.classes.find(className);
        if (found == system.classes.end()) return nullptr;
        record.className = found->second.name;
        record.proc = found->second.proc;
        record.classStyle = found->second.style;
        record.classCursor = found->second.cursor;
        record.classBackground = found->second.background;
    }
    record.title = windowName ? windowName : "";
    // WS_VISIBLE is removed here. ShowWindow at the end sets visibility after WM_CREATE.
    record.style = style & ~WS_VISIBLE;
    record.exStyle = exStyle;
    record.x = x;
    record.y = y;
    // CW_USEDEFAULT sizes become 640x480, and negative sizes become 0.
    record.width = std::max(width == CW_USEDEFAULT ? 640 : width, 0);
    record.height = std::max(height == CW_USEDEFAULT ? 480 : height, 0);
    record.enabled = (style & WS_DISABLED) == 0;
    if (child) {
        record.parent = parent;
        // For a child, the menu argument carries the control id.
        record.controlId = int(IndexFromHandle(menu));
    } else if (parent && IsWindow(parent)) {
        // An owned window records the top-level window of the parent it was given as its owner.
        record.owner = WindowSystem::Get().TopLevelOf(parent);
    }
    if (!child) {
        // A window that will be shown starts the video, so that the displays set its bound.
        if (HasSdlWindow(style, record.width, record.height)) platform::detail::EnsureVideo();
        // Only top-level windows are limited to the displays, and the limit applies before any SDL
        // window is made.
        LimitToDisplays(record.width, record.height);
    }
    if (child) {
        if (record.x == CW_USEDEFAULT) record.x = 0;
        if (record.y == CW_USEDEFAULT) record.y = 0;
    } else if (HasSdlWindow(style, record.width, record.height)) {
        record.sdlWindow = MakeSdlWindow(record);
        // If SDL fails, nothing is added to the table and the call returns null.
        if (!record.sdlWindow) return nullptr;
        record.sdlId = SDL_GetWindowID(record.sdlWindow);
        SyncPosition(record);
    } else {
        if (record.x == CW_USEDEFAULT) record.x = 0;
        if (record.y == CW_USEDEFAULT) record.y = 0;
    }
    RememberNormal(record);
    HWND window = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(system.mutex);
        // The record is copied into the table under a new handle. Later changes must go through
        // Find, not through this local copy.
        window = HandleFromIndex<HWND>(system.nextHandle++);
        record.handle = window;
        system.windows[IndexFromHandle(window)] = record;
    }
    // The CREATESTRUCTA carries the size after clamping but the original style, including
    // WS_VISIBLE.
    CREATESTRUCTA create{param, instance, menu, parent, record.height, record.width, record.y, record.x,
                         LONG(style), windowName, className, exStyle};
    // A procedure that answers -1 to WM_CREATE gets its window destroyed, and the call returns
    // null.
    if (CallProc(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
    // A new child makes its top-level picture redraw.
    if (child) WindowSystem::Get().MarkCanvasDirty(window);
    return window;
}

// Children and owned windows are collected under the lock. Then the window gets WM_DESTROY, each
// dependent is destroyed recursively, and WM_NCDESTROY comes last.
BOOL DestroyWindow(HWND window) {
    WindowSystem& system = WindowSystem::Get();
    std::vector<HWND> dependents;
    HWND parent = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(system.mutex);
        WindowRecord* record = system.Find(window);
        if (!record) return FALSE;
        parent = record->parent;
        for (auto& entry : system.windows) {
            if (entry.second.parent == window || entry.second.owner == window) dependents.push_back(entry.second.handle);
        }
    }
    CallProc(window, WM_DESTROY, 0, 0);
    for (HWND dependent : dependents) DestroyWindow(dependent);
    CallProc(window, WM_NCDESTROY, 0, 0);
    SDL_Window* sdlWindow = nullptr;
    bool wasActive = false;
    {
        std::lock_guard<std::recursive_mutex> lock(system.mutex);
        WindowRecord* record = system.Find(window);
        // If a procedure already destroyed the window during those messages, the call still
        // reports success.
        if (!record) return TRUE;
        sdlWindow = record->sdlWindow;
        system.windows.erase(IndexFromHandle(window));
        if (system.capture == window) system.capture = nullptr;
        // Focus held by the destroyed window moves to its parent's top-level window, or to none.
        if (system.focus == window) system.focus = parent ? system.TopLevelOf(parent) : nullptr;
        wasActive = system.active == window;
        if (wasActive) system.active = nullptr;
        if (parent) system.MarkCanvasDirty(parent);
    }
    // After the lock is released, queued messages are dropped, and the presentation is dropped
    // before its SDL window is destroyed.
    platform::detail::ForgetWindowMessages(window);
    if (sdlWindow) platform::detail::DropPresentation(sdlWindow);
    if (sdlWindow) SDL_DestroyWindow(sdlWindow);
    if (wasActive) platform::detail::SetAppActive(false);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    return WindowSystem::Get().Find(window) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
    // Children have no SDL window and take the simpler path in ShowChild.
    if (IsChild(window)) return ShowChild(window, command);
    SDL_Window* sdlWindow = nullptr;
    bool wasVisible = false;
    bool activate = false;
    bool firstShow = false;
    bool sizeChanged = false;
    WPARAM sizeKind = SIZE_RESTORED;
    {
        std::lock_guard<std::recursive_mutex> lock(TableLock());
        WindowRecord* record = WindowSystem::Get().Find(window);
        if (!record) return FALSE;
        sdlWindow = record->sdlWindow;
        wasVisible = record->visible;
        const bool wasMinimized = record->minimized;
        const bool wasMaximized = record->maximized;
        switch (command) {
        case SW_HIDE:
            record->visible = false;
            if (sdlWindow) SDL_HideWindow(sdlWindow);
            break;
        // Minimizing never sets activate, even for SW_MINIMIZE.
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            record->visible = true;
            record->minimized = true;
            if (sdlWindow) {
                SDL_ShowWindow(sdlWindow);
                SDL_MinimizeWindow(sdlWindow);
            }
            break;
        case SW_MAXIMIZE:
            record->visible = true;
            record->minimized = false;
            record->maximized = true;
            activate = true;
            if (sdlWindow) {
                SDL_ShowWindow(sdlWindow);
                SDL_MaximizeWindow(sdlWindow);
            }
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
            record->minimized = false;
            record->maximized = false;
            [[fallthrough]];
        default:
            record->visible = true;
            // The default case covers SW_SHOW and the other show commands. Only SW_SHOWNA and
            // SW_SHOWNOACTIVATE skip activation.
            activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
            if (sdlWindow) {
                SDL_ShowWindow(sdlWindow);
                // The window is restored only when neither flag is set, so SW_SHOW on a maximized
                // window keeps it maximized.
                if (!record->minimized && !record->maximized) SDL_RestoreWindow(sdlWindow);
                // placing is set only on the first show of a restored window that has an SDL
                // window.
                if (!wasVisible && !record->minimized && !record->maximized) record->placing = true;
            }
            break;
        }
        firstShow = record->visible && !wasVisible;
        sizeChanged = record->minimized != wasMinimized || record->maximized != wasMaximized;
        sizeKind = record->minimized ? SIZE_MINIMIZED : record->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // Every visible result marks the window for WM_PAINT.
        if (record->visible) record->needsPaint = true;
    }
    if (firstShow) {
        CallProc(window, WM_SHOWWINDOW, 1, 0);
    } else if (command == SW_HIDE && wasVisible) {
        CallProc(window, WM_SHOWWINDOW, 0, 0);
    }
    // A change of minimized or maximized sends WM_SIZE with the client size, which is 0x0 when
    // minimized. Otherwise a first show sends WM_SIZE and WM_MOVE from the record.
    if (sizeChanged) {
        RECT client{};
        GetClientRect(window, &client);
        CallProc(window, WM_SIZE, sizeKind, MAKELPARAM(client.right, client.bottom));
    } else if (firstShow) {
        SendMoveAndSize(window);
    }
    if (activate) platform::detail::Activate(window);
    // Hiding the active window leaves no window active.
    if (command == SW_HIDE && GetActiveWindow() == window) platform::detail::Activate(nullptr);
    return wasVisible ? TRUE : FALSE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    bool moved = false;
    bool sized = false;
    {
        std::lock_guard<std::recursive_mutex> lock(TableLock());
        WindowRecord* record = WindowSystem::Get().Find(window);
        if (!record) return FALSE;
        width = std::max(width, 0);
        height = std::max(height, 0);
        // Only top-level windows are limited to the displays; children may be any size.
        if (!record->parent) LimitToDisplays(width, height);
        moved = record->x != x || record->y != y;
        sized = record->width != width || record->height != height;
        record->x = x;
        record->y = y;
        record->width = width;
        record->height = height;
        if (record->sdlWindow) {
            SDL_SetWindowPosition(record->sdlWindow, x, y);
            // A zero size is stored but never passed to SDL.
            if (width > 0 && height > 0) SDL_SetWindowSize(record->sdlWindow, width, height);
        }
        // Recorded as the normal rectangle only while restored; see RememberNormal.
        RememberNormal(*record);
        if (repaint) record->needsPaint = true;
        WindowSystem::Get().MarkCanvasDirty(window);
    }
    // The messages are sent after the lock is released, and only for what actually changed.
    if (sized) CallProc(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if (moved) CallProc(window, WM_MOVE, 0, MAKELPARAM(x, y));
    return TRUE;
}

// The insert-after window is ignored, so z-order never changes.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return FALSE;
    if (flags & SWP_NOMOVE) {
        x = rect.left;
        y = rect.top;
    }
    if (flags & SWP_NOSIZE) {
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
    }
    // MoveWindow is called only when a move or a size was asked for. SWP_NOREDRAW turns off the
    // repaint.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        MoveWindow(window, x, y, width, height, (flags & SWP_NOREDRAW) == 0);
    }
    // If both show and hide flags are set, the window is shown and then hidden.
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    return TRUE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    // A control keeps its text itself (an edit control resets its selection and scroll).
    if (IsChild(window)) return CallProc(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    if (!record) return FALSE;
    record->title = text ? text : "";
    // A null text stores an empty title.
    if (record->sdlWindow) SDL_SetWindowTitle(record->sdlWindow, platform::detail::Latin1ToUtf8(record->title).c_str());
    return TRUE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    if (!record) {
        buffer[0] = '\0';
        return 0;
    }
    // The text is truncated to capacity - 1 characters; with capacity 4, "Hello" becomes "Hel" and
    // 3 is returned. It reads the record directly and sends no WM_GETTEXT.
    const size_t count = std::min(record->title.size(), size_t(capacity - 1));
    memcpy(buffer, record->title.data(), count);
    buffer[count] = '\0';
    return int(count);
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    if (!record) return 0;
    switch (index) {
    case GWLP_USERDATA:
        return record->userData;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(record->proc);
    case GWL_STYLE:
        // The stored style never holds these state bits, so they are rebuilt from the record's
        // flags.
        return LONG_PTR(record->style | (record->visible ? WS_VISIBLE : 0) |
                        (record->minimized ? WS_MINIMIZE : 0) | (record->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE:
        return LONG_PTR(record->exStyle);
    case GWLP_ID:
        return LONG_PTR(record->controlId);
    case GWLP_HWNDPARENT:
        // Returns the parent, or else the owner, as a handle index.
        return LONG_PTR(IndexFromHandle(record->parent ? record->parent : record->owner));
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    if (!record) return 0;
    // The mutex is recursive, so this nested call is allowed. For GWL_STYLE the previous value
    // includes the rebuilt state bits.
    const LONG_PTR previous = GetWindowLongPtrA(window, index);
    switch (index) {
    case GWLP_USERDATA:
        record->userData = value;
        break;
    case GWLP_WNDPROC:
        record->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_STYLE:
        // The state bits are dropped. Visibility and enabling change only through ShowWindow and
        // EnableWindow.
        record->style = DWORD(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_DISABLED);
        break;
    case GWL_EXSTYLE:
        record->exStyle = DWORD(value);
        break;
    // GWLP_ID and GWLP_HWNDPARENT cannot be set; these return 0.
    default:
        return 0;
    }
    return previous;
}

// The 32-bit forms keep only what fits: styles, and user data that is a small number.
LONG GetWindowLongA(HWND window, int index) { return LONG(GetWindowLongPtrA(window, index)); }
LONG SetWindowLongA(HWND window, int index, LONG value) {
    // A procedure pointer cannot pass through the 32-bit form, so it is refused.
    if (index == GWLP_WNDPROC) return 0;
    return LONG(SetWindowLongPtrA(window, index, LONG_PTR(value)));
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    if (!placement) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    if (!record) return FALSE;
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    placement->showCmd = record->minimized   ? SW_SHOWMINIMIZED
                         : record->maximized ? SW_SHOWMAXIMIZED
                         : record->visible   ? SW_SHOWNORMAL
                                             : SW_HIDE;
    // No minimized or maximized position is kept, so both are -1.
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    placement->rcNormalPosition = record->normalRect;
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (!rect) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    int x = 0, y = 0;
    // Windows have no frame, so the window rectangle is the client area placed at its screen
    // origin.
    if (!record || !WindowSystem::Get().ClientOrigin(window, x, y)) return FALSE;
    *rect = {x, y, x + record->width, y + record->height};
    return TRUE;
}

BOOL GetWindowInfo(HWND window, WINDOWINFO* info) {
    if (!info) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    if (!record) return FALSE;
    const RECT area{record->x, record->y, record->x + record->width, record->y + record->height};
    *info = WINDOWINFO{sizeof(WINDOWINFO), area, area, record->style, record->exStyle,
                       WindowSystem::Get().active == window ? 1u : 0u, 0, 0, 0, 0x0500};
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!rect) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    if (!record) return FALSE;
    *rect = {0, 0, record->minimized ? 0 : record->width, record->minimized ? 0 : record->height};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    int x = 0, y = 0;
    // These use the same origin as GetWindowRect, because there are no frames.
    if (!point || !WindowSystem::Get().ClientOrigin(window, x, y)) return FALSE;
    point->x += x;
    point->y += y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    int x = 0, y = 0;
    if (!point || !WindowSystem::Get().ClientOrigin(window, x, y)) return FALSE;
    point->x -= x;
    point->y -= y;
    return TRUE;
}

// Without frames, the rectangle needs no change; only a null pointer fails.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }
BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

BOOL IsIconic(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    return record && record->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    return record && record->maximized ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    while (record && record->visible && record->parent) record = WindowSystem::Get().Find(record->parent);
    return record && record->visible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    bool wasDisabled = false;
    bool closePending = false;
    {
        std::lock_guard<std::recursive_mutex> lock(TableLock());
        WindowRecord* record = WindowSystem::Get().Find(window);
        if (!record) return FALSE;
        wasDisabled = !record->enabled;
        // When nothing changes, the call returns the previous state without WM_ENABLE.
        if (record->enabled == (enable != FALSE)) return wasDisabled ? TRUE : FALSE;
        record->enabled = enable != FALSE;
        WindowSystem::Get().MarkCanvasDirty(window);
        // A pending close is delivered only when the window is enabled, and it is cleared either
        // way.
        closePending = enable && record->closePending;
        record->closePending = false;
    }
    CallProc(window, WM_ENABLE, enable ? 1 : 0, 0);
    // A close asked for while the window took no input reaches it now.
    if (closePending) PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Disabling the focused window moves focus to its top-level window.
    if (!enable && GetFocus() == window) platform::detail::MoveFocus(WindowSystem::Get().TopLevelOf(window));
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    return record && record->enabled ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window) {
    SDL_Window* sdlWindow = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(TableLock());
        WindowRecord* record = WindowSystem::Get().Find(window);
        if (!record) return FALSE;
        sdlWindow = record->sdlWindow;
    }
    // The SDL window is raised only on the main thread, but the window is activated from any
    // thread.
    if (sdlWindow && platform::detail::IsMainThread()) SDL_RaiseWindow(sdlWindow);
    platform::detail::Activate(window);
    return TRUE;
}

HWND GetActiveWindow() {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    return WindowSystem::Get().active;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetActiveWindow(HWND window) {
    HWND previous = GetActiveWindow();
    if (!IsWindow(window)) return nullptr;
    platform::detail::Activate(window);
    return previous;
}

HWND SetFocus(HWND window) {
    HWND previous = GetFocus();
    if (window && !IsWindow(window)) return nullptr;
    // SetFocus(nullptr) does not clear focus; it only returns the previous focus.
    if (!window) return previous;
    WindowSystem& system = WindowSystem::Get();
    HWND top = system.TopLevelOf(window);
    if (top != window) {
        std::lock_guard<std::recursive_mutex> lock(system.mutex);
        // The top-level window remembers the child it should focus.
        if (WindowRecord* record = system.Find(top)) record->focusChild = window;
    }
    // An inactive top-level window is activated. Otherwise focus moves directly to the window.
    if (GetActiveWindow() != top) {
        platform::detail::Activate(top);
    } else {
        platform::detail::MoveFocus(window);
    }
    return previous;
}

HWND GetFocus() {
    WindowSystem& system = WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    // A stale focus, or one outside the active window, falls back to the active window itself.
    if (system.focus && system.Find(system.focus) && system.TopLevelOf(system.focus) == system.active) return system.focus;
    return system.active;
}

HWND WindowFromPoint(POINT point) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowSystem& system = WindowSystem::Get();
    // Only visible, unminimized windows with an SDL window are hit, so controls never are. The
    // active window is tried first, then the table in its own order.
    auto contains = [&](const WindowRecord& record) {
        return record.visible && !record.minimized && record.sdlWindow && point.x >= record.x &&
               point.y >= record.y && point.x < record.x + record.width && point.y < record.y + record.height;
    };
    if (WindowRecord* active = system.Find(system.active)) {
        if (contains(*active)) return active->handle;
    }
    for (auto& entry : system.windows) {
        if (contains(entry.second)) return entry.second.handle;
    }
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param) {
    if (!callback) return FALSE;
    // Handles() is a list taken before the loop. IsWindow skips windows destroyed during the
    // enumeration.
    for (HWND window : WindowSystem::Get().Handles()) {
        if (IsWindow(window) && !callback(window, param)) break;
    }
    return TRUE;
}

namespace {

// False once the callback asked to stop.
bool EnumDescendants(HWND parent, WNDENUMPROC callback, LPARAM param) {
    // Visits depth first, each child before its own children.
    for (HWND child : WindowSystem::Get().Children(parent)) {
        if (!IsWindow(child)) continue;
        if (!callback(child, param)) return false;
        if (!EnumDescendants(child, callback, param)) return false;
    }
    return true;
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param) {
    if (!callback || !IsWindow(parent)) return FALSE;
    EnumDescendants(parent, callback, param);
    return TRUE;
}

int GetClassNameA(HWND window, LPSTR buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    const WindowRecord* record = WindowSystem::Get().Find(window);
    if (!record) return 0;
    const size_t length = std::min(record->className.size(), size_t(capacity - 1));
    std::memcpy(buffer, record->className.data(), length);
    buffer[length] = '\0';
    return int(length);
}

// The rectangle and erase flag are ignored; the whole window is redrawn.
BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    if (!record) return FALSE;
    // Controls are drawn with their top-level window's picture, not sent WM_PAINT.
    if (!record->parent) record->needsPaint = true;
    WindowSystem::Get().MarkCanvasDirty(window);
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    bool paint = false;
    {
        std::lock_guard<std::recursive_mutex> lock(TableLock());
        WindowRecord* record = WindowSystem::Get().Find(window);
        if (!record) return FALSE;
        // WM_PAINT is sent only if the window is both marked and visible, and the mark is cleared
        // either way.
        paint = record->needsPaint && record->visible;
        record->needsPaint = false;
    }
    if (paint) CallProc(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    if (!record || !paint) return nullptr;
    record->needsPaint = false;
    // The DC handle uses the same index value as the window handle.
    paint->hdc = HandleFromIndex<HDC>(IndexFromHandle(window));
    paint->fErase = FALSE;
    paint->rcPaint = {0, 0, record->width, record->height};
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

HWND GetParent(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    if (!record) return nullptr;
    // Returns the parent, or else the owner, as GetWindowLongPtrA does for GWLP_HWNDPARENT.
    return record->parent ? record->parent : record->owner;
}

HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    for (auto& entry : WindowSystem::Get().windows) {
        // A linear search that returns the first child of the dialog with that id. A null dialog
        // finds nothing.
        if (dialog && entry.second.parent == dialog && entry.second.controlId == id) return entry.second.handle;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* record = WindowSystem::Get().Find(window);
    // Top-level windows have id 0.
    return record && record->parent ? record->controlId : 0;
}

}  // namespace win32

namespace platform {

// Returns the SDL_Window as void*. It is null for unknown handles, children and windows that have
// no SDL window.
void* SdlWindowOf(win32::HWND window) {
    std::lock_guard<std::recursive_mutex> lock(detail::WindowSystem::Get().mutex);
    detail::WindowRecord* record = detail::WindowSystem::Get().Find(window);
    return record ? record->sdlWindow : nullptr;
}

}  // namespace platform
