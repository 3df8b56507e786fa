// OrvoAppBaseCrash.cpp - the application's crash-time hooks: quiet and hidden, the
// application's lines of a crash report, and their answers taken for the fault handler.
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

void OrvoAppBase::CrashInfoChanged() {
    CrashNotes::Content notes;
    // The framework's own lines are written by the report helper with the figures of the
    // crash (the time loaded goes on); only what an application adds after them is kept.
    // A text that does not start with them replaces them as it stands.
    const std::string before = OrvoAppBase::GetCrashInfoText();
    const std::string text = GetCrashInfoText();
    const std::string after = OrvoAppBase::GetCrashInfoText();
    notes.mInfoFollows = true;
    if (text.compare(0, before.size(), before) == 0) {
        notes.mInfoText = text.substr(before.size());
    } else if (text.compare(0, after.size(), after) == 0) {
        notes.mInfoText = text.substr(after.size());
    } else {
        notes.mInfoText = text;
        notes.mInfoFollows = false;
    }
    AddCrashReportFields(notes.mFields);
    notes.mAttachmentPath = GetCrashAttachmentPath();
    notes.mWindowId = mMainWindow != nullptr ? platform::WindowSystemIdOf(mMainWindow) : 0;
    mCrashNotes.Publish(notes);
}

}  // namespace Orvo
