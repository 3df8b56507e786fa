// OrvoAppBaseCrash.cpp - the application's crash-time hooks: quiet and hidden, and the
// application's lines of a crash report.
#include "framework/app/CrashReporter.h"
#include "framework/app/OrvoAppBase.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace Orvo {

void OrvoAppBase::OnCrashDetected() {
    ApplyMusicVolume(0.0);
    if (mMainWindow != nullptr) win32::ShowWindow(mMainWindow, win32::SW_HIDE);
    mCrashed = true;
    ApplyCursor();
}

std::string OrvoAppBase::GetCrashInfoText() {
    return CrashReporter::ApplicationInfoText(mProductName, mProductVersion, win32::GetTickCount() - mTimeLoaded,
                                              mWindowedWanted, mPrimaryThreadId);
}

}  // namespace Orvo
