// MemoryImageStretch.cpp - stretched blits of MemoryImage: clipping of the destination
// and source rectangles, and the nearest-pixel (fast) stretch. The filtered stretch
// lives in MemoryImageSlowStretch.cpp.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/MemoryImageSource.h"
#include "framework/graphics/StretchRowKernels.h"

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
        const StretchRowKernels& kernels = ActiveStretchRows();
        for (int j = 0; j < dest.mHeight; ++j) {
            // Sample positions are kept inside the source even where rounding of the
            // steps would land on the pixel just past its edge.
            const int sy = std::clamp(int(srcRect.mY + (j + offY) * dy), 0, src->mHeight - 1);
            const uint32_t* srcRow = srcBits + int64_t(sy) * src->mWidth;
            uint32_t* d = destBits + int64_t(dest.mY + j) * mWidth + dest.mX;
            if (onItself) {
                NearestOverPixels(d, srcRow, columns.data(), dest.mWidth);
            } else {
                kernels.nearestOver(d, srcRow, columns.data(), dest.mWidth);
            }
        }
    }
    BitsChanged();
}

}  // namespace Orvo
