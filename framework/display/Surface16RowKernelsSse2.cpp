// Surface16RowKernelsSse2.cpp - the 16-bit surface row loops eight pixels at a time with
// SSE2, the baseline of every x86-64 processor. Each pixel is one 16-bit lane; a channel
// taken out of it, weighed and put back stays within its lane, because the formulas'
// products (at most 255 x 256) fit 16 bits. Groups wholly clear or without colour skip
// the arithmetic, and the last pixels of a row go one by one.
#include "framework/display/Surface16RowKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orvo {

#if defined(__SSE2__)

namespace {

__m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

__m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

bool AllSet(__m128i mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }

// Eight 32-bit lanes narrowed to 16 bits, keeping the low half of each: the halves are
// sign-extended first, so the saturating pack leaves them as they are.
__m128i LowHalves(__m128i first, __m128i second) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(first, 16), 16), _mm_srai_epi32(_mm_slli_epi32(second, 16), 16));
}

// The top bytes (the alphas) of eight native values.
__m128i Alphas(__m128i first, __m128i second) {
    return _mm_packs_epi32(_mm_srli_epi32(first, 24), _mm_srli_epi32(second, 24));
}

// ---- the copy and the opaque fill

void Copy(const SurfaceRows16& in, bool skipClear) {
    const SurfaceRows16 rows = in;
    const __m128i zero = _mm_setzero_si128();
    for (int row = 0; row < rows.height; ++row) {
        uint16_t* d = rows.Dest(row);
        const uint32_t* s = rows.Source(row);
        int i = 0;
        for (; i + 8 <= rows.width; i += 8) {
            const __m128i first = Load(s + i), second = Load(s + i + 4);
            const __m128i v = LowHalves(first, second);
            if (!skipClear) {
                Store(d + i, v);
                continue;
            }
            const __m128i clear = _mm_cmpeq_epi16(Alphas(first, second), zero);
            if (AllSet(clear)) continue;
            Store(d + i, Select(clear, Load(d + i), v));
        }
        for (; i < rows.width; ++i) d[i] = CopyPixel16(d[i], s[i], skipClear);
    }
}

void Fill(const SurfaceRows16& in, uint16_t value) {
    const SurfaceRows16 rows = in;
    const __m128i lanes = _mm_set1_epi16(int16_t(value));
    for (int row = 0; row < rows.height; ++row) {
        uint16_t* d = rows.Dest(row);
        int i = 0;
        for (; i + 8 <= rows.width; i += 8) Store(d + i, lanes);
        for (; i < rows.width; ++i) d[i] = value;
    }
}

// ---- the additive blit: each channel is moved to the top of its lane, where the
// unsigned saturating add stops at all ones, which the channel's mask cuts to its maximum.

struct AddLanes {
    __m128i up;    // the shift that puts the channel's top bit at bit 15
    __m128i mask;  // the channel's bits there
};

AddLanes AddLanesOf(const Channel16& channel) {
    const int up = 16 - channel.shift - channel.bits;
    return AddLanes{_mm_cvtsi32_si128(up), _mm_set1_epi16(int16_t(channel.Max() << (16 - channel.bits)))};
}

__m128i AddChannel(__m128i d, __m128i v, const AddLanes& lanes) {
    const __m128i dest = _mm_and_si128(_mm_sll_epi16(d, lanes.up), lanes.mask);
    const __m128i source = _mm_and_si128(_mm_sll_epi16(v, lanes.up), lanes.mask);
    return _mm_srl_epi16(_mm_and_si128(_mm_adds_epu16(dest, source), lanes.mask), lanes.up);
}

void AddRow(uint16_t* d, const uint32_t* s, int width, const Channels16& channels, const AddLanes (&lanes)[3]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m128i first = Load(s + i), second = Load(s + i + 4);
        const __m128i black = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_and_si128(first, colourMask), zero),
                                              _mm_cmpeq_epi32(_mm_and_si128(second, colourMask), zero));
        if (AllSet(black)) continue;
        const __m128i v = LowHalves(first, second);
        const __m128i dp = Load(d + i);
        const __m128i sum = _mm_or_si128(_mm_or_si128(AddChannel(dp, v, lanes[0]), AddChannel(dp, v, lanes[1])),
                                         AddChannel(dp, v, lanes[2]));
        Store(d + i, Select(black, dp, sum));
    }
    for (; i < width; ++i) d[i] = AddPixel16(d[i], s[i], channels);
}

void Add(const SurfaceRows16& in, const Channels16& channels) {
    const SurfaceRows16 rows = in;
    const AddLanes lanes[3] = {AddLanesOf(channels.red), AddLanesOf(channels.green), AddLanesOf(channels.blue)};
    for (int row = 0; row < rows.height; ++row) AddRow(rows.Dest(row), rows.Source(row), rows.width, channels, lanes);
}

// ---- the translucent fill

struct FillLanes {
    __m128i shift;
    __m128i max;
};

FillLanes FillLanesOf(const Channel16& channel) {
    return FillLanes{_mm_cvtsi32_si128(channel.shift), _mm_set1_epi16(int16_t(channel.Max()))};
}

__m128i FillChannel(__m128i d, __m128i keep, const FillLanes& lanes) {
    const __m128i channel = _mm_and_si128(_mm_srl_epi16(d, lanes.shift), lanes.max);
    const __m128i weighed = _mm_add_epi16(_mm_mullo_epi16(channel, keep), lanes.max);
    return _mm_sll_epi16(_mm_srli_epi16(weighed, 8), lanes.shift);
}

void FillTranslucent(const SurfaceRows16& in, uint32_t part, uint32_t keep, const Channels16& channels) {
    const SurfaceRows16 rows = in;
    const FillLanes red = FillLanesOf(channels.red), green = FillLanesOf(channels.green),
                    blue = FillLanesOf(channels.blue);
    const __m128i keepLanes = _mm_set1_epi16(int16_t(keep));
    const __m128i partLanes = _mm_set1_epi16(int16_t(part));
    for (int row = 0; row < rows.height; ++row) {
        uint16_t* d = rows.Dest(row);
        int i = 0;
        for (; i + 8 <= rows.width; i += 8) {
            const __m128i dp = Load(d + i);
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(FillChannel(dp, keepLanes, red), FillChannel(dp, keepLanes, green)),
                                              _mm_add_epi16(FillChannel(dp, keepLanes, blue), partLanes));
            Store(d + i, sum);
        }
        for (; i < rows.width; ++i) d[i] = FillPixel16(d[i], part, keep, channels);
    }
}

// ---- the run-length alpha blit on spread layouts. With the pixel's channels taken apart,
// the spread word's sums become one 16-bit lane each: blue in bits 0.., red from bit
// 11 (5-6-5) or 10 (5-5-5), green from bit 21, each field reaching to the next. A field's
// sum can pass its width only with a grey tint; the carry then goes into the next field,
// as in the word, and what passes bit 31 is lost.

template <bool Is565>
struct SpreadLanes {
    static constexpr int RED_SHIFT = Is565 ? 11 : 10;
    static constexpr int GREEN_MAX = Is565 ? 63 : 31;
    static constexpr int BLUE_FIELD = Is565 ? 11 : 10;  // bits from blue's start to red's
    static constexpr int RED_FIELD = 21 - RED_SHIFT;    // bits from red's start to green's

    static __m128i Red(__m128i p) { return _mm_and_si128(_mm_srli_epi16(p, RED_SHIFT), _mm_set1_epi16(31)); }
    static __m128i Green(__m128i p) { return _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(GREEN_MAX)); }
    static __m128i Blue(__m128i p) { return _mm_and_si128(p, _mm_set1_epi16(31)); }
    static __m128i Pack(__m128i red, __m128i green, __m128i blue) {
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, RED_SHIFT), _mm_slli_epi16(green, 5)), blue);
    }
};

// The untinted blend: each destination channel times (256 - alpha) >> 3, >> 5, with the
// native value added. No field passes its width. An opaque pixel weighs 0, which leaves
// the native value: it needs no lane of its own.
template <bool Is565>
__m128i BlendUntinted(__m128i dp, __m128i v, __m128i alpha) {
    using L = SpreadLanes<Is565>;
    const __m128i weight = _mm_srli_epi16(_mm_sub_epi16(_mm_set1_epi16(256), alpha), 3);
    auto weigh = [&](__m128i channel) { return _mm_srli_epi16(_mm_mullo_epi16(channel, weight), 5); };
    return _mm_add_epi16(L::Pack(weigh(L::Red(dp)), weigh(L::Green(dp)), weigh(L::Blue(dp))), v);
}

struct GreyLanes {
    __m128i factor;
    __m128i tintAlpha;
    bool opaqueRuns;
};

// The grey blend: the alpha scaled by the tint's (x / 255 is (x * 0x8081) >> 23 for every
// 16-bit x), each channel d * weight + v * factor. An opaque pixel of an opaque run weighs
// the destination 0, which is the Opaque formula.
template <bool Is565>
__m128i BlendGrey(__m128i dp, __m128i v, __m128i alpha, const GreyLanes& grey) {
    using L = SpreadLanes<Is565>;
    const __m128i scaled =
        _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(alpha, grey.tintAlpha), _mm_set1_epi16(int16_t(0x8081))), 7);
    __m128i weight = _mm_srli_epi16(_mm_sub_epi16(_mm_set1_epi16(256), scaled), 3);
    if (grey.opaqueRuns) weight = _mm_andnot_si128(_mm_cmpeq_epi16(alpha, _mm_set1_epi16(255)), weight);
    auto sum = [&](__m128i destChannel, __m128i sourceChannel) {
        return _mm_add_epi16(_mm_mullo_epi16(destChannel, weight), _mm_mullo_epi16(sourceChannel, grey.factor));
    };
    const __m128i blue = sum(L::Blue(dp), L::Blue(v));
    const __m128i red = _mm_add_epi16(sum(L::Red(dp), L::Red(v)), _mm_srli_epi16(blue, L::BLUE_FIELD));
    const __m128i green = _mm_add_epi16(sum(L::Green(dp), L::Green(v)), _mm_srli_epi16(red, L::RED_FIELD));
    return L::Pack(_mm_and_si128(_mm_srli_epi16(red, 5), _mm_set1_epi16(31)),
                   _mm_and_si128(_mm_srli_epi16(green, 5), _mm_set1_epi16(L::GREEN_MAX)),
                   _mm_and_si128(_mm_srli_epi16(blue, 5), _mm_set1_epi16(31)));
}

template <bool Is565, bool Grey, typename Blender>
void OverSpreadRow(uint16_t* d, const uint32_t* s, int width, const GreyLanes& grey, const Blender& blender) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi16(255);
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m128i first = Load(s + i), second = Load(s + i + 4);
        const __m128i alpha = Alphas(first, second);
        const __m128i clear = _mm_cmpeq_epi16(alpha, zero);
        if (AllSet(clear)) continue;
        const __m128i v = LowHalves(first, second);
        if (!Grey && AllSet(_mm_cmpeq_epi16(alpha, opaque))) {
            Store(d + i, v);
            continue;
        }
        const __m128i dp = Load(d + i);
        const __m128i blended = Grey ? BlendGrey<Is565>(dp, v, alpha, grey) : BlendUntinted<Is565>(dp, v, alpha);
        Store(d + i, Select(clear, dp, blended));
    }
    for (; i < width; ++i) d[i] = OverSpreadPixel(d[i], s[i], blender);
}

template <bool Is565, bool Grey, typename Blender>
void OverSpreadRows(const SurfaceRows16& rows, const SpreadBlend& blend, const Blender& blender) {
    const GreyLanes grey{_mm_set1_epi16(int16_t(blend.factor)), _mm_set1_epi16(int16_t(blend.tintAlpha)),
                         blend.opaqueRuns};
    for (int row = 0; row < rows.height; ++row) {
        OverSpreadRow<Is565, Grey>(rows.Dest(row), rows.Source(row), rows.width, grey, blender);
    }
}

void OverSpread(const SurfaceRows16& in, const SpreadBlend& blend) {
    const SurfaceRows16 rows = in;
    if (blend.grey) {
        if (blend.is565) return OverSpreadRows<true, true>(rows, blend, blend.Grey<SPREAD_565>());
        return OverSpreadRows<false, true>(rows, blend, blend.Grey<SPREAD_555>());
    }
    if (blend.is565) return OverSpreadRows<true, false>(rows, blend, Untinted16Spread<SPREAD_565>{});
    OverSpreadRows<false, false>(rows, blend, Untinted16Spread<SPREAD_555>{});
}

constexpr Surface16RowKernels SSE2_ROWS{"sse2", Copy, Fill, Add, FillTranslucent, OverSpread};

}  // namespace

const Surface16RowKernels* Sse2Surface16Rows() { return &SSE2_ROWS; }

#else

const Surface16RowKernels* Sse2Surface16Rows() { return nullptr; }

#endif

}  // namespace Orvo
