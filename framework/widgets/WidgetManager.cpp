// WidgetManager.cpp - the manager's construction, frame updates, the draw pass and the
// queue of overlays that widgets ask for while they are drawn.
#include "framework/widgets/WidgetManager.h"

#include <algorithm>

#include "framework/display/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Widget.h"
#include "platform/DebugOutput.h"

namespace Orvo {

WidgetManager::WidgetManager(WidgetHost* app) : mApp(app) { mWidgetManager = this; }

WidgetManager::~WidgetManager() {
    mPreModalInfoList.clear();
    mDeferredOverlays.clear();
}

void WidgetManager::SetDisplayRects(const Rect& dest, const Rect& source) {
    mMouseDestRect = dest;
    mMouseSourceRect = source;
    // The shown part lies centred in the widget area, with equal margins on both sides.
    mWidth = dest.mWidth + 2 * dest.mX;
    mHeight = dest.mHeight + 2 * dest.mY;
}

int WidgetManager::GetEffectiveFlags() {
    return mAppHasFocus ? mFlags : GetModifiedFlags(mFlags, mLostFocusModifier);
}

void WidgetManager::FillPassFlags(PassFlags& passFlags) {
    passFlags.mOverFlags = GetEffectiveFlags();
    passFlags.mUnderFlags = GetModifiedFlags(passFlags.mOverFlags, mBelowModalModifier);
    passFlags.mIsOver = mModalWidget == nullptr;
}

bool WidgetManager::UpdateFrame() {
    PassFlags passFlags;
    FillPassFlags(passFlags);
    ++mUpdateCnt;
    // The manager's own Update never runs in the walk.
    mLastManagerUpdateCnt = mUpdateCnt;
    UpdateAll(passFlags);
    return mDirty;
}

bool WidgetManager::PartialUpdateFrame(float fraction) {
    PassFlags passFlags;
    FillPassFlags(passFlags);
    PartialUpdateAll(passFlags, fraction);
    return mDirty;
}

// The screen surface is locked once for the whole pass, not per widget; a screen image
// in plain memory needs no lock.
bool WidgetManager::LockScreenSurface() {
    auto* surfaceImage = dynamic_cast<DDImage*>(mScreenImage);
    return surfaceImage != nullptr && surfaceImage->LockSurface();
}

void WidgetManager::UnlockScreenSurface() {
    if (auto* surfaceImage = dynamic_cast<DDImage*>(mScreenImage)) surfaceImage->UnlockSurface();
}

bool WidgetManager::DrawScreen() {
    PassFlags passFlags;
    FillPassFlags(passFlags);
    const bool anyDirty =
        std::any_of(mWidgets.begin(), mWidgets.end(), [](const Widget* widget) { return widget->mDirty; });

    // Overlays are queued anew by each pass; anything queued outside one is dropped.
    mDeferredOverlays.clear();
    mMinDeferredOverlayPriority = INT_MAX;

    Graphics screen(mScreenImage);
    mCurrentGraphics = &screen;
    const bool locked = LockScreenSurface();

    bool drewAny = false;
    if (anyDirty) {
        Graphics area(screen);
        area.Translate(-mMouseDestRect.mX, -mMouseDestRect.mY);
        ImageRegistry* registry = ImageRegistry::Current();
        const bool is3D = registry != nullptr && registry->Is3DMode();
        for (Widget* widget : mWidgets) {
            if (widget == mModalWidget) passFlags.mIsOver = true;
            if (!widget->mDirty || !widget->mVisible) continue;
            Graphics widgetGraphics(area);
            widgetGraphics.SetFastStretch(!is3D);
            widgetGraphics.SetLinearFilter(is3D);
            widgetGraphics.Translate(widget->mX, widget->mY);
            widget->DrawAll(passFlags, &widgetGraphics);
            widget->mDirty = false;
            drewAny = true;
        }
    }
    FlushOverlays(INT_MAX);

    if (locked) UnlockScreenSurface();
    mCurrentGraphics = nullptr;
    return drewAny;
}

void WidgetManager::DrawAllWidgets(Graphics* g) {
    mCurrentGraphics = g;
    PassFlags passFlags;
    FillPassFlags(passFlags);
    for (Widget* widget : mWidgets) {
        if (!widget->mVisible) continue;
        Graphics widgetGraphics(*g);
        widgetGraphics.SetFastStretch(true);
        widgetGraphics.Translate(widget->mX, widget->mY);
        widget->DrawAll(passFlags, &widgetGraphics);
    }
    mCurrentGraphics = nullptr;
}

void WidgetManager::QueueOverlay(Widget* widget, int priority) {
    mDeferredOverlays.emplace_back(widget, priority);
    mMinDeferredOverlayPriority = std::min(mMinDeferredOverlayPriority, priority);
}

// Level by level, lowest priority first. Entries are addressed by index: an overlay may
// queue another one while it is drawn, which can move the queue's storage.
void WidgetManager::FlushOverlays(int limit) {
    if (mCurrentGraphics == nullptr) return;
    while (true) {
        int nextMin = INT_MAX;
        for (size_t i = 0; i < mDeferredOverlays.size(); ++i) {
            Widget* widget = mDeferredOverlays[i].first;
            const int priority = mDeferredOverlays[i].second;
            if (widget == nullptr) continue;
            if (priority != mMinDeferredOverlayPriority) {
                nextMin = std::min(nextMin, priority);
                continue;
            }
            // Placed at the widget's place on screen, also for a widget nested in others.
            const Point origin = widget->GetAbsolutePosition();
            Graphics overlay(*mCurrentGraphics);
            overlay.Translate(-mMouseDestRect.mX, -mMouseDestRect.mY);
            overlay.Translate(origin.mX, origin.mY);
            overlay.SetFastStretch(!overlay.mDestIs3D);
            overlay.SetLinearFilter(overlay.mDestIs3D);
            widget->DrawOverlay(&overlay, priority);
            mDeferredOverlays[i].first = nullptr;
        }
        mMinDeferredOverlayPriority = nextMin;
        if (nextMin == INT_MAX) {
            mDeferredOverlays.clear();
            return;
        }
        if (nextMin >= limit) return;
    }
}

// --- Modal stack (the rest is with the input routing)

// Kept in this file so that its failed assertion names the manager's own source file.
// Entries whose previous modal widget has left the manager are unwound together with
// the one popped, down to the first that restores a live modal widget.
void WidgetManager::PopModal(Widget* widget) {
    ORVO_ASSERT(mPreModalInfoList.size() > 0, "mPreModalInfoList.size() > 0");
    if (mPreModalInfoList.empty() || mPreModalInfoList.back().mModalWidget != widget) return;
    while (!mPreModalInfoList.empty()) {
        const PreModalInfo info = mPreModalInfoList.back();
        const bool last = info.mPrevModalWidget != nullptr || mPreModalInfoList.size() == 1;
        SetModalWidget(info.mPrevModalWidget, info.mPrevBelowModalModifier);
        if (mFocusWidget == nullptr && info.mPrevFocusWidget != nullptr) {
            mFocusWidget = info.mPrevFocusWidget;
            mFocusWidget->GotFocus();
        }
        mPreModalInfoList.pop_back();
        if (last) break;
    }
}

}  // namespace Orvo
