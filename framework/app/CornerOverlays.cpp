// CornerOverlays.cpp - the corner overlays: their images on the display, their texts and
// when each is redrawn.
#include "framework/app/CornerOverlays.h"

#include <cstdio>

#include "framework/core/Color.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/SysFont.h"
#include "framework/graphics/Graphics.h"

namespace Orvo {
namespace {

constexpr int OVERLAY_WIDTH = 50;

// Each overlay keeps its own font, made at its first use.
SysFont& OverlayFont(std::unique_ptr<SysFont>& font) {
    if (!font) font = std::make_unique<SysFont>("Tahoma", 8);
    return *font;
}

// A surface image kept on the display, opaque, refreshed whole at every change.
MemoryImage* MakeOverlayImage(DDInterface* display, int height) {
    auto* image = new DDImage(display);
    image->Create(OVERLAY_WIDTH, height);
    image->SetAlphaFlags(false, false);
    image->SetVolatile(true);
    image->mPurgeRequested = false;
    image->mWantDDSurface = true;
    image->PurgeBits();
    return image;
}

void RedrawOverlay(MemoryImage* image, Font& font, const char* text) {
    Graphics g(image);
    g.SetFont(&font);
    g.SetColor(Color(0));
    g.FillRect(0, 0, image->mWidth, image->mHeight);
    g.SetColor(Color(0xFFFFFF));
    g.DrawString(text, 2, font.GetAscent());
    ++image->mChangeCount;
}

// The real time between two refreshes of the demo-time overlay: one second of demo time.
// A speed of 0 or below stops the demo clock, so the overlay is not refreshed; a tiny
// speed waits the longest the millisecond clock can tell.
uint32_t DemoTimeRefreshMs(double speed) {
    if (!(speed > 0.0)) return UINT32_MAX;
    const double ms = 1000.0 / speed;
    return ms < double(UINT32_MAX) ? uint32_t(ms) : UINT32_MAX;
}

}  // namespace

CornerOverlays::CornerOverlays() = default;

CornerOverlays::~CornerOverlays() { DeleteImages(); }

void CornerOverlays::DeleteImages() {
    delete mFpsImage;
    mFpsImage = nullptr;
    delete mDemoTimeImage;
    mDemoTimeImage = nullptr;
}

void CornerOverlays::DrawFps(DDInterface* display) {
    SysFont& font = OverlayFont(mFpsFont);
    if (mFpsImage == nullptr) mFpsImage = MakeOverlayImage(display, font.GetHeight() + 4);
    ++mFpsFrameCount;
    const double elapsed = mFpsStopwatch.mRunning ? mFpsStopwatch.GetMilliseconds() : 0.0;
    if (mFpsStopwatch.mRunning && elapsed < 1000.0 && !mFpsReset) return;
    mFpsStopwatch.Start();
    const int fps = mFpsReset || elapsed <= 0.0 ? 0 : int(mFpsFrameCount * 1000 / elapsed + 0.5);
    mFpsReset = false;
    mFpsFrameCount = 0;
    char text[32];
    std::snprintf(text, sizeof(text), "FPS: %d", fps);
    RedrawOverlay(mFpsImage, font, text);
}

void CornerOverlays::RestartFpsCount() {
    mFpsStopwatch.Start();
    mFpsFrameCount = 0;
    mFpsReset = true;
}

void CornerOverlays::DrawMouse(DDInterface* display, int x, int y) {
    SysFont& font = OverlayFont(mMouseFont);
    if (mFpsImage == nullptr) mFpsImage = MakeOverlayImage(display, font.GetHeight() + 4);
    char text[32];
    std::snprintf(text, sizeof(text), "%d,%d", x, y);
    RedrawOverlay(mFpsImage, font, text);
}

bool CornerOverlays::DrawDemoTime(DDInterface* display, uint32_t now, double speed, int remainingSeconds) {
    SysFont& font = OverlayFont(mDemoTimeFont);
    if (mDemoTimeImage == nullptr) mDemoTimeImage = MakeOverlayImage(display, font.GetHeight() + 4);
    if (mDemoTimeDrawnAt != 0 && now - mDemoTimeDrawnAt < DemoTimeRefreshMs(speed)) return false;
    mDemoTimeDrawnAt = now;
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", remainingSeconds / 3600, remainingSeconds / 60 % 60,
                  remainingSeconds % 60);
    RedrawOverlay(mDemoTimeImage, font, text);
    return true;
}

void CornerOverlays::PutOnScreen(Image* screen, int width, int height, bool withDemoTime) const {
    if (mFpsImage == nullptr) return;
    Graphics g(screen);
    g.DrawImage(mFpsImage, width - mFpsImage->mWidth - 10, height - mFpsImage->mHeight - 10);
    if (withDemoTime && mDemoTimeImage != nullptr) {
        g.DrawImage(mDemoTimeImage, width - mDemoTimeImage->mWidth - 10,
                    height - mFpsImage->mHeight - mDemoTimeImage->mHeight - 15);
    }
}

}  // namespace Orvo
