// OrvoAppBaseScreenModes.cpp - switching between windowed and full screen and between
// drawing with and without Direct3D, and the walks that make every live image drop or
// re-apply the data it keeps in the display's format.
#include <optional>

#include "framework/app/OrvoAppBase.h"
#include "framework/display/D3DTester.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/sound/SoundManager.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Window.h"

namespace Orvo {

void OrvoAppBase::ChangeScreenMode(bool windowed, bool use3D, bool force) {
    if (mForcedFullScreen) windowed = false;
    if (windowed == mWindowedWanted && !force) {
        Set3DMode(use3D, true);
        return;
    }
    Set3DMode(use3D, false);
    mWindowedWanted = windowed;
    CreateMainWindow();
    if (mUrlPending) {
        // The browser keeps the focus.
        win32::ShowWindow(mMainWindow, win32::SW_SHOWNOACTIVATE);
    } else {
        win32::ShowWindow(mMainWindow, win32::SW_SHOWNORMAL);
        win32::SetForegroundWindow(mMainWindow);
    }
    if (mSoundMgr != nullptr) mSoundMgr->SetCooperativeWindow(mMainWindow, mWindowedWanted);
}

void OrvoAppBase::SetWindowedMode(bool windowed) { ChangeScreenMode(windowed, Is3DMode(), false); }

void OrvoAppBase::ReinitScreenMode() { ChangeScreenMode(mWindowedWanted, Is3DMode(), true); }

bool OrvoAppBase::Is3DSupported() {
    return mDisplayInterface != nullptr && mDisplayInterface->mD3DTester != nullptr &&
           mDisplayInterface->mD3DTester->IsSupported();
}

bool OrvoAppBase::Is3DRecommended() {
    return mDisplayInterface != nullptr && mDisplayInterface->mD3DTester != nullptr &&
           mDisplayInterface->mD3DTester->IsRecommended();
}

void OrvoAppBase::Set3DMode(bool use3D, bool reinit) {
    if (mDisplayInterface == nullptr || mDisplayInterface->mIs3D == use3D) return;
    m3DSwitchedThisSession = true;
    mDisplayInterface->mIs3D = use3D;
    if (!reinit) return;
    const int result = InitDisplayInterface();
    if (use3D && result != RESULT_OK) {
        Set3DMode(false, true);
        return;
    }
    if (result != RESULT_OK) {
        ShowErrorBoxA(GetStringProperty("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                      DDInterface::GetResultName(result) + " " + mDisplayInterface->mErrorString);
        ExitApp(1);
    }
    ReapplyImageStates();
    if (mWidgetMgr != nullptr) {
        mWidgetMgr->mScreenImage = mDisplayInterface->GetScreenImage();
        mWidgetMgr->MarkAllDirty();
    }
}

void OrvoAppBase::SetDrawToVideoMemory(bool on) {
    if (on == mDrawToVideoMemory) return;
    mDrawToVideoMemory = on;
    if (mDisplayInterface == nullptr) return;
    mDisplayInterface->SetDrawInVideoMemory(on);
    if (mWidgetMgr != nullptr) {
        mWidgetMgr->mScreenImage = mDisplayInterface->GetScreenImage();
        mWidgetMgr->MarkAllDirty();
    }
}

// Every walk of the live images holds the display's lock (and the application's own,
// which guards the set before there is a display): the loading thread adds images while
// the main thread walks.
template <typename Visit>
void OrvoAppBase::ForEachLiveImage(Visit visit) {
    std::optional<CriticalSectionGuard> displayGuard;
    if (mDisplayInterface != nullptr) displayGuard.emplace(&mDisplayInterface->mCritSect);
    CriticalSectionGuard guard(&mImageSetLock);
    for (MemoryImage* image : mLiveImages) visit(image);
}

void OrvoAppBase::ReapplyImageStates() {
    ForEachLiveImage([](MemoryImage* image) { image->ReapplyStorageFlags(); });
}

void OrvoAppBase::DropImagesNativeData() {
    ForEachLiveImage([](MemoryImage* image) { image->DropNativeData(); });
}

void OrvoAppBase::DropImagesCaches() {
    ForEachLiveImage([](MemoryImage* image) { image->DropAllCaches(); });
}

}  // namespace Orvo
