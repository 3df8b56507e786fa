// BlitRowKernelsAvx2.cpp - the blit and fill row loops eight pixels at a time with AVX2,
// for processors that have it: the same lane arithmetic as the SSE2 set in registers
// twice as wide (the unpacks and packs work within each 128-bit half, so pixels keep
// their places). Only the functions marked AVX2 use the wider instructions, so the rest
// of the program runs on any x86-64.
#include "framework/graphics/BlitRowKernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Defined only for x86-64 builds by GCC or Clang, which give the target attribute, the intrinsics
// and the CPU-feature builtins used below; other builds get the null-returning Avx2BlitRows at the
// end.
#define ORVO_HAS_AVX2_ROWS 1
#endif

namespace Orvo {

#if defined(ORVO_HAS_AVX2_ROWS)

namespace {

// Each marked function may use AVX2 while the rest of the program keeps the baseline instruction
// set; running one needs a processor on which Avx2BlitRows found AVX2.
#define AVX2 __attribute__((target("avx2")))

AVX2 inline __m256i Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
AVX2 inline void Store(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Bits 3, 7, 11, ... 31 of a byte movemask: the alpha bytes of the eight pixels.
constexpr uint32_t ALPHA_BYTES = 0x88888888u;

// A bytewise compare, then one movemask bit per byte; keeping only the alpha bytes' bits asks
// whether all eight alphas equal value's, whatever the colour bytes hold.
AVX2 inline bool AllAlpha(__m256i pixels, __m256i value) {
    return (uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(pixels, value))) & ALPHA_BYTES) == ALPHA_BYTES;
}

// Takes pixels widened to 16-bit lanes, four per pixel in blue, green, red, alpha order; the 0xFF
// shuffles copy each pixel's alpha lane into all four of its lanes.
AVX2 inline __m256i AlphaLanes(__m256i wide) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(wide, 0xFF), 0xFF);
}

// A mask per pixel's four 16-bit lanes, 0xFF00 on blue and all ones on the rest, so WeightedSum
// drops blue's fraction byte from each term before adding, as BlendShiftFirst does.
AVX2 inline __m256i BlueShiftsFirst() {
    const auto low = int16_t(0xFF00);
    return _mm256_set_epi16(-1, -1, -1, low, -1, -1, -1, low, -1, -1, -1, low, -1, -1, -1, low);
}

// The two terms' weights add to 256, so their sum is at most 255 x 256 = 65280 and fits a lane;
// red and green keep their fraction bytes until after the sum, and the logical shift leaves the
// channel.
AVX2 inline __m256i WeightedSum(__m256i destTerm, __m256i srcTerm, __m256i blueFirst) {
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_and_si256(destTerm, blueFirst), _mm256_and_si256(srcTerm, blueFirst)), 8);
}

AVX2 inline __m256i BlendOverOpaqueHalf(__m256i d, __m256i s, __m256i blueFirst) {
    const __m256i alpha = AlphaLanes(s);
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(256), alpha);
    return WeightedSum(_mm256_mullo_epi16(d, keep), _mm256_mullo_epi16(s, alpha), blueFirst);
}

// Rows in groups of 8: a group wholly opaque is its source, one wholly clear leaves the
// destination, any other is Blend(dest, source); the last pixels of a row go one by one
// through Pixel, the formula the group arithmetic follows.
template <__m256i (*Blend)(__m256i, __m256i), uint32_t (*Pixel)(uint32_t, uint32_t)>
AVX2 void GroupRows(const PixelRows& in) {
    const PixelRows rows = in;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi32(-1);
    for (int row = 0; row < rows.height; ++row) {
        uint32_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        int i = 0;
        for (; i + 8 <= rows.width; i += 8) {
            const __m256i sp = Load(s + i);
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

AVX2 inline __m256i OverOpaqueGroup(__m256i dp, __m256i sp) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i blueFirst = BlueShiftsFirst();
    // The byte unpacks widen pixels 0, 1 and 4, 5 into low and 2, 3 and 6, 7 into high, within
    // each 128-bit half; packus puts them back in their places.
    const __m256i low = BlendOverOpaqueHalf(_mm256_unpacklo_epi8(dp, zero), _mm256_unpacklo_epi8(sp, zero), blueFirst);
    const __m256i high = BlendOverOpaqueHalf(_mm256_unpackhi_epi8(dp, zero), _mm256_unpackhi_epi8(sp, zero), blueFirst);
    // No packed value exceeds 255, so the pack saturates nothing; the alpha bytes are forced to
    // 255 as BlendOverOpaque does.
    const __m256i blended = _mm256_or_si256(_mm256_packus_epi16(low, high), alphaMask);
    const __m256i sourceAlpha = _mm256_and_si256(sp, alphaMask);
    const __m256i opaque = _mm256_cmpeq_epi32(sourceAlpha, alphaMask);
    const __m256i clear = _mm256_cmpeq_epi32(sourceAlpha, zero);
    // Per pixel, a clear source keeps the destination and an opaque one takes the source,
    // OverOpaquePixel's two early returns, for groups that mix them.
    return _mm256_blendv_epi8(_mm256_blendv_epi8(blended, dp, clear), sp, opaque);
}

// OverBlendWeights for eight pixels, as the SSE2 set computes them (see there why the
// float quotient truncates to the integer one).
struct GroupWeights {
    __m256i na;
    __m256i f;
};

AVX2 inline GroupWeights OverWeightsOf(__m256i dp, __m256i sp) {
    const __m256i a = _mm256_srli_epi32(sp, 24);
    const __m256i da = _mm256_srli_epi32(dp, 24);
    // The multiply works on 16-bit halves of each 32-bit lane; both factors are below 256, so the
    // high halves give 0 and the low one holds (255 - da) x a, at most 65025.
    const __m256i rest = _mm256_mullo_epi16(_mm256_sub_epi32(_mm256_set1_epi32(255), da), a);
    // mulhi by 0x8081 then >> 7 divides by 255, rounding down, for inputs up to 65535: da 0 and a
    // 128 give rest 32640 and na 128.
    const __m256i na =
        _mm256_add_epi32(_mm256_srli_epi32(_mm256_mulhi_epu16(rest, _mm256_set1_epi32(0x8081)), 7), da);
    // f is 255a / na truncated, the divisor held at 1 or more so a clear source over a clear
    // destination (na 0) divides by 1; continuing the example, 32640 / 128 gives f 255.
    const __m256 numerator = _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_slli_epi32(a, 8), a));
    const __m256 divisor = _mm256_max_ps(_mm256_cvtepi32_ps(na), _mm256_set1_ps(1.0f));
    return GroupWeights{na, _mm256_cvttps_epi32(_mm256_div_ps(numerator, divisor))};
}

AVX2 inline __m256i BlendOverHalf(__m256i d, __m256i s, __m256i f, __m256i blueFirst) {
    // na is at least a, so f is at most 255 and the two terms again sum to at most 65280.
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
    return WeightedSum(_mm256_mullo_epi16(d, keep), _mm256_mullo_epi16(s, f), blueFirst);
}

AVX2 inline __m256i OverGroup(__m256i dp, __m256i sp) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i blueFirst = BlueShiftsFirst();
    const GroupWeights w = OverWeightsOf(dp, sp);
    // Copying f into both halves of its 32-bit lane, then unpacking those lanes with themselves,
    // spreads each pixel's f over its four 16-bit lanes in the order the byte unpacks put the
    // pixels.
    const __m256i pairs = _mm256_or_si256(w.f, _mm256_slli_epi32(w.f, 16));
    const __m256i low = BlendOverHalf(_mm256_unpacklo_epi8(dp, zero), _mm256_unpacklo_epi8(sp, zero),
                                      _mm256_unpacklo_epi32(pairs, pairs), blueFirst);
    const __m256i high = BlendOverHalf(_mm256_unpackhi_epi8(dp, zero), _mm256_unpackhi_epi8(sp, zero),
                                       _mm256_unpackhi_epi32(pairs, pairs), blueFirst);
    // The blended alpha bytes are replaced by na, as BlendShiftFirst puts w.na in the top byte.
    const __m256i blended = _mm256_or_si256(_mm256_andnot_si256(alphaMask, _mm256_packus_epi16(low, high)),
                                            _mm256_slli_epi32(w.na, 24));
    const __m256i sourceAlpha = _mm256_and_si256(sp, alphaMask);
    const __m256i opaque = _mm256_cmpeq_epi32(sourceAlpha, alphaMask);
    const __m256i clear = _mm256_cmpeq_epi32(sourceAlpha, zero);
    return _mm256_blendv_epi8(_mm256_blendv_epi8(blended, dp, clear), sp, opaque);
}

// Groups over a wholly opaque destination take the cheaper weights of overOpaque, which
// OverBlendWeights gives for da = 255.
AVX2 inline __m256i OverAnyGroup(__m256i dp, __m256i sp) {
    return AllAlpha(dp, _mm256_set1_epi32(-1)) ? OverOpaqueGroup(dp, sp) : OverGroup(dp, sp);
}

// colour holds blue, green, red and 0 for each pixel's four lanes, scaledFirst is all ones on blue
// and red, and alphaScale is the tint's alpha.
struct TintLanes {
    __m256i colour;
    __m256i alphaScale;
    __m256i scaledFirst;
    __m256i blueFirst;
};

template <bool Gray, bool ScaleAlpha>
AVX2 inline __m256i BlendTintedHalf(__m256i d, __m256i s, const TintLanes& lanes) {
    // f starts as the source alpha; with ScaleAlpha it becomes alpha x tint alpha / 255, rounded
    // down like OverTintedPixel's division, by the 0x8081 step.
    __m256i f = AlphaLanes(s);
    if (ScaleAlpha) {
        f = _mm256_srli_epi16(
            _mm256_mulhi_epu16(_mm256_mullo_epi16(f, lanes.alphaScale), _mm256_set1_epi16(int16_t(0x8081))), 7);
    }
    // keep is 256 - f rather than weights from OverBlendWeights; OverTintedRow sends only groups
    // over a wholly opaque destination here.
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
    const __m256i x = _mm256_mullo_epi16(s, lanes.colour);
    // mulhi with f << 8 gives (channel x colour x f) >> 8, keeping a byte of fraction for
    // WeightedSum's sum.
    __m256i srcTerm = _mm256_mulhi_epu16(x, _mm256_slli_epi16(f, 8));
    // For a gray tint, blue and red instead take channel x colour >> 8, times f: the colour
    // scaling rounds before the weight, as in OverTintedPixel's gray form.
    if (Gray) srcTerm = _mm256_blendv_epi8(srcTerm, _mm256_mullo_epi16(_mm256_srli_epi16(x, 8), f), lanes.scaledFirst);
    return WeightedSum(_mm256_mullo_epi16(d, keep), srcTerm, lanes.blueFirst);
}

template <bool Gray, bool ScaleAlpha>
AVX2 void OverTintedRow(uint32_t* d, const uint32_t* s, int width, const OverTint& tint, const TintLanes& constants) {
    const TintLanes lanes = constants;  // in registers: the pixel stores could alias the caller's
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m256i sp = Load(s + i);
        if (AllAlpha(sp, zero)) continue;
        const __m256i dp = Load(d + i);
        // A group over any destination alpha below 255 goes pixel by pixel, where the weights
        // depend on that alpha.
        if (!AllAlpha(dp, ones)) {
            for (int k = i; k < i + 8; ++k) d[k] = OverTintedPixel(d[k], s[k], tint);
            continue;
        }
        const __m256i low =
            BlendTintedHalf<Gray, ScaleAlpha>(_mm256_unpacklo_epi8(dp, zero), _mm256_unpacklo_epi8(sp, zero), lanes);
        const __m256i high =
            BlendTintedHalf<Gray, ScaleAlpha>(_mm256_unpackhi_epi8(dp, zero), _mm256_unpackhi_epi8(sp, zero), lanes);
        // A clear source pixel inside a vector group has f 0 and keep 256, so its destination
        // comes out unchanged without a select; every destination here was opaque, so alpha 255
        // keeps it.
        Store(d + i, _mm256_or_si256(_mm256_packus_epi16(low, high), alphaMask));
    }
    for (; i < width; ++i) d[i] = OverTintedPixel(d[i], s[i], tint);
}

template <bool Gray, bool ScaleAlpha>
AVX2 void OverTintedRows(const PixelRows& in, const OverTint& tint) {
    const PixelRows rows = in;
    const auto r = int16_t(tint.red), g = int16_t(tint.green), b = int16_t(tint.blue);
    const TintLanes lanes{_mm256_set_epi16(0, r, g, b, 0, r, g, b, 0, r, g, b, 0, r, g, b),
                          _mm256_set1_epi16(int16_t(tint.alpha)),
                          _mm256_set_epi16(0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1), BlueShiftsFirst()};
    for (int row = 0; row < rows.height; ++row) {
        OverTintedRow<Gray, ScaleAlpha>(rows.Dest(row), rows.Source(row), rows.width, tint, lanes);
    }
}

// (c x sa) >> 8 for each colour channel c of eight pixels in place, alpha byte 0: with a
// channel in the high byte of a 16-bit lane, the high half of its product with sa is
// that. Blue and red take the even bytes, green the odd one below alpha; one byte
// shuffle puts each pixel's alpha in both of its 16-bit lanes.
AVX2 inline __m256i ScaleByAlpha(__m256i s) {
    const int8_t z = -1;  // a shuffle index with its top bit set gives a zero byte
    const __m256i spreadAlpha = _mm256_setr_epi8(3, z, 3, z, 7, z, 7, z, 11, z, 11, z, 15, z, 15, z,  //
                                                 3, z, 3, z, 7, z, 7, z, 11, z, 11, z, 15, z, 15, z);
    const __m256i alphaLanes = _mm256_shuffle_epi8(s, spreadAlpha);
    const __m256i redBlue = _mm256_mulhi_epu16(_mm256_slli_epi16(s, 8), alphaLanes);
    const __m256i green = _mm256_mulhi_epu16(_mm256_and_si256(s, _mm256_set1_epi32(0x0000FF00)), alphaLanes);
    return _mm256_or_si256(redBlue, _mm256_slli_epi16(green, 8));
}

// Every group takes the product, without a test: it is exact for opaque and clear pixels
// too, and cheaper here than telling the groups apart.
AVX2 void AddWhiteRow(uint32_t* d, const uint32_t* s, int width, bool sourceAlpha) {
    const __m256i colourMask = _mm256_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m256i source = Load(s + i);
        const __m256i add = sourceAlpha ? ScaleByAlpha(source) : _mm256_and_si256(source, colourMask);
        // A saturating byte add is AddSaturated on every channel at once; the added alpha byte is
        // 0, so the destination's alpha stays. Without sourceAlpha the masked source equals the
        // scalar form's channel x 256 >> 8.
        Store(d + i, _mm256_adds_epu8(Load(d + i), add));
    }
    for (; i < width; ++i) d[i] = AddWhitePixel(d[i], s[i], sourceAlpha);
}

AVX2 void AddNativeRow(uint32_t* d, const uint32_t* s, int width, uint32_t channelMask) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colourMask = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i mask = _mm256_set1_epi32(int(channelMask));
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m256i v = Load(s + i);
        // black marks pixels whose colour bytes are all 0; a group of eight such pixels is
        // skipped, and in a mixed group they keep the destination through the final select.
        const __m256i black = _mm256_cmpeq_epi32(_mm256_and_si256(v, colourMask), zero);
        if (_mm256_movemask_epi8(black) == -1) continue;
        const __m256i dp = Load(d + i);
        // All four bytes add with saturation before the mask, as in AddNativePixel, so the byte
        // outside channelMask comes out 0.
        Store(d + i, _mm256_blendv_epi8(_mm256_and_si256(_mm256_adds_epu8(dp, v), mask), dp, black));
    }
    for (; i < width; ++i) d[i] = AddNativePixel(d[i], s[i], channelMask);
}

AVX2 inline __m256i OverNativeGroup(__m256i dp, __m256i v) {
    const __m256i alpha = _mm256_srli_epi32(v, 24);
    const __m256i keep = _mm256_sub_epi32(_mm256_set1_epi32(256), alpha);
    // keep in both 16-bit halves of each pixel's lane lets one mullo weight blue and red together.
    const __m256i keepLanes = _mm256_or_si256(keep, _mm256_slli_epi32(keep, 16));
    const __m256i redBlue =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(dp, _mm256_set1_epi32(0x00FF00FF)), keepLanes), 8);
    // Green, shifted into the low lane, times keep leaves the kept green in bits 8..15; the mask
    // drops alpha's product in the upper lane.
    const __m256i green =
        _mm256_and_si256(_mm256_mullo_epi16(_mm256_srli_epi16(dp, 8), keepLanes), _mm256_set1_epi32(0x0000FF00));
    const __m256i blended = _mm256_add_epi32(_mm256_or_si256(redBlue, green), v);
    // Only clear pixels need a select: with alpha 255 keep is 1, every channel times 1 shifts to
    // 0, and the sum is v itself, OverNativePixel's early return.
    return _mm256_blendv_epi8(blended, dp, _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()));
}

// factor as 16-bit lanes for both halves of a pixel, tintAlpha as 32-bit lanes, and opaqueTint all
// ones only when the tint alpha is 255.
struct GreyLanes {
    __m256i factor;
    __m256i tintAlpha;
    __m256i opaqueTint;
};

AVX2 inline __m256i OverNativeGreyGroup(__m256i dp, __m256i v, const GreyLanes& lanes) {
    const __m256i redBlueMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i alpha = _mm256_srli_epi32(v, 24);
    const __m256i scaled =
        _mm256_mulhi_epu16(_mm256_mullo_epi16(alpha, lanes.tintAlpha), _mm256_set1_epi32(0x8081));
    // keep is 0 only where both pixel and tint are opaque, OverNativeGreyPixel's exception;
    // elsewhere it is 256 minus alpha x tintAlpha / 255.
    const __m256i opaque = _mm256_and_si256(lanes.opaqueTint, _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255)));
    const __m256i keep =
        _mm256_andnot_si256(opaque, _mm256_sub_epi32(_mm256_set1_epi32(256), _mm256_srli_epi32(scaled, 7)));
    const __m256i keepLanes = _mm256_or_si256(keep, _mm256_slli_epi32(keep, 16));
    // Blue's and red's products are added as 32-bit lanes, so a blue sum past 65535 carries into
    // red's lane as in GreyNativeTerms' packed word; the 16-bit shift then takes each high byte.
    const __m256i redBlue = _mm256_add_epi32(_mm256_mullo_epi16(_mm256_and_si256(dp, redBlueMask), keepLanes),
                                             _mm256_mullo_epi16(_mm256_and_si256(v, redBlueMask), lanes.factor));
    // Green's sum, kept to bits 8..15 of its lane, is already green's byte in place, as
    // GreyNativeTerms' >> 8 then & 0xFF00 leaves it.
    const __m256i green = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(dp, 8), keepLanes),
                                           _mm256_mullo_epi16(_mm256_srli_epi16(v, 8), lanes.factor));
    const __m256i blended =
        _mm256_or_si256(_mm256_srli_epi16(redBlue, 8), _mm256_and_si256(green, _mm256_set1_epi32(0x0000FF00)));
    return _mm256_blendv_epi8(blended, dp, _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()));
}

AVX2 void OverNativeGreyRow(uint32_t* d, const uint32_t* s, int width, uint32_t factor, uint32_t tintAlpha,
                            const GreyLanes& constants) {
    const GreyLanes lanes = constants;  // in registers: the pixel stores could alias the caller's
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m256i v = Load(s + i);
        // Only clear groups are skipped; an opaque group still blends, since its result depends on
        // the tint.
        if (AllAlpha(v, zero)) continue;
        Store(d + i, OverNativeGreyGroup(Load(d + i), v, lanes));
    }
    for (; i < width; ++i) d[i] = OverNativeGreyPixel(d[i], s[i], factor, tintAlpha);
}

AVX2 void FillTranslucentRow(uint32_t* d, int width, uint32_t c, uint32_t ca, const OverWeights& opaque) {
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i redBlueMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i greenMask = _mm256_set1_epi32(0x0000FF00);
    const __m256i keep = _mm256_set1_epi16(int16_t(opaque.m));
    // The fill colour's weighted red and blue, c x f each, share one 32-bit lane as a pixel's red
    // and blue 16-bit lanes do; green gets its own.
    const __m256i colourRedBlue = _mm256_set1_epi32(int(((c >> 16 & 0xFF) * opaque.f) << 16 | (c & 0xFF) * opaque.f));
    const __m256i colourGreen = _mm256_set1_epi32(int((c >> 8 & 0xFF) * opaque.f));
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m256i pixels = Load(d + i);
        // Only groups over a wholly opaque destination take the precomputed opaque weights; any
        // other group goes pixel by pixel through FillTranslucentPixel.
        if (!AllAlpha(pixels, ones)) {
            for (int k = i; k < i + 8; ++k) d[k] = FillTranslucentPixel(d[k], c, ca, opaque);
            continue;
        }
        // Each channel's destination and colour terms are summed before the >> 8; the group's
        // alpha was 255 and is written back as 255.
        const __m256i redBlue =
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(pixels, redBlueMask), keep), colourRedBlue);
        const __m256i green = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(pixels, 8), keep), colourGreen);
        Store(d + i, _mm256_or_si256(alphaMask, _mm256_or_si256(_mm256_srli_epi16(redBlue, 8),
                                                                 _mm256_and_si256(green, greenMask))));
    }
    for (; i < width; ++i) d[i] = FillTranslucentPixel(d[i], c, ca, opaque);
}

// Rows of 32 pixels and more go four registers at a time, a whole tile row per step.
AVX2 void Copy(const PixelRows& in) {
    const PixelRows rows = in;
    uint32_t* d = rows.dest;
    const uint32_t* s = rows.source;
    for (int row = 0; row < rows.height; ++row, d += rows.destStride, s += rows.sourceStride) {
        int i = 0;
        for (; i + 32 <= rows.width; i += 32) {
            const __m256i a = Load(s + i), b = Load(s + i + 8), c = Load(s + i + 16), e = Load(s + i + 24);
            Store(d + i, a);
            Store(d + i + 8, b);
            Store(d + i + 16, c);
            Store(d + i + 24, e);
        }
        // A row of 45 pixels takes one 32-pixel step, one 8-pixel step and five single pixels.
        for (; i + 8 <= rows.width; i += 8) Store(d + i, Load(s + i));
        for (; i < rows.width; ++i) d[i] = s[i];
    }
}

AVX2 void OverOpaque(const PixelRows& rows) { GroupRows<OverOpaqueGroup, OverOpaquePixel>(rows); }

AVX2 void Over(const PixelRows& rows) { GroupRows<OverAnyGroup, OverPixel>(rows); }

AVX2 void OverTinted(const PixelRows& rows, const OverTint& tint) {
    // Four instantiations make the gray and scaling choices once per call, not per lane; a tint
    // alpha of 255 skips the scaling, which would leave f unchanged.
    const bool scaleAlpha = tint.alpha != 255;
    if (tint.gray) return scaleAlpha ? OverTintedRows<true, true>(rows, tint) : OverTintedRows<true, false>(rows, tint);
    scaleAlpha ? OverTintedRows<false, true>(rows, tint) : OverTintedRows<false, false>(rows, tint);
}

AVX2 void AddWhite(const PixelRows& in, bool sourceAlpha) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) AddWhiteRow(rows.Dest(row), rows.Source(row), rows.width, sourceAlpha);
}

AVX2 void AddNative(const PixelRows& in, uint32_t channelMask) {
    const PixelRows rows = in;
    for (int row = 0; row < rows.height; ++row) AddNativeRow(rows.Dest(row), rows.Source(row), rows.width, channelMask);
}

AVX2 void OverNative(const PixelRows& rows) { GroupRows<OverNativeGroup, OverNativePixel>(rows); }

AVX2 void OverNativeGrey(const PixelRows& in, uint32_t factor, uint32_t tintAlpha) {
    const PixelRows rows = in;
    const GreyLanes lanes{_mm256_set1_epi16(int16_t(factor)), _mm256_set1_epi32(int(tintAlpha)),
                          tintAlpha == 255 ? _mm256_set1_epi32(-1) : _mm256_setzero_si256()};
    for (int row = 0; row < rows.height; ++row) {
        OverNativeGreyRow(rows.Dest(row), rows.Source(row), rows.width, factor, tintAlpha, lanes);
    }
}

AVX2 void FillTranslucent(const PixelRows& in, uint32_t c, uint32_t ca) {
    const PixelRows rows = in;
    const OverWeights opaque = OverBlendWeights(ca, 255);
    for (int row = 0; row < rows.height; ++row) FillTranslucentRow(rows.Dest(row), rows.width, c, ca, opaque);
}

#undef AVX2

constexpr BlitRowKernels AVX2_ROWS{"avx2",   Copy,      OverOpaque, Over,           OverTinted,
                                   AddWhite, AddNative, OverNative, OverNativeGrey, FillTranslucent};

}  // namespace

const BlitRowKernels* Avx2BlitRows() {
    // The processor's feature bits may be asked for before the library's own start-up
    // code has read them (a blit from a static constructor).
    __builtin_cpu_init();
    // nullptr on a processor without AVX2 lets ChooseBlitRows fall back to the SSE2 or scalar set.
    return __builtin_cpu_supports("avx2") ? &AVX2_ROWS : nullptr;
}

#else

// Builds without the AVX2 set report none, so the choice goes straight to the narrower sets.
const BlitRowKernels* Avx2BlitRows() { return nullptr; }

#endif

}  // namespace Orvo
