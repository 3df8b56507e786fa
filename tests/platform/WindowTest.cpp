// Windows: creation messages and size, placement, show states, user data and closing, and
// the window manager's placement of a new window that is taken back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/Gdi.h"
#include "platform/SystemInfo.h"
#include "platform/Threads.h"
#include "platform/sdl/EventPump.h"
#include "tests/platform/WindowTestSupport.h"

using namespace win32;

namespace {

// Keeps, in their original order, only the entries of the shared Received() log whose window
// matches. The log collects messages from every recording window, so tests clear it before the
// step they check.
std::vector<UINT> MessagesOf(HWND window) {
    std::vector<UINT> out;
    for (const RecordedMessage& m : Received()) {
        if (m.window == window) out.push_back(m.message);
    }
    return out;
}

// True when the filtered log holds the message at least once; it says nothing about order or
// count.
bool Saw(HWND window, UINT message) {
    for (UINT m : MessagesOf(window)) {
        if (m == message) return true;
    }
    return false;
}

// AdjustWindowRect grows the 800x600 client rectangle to the outer size for this style. Creating
// at that outer size must give back a client area of exactly 800x600. MakeRecordingWindow shows
// the window, and showing is what brings the activation message.
TEST(WindowTest, ClientSizeIsWhatWasAskedAndCreateSeesTheParameter) {
    // Drops entries earlier tests left, so the checks below see only this window's creation.
    Received().clear();
    RECT outer{0, 0, 800, 600};
    ASSERT_TRUE(AdjustWindowRect(&outer, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE));
    HWND window = MakeRecordingWindow(outer.right - outer.left, outer.bottom - outer.top);
    ASSERT_NE(window, nullptr);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_TRUE(Saw(window, WM_CREATE));
    EXPECT_TRUE(Saw(window, WM_ACTIVATEAPP)) << "showing the first window activates the application";
    EXPECT_EQ(GetActiveWindow(), window);

    // ClientToScreen adds the client origin. The check expects that origin to sit 5 pixels right
    // of the window rectangle's left edge for a point with x = 5. ScreenToClient then undoes the
    // conversion, bringing y back to 6.
    POINT point{5, 6};
    ClientToScreen(window, &point);
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(point.x, rect.left + 5);
    ScreenToClient(window, &point);
    EXPECT_EQ(point.y, 6);
    DestroyWindow(window);
}

// A class name never registered gives a null handle instead of a window.
TEST(WindowTest, UnknownClassFails) {
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// A window asked for with zero width and height gets no SDL window but still keeps a user-data
// slot. After DestroyWindow the dead handle reads 0 there.
TEST(WindowTest, HelperWindowWithoutSizeHasNoSdlWindow) {
    HWND first = MakeRecordingWindow(1, 1);  // registers the class
    HWND helper = CreateWindowExA(0, "RecordingWindow", "Helper", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(platform::SdlWindowOf(helper), nullptr);
    int marker = 0;
    SetWindowLongPtrA(helper, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&marker));
    EXPECT_EQ(GetWindowLongPtrA(helper, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&marker));
    DestroyWindow(helper);
    EXPECT_EQ(GetWindowLongPtrA(helper, GWLP_USERDATA), 0);
    DestroyWindow(first);  // no window outlives its test: a later broadcast would reach it
}

// Moving to a new position at the same size must send WM_MOVE without WM_SIZE. The placement then
// records (40, 50) as the normal position.
TEST(WindowTest, MoveMinimiseRestoreAndPlacement) {
    HWND window = MakeRecordingWindow(200, 100);
    // Cleared after creation, so the creation's own WM_SIZE cannot satisfy or spoil the checks.
    Received().clear();
    MoveWindow(window, 40, 50, 200, 100, FALSE);
    EXPECT_TRUE(Saw(window, WM_MOVE));
    EXPECT_FALSE(Saw(window, WM_SIZE)) << "the size did not change";

    WINDOWPLACEMENT placement{};
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWNORMAL));
    EXPECT_EQ(placement.rcNormalPosition.left, 40);
    EXPECT_EQ(placement.rcNormalPosition.top, 50);

    Received().clear();
    // After minimising, the last message logged must be WM_SIZE with SIZE_MINIMIZED. The placement
    // switches to the minimised show state but keeps the normal rectangle.
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received().back().message, WM_SIZE);
    EXPECT_EQ(Received().back().wParam, SIZE_MINIMIZED);
    GetWindowPlacement(window, &placement);
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMINIMIZED));
    EXPECT_EQ(placement.rcNormalPosition.left, 40) << "the normal position survives minimising";

    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(window));
    DestroyWindow(window);
}

// Disabling ends with WM_ENABLE carrying wParam 0.
TEST(WindowTest, EnableSendsEnableAndCloseDestroys) {
    HWND window = MakeRecordingWindow();
    Received().clear();
    EnableWindow(window, FALSE);
    EXPECT_FALSE(IsWindowEnabled(window));
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received().back().message, WM_ENABLE);
    EXPECT_EQ(Received().back().wParam, WPARAM(0));

    // The recording procedure forwards WM_CLOSE to DefWindowProcA, which is expected to destroy
    // the window. WM_DESTROY is still found because the log stores the old handle value.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(Saw(window, WM_DESTROY));
}

// Only membership is checked, not order or count, since the callback appends whatever handles it
// is given.
TEST(WindowTest, EnumWindowsVisitsEachWindow) {
    HWND first = MakeRecordingWindow(10, 10);
    HWND second = MakeRecordingWindow(10, 10);
    std::vector<HWND> seen;
    EnumWindows(
        [](HWND window, LPARAM param) {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_NE(std::find(seen.begin(), seen.end(), first), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), second), seen.end());
    DestroyWindow(first);
    DestroyWindow(second);
}

// A top-level window is no larger than the largest display, when made and when moved;
// up to that it keeps the size asked for. A child keeps its own.
TEST(WindowTest, TopLevelWindowsAreNoLargerThanTheLargestDisplay) {
    // This one window serves the MoveWindow half of every case and is shrunk back to 10x10 after
    // each.
    HWND moved = MakeRecordingWindow(10, 10);
    ASSERT_NE(moved, nullptr);
    SDL_DisplayMode display{};
    // The expected sizes are taken from display 0, which is only the largest display when it is
    // the only one.
    ASSERT_EQ(SDL_GetNumVideoDisplays(), 1) << "the dummy driver shows one display";
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &display), 0);
    // Each axis is cut on its own. For example, {w - 1, h + 1} keeps width w - 1 but cuts height
    // to h, and {100000, 5} becomes w by 5.
    const int w = display.w, h = display.h;
    struct Case {
        int width, height, wantWidth, wantHeight;
    } cases[] = {{w, h, w, h},           {w + 1, h + 1, w, h},       {w - 1, h + 1, w - 1, h},
                 {100000, 5, w, 5},      {5, 100000, 5, h},          {30000, 30000, w, h}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // A WS_POPUP window is made at the asked size. The test expects its client area to equal
        // the cut size, so no frame is subtracted.
        HWND made = CreateWindowExA(0, "RecordingWindow", "Big", WS_POPUP, 0, 0, c.width, c.height, nullptr, nullptr,
                                    nullptr, nullptr);
        ASSERT_NE(made, nullptr);
        RECT client{};
        GetClientRect(made, &client);
        EXPECT_EQ(client.right, c.wantWidth);
        EXPECT_EQ(client.bottom, c.wantHeight);
        int sdlWidth = 0, sdlHeight = 0;
        // The SDL window underneath must have the same cut size as the client area.
        SDL_GetWindowSize(static_cast<SDL_Window*>(platform::SdlWindowOf(made)), &sdlWidth, &sdlHeight);
        EXPECT_EQ(sdlWidth, c.wantWidth);
        EXPECT_EQ(sdlHeight, c.wantHeight);

        // A WS_CHILD window asked for the same oversized request keeps it uncut.
        HWND child = CreateWindowExA(0, "RecordingWindow", "", WS_CHILD, 0, 0, c.width, c.height, made, nullptr,
                                     nullptr, nullptr);
        GetClientRect(child, &client);
        EXPECT_EQ(client.right, c.width);
        EXPECT_EQ(client.bottom, c.height);
        DestroyWindow(made);

        // Cleared so that front() is the first message produced by the move.
        Received().clear();
        MoveWindow(moved, 0, 0, c.width, c.height, FALSE);
        GetClientRect(moved, &client);
        EXPECT_EQ(client.right, c.wantWidth);
        EXPECT_EQ(client.bottom, c.wantHeight);
        ASSERT_FALSE(Received().empty());
        // lParam packs width in the low word and height in the high word. For the {w + 1, h + 1}
        // case it must equal MAKELPARAM(w, h), the cut size, not the asked one.
        EXPECT_EQ(Received().front().message, WM_SIZE);
        EXPECT_EQ(Received().front().lParam, MAKELPARAM(c.wantWidth, c.wantHeight)) << "the size told is the size made";
        // Shrinking back guarantees the next case's move is a size change. A same-size move sends
        // no WM_SIZE, as the earlier move test shows.
        MoveWindow(moved, 0, 0, 10, 10, FALSE);
    }
    DestroyWindow(moved);
}

// Child enumeration reaches every level, each child before its own children, and stops
// when the callback says so; class names come back cut to the buffer.
TEST(WindowTest, EnumChildWindowsWalksDescendantsDepthFirst) {
    // The tree is top → first → nested and top → second. A walk that visits each child before its
    // own children gives first, nested, second.
    HWND top = MakeRecordingWindow(40, 40);
    const auto child = [](HWND parent) {
        return CreateWindowExA(0, "RecordingWindow", "", WS_CHILD, 0, 0, 5, 5, parent, nullptr, nullptr, nullptr);
    };
    HWND first = child(top);
    HWND nested = child(first);
    HWND second = child(top);
    ASSERT_TRUE(first && nested && second);
    std::vector<HWND> seen;
    const auto record = [](HWND window, LPARAM param) {
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
        return TRUE;
    };
    EXPECT_TRUE(EnumChildWindows(top, record, reinterpret_cast<LPARAM>(&seen)));
    EXPECT_EQ(seen, (std::vector<HWND>{first, nested, second}));

    seen.clear();
    // A callback that returns FALSE must stop the walk after the first window it is handed.
    EnumChildWindows(
        top,
        [](HWND window, LPARAM param) {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, std::vector<HWND>{first});
    // A null parent fails outright.
    EXPECT_FALSE(EnumChildWindows(nullptr, record, 0));

    char name[64] = {};
    // The count excludes the terminator: "RecordingWindow" is 15. A 7-byte buffer takes 6
    // characters plus the terminator, so it returns 6 and holds "Record".
    EXPECT_EQ(GetClassNameA(nested, name, sizeof(name)), 15);
    EXPECT_STREQ(name, "RecordingWindow");
    char shortName[7] = {};
    EXPECT_EQ(GetClassNameA(nested, shortName, sizeof(shortName)), 6);
    EXPECT_STREQ(shortName, "Record");
    DestroyWindow(top);
    // The test expects destroying top to take nested with it, so the class lookup on nested finds
    // nothing and returns 0.
    EXPECT_EQ(GetClassNameA(nested, name, sizeof(name)), 0);
}

// The screen size must be positive and tablet mode absent. The work area must lie within the
// screen, and the screensaver must report inactive. The current mode's width must equal
// SM_CXSCREEN, and the version must be NT 6 or later.
TEST(SystemInfoTest, MetricsWorkAreaAndFixedAnswers) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_EQ(GetSystemMetrics(SM_TABLETPC), 0);

    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GE(work.left, 0);
    EXPECT_LE(work.right, width);
    EXPECT_GT(work.bottom, work.top);

    BOOL active = TRUE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_FALSE(active);

    DEVMODEA mode{};
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(int(mode.dmPelsWidth), width);
    // Asking for a different width is refused. Passing null, which returns to the registry mode,
    // succeeds.
    mode.dmPelsWidth = 640;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);

    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    ASSERT_TRUE(GetVersionExA(&version));
    EXPECT_GE(version.dwMajorVersion, 6u);
    EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_WIN32_NT);
}

// The display's resolution is read from SDL's report, rounded, and 96 wherever that
// report failed or makes no sense; the device context answers it as LOGPIXELSY.
TEST(SystemInfoTest, DisplayResolutionFromTheReportWithItsFallback) {
    // The reported value is rounded, then accepted only inside a range. For example, 143.6 gives
    // 144. 23.4 rounds to 23, which is out of range, so the result is 96, while 23.5 gives 24.
    // 960.4 stays 960, but 960.5 rounds to 961 and falls back to 96. A failed report (-1) gives 96
    // even when its value is usable.
    struct Case {
        int result;
        float dpi;
        int want;
    } cases[] = {
        {0, 96.0f, 96},    {0, 143.6f, 144},  {0, 108.49f, 108}, {-1, 144.0f, 96},
        {0, 0.0f, 96},     {0, -120.0f, 96},  {0, std::nanf(""), 96}, {0, INFINITY, 96},
        {0, 23.4f, 96},    {0, 23.5f, 24},    {0, 960.4f, 960},  {0, 960.5f, 96},
    };
    for (const Case& c : cases) EXPECT_EQ(DisplayDpiFromReport(c.result, c.dpi), c.want) << c.result << " " << c.dpi;

    HDC screen = GetDC(nullptr);
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The exact value is only known under the dummy driver. Elsewhere it is only held to the
    // range.
    if (driver != nullptr && std::string(driver) == "dummy") {
        EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), DEFAULT_DISPLAY_DPI) << "the dummy driver reports none";
    }
    EXPECT_GE(GetDeviceCaps(screen, LOGPIXELSY), MIN_DISPLAY_DPI);
    EXPECT_LE(GetDeviceCaps(screen, LOGPIXELSY), MAX_DISPLAY_DPI);
    // The override replaces the report. The test expects 0 to remove the override and answer the
    // default again.
    SetDisplayDpiForTesting(144);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 144);
    SetDisplayDpiForTesting(0);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), DEFAULT_DISPLAY_DPI);
    ReleaseDC(nullptr, screen);
}

// Only 148 and 156 are accepted, the sizes of the basic and extended structures; 152, between
// them, also fails. A refused size sets ERROR_INSUFFICIENT_BUFFER and leaves the major version at
// 0.
TEST(SystemInfoTest, VersionFormsAreToldApartBySize) {
    struct Case {
        DWORD size;
        bool ok;
    } cases[] = {{148, true}, {156, true}, {0, false}, {147, false}, {152, false}, {157, false}};
    for (const Case& c : cases) {
        OSVERSIONINFOEXA version{};
        version.dwOSVersionInfoSize = c.size;
        // A marker value that shows whether the extended tail was written.
        version.wProductType = 0xEE;
        // Cleared first so a success can be checked to leave the last error at 0.
        SetLastError(0);
        EXPECT_EQ(GetVersionExA(&version) != FALSE, c.ok) << c.size;
        EXPECT_EQ(GetLastError(), c.ok ? 0u : DWORD(ERROR_INSUFFICIENT_BUFFER)) << c.size;
        EXPECT_EQ(version.dwMajorVersion, c.ok ? 6u : 0u) << c.size;
        // Only the extended form has its tail filled.
        EXPECT_EQ(version.wProductType, c.size == 156 ? VER_NT_WORKSTATION : 0xEE) << c.size;
    }
}

}  // namespace

// A window manager that puts a new window's frame where the client area was asked to
// stand moves the client area by exactly the frame's left and top extents; only that move
// is taken back (a saved position would otherwise creep by the title bar on every start).
TEST(WindowPlacementTest, OnlyAMoveByTheFrameExtentsIsTheWindowManagersPlacement) {
    // The result is true only when placed minus asked equals (frameLeft, frameTop) exactly. For
    // example, 113 - 112 = 1 and 84 - 64 = 20 match a 1 by 20 frame. An offset one pixel off
    // either way, or no offset with a zero frame, is false.
    struct Case {
        win32::POINT asked, placed;
        int frameLeft, frameTop;
        bool byFrame;
    } cases[] = {
        {{112, 64}, {113, 84}, 1, 20, true},    // a title bar 19 high and a 1-pixel edge
        {{-30, -5}, {-26, 23}, 4, 28, true},    // partly off the screen
        {{112, 64}, {112, 64}, 1, 20, false},   // the client area stands where asked
        {{112, 64}, {113, 83}, 1, 20, false},   // one short of the extents
        {{112, 64}, {113, 85}, 1, 20, false},   // one beyond
        {{112, 64}, {112, 84}, 1, 20, false},   // down only
        {{112, 64}, {300, 200}, 1, 20, false},  // a move of the user's own
        {{112, 64}, {112, 64}, 0, 0, false},    // no frame: nothing moved
        {{112, 64}, {111, 44}, -1, -20, true},  // the sign follows the extents
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::detail::PlacedByFrame(c.asked, c.placed, c.frameLeft, c.frameTop), c.byFrame)
            << c.asked.x << "," << c.asked.y << " -> " << c.placed.x << "," << c.placed.y << " frame " << c.frameLeft
            << "," << c.frameTop;
    }
}
