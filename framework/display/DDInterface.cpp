// DDInterface.cpp - DirectDraw objects and surface creation, the display's pixel layout
// and the registry of surface images.
#include "framework/display/DDInterface.h"

#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTester.h"
#include "framework/display/DDImage.h"
#include "platform/ComRef.h"

namespace Orvo {

using namespace win32;
using platform::ReleaseInto;

std::atomic<bool> gDisplayRGBOrder{false};

namespace {

// The index of the lowest set bit; the mask must not be zero.
int LowestBit(uint32_t mask) {
    int shift = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The bit positions from the lowest set bit up to the highest one.
int BitSpan(uint32_t mask, int shift) {
    int count = 1;
    while (shift + count < 32 && (mask >> (shift + count)) != 0) ++count;
    return count;
}

void ReadChannel(uint32_t mask, int& shift, int& bitCount) {
    if (mask == 0) return;
    shift = LowestBit(mask);
    bitCount = BitSpan(mask, shift);
}

// Real channels have at most 8 bits; a wider mask gets a table no bigger than 16 bits'.
std::unique_ptr<int[]> MakeSaturateTable(int bitCount) {
    const int maximum = int((1u << (bitCount < 16 ? bitCount : 16)) - 1);
    auto table = std::make_unique<int[]>(size_t(2 * maximum + 1));
    for (int i = 0; i <= 2 * maximum; ++i) table[size_t(i)] = i < maximum ? i : maximum;
    return table;
}

}  // namespace

DDInterface::DDInterface(DisplayHost* app) : mApp(app), mD3DInterface(std::make_unique<D3DInterface>()) {
    FindDirectDrawEntryPoints();
}

DDInterface::~DDInterface() {
    ReleaseAll();
    // The Direct3D side takes this display's lock while it lets go of its textures: it must
    // go while the lock still exists.
    mD3DInterface.reset();
}

void DDInterface::ReleaseAll() {
    CriticalSectionGuard guard(&mCritSect);
    mInitialized = false;
    mD3DInterface->ReleaseAll();
    mOldCursorAreaImage.reset();
    mNewCursorAreaImage.reset();
    ReleaseInto(mOldCursorArea);
    ReleaseInto(mNewCursorArea);
    delete mScreenImage;
    mScreenImage = nullptr;
    ReleaseInto(mDrawSurface);
    ReleaseInto(mSecondarySurface);
    ReleaseInto(mPrimarySurface);
    if (mDD != nullptr) mDD->SetCooperativeLevel(mHWnd, DDSCL_NORMAL);
    ReleaseInto(mDD);
    ReleaseInto(mDD7);
}

HRESULT DDInterface::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface** surface) {
    CriticalSectionGuard guard(&mCritSect);
    *surface = nullptr;
    if (mDD7 != nullptr) {
        platform::ComRef<IDirectDrawSurface7> seventh;
        const HRESULT made = mDD7->CreateSurface(desc, seventh.Put(), nullptr);
        if (FAILED(made)) return made;
        const HRESULT query = seventh->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(surface));
        seventh.Reset();
        if (FAILED(query)) return query;
    } else if (mDD != nullptr) {
        DDSURFACEDESC first{};
        first.dwSize = sizeof(first);
        first.dwFlags = desc->dwFlags;
        first.dwHeight = desc->dwHeight;
        first.dwWidth = desc->dwWidth;
        first.lPitch = desc->lPitch;
        first.dwBackBufferCount = desc->dwBackBufferCount;
        first.dwMipMapCount = desc->dwMipMapCount;
        first.dwAlphaBitDepth = desc->dwAlphaBitDepth;
        first.dwReserved = desc->dwReserved;
        first.lpSurface = desc->lpSurface;
        first.ddpfPixelFormat = desc->ddpfPixelFormat;
        first.ddsCaps.dwCaps = desc->ddsCaps.dwCaps;
        const HRESULT made = mDD->CreateSurface(&first, surface, nullptr);
        if (FAILED(made)) return made;
    } else {
        return DDERR_NOTINITIALIZED;
    }

    // The layout of the primary decides the order flag and whether the display is usable.
    const bool isPrimary = (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0;
    IDirectDrawSurface* primary = isPrimary ? *surface : mPrimarySurface;
    DDSURFACEDESC primaryDesc{};
    primaryDesc.dwSize = sizeof(primaryDesc);
    if (primary == nullptr || FAILED(primary->GetSurfaceDesc(&primaryDesc))) {
        // Surfaces are made after the primary; without one there is no format to check.
        ReleaseInto(*surface);
        return DDERR_NOTINITIALIZED;
    }
    const DDPIXELFORMAT& format = primaryDesc.ddpfPixelFormat;
    gDisplayRGBOrder = format.dwBBitMask < format.dwGBitMask && format.dwGBitMask < format.dwRBitMask;
    if (format.dwRGBBitCount != 16 && format.dwRGBBitCount != 32) {
        ReleaseInto(*surface);
        return DDERR_INVALIDPIXELFORMAT;
    }
    return DD_OK;
}

void DDInterface::SetPixelFormat(const DDPIXELFORMAT& format) {
    mBitsPerPixel = format.dwRGBBitCount;
    mRedMask = format.dwRBitMask;
    mGreenMask = format.dwGBitMask;
    mBlueMask = format.dwBBitMask;
    ReadChannel(mRedMask, mRedShift, mRedBitCount);
    ReadChannel(mGreenMask, mGreenShift, mGreenBitCount);
    ReadChannel(mBlueMask, mBlueShift, mBlueBitCount);
    mRedSaturateTable = MakeSaturateTable(mRedBitCount);
    mGreenSaturateTable = MakeSaturateTable(mGreenBitCount);
    mBlueSaturateTable = MakeSaturateTable(mBlueBitCount);
}

bool DDInterface::HasLayout(const DDPIXELFORMAT& format) const {
    return mRedSaturateTable && mGreenSaturateTable && mBlueSaturateTable && format.dwRBitMask == mRedMask &&
           format.dwGBitMask == mGreenMask && format.dwBBitMask == mBlueMask;
}

void DDInterface::RegisterDDImage(DDImage* image) {
    CriticalSectionGuard guard(&mCritSect);
    mDDImageSet.insert(image);
}

void DDInterface::UnregisterDDImage(DDImage* image) {
    CriticalSectionGuard guard(&mCritSect);
    mDDImageSet.erase(image);
}

}  // namespace Orvo
