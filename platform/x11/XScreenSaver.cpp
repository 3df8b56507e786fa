// XScreenSaver.cpp - the X server's screen-saver settings (the core protocol) and its
// state and idle time (the screen-saver extension), over one connection of our own.
#include "platform/x11/XScreenSaver.h"

#include <mutex>

#include "platform/sdl/WindowSystem.h"

// Last: Xlib defines short macros (None, True, Bool, Status) that must not reach ours.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform::detail {
namespace {

// The connection is opened at the first question and kept; SDL's own is not reachable
// before a window exists. Questions from several threads take turns.
struct XConnection {
    std::mutex lock;
    bool tried = false;
    ::Display* display = nullptr;
    bool hasExtension = false;
};

XConnection& Connection() {
    // Never destroyed: the system closes the connection with the process.
    static XConnection* connection = new XConnection();
    return *connection;
}

::Display* OpenOnce(XConnection& connection) {
    if (connection.tried) return connection.display;
    connection.tried = true;
    // The dummy and offscreen drivers show nothing on the X display that may still be named.
    if (IsHeadless()) return nullptr;
    connection.display = XOpenDisplay(nullptr);
    if (connection.display == nullptr) return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    connection.hasExtension = XScreenSaverQueryExtension(connection.display, &eventBase, &errorBase) != 0;
    return connection.display;
}

}  // namespace

bool QueryXScreenSaver(XScreenSaverAnswers* answers) {
    XConnection& connection = Connection();
    std::lock_guard<std::mutex> guard(connection.lock);
    ::Display* display = OpenOnce(connection);
    if (display == nullptr || answers == nullptr) return false;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures);
    answers->timeoutSeconds = timeout > 0 ? timeout : 0;
    answers->running = false;
    answers->idleKnown = false;
    if (!connection.hasExtension) return true;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr) return true;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0) {
        answers->running = info->state == ScreenSaverOn;
        answers->idleKnown = true;
        answers->idleMs = uint32_t(info->idle);
    }
    XFree(info);
    return true;
}

}  // namespace platform::detail
