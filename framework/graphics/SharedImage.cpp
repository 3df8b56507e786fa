// SharedImage.cpp - reference counting of shared images through their handles.
#include "framework/graphics/SharedImage.h"

#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"

namespace Orvo {

void SharedImageHandle::AddRef(SharedImage* sharedImage) {
    if (sharedImage) sharedImage->mRefCount.fetch_add(1, std::memory_order_relaxed);
}

SharedImageHandle::SharedImageHandle(SharedImage* sharedImage) : mSharedImage(sharedImage) { AddRef(sharedImage); }

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
    : mSharedImage(other.mSharedImage), mUnsharedImage(other.mUnsharedImage) {
    AddRef(mSharedImage);
}

SharedImageHandle::~SharedImageHandle() { Release(); }

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other) {
    if (&other == this) return *this;
    // The new reference is taken before the old one goes, so a record both refer to
    // never passes through 0.
    SharedImage* record = other.mSharedImage;
    AddRef(record);
    Release();
    mSharedImage = record;
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(SharedImage* sharedImage) {
    AddRef(sharedImage);
    Release();
    mSharedImage = sharedImage;
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(Image* image) {
    if (image != nullptr && image == mUnsharedImage) {
        // Holding the image already: only a shared reference is dropped. Releasing first
        // would delete an owned image that the handle then goes on holding.
        DropSharedReference();
        return *this;
    }
    Release();
    mUnsharedImage = image;
    return *this;
}

void SharedImageHandle::Release() {
    if (mOwnsUnshared) delete mUnsharedImage;
    mUnsharedImage = nullptr;
    mOwnsUnshared = false;
    DropSharedReference();
}

void SharedImageHandle::DropSharedReference() {
    SharedImage* record = mSharedImage;
    mSharedImage = nullptr;
    // The last reference asks the application to free unreferenced shared images.
    ImageRegistry* registry = ImageRegistry::Current();
    if (record && record->mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && registry) {
        registry->mSharedImageCleanupPending.store(true, std::memory_order_release);
    }
}

Image* SharedImageHandle::GetImage() const { return mUnsharedImage ? mUnsharedImage : GetSharedImageImage(); }

Image* SharedImageHandle::GetSharedImageImage() const { return mSharedImage ? mSharedImage->mImage : nullptr; }

SharedImageHandle::operator MemoryImage*() const { return dynamic_cast<MemoryImage*>(GetImage()); }

}  // namespace Orvo
