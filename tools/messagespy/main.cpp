// messagespy - opens a window and prints every message its window procedure receives,
// one line each, so the window layer's traffic can be watched (and checked by tests).
// Usage: messagespy [--seconds N]   (closes by itself after N seconds; 0 = never)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

using namespace win32;

namespace {

// Id of the self-close timer; SpyProc tells its ticks apart from other timers by this value and
// does not print them.
constexpr UINT_PTR kCloseTimerId = 1;

struct MessageName {
    UINT id;
    const char* name;
};

// Messages listed here print by name; any other id prints as four or more hex digits.
constexpr MessageName kNames[] = {
    {WM_CREATE, "WM_CREATE"},           {WM_DESTROY, "WM_DESTROY"},         {WM_MOVE, "WM_MOVE"},
    {WM_SIZE, "WM_SIZE"},               {WM_ACTIVATE, "WM_ACTIVATE"},       {WM_ENABLE, "WM_ENABLE"},
    {WM_PAINT, "WM_PAINT"},             {WM_CLOSE, "WM_CLOSE"},             {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
    {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"}, {WM_NCDESTROY, "WM_NCDESTROY"},     {WM_KEYDOWN, "WM_KEYDOWN"},
    {WM_KEYUP, "WM_KEYUP"},             {WM_CHAR, "WM_CHAR"},               {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
    {WM_SYSKEYUP, "WM_SYSKEYUP"},       {WM_SYSCHAR, "WM_SYSCHAR"},         {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
    {WM_TIMER, "WM_TIMER"},             {WM_MOUSEMOVE, "WM_MOUSEMOVE"},     {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
    {WM_LBUTTONUP, "WM_LBUTTONUP"},     {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
    {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"}, {WM_RBUTTONUP, "WM_RBUTTONUP"},     {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
    {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"}, {WM_MBUTTONUP, "WM_MBUTTONUP"},     {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"},
    {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},   {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_SETCURSOR, "WM_SETCURSOR"},
};

// Relies on the ids from WM_MOUSEMOVE to WM_MBUTTONDBLCLK forming one unbroken range.
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK; }

void PrintMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const char* name = nullptr;
    for (const MessageName& entry : kNames) {
        if (entry.id == message) name = entry.name;
    }
    // Holds the hex name until the printf below; 16 bytes fit "0x", eight hex digits and the
    // terminator.
    char unknown[16];
    if (!name) {
        std::snprintf(unknown, sizeof(unknown), "0x%04X", message);
        name = unknown;
    }
    // lParam is cut to 32 bits, so it prints the same whether LPARAM is 32 or 64 bits wide.
    std::printf("%s wParam=0x%llX lParam=0x%llX", name, static_cast<unsigned long long>(wParam),
                static_cast<unsigned long long>(uint32_t(lParam)));
    // x and y are signed, so a captured mouse left of or above the window prints negative
    // positions.
    if (IsMouseMessage(message)) std::printf(" x=%d y=%d", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (message == WM_MOUSEWHEEL) std::printf(" delta=%d", GET_WHEEL_DELTA_WPARAM(wParam));
    std::printf("\n");
    // Flushed per line so a process reading the pipe sees each message as it arrives.
    std::fflush(stdout);
}

LRESULT SpyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!(message == WM_TIMER && wParam == kCloseTimerId)) PrintMessage(message, wParam, lParam);
    switch (message) {
    case WM_TIMER:
        // Destroying the window brings WM_DESTROY, whose quit message ends the loop in main.
        if (wParam == kCloseTimerId) DestroyWindow(window);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Capture keeps mouse messages coming while a button is held outside the window, until the
        // button-up releases it.
        SetCapture(window);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ReleaseCapture();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: messagespy [--seconds N]\n");
            return 2;
        }
    }
    WNDCLASSA windowClass{};
    // Without CS_DBLCLKS the window would not receive the double-click messages.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = SpyProc;
    windowClass.lpszClassName = "MessageSpy";
    if (!RegisterClassA(&windowClass)) return 1;
    HWND window = CreateWindowExA(0, "MessageSpy", "Message Spy", WS_POPUP | WS_CAPTION | WS_SYSMENU, 40, 40, 320,
                                  240, nullptr, nullptr, nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "messagespy: cannot open a window\n");
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    // With no --seconds, 0, a negative value or text atoi reads as 0, no timer is set and the
    // window stays until closed.
    if (seconds > 0) SetTimer(window, kCloseTimerId, UINT(seconds) * 1000, nullptr);
    // Tells a watching process that the window is shown and messages will follow.
    std::printf("ready\n");
    std::fflush(stdout);
    MSG msg{};
    // GetMessageA returns 0 on the quit posted from WM_DESTROY and -1 on error; both end the loop.
    // TranslateMessage turns key presses into WM_CHAR messages.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
