// StretchRowKernels.h - the row loops of the memory image's stretches: a scalar set that
// is the reference for every formula, and vector sets that compute the same integers lane
// by lane, the widest one this processor runs chosen once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace Orvo {

// The column plan of one destination row of the filtered stretch: each cell sums the same
// number of pairs of partial-sum columns, each pair two column numbers and eight 16-bit
// weights (the first column's four times, then the second's).
struct FilterColumns {
    const int32_t* index;    // two per pair, pairsPerCell pairs a cell
    const uint16_t* weight;  // eight per pair
    int pairsPerCell;
    bool contiguous;  // every pair names two neighbouring columns
    bool bounded;     // every cell's sums stay below 2^24
};

struct StretchRowKernels {
    const char* name;
    // One destination row of the nearest stretch: d[i] gets srcRow[columns[i]] laid over
    // it by NearestOverPixel, for i below count. The row and the destination never share
    // memory; every column lies inside the source row.
    void (*nearestOver)(uint32_t* d, const uint32_t* srcRow, const int* columns, int count);
    // The filtered stretch's partial sums in 16-bit lanes, four a pixel (blue, green, red,
    // alpha): sums[i] (fresh: =, else +=) first[i] x firstWeight + second[i] x
    // secondWeight per channel, over width pixels; second may be null. The caller keeps
    // every lane within 255 x 256.
    void (*accumulate16)(uint16_t* sums, const uint32_t* first, uint32_t firstWeight, const uint32_t* second,
                         uint32_t secondWeight, int width, bool fresh);
    // One destination row of the filtered stretch: each of width cells sums its pairs of
    // partial-sum columns times their weights in 32 bits (wrapping), and BlendSumPixel lays
    // the sums over d.
    void (*filteredRow16)(uint32_t* d, const uint16_t* partial, const FilterColumns& columns, int width);
};

// The scalar reference.
const StretchRowKernels& ScalarStretchRows();
// The vector sets; nullptr where this build or this processor has none.
const StretchRowKernels* Sse2StretchRows();
const StretchRowKernels* Avx2StretchRows();
// The widest set this processor runs.
const StretchRowKernels& ActiveStretchRows();

// ---- the per-pixel formulas, shared by the scalar set and the tails of the vector sets

// One source pixel over one destination pixel, the nearest stretch's blend.
inline uint32_t NearestOverPixel(uint32_t d, uint32_t s) {
    const uint32_t sa = s >> 24;
    if (sa == 0) return d;
    const uint32_t da = d >> 24;
    // Over an opaque destination the weights need no division: na is 255 and f is sa.
    const uint32_t na = da == 255 ? 255 : ((255 - da) * sa) / 255 + da;
    const uint32_t f = da == 255 ? sa : (sa * 255) / na;
    const uint32_t m = 256 - f;
    uint32_t out = na << 24;
    for (uint32_t mask : {0xFFu, 0xFF00u, 0xFF0000u}) {
        out |= ((((d & mask) * m) >> 8) + (((s & mask) * f) >> 8)) & mask;
    }
    return out;
}

inline void NearestOverPixels(uint32_t* d, const uint32_t* srcRow, const int* columns, int count) {
    for (int i = 0; i < count; ++i) d[i] = NearestOverPixel(d[i], srcRow[columns[i]]);
}

// The filtered stretch's blend of one cell's sums (blue, green, red, alpha; the top 16
// bits count). Straight (not premultiplied) colour sums: transparent neighbours darken
// edges by their colour.
inline uint32_t BlendSumPixel(uint32_t d, const uint32_t* cell) {
    const uint32_t B = cell[0] >> 16, G = cell[1] >> 16, R = cell[2] >> 16, A = cell[3] >> 16;
    if (A == 0) return d;
    const uint32_t da = d >> 24;
    const uint32_t na = ((255 - da) * A) / 255 + da;
    const uint32_t m = 256 - A;
    const uint32_t r = ((((d & 0xFF0000) * m) >> 8) & 0xFF0000) + (((R * A) >> 8) << 16);
    const uint32_t g = ((((d & 0xFF00) * m) >> 8) & 0xFF00) + (((G * A) >> 8) << 8);
    const uint32_t b = ((((d & 0xFF) * m) >> 8) & 0xFF) + ((B * A) >> 8);
    return (na << 24) | r | g | b;
}

inline void AccumulatePixels16(uint16_t* sums, const uint32_t* first, uint32_t firstWeight, const uint32_t* second,
                               uint32_t secondWeight, int begin, int width, bool fresh) {
    for (int i = begin; i < width; ++i) {
        const uint32_t p1 = first[i], p2 = second != nullptr ? second[i] : 0;
        uint16_t* cell = sums + size_t(i) * 4;
        for (int c = 0; c < 4; ++c) {
            const uint32_t add = ((p1 >> (8 * c)) & 0xFF) * firstWeight + ((p2 >> (8 * c)) & 0xFF) * secondWeight;
            cell[c] = uint16_t(fresh ? add : cell[c] + add);
        }
    }
}

// Cells begin .. width - 1 of a filtered row, one at a time.
inline void FilteredPixels16(uint32_t* d, const uint16_t* partial, const FilterColumns& columns, int begin, int width) {
    const int entries = columns.pairsPerCell * 2;
    for (int k = begin; k < width; ++k) {
        const int32_t* index = columns.index + size_t(k) * size_t(entries);
        const uint16_t* weight = columns.weight + size_t(k) * size_t(entries) * 4;
        uint32_t acc[4] = {0, 0, 0, 0};
        for (int e = 0; e < entries; ++e) {
            const uint16_t* u = partial + size_t(index[e]) * 4;
            for (int c = 0; c < 4; ++c) acc[c] += uint32_t(u[c]) * weight[e * 4];
        }
        d[k] = BlendSumPixel(d[k], acc);
    }
}

}  // namespace Orvo
