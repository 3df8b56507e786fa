// DDImage.cpp - the surface image's life, its surface (build, read-back, nested lock,
// colour key) and the storage operations that keep bits and surface apart.
#include "framework/display/DDImage.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "framework/display/DDInterface.h"
#include "framework/display/DisplayHost.h"
#include "platform/ComRef.h"
#include "platform/DebugOutput.h"

namespace Orvo {

using namespace win32;

namespace {

template <typename T>
void FreeArray(T*& p) {
    delete[] p;
    p = nullptr;
}

// The display's channel layout, which every surface of the display shares.
struct ChannelLayout {
    int redBits, greenBits, blueBits;
    int redShift, greenShift, blueShift;
};

ChannelLayout LayoutOf(const DDInterface* display) {
    if (display == nullptr) return ChannelLayout{8, 8, 8, 16, 8, 0};
    return ChannelLayout{display->mRedBitCount, display->mGreenBitCount, display->mBlueBitCount,
                         display->mRedShift,    display->mGreenShift,    display->mBlueShift};
}

// 0xAARRGGBB into the surface's layout: each channel keeps its top bits, alpha is dropped.
uint32_t ToSurfacePixel(uint32_t t, const ChannelLayout& l, const DDPIXELFORMAT& format) {
    return (((t >> (24 - l.redBits)) << l.redShift) & format.dwRBitMask) |
           (((t >> (16 - l.greenBits)) << l.greenShift) & format.dwGBitMask) |
           (((t >> (8 - l.blueBits)) << l.blueShift) & format.dwBBitMask);
}

// A surface pixel back to opaque 0xFFRRGGBB; the low bits of narrow channels stay zero.
uint32_t FromSurfacePixel(uint32_t p, const ChannelLayout& l) {
    const uint32_t red = ((p >> l.redShift) << (8 - l.redBits)) & 0xFF;
    const uint32_t green = ((p >> l.greenShift) << (8 - l.greenBits)) & 0xFF;
    const uint32_t blue = ((p >> l.blueShift) << (8 - l.blueBits)) & 0xFF;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// The lowest value below `limit` that no marked entry uses; `fallback` when all are used.
uint32_t LowestUnused(const std::vector<uint32_t>& marks, uint32_t limit, uint32_t fallback) {
    for (uint32_t word = 0; word < limit / 32; ++word) {
        if (marks[word] == 0xFFFFFFFFu) continue;
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if ((marks[word] & (1u << bit)) == 0) return word * 32 + bit;
        }
    }
    return fallback;
}

}  // namespace

// The application's image even before it has a display, so that it is one of its live images.
DDImage::DDImage()
    : MemoryImage(DisplayHost::Current()),
      mDDInterface(DisplayHost::Current() != nullptr ? DisplayHost::Current()->mDisplayInterface : nullptr) {
    if (mDDInterface != nullptr) mDDInterface->RegisterDDImage(this);
}

DDImage::DDImage(DDInterface* ddInterface)
    : MemoryImage(ddInterface != nullptr ? ddInterface->mApp : nullptr), mDDInterface(ddInterface) {
    if (mDDInterface != nullptr) mDDInterface->RegisterDDImage(this);
}

DDImage::~DDImage() {
    if (mSurface != nullptr) {
        if (mLockCount > 0) mSurface->Unlock(nullptr);
        platform::ReleaseInto(mSurface);
    }
    if (mDDInterface != nullptr) mDDInterface->UnregisterDDImage(this);
    ORVO_ASSERT(mLockCount == 0, "mLockCount == 0");
}

bool DDImage::IsD3DTarget() const {
    return mDDInterface != nullptr && mDDInterface->mIs3D && mSurface != nullptr &&
           mSurface == mDDInterface->mDrawSurface;
}

bool DDImage::IsD3DTarget(const Image* image) {
    const auto* ddImage = dynamic_cast<const DDImage*>(image);
    return ddImage != nullptr && ddImage->IsD3DTarget();
}

bool DDImage::Is3DDisplay() const { return mDDInterface != nullptr && mDDInterface->mIs3D; }

IDirectDrawSurface* DDImage::GetSurface() {
    if (mSurface == nullptr) BuildDDSurface();
    return mSurface;
}

bool DDImage::BuildDDSurface() {
    if (mSurface != nullptr) return true;
    CommitBits();
    if (mHasAlpha) return false;
    mWantDDSurface = true;
    // The surface is written from 32-bit bits, made from whatever copy holds the picture.
    if (mBits == nullptr) MemoryImage::GetBits();
    if (mDDInterface == nullptr) return false;

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = DWORD(mWidth);
    desc.dwHeight = DWORD(mHeight);
    desc.ddsCaps.dwCaps = mSurfaceInVideoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;

    CriticalSectionGuard guard(&mDDInterface->mCritSect);
    if (mDDInterface->CreateSurface(&desc, &mSurface) != DD_OK) {
        mSurface = nullptr;
        return false;
    }
    // A surface that cannot be written is not kept: blank, it would pass for the picture,
    // and a later build could not try again.
    if (!LockSurface()) {
        DropSurface();
        return false;
    }
    const DWORD depth = mLockedSurfaceDesc.ddpfPixelFormat.dwRGBBitCount;
    if (depth != 16 && depth != 32) {
        UnlockSurface();
        DropSurface();
        return false;
    }
    if (depth == 16) {
        WriteConverted<uint16_t>(mBits);
    } else {
        WriteConverted<uint32_t>(mBits);
    }
    UnlockSurface();
    return true;
}

// Writes the bits into the locked surface and picks the colour key for transparent
// pixels (the key and collision rules differ between the two depths).
template <typename Pixel>
void DDImage::WriteConverted(const uint32_t* bits) {
    if (bits == nullptr) return;
    const DDPIXELFORMAT& format = mLockedSurfaceDesc.ddpfPixelFormat;
    const ChannelLayout layout = LayoutOf(mDDInterface);
    const size_t count = PixelCount();
    constexpr bool sixteen = sizeof(Pixel) == 2;

    std::vector<uint32_t> converted(count);
    for (size_t i = 0; i < count; ++i) converted[i] = ToSurfacePixel(bits[i], layout, format);

    bool keyed = false;
    uint32_t key = 0;
    if (mHasTrans && mUseColorKey) {
        key = count > 0 ? converted[0] : 0;
    } else if (mHasTrans) {
        keyed = true;
        size_t firstSeeThrough = count;
        for (size_t i = 0; i < count && firstSeeThrough == count; ++i) {
            if ((bits[i] >> 24) < 255) firstSeeThrough = i;
        }
        if (firstSeeThrough < count) key = sixteen ? converted[firstSeeThrough] : bits[firstSeeThrough];
        bool collides = false;
        for (size_t i = 0; i < count && !collides; ++i) {
            const uint32_t seen = sixteen ? converted[i] : (bits[i] & 0xFFFFFF);
            collides = (bits[i] >> 24) == 255 && seen == key;
        }
        if (collides) {
            // The table of used values is made only when the first choice is taken.
            const uint32_t limit = sixteen ? 0x10000u : 0x1000000u;
            std::vector<uint32_t> marks(limit / 32, 0);
            for (size_t i = 0; i < count; ++i) {
                if ((bits[i] >> 24) == 0) continue;
                const uint32_t used = sixteen ? converted[i] : (bits[i] & 0xFFFFFF);
                marks[used / 32] |= 1u << (used % 32);
            }
            key = LowestUnused(marks, limit, key);
        }
    }

    auto* base = static_cast<uint8_t*>(mLockedSurfaceDesc.lpSurface);
    for (int y = 0; y < mHeight; ++y) {
        auto* row = reinterpret_cast<Pixel*>(base + ptrdiff_t(y) * mLockedSurfaceDesc.lPitch);
        const size_t first = size_t(y) * size_t(mWidth);
        for (int x = 0; x < mWidth; ++x) {
            const size_t i = first + size_t(x);
            const bool seeThrough = keyed && (bits[i] >> 24) != 255;
            row[x] = Pixel(seeThrough ? key : converted[i]);
        }
    }
    if (mHasTrans) {
        DDCOLORKEY colorKey{key, key};
        mSurface->SetColorKey(DDCKEY_SRCBLT, &colorKey);
    }
}

// A lock held on the surface goes with it, so that a lock depth above 0 still means a
// locked surface and a later lock locks the next surface instead of reusing the old pointer.
void DDImage::DropSurface() {
    if (mLockCount > 0) {
        mSurface->Unlock(nullptr);
        mLockCount = 0;
    }
    platform::ReleaseInto(mSurface);
}

void DDImage::ReleaseSurface() {
    if (mSurface == nullptr) return;
    const bool onlyCopy = mPaletteColors == nullptr && mBits == nullptr && mTextureData == nullptr;
    // A picture that cannot be read back stays in its surface rather than being lost.
    if (onlyCopy && GetBits() == nullptr) return;
    DropSurface();
}

void DDImage::DiscardMemoryPixels() {
    FreeArray(mBits);
    FreeArray(mNativeAlphaData);
    FreeArray(mRLAdditiveData);
    FreeArray(mRLAlphaData);
    FreeArray(mPaletteColors);
    FreeArray(mPaletteIndices);
}

bool DDImage::LockSurface() {
    if (IsD3DTarget()) return false;
    if (mLockCount == 0) {
        mLockedSurfaceDesc = DDSURFACEDESC{};
        mLockedSurfaceDesc.dwSize = sizeof(mLockedSurfaceDesc);
        IDirectDrawSurface* surface = GetSurface();
        if (surface == nullptr) return false;
        if (surface->Lock(nullptr, &mLockedSurfaceDesc, DDLOCK_WAIT, nullptr) != DD_OK) return false;
    }
    ++mLockCount;
    ORVO_ASSERT(mLockCount < 8, "mLockCount < 8");
    return true;
}

bool DDImage::UnlockSurface() {
    if (IsD3DTarget()) return false;
    --mLockCount;
    if (mLockCount == 0 && mSurface != nullptr) mSurface->Unlock(nullptr);
    ORVO_ASSERT(mLockCount >= 0, "mLockCount >= 0");
    // An unpaired unlock must not leave the count below zero, or no later lock would lock.
    if (mLockCount < 0) mLockCount = 0;
    return true;
}

void DDImage::SetSurface(IDirectDrawSurface* surface) {
    if (mSurface != nullptr) DropSurface();
    mExternalSurface = true;
    mSurface = surface;
    if (mSurface != nullptr) {
        mSurface->AddRef();
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
        if (mSurface->GetSurfaceDesc(&desc) == DD_OK) {
            mWidth = int(desc.dwWidth);
            mHeight = int(desc.dwHeight);
        }
    }
    // The adopted surface holds the picture now; older memory copies would not match it.
    DiscardMemoryPixels();
    mLockForbidden = false;
}

void DDImage::SetSurfaceInVideoMemory(bool inVideoMemory) {
    if (inVideoMemory == mSurfaceInVideoMemory) return;
    mSurfaceInVideoMemory = inVideoMemory;
    GetBits();
    ReleaseSurface();
}

void DDImage::ApplyColorKey() {
    if (!BuildDDSurface() || mLockForbidden || !mHasTrans || !mUseColorKey) return;
    if (mDDInterface == nullptr || mDDInterface->mPrimarySurface == nullptr) return;
    DDSURFACEDESC primary{};
    primary.dwSize = sizeof(primary);
    primary.dwFlags = DDSD_PIXELFORMAT | DDSD_WIDTH | DDSD_HEIGHT;
    if (mDDInterface->mPrimarySurface->GetSurfaceDesc(&primary) != DD_OK) return;
    if (!LockSurface()) return;
    const DWORD depth = primary.ddpfPixelFormat.dwRGBBitCount;
    uint32_t key = 0;
    if (depth == 16) {
        key = *static_cast<const uint16_t*>(mLockedSurfaceDesc.lpSurface);
    } else if (depth == 24 || depth == 32) {
        key = *static_cast<const uint32_t*>(mLockedSurfaceDesc.lpSurface);
    }
    DDCOLORKEY colorKey{key, key};
    mSurface->SetColorKey(DDCKEY_SRCBLT, &colorKey);
    UnlockSurface();
}

void DDImage::ReadLockedSurface(uint32_t* out) const {
    const DWORD depth = mLockedSurfaceDesc.ddpfPixelFormat.dwRGBBitCount;
    const ChannelLayout layout = LayoutOf(mDDInterface);
    const auto* base = static_cast<const uint8_t*>(mLockedSurfaceDesc.lpSurface);
    for (int y = 0; y < mHeight; ++y) {
        const uint8_t* row = base + ptrdiff_t(y) * mLockedSurfaceDesc.lPitch;
        uint32_t* to = out + size_t(y) * size_t(mWidth);
        if (depth == 16) {
            const auto* pixels = reinterpret_cast<const uint16_t*>(row);
            for (int x = 0; x < mWidth; ++x) to[x] = FromSurfacePixel(pixels[x], layout);
        } else if (depth == 32) {
            const auto* pixels = reinterpret_cast<const uint32_t*>(row);
            for (int x = 0; x < mWidth; ++x) to[x] = FromSurfacePixel(pixels[x], layout);
        } else {
            std::fill_n(to, mWidth, 0u);
        }
    }
}

uint32_t* DDImage::GetBits() {
    if (mBits != nullptr) return mBits;
    if (mSurface == nullptr) return MemoryImage::GetBits();
    if (mLockForbidden || !LockSurface()) return nullptr;
    const size_t count = PixelCount();
    mBits = new (std::nothrow) uint32_t[count + 1];
    if (mBits != nullptr) {
        mBits[count] = MEMORYCHECK_ID;
        ReadLockedSurface(mBits);
    }
    UnlockSurface();
    return mBits;
}

void DDImage::CommitBits() {
    // With a surface the flags describe the picture as it was built; the surface keeps no alpha.
    if (mSurface == nullptr) MemoryImage::CommitBits();
}

void DDImage::BitsChanged() {
    MemoryImage::BitsChanged();
    if (mSurface != nullptr) DropSurface();
}

void DDImage::Create(int width, int height) {
    const bool hasTrans = mHasTrans;
    const bool hasAlpha = mHasAlpha;
    MemoryImage::Create(width, height);
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
}

void DDImage::PurgeBits() {
    if (mExternalSurface) return;
    mPurgeRequested = true;
    CommitBits();
    if (mApp != nullptr && mApp->Is3DMode()) {
        if (mSurface != nullptr) {
            GetBits();
            ReleaseSurface();
        }
        MemoryImage::PurgeBits();
        return;
    }
    if (mWantDDSurface && BuildDDSurface()) {
        FreeArray(mBits);
        FreeArray(mPaletteIndices);
        FreeArray(mPaletteColors);
        return;
    }
    MemoryImage::PurgeBits();
}

void DDImage::DropNativeData() {
    if (mExternalSurface) return;
    MemoryImage::DropNativeData();
    ReleaseSurface();
}

void DDImage::DropAllCaches() {
    if (mExternalSurface) return;
    MemoryImage::DropAllCaches();
    ReleaseSurface();
}

void DDImage::ReapplyStorageFlags() {
    MemoryImage::ReapplyStorageFlags();
    if (mWantDDSurface) BuildDDSurface();
}

bool DDImage::Palettize() {
    // The palette is made from the bits; a surface that cannot be read gives none.
    if (mPaletteColors == nullptr && GetBits() == nullptr) return false;
    if (!MemoryImage::Palettize()) return false;
    ReleaseSurface();
    return true;
}

}  // namespace Orvo
