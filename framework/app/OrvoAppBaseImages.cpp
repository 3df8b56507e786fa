// OrvoAppBaseImages.cpp - the application's set of live memory images, the display
// services that images ask for, and its calls into the shared images.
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

SharedImageHandle OrvoAppBase::AcquireSharedImage(const std::string& path, const std::string& variant, bool* created) {
    return mSharedImages.Acquire(path, variant, created);
}

void OrvoAppBase::DiscardSharedImage(SharedImageHandle& handle) { mSharedImages.Discard(handle); }

void OrvoAppBase::ReleaseUnusedSharedImages() {
    // Cleared before the walk: a handle let go meanwhile asks again for the next pass.
    if (!mSharedImageCleanupPending.exchange(false, std::memory_order_acq_rel)) return;
    mSharedImages.ReleaseUnused();
}

bool OrvoAppBase::Is3DMode() { return mDisplayInterface != nullptr && mDisplayInterface->mIs3D; }

NativeDisplay* OrvoAppBase::GetNativeDisplay() { return mDisplayInterface; }

bool OrvoAppBase::IsScreenImage(const Image* image) { return mWidgetMgr != nullptr && mWidgetMgr->mScreenImage == image; }

}  // namespace Orvo
