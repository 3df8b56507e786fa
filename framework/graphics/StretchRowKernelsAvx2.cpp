// StretchRowKernelsAvx2.cpp - the stretches' rows eight pixels at a time with AVX2, for
// processors that have it: the SSE2 set's lane arithmetic in registers twice as wide (the
// unpacks and packs work within each 128-bit half, so the filtered cells are paired k with
// k + 4 to come out in place). Only the functions marked AVX2 use the wider instructions, so the rest of the
// program runs on any x86-64.
#include "framework/graphics/StretchRowKernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORVO_HAS_AVX2_STRETCH 1
#endif

namespace Orvo {

#if defined(ORVO_HAS_AVX2_STRETCH)

namespace {

#define AVX2 __attribute__((target("avx2")))

AVX2 inline __m256i Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

AVX2 inline bool Same(__m256i a, __m256i b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1; }

// Eight source pixels over eight opaque destination pixels: f = sa, m = 256 - f; red and
// blue share a word, green has its own; blue floors its two products apart, green and
// red floor their sum. A clear source pixel leaves its destination pixel as it was.
AVX2 inline __m256i NearestOverOpaque8(__m256i d, __m256i s) {
    const __m256i redBlue = _mm256_set1_epi32(0x00FF00FF);
    const __m256i low = _mm256_set1_epi32(0x000000FF);
    const __m256i sa = _mm256_srli_epi32(s, 24);
    const __m256i f = _mm256_or_si256(sa, _mm256_slli_epi32(sa, 16));
    const __m256i m = _mm256_sub_epi16(_mm256_set1_epi32(0x01000100), f);
    const __m256i keepRB = _mm256_mullo_epi16(_mm256_and_si256(d, redBlue), m);
    const __m256i addRB = _mm256_mullo_epi16(_mm256_and_si256(s, redBlue), f);
    const __m256i apart = _mm256_add_epi16(_mm256_srli_epi16(keepRB, 8), _mm256_srli_epi16(addRB, 8));
    const __m256i joint = _mm256_srli_epi16(_mm256_add_epi16(keepRB, addRB), 8);
    const __m256i rb = _mm256_blend_epi16(joint, apart, 0x55);  // blue: the even words
    const __m256i keepG = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(d, 8), low), m);
    const __m256i addG = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(s, 8), low), f);
    const __m256i g = _mm256_and_si256(_mm256_add_epi16(keepG, addG), _mm256_set1_epi32(0x0000FF00));
    return _mm256_or_si256(_mm256_or_si256(rb, g), _mm256_set1_epi32(int(0xFF000000u)));
}

// The eight source pixels of a group. Doubling and halving read pixels that lie side by
// side, which one or two loads and a permute give at once; every load stays between the
// group's first and last source pixel, so none reads past the row. Any other group is
// gathered.
AVX2 inline __m256i GatherEight(const uint32_t* srcRow, const int* c) {
    const __m256i columns = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
    const __m256i offsets = _mm256_sub_epi32(columns, _mm256_set1_epi32(c[0]));
    const uint32_t* first = srcRow + c[0];
    const __m256i doubled = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    if (Same(offsets, doubled)) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
        return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(four), doubled);
    }
    if (Same(offsets, _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14))) {
        const __m256i evens = _mm256_permutevar8x32_epi32(Load(first), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0));
        // The second load starts at the eighth pixel, so its odd places hold the rest.
        const __m256i rest = _mm256_permutevar8x32_epi32(Load(first + 7), _mm256_setr_epi32(0, 0, 0, 0, 1, 3, 5, 7));
        return _mm256_blend_epi32(evens, rest, 0xF0);
    }
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(srcRow), columns, 4);
}

AVX2 void NearestOver(uint32_t* d, const uint32_t* srcRow, const int* columns, int count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = GatherEight(srcRow, columns + i);
        if (Same(_mm256_and_si256(s, opaque), zero)) continue;
        __m256i* at = reinterpret_cast<__m256i*>(d + i);
        const __m256i dv = _mm256_loadu_si256(at);
        if (Same(_mm256_and_si256(dv, opaque), opaque)) {
            _mm256_storeu_si256(at, NearestOverOpaque8(dv, s));
            continue;
        }
        NearestOverPixels(d + i, srcRow, columns + i, 8);
    }
    NearestOverPixels(d + i, srcRow, columns + i, count - i);
}

// ---- the filtered stretch

AVX2 void Accumulate16(uint16_t* sums, const uint32_t* first, uint32_t firstWeight, const uint32_t* second,
                       uint32_t secondWeight, int width, bool fresh) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i w1 = _mm256_set1_epi16(int16_t(firstWeight)), w2 = _mm256_set1_epi16(int16_t(secondWeight));
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        // Pixels 0, 1, 4, 5 widen into `lo`, 2, 3, 6, 7 into `hi`.
        const __m256i p1 = Load(first + i);
        __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(p1, zero), w1);
        __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(p1, zero), w1);
        if (second != nullptr) {
            const __m256i p2 = Load(second + i);
            lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(p2, zero), w2));
            hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(p2, zero), w2));
        }
        __m256i* out = reinterpret_cast<__m256i*>(sums + size_t(i) * 4);
        __m256i firstFour = _mm256_permute2x128_si256(lo, hi, 0x20);
        __m256i lastFour = _mm256_permute2x128_si256(lo, hi, 0x31);
        if (!fresh) {
            firstFour = _mm256_add_epi16(firstFour, _mm256_loadu_si256(out));
            lastFour = _mm256_add_epi16(lastFour, _mm256_loadu_si256(out + 1));
        }
        _mm256_storeu_si256(out, firstFour);
        _mm256_storeu_si256(out + 1, lastFour);
    }
    AccumulatePixels16(sums, first, firstWeight, second, secondWeight, i, width, fresh);
}

AVX2 inline __m256i Halves(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

AVX2 inline __m128i Load128(const void* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The sums of cells a and b, a in the low half and b in the high, from 16-bit partial
// sums two columns' products at a time. `Pairs` fixes the pairs a cell (0: `pairs`);
// `Contiguous` pairs load their two columns at once.
template <int Pairs, bool Contiguous>
AVX2 inline __m256i ColumnSumTwo(const uint16_t* partial, const FilterColumns& columns, int a, int b, int pairs) {
    if (Pairs != 0) pairs = Pairs;
    const int32_t* indexA = columns.index + size_t(a) * size_t(pairs) * 2;
    const int32_t* indexB = columns.index + size_t(b) * size_t(pairs) * 2;
    const uint16_t* weightA = columns.weight + size_t(a) * size_t(pairs) * 8;
    const uint16_t* weightB = columns.weight + size_t(b) * size_t(pairs) * 8;
    auto pair = [&](const int32_t* index) {
        if (Contiguous) return Load128(partial + size_t(index[0]) * 4);
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(partial + size_t(index[0]) * 4)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(partial + size_t(index[1]) * 4)));
    };
    __m256i acc = _mm256_setzero_si256();
    for (int p = 0; p < pairs; ++p) {
        // Partial sums reach 255 x 256 and weights 514 (a column named twice): the
        // products need 32 bits.
        const __m256i u = Halves(pair(indexA + 2 * p), pair(indexB + 2 * p));
        const __m256i w = Halves(Load128(weightA + 8 * p), Load128(weightB + 8 * p));
        const __m256i lo = _mm256_mullo_epi16(u, w), hi = _mm256_mulhi_epu16(u, w);
        acc = _mm256_add_epi32(acc, _mm256_add_epi32(_mm256_unpacklo_epi16(lo, hi), _mm256_unpackhi_epi16(lo, hi)));
    }
    return acc;
}

AVX2 inline __m256i AlphaLanes(__m256i lanes) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lanes, 0xFF), 0xFF);
}

// Each channel keeps (256 - A) / 256 of the destination and adds A / 256 of the sum,
// both floored, in 16-bit lanes.
AVX2 inline __m256i BlendLanes(__m256i d16, __m256i s16, __m256i alpha) {
    const __m256i keep = _mm256_srli_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(256), alpha)), 8);
    return _mm256_add_epi16(keep, _mm256_srli_epi16(_mm256_mullo_epi16(s16, alpha), 8));
}

// The new alpha, ((255 - da) x A) / 255 + da; x / 255 is (x + 1 + (x >> 8)) >> 8 for
// every x up to 255 x 255.
AVX2 inline __m256i NewAlpha(__m256i d16, __m256i alpha) {
    const __m256i da = AlphaLanes(d16);
    const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), da), alpha);
    const __m256i quotient =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
    return _mm256_add_epi16(quotient, da);
}

// Eight cells over eight destination pixels, the sums given as cells (0, 4), (1, 5),
// (2, 6) and (3, 7); false when a sum is too large for 16-bit lanes. `bounded` sums,
// known below 2^24, are not looked at.
AVX2 inline bool BlendEight(uint32_t* d, const __m256i c[4], bool bounded) {
    const __m256i zero = _mm256_setzero_si256();
    if (!bounded) {
        const __m256i all = _mm256_or_si256(_mm256_or_si256(c[0], c[1]), _mm256_or_si256(c[2], c[3]));
        if (!Same(_mm256_srli_epi32(all, 24), zero)) return false;
    }
    // Cells 0, 1 | 4, 5 and 2, 3 | 6, 7: the halves the destination widens into.
    const __m256i sLo = _mm256_packs_epi32(_mm256_srli_epi32(c[0], 16), _mm256_srli_epi32(c[1], 16));
    const __m256i sHi = _mm256_packs_epi32(_mm256_srli_epi32(c[2], 16), _mm256_srli_epi32(c[3], 16));
    __m256i* at = reinterpret_cast<__m256i*>(d);
    const __m256i dv = _mm256_loadu_si256(at);
    const __m256i dLo = _mm256_unpacklo_epi8(dv, zero), dHi = _mm256_unpackhi_epi8(dv, zero);
    const __m256i aLo = AlphaLanes(sLo), aHi = AlphaLanes(sHi);
    __m256i outLo = BlendLanes(dLo, sLo, aLo), outHi = BlendLanes(dHi, sHi, aHi);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    if (Same(_mm256_and_si256(dv, opaque), opaque)) {
        // Over an opaque destination the new alpha is 255.
        _mm256_storeu_si256(at, _mm256_or_si256(_mm256_packus_epi16(outLo, outHi), opaque));
        return true;
    }
    // Alpha 0 keeps all of the destination, channels and alpha alike.
    const __m256i alphaBits = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    outLo = _mm256_blendv_epi8(outLo, NewAlpha(dLo, aLo), alphaBits);
    outHi = _mm256_blendv_epi8(outHi, NewAlpha(dHi, aHi), alphaBits);
    _mm256_storeu_si256(at, _mm256_packus_epi16(outLo, outHi));
    return true;
}

template <int Pairs, bool Contiguous>
AVX2 void FilteredCells(uint32_t* d, const uint16_t* partial, const FilterColumns& columns, int width) {
    const int pairs = columns.pairsPerCell;
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const __m256i c[4] = {ColumnSumTwo<Pairs, Contiguous>(partial, columns, i, i + 4, pairs),
                              ColumnSumTwo<Pairs, Contiguous>(partial, columns, i + 1, i + 5, pairs),
                              ColumnSumTwo<Pairs, Contiguous>(partial, columns, i + 2, i + 6, pairs),
                              ColumnSumTwo<Pairs, Contiguous>(partial, columns, i + 3, i + 7, pairs)};
        if (BlendEight(d + i, c, columns.bounded)) continue;
        alignas(32) uint32_t cells[4][8];
        for (int k = 0; k < 4; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(cells[k]), c[k]);
        for (int k = 0; k < 4; ++k) {
            d[i + k] = BlendSumPixel(d[i + k], cells[k]);
            d[i + k + 4] = BlendSumPixel(d[i + k + 4], cells[k] + 4);
        }
    }
    FilteredPixels16(d, partial, columns, i, width);
}

AVX2 void FilteredRow16(uint32_t* d, const uint16_t* partial, const FilterColumns& columns, int width) {
    if (columns.pairsPerCell == 1 && columns.contiguous) return FilteredCells<1, true>(d, partial, columns, width);
    FilteredCells<0, false>(d, partial, columns, width);
}

#undef AVX2

constexpr StretchRowKernels AVX2_ROWS{"avx2", NearestOver, Accumulate16, FilteredRow16};

}  // namespace

const StretchRowKernels* Avx2StretchRows() {
    // The processor's feature bits may be asked for before the library's own start-up
    // code has read them (a stretch from a static constructor).
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &AVX2_ROWS : nullptr;
}

#else

const StretchRowKernels* Avx2StretchRows() { return nullptr; }

#endif

}  // namespace Orvo
