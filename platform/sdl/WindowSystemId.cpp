// WindowSystemId.cpp - top-level windows by the X11 window system's own ids: the id of one
// of ours, and hiding a window of another process by its id. Kept apart because the X11
// headers define names (None, Bool, Status) that would clash elsewhere.
#include "platform/Window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

// A window that is gone by now gives an error; it must not end the process, as Xlib's
// own handler would.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

uint64_t WindowSystemIdOf(win32::HWND window) {
    auto* sdlWindow = static_cast<SDL_Window*>(SdlWindowOf(window));
    if (sdlWindow == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return uint64_t(info.info.x11.window);
}

bool HideOtherProcessWindow(uint64_t windowSystemId) {
    if (windowSystemId == 0) return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const auto previous = XSetErrorHandler(&IgnoreError);
    // Withdrawn, not only unmapped: the window manager forgets it as well.
    XWithdrawWindow(display, ::Window(windowSystemId), DefaultScreen(display));
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return true;
}

}  // namespace platform
