// Surface16RowKernelsAvx2.cpp - the 16-bit surface row loops sixteen pixels at a time with
// AVX2, for processors that have it: the same lane arithmetic as the SSE2 set in registers
// twice as wide. The packs from 32 to 16 bits work within each 128-bit half, so their
// result is put back in pixel order. Only the functions marked AVX2 use the wider
// instructions, so the rest of the program runs on any x86-64.
#include "framework/display/Surface16RowKernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORVO_HAS_AVX2_SURFACE16_ROWS 1
#endif

namespace Orvo {

#if defined(ORVO_HAS_AVX2_SURFACE16_ROWS)

namespace {

// Marks a function as compiled for AVX2 while the rest of the file keeps the build's baseline. A
// function with this mark may only run once Avx2Surface16Rows has found AVX2 on the processor, and
// it is reached only through the table that function hands out.
#define AVX2 __attribute__((target("avx2")))

// Unaligned loads and stores, so rows and strides need no alignment; a source load reads eight
// native values, a destination load sixteen pixels.
AVX2 inline __m256i Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
AVX2 inline __m256i Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
AVX2 inline void Store(uint16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The byte mask has 32 bits, so -1 means every byte, and so every 16-bit lane, of the comparison
// is set.
AVX2 inline bool AllSet(__m256i mask) { return _mm256_movemask_epi8(mask) == -1; }

// The cast keeps the bit pattern of values above 32767, such as 0x8081, which the unsigned
// multiplies then read as unsigned.
AVX2 inline __m256i Lanes(int value) { return _mm256_set1_epi16(int16_t(value)); }

// Sixteen 32-bit lanes narrowed to 16 bits in pixel order.
AVX2 inline __m256i Narrow(__m256i first, __m256i second) {
    // The pack leaves its quarters as first 0..3, second 0..3, first 4..7, second 4..7; the
    // permute 0xD8 takes quarters 0, 2, 1, 3, which puts all of first before second.
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xD8);
}

// The low halves of sixteen values: sign-extended first, so the saturating pack leaves them.
AVX2 inline __m256i LowHalves(__m256i first, __m256i second) {
    // Shifting left 16, then arithmetic right 16, gives a value in -32768..32767 that the pack
    // cannot saturate, so 0x0000F81F becomes 0xFFFFF81F and packs back to 0xF81F.
    return Narrow(_mm256_srai_epi32(_mm256_slli_epi32(first, 16), 16), _mm256_srai_epi32(_mm256_slli_epi32(second, 16), 16));
}

// A top byte is 0..255, which fits a signed 16-bit lane, so the saturating pack keeps it.
AVX2 inline __m256i Alphas(__m256i first, __m256i second) {
    return Narrow(_mm256_srli_epi32(first, 24), _mm256_srli_epi32(second, 24));
}

// ---- the copy and the opaque fill

AVX2 inline __m256i NativeLowHalves(const uint32_t* s) { return LowHalves(Load(s), Load(s + 8)); }

// A plain copy takes a tile row of 32 pixels per step; a keyed one leaves clear pixels.
template <bool SkipClear>
AVX2 void CopyRows(const SurfaceRows16& in) {
    // The row loops work from a local copy, because a vector store may alias any object; fields
    // read through the reference would have to be read again after each store.
    const SurfaceRows16 rows = in;
    const __m256i zero = _mm256_setzero_si256();
    uint16_t* d = rows.dest;
    const uint32_t* s = rows.source;
    for (int row = 0; row < rows.height; ++row, d += rows.destStride, s += rows.sourceStride) {
        int i = 0;
        if (!SkipClear) {
            // Two 16-pixel groups per step. With width 40, this loop covers pixels 0..31, the
            // 16-pixel loop none, and the scalar tail 32..39.
            for (; i + 32 <= rows.width; i += 32) {
                const __m256i first = NativeLowHalves(s + i), second = NativeLowHalves(s + i + 16);
                Store(d + i, first);
                Store(d + i + 16, second);
            }
        }
        for (; i + 16 <= rows.width; i += 16) {
            const __m256i first = Load(s + i), second = Load(s + i + 8);
            const __m256i v = LowHalves(first, second);
            if (!SkipClear) {
                Store(d + i, v);
                continue;
            }
            const __m256i clear = _mm256_cmpeq_epi16(Alphas(first, second), zero);
            // A group that is all clear is skipped without loading or storing the destination.
            if (AllSet(clear)) continue;
            // The byte select takes the destination in lanes whose mask is all ones, which are the
            // clear pixels.
            Store(d + i, _mm256_blendv_epi8(v, Load(d + i), clear));
        }
        for (; i < rows.width; ++i) d[i] = CopyPixel16(d[i], s[i], SkipClear);
    }
}

AVX2 void Copy(const SurfaceRows16& rows, bool skipClear) {
    // Choosing an instance here keeps the per-group loop free of a skipClear test.
    skipClear ? CopyRows<true>(rows) : CopyRows<false>(rows);
}

// Rows of 64 pixels and more go four registers at a time.
AVX2 void Fill(const SurfaceRows16& in, uint16_t value) {
    const SurfaceRows16 rows = in;
    const __m256i lanes = Lanes(value);
    for (int row = 0; row < rows.height; ++row) {
        uint16_t* d = rows.Dest(row);
        int i = 0;
        for (; i + 64 <= rows.width; i += 64) {
            Store(d + i, lanes);
            Store(d + i + 16, lanes);
            Store(d + i + 32, lanes);
            Store(d + i + 48, lanes);
        }
        for (; i + 16 <= rows.width; i += 16) Store(d + i, lanes);
        for (; i < rows.width; ++i) d[i] = value;
    }
}

// ---- the additive blit (see the SSE2 set)

struct AddLanes {
    // The count sits in the low 64 bits of an xmm register, as the variable-count 16-bit shifts
    // take it. For 5-6-5 green (shift 5, 6 bits), up is 5 and mask is 0xFC00.
    __m128i up;
    __m256i mask;
};

AVX2 AddLanes AddLanesOf(const Channel16& channel) {
    const int up = 16 - channel.shift - channel.bits;
    return AddLanes{_mm_cvtsi32_si128(up), Lanes(int(channel.Max() << (16 - channel.bits)))};
}

AVX2 inline __m256i AddChannel(__m256i d, __m256i v, const AddLanes& lanes) {
    const __m256i dest = _mm256_and_si256(_mm256_sll_epi16(d, lanes.up), lanes.mask);
    const __m256i source = _mm256_and_si256(_mm256_sll_epi16(v, lanes.up), lanes.mask);
    // With the channel at the top of its lane, the bits below it are zero, so the sum is exact
    // until the unsigned add saturates. For green 40 + 40, 0xA000 + 0xA000 saturates to 0xFFFF;
    // the mask leaves 0xFC00, and the shift down by 5 gives 63 in place.
    return _mm256_srl_epi16(_mm256_and_si256(_mm256_adds_epu16(dest, source), lanes.mask), lanes.up);
}

AVX2 void AddRow(uint16_t* d, const uint32_t* s, int width, const Channels16& channels, const AddLanes (&lanes)[3]) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colourMask = _mm256_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 16 <= width; i += 16) {
        const __m256i first = Load(s + i), second = Load(s + i + 8);
        // Lanes whose low 24 bits are zero compare to all ones, which pack to 0xFFFF. These pixels
        // keep the destination, as in AddPixel16.
        const __m256i black = Narrow(_mm256_cmpeq_epi32(_mm256_and_si256(first, colourMask), zero),
                                     _mm256_cmpeq_epi32(_mm256_and_si256(second, colourMask), zero));
        if (AllSet(black)) continue;
        const __m256i v = LowHalves(first, second);
        const __m256i dp = Load(d + i);
        const __m256i sum = _mm256_or_si256(
            _mm256_or_si256(AddChannel(dp, v, lanes[0]), AddChannel(dp, v, lanes[1])), AddChannel(dp, v, lanes[2]));
        Store(d + i, _mm256_blendv_epi8(sum, dp, black));
    }
    for (; i < width; ++i) d[i] = AddPixel16(d[i], s[i], channels);
}

AVX2 void Add(const SurfaceRows16& in, const Channels16& channels) {
    const SurfaceRows16 rows = in;
    // The shift counts and masks are built once per blit, not once per row.
    const AddLanes lanes[3] = {AddLanesOf(channels.red), AddLanesOf(channels.green), AddLanesOf(channels.blue)};
    for (int row = 0; row < rows.height; ++row) AddRow(rows.Dest(row), rows.Source(row), rows.width, channels, lanes);
}

// ---- the translucent fill

struct FillLanes {
    __m128i shift;
    __m256i max;
};

AVX2 FillLanes FillLanesOf(const Channel16& channel) {
    return FillLanes{_mm_cvtsi32_si128(channel.shift), Lanes(int(channel.Max()))};
}

AVX2 inline __m256i FillChannel(__m256i d, __m256i keep, const FillLanes& lanes) {
    const __m256i channel = _mm256_and_si256(_mm256_srl_epi16(d, lanes.shift), lanes.max);
    // With at most 8 bits per channel, 255 * 256 + 255 is 65535, so the low 16 bits of the product
    // hold the whole value. For example, 31 * 128 + 31 = 4000, and 4000 >> 8 = 15.
    const __m256i weighed = _mm256_add_epi16(_mm256_mullo_epi16(channel, keep), lanes.max);
    return _mm256_sll_epi16(_mm256_srli_epi16(weighed, 8), lanes.shift);
}

AVX2 void FillTranslucent(const SurfaceRows16& in, uint32_t part, uint32_t keep, const Channels16& channels) {
    const SurfaceRows16 rows = in;
    const FillLanes red = FillLanesOf(channels.red), green = FillLanesOf(channels.green),
                    blue = FillLanesOf(channels.blue);
    const __m256i keepLanes = Lanes(int(keep));
    const __m256i partLanes = Lanes(int(part));
    for (int row = 0; row < rows.height; ++row) {
        uint16_t* d = rows.Dest(row);
        int i = 0;
        for (; i + 16 <= rows.width; i += 16) {
            const __m256i dp = Load(d + i);
            const __m256i sum =
                _mm256_add_epi16(_mm256_add_epi16(FillChannel(dp, keepLanes, red), FillChannel(dp, keepLanes, green)),
                                 _mm256_add_epi16(FillChannel(dp, keepLanes, blue), partLanes));
            Store(d + i, sum);
        }
        for (; i < rows.width; ++i) d[i] = FillPixel16(d[i], part, keep, channels);
    }
}

// ---- the run-length alpha blit on spread layouts (see the SSE2 set for the fields)

template <bool Is565>
struct SpreadLanes {
    // In SPREAD_565, blue takes bits 0..4, red 11..15 and green 21..26, so the fields are 11 and
    // 10 bits long; in SPREAD_555, red takes 10..14, which gives 10 and 11.
    static constexpr int RED_SHIFT = Is565 ? 11 : 10;
    static constexpr int GREEN_MAX = Is565 ? 63 : 31;
    static constexpr int BLUE_FIELD = Is565 ? 11 : 10;
    static constexpr int RED_FIELD = 21 - RED_SHIFT;

    AVX2 static __m256i Red(__m256i p) { return _mm256_and_si256(_mm256_srli_epi16(p, RED_SHIFT), Lanes(31)); }
    AVX2 static __m256i Green(__m256i p) { return _mm256_and_si256(_mm256_srli_epi16(p, 5), Lanes(GREEN_MAX)); }
    AVX2 static __m256i Blue(__m256i p) { return _mm256_and_si256(p, Lanes(31)); }
    AVX2 static __m256i Pack(__m256i red, __m256i green, __m256i blue) {
        return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(red, RED_SHIFT), _mm256_slli_epi16(green, 5)), blue);
    }
};

AVX2 inline __m256i Weigh(__m256i channel, __m256i weight) {
    // A channel is at most 63 and the weight at most 32, so the product is at most 2016 and never
    // leaves the lane.
    return _mm256_srli_epi16(_mm256_mullo_epi16(channel, weight), 5);
}

template <bool Is565>
AVX2 inline __m256i BlendUntinted(__m256i dp, __m256i v, __m256i alpha) {
    using L = SpreadLanes<Is565>;
    // For alpha 255 the weight is (256 - 255) >> 3 = 0; for alpha 128 it is 16, which makes a red
    // of 31 into (31 * 16) >> 5 = 15 before v is added.
    const __m256i weight = _mm256_srli_epi16(_mm256_sub_epi16(Lanes(256), alpha), 3);
    return _mm256_add_epi16(L::Pack(Weigh(L::Red(dp), weight), Weigh(L::Green(dp), weight), Weigh(L::Blue(dp), weight)),
                            v);
}

struct GreyLanes {
    __m256i factor;
    __m256i tintAlpha;
    bool opaqueRuns;
};

AVX2 inline __m256i GreySum(__m256i destChannel, __m256i sourceChannel, __m256i weight, __m256i factor) {
    return _mm256_add_epi16(_mm256_mullo_epi16(destChannel, weight), _mm256_mullo_epi16(sourceChannel, factor));
}

template <bool Is565>
AVX2 inline __m256i BlendGrey(__m256i dp, __m256i v, __m256i alpha, const GreyLanes& grey) {
    using L = SpreadLanes<Is565>;
    // Alpha times tintAlpha is at most 65025, which fits an unsigned lane. The high half of the
    // product with 0x8081, shifted by 7, is the product shifted by 23, that is x / 255. For alpha
    // 128 and tint 128: 16384 gives 64.
    const __m256i scaled =
        _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(alpha, grey.tintAlpha), Lanes(0x8081)), 7);
    __m256i weight = _mm256_srli_epi16(_mm256_sub_epi16(Lanes(256), scaled), 3);
    // When the tint alpha is below 255, the scaled alpha of an opaque pixel stays below 255 and
    // its weight above 0; zeroing the weight leaves v * factor, which is the Opaque formula.
    if (grey.opaqueRuns) weight = _mm256_andnot_si256(_mm256_cmpeq_epi16(alpha, Lanes(255)), weight);
    const __m256i blue = GreySum(L::Blue(dp), L::Blue(v), weight, grey.factor);
    // Blue's overflow past its field is carried into red, and red's into green. What passes
    // green's field is lost at the mask, as bits past 31 are in the word.
    const __m256i red =
        _mm256_add_epi16(GreySum(L::Red(dp), L::Red(v), weight, grey.factor), _mm256_srli_epi16(blue, L::BLUE_FIELD));
    const __m256i green =
        _mm256_add_epi16(GreySum(L::Green(dp), L::Green(v), weight, grey.factor), _mm256_srli_epi16(red, L::RED_FIELD));
    return L::Pack(_mm256_and_si256(_mm256_srli_epi16(red, 5), Lanes(31)),
                   _mm256_and_si256(_mm256_srli_epi16(green, 5), Lanes(L::GREEN_MAX)),
                   _mm256_and_si256(_mm256_srli_epi16(blue, 5), Lanes(31)));
}

template <bool Is565, bool Grey, typename Blender>
AVX2 void OverSpreadRow(uint16_t* d, const uint32_t* s, int width, const GreyLanes& grey, const Blender& blender) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = Lanes(255);
    int i = 0;
    for (; i + 16 <= width; i += 16) {
        const __m256i first = Load(s + i), second = Load(s + i + 8);
        const __m256i alpha = Alphas(first, second);
        const __m256i clear = _mm256_cmpeq_epi16(alpha, zero);
        if (AllSet(clear)) continue;
        const __m256i v = LowHalves(first, second);
        // Only the untinted blend stores opaque groups as they are; with a grey tint, opaque
        // pixels still need the factor.
        if (!Grey && AllSet(_mm256_cmpeq_epi16(alpha, opaque))) {
            Store(d + i, v);
            continue;
        }
        const __m256i dp = Load(d + i);
        const __m256i blended = Grey ? BlendGrey<Is565>(dp, v, alpha, grey) : BlendUntinted<Is565>(dp, v, alpha);
        // Clear lanes must keep the destination: at alpha 0 the untinted formula gives d + v, and
        // the grey one adds v * factor, so neither leaves d when v's low half is not zero.
        Store(d + i, _mm256_blendv_epi8(blended, dp, clear));
    }
    // The tail goes through the same blender as the scalar set, so the last width % 16 pixels get
    // the reference results.
    for (; i < width; ++i) d[i] = OverSpreadPixel(d[i], s[i], blender);
}

template <bool Is565, bool Grey, typename Blender>
AVX2 void OverSpreadRows(const SurfaceRows16& rows, const SpreadBlend& blend, const Blender& blender) {
    const GreyLanes grey{Lanes(int(blend.factor)), Lanes(int(blend.tintAlpha)), blend.opaqueRuns};
    for (int row = 0; row < rows.height; ++row) {
        OverSpreadRow<Is565, Grey>(rows.Dest(row), rows.Source(row), rows.width, grey, blender);
    }
}

AVX2 void OverSpread(const SurfaceRows16& in, const SpreadBlend& blend) {
    const SurfaceRows16 rows = in;
    if (blend.grey) {
        if (blend.is565) return OverSpreadRows<true, true>(rows, blend, blend.Grey<SPREAD_565>());
        return OverSpreadRows<false, true>(rows, blend, blend.Grey<SPREAD_555>());
    }
    if (blend.is565) return OverSpreadRows<true, false>(rows, blend, Untinted16Spread<SPREAD_565>{});
    OverSpreadRows<false, false>(rows, blend, Untinted16Spread<SPREAD_555>{});
}

#undef AVX2

// The entries follow the order of the table's fields: name, copy, fill, add, fillTranslucent,
// overSpread.
constexpr Surface16RowKernels AVX2_ROWS{"avx2", Copy, Fill, Add, FillTranslucent, OverSpread};

}  // namespace

const Surface16RowKernels* Avx2Surface16Rows() {
    // The processor's feature bits may be asked for before the library's own start-up
    // code has read them (a blit from a static constructor).
    __builtin_cpu_init();
    // On a processor without AVX2, the caller gets nullptr and none of the functions above may
    // run.
    return __builtin_cpu_supports("avx2") ? &AVX2_ROWS : nullptr;
}

#else

// Builds that are not x86-64 GCC or Clang have no AVX2 set.
const Surface16RowKernels* Avx2Surface16Rows() { return nullptr; }

#endif

}  // namespace Orvo
