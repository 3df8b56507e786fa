// MemoryImageStretch.cpp - stretched blits of MemoryImage: clipping of the destination
// and source rectangles, and the nearest-pixel (fast) stretch. The filtered stretch
// lives in MemoryImageSlowStretch.cpp.
#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/MemoryImageSource.h"

namespace Orvo {

namespace {

bool ClipStretch(const Rect& srcRect, const Rect& clip, const Rect& destRect, DoubleRect* srcOut, Rect* destOut,
                 bool mirrored) {
    if (destRect.mWidth <= 0 || destRect.mHeight <= 0) return false;
    *destOut = destRect.Intersection(clip);
    const double sx = double(srcRect.mWidth) / destRect.mWidth;
    const double sy = double(srcRect.mHeight) / destRect.mHeight;
    const double leftCut = double(destOut->mX) - destRect.mX;
    // Mirrored, the part cut away on the right of the destination comes from the left
    // of the source.
    const double srcX = mirrored
        ? srcRect.mX + ((double(destRect.mWidth) - destOut->mWidth) - leftCut) * sx
        : srcRect.mX + leftCut * sx;
    *srcOut = DoubleRect(srcX, srcRect.mY + (double(destOut->mY) - destRect.mY) * sy,
                         srcRect.mWidth + (double(destOut->mWidth) - destRect.mWidth) * sx,
                         srcRect.mHeight + (double(destOut->mHeight) - destRect.mHeight) * sy);
    return srcOut->mWidth > 0 && srcOut->mHeight > 0;
}


// One source pixel over one destination pixel, the nearest stretch's blend.
inline uint32_t NearestOver(uint32_t d, uint32_t s) {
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

void NearestRowScalar(const uint32_t* srcRow, const int* columns, uint32_t* d, int count) {
    for (int i = 0; i < count; ++i) d[i] = NearestOver(d[i], srcRow[columns[i]]);
}

#if defined(__SSE2__)
// Four source pixels over four opaque destination pixels, each lane the scalar blend:
// f = sa, m = 256 - f. Red and blue share a word (16-bit lanes), green has its own; blue
// floors its two products apart, green and red floor their sum (their masks keep the
// products' low bits until the final mask). A transparent source pixel gives f = 0 and
// leaves its destination pixel as it was.
inline __m128i NearestOverOpaque4(__m128i d, __m128i s) {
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
inline __m128i GatherFour(const uint32_t* srcRow, const int* c) {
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
#endif

// Groups of four: over an all-opaque destination the group is blended at once, all
// transparent sources are skipped, otherwise pixel by pixel.
void NearestRow(const uint32_t* srcRow, const int* columns, uint32_t* d, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        const __m128i s = GatherFour(srcRow, columns + i);
        __m128i* at = reinterpret_cast<__m128i*>(d + i);
        const __m128i dv = _mm_loadu_si128(at);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dv, opaque), opaque)) == 0xFFFF) {
            _mm_storeu_si128(at, NearestOverOpaque4(dv, s));
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero)) == 0xFFFF) continue;
        uint32_t sources[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sources), s);
        for (int k = 0; k < 4; ++k) d[i + k] = NearestOver(d[i + k], sources[k]);
    }
#endif
    NearestRowScalar(srcRow, columns + i, d + i, count - i);
}

}  // namespace

bool MemoryImage::ClipStretchRects(const Rect& srcRect, const Rect& clip, const Rect& destRect, DoubleRect* srcOut,
                                   Rect* destOut) {
    return ClipStretch(srcRect, clip, destRect, srcOut, destOut, false);
}

bool MemoryImage::ClipStretchRectsMirrored(const Rect& srcRect, const Rect& clip, const Rect& destRect,
                                           DoubleRect* srcOut, Rect* destOut) {
    return ClipStretch(srcRect, clip, destRect, srcOut, destOut, true);
}

void MemoryImage::BlitStretched(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                const Color& color, int drawMode, bool fastStretch) {
    source->mDrawn = true;
    // A source reaching outside the image is refused rather than read past its pixels.
    if (!SourceRectInside(srcRect, source->mWidth, source->mHeight)) return;
    DoubleRect srcOut;
    Rect destOut;
    const Rect destClip = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    if (!ClipStretchRects(srcRect, destClip, destRect, &srcOut, &destOut)) return;
    if (fastStretch) {
        FastStretchBlit(source, destOut, srcOut, color, drawMode);
    } else {
        SlowStretchBlit(source, destOut, srcOut, color, drawMode);
    }
}

// Nearest-pixel stretch. Only an untinted draw is done: a tinted fast stretch draws
// nothing, and the draw mode plays no part, so an additive fast stretch is a normal one.
void MemoryImage::FastStretchBlit(Image* source, const Rect& destRect, const DoubleRect& srcRect, const Color& color,
                                  int) {
    source->mDrawn = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    const Rect dest = destRect.Intersection(Rect(0, 0, mWidth, mHeight));
    if (src != nullptr && color == Color::White && dest.mWidth > 0 && dest.mHeight > 0 && src->mWidth > 0 &&
        src->mHeight > 0) {
        const uint32_t* srcBits = src->GetBits();
        uint32_t* destBits = GetBits();
        if (srcBits == nullptr || destBits == nullptr) return;
        const double dx = srcRect.mWidth / destRect.mWidth;
        const double dy = srcRect.mHeight / destRect.mHeight;
        const int offX = dest.mX - destRect.mX;
        const int offY = dest.mY - destRect.mY;
        // The source column of each destination column is the same on every row: it is
        // worked out once, with the same expression.
        std::vector<int> columns(size_t(dest.mWidth));
        for (int i = 0; i < dest.mWidth; ++i) {
            columns[size_t(i)] = std::clamp(int(srcRect.mX + (i + offX) * dx), 0, src->mWidth - 1);
        }
        // Drawn onto itself, a row may read pixels it has already written; pixel by pixel
        // keeps that order.
        const bool onItself = srcBits == destBits;
        for (int j = 0; j < dest.mHeight; ++j) {
            // Sample positions are kept inside the source even where rounding of the
            // steps would land on the pixel just past its edge.
            const int sy = std::clamp(int(srcRect.mY + (j + offY) * dy), 0, src->mHeight - 1);
            const uint32_t* srcRow = srcBits + int64_t(sy) * src->mWidth;
            uint32_t* d = destBits + int64_t(dest.mY + j) * mWidth + dest.mX;
            if (onItself) {
                NearestRowScalar(srcRow, columns.data(), d, dest.mWidth);
            } else {
                NearestRow(srcRow, columns.data(), d, dest.mWidth);
            }
        }
    }
    BitsChanged();
}

}  // namespace Orvo
