// WindowTestSupport.cpp - recording window and synthetic SDL events for the window tests.
#include "tests/platform/WindowTestSupport.h"

#include <cstring>

// A function-local static, so the log exists on first use and is shared by every recording window.
// Nothing here clears it; tests do.
std::vector<RecordedMessage>& Received() {
    static std::vector<RecordedMessage> messages;
    return messages;
}

// The message is logged before default handling. Anything DefWindowProcA sends in turn, such as
// WM_DESTROY on WM_CLOSE, is therefore logged after it.
win32::LRESULT CALLBACK_RecordingProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam) {
    Received().push_back({window, message, wParam, lParam});
    return win32::DefWindowProcA(window, message, wParam, lParam);
}

win32::HWND MakeRecordingWindow(int width, int height, win32::UINT classStyle) {
    // The class is chosen by whether CS_DBLCLKS is set. Registration is attempted on every call,
    // and its result is not checked.
    const char* name = classStyle & win32::CS_DBLCLKS ? "RecordingWindow" : "RecordingWindowPlain";
    win32::WNDCLASSA windowClass{};
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = CALLBACK_RecordingProc;
    windowClass.lpszClassName = name;
    win32::RegisterClassA(&windowClass);
    win32::HWND window = win32::CreateWindowExA(0, name, "Test", win32::WS_POPUP | win32::WS_CAPTION, 10, 20,
                                                width, height, nullptr, nullptr, nullptr, nullptr);
    // Shown only when creation succeeded; a null handle is returned as is.
    if (window) win32::ShowWindow(window, win32::SW_SHOW);
    return window;
}

uint32_t SdlIdOf(win32::HWND window) {
    auto* sdlWindow = static_cast<SDL_Window*>(platform::SdlWindowOf(window));
    // A window without an SDL window, such as a zero-sized helper, yields ID 0, and events pushed
    // for it carry that ID.
    return sdlWindow ? SDL_GetWindowID(sdlWindow) : 0;
}

void PushKey(win32::HWND window, SDL_Keycode key, SDL_Scancode scancode, Uint16 mod, bool down, bool repeat) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SdlIdOf(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

void PushText(win32::HWND window, const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SdlIdOf(window);
    // At most size - 1 bytes are copied. The zero-filled event keeps the last byte 0, so longer
    // text is cut but stays terminated.
    strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    SDL_PushEvent(&event);
}

void PushButton(win32::HWND window, Uint8 button, bool down, int clicks, int x, int y) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SdlIdOf(window);
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = Uint8(clicks);
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void PushMotion(win32::HWND window, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SdlIdOf(window);
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void PushWheel(win32::HWND window, int steps) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SdlIdOf(window);
    event.wheel.y = steps;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

std::vector<win32::MSG> DrainQueue() {
    std::vector<win32::MSG> messages;
    win32::MSG msg{};
    while (win32::PeekMessageA(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
        // Paint and timer messages are dropped, so the returned list holds only the messages the
        // tests look for.
        if (msg.message == win32::WM_PAINT || msg.message == win32::WM_TIMER) continue;
        win32::TranslateMessage(&msg);
        messages.push_back(msg);
    }
    return messages;
}
