// CornerOverlays.h - the small overlays the loop can put in the corner of the screen: the
// frames per second, the mouse position and the time left of a played-back demo. Each
// keeps its font, and the FPS figure its stopwatch and frame count, here.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/app/Profiler.h"

namespace Orvo {

class DDInterface;
class Font;
class Image;
class MemoryImage;
class SysFont;

class CornerOverlays {
public:
    CornerOverlays();
    ~CornerOverlays();
    CornerOverlays(const CornerOverlays&) = delete;
    CornerOverlays& operator=(const CornerOverlays&) = delete;

    // Each overlay image is made on first use on the display given (a surface image).
    // The FPS figure is redrawn once a second, or at once after a restart.
    void DrawFps(DDInterface* display);
    // The FPS overlay shows 0 until a full second has been measured from now.
    void RestartFpsCount();
    bool FpsRestartPending() const { return mFpsReset; }
    // The FPS and mouse overlays share one image.
    void DrawMouse(DDInterface* display, int x, int y);
    // Redrawn once per second of demo time at the playback speed; true when redrawn.
    bool DrawDemoTime(DDInterface* display, uint32_t now, double speed, int remainingSeconds);
    // Draws the images made so far at the bottom right of a width x height screen, the
    // demo-time one above the other when asked.
    void PutOnScreen(Image* screen, int width, int height, bool withDemoTime) const;
    // The images live on the display: they go before it does.
    void DeleteImages();

private:
    std::unique_ptr<SysFont> mFpsFont;
    std::unique_ptr<SysFont> mMouseFont;
    std::unique_ptr<SysFont> mDemoTimeFont;
    Stopwatch mFpsStopwatch;
    int mFpsFrameCount = 0;
    bool mFpsReset = false;
    MemoryImage* mFpsImage = nullptr;       // owned
    MemoryImage* mDemoTimeImage = nullptr;  // owned
    uint32_t mDemoTimeDrawnAt = 0;          // 0: never drawn
};

}  // namespace Orvo
