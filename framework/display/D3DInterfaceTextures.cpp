// D3DInterfaceTextures.cpp - the bookkeeping of textured images: making and refreshing an
// image's texture pieces, reading them back, binding and dropping them.
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/MemoryImage.h"

namespace Orvo {

using namespace win32;

// The image set is guarded by the DirectDraw interface's lock when one is attached, and by this
// object's own lock otherwise; every insert and erase goes through this choice.
CriticalSection* D3DInterface::ImageSetLock() {
    return mDDInterface != nullptr ? &mDDInterface->mCritSect : &mOwnLock;
}

bool D3DInterface::PrepareImageTextures(MemoryImage* image) {
    // An image without pixels has no pieces to lay out: it is never textured.
    if (image == nullptr || image->GetWidth() < 1 || image->GetHeight() < 1) return false;
    if (mD3DDevice == nullptr || mDD7 == nullptr) return false;
    // Only the first call for an image makes its grid and registers the image in the set; later
    // calls just refresh the existing grid.
    const bool made = image->mTextureData == nullptr;
    const bool purge = image->mPurgeRequested;
    if (made) {
        image->mTextureData = new TexturePieceGrid();
        CriticalSectionGuard lock(ImageSetLock());
        mImageSet.insert(image);
    }
    TexturePieceGrid* grid = image->mTextureData;
    grid->Refresh(image, mD3DDevice, mDD7);
    // Pixels are purged only on the call that first made the grid, and only if the purge was
    // already requested before the refresh.
    if (made && purge) image->PurgeBits();
    // The result is true only when the refresh settled on a known pixel format.
    return grid->mPixelFormat != PIXELFORMAT_UNKNOWN;
}

bool D3DInterface::ReadBackTextures(MemoryImage* image) {
    TexturePieceGrid* grid = image->mTextureData;
    // A grid whose upload is older than the image's latest change is stale, so nothing is read
    // from it; `image` itself must not be null.
    if (grid == nullptr || grid->mUploadedChangeCount != image->mChangeCount) return false;
    return grid->ReadBack(image);
}

void D3DInterface::DropImageTextures(MemoryImage* image) {
    if (image->mTextureData == nullptr) return;
    delete image->mTextureData;
    image->mTextureData = nullptr;
    CriticalSectionGuard lock(ImageSetLock());
    // The grid is freed before the lock is taken; only the set removal needs the lock.
    mImageSet.erase(image);
}

bool D3DInterface::BindImageTexture(MemoryImage* image) {
    if (mD3DDevice == nullptr) return false;
    // A null image unbinds stage 0 rather than failing.
    if (image == nullptr) {
        mD3DDevice->SetTexture(0, nullptr);
        return true;
    }
    if (!PrepareImageTextures(image)) return false;
    // Only the first piece's texture is bound to stage 0.
    mD3DDevice->SetTexture(0, image->mTextureData->mTextures[0].mTexture);
    return true;
}

}  // namespace Orvo
