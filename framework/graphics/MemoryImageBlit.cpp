// MemoryImageBlit.cpp - the plain software blit of one memory image onto another, in
// the normal and the additive draw mode. The caller has clipped the area to both images.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelBlend.h"
#include "platform/DebugOutput.h"

namespace Orvo {

namespace {

// How a blitter reads its source: 32-bit pixels, or palette indices through the colour
// table. Both give rows indexed from the blit's first source column.
struct ArgbSource {
    const uint32_t* bits;
    size_t stride;

    struct Row {
        const uint32_t* p;
        uint32_t operator[](int i) const { return p[i]; }
        void CopyTo(uint32_t* d, int i, int n) const { std::memcpy(d + i, p + i, size_t(n) * sizeof(uint32_t)); }
    };
    Row RowAt(int x, int y) const { return Row{bits + size_t(y) * stride + size_t(x)}; }
};

struct PaletteSource {
    const uint8_t* indices;
    const uint32_t* colors;
    size_t stride;

    struct Row {
        const uint8_t* p;
        const uint32_t* colors;
        uint32_t operator[](int i) const { return colors[p[i]]; }
        void CopyTo(uint32_t* d, int i, int n) const {
            for (int k = i; k < i + n; ++k) d[k] = colors[p[k]];
        }
    };
    Row RowAt(int x, int y) const { return Row{indices + size_t(y) * stride + size_t(x), colors}; }
};

// The additive blit with the white tint, four pixels at a time: each colour channel gets
// the source channel (scaled by the source's alpha, (s * a) >> 8, when it has partial
// alpha) added with saturation at 255, which is what the saturate table min(i, 255)
// gives; the destination's alpha stays. It returns how many leading pixels it did; the
// caller does the rest one by one. A palette source, and a row that overlaps its own
// destination (a blit of an image onto itself), go one by one from the start.
template <typename Row>
int AddWhiteGroups(const Row&, uint32_t*, int, bool) {
    return 0;
}

int AddWhiteGroups(const ArgbSource::Row& s, uint32_t* d, int width, bool sourceAlpha) {
    int i = 0;
#if defined(__SSE2__)
    if (!(s.p + width <= d || d + width <= s.p)) return 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= width; i += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.p + i));
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i add = sp;
        if (sourceAlpha) {
            __m128i low = _mm_unpacklo_epi8(sp, zero);
            __m128i high = _mm_unpackhi_epi8(sp, zero);
            const __m128i lowAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(low, 0xFF), 0xFF);
            const __m128i highAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(high, 0xFF), 0xFF);
            low = _mm_srli_epi16(_mm_mullo_epi16(low, lowAlpha), 8);
            high = _mm_srli_epi16(_mm_mullo_epi16(high, highAlpha), 8);
            add = _mm_packus_epi16(low, high);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(dp, _mm_and_si128(add, colourMask)));
    }
#else
    (void)s;
    (void)d;
    (void)width;
    (void)sourceAlpha;
#endif
    return i;
}

// The blend of the run-length path: the destination is opaque, so na is 255 and f is a.
inline uint32_t BlendOverOpaque(uint32_t d, uint32_t s, uint32_t a) {
    return 0xFF000000 | (((((d & 0x00FF00FF) * (256 - a)) >> 8) + (((s & 0x00FF00FF) * a) >> 8)) & 0x00FF00FF) |
           (((((d & 0x0000FF00) * (256 - a)) >> 8) + (((s & 0x0000FF00) * a) >> 8)) & 0x0000FF00);
}

// The per-pixel over blend of blits: each weighted term is shifted before the sum.
inline uint32_t BlendShiftFirst(uint32_t d, uint32_t s, const OverWeights& w) {
    return (w.na << 24) | (((((d & 0x00FF00FF) * w.m) >> 8) + (((s & 0x00FF00FF) * w.f) >> 8)) & 0x00FF00FF) |
           (((((d & 0x0000FF00) * w.m) >> 8) + (((s & 0x0000FF00) * w.f) >> 8)) & 0x0000FF00);
}

}  // namespace

void MemoryImage::Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    source->mDrawn = true;
    ORVO_ASSERT((color.mRed >= 0) && (color.mRed <= 255), "(theColor.mRed >= 0) && (theColor.mRed <= 255)");
    ORVO_ASSERT((color.mGreen >= 0) && (color.mGreen <= 255), "(theColor.mGreen >= 0) && (theColor.mGreen <= 255)");
    ORVO_ASSERT((color.mBlue >= 0) && (color.mBlue <= 255), "(theColor.mBlue >= 0) && (theColor.mBlue <= 255)");
    ORVO_ASSERT((color.mAlpha >= 0) && (color.mAlpha <= 255), "(theColor.mAlpha >= 0) && (theColor.mAlpha <= 255)");
    if (drawMode != DRAW_MODE_NORMAL && drawMode != DRAW_MODE_ADDITIVE) return;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (!src) return;
    // Out-of-range channels were reported above; the blend tables are only ever indexed
    // with channels in range.
    const Color tint(int(ClampChannel(color.mRed)), int(ClampChannel(color.mGreen)), int(ClampChannel(color.mBlue)),
                     int(ClampChannel(color.mAlpha)));
    // The destination first: when the source is this image, its pixels are then the bits.
    if (GetBits() == nullptr) return;
    const bool normal = drawMode == DRAW_MODE_NORMAL;
    if (src->mPaletteColors && src->mPaletteIndices) {
        const PaletteSource pixels{src->mPaletteIndices, src->mPaletteColors, size_t(src->mWidth)};
        if (normal) BlitNormal(*src, pixels, x, y, srcRect, tint);
        else BlitAdditive(*src, pixels, x, y, srcRect, tint);
    } else {
        const uint32_t* bits = src->GetBits();
        if (bits == nullptr) return;
        const ArgbSource pixels{bits, size_t(src->mWidth)};
        if (normal) BlitNormal(*src, pixels, x, y, srcRect, tint);
        else BlitAdditive(*src, pixels, x, y, srcRect, tint);
    }
    BitsChanged();
}

void MemoryImage::BlitAtFloat(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                              const Color& color, int drawMode) {
    source->mDrawn = true;
    BlitRotated(source, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

template <typename Source>
void MemoryImage::BlitNormal(const MemoryImage& source, const Source& pixels, int x, int y, const Rect& srcRect,
                             const Color& color) {
    source.mDrawn = true;
    uint32_t* bits = mBits;
    const size_t stride = size_t(mWidth);
    const int width = srcRect.mWidth;
    const bool white = color == Color::White;

    if (white && !mHasAlpha && !mHasTrans) {
        const uint8_t* runs = const_cast<MemoryImage&>(source).GetRLAlphaData();
        for (int row = 0; row < srcRect.mHeight; ++row) {
            const auto s = pixels.RowAt(srcRect.mX, srcRect.mY + row);
            const uint8_t* run = runs + size_t(srcRect.mY + row) * size_t(source.mWidth) + size_t(srcRect.mX);
            uint32_t* d = bits + size_t(y + row) * stride + size_t(x);
            int i = 0;
            while (i < width) {
                int n = run[i];
                if (n > width - i) n = width - i;
                if (n < 1) n = 1;
                const uint32_t alpha = s[i] >> 24;
                if (alpha == 255) {
                    s.CopyTo(d, i, n);
                } else if (alpha != 0) {
                    for (int k = i; k < i + n; ++k) {
                        const uint32_t sp = s[k];
                        d[k] = BlendOverOpaque(d[k], sp, sp >> 24);
                    }
                }
                i += n;
            }
        }
        return;
    }

    if (white) {
        for (int row = 0; row < srcRect.mHeight; ++row) {
            const auto s = pixels.RowAt(srcRect.mX, srcRect.mY + row);
            uint32_t* d = bits + size_t(y + row) * stride + size_t(x);
            for (int i = 0; i < width; ++i) {
                const uint32_t sp = s[i];
                const uint32_t sa = sp >> 24;
                if (sa == 0) continue;
                // An opaque pixel is the source itself, as in the run-length path; the
                // blend with a = 255 would darken it by one step.
                if (sa == 255) {
                    d[i] = sp;
                    continue;
                }
                d[i] = BlendShiftFirst(d[i], sp, OverBlendWeights(sa, d[i] >> 24));
            }
        }
        return;
    }

    const uint32_t cr = uint32_t(color.mRed), cg = uint32_t(color.mGreen), cb = uint32_t(color.mBlue);
    const uint32_t ca = uint32_t(color.mAlpha);
    const bool gray = cr == cg && cg == cb;
    for (int row = 0; row < srcRect.mHeight; ++row) {
        const auto s = pixels.RowAt(srcRect.mX, srcRect.mY + row);
        uint32_t* d = bits + size_t(y + row) * stride + size_t(x);
        for (int i = 0; i < width; ++i) {
            const uint32_t sp = s[i];
            const uint32_t a = ((sp >> 24) * ca) / 255;
            if (a == 0) continue;
            const uint32_t dp = d[i];
            const OverWeights w = OverBlendWeights(a, dp >> 24);
            if (gray) {
                d[i] = (w.na << 24) |
                       (((((dp & 0x00FF00FF) * w.m) >> 8) + (((((sp & 0x00FF00FF) * cr) >> 8) & 0x00FF00FF) * w.f >> 8)) &
                        0x00FF00FF) |
                       (((((dp & 0x0000FF00) * w.m) >> 8) + (((sp & 0x0000FF00) * cr * w.f) >> 16)) & 0x0000FF00);
            } else {
                const uint32_t blue = ((((dp & 0xFF) * w.m) >> 8) + (((sp & 0xFF) * w.f * cb) >> 16)) & 0xFF;
                const uint32_t green = ((((dp & 0xFF00) * w.m) >> 8) + (((sp & 0xFF00) * w.f * cg) >> 16)) & 0xFF00;
                const uint32_t red =
                    ((((dp & 0xFF0000) * w.m) >> 8) + (((((sp & 0xFF0000) * w.f) >> 8) * cr) >> 8)) & 0xFF0000;
                d[i] = (w.na << 24) | red | green | blue;
            }
        }
    }
}

template <typename Source>
void MemoryImage::BlitAdditive(const MemoryImage& source, const Source& pixels, int x, int y, const Rect& srcRect,
                               const Color& color) {
    source.mDrawn = true;
    uint32_t* bits = mBits;
    const size_t stride = size_t(mWidth);
    const int width = srcRect.mWidth;
    const uint8_t* t = SaturateTable();
    const bool white = color == Color::White;
    const bool sourceAlpha = source.mHasAlpha;
    const uint32_t ca = uint32_t(color.mAlpha);
    const uint32_t kr = (uint32_t(color.mRed) * ca) / 255;
    const uint32_t kg = (uint32_t(color.mGreen) * ca) / 255;
    const uint32_t kb = (uint32_t(color.mBlue) * ca) / 255;

    for (int row = 0; row < srcRect.mHeight; ++row) {
        const auto s = pixels.RowAt(srcRect.mX, srcRect.mY + row);
        uint32_t* d = bits + size_t(y + row) * stride + size_t(x);
        if (white && !sourceAlpha) {
            for (int i = AddWhiteGroups(s, d, width, false); i < width; ++i) {
                const uint32_t sp = s[i], dp = d[i];
                d[i] = (dp & 0xFF000000) | (uint32_t(t[((dp & 0xFF0000) + (sp & 0xFF0000)) >> 16]) << 16) |
                       (uint32_t(t[((dp & 0xFF00) + (sp & 0xFF00)) >> 8]) << 8) | t[(dp & 0xFF) + (sp & 0xFF)];
            }
        } else if (white) {
            for (int i = AddWhiteGroups(s, d, width, true); i < width; ++i) {
                const uint32_t sp = s[i], dp = d[i], sa = sp >> 24;
                d[i] = (dp & 0xFF000000) | (uint32_t(t[((dp & 0xFF0000) + (((sp & 0xFF0000) * sa) >> 8)) >> 16]) << 16) |
                       (uint32_t(t[((dp & 0xFF00) + (((sp & 0xFF00) * sa) >> 8)) >> 8]) << 8) |
                       t[(((sp & 0xFF) * sa) >> 8) + (dp & 0xFF)];
            }
        } else if (!sourceAlpha) {
            for (int i = 0; i < width; ++i) {
                const uint32_t sp = s[i], dp = d[i];
                d[i] = (dp & 0xFF000000) | (uint32_t(t[((dp & 0xFF0000) + (((sp & 0xFF0000) * kr) >> 8)) >> 16]) << 16) |
                       (uint32_t(t[((dp & 0xFF00) + (((sp & 0xFF00) * kg) >> 8)) >> 8]) << 8) |
                       t[(((sp & 0xFF) * kb) >> 8) + (dp & 0xFF)];
            }
        } else {
            for (int i = 0; i < width; ++i) {
                const uint32_t sp = s[i], dp = d[i], sa = sp >> 24;
                d[i] = (dp & 0xFF000000) |
                       (uint32_t(t[((dp & 0xFF0000) + (((((sp & 0xFF0000) * kr) >> 8) * sa) >> 8)) >> 16]) << 16) |
                       (uint32_t(t[((dp & 0xFF00) + (((((sp & 0xFF00) * kg) >> 8) * sa) >> 8)) >> 8]) << 8) |
                       t[(((((sp & 0xFF) * kb) >> 8) * sa) >> 8) + (dp & 0xFF)];
            }
        }
    }
}

}  // namespace Orvo
