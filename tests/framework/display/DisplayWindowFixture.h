// DisplayWindowFixture.h - an application object, a window and a display on it, with
// helpers that read and write raw surface pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDInterface.h"
#include "platform/DirectDraw.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace displaytest {

using namespace win32;

// SetUp sets a 1024 x 768 32-bit desktop, opens a popup at (40, 30) sized to the app's 800 x 600,
// and builds a DDInterface on the app without initialising it. TearDown undoes this in reverse. It
// also resets the monitor frequency and the Create and CreateSurface faults, so one test's
// settings do not carry into the next.
class DisplayWindowTest : public ::testing::Test {
protected:
    static constexpr int WINDOW_X = 40;
    static constexpr int WINDOW_Y = 30;

    void SetUp() override {
        DirectDrawSetDesktop(DirectDrawDesktop{1024, 768, DirectDrawRgbFormat(32)});
        app.mWidth = 800;
        app.mHeight = 600;
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "DisplayTestWindow";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "DisplayTestWindow", "Display", WS_POPUP | WS_CAPTION, WINDOW_X, WINDOW_Y,
                                 app.mWidth, app.mHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        display = std::make_unique<Orvo::DDInterface>(&app);
        // TearDown clears this pointer before destroying the display, so the app never holds a
        // dangling display pointer.
        app.mDisplayInterface = display.get();
    }

    void TearDown() override {
        app.mDisplayInterface = nullptr;
        display.reset();
        DestroyWindow(window);
        DirectDrawResetDesktop();
        DirectDrawResetMonitorFrequency();
        DirectDrawSetFault(DirectDrawFault::Create, DD_OK);
        DirectDrawSetFault(DirectDrawFault::CreateSurface, DD_OK);
    }

    // Shown adds this screen offset because the primary covers the whole desktop, while the client
    // area starts wherever the window system placed it.
    POINT ClientOrigin() const {
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        return origin;
    }

    // The colour bits of a raw pixel (the top byte of a 32-bit pixel is not colour).
    static uint32_t Pixel(IDirectDrawSurface* surface, int x, int y) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        uint32_t value = 0;
        const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
        std::memcpy(&value, static_cast<uint8_t*>(desc.lpSurface) + size_t(y) * size_t(desc.lPitch) + size_t(x) * bytes,
                    size_t(bytes));
        surface->Unlock(nullptr);
        return bytes == 4 ? value & 0xFFFFFFu : value;
    }

    // A pixel of the window's client area as the primary surface holds it.
    uint32_t Shown(int x, int y) const {
        const POINT origin = ClientOrigin();
        return Pixel(display->mPrimarySurface, origin.x + x, origin.y + y);
    }

    static void FillSurface(IDirectDrawSurface* surface, uint32_t value) {
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        // dwFillColor is a raw pixel value in the surface's own format, not an RGB triple.
        fx.dwFillColor = value;
        ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    // Every pixel of the draw surface is (x * 7 + y * 13) & 0xFFFFFF: any shift shows.
    void DrawPattern() {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(display->mDrawSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (DWORD y = 0; y < desc.dwHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + size_t(y) * desc.lPitch);
            for (DWORD x = 0; x < desc.dwWidth; ++x) row[x] = Pattern(int(x), int(y));
        }
        display->mDrawSurface->Unlock(nullptr);
    }
    // The factors 7 and 13 give neighbouring pixels and rows different values, for example (1,0) =
    // 7 and (0,1) = 13, so a copy that is off by one column or row fails the comparison.
    static uint32_t Pattern(int x, int y) { return uint32_t(x * 7 + y * 13) & 0xFFFFFFu; }

    Orvo::OrvoAppBase app;
    HWND window = nullptr;
    std::unique_ptr<Orvo::DDInterface> display;
};

}  // namespace displaytest
