// DDImageFill.cpp - rectangle fills straight into the locked surface, normal (store or
// blend) and additive (saturating), on 16- and 32-bit surfaces of any channel masks.
// The colour's share of a pixel is worked out once per call; the loops only combine it
// with each destination pixel.
#include <cstdint>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"

namespace Orvo {

using namespace win32;

namespace {

struct FillMasks {
    uint32_t red, green, blue;
};

template <typename Pixel, typename PerPixel>
void FillRows(const DDSURFACEDESC& desc, const Rect& rect, const PerPixel& perPixel) {
    const ptrdiff_t pitch = ptrdiff_t(desc.lPitch / LONG(sizeof(Pixel)));
    Pixel* row = static_cast<Pixel*>(desc.lpSurface) + ptrdiff_t(rect.mY) * pitch + rect.mX;
    for (int j = 0; j < rect.mHeight; ++j, row += pitch) {
        for (int i = 0; i < rect.mWidth; ++i) row[i] = Pixel(perPixel(uint32_t(row[i])));
    }
}

// The two depths round differently: 16-bit surfaces add the mask (and + 128 for the
// blended colour), 32-bit surfaces truncate (and + 127), so opaque 255 stays 255 only
// at 16 bits.
template <typename Pixel>
void FillNormal(const DDSURFACEDESC& desc, const Rect& rect, const Color& color) {
    constexpr bool sixteen = sizeof(Pixel) == 2;
    const FillMasks m{desc.ddpfPixelFormat.dwRBitMask, desc.ddpfPixelFormat.dwGBitMask,
                      desc.ddpfPixelFormat.dwBBitMask};
    const uint32_t red = uint32_t(color.mRed), green = uint32_t(color.mGreen), blue = uint32_t(color.mBlue);
    const uint32_t alpha = uint32_t(color.mAlpha);
    if (alpha == 255) {
        const uint32_t round = sixteen ? 1 : 0;
        const uint32_t value = ((red * m.red + round * m.red) >> 8 & m.red) |
                               ((green * m.green + round * m.green) >> 8 & m.green) |
                               ((blue * m.blue + round * m.blue) >> 8 & m.blue);
        FillRows<Pixel>(desc, rect, [value](uint32_t) { return value; });
        return;
    }
    const uint32_t colorRound = sixteen ? 128 : 127;
    const auto share = [&](uint32_t c, uint32_t mask) {
        return (((c * alpha + colorRound) >> 8) * mask + mask) >> 8 & mask;
    };
    const uint32_t part = share(red, m.red) + share(green, m.green) + share(blue, m.blue);
    const uint32_t keep = 256 - alpha;
    const uint32_t destRound = sixteen ? 1 : 0;
    FillRows<Pixel>(desc, rect, [=](uint32_t d) {
        return part + ((((d & m.red) * keep + destRound * m.red) >> 8) & m.red) +
               ((((d & m.green) * keep + destRound * m.green) >> 8) & m.green) +
               ((((d & m.blue) * keep + destRound * m.blue) >> 8) & m.blue);
    });
}

template <typename Pixel>
void FillAdditive(const DDSURFACEDESC& desc, const Rect& rect, const Color& color, const DDInterface& display) {
    const FillMasks m{desc.ddpfPixelFormat.dwRBitMask, desc.ddpfPixelFormat.dwGBitMask,
                      desc.ddpfPixelFormat.dwBBitMask};
    const uint32_t alpha = uint32_t(color.mAlpha);
    const auto addend = [alpha](int c, int bitCount) { return ((uint32_t(c) * alpha) / 255) >> (8 - bitCount); };
    const uint32_t addRed = addend(color.mRed, display.mRedBitCount);
    const uint32_t addGreen = addend(color.mGreen, display.mGreenBitCount);
    const uint32_t addBlue = addend(color.mBlue, display.mBlueBitCount);
    const int redShift = display.mRedShift, greenShift = display.mGreenShift, blueShift = display.mBlueShift;
    const int* redTable = display.mRedSaturateTable.get();
    const int* greenTable = display.mGreenSaturateTable.get();
    const int* blueTable = display.mBlueSaturateTable.get();
    FillRows<Pixel>(desc, rect, [=](uint32_t d) {
        return uint32_t(redTable[((d & m.red) >> redShift) + addRed]) << redShift |
               uint32_t(greenTable[((d & m.green) >> greenShift) + addGreen]) << greenShift |
               uint32_t(blueTable[((d & m.blue) >> blueShift) + addBlue]) << blueShift;
    });
}

}  // namespace

void DDImage::SurfaceFillRectNormal(const Rect& rect, const Color& color) {
    if (mLockForbidden) return;
    GetSurface();
    if (!LockSurface()) return;
    const DWORD depth = mLockedSurfaceDesc.ddpfPixelFormat.dwRGBBitCount;
    if (depth == 16) FillNormal<uint16_t>(mLockedSurfaceDesc, rect, color);
    if (depth == 32) FillNormal<uint32_t>(mLockedSurfaceDesc, rect, color);
    UnlockSurface();
}

void DDImage::SurfaceFillRectAdditive(const Rect& rect, const Color& color) {
    if (mLockForbidden) return;
    if (mDDInterface == nullptr) return;
    GetSurface();
    if (!LockSurface()) return;
    // The saturate tables fit the display's layout only; a surface of another one is left alone.
    if (!mDDInterface->HasLayout(mLockedSurfaceDesc.ddpfPixelFormat)) {
        UnlockSurface();
        return;
    }
    const DWORD depth = mLockedSurfaceDesc.ddpfPixelFormat.dwRGBBitCount;
    if (depth == 16) FillAdditive<uint16_t>(mLockedSurfaceDesc, rect, color, *mDDInterface);
    if (depth == 32) FillAdditive<uint32_t>(mLockedSurfaceDesc, rect, color, *mDDInterface);
    UnlockSurface();
}

}  // namespace Orvo
