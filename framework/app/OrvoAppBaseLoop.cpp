// OrvoAppBaseLoop.cpp - the main loop: the step state machine, fixed-period updates from
// a time accumulator, paced drawing and presentation, and the safe deletion of widgets.
#include <algorithm>
#include <cmath>

#include "framework/core/Debug.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/app/RandomForbiddenScope.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/DebugOutput.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/SystemInfo.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace Orvo {

bool gIdleForScreenSaver = false;
bool gDisplayLost = false;

namespace {

// Signed difference a - b of two wrapping millisecond clocks.
int32_t TickDiff(uint32_t a, uint32_t b) { return int32_t(a - b); }

}  // namespace

void OrvoAppBase::RunMainLoop() {
    while (!mIsShutDown) {
        if (mExitNestedLoop) mExitNestedLoop = false;
        RunUntilUpdate();
    }
}

bool OrvoAppBase::RunUntilUpdate() {
    while (true) {
        bool updated = false;
        if (!StepApp(&updated)) return false;
        if (updated) return true;
    }
}

bool OrvoAppBase::StepApp(bool* updated) {
    if (updated != nullptr) *updated = false;
    if (mExitNestedLoop) return false;
    if (mStepState == STEP_PASS_DONE) mStepState = STEP_MESSAGES;
    ++mUpdateDepth;

    if (mStepState == STEP_MESSAGES) {
        win32::MSG msg{};
        while (!mIsShutDown && win32::PeekMessageA(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
            win32::TranslateMessage(&msg);
            win32::DispatchMessageA(&msg);
        }
        FeedDemoPlayback();
        if (!DrainQueuedMessages(true)) mStepState = STEP_UPDATE_WANTED;
    } else if (mSingleStepState == 0) {
        const int before = mUpdateCount;
        ProcessFrameTiming(true);
        if (updated != nullptr) *updated = mUpdateCount != before;
    } else if (mSingleStepState == 2) {
        win32::Sleep(win32::DWORD(std::max(mUpdateIntervalMs, 0)));
        mStepState = STEP_PASS_DONE;
    } else {
        mSingleStepState = 2;
        TryRunUpdate();
        RunFractionalUpdate(1.0f);
        RedrawIfNeeded();
    }

    --mUpdateDepth;
    return true;
}

bool OrvoAppBase::RefreshLockedNow() const {
    if (mPlayingDemo || !mRefreshLockedUpdates || mNothingPresented || mVSyncUnusable) return false;
    return !mWindowedNow || (mWaitForVSync && !mSleepForVSync);
}

FrameSettings OrvoAppBase::CurrentFrameSettings() const {
    FrameSettings settings;
    settings.refreshLocked = RefreshLockedNow();
    settings.refreshRate = mRefreshRate;
    settings.updateIntervalMs = mUpdateIntervalMs;
    settings.speed = mSpeedMultiplier;
    return settings;
}

bool OrvoAppBase::ProcessFrameTiming(bool allowSleep) {
    if (mShutdownRequested) PerformShutdown();

    // Paused for the screen saver: before anything else, a demo fast-forward included,
    // since no update may run.
    if (gIdleForScreenSaver) return RestForScreenSaver(allowSleep);

    const FrameSettings settings = CurrentFrameSettings();
    const float updatesPerPeriod = FrameClock::UpdatesPerPeriod(settings);

    if (mPlayingDemo && (mUpdateCount < mDemoFastForwardTarget || mDemoFastForwardToEnd)) {
        return RunDemoFastForward(updatesPerPeriod);
    }
    // A fast-forward can reach its target in the pass that redraws and return before its
    // own end: the sound it muted comes back at the first pass after it.
    EndFastForwardMute();

    // Paused, or stopped by a speed of 0 or below: no update runs, and the pass ends so
    // that the next step pumps messages again (the keys that lift the pause are messages).
    // The step sleeps one period so that a pause does not spin.
    if (mUpdatesPaused || !(mSpeedMultiplier > 0.0)) {
        mStepState = STEP_PASS_DONE;
        mUpdatesSinceDraw = 0;
        if (mDrawPending) RedrawIfNeeded();
        return RestOnePeriod(allowSleep);
    }

    const uint32_t start = win32::timeGetTime();
    int slept = 0;
    const FramePass pass =
        mFrameClock.Plan(mStepState, settings, mLoadingDoneReported, mDrawPending, win32::timeGetTime());
    switch (pass.action) {
    case FrameAction::Update:
        CheckUpdateSpeed(start);
        // An update that may not run yet (a played-back command or loading not yet due)
        // ends the pass: what it waits for comes through the next message pass.
        mStepState = TryRunUpdate() ? STEP_UPDATE_RAN : STEP_PASS_DONE;
        mDrawPending = true;
        break;
    case FrameAction::CatchUp:
        mStepState = STEP_PASS_DONE;
        RunCatchUpUpdates(updatesPerPeriod, true);
        mFrameClock.Settle(settings);
        break;
    case FrameAction::Draw:
        mStepState = STEP_PASS_DONE;
        RedrawIfNeeded();
        break;
    case FrameAction::Sleep:
        mStepState = STEP_PASS_DONE;
        if (pass.sleepMs > 0) {
            if (!allowSleep) return false;
            ++mSleepCount;
            win32::Sleep(win32::DWORD(pass.sleepMs));
            slept += pass.sleepMs;
        }
        break;
    }

    if (mBoostedForLoading && LoadingThreadRunning()) {
        const int busy = int(win32::timeGetTime() - start) - slept;
        const int extra = std::min(2 * busy - slept, 250);
        if (extra >= 0) {
            if (!allowSleep) return false;
            win32::Sleep(win32::DWORD(extra));
        }
    }

    FlushWidgetDeletes();
    return true;
}

// While the screen saver is due the game leaves the machine alone: no update and no
// draw, but every pass still takes the messages (the session's end among them) and
// then sleeps one period. The watch decides when the pause is over; the time it lasted
// is not caught up.
bool OrvoAppBase::RestForScreenSaver(bool allowSleep) {
    mStepState = STEP_PASS_DONE;
    mUpdatesSinceDraw = 0;
    FlushWidgetDeletes();
    WatchScreenSaver(win32::timeGetTime());
    if (gIdleForScreenSaver) return RestOnePeriod(allowSleep);
    mDrawPending = true;
    ResetFrameTiming(false);
    return true;
}

// A pass that runs no update sleeps one period, so that a pause does not spin, and the
// time it slept is not owed to updates.
bool OrvoAppBase::RestOnePeriod(bool allowSleep) {
    if (!allowSleep) return false;
    ++mSleepCount;
    win32::Sleep(win32::DWORD(std::max(mUpdateIntervalMs, 1)));
    ResetFrameTiming(false);
    return true;
}

// Refresh-locked timing gives itself up once a second's worth of updates keeps finishing
// in 800 ms or less: the refresh rate it assumed is too low.
void OrvoAppBase::CheckUpdateSpeed(uint32_t start) {
    if (mPlayingDemo || mSpeedMultiplier != 1.0 || mUpdateIntervalMs <= 0) return;
    if (mFrameClock.UpdatesRunFast(start, mUpdateIntervalMs)) mVSyncUnusable = true;
}

void OrvoAppBase::RunCatchUpUpdates(float updatesPerPeriod, bool countSinceDraw) {
    mUpdateFractionAcc += updatesPerPeriod;
    mUpdateFractionAcc -= 1.0;
    FlushWidgetDeletes();
    while (mUpdateFractionAcc >= 1.0) {
        FeedDemoPlayback();
        if (countSinceDraw) mFrameClock.CountUpdateSinceDraw();
        const bool hasRealUpdate = TryRunUpdate();
        ORVO_ASSERT(hasRealUpdate, "hasRealUpdate");
        if (!hasRealUpdate) break;
        FlushWidgetDeletes();
        mUpdateFractionAcc -= 1.0;
    }
    RunFractionalUpdate(updatesPerPeriod);
    FlushWidgetDeletes();
}

bool OrvoAppBase::RunDemoFastForward(float updatesPerPeriod) {
    static uint32_t fastForwardTimestamp = 0;
    static bool timestampSet = false;
    if (!mMutedForFastForward && !mDemoRedrawNow) {
        mMutedForFastForward = true;
        MuteSound(true);
    }
    if (!timestampSet) {
        fastForwardTimestamp = win32::GetTickCount();
        timestampSet = true;
    }
    while (mUpdateCount < mDemoFastForwardTarget || mDemoFastForwardToEnd) {
        ResetFrameTiming(false);
        const int before = mUpdateCount;
        if (TryRunUpdate()) RunCatchUpUpdates(updatesPerPeriod, false);
        if (mUpdateCount == before) {
            // A recorded command is due (or loading is not): the pass ends, so that the
            // next step takes messages and feeds the playback.
            mStepState = STEP_PASS_DONE;
            return true;
        }
        // About once a second the fast-forward shows a frame and ends its pass, so that the
        // messages (the playback keys, the session's end) are taken.
        if (win32::GetTickCount() - fastForwardTimestamp >= 1000 || mDemoRedrawNow) {
            mDemoRedrawNow = false;
            fastForwardTimestamp = win32::GetTickCount();
            RedrawIfNeeded();
            mStepState = STEP_PASS_DONE;
            return true;
        }
    }
    EndFastForwardMute();
    return true;
}

void OrvoAppBase::EndFastForwardMute() {
    if (!mMutedForFastForward) return;
    mMutedForFastForward = false;
    if (mSoundMgr != nullptr) mSoundMgr->StopAllSounds();
    UnmuteSound(true);
}

void OrvoAppBase::AccumulateElapsedTime() { mFrameClock.Accumulate(win32::timeGetTime()); }

void OrvoAppBase::ResetFrameTiming(bool holdOff) { mFrameClock.Reset(win32::timeGetTime(), holdOff); }

bool OrvoAppBase::TryRunUpdate() {
    if (gIdleForScreenSaver) return false;
    const bool loadingFinished = mLoadingThreadDone.load(std::memory_order_acquire);
    if (mPlayingDemo) {
        if (loadingFinished && !mLoadingDoneReported && DemoSaysLoadingDone()) ReportLoadingDone();
        if (mLoadingDoneReported != DemoSaysLoadingDone() || mUpdateCount == mLastDemoUpdateCnt) return false;
        RunOneUpdate();
        return true;
    }
    if (loadingFinished && !mLoadingDoneReported) {
        ReportLoadingDone();
        mDemoInput.RecordLoadingDone();
    }
    RunOneUpdate();
    return true;
}

void OrvoAppBase::ReportLoadingDone() {
    win32::SetThreadPriority(win32::GetCurrentThread(), win32::THREAD_PRIORITY_NORMAL);
    mLoadingDoneReported = true;
    mBoostedForLoading = false;
    OnLoadingDone();
}

void OrvoAppBase::RunOneUpdate() {
    ++mUpdateCount;
    if (!mMinimized && mWidgetMgr != nullptr) mWidgetMgr->UpdateFrame();
    if (mMusicPlayer != nullptr) mMusicPlayer->Update();
    ReleaseUnusedSharedImages();
}

void OrvoAppBase::RunFractionalUpdate(float fraction) {
    if (mRefreshLockedUpdates && !mMinimized && mWidgetMgr != nullptr) mWidgetMgr->PartialUpdateFrame(fraction);
}

bool OrvoAppBase::RedrawIfNeeded() {
    RandomForbiddenScope noRandom;
    if (gDisplayLost) {
        PresentScreen(nullptr);
        mDrawPending = false;
        mNothingPresented = true;
        return false;
    }
    if (mShowFps) {
        if (mFpsMode == 0) {
            DrawFpsOverlay();
        } else if (mWidgetMgr != nullptr) {
            DrawMouseOverlay(mWidgetMgr->mLastMouseX, mWidgetMgr->mLastMouseY);
        }
        if (mPlayingDemo) DrawDemoTimeOverlay();
    }

    const uint32_t now = win32::timeGetTime();
    WatchScreenSaver(now);
    if (gIdleForScreenSaver) {
        mDrawPending = false;
        mNothingPresented = true;
        return false;
    }

    const bool drawn = DrawDirtyWidgets();

    const bool wanted = drawn || TickDiff(now, mLastPresentTime) >= 1000 || mForcePresent;
    if (!wanted || TickDiff(now, mNextDrawTime.load()) < 0) {
        mDrawPending = false;
        mNothingPresented = true;
        return false;
    }

    mNothingPresented = false;
    ++mDrawCount;
    const uint32_t t1 = win32::timeGetTime();
    mTotalDrawTime += int(t1 - now);
    if (mShowFps) PutOverlaysOnScreen();
    if (mWaitForVSync && mWindowedNow && mSleepForVSync && mDisplayInterface != nullptr) {
        const int sinceLast = TickDiff(win32::timeGetTime(), mLastPresentTime);
        const int frame = mDisplayInterface->mMillisecondsPerFrame.load();
        if (sinceLast < frame) win32::Sleep(win32::DWORD(frame - sinceLast));
    }

    const uint32_t t2 = win32::timeGetTime();
    mLastPresentTime = t2;
    PresentScreen(nullptr);
    AccumulateElapsedTime();
    const uint32_t t3 = win32::timeGetTime();
    mLastBltTime = int(t3 - t2);

    if (LoadingThreadRunning()) {
        uint32_t next = mNextDrawTime.load() + uint32_t(std::max(TickDiff(t3, now), 15) + 35);
        if (TickDiff(t3, next) >= 0) next = t3;
        mNextDrawTime = next;
    } else {
        mNextDrawTime = t3;
    }
    mDrawPending = false;
    mForcePresent = false;
    return true;
}

bool OrvoAppBase::DrawDirtyWidgets() {
    mDrawing = true;
    const bool drawn = mWidgetMgr != nullptr && mWidgetMgr->mScreenImage != nullptr && mWidgetMgr->DrawScreen();
    mDrawing = false;
    return drawn;
}

void OrvoAppBase::ShowFrameNow() {
    if (mWidgetMgr == nullptr || mWidgetMgr->mScreenImage == nullptr) return;
    {
        RandomForbiddenScope noRandom;
        DrawDirtyWidgets();
    }
    PresentScreen(nullptr);
}

void OrvoAppBase::PresentScreen(Rect* area) {
    if (mDrawing || mIsShutDown || gIdleForScreenSaver || mDisplayInterface == nullptr) return;
    if (mDisplayInterface->Redraw(area)) {
        if (gDisplayLost) {
            gDisplayLost = false;
            mDisplayRecoveryTime = 0;
        }
        return;
    }
    gD3DFailed = false;
    gDisplayLost = true;
    win32::WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    win32::GetWindowPlacement(mMainWindow, &placement);
    const uint32_t now = win32::GetTickCount();
    const bool mayRetry = mHasFocus || (TickDiff(now, mDisplayRecoveryTime) > 1000 && mWindowedNow);
    if (!mayRetry || placement.showCmd == win32::UINT(win32::SW_SHOWMINIMIZED) || mMinimized) return;
    RecoverDisplay(now);
}

void OrvoAppBase::RecoverDisplay(uint32_t now) {
    mDisplayRecoveryTime = now;
    if (mWidgetMgr != nullptr) mWidgetMgr->mScreenImage = nullptr;
    if (mWindowedWanted && (mWidth >= win32::GetSystemMetrics(win32::SM_CXSCREEN) ||
                            mHeight >= win32::GetSystemMetrics(win32::SM_CYSCREEN))) {
        if (mColorDepthProblem) {
            ShowErrorBoxA(GetStringProperty("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            PerformShutdown();
        } else {
            mForcedFullScreen = true;
            SetWindowedMode(false);
        }
        return;
    }
    const int result = InitDisplayInterface();
    if (mWindowedWanted && result == RESULT_INVALID_COLORDEPTH) {
        if (!mHasFocus) return;
        SetWindowedMode(false);
        mForcedFullScreen = true;
        return;
    }
    if (result == RESULT_3D_FAIL) {
        Set3DMode(false, true);
        return;
    }
    if (result != RESULT_OK) return;
    ReapplyImageStates();
    if (mWidgetMgr != nullptr) {
        mWidgetMgr->mScreenImage = mDisplayInterface->GetScreenImage();
        mWidgetMgr->MarkAllDirty();
    }
}

// A pause that no longer applies (full screen, screen-saver mode) ends at once; the
// system is asked at most once a second.
void OrvoAppBase::WatchScreenSaver(uint32_t now) {
    if (!mWindowedNow || mScreenSaverMode) {
        LiftScreenSaverPause();
        return;
    }
    if (TickDiff(now, mLastIdleCheckTime) <= 1000) return;
    mLastIdleCheckTime = now;
    CheckScreenSaverIdle(now);
}

void OrvoAppBase::LiftScreenSaverPause() {
    if (!gIdleForScreenSaver) return;
    gIdleForScreenSaver = false;
    if (mWidgetMgr != nullptr) mWidgetMgr->MarkAllDirty();
}

// The pause holds only in a window, and only once loading has been reported: an update
// refused for the pause cannot report it, and the game's first frames are shown.
void OrvoAppBase::CheckScreenSaverIdle(uint32_t now) {
    if (!mWindowedNow || mScreenSaverMode || !mLoadingDoneReported) {
        LiftScreenSaverPause();
        return;
    }
    if (TickDiff(now, mScreenSaverReadTime) > 10000) {
        mScreenSaverReadTime = now;
        int timeout = 0;
        win32::BOOL active = win32::FALSE;
        win32::SystemParametersInfoA(win32::SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0);
        win32::SystemParametersInfoA(win32::SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
        mScreenSaverLimitMs = std::max(timeout - 2, 1) * 1000;
        mScreenSaverEnabled = active != win32::FALSE;
        if (!mScreenSaverEnabled) LiftScreenSaverPause();
    }
    if (mGetLastInputInfoFunc != nullptr) {
        win32::LASTINPUTINFO info{};
        info.cbSize = sizeof(info);
        auto getLastInputInfo = reinterpret_cast<win32::BOOL (*)(win32::LASTINPUTINFO*)>(mGetLastInputInfoFunc);
        if (getLastInputInfo(&info)) mLastInputTime = TickDiff(info.dwTime, now) < 0 ? info.dwTime : now;
    }
    if (!mScreenSaverEnabled) return;
    const int idle = TickDiff(now, mLastInputTime);
    if (gIdleForScreenSaver) {
        win32::BOOL running = win32::FALSE;
        win32::SystemParametersInfoA(win32::SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
        if (running || idle >= mScreenSaverLimitMs) return;
        LiftScreenSaverPause();
    } else if (idle > mScreenSaverLimitMs) {
        gIdleForScreenSaver = true;
    }
}

void OrvoAppBase::QueueWidgetDelete(Widget* widget) { mSafeDeleteList.push_back({mUpdateDepth, widget}); }

// Deletes the queued widgets whose queue depth the loop is back at. A widget still in the
// tree leaves it first, and a deleted widget also leaves the overlay queue of the draw
// pass, so nothing reaches it afterwards.
void OrvoAppBase::FlushWidgetDeletes() {
    RandomForbiddenScope noRandom;
    while (true) {
        auto due = std::find_if(mSafeDeleteList.begin(), mSafeDeleteList.end(),
                                [this](const WidgetSafeDeleteInfo& info) { return info.mUpdateDepth >= mUpdateDepth; });
        if (due == mSafeDeleteList.end()) return;
        Widget* widget = due->mWidget;
        mSafeDeleteList.erase(due);
        if (widget->mParent != nullptr) widget->mParent->RemoveWidget(widget);
        if (mWidgetMgr != nullptr) {
            for (auto& overlay : mWidgetMgr->mDeferredOverlays) {
                if (overlay.first == widget) overlay.first = nullptr;
            }
        }
        delete widget;
    }
}

}  // namespace Orvo
