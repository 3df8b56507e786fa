// SystemInfo.cpp - metrics from SDL's first display, cached for other threads, and the
// X server's screen saver.
#include "platform/SystemInfo.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Threads.h"
#include "platform/sdl/WindowSystem.h"
#include "platform/x11/XScreenSaver.h"

namespace win32 {
namespace {

// These defaults are returned until the main thread has read the real values from SDL.
struct DisplayInfo {
    int width = 1024;
    int height = 768;
    int refresh = 60;
    RECT work{0, 0, 1024, 768};
    int dpiY = DEFAULT_DISPLAY_DPI;
};

// gQueried publishes gDisplay. gDisplay is written once, before the release store, and readers see
// it through the acquire load.
std::atomic<bool> gQueried{false};
DisplayInfo gDisplay;
// Zero means no override; any other value replaces the reported DPI.
std::atomic<int> gDpiOverride{0};

// The first query on the main thread reads SDL; others use what it found (or the
// defaults before that).
DisplayInfo Display() {
    // Only the main thread queries SDL, and only if video can be started. Until then every caller,
    // on any thread, gets the defaults.
    if (!gQueried.load(std::memory_order_acquire) && platform::detail::IsMainThread() &&
        platform::detail::EnsureVideo()) {
        DisplayInfo info;
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            info.width = mode.w;
            info.height = mode.h;
            if (mode.refresh_rate > 0) info.refresh = mode.refresh_rate;
        }
        SDL_Rect usable{0, 0, info.width, info.height};
        // If the usable bounds cannot be read, the work area is the whole display.
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, info.width, info.height};
        // Turns SDL's x, y, w, h into left, top, right, bottom. For example {0, 27, 1920, 1053}
        // becomes {0, 27, 1920, 1080}.
        info.work = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
        float verticalDpi = 0.0f;
        const int dpiResult = SDL_GetDisplayDPI(0, nullptr, nullptr, &verticalDpi);
        info.dpiY = DisplayDpiFromReport(dpiResult, verticalDpi);
        gDisplay = info;
        gQueried.store(true, std::memory_order_release);
    }
    if (gQueried.load(std::memory_order_acquire)) return gDisplay;
    return DisplayInfo{};
}

std::mutex gScreenSaverLock;
std::optional<ScreenSaverState> gScreenSaverOverride;

// The test override wins. The lock is released before the X query, so the query runs without
// holding it.
ScreenSaverState ScreenSaver() {
    {
        std::lock_guard<std::mutex> guard(gScreenSaverLock);
        if (gScreenSaverOverride) return *gScreenSaverOverride;
    }
    platform::detail::XScreenSaverAnswers answers;
    // When the query fails, the saver is reported as inactive, with timeout 0, and not running.
    if (!platform::detail::QueryXScreenSaver(&answers)) return ScreenSaverState{FALSE, 0, FALSE};
    // The saver counts as active exactly when its timeout is positive.
    return ScreenSaverState{answers.timeoutSeconds > 0 ? TRUE : FALSE, answers.timeoutSeconds,
                            answers.running ? TRUE : FALSE};
}

}  // namespace

// Null clears the override. Otherwise the state is copied in.
void SetScreenSaverStateForTesting(const ScreenSaverState* state) {
    std::lock_guard<std::mutex> guard(gScreenSaverLock);
    gScreenSaverOverride.reset();
    if (state != nullptr) gScreenSaverOverride = *state;
}

// A failed report or a non-finite value gives the default. Otherwise the value is rounded, for
// example 95.6 becomes 96, and kept only inside the MIN to MAX range.
int DisplayDpiFromReport(int result, float verticalDpi) {
    if (result != 0 || !std::isfinite(verticalDpi)) return DEFAULT_DISPLAY_DPI;
    const long dpi = std::lround(verticalDpi);
    return dpi >= MIN_DISPLAY_DPI && dpi <= MAX_DISPLAY_DPI ? int(dpi) : DEFAULT_DISPLAY_DPI;
}

int GetDisplayDpiY() {
    const int injected = gDpiOverride.load();
    return injected != 0 ? injected : Display().dpiY;
}

void SetDisplayDpiForTesting(int dpi) { gDpiOverride.store(dpi); }

// Only one display is reported, so the virtual screen equals the first display and the monitor
// count is always 1.
int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
        return Display().width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return Display().height;
    case SM_CMONITORS:
        return 1;
    case SM_TABLETPC:
    default:
        return 0;
    }
}

// Every query needs its data pointer. Each screen-saver query asks X afresh.
// SPI_SCREENSAVERRUNNING is accepted and ignored.
BOOL SystemParametersInfoA(UINT action, UINT, LPVOID data, UINT) {
    switch (action) {
    case SPI_GETWORKAREA:
        if (!data) return FALSE;
        *static_cast<RECT*>(data) = Display().work;
        return TRUE;
    case SPI_GETSCREENSAVEACTIVE:
        if (!data) return FALSE;
        *static_cast<BOOL*>(data) = ScreenSaver().active;
        return TRUE;
    case SPI_GETSCREENSAVERRUNNING:
        if (!data) return FALSE;
        *static_cast<BOOL*>(data) = ScreenSaver().running;
        return TRUE;
    case SPI_GETSCREENSAVETIMEOUT:
        if (!data) return FALSE;
        *static_cast<int*>(data) = ScreenSaver().timeoutSeconds;
        return TRUE;
    case SPI_SCREENSAVERRUNNING:
        return TRUE;
    default:
        return FALSE;
    }
}

// A null mode, which asks for a return to the registry settings, succeeds. Any actual change
// request fails.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) { return mode ? DISP_CHANGE_FAILED : DISP_CHANGE_SUCCESSFUL; }

// Only the current settings are enumerated. The depth is always reported as 32 bits.
BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeIndex, DEVMODEA* mode) {
    if (!mode || modeIndex != ENUM_CURRENT_SETTINGS) return FALSE;
    const DisplayInfo info = Display();
    mode->dmSize = sizeof(DEVMODEA);
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = 32;
    mode->dmPelsWidth = DWORD(info.width);
    mode->dmPelsHeight = DWORD(info.height);
    mode->dmDisplayFrequency = DWORD(info.refresh);
    return TRUE;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!info) return FALSE;
    const DWORD size = info->dwOSVersionInfoSize;
    // Only the two known structure sizes are accepted. The extended fields are written only when
    // the caller passed the larger one.
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
        SetLastError(DWORD(ERROR_INSUFFICIENT_BUFFER));
        return FALSE;
    }
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* extended = static_cast<OSVERSIONINFOEXA*>(info);
        extended->wServicePackMajor = 0;
        extended->wServicePackMinor = 0;
        extended->wSuiteMask = 0;
        extended->wProductType = VER_NT_WORKSTATION;
        extended->wReserved = 0;
    }
    // The version numbers are fixed, and the CSD string is left empty.
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    return TRUE;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
    // The C library is a system library on every machine; its own directory is where the
    // others (the GL drivers among them) are installed.
    Dl_info info{};
    // dladdr on fopen gives the path of the shared object that holds the C library.
    if (dladdr(reinterpret_cast<void*>(&std::fopen), &info) == 0 || info.dli_fname == nullptr) return 0;
    char resolved[PATH_MAX] = {};
    if (realpath(info.dli_fname, resolved) == nullptr) return 0;
    std::string directory = resolved;
    const size_t slash = directory.rfind('/');
    if (slash == std::string::npos) return 0;
    // Keeps the directory part. A file directly under the root, where the slash is at index 0,
    // gives "/".
    directory.resize(slash == 0 ? 1 : slash);
    // A null or too-small buffer returns the size needed, terminator included. Success returns the
    // length without it. For "/usr/lib", a buffer of 8 returns 9, and a buffer of 9 is filled and
    // returns 8.
    if (buffer == nullptr || size <= directory.size()) return UINT(directory.size() + 1);
    std::memcpy(buffer, directory.c_str(), directory.size() + 1);
    return UINT(directory.size());
}

}  // namespace win32

namespace platform {

// Reports the SDL linked at run time, which may differ from the headers used to build.
std::string BackendVersionText() {
    SDL_version linked{};
    SDL_GetVersion(&linked);
    return "SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
           std::to_string(linked.patch);
}

}  // namespace platform
