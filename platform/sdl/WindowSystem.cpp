// WindowSystem.cpp - the shared window tables, the video subsystem and the owner thread.
#include "platform/sdl/WindowSystem.h"

#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/posix/SessionSignals.h"

namespace platform::detail {
namespace {

std::mutex gVideoMutex;
std::atomic<bool> gVideoStarted{false};
std::atomic<bool> gDetached{false};

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

}  // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

WindowSystem& WindowSystem::Get() {
    static WindowSystem system;
    return system;
}

WindowRecord* WindowSystem::Find(win32::HWND window) {
    auto it = windows.find(win32::IndexFromHandle(window));
    return it == windows.end() ? nullptr : &it->second;
}

std::vector<win32::HWND> WindowSystem::Handles() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::vector<win32::HWND> handles;
    handles.reserve(windows.size());
    for (auto& entry : windows) {
        if (!entry.second.parent) handles.push_back(entry.second.handle);
    }
    return handles;
}

std::vector<win32::HWND> WindowSystem::Children(win32::HWND parent) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::vector<win32::HWND> children;
    for (auto& entry : windows) {
        if (parent && entry.second.parent == parent) children.push_back(entry.second.handle);
    }
    return children;
}

win32::HWND WindowSystem::TopLevelOf(win32::HWND window) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    WindowRecord* record = Find(window);
    while (record && record->parent) {
        WindowRecord* up = Find(record->parent);
        if (!up) break;
        record = up;
    }
    return record ? record->handle : nullptr;
}

bool WindowSystem::ClientOrigin(win32::HWND window, int& x, int& y) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    WindowRecord* record = Find(window);
    if (!record) return false;
    x = 0;
    y = 0;
    while (record) {
        x += record->x;
        y += record->y;
        record = record->parent ? Find(record->parent) : nullptr;
    }
    return true;
}

void WindowSystem::MarkCanvasDirty(win32::HWND window) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (WindowRecord* top = Find(TopLevelOf(window))) top->canvasDirty = true;
}

win32::HWND WindowSystem::FromSdlId(uint32_t sdlId) {
    if (sdlId == 0) return nullptr;
    for (auto& entry : windows) {
        if (entry.second.sdlId == sdlId) return entry.second.handle;
    }
    return nullptr;
}

win32::WNDPROC WindowSystem::ProcOf(win32::HWND window) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    WindowRecord* record = Find(window);
    return record ? record->proc : nullptr;
}

bool EnsureVideo() {
    std::lock_guard<std::mutex> lock(gVideoMutex);
    if (gVideoStarted.load()) return true;
    if (!IsMainThread()) return false;
    // SDL's own handlers would post a quit event nobody reads: the event pump turns the
    // session-end signals into the end-of-session message instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that activates a window is a click like any other. Left alone, SDL drops a
    // button press read within a few milliseconds of the focus change, so a busy program
    // that reads both at once would lose the user's first click on its window.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A window whose pixels we draw ourselves is shown through the display's plain
    // framebuffer. Left alone, SDL puts a GL renderer behind the first picture, and to get
    // one it destroys the window and makes it again: the window the user sees vanishes and
    // comes back under another handle, and a click on the first one is lost.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The system screen saver may start while the program runs (the main loop pauses
    // for it); left alone, SDL keeps it off for as long as video is started.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    CatchSessionEndSignals();
    gVideoStarted.store(true);
    return true;
}

bool VideoStarted() { return gVideoStarted.load(); }

// The process's first thread (whose id is the process id) owns the window system.
bool IsMainThread() { return gettid() == getpid(); }

void DetachFromDisplay() { gDetached.store(true); }

bool IsDetachedFromDisplay() { return gDetached.load(); }

bool IsHeadless() {
    if (gDetached.load()) return true;
    if (gVideoStarted.load()) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return !driver || strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0;
    }
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (wanted && (strcasecmp(wanted, "dummy") == 0 || strcasecmp(wanted, "offscreen") == 0)) return true;
    return !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY");
}

win32::LRESULT CallProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                        win32::LPARAM lParam) {
    win32::WNDPROC proc = WindowSystem::Get().ProcOf(window);
    return proc ? proc(window, message, wParam, lParam) : 0;
}

void SetAppActive(bool active) {
    WindowSystem& system = WindowSystem::Get();
    std::vector<win32::HWND> targets;
    {
        std::lock_guard<std::recursive_mutex> lock(system.mutex);
        if (system.appActive == active) return;
        system.appActive = active;
        targets = system.Handles();
    }
    for (win32::HWND window : targets) CallProc(window, win32::WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void MoveFocus(win32::HWND window) {
    WindowSystem& system = WindowSystem::Get();
    win32::HWND previous = nullptr;
    bool previousIsChild = false;
    bool newIsChild = false;
    {
        std::lock_guard<std::recursive_mutex> lock(system.mutex);
        if (window && !system.Find(window)) return;
        previous = system.focus;
        if (previous == window) return;
        system.focus = window;
        WindowRecord* old = system.Find(previous);
        previousIsChild = old && old->parent;
        WindowRecord* now = system.Find(window);
        newIsChild = now && now->parent;
        if (newIsChild) {
            if (WindowRecord* top = system.Find(system.TopLevelOf(window))) top->focusChild = window;
        }
    }
    if (previousIsChild) CallProc(previous, win32::WM_KILLFOCUS, win32::WPARAM(win32::IndexFromHandle(window)), 0);
    if (newIsChild) CallProc(window, win32::WM_SETFOCUS, win32::WPARAM(win32::IndexFromHandle(previous)), 0);
}

void Activate(win32::HWND window) {
    WindowSystem& system = WindowSystem::Get();
    win32::HWND previous = nullptr;
    win32::HWND focusTarget = window;
    {
        std::lock_guard<std::recursive_mutex> lock(system.mutex);
        if (window && !system.Find(window)) return;
        previous = system.active;
        system.active = window;
        // A window that is activated again gets back the control that had the focus.
        WindowRecord* record = system.Find(window);
        if (record && record->focusChild && system.Find(record->focusChild) &&
            system.TopLevelOf(record->focusChild) == window) {
            focusTarget = record->focusChild;
        }
    }
    if (previous == window) {
        if (window) SetAppActive(true);
        return;
    }
    if (window) SetAppActive(true);
    if (previous) CallProc(previous, win32::WM_ACTIVATE, 0, win32::LPARAM(win32::IndexFromHandle(window)));
    if (window) CallProc(window, win32::WM_ACTIVATE, 1, win32::LPARAM(win32::IndexFromHandle(previous)));
    MoveFocus(focusTarget);
    if (!window) SetAppActive(false);
}

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) AppendUtf8(out, c);
    return out;
}

std::u32string Utf8ToCodePoints(const std::string& text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = text[i];
        const int extra = lead < 0x80 ? 0
                          : (lead >> 5) == 6 ? 1
                          : (lead >> 4) == 14 ? 2
                          : (lead >> 3) == 30 ? 3
                                              : -1;
        bool valid = extra >= 0 && i + size_t(extra) < text.size();
        char32_t code = valid ? char32_t(extra == 0 ? lead : lead & (0x3F >> extra)) : 0;
        for (int k = 1; valid && k <= extra; ++k) {
            const unsigned char next = text[i + size_t(k)];
            if ((next & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += code;
        i += size_t(extra) + 1;
    }
    return out;
}

std::string Utf8ToLatin1(const std::string& text, char replacement) {
    std::string out;
    for (char32_t code : Utf8ToCodePoints(text)) {
        if (code < 0x100) {
            out += char(code);
        } else if (replacement) {
            out += replacement;
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (char32_t code : Utf8ToCodePoints(text)) {
        if (code >= 0x10000) {
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
    return out;
}

}  // namespace platform::detail
