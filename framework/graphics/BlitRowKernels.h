// BlitRowKernels.h - the row loops of the memory image's plain blits and translucent fill:
// a scalar set that is the reference for every formula, and vector sets that compute the
// same integers lane by lane, the widest one this processor runs chosen once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/graphics/PixelBlend.h"

namespace Orvo {

// The colour of a tinted over blit, each channel 0..255; gray when red, green and blue
// are equal (that form rounds differently).
struct OverTint {
    uint32_t red, green, blue, alpha;
    bool gray;
};

// The destination pixels of a blit or fill and, for a blit, the source pixels laid over
// them: rows `width` pixels long, strides counted in pixels. Source and destination never
// share memory.
struct PixelRows {
    uint32_t* dest;
    size_t destStride;
    const uint32_t* source;
    size_t sourceStride;
    int width;
    int height;

    uint32_t* Dest(int row) const { return dest + size_t(row) * destStride; }
    const uint32_t* Source(int row) const { return source + size_t(row) * sourceStride; }
};

struct BlitRowKernels {
    const char* name;
    // A copy of the source rows.
    void (*copy)(const PixelRows& rows);
    // A white blit onto an opaque destination: a clear source pixel leaves the
    // destination, an opaque one replaces it, any other is blended by BlendOverOpaque.
    void (*overOpaque)(const PixelRows& rows);
    // A white blit onto a destination that may hold alpha: as overOpaque, but a pixel
    // between clear and opaque takes the weights of OverBlendWeights (OverPixel).
    void (*over)(const PixelRows& rows);
    // A tinted blit; a destination pixel of alpha 255 takes the opaque weights, any other
    // the weights of OverBlendWeights.
    void (*overTinted)(const PixelRows& rows, const OverTint& tint);
    // The additive blit with the white tint: each colour channel gets the source channel
    // (times its alpha, >> 8, when the source has partial alpha) added, saturated at 255.
    void (*addWhite)(const PixelRows& rows, bool sourceAlpha);
    // The untinted additive blit of display-layout pixels whose channels are whole bytes
    // of the low three (channelMask): a source pixel without colour leaves the
    // destination; any other makes each channel byte the sum saturated at 255, and the
    // byte outside the channels 0.
    void (*addNative)(const PixelRows& rows, uint32_t channelMask);
    // The untinted blit of display-layout pixels (channels premultiplied, alpha in the top
    // byte) onto a 32-bit surface whose channels are bytes of the low three: a clear source
    // pixel leaves the destination, an opaque one replaces it, any other is OverNativePixel.
    void (*overNative)(const PixelRows& rows);
    // The blit of display-layout pixels onto such a surface under a grey tint of alpha
    // tintAlpha whose channels times its alpha, over 255, are factor: a clear source pixel
    // leaves the destination, any other is OverNativeGreyPixel.
    void (*overNativeGrey)(const PixelRows& rows, uint32_t factor, uint32_t tintAlpha);
    // The fill with a colour c of alpha ca (1..255); the source is not read.
    void (*fillTranslucent)(const PixelRows& rows, uint32_t c, uint32_t ca);
};

// The scalar reference.
const BlitRowKernels& ScalarBlitRows();
// The vector sets; nullptr where this build or this processor has none.
const BlitRowKernels* Sse2BlitRows();
const BlitRowKernels* Avx2BlitRows();
// The widest set this processor runs.
const BlitRowKernels& ActiveBlitRows();

// ---- the per-pixel formulas, shared by the scalar set and the tails of the vector sets

// The blend of the run-length path: the destination is opaque, so na is 255 and f is a.
inline uint32_t BlendOverOpaque(uint32_t d, uint32_t s, uint32_t a) {
    return 0xFF000000 | (((((d & 0x00FF00FF) * (256 - a)) >> 8) + (((s & 0x00FF00FF) * a) >> 8)) & 0x00FF00FF) |
           (((((d & 0x0000FF00) * (256 - a)) >> 8) + (((s & 0x0000FF00) * a) >> 8)) & 0x0000FF00);
}

inline uint32_t OverOpaquePixel(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    return BlendOverOpaque(d, s, a);
}

// The over blend of blits onto any destination: red's and green's weighted terms are
// summed before the shift, blue's shifted each.
inline uint32_t BlendShiftFirst(uint32_t d, uint32_t s, const OverWeights& w) {
    return (w.na << 24) | (((((d & 0x00FF00FF) * w.m) >> 8) + (((s & 0x00FF00FF) * w.f) >> 8)) & 0x00FF00FF) |
           (((((d & 0x0000FF00) * w.m) >> 8) + (((s & 0x0000FF00) * w.f) >> 8)) & 0x0000FF00);
}

// An opaque source pixel is the source itself: the blend with a = 255 would darken it by
// one step.
inline uint32_t OverPixel(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    return BlendShiftFirst(d, s, OverBlendWeights(a, d >> 24));
}

// The tinted over blend of one pixel: the source alpha scaled by the tint's, then each
// channel weighted; gray tints scale red and blue before the weight.
inline uint32_t OverTintedPixel(uint32_t dp, uint32_t sp, const OverTint& tint) {
    const uint32_t a = ((sp >> 24) * tint.alpha) / 255;
    if (a == 0) return dp;
    const OverWeights w = OverBlendWeights(a, dp >> 24);
    const uint32_t cr = tint.red, cg = tint.green, cb = tint.blue;
    if (tint.gray) {
        return (w.na << 24) |
               (((((dp & 0x00FF00FF) * w.m) >> 8) + (((((sp & 0x00FF00FF) * cr) >> 8) & 0x00FF00FF) * w.f >> 8)) &
                0x00FF00FF) |
               (((((dp & 0x0000FF00) * w.m) >> 8) + (((sp & 0x0000FF00) * cr * w.f) >> 16)) & 0x0000FF00);
    }
    const uint32_t blue = ((((dp & 0xFF) * w.m) >> 8) + (((sp & 0xFF) * w.f * cb) >> 16)) & 0xFF;
    const uint32_t green = ((((dp & 0xFF00) * w.m) >> 8) + (((sp & 0xFF00) * w.f * cg) >> 16)) & 0xFF00;
    const uint32_t red = ((((dp & 0xFF0000) * w.m) >> 8) + (((((sp & 0xFF0000) * w.f) >> 8) * cr) >> 8)) & 0xFF0000;
    return (w.na << 24) | red | green | blue;
}

// One channel byte plus an addend, saturated at 255 (the saturate table's min(i, 255)).
inline uint32_t AddSaturated(uint32_t d, uint32_t add) { return d + add > 255 ? 255 : d + add; }

inline uint32_t AddWhitePixel(uint32_t dp, uint32_t sp, bool sourceAlpha) {
    const uint32_t sa = sourceAlpha ? sp >> 24 : 256;
    auto channel = [&](int shift) {
        return AddSaturated(dp >> shift & 0xFF, ((sp >> shift & 0xFF) * sa) >> 8) << shift;
    };
    return (dp & 0xFF000000) | channel(16) | channel(8) | channel(0);
}

inline uint32_t AddNativePixel(uint32_t d, uint32_t v, uint32_t channelMask) {
    if ((v & 0xFFFFFF) == 0) return d;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= AddSaturated(d >> shift & 0xFF, v >> shift & 0xFF) << shift;
    return out & channelMask;
}

// Each destination channel byte keeps (256 - alpha) / 256 of itself, and the source value
// is added as a whole word.
inline uint32_t OverNativePixel(uint32_t d, uint32_t v) {
    const uint32_t alpha = v >> 24;
    if (alpha == 0) return d;
    if (alpha == 255) return v;
    const uint32_t keep = 256 - alpha;
    return ((((d & 0xFF00FF) * keep) >> 8) & 0xFF00FF) + ((((d & 0xFF00) * keep) >> 8) & 0xFF00) + v;
}

// The destination's channel bytes times keep and the source's times factor, summed, >> 8,
// red and blue in one word (a carry out of blue's sum reaches red's), and the byte above
// the channels 0.
inline uint32_t GreyNativeTerms(uint32_t d, uint32_t v, uint32_t keep, uint32_t factor) {
    return (((d & 0xFF00FF) * keep + (v & 0xFF00FF) * factor) >> 8 & 0xFF00FF) +
           (((d & 0xFF00) * keep + (v & 0xFF00) * factor) >> 8 & 0xFF00);
}

// The destination keeps 256 - alpha x tintAlpha / 255 of itself, except under a pixel and a
// tint both opaque, where the source alone is drawn.
inline uint32_t OverNativeGreyPixel(uint32_t d, uint32_t v, uint32_t factor, uint32_t tintAlpha) {
    const uint32_t alpha = v >> 24;
    if (alpha == 0) return d;
    const uint32_t keep = alpha == 255 && tintAlpha == 255 ? 0 : 256 - alpha * tintAlpha / 255;
    return GreyNativeTerms(d, v, keep, factor);
}

inline uint32_t FillTranslucentPixel(uint32_t d, uint32_t c, uint32_t ca, const OverWeights& opaque) {
    const uint32_t da = d >> 24;
    return OverBlendSumFirst(d, c, da == 255 ? opaque : OverBlendWeights(ca, da));
}

}  // namespace Orvo
