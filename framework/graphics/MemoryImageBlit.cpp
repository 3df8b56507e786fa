// MemoryImageBlit.cpp - the plain software blit of one memory image onto another, in
// the normal and the additive draw mode. The caller has clipped the area to both images.
// Rows of 32-bit pixels go through the row kernels; palette rows, and rows that overlap
// their own destination, go one by one here.
#include <cstring>
#include <typeinfo>

#include "framework/graphics/BlitRowKernels.h"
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
        // An image blitted onto itself may copy a row onto part of itself.
        void CopyTo(uint32_t* d, int i, int n) const { std::memmove(d + i, p + i, size_t(n) * sizeof(uint32_t)); }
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

// Walks the rows of a blit: oneByOne(sourceRow, destRow, row) for each, in order.
template <typename Source, typename Kernel, typename OneByOne>
void EachRow(const Source& pixels, uint32_t* dest, size_t destStride, bool, const Rect& srcRect, const Kernel&,
             const OneByOne& oneByOne) {
    for (int row = 0; row < srcRect.mHeight; ++row) {
        oneByOne(pixels.RowAt(srcRect.mX, srcRect.mY + row), dest + size_t(row) * destStride, row);
    }
}

// 32-bit source pixels go to the row kernels, all rows in one call when the source is
// another image. An image blitted onto itself goes row by row: a row that shares memory
// with its destination is done one by one, in the order the formulas read it, since the
// kernels read ahead of what they write.
template <typename Kernel, typename OneByOne>
void EachRow(const ArgbSource& pixels, uint32_t* dest, size_t destStride, bool sameImage, const Rect& srcRect,
             const Kernel& kernel, const OneByOne& oneByOne) {
    const int width = srcRect.mWidth;
    if (!sameImage) {
        kernel(PixelRows{dest, destStride, pixels.RowAt(srcRect.mX, srcRect.mY).p, pixels.stride, width, srcRect.mHeight});
        return;
    }
    for (int row = 0; row < srcRect.mHeight; ++row) {
        const ArgbSource::Row s = pixels.RowAt(srcRect.mX, srcRect.mY + row);
        uint32_t* d = dest + size_t(row) * destStride;
        if (s.p + width <= d || d + width <= s.p) {
            kernel(PixelRows{d, destStride, s.p, pixels.stride, width, 1});
        } else {
            oneByOne(s, d, row);
        }
    }
}

// One row of the run-length path: runs of clear pixels are skipped, opaque runs copied,
// other runs blended pixel by pixel.
template <typename Row>
void OverOpaqueRuns(const Row& s, uint32_t* d, const uint8_t* run, int width) {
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

// One row of the white additive blit through the saturate table, pixel by pixel.
template <typename Row>
void AddWhiteInOrder(const Row& s, uint32_t* d, int width, bool sourceAlpha, const uint8_t* t) {
    for (int i = 0; i < width; ++i) {
        const uint32_t sp = s[i], dp = d[i];
        if (!sourceAlpha) {
            d[i] = (dp & 0xFF000000) | (uint32_t(t[((dp & 0xFF0000) + (sp & 0xFF0000)) >> 16]) << 16) |
                   (uint32_t(t[((dp & 0xFF00) + (sp & 0xFF00)) >> 8]) << 8) | t[(dp & 0xFF) + (sp & 0xFF)];
            continue;
        }
        const uint32_t sa = sp >> 24;
        d[i] = (dp & 0xFF000000) | (uint32_t(t[((dp & 0xFF0000) + (((sp & 0xFF0000) * sa) >> 8)) >> 16]) << 16) |
               (uint32_t(t[((dp & 0xFF00) + (((sp & 0xFF00) * sa) >> 8)) >> 8]) << 8) |
               t[(((sp & 0xFF) * sa) >> 8) + (dp & 0xFF)];
    }
}

}  // namespace

void MemoryImage::Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    source->mDrawn = true;
    ORVO_ASSERT((color.mRed >= 0) && (color.mRed <= 255), "(theColor.mRed >= 0) && (theColor.mRed <= 255)");
    ORVO_ASSERT((color.mGreen >= 0) && (color.mGreen <= 255), "(theColor.mGreen >= 0) && (theColor.mGreen <= 255)");
    ORVO_ASSERT((color.mBlue >= 0) && (color.mBlue <= 255), "(theColor.mBlue >= 0) && (theColor.mBlue <= 255)");
    ORVO_ASSERT((color.mAlpha >= 0) && (color.mAlpha <= 255), "(theColor.mAlpha >= 0) && (theColor.mAlpha <= 255)");
    if (drawMode != DRAW_MODE_NORMAL && drawMode != DRAW_MODE_ADDITIVE) return;
    // Most sources are plain memory images, told by their type alone; anything else is
    // looked up through the class tree.
    MemoryImage* src =
        typeid(*source) == typeid(MemoryImage) ? static_cast<MemoryImage*>(source) : dynamic_cast<MemoryImage*>(source);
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
    const BlitRowKernels& kernels = ActiveBlitRows();
    uint32_t* dest = bits + size_t(y) * stride + size_t(x);
    const bool sameImage = &source == this;

    if (white && !mHasAlpha && !mHasTrans) {
        const uint8_t* runs = const_cast<MemoryImage&>(source).GetRLAlphaData();
        const size_t runStride = size_t(source.mWidth);
        // A source whose flags were taken from its pixels and that has neither clear nor
        // partial pixels is one opaque run: a copy.
        const bool opaque = !source.mAlphaFlagsForced && !source.mHasAlpha && !source.mHasTrans;
        EachRow(
            pixels, dest, stride, sameImage, srcRect,
            [&](const PixelRows& rows) { opaque ? kernels.copy(rows) : kernels.overOpaque(rows); },
            [&](const auto& s, uint32_t* d, int row) {
                OverOpaqueRuns(s, d, runs + size_t(srcRect.mY + row) * runStride + size_t(srcRect.mX), width);
            });
        return;
    }

    if (white) {
        // An opaque source replaces whatever alpha the destination holds: a copy, when its
        // flags are its pixels' own (taken now if they changed).
        if (!sameImage) const_cast<MemoryImage&>(source).CommitBits();
        const bool opaque = !sameImage && !source.mAlphaFlagsForced && !source.mHasAlpha && !source.mHasTrans;
        EachRow(
            pixels, dest, stride, sameImage, srcRect,
            [&](const PixelRows& rows) { opaque ? kernels.copy(rows) : kernels.over(rows); },
            [&](const auto& s, uint32_t* d, int) {
                for (int i = 0; i < width; ++i) d[i] = OverPixel(d[i], s[i]);
            });
        return;
    }

    const uint32_t cr = uint32_t(color.mRed), cg = uint32_t(color.mGreen), cb = uint32_t(color.mBlue);
    const OverTint tint{cr, cg, cb, uint32_t(color.mAlpha), cr == cg && cg == cb};
    EachRow(
        pixels, dest, stride, sameImage, srcRect, [&](const PixelRows& rows) { kernels.overTinted(rows, tint); },
        [&](const auto& s, uint32_t* d, int) {
            for (int i = 0; i < width; ++i) d[i] = OverTintedPixel(d[i], s[i], tint);
        });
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
    uint32_t* dest = bits + size_t(y) * stride + size_t(x);
    if (white) {
        const BlitRowKernels& kernels = ActiveBlitRows();
        EachRow(
            pixels, dest, stride, &source == this, srcRect,
            [&](const PixelRows& rows) { kernels.addWhite(rows, sourceAlpha); },
            [&](const auto& s, uint32_t* d, int) { AddWhiteInOrder(s, d, width, sourceAlpha, t); });
        return;
    }

    for (int row = 0; row < srcRect.mHeight; ++row) {
        const auto s = pixels.RowAt(srcRect.mX, srcRect.mY + row);
        uint32_t* d = dest + size_t(row) * stride;
        if (!sourceAlpha) {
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
