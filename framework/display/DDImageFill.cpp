// DDImageFill.cpp - rectangle fills straight into the locked surface, normal (store or
// blend) and additive (saturating), on 16- and 32-bit surfaces of any channel masks.
// The colour's share of a pixel is worked out once per call; the loops only combine it
// with each destination pixel.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/Surface16RowKernels.h"
#include "framework/graphics/PixelBlend.h"

namespace Orvo {

using namespace win32;

namespace {

struct FillMasks {
    uint32_t red, green, blue;
};

// The bounds are copied into locals: a 32-bit pixel store may alias the rectangle's ints,
// which would make the compiler reload the width after every store and keep the loop
// from being vectorised.
template <typename Pixel, typename PerPixel>
void FillRows(const DDSURFACEDESC& desc, const Rect& rect, const PerPixel& perPixel) {
    const ptrdiff_t pitch = ptrdiff_t(desc.lPitch / LONG(sizeof(Pixel)));
    const int width = rect.mWidth, height = rect.mHeight;
    Pixel* row = static_cast<Pixel*>(desc.lpSurface) + ptrdiff_t(rect.mY) * pitch + rect.mX;
    for (int j = 0; j < height; ++j, row += pitch) {
        for (int i = 0; i < width; ++i) row[i] = Pixel(perPixel(uint32_t(row[i])));
    }
}

// The rectangle's rows on a 16-bit surface.
SurfaceRows16 Rows16Of(const DDSURFACEDESC& desc, const Rect& rect) {
    const ptrdiff_t pitch = ptrdiff_t(desc.lPitch / 2);
    uint16_t* first = static_cast<uint16_t*>(desc.lpSurface) + ptrdiff_t(rect.mY) * pitch + rect.mX;
    return SurfaceRows16{first, size_t(pitch), nullptr, 0, rect.mWidth, rect.mHeight};
}

// Whether every channel mask is one whole byte of the low three: then the translucent
// 32-bit fill's per-channel product fits 16 bits and stays in its byte.
bool ByteChannels(const FillMasks& m) {
    for (uint32_t mask : {m.red, m.green, m.blue}) {
        if (mask != 0xFFu && mask != 0xFF00u && mask != 0xFF0000u) return false;
    }
    return true;
}

// The translucent 32-bit fill four pixels at a time: each channel byte becomes
// (channel * keep) >> 8, the byte outside the masks 0, and the colour's share is added.
// Returns how many leading pixels of the row it did.
int FillTranslucentGroups(uint32_t* row, int width, uint32_t part, uint32_t keep, uint32_t channelMask) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i keepLanes = _mm_set1_epi16(int16_t(keep));
    const __m128i maskLanes = _mm_set1_epi32(int(channelMask));
    const __m128i partLanes = _mm_set1_epi32(int(part));
    for (; i + 4 <= width; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), keepLanes), 8);
        const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), keepLanes), 8);
        const __m128i scaled = _mm_and_si128(_mm_packus_epi16(low, high), maskLanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi32(scaled, partLanes));
    }
#else
    (void)row;
    (void)width;
    (void)part;
    (void)keep;
    (void)channelMask;
#endif
    return i;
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
        if constexpr (!sixteen) {
            const ptrdiff_t pitch = ptrdiff_t(desc.lPitch / LONG(sizeof(Pixel)));
            Pixel* row = static_cast<Pixel*>(desc.lpSurface) + ptrdiff_t(rect.mY) * pitch + rect.mX;
            const int height = rect.mHeight;
            for (int j = 0; j < height; ++j, row += pitch) FillPixels32(row, size_t(rect.mWidth), value);
            return;
        }
        return ActiveSurface16Rows().fill(Rows16Of(desc, rect), uint16_t(value));
    }
    const uint32_t colorRound = sixteen ? 128 : 127;
    const auto share = [&](uint32_t c, uint32_t mask) {
        return (((c * alpha + colorRound) >> 8) * mask + mask) >> 8 & mask;
    };
    const uint32_t part = share(red, m.red) + share(green, m.green) + share(blue, m.blue);
    const uint32_t keep = 256 - alpha;
    const uint32_t destRound = sixteen ? 1 : 0;
    const auto blend = [=](uint32_t d) {
        return part + ((((d & m.red) * keep + destRound * m.red) >> 8) & m.red) +
               ((((d & m.green) * keep + destRound * m.green) >> 8) & m.green) +
               ((((d & m.blue) * keep + destRound * m.blue) >> 8) & m.blue);
    };
    if constexpr (sixteen) {
        // Layouts of whole channels go through the row kernels; keep is 1..256 there.
        Channels16 channels;
        if (alpha <= 255 && Channels16::Of(m.red, m.green, m.blue, channels)) {
            return ActiveSurface16Rows().fillTranslucent(Rows16Of(desc, rect), part, keep, channels);
        }
    } else {
        if (ByteChannels(m)) {
            const ptrdiff_t pitch = ptrdiff_t(desc.lPitch / LONG(sizeof(Pixel)));
            const int width = rect.mWidth, height = rect.mHeight;
            Pixel* row = static_cast<Pixel*>(desc.lpSurface) + ptrdiff_t(rect.mY) * pitch + rect.mX;
            for (int j = 0; j < height; ++j, row += pitch) {
                int i = FillTranslucentGroups(row, width, part, keep, m.red | m.green | m.blue);
                for (; i < width; ++i) row[i] = blend(row[i]);
            }
            return;
        }
    }
    FillRows<Pixel>(desc, rect, blend);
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
