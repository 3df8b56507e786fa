// BlitRowKernelsSse2.cpp - the blit and fill row loops four pixels at a time with SSE2,
// the baseline of every x86-64 processor. Each channel is widened to a 16-bit lane, where
// the scalar formulas' products (at most 255 x 256) fit exactly; groups wholly clear or
// wholly opaque skip the arithmetic, and the last pixels of a row go one by one.
#include "framework/graphics/BlitRowKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orvo {

#if defined(__SSE2__)

namespace {

__m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Bits 3, 7, 11 and 15 of a byte movemask: the alpha bytes of the four pixels.
constexpr int ALPHA_BYTES = 0x8888;

bool AllAlpha(__m128i pixels, __m128i value) {
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(pixels, value)) & ALPHA_BYTES) == ALPHA_BYTES;
}

// The alpha lane of each pixel copied to its four 16-bit lanes.
__m128i AlphaLanes(__m128i wide) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF); }

__m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// In 16-bit lanes b, g, r, a per pixel: all ones but the low byte of blue. The formulas
// shift blue's two weighted terms before adding them and the other channels' after; with
// both low bytes of blue cleared, one add and shift gives both forms.
__m128i BlueShiftsFirst() { return _mm_set_epi16(-1, -1, -1, int16_t(0xFF00), -1, -1, -1, int16_t(0xFF00)); }

// (dest x keep + src), >> 8, lane by lane, with blue's terms cut to whole multiples of 256.
__m128i WeightedSum(__m128i destTerm, __m128i srcTerm, __m128i blueFirst) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_and_si128(destTerm, blueFirst), _mm_and_si128(srcTerm, blueFirst)), 8);
}

// BlendOverOpaque for two pixels widened to 16-bit lanes.
__m128i BlendOverOpaqueHalf(__m128i d, __m128i s, __m128i blueFirst) {
    const __m128i alpha = AlphaLanes(s);
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), alpha);
    return WeightedSum(_mm_mullo_epi16(d, keep), _mm_mullo_epi16(s, alpha), blueFirst);
}

// Rows in groups of 4: a group wholly opaque is its source, one wholly clear leaves the
// destination, any other is Blend(dest, source); the last pixels of a row go one by one
// through Pixel, the formula the group arithmetic follows.
template <__m128i (*Blend)(__m128i, __m128i), uint32_t (*Pixel)(uint32_t, uint32_t)>
void GroupRows(const PixelRows& in) {
    const PixelRows rows = in;
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi32(-1);
    for (int row = 0; row < rows.height; ++row) {
        uint32_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        int i = 0;
        for (; i + 4 <= rows.width; i += 4) {
            const __m128i sp = Load(s + i);
            if (AllAlpha(sp, ones)) {
                Store(d + i, sp);
                continue;
            }
            if (AllAlpha(sp, zero)) continue;
            Store(d + i, Blend(Load(d + i), sp));
        }
        for (; i < rows.width; ++i) d[i] = Pixel(d[i], s[i]);
    }
}

// Four pixels over an opaque destination, clear and opaque sources taken as they are.
__m128i OverOpaqueGroup(__m128i dp, __m128i sp) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i blueFirst = BlueShiftsFirst();
    const __m128i low = BlendOverOpaqueHalf(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi8(sp, zero), blueFirst);
    const __m128i high = BlendOverOpaqueHalf(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi8(sp, zero), blueFirst);
    const __m128i blended = _mm_or_si128(_mm_packus_epi16(low, high), alphaMask);
    const __m128i sourceAlpha = _mm_and_si128(sp, alphaMask);
    const __m128i opaque = _mm_cmpeq_epi32(sourceAlpha, alphaMask);
    const __m128i clear = _mm_cmpeq_epi32(sourceAlpha, zero);
    return Select(opaque, sp, Select(clear, dp, blended));
}

// OverBlendWeights for four pixels of source alpha a over destination alpha da, in 32-bit
// lanes: na = (255 - da) x a / 255 + da, with x / 255 = (x * 0x8081) >> 23 for every
// 16-bit x, and f = a x 255 / na. That quotient is taken in floats: it is correctly
// rounded, and with a numerator below 2^16 and a divisor below 2^8 no quotient comes
// within rounding of the next integer, so truncation gives the integer quotient. A
// divisor of 0 (a clear pixel over a clear one, whose result is not used) is taken as 1.
struct GroupWeights {
    __m128i na;
    __m128i f;
};

GroupWeights OverWeightsOf(__m128i dp, __m128i sp) {
    const __m128i a = _mm_srli_epi32(sp, 24);
    const __m128i da = _mm_srli_epi32(dp, 24);
    const __m128i rest = _mm_mullo_epi16(_mm_sub_epi32(_mm_set1_epi32(255), da), a);
    const __m128i na = _mm_add_epi32(_mm_srli_epi32(_mm_mulhi_epu16(rest, _mm_set1_epi32(0x8081)), 7), da);
    const __m128 numerator = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_slli_epi32(a, 8), a));
    const __m128 divisor = _mm_max_ps(_mm_cvtepi32_ps(na), _mm_set1_ps(1.0f));
    return GroupWeights{na, _mm_cvttps_epi32(_mm_div_ps(numerator, divisor))};
}

// BlendShiftFirst for two pixels widened to 16-bit lanes, with each pixel's weight f in
// its four lanes.
__m128i BlendOverHalf(__m128i d, __m128i s, __m128i f, __m128i blueFirst) {
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), f);
    return WeightedSum(_mm_mullo_epi16(d, keep), _mm_mullo_epi16(s, f), blueFirst);
}

// Four pixels over a destination with alpha: the colour as BlendShiftFirst weighs it, the
// alpha na.
__m128i OverGroup(__m128i dp, __m128i sp) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i blueFirst = BlueShiftsFirst();
    const GroupWeights w = OverWeightsOf(dp, sp);
    const __m128i pairs = _mm_or_si128(w.f, _mm_slli_epi32(w.f, 16));
    const __m128i low = BlendOverHalf(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi8(sp, zero),
                                      _mm_unpacklo_epi32(pairs, pairs), blueFirst);
    const __m128i high = BlendOverHalf(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi8(sp, zero),
                                       _mm_unpackhi_epi32(pairs, pairs), blueFirst);
    const __m128i blended = _mm_or_si128(_mm_andnot_si128(alphaMask, _mm_packus_epi16(low, high)),
                                         _mm_slli_epi32(w.na, 24));
    const __m128i sourceAlpha = _mm_and_si128(sp, alphaMask);
    const __m128i opaque = _mm_cmpeq_epi32(sourceAlpha, alphaMask);
    const __m128i clear = _mm_cmpeq_epi32(sourceAlpha, zero);
    return Select(opaque, sp, Select(clear, dp, blended));
}

// Groups over a wholly opaque destination take the cheaper weights of overOpaque, which
// OverBlendWeights gives for da = 255.
inline __m128i OverAnyGroup(__m128i dp, __m128i sp) {
    return AllAlpha(dp, _mm_set1_epi32(-1)) ? OverOpaqueGroup(dp, sp) : OverGroup(dp, sp);
}

// The tint's constants in 16-bit lanes.
struct TintLanes {
    __m128i colour;       // b, g, r, 0 per pixel
    __m128i alphaScale;   // the tint's alpha in every lane
    __m128i scaledFirst;  // red and blue lanes of a gray tint
    __m128i blueFirst;
};

// The tinted blend of two pixels widened to 16-bit lanes over an opaque destination. The
// weight f is the source alpha, times the tint's alpha / 255 when that is not 255 (x / 255
// is (x * 0x8081) >> 23 for every 16-bit x). With x = s * c per lane, a channel's source
// term is (x * f) >> 8, which is the high half of x * (f << 8), or for red and blue of a
// gray tint (x >> 8) * f. A weight of 0 gives keep 256, which leaves d as it was.
template <bool Gray, bool ScaleAlpha>
__m128i BlendTintedHalf(__m128i d, __m128i s, const TintLanes& lanes) {
    __m128i f = AlphaLanes(s);
    if (ScaleAlpha) {
        f = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(f, lanes.alphaScale), _mm_set1_epi16(int16_t(0x8081))), 7);
    }
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), f);
    const __m128i x = _mm_mullo_epi16(s, lanes.colour);
    __m128i srcTerm = _mm_mulhi_epu16(x, _mm_slli_epi16(f, 8));
    if (Gray) srcTerm = Select(lanes.scaledFirst, _mm_mullo_epi16(_mm_srli_epi16(x, 8), f), srcTerm);
    return WeightedSum(_mm_mullo_epi16(d, keep), srcTerm, lanes.blueFirst);
}

template <bool Gray, bool ScaleAlpha>
void OverTintedRow(uint32_t* d, const uint32_t* s, int width, const OverTint& tint, const TintLanes& constants) {
    const TintLanes lanes = constants;  // in registers: the pixel stores could alias the caller's
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= width; i += 4) {
        const __m128i sp = Load(s + i);
        if (AllAlpha(sp, zero)) continue;
        const __m128i dp = Load(d + i);
        if (!AllAlpha(dp, ones)) {
            for (int k = i; k < i + 4; ++k) d[k] = OverTintedPixel(d[k], s[k], tint);
            continue;
        }
        const __m128i low = BlendTintedHalf<Gray, ScaleAlpha>(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi8(sp, zero), lanes);
        const __m128i high = BlendTintedHalf<Gray, ScaleAlpha>(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi8(sp, zero), lanes);
        Store(d + i, _mm_or_si128(_mm_packus_epi16(low, high), alphaMask));
    }
    for (; i < width; ++i) d[i] = OverTintedPixel(d[i], s[i], tint);
}

template <bool Gray, bool ScaleAlpha>
void OverTintedRows(const PixelRows& in, const OverTint& tint) {
    const PixelRows rows = in;
    const auto r = int16_t(tint.red), g = int16_t(tint.green), b = int16_t(tint.blue);
    const TintLanes lanes{_mm_set_epi16(0, r, g, b, 0, r, g, b), _mm_set1_epi16(int16_t(tint.alpha)),
                          _mm_set_epi16(0, -1, 0, -1, 0, -1, 0, -1), BlueShiftsFirst()};
    for (int row = 0; row < rows.height; ++row) {
        OverTintedRow<Gray, ScaleAlpha>(rows.Dest(row), rows.Source(row), rows.width, tint, lanes);
    }
}

// (c x sa) >> 8 for each colour channel c of four pixels in place, alpha byte 0: with a
// channel in the high byte of a 16-bit lane, the high half of its product with sa is
// that. Blue and red take the even bytes, green the odd one below alpha.
__m128i ScaleByAlpha(__m128i s) {
    const __m128i alpha = _mm_srli_epi32(s, 24);
    const __m128i alphaLanes = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    const __m128i redBlue = _mm_mulhi_epu16(_mm_slli_epi16(s, 8), alphaLanes);
    const __m128i green = _mm_mulhi_epu16(_mm_and_si128(s, _mm_set1_epi32(0x0000FF00)), alphaLanes);
    return _mm_or_si128(redBlue, _mm_slli_epi16(green, 8));
}

// Groups wholly opaque add s - 1 per channel ((s x 255) >> 8 is s - 1 for every s from 1
// to 255, and 0 for 0); any other group takes the product, which for a clear pixel is 0.
void AddWhiteRow(uint32_t* d, const uint32_t* s, int width, bool sourceAlpha) {
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i one = _mm_set1_epi8(1);
    const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 4 <= width; i += 4) {
        __m128i add = Load(s + i);
        if (!sourceAlpha) {
            add = _mm_and_si128(add, colourMask);
        } else if (AllAlpha(add, ones)) {
            add = _mm_and_si128(_mm_subs_epu8(add, one), colourMask);
        } else {
            add = ScaleByAlpha(add);
        }
        Store(d + i, _mm_adds_epu8(Load(d + i), add));
    }
    for (; i < width; ++i) d[i] = AddWhitePixel(d[i], s[i], sourceAlpha);
}

void AddNativeRow(uint32_t* d, const uint32_t* s, int width, uint32_t channelMask) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i mask = _mm_set1_epi32(int(channelMask));
    int i = 0;
    for (; i + 4 <= width; i += 4) {
        const __m128i v = Load(s + i);
        const __m128i black = _mm_cmpeq_epi32(_mm_and_si128(v, colourMask), zero);
        if (_mm_movemask_epi8(black) == 0xFFFF) continue;
        const __m128i dp = Load(d + i);
        Store(d + i, Select(black, dp, _mm_and_si128(_mm_adds_epu8(dp, v), mask)));
    }
    for (; i < width; ++i) d[i] = AddNativePixel(d[i], s[i], channelMask);
}

// The untinted blit of display-layout pixels onto a 32-bit surface, four at a time: each
// destination channel byte times keep = 256 - alpha, >> 8, in place (red and blue in the
// low bytes of 16-bit lanes, green after a shift), then the source value added as a whole
// word, as the formula adds it.
__m128i OverNativeGroup(__m128i dp, __m128i v) {
    const __m128i alpha = _mm_srli_epi32(v, 24);
    const __m128i keep = _mm_sub_epi32(_mm_set1_epi32(256), alpha);
    const __m128i keepLanes = _mm_or_si128(keep, _mm_slli_epi32(keep, 16));
    const __m128i redBlueBytes = _mm_and_si128(dp, _mm_set1_epi32(0x00FF00FF));
    const __m128i redBlue = _mm_srli_epi16(_mm_mullo_epi16(redBlueBytes, keepLanes), 8);
    const __m128i green = _mm_and_si128(_mm_mullo_epi16(_mm_srli_epi16(dp, 8), keepLanes), _mm_set1_epi32(0x0000FF00));
    const __m128i blended = _mm_add_epi32(_mm_or_si128(redBlue, green), v);
    return Select(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()), dp, blended);
}

// The grey tint's constants: factor in every 16-bit lane, the tint's alpha in every 32-bit
// lane, and all ones where an opaque pixel takes no part of the destination.
struct GreyLanes {
    __m128i factor;
    __m128i tintAlpha;
    __m128i opaqueTint;
};

// The grey-tinted blit of display-layout pixels, four at a time, in place as in
// OverNativeGroup. Each product of a channel byte and keep (at most 256) or factor is exact
// in its 16-bit lane; red's and blue's are summed as one 32-bit word, so that a carry out
// of blue's sum reaches red's as in the formula's word. keep is 256 - alpha x tintAlpha /
// 255, with x / 255 = (x * 0x8081) >> 23 for every 16-bit x.
__m128i OverNativeGreyGroup(__m128i dp, __m128i v, const GreyLanes& lanes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i redBlueMask = _mm_set1_epi32(0x00FF00FF);
    const __m128i alpha = _mm_srli_epi32(v, 24);
    const __m128i scaled = _mm_mulhi_epu16(_mm_mullo_epi16(alpha, lanes.tintAlpha), _mm_set1_epi32(0x8081));
    const __m128i opaque = _mm_and_si128(lanes.opaqueTint, _mm_cmpeq_epi32(alpha, _mm_set1_epi32(255)));
    const __m128i keep = _mm_andnot_si128(opaque, _mm_sub_epi32(_mm_set1_epi32(256), _mm_srli_epi32(scaled, 7)));
    const __m128i keepLanes = _mm_or_si128(keep, _mm_slli_epi32(keep, 16));
    const __m128i redBlue = _mm_add_epi32(_mm_mullo_epi16(_mm_and_si128(dp, redBlueMask), keepLanes),
                                          _mm_mullo_epi16(_mm_and_si128(v, redBlueMask), lanes.factor));
    const __m128i green = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(dp, 8), keepLanes),
                                        _mm_mullo_epi16(_mm_srli_epi16(v, 8), lanes.factor));
    const __m128i blended = _mm_or_si128(_mm_srli_epi16(redBlue, 8), _mm_and_si128(green, _mm_set1_epi32(0x0000FF00)));
    return Select(_mm_cmpeq_epi32(alpha, zero), dp, blended);
}

void OverNativeGreyRow(uint32_t* d, const uint32_t* s, int width, uint32_t factor, uint32_t tintAlpha,
                       const GreyLanes& constants) {
    const GreyLanes lanes = constants;  // in registers: the pixel stores could alias the caller's
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= width; i += 4) {
        const __m128i v = Load(s + i);
        if (AllAlpha(v, zero)) continue;
        Store(d + i, OverNativeGreyGroup(Load(d + i), v, lanes));
    }
    for (; i < width; ++i) d[i] = OverNativeGreyPixel(d[i], s[i], factor, tintAlpha);
}

// The fill over opaque pixels in place, without widening: red and blue sit in the low
// bytes of 16-bit lanes as they are, green and alpha after a shift by 8; each lane's
// d x keep + c x f is at most 255 x 256.
void FillTranslucentRow(uint32_t* d, int width, uint32_t c, uint32_t ca) {
    const OverWeights opaque = OverBlendWeights(ca, 255);
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i redBlueMask = _mm_set1_epi32(0x00FF00FF);
    const __m128i greenMask = _mm_set1_epi32(0x0000FF00);
    const __m128i keep = _mm_set1_epi16(int16_t(opaque.m));
    const __m128i colourRedBlue = _mm_set1_epi32(int(((c >> 16 & 0xFF) * opaque.f) << 16 | (c & 0xFF) * opaque.f));
    const __m128i colourGreen = _mm_set1_epi32(int((c >> 8 & 0xFF) * opaque.f));
    int i = 0;
    for (; i + 4 <= width; i += 4) {
        const __m128i pixels = Load(d + i);
        if (!AllAlpha(pixels, ones)) {
            for (int k = i; k < i + 4; ++k) d[k] = FillTranslucentPixel(d[k], c, ca, opaque);
            continue;
        }
        const __m128i redBlue = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(pixels, redBlueMask), keep), colourRedBlue);
        const __m128i green = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(pixels, 8), keep), colourGreen);
        Store(d + i, _mm_or_si128(alphaMask, _mm_or_si128(_mm_srli_epi16(redBlue, 8), _mm_and_si128(green, greenMask))));
    }
    for (; i < width; ++i) d[i] = FillTranslucentPixel(d[i], c, ca, opaque);
}

void Copy(const PixelRows& in) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) {
        uint32_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        int i = 0;
        for (; i + 4 <= rows.width; i += 4) Store(d + i, Load(s + i));
        for (; i < rows.width; ++i) d[i] = s[i];
    }
}

void OverOpaque(const PixelRows& rows) { GroupRows<OverOpaqueGroup, OverOpaquePixel>(rows); }

void Over(const PixelRows& rows) { GroupRows<OverAnyGroup, OverPixel>(rows); }

void OverTinted(const PixelRows& rows, const OverTint& tint) {
    const bool scaleAlpha = tint.alpha != 255;
    if (tint.gray) return scaleAlpha ? OverTintedRows<true, true>(rows, tint) : OverTintedRows<true, false>(rows, tint);
    scaleAlpha ? OverTintedRows<false, true>(rows, tint) : OverTintedRows<false, false>(rows, tint);
}

void AddWhite(const PixelRows& in, bool sourceAlpha) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) AddWhiteRow(rows.Dest(row), rows.Source(row), rows.width, sourceAlpha);
}

void AddNative(const PixelRows& in, uint32_t channelMask) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) AddNativeRow(rows.Dest(row), rows.Source(row), rows.width, channelMask);
}

void OverNative(const PixelRows& rows) { GroupRows<OverNativeGroup, OverNativePixel>(rows); }

void OverNativeGrey(const PixelRows& in, uint32_t factor, uint32_t tintAlpha) {
    const PixelRows rows = in;
    const GreyLanes lanes{_mm_set1_epi16(int16_t(factor)), _mm_set1_epi32(int(tintAlpha)),
                          tintAlpha == 255 ? _mm_set1_epi32(-1) : _mm_setzero_si128()};
    for (int row = 0; row < rows.height; ++row) {
        OverNativeGreyRow(rows.Dest(row), rows.Source(row), rows.width, factor, tintAlpha, lanes);
    }
}

void FillTranslucent(const PixelRows& in, uint32_t c, uint32_t ca) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) FillTranslucentRow(rows.Dest(row), rows.width, c, ca);
}

constexpr BlitRowKernels SSE2_ROWS{"sse2",   Copy,      OverOpaque, Over,           OverTinted,
                                   AddWhite, AddNative, OverNative, OverNativeGrey, FillTranslucent};

}  // namespace

const BlitRowKernels* Sse2BlitRows() { return &SSE2_ROWS; }

#else

const BlitRowKernels* Sse2BlitRows() { return nullptr; }

#endif

}  // namespace Orvo
