// BenchScreen.h - an 800 x 600 display on a desktop of a given depth, with its screen image
// held locked for the whole run, as the widget manager holds it for a frame.
#pragma once

#include <memory>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "platform/DirectDraw.h"

namespace benchsupport {

// SCREEN_WIDTH and SCREEN_HEIGHT size both the desktop and the draw surface, and the benches
// multiply them per frame to count pixels: 800 x 600 = 480,000 items per frame.
constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;

class BenchScreen {
public:
    // The desktop's RGB format is set from bits before the DirectDraw object exists, so the
    // primary surface made below takes that depth.
    explicit BenchScreen(int bits) : display(nullptr) {
        using namespace win32;
        DirectDrawSetDesktop(DirectDrawDesktop{SCREEN_WIDTH, SCREEN_HEIGHT, DirectDrawRgbFormat(DWORD(bits))});
        void* object = nullptr;
        DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr);
        display.mDD7 = static_cast<IDirectDraw7*>(object);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        display.CreateSurface(&desc, &display.mPrimarySurface);
        DDSURFACEDESC primary{};
        primary.dwSize = sizeof(primary);
        display.mPrimarySurface->GetSurfaceDesc(&primary);
        // The primary surface's pixel format is read back and handed to the display, so the draw
        // surface and every image made for this display follow the chosen depth.
        display.SetPixelFormat(primary.ddpfPixelFormat);

        // The same desc is reused: dwSize stays set, and width and height are now added to the
        // caps.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = SCREEN_WIDTH;
        desc.dwHeight = SCREEN_HEIGHT;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        display.CreateSurface(&desc, &display.mDrawSurface);
        screen = std::make_unique<Orvo::DDImage>(&display);
        screen->SetSurface(display.mDrawSurface);
        screen->SetAlphaFlags(false, false);
        // The screen is locked once here and unlocked only in the destructor, so no draw in a run
        // locks or unlocks.
        screen->LockSurface();
    }
    ~BenchScreen() {
        // The unlock comes before the image is released.
        screen->UnlockSurface();
        screen.reset();
    }
    // Copying is deleted because the screen image holds a pointer to this object's display.
    BenchScreen(const BenchScreen&) = delete;
    BenchScreen& operator=(const BenchScreen&) = delete;

    // The display is declared before the screen, so it is destroyed after the image that points at
    // it.
    Orvo::DDInterface display;
    std::unique_ptr<Orvo::DDImage> screen;
};

}  // namespace benchsupport
