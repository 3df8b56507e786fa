// SystemInfo.h - what the program asks about the system: screen metrics, the work area,
// the screen saver (the X server's), display modes (the desktop mode is never changed)
// and the Windows version (a Vista-or-later one, so per-user data folders are used).
#pragma once

#include <string>

#include "platform/Win32Types.h"

namespace win32 {

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_TABLETPC = 86;

constexpr UINT SPI_GETSCREENSAVETIMEOUT = 0x000E;
constexpr UINT SPI_GETSCREENSAVEACTIVE = 0x0010;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_SETSCREENSAVERRUNNING = 0x0061;
constexpr UINT SPI_SCREENSAVERRUNNING = SPI_SETSCREENSAVERRUNNING;
constexpr UINT SPI_GETSCREENSAVERRUNNING = 0x0072;

constexpr DWORD CDS_FULLSCREEN = 0x00000004;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// The display-mode fields the program reads and sets.
struct DEVMODEA {
    WORD dmSize;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
};

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};

// The extended form: the basic one followed by these fields. Callers pass it through
// the basic pointer type, and dwOSVersionInfoSize says which of the two it is.
struct OSVERSIONINFOEXA : OSVERSIONINFOA {
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);

constexpr BYTE VER_NT_WORKSTATION = 1;

int GetSystemMetrics(int index);
// The screen-saver questions are answered from the X server (its timeout, and whether
// the saver runs now); without one the saver is off, with timeout 0.
BOOL SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni);

// What SystemParametersInfoA answers of the screen saver.
struct ScreenSaverState {
    BOOL active;         // SPI_GETSCREENSAVEACTIVE
    int timeoutSeconds;  // SPI_GETSCREENSAVETIMEOUT
    BOOL running;        // SPI_GETSCREENSAVERRUNNING
};
// Test hook: later questions get `state`; null lets the system answer again.
void SetScreenSaverStateForTesting(const ScreenSaverState* state);
// Changing the desktop mode always fails, so callers keep to windowed or to the
// display's own full screen; restoring (a null mode) succeeds.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD modeIndex, DEVMODEA* mode);
// Fills the basic or the extended form, as dwOSVersionInfoSize names it; any other size
// fails with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExA(OSVERSIONINFOA* info);
// The directory the system's own shared libraries are loaded from (no trailing slash).
// Returns the length without the terminator, or the size needed (terminator included)
// when the buffer is too small; 0 when it cannot be found.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// The display's vertical resolution in dots per inch, as the system reports it for the
// first display; DEFAULT_DISPLAY_DPI where it cannot be read.
constexpr int DEFAULT_DISPLAY_DPI = 96;
constexpr int MIN_DISPLAY_DPI = 24;
constexpr int MAX_DISPLAY_DPI = 960;
int GetDisplayDpiY();
// How a report is read: its rounded value when the report succeeded (result 0) and lies
// within MIN_DISPLAY_DPI..MAX_DISPLAY_DPI (a monitor that misstates its size can report
// nonsense), else the default.
int DisplayDpiFromReport(int result, float verticalDpi);
// Test hook: later reads answer `dpi`; 0 lets the display decide again.
void SetDisplayDpiForTesting(int dpi);

}  // namespace win32

namespace platform {

// The library behind the display, sound and input stand-ins and its version ("SDL 2.26.5"),
// for reports that name the versions of what draws and plays.
std::string BackendVersionText();

}  // namespace platform
