// Primary surfaces shown in SDL windows: what the window's output holds after blits, flips
// and blits from another thread, the window clipper, and the timing calls of the display.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/DirectDraw.h"
#include "platform/sdl/ScreenPresenter.h"
#include "tests/platform/WindowTestSupport.h"

namespace {

using namespace win32;

// The client area is 64 by 48, so the first test's quadrants split it at x = 32 and y = 24.
constexpr int CLIENT_WIDTH = 64;
constexpr int CLIENT_HEIGHT = 48;

// Each test gets a fresh window. Open, and the helpers built on it, add the DirectDraw object and
// surfaces. TearDown undoes all of it, including the desktop and monitor-frequency settings the
// tests override.
class ScreenPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        mWindow = MakeRecordingWindow(CLIENT_WIDTH, CLIENT_HEIGHT);
        ASSERT_NE(mWindow, nullptr);
        // The primary surface is addressed in screen coordinates. mOrigin holds where the client
        // area's top-left corner lands on screen, and every blit onto the primary is offset by it.
        POINT origin{0, 0};
        ClientToScreen(mWindow, &origin);
        mOrigin = origin;
    }
    void TearDown() override {
        // Surfaces are released before the DirectDraw object that made them. The two resets put
        // back the desktop set by Open and any monitor frequency a test forced.
        for (IDirectDrawSurface* surface : mSurfaces) surface->Release();
        if (mDD != nullptr) mDD->Release();
        DestroyWindow(mWindow);
        DirectDrawResetDesktop();
        DirectDrawResetMonitorFrequency();
    }

    // The desktop is set before DirectDrawCreate. The layout test expects the primary to take the
    // given pixel format from it.
    void Open(const DDPIXELFORMAT& format, DWORD level = DDSCL_NORMAL) {
        DirectDrawSetDesktop(DirectDrawDesktop{1024, 768, format});
        ASSERT_EQ(DirectDrawCreate(nullptr, &mDD, nullptr), DD_OK);
        ASSERT_EQ(mDD->SetCooperativeLevel(mWindow, level), DD_OK);
    }

    // Only surfaces that were created are kept in mSurfaces for TearDown to release, so a failed
    // create returns null and records nothing. EXPECT is used because gtest's ASSERT only works in
    // functions returning void.
    IDirectDrawSurface* Make(DWORD flags, DWORD width, DWORD height, DWORD caps, DWORD backBuffers = 0) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = flags;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.dwBackBufferCount = backBuffers;
        desc.ddsCaps.dwCaps = caps;
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(mDD->CreateSurface(&desc, &surface, nullptr), DD_OK);
        if (surface != nullptr) mSurfaces.push_back(surface);
        return surface;
    }

    // The clipper is released right after SetClipper. The surface keeps its own reference, so the
    // clipper lives as long as the primary.
    IDirectDrawSurface* WindowedPrimary() {
        IDirectDrawSurface* primary = Make(DDSD_CAPS, 0, 0, DDSCAPS_PRIMARYSURFACE);
        IDirectDrawClipper* clipper = nullptr;
        EXPECT_EQ(mDD->CreateClipper(0, &clipper, nullptr), DD_OK);
        EXPECT_EQ(clipper->SetHWnd(0, mWindow), DD_OK);
        EXPECT_EQ(primary->SetClipper(clipper), DD_OK);
        clipper->Release();
        return primary;
    }

    IDirectDrawSurface* Plain(DWORD width, DWORD height) {
        return Make(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, width, height, DDSCAPS_OFFSCREENPLAIN);
    }

    // value is a raw pixel in the surface's own format, not 0xRRGGBB. For example, red is 0xF800
    // in rgb565. The rectangle is copied because Blt takes a non-const pointer.
    static void Fill(IDirectDrawSurface* surface, const RECT& rect, DWORD value) {
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = value;
        RECT area = rect;
        ASSERT_EQ(surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    RECT ClientOnScreen() const {
        return {mOrigin.x, mOrigin.y, mOrigin.x + CLIENT_WIDTH, mOrigin.y + CLIENT_HEIGHT};
    }

    // The pixels come back as 0xRRGGBB whatever the desktop format, so one expected colour serves
    // every layout case.
    std::vector<uint32_t> Shown(int* width, int* height) const { return platform::ReadPresentedPixels(mWindow, width, height); }

    HWND mWindow = nullptr;
    POINT mOrigin{};
    IDirectDraw* mDD = nullptr;
    std::vector<IDirectDrawSurface*> mSurfaces;
};

TEST_F(ScreenPresenterTest, WindowShowsTheDesktopUnderItsClientAreaInEveryLayout) {
    // Each case gives the raw red, green, blue and white values for its layout. For example,
    // xbgr8888 swaps the red and blue bits, so its red is 0xFF.
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        DWORD red, green, blue, white;
    } cases[] = {
        {"xrgb8888", DirectDrawRgbFormat(32), 0xFF0000, 0xFF00, 0xFF, 0xFFFFFF},
        {"xbgr8888", DirectDrawRgbFormat(32, true), 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF},
        {"rgb565", DirectDrawRgbFormat(16), 0xF800, 0x07E0, 0x001F, 0xFFFF},
        {"rgb555", DirectDrawRgbFormat(16, false, true), 0x7C00, 0x03E0, 0x001F, 0x7FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.format);
        IDirectDrawSurface* primary = WindowedPrimary();
        IDirectDrawSurface* frame = Plain(CLIENT_WIDTH, CLIENT_HEIGHT);
        // Four quadrants: red, green, blue, white.
        Fill(frame, {0, 0, 32, 24}, c.red);
        Fill(frame, {32, 0, 64, 24}, c.green);
        Fill(frame, {0, 24, 32, 48}, c.blue);
        Fill(frame, {32, 24, 64, 48}, c.white);
        // The frame is the same size as the client rectangle, so the blit copies it one to one
        // onto the window's part of the screen.
        RECT to = ClientOnScreen();
        ASSERT_EQ(primary->Blt(&to, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);

        int width = 0, height = 0;
        const std::vector<uint32_t> shown = Shown(&width, &height);
        ASSERT_EQ(width, CLIENT_WIDTH);
        ASSERT_EQ(height, CLIENT_HEIGHT);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Pixel (40, 10) is in the top-right quadrant, so it must show green, 0x00FF00.
                const uint32_t want = y < 24 ? (x < 32 ? 0xFF0000u : 0x00FF00u) : (x < 32 ? 0x0000FFu : 0xFFFFFFu);
                ASSERT_EQ(shown[size_t(y * width + x)], want) << x << "," << y;
            }
        }
        // Each case releases its surfaces and DirectDraw object. mDD is nulled so TearDown does
        // not release it a second time, and the next Open starts from nothing.
        for (IDirectDrawSurface* surface : mSurfaces) surface->Release();
        mSurfaces.clear();
        mDD->Release();
        mDD = nullptr;
    }
}

TEST_F(ScreenPresenterTest, ClipperCutsBlitsToTheClientArea) {
    Open(DirectDrawRgbFormat(32));
    IDirectDrawSurface* primary = WindowedPrimary();
    IDirectDrawSurface* source = Plain(200, 200);
    Fill(source, {0, 0, 200, 200}, 0x123456);
    // Starts left of and above the screen: only the client area is written.
    RECT to{mOrigin.x - 100, mOrigin.y - 100, mOrigin.x + 100, mOrigin.y + 100};
    ASSERT_EQ(primary->Blt(&to, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);

    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    // The primary is read back through Lock. pixel assumes 4 bytes per pixel, which holds for the
    // 32-bit desktop opened here, and steps rows by lPitch.
    ASSERT_EQ(primary->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    auto pixel = [&](int x, int y) {
        uint32_t value = 0;
        std::memcpy(&value, static_cast<uint8_t*>(desc.lpSurface) + size_t(y) * size_t(desc.lPitch) + size_t(x) * 4, 4);
        return value;
    };
    const uint32_t inside = pixel(mOrigin.x, mOrigin.y);
    const uint32_t insideLast = pixel(mOrigin.x + CLIENT_WIDTH - 1, mOrigin.y + CLIENT_HEIGHT - 1);
    // These two points are the first pixels just right of and just below the client area. They
    // must stay at their untouched value of 0.
    const uint32_t right = pixel(mOrigin.x + CLIENT_WIDTH, mOrigin.y);
    const uint32_t below = pixel(mOrigin.x, mOrigin.y + CLIENT_HEIGHT);
    ASSERT_EQ(primary->Unlock(nullptr), DD_OK);
    EXPECT_EQ(inside, 0x123456u);
    EXPECT_EQ(insideLast, 0x123456u);
    EXPECT_EQ(right, 0u);
    EXPECT_EQ(below, 0u);

    // Wholly outside the window: nothing to draw, and no error.
    RECT away{mOrigin.x + 500, mOrigin.y + 500, mOrigin.x + 510, mOrigin.y + 510};
    EXPECT_EQ(primary->Blt(&away, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

TEST_F(ScreenPresenterTest, PicturesFromOtherThreadsWaitForTheEventPump) {
    Open(DirectDrawRgbFormat(32));
    IDirectDrawSurface* primary = WindowedPrimary();
    Fill(primary, ClientOnScreen(), 0x0000FF);
    int width = 0, height = 0;
    ASSERT_EQ(Shown(&width, &height).at(0), 0x0000FFu);

    // As the cursor thread does: a small blit straight onto the primary.
    const RECT corner{mOrigin.x, mOrigin.y, mOrigin.x + 4, mOrigin.y + 4};
    // The blit runs on another thread and is joined. Its result must not be shown until
    // PresentPendingFrames runs on this thread.
    std::thread([&] { Fill(primary, corner, 0x00FF00); }).join();
    EXPECT_EQ(Shown(&width, &height).at(0), 0x0000FFu);
    platform::PresentPendingFrames();
    const std::vector<uint32_t> shown = Shown(&width, &height);
    EXPECT_EQ(shown.at(0), 0x00FF00u);
    // Index 3 * width + 3 is pixel (3, 3), the last one inside the 4 by 4 corner. Index 4 is (4,
    // 0), the first one outside it, which stays blue.
    EXPECT_EQ(shown.at(3 * size_t(width) + 3), 0x00FF00u);
    EXPECT_EQ(shown.at(4), 0x0000FFu);
}

TEST_F(ScreenPresenterTest, FullScreenShowsTheFlippedBackBufferScaledToTheWindow) {
    Open(DirectDrawRgbFormat(32), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    ASSERT_EQ(mDD->SetDisplayMode(64, 48, 32), DD_OK);
    IDirectDrawSurface* primary =
        Make(DDSD_CAPS | DDSD_BACKBUFFERCOUNT, 0, 0, DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX, 1);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    // The surface from GetAttachedSurface is kept so TearDown releases it with the others.
    mSurfaces.push_back(back);
    Fill(back, {0, 0, 64, 48}, 0xFF0000);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);

    int width = 0, height = 0;
    const std::vector<uint32_t> shown = Shown(&width, &height);
    ASSERT_GT(width, 0);
    // Only the centre pixel is checked, because the picture is scaled to whatever size the window
    // output has.
    EXPECT_EQ(shown.at(size_t(height / 2) * size_t(width) + size_t(width / 2)), 0xFF0000u);
    // This returns to the normal cooperative level before TearDown destroys the window.
    EXPECT_EQ(mDD->SetCooperativeLevel(mWindow, DDSCL_NORMAL), DD_OK);
}

TEST_F(ScreenPresenterTest, TimingCallsAnswerWhatThePlatformKnows) {
    Open(DirectDrawRgbFormat(32));
    DWORD line = 7;
    // GetScanLine reports DDERR_UNSUPPORTED.
    EXPECT_EQ(mDD->GetScanLine(&line), DDERR_UNSUPPORTED);
    EXPECT_EQ(mDD->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    // The wait only times the next picture: it still goes out whole.
    IDirectDrawSurface* primary = WindowedPrimary();
    Fill(primary, ClientOnScreen(), 0x00FF00);
    EXPECT_EQ(mDD->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    Fill(primary, ClientOnScreen(), 0x0000FF);
    int width = 0, height = 0;
    const std::vector<uint32_t> shown = Shown(&width, &height);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0x0000FFu);
    EXPECT_EQ(shown.back(), 0x0000FFu);
    EXPECT_EQ(mDD->FlipToGDISurface(), DD_OK);

    DWORD hz = 1;
    EXPECT_EQ(mDD->GetMonitorFrequency(&hz), DD_OK);  // SDL's mode; the dummy driver says 0 or its rate
    // The override forces the result code and rate that GetMonitorFrequency reports. The first
    // call shows it failing as unsupported; the second gives DD_OK with 75.
    DirectDrawSetMonitorFrequency(DDERR_UNSUPPORTED, 0);
    EXPECT_EQ(mDD->GetMonitorFrequency(&hz), DDERR_UNSUPPORTED);
    DirectDrawSetMonitorFrequency(DD_OK, 75);
    EXPECT_EQ(mDD->GetMonitorFrequency(&hz), DD_OK);
    EXPECT_EQ(hz, 75u);
}

}  // namespace
