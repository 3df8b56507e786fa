// Surface16RowKernels.h - the row loops of the blits and the translucent fill on 16-bit
// surfaces: the per-pixel formulas, a scalar set that is their reference, and vector sets
// that compute the same integers lane by lane, the widest one this processor runs chosen
// once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace Orvo {

// ---- the spread layouts: 5-6-5 and 5-5-5 pixels whose three channels fit one 32-bit
// word with a gap above each, so that one multiply weighs all three.

template <uint32_t K>
struct Spread {
    static uint32_t Out(uint32_t p) { return (p | p << 16) & K; }
    static uint32_t Fold(uint32_t q) { return (q >> 16) | (q & 0xFFFF); }
};
constexpr uint32_t SPREAD_565 = 0x07E0F81F;
constexpr uint32_t SPREAD_555 = 0x03E07C1F;

// Blenders of the run-length alpha route on spread layouts: Opaque for a pixel of an
// opaque run, Blend for any other pixel that is drawn. v is the native value (display
// layout, premultiplied) with the alpha in its top byte.
template <uint32_t K>
struct Untinted16Spread {
    static constexpr bool opaqueRuns = true;
    uint32_t Opaque(uint32_t v) const { return v & 0xFFFF; }
    uint32_t Blend(uint32_t d, uint32_t v) const {
        const uint32_t alpha = v >> 24;
        return Spread<K>::Fold((Spread<K>::Out(d) * ((256 - alpha) >> 3)) >> 5 & K) + (v & 0xFFFF);
    }
};

template <uint32_t K>
struct Grey16Spread {
    bool opaqueRuns;
    uint32_t factor;  // the tint's grey level in 5 bits
    uint32_t tintAlpha;
    uint32_t Opaque(uint32_t v) const { return Spread<K>::Fold((Spread<K>::Out(v & 0xFFFF) * factor) >> 5 & K); }
    uint32_t Blend(uint32_t d, uint32_t v) const {
        const uint32_t alpha = (v >> 24) * tintAlpha / 255;
        return Spread<K>::Fold((Spread<K>::Out(d) * ((256 - alpha) >> 3) + Spread<K>::Out(v & 0xFFFF) * factor) >> 5 &
                               K);
    }
};

// One pixel of the run-length alpha route as its runs decide it: clear pixels are left,
// opaque ones stored through Opaque when the blender takes opaque runs, the rest blended.
template <typename Blender>
uint16_t OverSpreadPixel(uint16_t d, uint32_t v, const Blender& blender) {
    const uint32_t alpha = v >> 24;
    if (alpha == 0) return d;
    if (alpha == 255 && blender.opaqueRuns) return uint16_t(blender.Opaque(v));
    return uint16_t(blender.Blend(d, v));
}

// ---- the rows and the layout

// The destination rows of a blit or fill and, for a blit, the native source values laid
// over them: rows `width` pixels long, strides counted in pixels.
struct SurfaceRows16 {
    uint16_t* dest;
    size_t destStride;
    const uint32_t* source;
    size_t sourceStride;
    int width;
    int height;

    uint16_t* Dest(int row) const { return dest + size_t(row) * destStride; }
    const uint32_t* Source(int row) const { return source + size_t(row) * sourceStride; }
};

// A 16-bit layout whose channels are each one run of bits of the low 16.
struct Channel16 {
    int shift;
    int bits;
    uint32_t Max() const { return (1u << bits) - 1; }
    uint32_t Of(uint32_t pixel) const { return pixel >> shift & Max(); }
};

struct Channels16 {
    Channel16 red, green, blue;

    // The channels of these masks, when each is one run of 1 to 8 bits below bit 16 and
    // none overlaps another; false otherwise.
    static bool Of(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, Channels16& out);
};

// The blend of the run-length alpha route on a spread layout, untinted or with a grey tint.
struct SpreadBlend {
    bool is565;  // else 5-5-5
    bool grey;
    bool opaqueRuns;     // of the grey tint: whether opaque pixels take Opaque
    uint32_t factor;     // of the grey tint, at most 31
    uint32_t tintAlpha;  // of the grey tint, at most 255

    template <uint32_t K>
    Grey16Spread<K> Grey() const {
        return Grey16Spread<K>{opaqueRuns, factor, tintAlpha};
    }
};

// ---- the per-pixel formulas, shared by the scalar set and the tails of the vector sets

// The untinted additive blit: a native value without colour leaves the destination; any
// other makes each channel the sum saturated at its maximum (the display's saturate
// table), the bits outside the channels 0.
inline uint16_t AddPixel16(uint16_t d, uint32_t v, const Channels16& c) {
    if ((v & 0xFFFFFF) == 0) return d;
    uint32_t out = 0;
    for (const Channel16& channel : {c.red, c.green, c.blue}) {
        const uint32_t sum = channel.Of(d) + channel.Of(v);
        out |= (sum < channel.Max() ? sum : channel.Max()) << channel.shift;
    }
    return uint16_t(out);
}

// The translucent fill: each channel c of the destination weighed by keep (1..256) and
// rounded up by its mask, as ((c << shift) * keep + mask) >> 8 & mask, which is
// (c * keep + max) >> 8 in the channel's place; the colour's share added, wrapping.
inline uint16_t FillPixel16(uint16_t d, uint32_t part, uint32_t keep, const Channels16& c) {
    uint32_t out = part;
    for (const Channel16& channel : {c.red, c.green, c.blue}) {
        out += ((channel.Of(d) * keep + channel.Max()) >> 8) << channel.shift;
    }
    return uint16_t(out);
}

inline uint16_t OverSpreadPixel(uint16_t d, uint32_t v, const SpreadBlend& blend) {
    if (blend.grey) {
        if (blend.is565) return OverSpreadPixel(d, v, blend.Grey<SPREAD_565>());
        return OverSpreadPixel(d, v, blend.Grey<SPREAD_555>());
    }
    if (blend.is565) return OverSpreadPixel(d, v, Untinted16Spread<SPREAD_565>{});
    return OverSpreadPixel(d, v, Untinted16Spread<SPREAD_555>{});
}

// The copy route: native values stored as they are, but clear ones when skipClear (a
// keyed picture) leave the destination.
inline uint16_t CopyPixel16(uint16_t d, uint32_t v, bool skipClear) {
    return skipClear && (v >> 24) == 0 ? d : uint16_t(v);
}

struct Surface16RowKernels {
    const char* name;
    // The copy route (CopyPixel16).
    void (*copy)(const SurfaceRows16& rows, bool skipClear);
    // The opaque fill; the source is not read.
    void (*fill)(const SurfaceRows16& rows, uint16_t value);
    // The untinted additive blit of native values (AddPixel16).
    void (*add)(const SurfaceRows16& rows, const Channels16& channels);
    // The translucent fill (FillPixel16) with keep 1..256; the source is not read.
    void (*fillTranslucent)(const SurfaceRows16& rows, uint32_t part, uint32_t keep, const Channels16& channels);
    // The run-length alpha blit of native values on a spread layout (OverSpreadPixel).
    void (*overSpread)(const SurfaceRows16& rows, const SpreadBlend& blend);
};

// The scalar reference.
const Surface16RowKernels& ScalarSurface16Rows();
// The vector sets; nullptr where this build or this processor has none.
const Surface16RowKernels* Sse2Surface16Rows();
const Surface16RowKernels* Avx2Surface16Rows();
// The widest set this processor runs.
const Surface16RowKernels& ActiveSurface16Rows();

}  // namespace Orvo
