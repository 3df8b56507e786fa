// OrvoAppBaseOverlays.cpp - the application's calls into its corner overlays
// (CornerOverlays.cpp: their images, texts and refresh rules).
#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDInterface.h"
#include "platform/Time.h"

namespace Orvo {

void OrvoAppBase::DrawFpsOverlay() { mOverlays.DrawFps(mDisplayInterface); }

void OrvoAppBase::RestartFpsCount() { mOverlays.RestartFpsCount(); }

void OrvoAppBase::DrawMouseOverlay(int x, int y) { mOverlays.DrawMouse(mDisplayInterface, x, y); }

void OrvoAppBase::DrawDemoTimeOverlay() {
    const int remainingSeconds = (mDemoLength - mUpdateCount) * mUpdateIntervalMs / 1000;
    mOverlays.DrawDemoTime(mDisplayInterface, win32::GetTickCount(), mSpeedMultiplier, remainingSeconds);
}

void OrvoAppBase::PutOverlaysOnScreen() {
    if (mDisplayInterface == nullptr) return;
    mOverlays.PutOnScreen(mDisplayInterface->GetScreenImage(), mWidth, mHeight, mPlayingDemo);
}

}  // namespace Orvo
