// OrvoAppBaseThreads.cpp - the loading thread, which runs the application's loading step
// once, and the cursor thread, which keeps the software cursor following the mouse.
#include <algorithm>

#include "framework/app/CrashHandler.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/core/Debug.h"
#include "framework/display/DDInterface.h"
#include "platform/Input.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace Orvo {

// The priority raised here is the calling thread's; the started flag is set before the thread
// exists, so a second call returns at once.
void OrvoAppBase::LaunchLoadingThread() {
    if (mLoadingThreadStarted) return;
    mBoostedForLoading = true;
    win32::SetThreadPriority(win32::GetCurrentThread(), win32::THREAD_PRIORITY_ABOVE_NORMAL);
    mLoadingThreadStarted = true;
    mLoadingThread = std::thread(&OrvoAppBase::LoadingThreadEntry, this);
}

void OrvoAppBase::LoadingThreadEntry(OrvoAppBase* app) {
    // Held for the whole life of the thread, around the loading step and the report after it.
    const CrashHandler::ThreadStack crashStack;
    app->LoadingThreadBody();
    DebugPrintf("Resource Loading Time: %d\r\n", int(win32::GetTickCount() - app->mTimeLoaded));
    // Publishes everything the loading step made to the main thread, which acquires it.
    app->mLoadingThreadDone.store(true, std::memory_order_release);
}

bool OrvoAppBase::LoadingThreadRunning() const {
    // False before the thread is started, so AwaitLoadingThread returns at once when no loading
    // ever began.
    return mLoadingThreadStarted.load() && !mLoadingThreadDone.load(std::memory_order_acquire);
}

void OrvoAppBase::AwaitLoadingThread() {
    while (LoadingThreadRunning()) win32::Sleep(20);
    // The thread has stored its done flag by now, so the join waits at most for its return.
    if (mLoadingThread.joinable()) mLoadingThread.join();
}

double OrvoAppBase::GetLoadingProgress() {
    if (mLoadingDoneReported) return 1.0;
    const int tasks = mLoadingTaskCount.load();
    // No tasks counted yet gives 0 instead of a division by zero; 3 of 12 done gives 0.25, and a
    // done count past the total is capped at 1.
    if (!mLoadingThreadStarted || tasks == 0) return 0.0;
    return std::min(double(mLoadingTasksDone.load()) / tasks, 1.0);
}

void OrvoAppBase::LaunchCursorThread() {
    if (mCursorThreadRunning) return;
    // A thread that ended earlier is joined first: assigning to a joinable std::thread would call
    // std::terminate.
    if (mCursorThread.joinable()) mCursorThread.join();
    mCursorThreadRunning = true;
    win32::SetThreadPriority(win32::GetCurrentThread(), win32::THREAD_PRIORITY_ABOVE_NORMAL);
    mCursorThread = std::thread(&OrvoAppBase::CursorThreadEntry, this);
}

void OrvoAppBase::CursorThreadEntry(OrvoAppBase* app) {
    const CrashHandler::ThreadStack crashStack;
    app->CursorThreadLoop();
}

void OrvoAppBase::CursorThreadLoop() {
    win32::SetThreadPriority(win32::GetCurrentThread(), win32::THREAD_PRIORITY_ABOVE_NORMAL);
    int knownX = 0;
    int knownY = 0;
    // The running flag is cleared only when the loop ends at shutdown, which lets
    // LaunchCursorThread start a fresh thread afterwards.
    while (!mIsShutDown) {
        int x;
        int y;
        // During playback the cursor follows the recorded mouse, not the real one.
        if (mPlayingDemo) {
            x = mLastDemoMouseX;
            y = mLastDemoMouseY;
        } else {
            win32::POINT point{};
            win32::GetCursorPos(&point);
            win32::ScreenToClient(mMainWindow, &point);
            x = point.x;
            y = point.y;
        }
        DDInterface* display = mDisplayInterface;
        if (display != nullptr) {
            // Once frames are being drawn, the known position is the one the display last drew the
            // cursor at.
            if (mDrawCount.load() != 0) {
                knownX = display->mCursorDrawnX.load();
                knownY = display->mCursorDrawnY.load();
            }
            if (x != knownX || y != knownY) {
                // Late with the next frame, or the next frame still ahead (loading paces
                // the frames): the cursor is drawn here at once.
                const uint32_t late = win32::timeGetTime() - mNextDrawTime.load();
                if (late > uint32_t(display->mMillisecondsPerFrame.load() + 5)) {
                    display->SetCursorPos(x, y);
                    knownX = x;
                    knownY = y;
                } else {
                    // Otherwise only the position is stored, and the coming frame draws the cursor
                    // there.
                    display->mCursorX = x;
                    display->mCursorY = y;
                }
            }
        }
        win32::Sleep(10);
    }
    mCursorThreadRunning = false;
}

}  // namespace Orvo
