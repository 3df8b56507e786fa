// SWTriScan.h - the scan conversion every draw function shares: sorts the corners by
// height, sets up edges and gradients in 16.16 fixed point and walks the covered pixels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Orvo::SWTriScan {

// The corners as one draw function carries them: position plus N interpolated values.
template <int N>
struct Corner {
    int32_t x;
    int32_t y;
    int32_t value[N > 0 ? N : 1];
};

// 32-bit wrapping addition: running values are stepped modulo 2^32.
inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The smallest whole number not below a 16.16 value.
inline int64_t Ceil(int64_t value) { return (value + 0xFFFF) >> 16; }

// 1/d in 32.32 for a 16.16 d (never 0 where it is taken).
inline int64_t Reciprocal(int64_t d) { return (int64_t(1) << 48) / d; }

// delta / d in 16.16, given d's reciprocal. The product is formed in 128 bits: a sliver's
// steep edge may not fit 64, and its step then wraps in 32 bits instead of being undefined.
inline int32_t Gradient(int64_t delta, int64_t reciprocal) {
    return int32_t(uint32_t(uint64_t((__int128(delta) * reciprocal) >> 32)));
}

// g * s in 16.16, low 32 bits.
inline int32_t Step(int64_t g, int64_t s) { return int32_t(uint32_t(uint64_t((__int128(g) * s) >> 16))); }

// Walks the triangle and calls shader(pixel, values) for each covered pixel, rows from
// top to bottom and each row left to right, where values holds the N interpolants at
// that pixel. Pixel (X, Y) lies at pixels + Y * stride + X. Top and left edges are
// inside, bottom and right edges outside. Every span is also kept inside the corners'
// bounding columns, so that a sliver whose edge step wraps writes nothing beyond them.
template <int N, typename Pixel, typename Shader>
void Walk(const Corner<N> (&corners)[3], Pixel* pixels, ptrdiff_t stride, Shader& shader) {
    const Corner<N>* p0 = &corners[0];
    const Corner<N>* p1 = &corners[1];
    const Corner<N>* p2 = &corners[2];
    if (p0->y > p1->y) std::swap(p0, p1);
    if (p1->y > p2->y) std::swap(p1, p2);
    if (p0->y > p1->y) std::swap(p0, p1);
    const Corner<N>& top = *p0;
    const Corner<N>& mid = *p1;
    const Corner<N>& bottom = *p2;

    const int64_t yTop = Ceil(top.y);
    const int64_t yMid = Ceil(mid.y);
    const int64_t yBottom = Ceil(bottom.y);
    if (yTop == yBottom) return;

    // Long edge, top to bottom.
    const int64_t longRecip = Reciprocal(int64_t(bottom.y) - top.y);
    const int32_t dxLong = Gradient(int64_t(bottom.x) - top.x, longRecip);
    int32_t dLong[N > 0 ? N : 1];
    for (int k = 0; k < N; ++k) dLong[k] = Gradient(int64_t(bottom.value[k]) - top.value[k], longRecip);

    // The long edge's x at the middle corner's height; equal to the corner's x means no area.
    const int64_t midHeight = int64_t(mid.y) - top.y;
    const int32_t xSplit = Add(Step(dxLong, midHeight), top.x);
    if (xSplit == mid.x) return;

    const int64_t pre = (yTop << 16) - top.y;
    int32_t xLong = Add(Step(dxLong, pre), top.x);
    int32_t valueLong[N > 0 ? N : 1];
    for (int k = 0; k < N; ++k) valueLong[k] = Add(Step(dLong[k], pre), top.value[k]);

    // Per-pixel gradients, measured across the middle corner's row.
    int32_t dPixel[N > 0 ? N : 1];
    if constexpr (N > 0) {
        const int64_t widthRecip = Reciprocal(int64_t(mid.x) - xSplit);
        for (int k = 0; k < N; ++k) {
            const int64_t onLong = int64_t(top.value[k]) + int64_t((__int128(midHeight) * dLong[k]) >> 16);
            dPixel[k] = Gradient(int64_t(mid.value[k]) - onLong, widthRecip);
        }
    }
    const bool longIsLeft = xSplit < mid.x;

    const int64_t boundLeft = std::min({top.x, mid.x, bottom.x});
    const int64_t boundRight = std::max({top.x, mid.x, bottom.x});
    const int64_t firstColumn = Ceil(boundLeft);
    const int64_t endColumn = Ceil(boundRight);

    Pixel* row = pixels + yTop * stride;
    auto walkRows = [&](int64_t rows, int32_t xShort, int32_t dxShort) {
        for (; rows > 0; --rows) {
            const int64_t left = longIsLeft ? xLong : xShort;
            const int64_t right = longIsLeft ? xShort : xLong;
            const int64_t startColumn = std::max(Ceil(left), firstColumn);
            const int64_t stopColumn = std::min(Ceil(right), endColumn);
            if (stopColumn > startColumn) {
                int32_t value[N > 0 ? N : 1];
                const int64_t prestep = (startColumn << 16) - xLong;
                for (int k = 0; k < N; ++k) value[k] = Add(Step(dPixel[k], prestep), valueLong[k]);
                Pixel* pixel = row + startColumn;
                for (int64_t n = stopColumn - startColumn; n > 0; --n) {
                    shader(pixel, value);
                    ++pixel;
                    for (int k = 0; k < N; ++k) value[k] = Add(value[k], dPixel[k]);
                }
            }
            xLong = Add(xLong, dxLong);
            xShort = Add(xShort, dxShort);
            for (int k = 0; k < N; ++k) valueLong[k] = Add(valueLong[k], dLong[k]);
            row += stride;
        }
    };

    if (yMid > yTop) {
        const int32_t dxShort = Gradient(int64_t(mid.x) - top.x, Reciprocal(midHeight));
        walkRows(yMid - yTop, Add(Step(dxShort, pre), top.x), dxShort);
    }
    if (yBottom > yMid) {
        const int32_t dxShort = Gradient(int64_t(bottom.x) - mid.x, Reciprocal(int64_t(bottom.y) - mid.y));
        const int64_t preMid = (yMid << 16) - mid.y;
        walkRows(yBottom - yMid, Add(Step(dxShort, preMid), mid.x), dxShort);
    }
}

}  // namespace Orvo::SWTriScan
