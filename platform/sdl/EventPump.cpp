// EventPump.cpp - turns SDL's pending events into window messages: window events are
// sent to the window procedure at once (as Windows sends them), input is queued.
#include "platform/sdl/EventPump.h"

#include <SDL2/SDL.h>

#include <vector>

#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/posix/SessionSignals.h"
#include "platform/sdl/ScreenPresenter.h"
#include "platform/sdl/WindowSystem.h"

namespace platform::detail {
namespace {

using win32::HWND;

struct Change {
    HWND window = nullptr;
    win32::UINT message = 0;
    win32::WPARAM wParam = 0;
    win32::LPARAM lParam = 0;
};

void RememberNormal(WindowRecord& record) {
    if (record.minimized || record.maximized) return;
    record.normalRect = {record.x, record.y, record.x + record.width, record.y + record.height};
}

// The first move of a newly shown window. A window manager puts the frame of a window it
// maps where the window was asked to stand, so the client area lands lower right by the
// frame's extents, and a saved position would creep on every start: it is put back where
// it was asked for. True when it was (the move is not the window's own).
bool PutBackWhereAsked(WindowRecord& record, int x, int y) {
    record.placing = false;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(record.sdlWindow, &top, &left, &bottom, &right) != 0) return false;
    if (!PlacedByFrame({record.x, record.y}, {x, y}, left, top)) return false;
    SDL_SetWindowPosition(record.sdlWindow, record.x, record.y);
    return true;
}

// Updates the window record from one SDL window event and says what to tell the window.
Change ApplyWindowEvent(WindowRecord& record, const SDL_WindowEvent& event) {
    Change change{record.handle};
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        record.needsPaint = true;
        record.canvasDirty = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
        if (record.placing && PutBackWhereAsked(record, event.data1, event.data2)) break;
        if (record.x == event.data1 && record.y == event.data2) break;
        record.x = event.data1;
        record.y = event.data2;
        RememberNormal(record);
        change.message = win32::WM_MOVE;
        change.lParam = win32::MAKELPARAM(record.x, record.y);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
        if (record.minimized || (record.width == event.data1 && record.height == event.data2)) break;
        record.width = event.data1;
        record.height = event.data2;
        RememberNormal(record);
        record.needsPaint = true;
        record.canvasDirty = true;
        change.message = win32::WM_SIZE;
        change.wParam = record.maximized ? win32::SIZE_MAXIMIZED : win32::SIZE_RESTORED;
        change.lParam = win32::MAKELPARAM(record.width, record.height);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (record.minimized) break;
        record.minimized = true;
        change.message = win32::WM_SIZE;
        change.wParam = win32::SIZE_MINIMIZED;
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (record.maximized && !record.minimized) break;
        record.maximized = true;
        record.minimized = false;
        change.message = win32::WM_SIZE;
        change.wParam = win32::SIZE_MAXIMIZED;
        change.lParam = win32::MAKELPARAM(record.width, record.height);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (!record.minimized && !record.maximized) break;
        record.minimized = false;
        record.maximized = false;
        record.needsPaint = true;
        change.message = win32::WM_SIZE;
        change.wParam = win32::SIZE_RESTORED;
        change.lParam = win32::MAKELPARAM(record.width, record.height);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        if (!record.enabled) {
            // A window under a modal dialog takes the close once the dialog is gone.
            record.closePending = true;
            break;
        }
        // The close box asks through the system command, whose default closes.
        change.message = win32::WM_SYSCOMMAND;
        change.wParam = win32::SC_CLOSE;
        break;
    default:
        break;
    }
    return change;
}

// The windows a window owns, which a close of the disabled owner closes first.
std::vector<HWND> OwnedWindows(WindowSystem& system, HWND owner) {
    std::vector<HWND> owned;
    for (auto& entry : system.windows) {
        if (entry.second.owner == owner && !entry.second.parent) owned.push_back(entry.second.handle);
    }
    return owned;
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    WindowSystem& system = WindowSystem::Get();
    Change change;
    std::vector<HWND> closeFirst;
    {
        std::lock_guard<std::recursive_mutex> lock(system.mutex);
        HWND window = system.FromSdlId(event.windowID);
        WindowRecord* record = system.Find(window);
        if (!record) return;
        change = ApplyWindowEvent(*record, event);
        change.window = window;
        if (event.event == SDL_WINDOWEVENT_CLOSE && record->closePending) closeFirst = OwnedWindows(system, window);
    }
    for (HWND owned : closeFirst) CallProc(owned, win32::WM_CLOSE, 0, 0);
    if (event.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        Activate(change.window);
    } else if (event.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        if (win32::GetActiveWindow() == change.window) Activate(nullptr);
    }
    if (change.message) CallProc(change.window, change.message, change.wParam, change.lParam);
}

// A termination, hang-up or interrupt ends the session: every window is told, as a
// logout tells them, so that the application shuts down through its usual path.
void EndSessionOnSignal() {
    if (!TakeSessionEndSignal()) return;
    for (HWND window : WindowSystem::Get().Handles()) CallProc(window, win32::WM_ENDSESSION, win32::TRUE, 0);
}

}  // namespace

bool PlacedByFrame(win32::POINT asked, win32::POINT placed, int frameLeft, int frameTop) {
    if (frameLeft == 0 && frameTop == 0) return false;
    return placed.x - asked.x == frameLeft && placed.y - asked.y == frameTop;
}

void PumpSdlEvents() {
    EndSessionOnSignal();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            platform::TranslateInputEvent(event);
            break;
        default:
            break;
        }
    }
    // Pictures that other threads put on a primary surface wait for this thread.
    platform::PresentPendingFrames();
}

}  // namespace platform::detail
