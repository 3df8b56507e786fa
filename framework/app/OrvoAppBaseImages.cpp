// OrvoAppBaseImages.cpp - the application's set of live memory images and the display
// services that images ask for.
#include "framework/app/OrvoAppBase.h"

#include <optional>

#include "framework/display/DDInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"

namespace Orvo {

// Once the display exists its lock guards the live images, so that they change, and a
// dying image's textures go, in step with the display's own work. The application's lock,
// always taken after it, covers images made before the display and headless runs.
void OrvoAppBase::RegisterMemoryImage(MemoryImage* image) {
    std::optional<CriticalSectionGuard> displayGuard;
    if (mDisplayInterface != nullptr) displayGuard.emplace(&mDisplayInterface->mCritSect);
    CriticalSectionGuard guard(&mImageSetLock);
    mLiveImages.insert(image);
}

void OrvoAppBase::UnregisterMemoryImage(MemoryImage* image) {
    std::optional<CriticalSectionGuard> displayGuard;
    if (mDisplayInterface != nullptr) displayGuard.emplace(&mDisplayInterface->mCritSect);
    CriticalSectionGuard guard(&mImageSetLock);
    mLiveImages.erase(image);
    DropImageTextures(image);
}

void OrvoAppBase::DropImageTextures(MemoryImage* image) {
    // Textures exist only on a Direct3D display.
    if (mDisplayInterface != nullptr) mDisplayInterface->DropImageTextures(image);
}

bool OrvoAppBase::Is3DMode() { return mDisplayInterface != nullptr && mDisplayInterface->mIs3D; }

NativeDisplay* OrvoAppBase::GetNativeDisplay() { return mDisplayInterface; }

bool OrvoAppBase::IsScreenImage(const Image* image) { return mWidgetMgr != nullptr && mWidgetMgr->mScreenImage == image; }

}  // namespace Orvo
