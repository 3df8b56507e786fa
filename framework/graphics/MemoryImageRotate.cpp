// MemoryImageRotate.cpp - the bilinear rotated blit of MemoryImage (which also serves
// blits at fractional positions) and the bounds of a rotated source.
#include <cmath>
#include <cstdint>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/MemoryImageSource.h"
#include "framework/graphics/RotateWalk.h"

namespace Orvo {

namespace {

// A is the total weighted alpha of four pixels; SR, SG and SB hold each channel in place times its
// weighted alpha, so their top byte is the premultiplied channel.
struct Sums {
    uint32_t A;
    uint32_t SR;
    uint32_t SG;
    uint32_t SB;
};

// The four pixels around (u, v) with odd weights, so that no weight is ever 0 or 0x10000.
template <class Source, bool ScaleAlpha>
inline Sums Sample(const Source& src, int64_t u, int64_t v, uint32_t colorAlpha) {
    // u and v are 16.16 fixed point: their integer parts pick the top-left pixel, and the other
    // three are read one to the right and one row below.
    const int64_t offset = (v >> 16) * src.stride + (u >> 16);
    // Clearing the low bit and adding 1 keeps the fraction odd, between 1 and 0xFFFF.
    const uint32_t fu = (uint32_t(u) & 0xFFFE) + 1;
    const uint32_t fv = (uint32_t(v) & 0xFFFE) + 1;
    const uint32_t p[4] = {src.At(offset), src.At(offset + 1), src.At(offset + src.stride),
                           src.At(offset + src.stride + 1)};
    // The weights add up to about 0x10000: at fu = fv = 0x8001 they are 0x3FFF, 0x3FFF, 0x3FFF and
    // 0x4001.
    const uint32_t w[4] = {((0x10000 - fu) * (0x10000 - fv)) >> 16, ((0x10000 - fv) * fu) >> 16,
                           ((0x10000 - fu) * fv) >> 16, (fu * fv) >> 16};
    Sums sums{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        uint32_t a = ((p[k] >> 24) * w[k]) >> 16;
        if (ScaleAlpha) a = (a * colorAlpha) >> 8;
        sums.A += a;
        sums.SR += (p[k] & 0xFF0000) * a;
        sums.SG += (p[k] & 0xFF00) * a;
        sums.SB += (p[k] & 0xFF) * a;
    }
    return sums;
}

// The clamped draw colour; kr, kg and kb serve additive drawing, where the colour's alpha enters
// through them and not through the samples.
struct Tint {
    uint32_t r, g, b, a;     // the colour's channels
    uint32_t kr, kg, kb;     // additive factors: channel x alpha / 255
    const uint8_t* saturate;
};

// Blends the premultiplied sample over the destination. A summed alpha above 250 counts as opaque
// and writes alpha 0xFF. Otherwise both are divided by the combined coverage n: A 100 onto a pixel
// of alpha 0 gives n 100, alpha 99, and the sample's colour divided back out of its alpha.
template <bool Colourised>
inline uint32_t WriteNormal(uint32_t d, const Sums& s, const Tint& tint) {
    uint32_t R, G, B;
    if (Colourised) {
        // Tinting multiplies each channel by the tint channel + 1, out of 256, before its top byte
        // is kept.
        R = ((s.SR >> 8) * (tint.r + 1)) & 0xFF000000;
        G = (((s.SG & 0xFF0000) * (tint.g + 1)) & 0xFF000000) >> 8;
        B = (((s.SB & 0xFF00) * (tint.b + 1)) & 0xFF0000) >> 8;
    } else {
        R = s.SR & 0xFF000000;
        G = s.SG & 0xFF0000;
        B = s.SB & 0xFF00;
    }
    if (s.A > 250) return 0xFF000000 | (R >> 8) | (G >> 8) | (B >> 8);
    const uint32_t da = d >> 24;
    const uint32_t dR = (((d & 0xFF0000) * da) >> 8) & 0xFF0000;
    const uint32_t dG = (((d & 0xFF00) * da) >> 8) & 0xFF00;
    const uint32_t dB = ((d & 0xFF) * da) >> 8;
    const uint32_t keep = 256 - s.A;
    const uint32_t n = 256 - ((keep * (256 - da)) >> 8);
    return ((n - 1) << 24) | (((keep * dR + R) / n) & 0xFF0000) | (((keep * dG + G) / n) & 0xFF00) |
           (((keep * dB + B) / n) & 0xFF);
}

// Adds the premultiplied sample to each destination channel through the table from SaturateTable,
// indexed by a sum that can pass 255; the destination's alpha is kept.
template <bool Colourised>
inline uint32_t WriteAdditive(uint32_t d, const Sums& s, const Tint& tint) {
    const uint8_t* T = tint.saturate;
    uint32_t R, G, B;
    if (Colourised) {
        R = T[((d >> 16) & 0xFF) + (((s.SR >> 24) * tint.kr) >> 8)];
        G = T[((d >> 8) & 0xFF) + ((s.SG * tint.kg) >> 24)];
        B = T[(d & 0xFF) + ((s.SB * tint.kb) >> 16)];
    } else {
        R = T[((d >> 16) & 0xFF) + (s.SR >> 24)];
        G = T[((d >> 8) & 0xFF) + (s.SG >> 16)];
        B = T[(d & 0xFF) + (s.SB >> 8)];
    }
    return (d & 0xFF000000) | (R << 16) | (G << 8) | B;
}

// walk is held by reference, so a job must not outlive the walk it was made from.
struct RotateJob {
    uint32_t* dest;
    int destWidth;
    Tint tint;
    const RotateWalk& walk;
};

// One loop for each source kind, mode and colour case, all on the same walk.
template <class Source, bool Additive, bool Colourised>
void RotateRows(const RotateJob& job, const Source& src) {
    const int64_t du = job.walk.Du(), dv = job.walk.Dv();
    job.walk.ForEachSpan([&](const RotatedSpan& span) {
        uint32_t* d = job.dest + int64_t(span.y) * job.destWidth + span.x;
        int64_t u = span.u, v = span.v;
        for (int64_t i = 0; i < span.count; ++i, ++d, u += du, v += dv) {
            const Sums sums = Sample<Source, Colourised && !Additive>(src, u, v, job.tint.a);
            if (sums.A == 0) continue;
            *d = Additive ? WriteAdditive<Colourised>(*d, sums, job.tint) : WriteNormal<Colourised>(*d, sums, job.tint);
        }
    });
}

// Picks one of four instantiations, so the mode and tint tests are made once per call and not once
// per pixel.
template <class Source>
void RotateWith(const RotateJob& job, const Source& src, bool additive, bool colourised) {
    if (additive) {
        colourised ? RotateRows<Source, true, true>(job, src) : RotateRows<Source, true, false>(job, src);
    } else {
        colourised ? RotateRows<Source, false, true>(job, src) : RotateRows<Source, false, false>(job, src);
    }
}

}  // namespace

// Turns the four corners of a srcRect-sized box about (centreX, centreY), offsets them by *x and
// *y, and clips their bounding box. At angle pi/2 with the centre at 0, a 10x4 rectangle's corners
// land at (0,0), (0,-10), (4,-10) and (4,0): box (*x, *y - 10, 4, 10).
bool MemoryImage::GetRotatedCorners(float* x, float* y, const Rect& srcRect, const Rect& clip, double angle,
                                    DoubleRect* bounds, float centreX, float centreY) {
    const float cosA = std::cos(float(angle));
    const float sinA = std::sin(float(angle));
    const float w = float(srcRect.mWidth);
    const float h = float(srcRect.mHeight);
    const float cornersX[4] = {0, w, w, 0};
    const float cornersY[4] = {0, 0, h, h};
    float minX = 1e7f, minY = 1e7f, maxX = -1e7f, maxY = -1e7f;
    for (int k = 0; k < 4; ++k) {
        const float dx = cornersX[k] - centreX;
        const float dy = cornersY[k] - centreY;
        const float X = dy * sinA + dx * cosA + centreX + *x;
        const float Y = dy * cosA + centreY - dx * sinA + *y;
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    }
    const DoubleRect box(minX, minY, double(maxX) - minX, double(maxY) - minY);
    const DoubleRect clipped = box.Intersection(DoubleRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
    // Written negated, so that a NaN width or height also returns false and leaves bounds
    // unchanged.
    if (!(clipped.mWidth > 0 && clipped.mHeight > 0)) return false;
    *bounds = clipped;
    return true;
}

void MemoryImage::BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                              const Color& color, int drawMode, double angle, float centreX, float centreY) {
    source->mDrawn = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    // A source rectangle reaching outside the source would be sampled outside its pixels.
    if (src == nullptr || !SourceRectInside(srcRect, src->mWidth, src->mHeight)) return;
    // Writes stay inside this image whatever clip rectangle the caller passes.
    const Rect destClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    DoubleRect box;
    if (!GetRotatedCorners(&x, &y, srcRect, destClip, angle, &box, centreX, centreY)) return;

    uint32_t* dest = GetBits();
    if (dest == nullptr) return;
    const RotateWalk walk(box, x, y, centreX, centreY, angle, srcRect.mWidth, srcRect.mHeight);
    const Color tint = ClampedColor(color);
    const RotateJob job{dest, mWidth,
                        Tint{uint32_t(tint.mRed), uint32_t(tint.mGreen), uint32_t(tint.mBlue), uint32_t(tint.mAlpha),
                             uint32_t(tint.mRed * tint.mAlpha / 255), uint32_t(tint.mGreen * tint.mAlpha / 255),
                             uint32_t(tint.mBlue * tint.mAlpha / 255), SaturateTable()},
                        walk};
    // Any colour other than white tints, and any nonzero draw mode is additive.
    const bool colourised = color != Color::White;
    const bool additive = drawMode != 0;
    // The source rectangle's top-left as a pixel offset: (3, 2) in a 100-wide source is 203.
    const int64_t origin = int64_t(srcRect.mY) * src->mWidth + srcRect.mX;
    if (src->mBits == nullptr && src->mPaletteColors != nullptr) {
        RotateWith(job, PaletteSource{src->mPaletteIndices + origin, src->mPaletteColors, src->mWidth}, additive,
                   colourised);
    } else {
        const uint32_t* bits = src->GetBits();
        if (bits == nullptr) return;
        RotateWith(job, BitsSource{bits + origin, src->mWidth}, additive, colourised);
    }
    BitsChanged();
}

}  // namespace Orvo
