// StretchRowKernelsSse2.cpp - the stretches' rows four pixels at a time with SSE2, the
// baseline of every x86-64 processor. The nearest stretch skips groups whose sources are
// all clear and blends groups over an opaque destination at once; the filtered stretch
// sums and blends four cells at once where their sums fit 16-bit lanes. Other pixels go
// one by one through the scalar formulas.
#include "framework/graphics/StretchRowKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orvo {

#if defined(__SSE2__)

namespace {

// Four source pixels over four opaque destination pixels, each lane the scalar blend:
// f = sa, m = 256 - f. Red and blue share a word (16-bit lanes), green has its own; blue
// floors its two products apart, green and red floor their sum (their masks keep the
// products' low bits until the final mask). A transparent source pixel gives f = 0 and
// leaves its destination pixel as it was.
__m128i NearestOverOpaque4(__m128i d, __m128i s) {
    const __m128i redBlue = _mm_set1_epi32(0x00FF00FF);
    const __m128i low = _mm_set1_epi32(0x000000FF);
    const __m128i sa = _mm_srli_epi32(s, 24);
    const __m128i f = _mm_or_si128(sa, _mm_slli_epi32(sa, 16));
    const __m128i m = _mm_sub_epi16(_mm_set1_epi32(0x01000100), f);
    const __m128i keepRB = _mm_mullo_epi16(_mm_and_si128(d, redBlue), m);
    const __m128i addRB = _mm_mullo_epi16(_mm_and_si128(s, redBlue), f);
    const __m128i apart = _mm_add_epi16(_mm_srli_epi16(keepRB, 8), _mm_srli_epi16(addRB, 8));
    const __m128i joint = _mm_srli_epi16(_mm_add_epi16(keepRB, addRB), 8);
    const __m128i blueLane = _mm_set1_epi32(0x0000FFFF);
    const __m128i rb = _mm_or_si128(_mm_and_si128(blueLane, apart), _mm_andnot_si128(blueLane, joint));
    const __m128i keepG = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(d, 8), low), m);
    const __m128i addG = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(s, 8), low), f);
    const __m128i g = _mm_and_si128(_mm_add_epi16(keepG, addG), _mm_set1_epi32(0x0000FF00));
    return _mm_or_si128(_mm_or_si128(rb, g), _mm_set1_epi32(int(0xFF000000u)));
}

// The four source pixels of a group. The usual halving and doubling read pixels that lie
// side by side, which a load or two and a shuffle give at once; every load stays between
// the group's first and last source pixel, so none reads past the row.
__m128i GatherFour(const uint32_t* srcRow, const int* c) {
    const uint32_t* first = srcRow + c[0];
    if (c[1] == c[0] + 2 && c[2] == c[0] + 4 && c[3] == c[0] + 6) {
        const __m128 low = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first)));
        const __m128 high = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 3)));
        return _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    if (c[1] == c[0] && c[2] == c[0] + 1 && c[3] == c[0] + 1) {
        const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first));
        return _mm_unpacklo_epi32(pair, pair);
    }
    return _mm_set_epi32(int(srcRow[c[3]]), int(srcRow[c[2]]), int(srcRow[c[1]]), int(first[0]));
}

void NearestOver(uint32_t* d, const uint32_t* srcRow, const int* columns, int count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = GatherFour(srcRow, columns + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero)) == 0xFFFF) continue;
        __m128i* at = reinterpret_cast<__m128i*>(d + i);
        const __m128i dv = _mm_loadu_si128(at);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dv, opaque), opaque)) == 0xFFFF) {
            _mm_storeu_si128(at, NearestOverOpaque4(dv, s));
            continue;
        }
        NearestOverPixels(d + i, srcRow, columns + i, 4);
    }
    NearestOverPixels(d + i, srcRow, columns + i, count - i);
}

// ---- the filtered stretch

void Accumulate16(uint16_t* sums, const uint32_t* first, uint32_t firstWeight, const uint32_t* second,
                  uint32_t secondWeight, int width, bool fresh) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i w1 = _mm_set1_epi16(int16_t(firstWeight)), w2 = _mm_set1_epi16(int16_t(secondWeight));
    for (; i + 4 <= width; i += 4) {
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p1, zero), w1);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p1, zero), w1);
        if (second != nullptr) {
            const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(p2, zero), w2));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(p2, zero), w2));
        }
        __m128i* out = reinterpret_cast<__m128i*>(sums + size_t(i) * 4);
        if (!fresh) {
            lo = _mm_add_epi16(lo, _mm_loadu_si128(out));
            hi = _mm_add_epi16(hi, _mm_loadu_si128(out + 1));
        }
        _mm_storeu_si128(out, lo);
        _mm_storeu_si128(out + 1, hi);
    }
    AccumulatePixels16(sums, first, firstWeight, second, secondWeight, i, width, fresh);
}

// One cell's sums from 16-bit partial sums, two columns' products at a time; the
// pointers move on to the next cell's pairs. `Pairs` fixes their number (0: `pairs`);
// `Contiguous` pairs load their two columns at once.
template <int Pairs, bool Contiguous>
inline __m128i ColumnSum16(const uint16_t* partial, const int32_t*& index, const uint16_t*& weight, int pairs) {
    if (Pairs != 0) pairs = Pairs;
    auto lanes = [&](int32_t column) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(partial + size_t(column) * 4));
    };
    __m128i acc = _mm_setzero_si128();
    for (int p = 0; p < pairs; ++p, index += 2, weight += 8) {
        // Partial sums reach 255 x 256 and weights 514 (a column named twice): the
        // products need 32 bits.
        const __m128i u =
            Contiguous ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(partial + size_t(index[0]) * 4))
                       : _mm_unpacklo_epi64(lanes(index[0]), lanes(index[1]));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight));
        const __m128i lo = _mm_mullo_epi16(u, w), hi = _mm_mulhi_epu16(u, w);
        acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi)));
    }
    return acc;
}

// Two pixels' worth of the blend in 16-bit lanes (channels of at most 255): each channel
// keeps (256 - A) / 256 of the destination and adds A / 256 of the sum, both floored.
inline __m128i BlendLanes(__m128i d16, __m128i s16, __m128i alpha) {
    const __m128i keep = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(_mm_set1_epi16(256), alpha)), 8);
    return _mm_add_epi16(keep, _mm_srli_epi16(_mm_mullo_epi16(s16, alpha), 8));
}

inline __m128i AlphaLanes(__m128i lanes) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF); }

// The new alpha, ((255 - da) x A) / 255 + da, in the alpha lanes; x / 255 is
// (x + 1 + (x >> 8)) >> 8 for every x up to 255 x 255.
inline __m128i NewAlpha(__m128i d16, __m128i alpha) {
    const __m128i da = AlphaLanes(d16);
    const __m128i x = _mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), da), alpha);
    const __m128i quotient = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
    return _mm_add_epi16(quotient, da);
}

// Four cells over four destination pixels; false when a sum is too large for 16-bit
// lanes (the pixel-by-pixel blend then takes them). `bounded` sums, known below 2^24,
// are not looked at.
inline bool BlendFour(uint32_t* d, __m128i c0, __m128i c1, __m128i c2, __m128i c3, bool bounded) {
    const __m128i zero = _mm_setzero_si128();
    if (!bounded) {
        const __m128i high = _mm_srli_epi32(_mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3)), 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, zero)) != 0xFFFF) return false;
    }
    const __m128i sLo = _mm_packs_epi32(_mm_srli_epi32(c0, 16), _mm_srli_epi32(c1, 16));
    const __m128i sHi = _mm_packs_epi32(_mm_srli_epi32(c2, 16), _mm_srli_epi32(c3, 16));
    // Alpha 0 keeps all of the destination, channels and alpha alike: such pixels
    // need no test of their own.
    const __m128i alphaBits = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    __m128i* at = reinterpret_cast<__m128i*>(d);
    const __m128i dv = _mm_loadu_si128(at);
    const __m128i dLo = _mm_unpacklo_epi8(dv, zero), dHi = _mm_unpackhi_epi8(dv, zero);
    const __m128i aLo = AlphaLanes(sLo), aHi = AlphaLanes(sHi);
    __m128i outLo = BlendLanes(dLo, sLo, aLo), outHi = BlendLanes(dHi, sHi, aHi);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dv, opaque), opaque)) == 0xFFFF) {
        // Over an opaque destination the new alpha is 255.
        _mm_storeu_si128(at, _mm_or_si128(_mm_packus_epi16(outLo, outHi), opaque));
        return true;
    }
    outLo = _mm_or_si128(_mm_andnot_si128(alphaBits, outLo), _mm_and_si128(alphaBits, NewAlpha(dLo, aLo)));
    outHi = _mm_or_si128(_mm_andnot_si128(alphaBits, outHi), _mm_and_si128(alphaBits, NewAlpha(dHi, aHi)));
    _mm_storeu_si128(at, _mm_packus_epi16(outLo, outHi));
    return true;
}

// Four cells summed and blended at a time without passing through memory. Enlarging and
// mild shrinking take one pair per cell, which is unrolled.
template <int Pairs, bool Contiguous>
void FilteredCells(uint32_t* d, const uint16_t* partial, const FilterColumns& columns, int width) {
    const int32_t* index = columns.index;
    const uint16_t* weight = columns.weight;
    const int pairs = columns.pairsPerCell;
    uint32_t cells[16];
    int i = 0;
    for (; i + 4 <= width; i += 4) {
        const __m128i c[4] = {ColumnSum16<Pairs, Contiguous>(partial, index, weight, pairs),
                              ColumnSum16<Pairs, Contiguous>(partial, index, weight, pairs),
                              ColumnSum16<Pairs, Contiguous>(partial, index, weight, pairs),
                              ColumnSum16<Pairs, Contiguous>(partial, index, weight, pairs)};
        if (BlendFour(d + i, c[0], c[1], c[2], c[3], columns.bounded)) continue;
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + size_t(k) * 4), c[k]);
            d[i + k] = BlendSumPixel(d[i + k], cells + size_t(k) * 4);
        }
    }
    FilteredPixels16(d, partial, columns, i, width);
}

void FilteredRow16(uint32_t* d, const uint16_t* partial, const FilterColumns& columns, int width) {
    if (columns.pairsPerCell == 1 && columns.contiguous) return FilteredCells<1, true>(d, partial, columns, width);
    FilteredCells<0, false>(d, partial, columns, width);
}

constexpr StretchRowKernels SSE2_ROWS{"sse2", NearestOver, Accumulate16, FilteredRow16};

}  // namespace

const StretchRowKernels* Sse2StretchRows() { return &SSE2_ROWS; }

#else

const StretchRowKernels* Sse2StretchRows() { return nullptr; }

#endif

}  // namespace Orvo
