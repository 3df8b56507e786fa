// OrvoAppBaseImages.cpp - the application's set of live memory images and the display
// services that images ask for.
#include "framework/app/OrvoAppBase.h"

#include "framework/display/DDInterface.h"

namespace Orvo {

void OrvoAppBase::RegisterMemoryImage(MemoryImage* image) {
    CriticalSectionGuard guard(&mImageSetLock);
    mLiveImages.insert(image);
}

void OrvoAppBase::UnregisterMemoryImage(MemoryImage* image) {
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

}  // namespace Orvo
