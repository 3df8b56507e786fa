// DDImageRotate.cpp - the rotated blit of a surface image: its choice of route and the
// routine that writes straight into the locked surface along the shared rotated walk,
// taking an alpha-weighted bilinear sample at each pixel and blending it in one of five ways.
//
// One row walker is written once as a template over the pixel width, the source form
// (32-bit pixels or palette) and the blend; the blends hold the arithmetic of a layout.
#include <cstdint>

#include "framework/display/D3DInterface.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/MemoryImageSource.h"
#include "framework/graphics/RotateWalk.h"

namespace Orvo {

using namespace win32;

namespace {

// ---- the four source pixels around a position and their weights

struct Samples {
    uint32_t c[4];  // (ui, vi), (ui + 1, vi), (ui, vi + 1), (ui + 1, vi + 1)
    uint32_t w[4];  // alpha-weighted bilinear weights, summing to at most 255
};

template <typename Source>
inline Samples Fetch(const Source& source, int64_t u, int64_t v) {
    const int64_t offset = (v >> 16) * source.stride + (u >> 16);
    // Odd fractions: 65536 - f stays within 16 bits and every product within 32.
    const uint32_t fu = (uint32_t(u) & 0xFFFE) + 1;
    const uint32_t fv = (uint32_t(v) & 0xFFFE) + 1;
    Samples s;
    s.c[0] = source.At(offset);
    s.c[1] = source.At(offset + 1);
    s.c[2] = source.At(offset + source.stride);
    s.c[3] = source.At(offset + source.stride + 1);
    s.w[0] = ((s.c[0] >> 24) * (((65536 - fu) * (65536 - fv)) >> 16)) >> 16;
    s.w[1] = ((s.c[1] >> 24) * (((65536 - fv) * fu) >> 16)) >> 16;
    s.w[2] = ((s.c[2] >> 24) * (((65536 - fu) * fv) >> 16)) >> 16;
    s.w[3] = ((s.c[3] >> 24) * ((fu * fv) >> 16)) >> 16;
    return s;
}

// The weighted channel sums: blue at bits 0..15, green 8..23, red 16..31.
struct Sums {
    uint32_t weight, blue, green, red;
};

inline Sums Total(const Samples& s) {
    Sums t{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        t.weight += s.w[k];
        t.blue += (s.c[k] & 0xFF) * s.w[k];
        t.green += (s.c[k] & 0xFF00) * s.w[k];
        t.red += (s.c[k] & 0xFF0000) * s.w[k];
    }
    return t;
}

// The sampled colour as 0x00RRGGBB.00 lanes: red and blue together, green alone.
inline void Lanes(const Samples& s, uint32_t& redBlue, uint32_t& green) {
    uint32_t rb = 0, g = 0;
    for (int k = 0; k < 4; ++k) {
        rb += (s.c[k] & 0x00FF00FF) * s.w[k];
        g += (s.c[k] & 0x0000FF00) * s.w[k];
    }
    redBlue = rb & 0xFF00FF00;
    green = g & 0x00FF0000;
}

// ---- the five blends

// 5-6-5 and 5-5-5 with the display's red on top: the destination spread over one word
// keeps ia / 8 thirty-seconds of itself, and the sampled colour is added in its fields.
template <bool SixFive>
struct SpreadBlend {
    static constexpr uint32_t K = SixFive ? 0x07E0F81F : 0x03E07C1F;
    uint32_t operator()(uint32_t d, const Samples& s) const {
        uint32_t redBlue, green;
        Lanes(s, redBlue, green);
        const uint32_t weight = s.w[0] + s.w[1] + s.w[2] + s.w[3];
        const uint32_t col = (redBlue | green) >> 8;
        const uint32_t fields = SixFive ? ((col & 0xFC00) << 11) + ((col >> 8) & 0xF800) + ((col >> 3) & 0x1F)
                                        : ((col & 0xF800) << 10) + ((col >> 9) & 0x7C00) + ((col >> 3) & 0x1F);
        const uint32_t spread = (d | d << 16) & K;
        const uint32_t q = (((spread * ((256 - weight) >> 3)) >> 5) & K) + fields;
        return (q | q >> 16) & 0xFFFF;
    }
};

// 8-8-8 with red on top: red and blue blended in one lane pair, green in another.
struct LaneBlend {
    uint32_t operator()(uint32_t d, const Samples& s) const {
        uint32_t redBlue, green;
        Lanes(s, redBlue, green);
        const uint32_t ia = 256 - (s.w[0] + s.w[1] + s.w[2] + s.w[3]);
        return ((((d & 0x00FF00FF) * ia + redBlue) >> 8) & 0x00FF00FF) |
               ((((d & 0x0000FF00) * ia + green) >> 8) & 0x0000FF00);
    }
};

// One channel of the surface: its mask, shift and bit count, and the bit just above
// its sum's top bit (16 blue, 24 green, 32 red).
struct Channel {
    uint32_t mask;
    int shift;
    int bits;
    int top;
    uint32_t Keep(uint32_t d, uint32_t ia) const { return (((d & mask) * ia) >> 8) & mask; }
};

struct Channels {
    Channel red, green, blue;
};

struct GenericBlend {
    Channels ch;
    uint32_t operator()(uint32_t d, const Samples& s) const {
        const Sums t = Total(s);
        const uint32_t ia = 256 - t.weight;
        const auto out = [&](const Channel& c, uint32_t sum) { return c.Keep(d, ia) + ((sum >> (c.top - c.bits)) << c.shift); };
        return out(ch.blue, t.blue) | out(ch.green, t.green) | out(ch.red, t.red);
    }
};

struct TintedBlend {
    Channels ch;
    uint32_t alpha;  // the tint's
    uint32_t red, green, blue;
    uint32_t operator()(uint32_t d, Samples s) const {
        for (uint32_t& w : s.w) w = (w * alpha) >> 8;
        const Sums t = Total(s);
        const uint32_t ia = 256 - t.weight;
        const auto out = [&](const Channel& c, uint32_t sum, uint32_t tint) {
            return c.Keep(d, ia) + ((((sum >> 8) * (tint + 1)) >> (c.top - c.bits)) << c.shift);
        };
        return out(ch.blue, t.blue, blue) | out(ch.green, t.green, green) | out(ch.red, t.red, red);
    }
};

// Any tint; the weights are not scaled by the tint's alpha, the added amounts are.
struct AddBlend {
    Channels ch;
    uint32_t kRed, kGreen, kBlue;  // channel x alpha / 255
    const int* redTable;
    const int* greenTable;
    const int* blueTable;
    uint32_t operator()(uint32_t d, const Samples& s) const {
        const Sums t = Total(s);
        const uint32_t red = ((d & ch.red.mask) >> ch.red.shift) + (((t.red >> (32 - ch.red.bits)) * kRed) >> 8);
        const uint32_t green = ((d & ch.green.mask) >> ch.green.shift) + ((t.green * kGreen) >> (32 - ch.green.bits));
        const uint32_t blue = ((d & ch.blue.mask) >> ch.blue.shift) + ((t.blue * kBlue) >> (24 - ch.blue.bits));
        return uint32_t(redTable[red]) << ch.red.shift | uint32_t(greenTable[green]) << ch.green.shift |
               uint32_t(blueTable[blue]) << ch.blue.shift;
    }
};

// ---- the rows

// What every row needs: the locked surface and the walk over the source.
struct RotateJob {
    uint8_t* surface;
    ptrdiff_t pitch;  // bytes
    const RotateWalk& walk;
};

template <typename Pixel, typename Source, typename Blend>
void RotateRows(const RotateJob& job, const Source& source, const Blend& blend) {
    const int64_t du = job.walk.Du(), dv = job.walk.Dv();
    job.walk.ForEachSpan([&](const RotatedSpan& span) {
        Pixel* dest = reinterpret_cast<Pixel*>(job.surface + ptrdiff_t(span.y) * job.pitch) + span.x;
        int64_t u = span.u, v = span.v;
        for (int64_t k = 0; k < span.count; ++k, u += du, v += dv) {
            dest[k] = Pixel(blend(uint32_t(dest[k]), Fetch(source, u, v)));
        }
    });
}

// ---- choosing the instantiation

Channel ChannelOf(uint32_t mask, int shift, int bits, int top) { return Channel{mask, shift, bits, top}; }

Channels ChannelsOf(const DDPIXELFORMAT& format, const DDInterface& display) {
    return Channels{ChannelOf(format.dwRBitMask, display.mRedShift, display.mRedBitCount, 32),
                    ChannelOf(format.dwGBitMask, display.mGreenShift, display.mGreenBitCount, 24),
                    ChannelOf(format.dwBBitMask, display.mBlueShift, display.mBlueBitCount, 16)};
}

template <typename Pixel, typename Source>
void RotateWith(const RotateJob& job, const Source& source, const DDPIXELFORMAT& format, const DDInterface& display,
                const Color& color, bool white, bool additive) {
    const Channels channels = ChannelsOf(format, display);
    if (additive) {
        const uint32_t alpha = uint32_t(color.mAlpha);
        const AddBlend add{channels,
                           uint32_t(color.mRed) * alpha / 255,
                           uint32_t(color.mGreen) * alpha / 255,
                           uint32_t(color.mBlue) * alpha / 255,
                           display.mRedSaturateTable.get(),
                           display.mGreenSaturateTable.get(),
                           display.mBlueSaturateTable.get()};
        return RotateRows<Pixel>(job, source, add);
    }
    if (!white) {
        const TintedBlend tinted{channels, uint32_t(color.mAlpha), uint32_t(color.mRed), uint32_t(color.mGreen),
                                 uint32_t(color.mBlue)};
        return RotateRows<Pixel>(job, source, tinted);
    }
    const bool rgbOrder = gDisplayRGBOrder.load(std::memory_order_relaxed);
    if constexpr (sizeof(Pixel) == 2) {
        if (rgbOrder && format.dwGBitMask == 0x07E0) return RotateRows<Pixel>(job, source, SpreadBlend<true>{});
        if (rgbOrder && format.dwGBitMask == 0x03E0) return RotateRows<Pixel>(job, source, SpreadBlend<false>{});
    } else {
        if (rgbOrder) return RotateRows<Pixel>(job, source, LaneBlend{});
    }
    RotateRows<Pixel>(job, source, GenericBlend{channels});
}

}  // namespace

void DDImage::BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                          const Color& color, int drawMode, double angle, float centreX, float centreY) {
    source->mDrawn = true;
    if (mLockForbidden) return;
    CommitBits();
    if (IsD3DTarget()) {
        D3D()->BlitRotated(source, x, y, &clip, color, drawMode, angle, centreX, centreY, srcRect);
        return;
    }
    if (mSoftwareOnly || mHasAlpha || (mHasTrans && !mUseColorKey) || Is3DDisplay()) {
        if (GetBits() != nullptr) MemoryImage::BlitRotated(source, x, y, srcRect, clip, color, drawMode, angle, centreX, centreY);
        return;
    }
    SurfaceBlitRotated(source, x, y, srcRect, clip, color, drawMode, angle, centreX, centreY);
}

void DDImage::SurfaceBlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                                 const Color& color, int drawMode, double angle, float centreX, float centreY) {
    // Writes stay inside this image whatever clip rectangle the caller passes.
    const Rect destClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    DoubleRect box;
    if (!GetRotatedCorners(&x, &y, srcRect, destClip, angle, &box, centreX, centreY)) return;
    auto* src = dynamic_cast<MemoryImage*>(source);
    // A source rectangle reaching outside the source would be sampled outside its pixels.
    if (src == nullptr || !SourceRectInside(srcRect, src->mWidth, src->mHeight)) return;
    src->CommitBits();
    const int64_t origin = int64_t(srcRect.mY) * src->mWidth + srcRect.mX;
    const bool palette = src->mPaletteColors != nullptr && src->mPaletteIndices != nullptr;
    const uint32_t* bits = palette ? nullptr : src->GetBits();
    if (!palette && bits == nullptr) return;

    const RotateWalk walk(box, x, y, centreX, centreY, angle, srcRect.mWidth, srcRect.mHeight);
    if (!LockSurface()) return;
    const RotateJob job{static_cast<uint8_t*>(mLockedSurfaceDesc.lpSurface), ptrdiff_t(mLockedSurfaceDesc.lPitch),
                        walk};
    const DDPIXELFORMAT& format = mLockedSurfaceDesc.ddpfPixelFormat;
    const DWORD depth = format.dwRGBBitCount;
    // The blends take shifts, bit counts and saturate tables from the display; a surface
    // of another layout is left alone.
    if ((depth == 16 || depth == 32) && mDDInterface != nullptr && mDDInterface->HasLayout(format)) {
        const Color tint = ClampedColor(color);
        const bool white = color == Color::White;
        const bool additive = drawMode != DRAW_MODE_NORMAL;
        const DDInterface& display = *mDDInterface;
        if (palette) {
            const PaletteSource pixels{src->mPaletteIndices + origin, src->mPaletteColors, src->mWidth};
            if (depth == 16) RotateWith<uint16_t>(job, pixels, format, display, tint, white, additive);
            if (depth == 32) RotateWith<uint32_t>(job, pixels, format, display, tint, white, additive);
        } else {
            const BitsSource pixels{bits + origin, src->mWidth};
            if (depth == 16) RotateWith<uint16_t>(job, pixels, format, display, tint, white, additive);
            if (depth == 32) RotateWith<uint32_t>(job, pixels, format, display, tint, white, additive);
        }
    }
    UnlockSurface();
    DiscardMemoryPixels();
}

}  // namespace Orvo
