// OrvoAppBaseOverlays.cpp - the small overlays the loop can put in the corner of the
// screen: frames per second, the mouse position and the time left of a played-back demo.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "framework/app/OrvoAppBase.h"
#include "framework/app/Profiler.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/core/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/display/SysFont.h"
#include "platform/Time.h"

namespace Orvo {
namespace {

constexpr int OVERLAY_WIDTH = 50;

// Each overlay keeps its own font, made at its first use.
SysFont& OverlayFont(std::unique_ptr<SysFont>& font) {
    if (!font) font = std::make_unique<SysFont>("Tahoma", 8);
    return *font;
}

std::unique_ptr<SysFont> gFpsFont;
std::unique_ptr<SysFont> gMouseFont;
std::unique_ptr<SysFont> gDemoTimeFont;
Stopwatch gFpsStopwatch;
int gFpsFrameCount = 0;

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

void OrvoAppBase::DrawFpsOverlay() {
    SysFont& font = OverlayFont(gFpsFont);
    if (mFpsImage == nullptr) mFpsImage = MakeOverlayImage(mDisplayInterface, font.GetHeight() + 4);
    ++gFpsFrameCount;
    const double elapsed = gFpsStopwatch.mRunning ? gFpsStopwatch.GetMilliseconds() : 0.0;
    if (gFpsStopwatch.mRunning && elapsed < 1000.0 && !mFpsReset) return;
    gFpsStopwatch.Start();
    const int fps = mFpsReset || elapsed <= 0.0 ? 0 : int(gFpsFrameCount * 1000 / elapsed + 0.5);
    mFpsReset = false;
    gFpsFrameCount = 0;
    char text[32];
    std::snprintf(text, sizeof(text), "FPS: %d", fps);
    RedrawOverlay(mFpsImage, font, text);
}

void OrvoAppBase::RestartFpsCount() {
    gFpsStopwatch.Start();
    gFpsFrameCount = 0;
    mFpsReset = true;
}

void OrvoAppBase::DrawMouseOverlay(int x, int y) {
    SysFont& font = OverlayFont(gMouseFont);
    if (mFpsImage == nullptr) mFpsImage = MakeOverlayImage(mDisplayInterface, font.GetHeight() + 4);
    char text[32];
    std::snprintf(text, sizeof(text), "%d,%d", x, y);
    RedrawOverlay(mFpsImage, font, text);
}

void OrvoAppBase::DrawDemoTimeOverlay() {
    SysFont& font = OverlayFont(gDemoTimeFont);
    if (mDemoTimeImage == nullptr) mDemoTimeImage = MakeOverlayImage(mDisplayInterface, font.GetHeight() + 4);
    const uint32_t now = win32::GetTickCount();
    if (mDemoTimeDrawnAt != 0 && now - mDemoTimeDrawnAt < DemoTimeRefreshMs(mSpeedMultiplier)) return;
    mDemoTimeDrawnAt = now;
    const int remaining = (mDemoLength - mUpdateCount) * mUpdateIntervalMs / 1000;
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", remaining / 3600, remaining / 60 % 60, remaining % 60);
    RedrawOverlay(mDemoTimeImage, font, text);
}

void OrvoAppBase::PutOverlaysOnScreen() {
    if (mDisplayInterface == nullptr || mFpsImage == nullptr) return;
    Graphics g(mDisplayInterface->GetScreenImage());
    g.DrawImage(mFpsImage, mWidth - mFpsImage->mWidth - 10, mHeight - mFpsImage->mHeight - 10);
    if (mPlayingDemo && mDemoTimeImage != nullptr) {
        g.DrawImage(mDemoTimeImage, mWidth - mDemoTimeImage->mWidth - 10,
                    mHeight - mFpsImage->mHeight - mDemoTimeImage->mHeight - 15);
    }
}

}  // namespace Orvo
