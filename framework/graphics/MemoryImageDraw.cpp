// MemoryImageDraw.cpp - software rectangle fills, coverage spans and lines on the
// 32-bit pixels. The caller has clipped everything to the image.
#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/graphics/BlitRowKernels.h"
#include "framework/graphics/LineWalk.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelBlend.h"

namespace Orvo {

// Fills the same way in every draw mode: an opaque colour overwrites each row through
// FillPixels32, a translucent one goes to the active row kernel in one call, and alpha 0 writes
// nothing but still calls BitsChanged.
void MemoryImage::FillRect(const Rect& rect, const Color& color, int /*drawMode*/) {
    // A rectangle clipped to nothing changes nothing, and keeps the derived tables.
    if (rect.mWidth < 1 || rect.mHeight < 1) return;
    uint32_t* bits = GetBits();
    // A null from GetBits leaves the image as it was, with no BitsChanged.
    if (bits == nullptr) return;
    // Bounds in locals: the pixel stores could otherwise alias the rectangle.
    const int left = rect.mX, top = rect.mY, width = rect.mWidth, height = rect.mHeight;
    const uint32_t c = color.ToARGB();
    const uint32_t ca = uint32_t(color.mAlpha) & 0xFF;
    const size_t stride = size_t(mWidth);
    if (color.mAlpha == 255) {
        for (int row = 0; row < height; ++row) FillPixels32(bits + size_t(top + row) * stride + size_t(left), size_t(width), c);
    } else if (ca != 0) {
        const PixelRows rows{bits + size_t(top) * stride + size_t(left), stride, nullptr, 0, width, height};
        ActiveBlitRows().fillTranslucent(rows, c, ca);
    }
    BitsChanged();
}

// Writes 0 to every channel, alpha included, so the cleared pixels become fully clear black.
void MemoryImage::ClearRect(const Rect& rect) {
    if (rect.mWidth < 1 || rect.mHeight < 1) return;
    uint32_t* bits = GetBits();
    if (bits == nullptr) return;
    const int left = rect.mX, top = rect.mY, width = rect.mWidth, height = rect.mHeight;
    for (int row = 0; row < height; ++row) std::fill_n(bits + size_t(top + row) * size_t(mWidth) + size_t(left), width, 0u);
    BitsChanged();
}

// Each span must lie inside the image and inside the coverage area. The coverage map is indexed
// relative to (coverX, coverY) with rows coverWidth bytes apart.
void MemoryImage::FillSpansCoverage(const Span* spans, int count, const Color& color, int /*drawMode*/,
                                    const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                    int /*coverHeight*/) {
    uint32_t* bits = GetBits();
    if (bits == nullptr) return;
    const uint32_t c = color.ToARGB();
    const uint32_t ca = uint32_t(color.mAlpha) & 0xFF;
    for (int s = 0; s < count; ++s) {
        const Span span = spans[s];
        uint32_t* d = bits + size_t(span.y) * size_t(mWidth) + size_t(span.x);
        const uint8_t* k = coverage + (ptrdiff_t(span.y) - coverY) * coverWidth + (span.x - coverX);
        for (int i = 0; i < span.width; ++i) {
            // Coverage and colour alpha are combined with a shift instead of a division. Coverage
            // 255 at alpha 255 gives 256*255>>8 = 255, coverage 0 gives 0 and is skipped, and
            // coverage 127 at alpha 200 gives 128*200>>8 = 100.
            const uint32_t a = ((uint32_t(k[i]) + 1) * ca) >> 8;
            if (a == 0) continue;
            d[i] = OverBlendSumFirst(d[i], c, OverBlendWeights(a, d[i] >> 24));
        }
    }
    BitsChanged();
}

namespace {

// The line colour with each channel scaled by 255/256, rounded after adding one half.
uint32_t ScaledLineColor(uint32_t r, uint32_t g, uint32_t b) {
    // Each channel becomes floor((v*255 + 127.5) / 256), so 255 gives 254 and 128 gives 127. Alpha
    // is always 255.
    return 0xFF000000 | (((r * 0x00FF0000 + 0x007F8000) >> 8) & 0x00FF0000) |
           (((g * 0x0000FF00 + 0x00007F80) >> 8) & 0x0000FF00) | (((b * 0x000000FF + 0x0000007F) >> 8) & 0x000000FF);
}

// A horizontal or vertical line, plain or anti-aliased, is a one-pixel-wide fill from
// end to end (positions truncated toward zero); false for any other line.
bool FillStraightLine(Image& image, double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    // Positions are truncated before the width is taken: x1 = 2.7 and x2 = 9.2 fill from column 2
    // with width 9 - 2 + 1 = 8. Since FillRect ignores the mode, straight lines are filled the
    // same in every draw mode.
    if (y1 == y2) {
        const int left = int(std::min(x1, x2));
        image.FillRect(Rect(left, int(y1), int(std::max(x1, x2)) - left + 1, 1), color, drawMode);
        return true;
    }
    if (x1 == x2) {
        const int top = int(std::min(y1, y2));
        image.FillRect(Rect(int(x1), top, 1, int(std::max(y1, y2)) - top + 1), color, drawMode);
        return true;
    }
    return false;
}

}  // namespace

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    // FillRect has already called BitsChanged, so this returns before the second call below.
    if (FillStraightLine(*this, x1, y1, x2, y2, color, drawMode)) return;
    // A mode other than normal or additive draws nothing, but BitsChanged still runs.
    if (drawMode == DRAW_MODE_NORMAL) {
        DrawLineNormal(x1, y1, x2, y2, color);
    } else if (drawMode == DRAW_MODE_ADDITIVE) {
        DrawLineAdditive(x1, y1, x2, y2, color);
    }
    BitsChanged();
}

void MemoryImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    if (FillStraightLine(*this, x1, y1, x2, y2, color, drawMode)) return;
    if (drawMode == DRAW_MODE_NORMAL) {
        DrawLineAANormal(x1, y1, x2, y2, color);
    } else if (drawMode == DRAW_MODE_ADDITIVE) {
        DrawLineAAAdditive(x1, y1, x2, y2, color);
    }
    BitsChanged();
}

void MemoryImage::DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color) {
    uint32_t* bits = GetBits();
    if (bits == nullptr) return;
    const size_t stride = size_t(mWidth);
    const uint32_t ca = uint32_t(color.mAlpha);
    // An opaque line stores its scaled colour over each pixel, destination alpha included.
    if (color.mAlpha == 255) {
        const uint32_t line = ScaledLineColor(uint32_t(color.mRed), uint32_t(color.mGreen), uint32_t(color.mBlue));
        WalkLine(x1, y1, x2, y2, true, [&](int x, int y) { bits[size_t(y) * stride + size_t(x)] = line; });
        return;
    }
    // The colour is premultiplied by alpha/256 with rounding. The destination keeps (256 -
    // alpha)/256 of each channel. For red 200 at alpha 128 over red 50: r = 100, the line part is
    // 100, the kept part is 25, and the result is 125. The sum stays under 256, so no channel
    // carries into the next.
    const uint32_t r = (uint32_t(color.mRed) * ca + 128) >> 8;
    const uint32_t g = (uint32_t(color.mGreen) * ca + 128) >> 8;
    const uint32_t b = (uint32_t(color.mBlue) * ca + 128) >> 8;
    const uint32_t line = ScaledLineColor(r, g, b);
    const uint32_t k = 256 - ca;
    WalkLine(x1, y1, x2, y2, true, [&](int x, int y) {
        uint32_t& d = bits[size_t(y) * stride + size_t(x)];
        // The line value supplies alpha 255 and the destination's own alpha is masked off, so
        // every plotted pixel ends opaque.
        d = line + ((((d & 0x00FF0000) * k + 0x007F8000) >> 8) & 0x00FF0000) +
            ((((d & 0x0000FF00) * k + 0x00007F80) >> 8) & 0x0000FF00) +
            ((((d & 0x000000FF) * k + 0x0000007F) >> 8) & 0x000000FF);
    });
}

void MemoryImage::DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color) {
    uint32_t* bits = GetBits();
    if (bits == nullptr) return;
    const size_t stride = size_t(mWidth);
    const uint8_t* t = SaturateTable();
    // Channels are scaled by alpha/255: red 200 at alpha 128 adds 100. The saturate table is
    // indexed by the sum of the destination channel and this amount, at most 510.
    const uint32_t ca = ClampChannel(color.mAlpha);
    const uint32_t kr = (ClampChannel(color.mRed) * ca) / 255;
    const uint32_t kg = (ClampChannel(color.mGreen) * ca) / 255;
    const uint32_t kb = (ClampChannel(color.mBlue) * ca) / 255;
    WalkLine(x1, y1, x2, y2, false, [&](int x, int y) {
        uint32_t& d = bits[size_t(y) * stride + size_t(x)];
        d = 0xFF000000 | (uint32_t(t[((d >> 16) & 0xFF) + kr]) << 16) | (uint32_t(t[((d >> 8) & 0xFF) + kg]) << 8) |
            t[(d & 0xFF) + kb];
    });
}

// Endpoints are put in order of increasing y. A 16.16 fraction then steps along the major axis and
// weights each line pixel by 255 minus the fraction's top byte. Its neighbour below (x-major) or
// to the side (y-major) gets the remainder.
void MemoryImage::DrawLineAANormal(double x1, double y1, double x2, double y2, const Color& color) {
    uint32_t* bits = GetBits();
    if (bits == nullptr) return;
    const int width = mWidth;
    const int height = mHeight;
    const uint32_t c = color.ToARGB();
    const uint32_t ca = uint32_t(color.mAlpha) & 0xFF;
    const bool opaque = color.mAlpha == 255;
    // Every pixel is checked against the image, the line's own as well as its neighbour:
    // a line running against its integer direction can step one pixel outside.
    auto plot = [&](int x, int y, uint32_t weight) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        // A translucent colour scales the weight: weight 255 at alpha 127 gives 255*128>>8 = 127.
        const uint32_t a = opaque ? weight : (weight * (ca + 1)) >> 8;
        if (a == 0) return;
        uint32_t& d = bits[size_t(y) * size_t(width) + size_t(x)];
        d = OverBlendSumFirst(d, c, OverBlendWeights(a, d >> 24));
    };

    int ix1 = int(x1), ix2 = int(x2), iy1 = int(y1), iy2 = int(y2);
    if (iy1 > iy2) {
        std::swap(ix1, ix2);
        std::swap(iy1, iy2);
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int ddx = ix2 - ix1;
    const int ddy = iy2 - iy1;
    int xStep = 1;
    double dx = x2 - x1;
    const double dy = y2 - y1;
    if (ddx < 0) {
        xStep = -1;
        ddx = -ddx;
        dx = -dx;
    }
    // The first weight comes from the product of the start's fractional parts. For (3.5, 2.25)
    // that is 0.125*65536 = 8192, so the first pixel gets 255 - 32 = 223.
    uint32_t e = uint32_t(std::fabs(x1 - ix1) * std::fabs(y1 - iy1) * 65536);
    const bool xMajor = ddx >= ddy;
    const double slope = xMajor ? dy / dx : dx / dy;
    // The slope is clamped to the int range before it becomes a 16.16 step: a slope of 0.25 gives
    // 16384. Whenever the sum passes 0xFFFF, the minor coordinate moves one pixel and only the
    // fraction is kept.
    const int gradient = int(std::clamp(slope * 65536.0, -2147483647.0, 2147483647.0));
    const int majorCount = xMajor ? ddx : ddy;

    int x = ix1, y = iy1;
    plot(x, y, 255 - ((e >> 8) & 0xFF));
    // Only the pixels strictly between the endpoints are walked here. A line of zero or one major
    // step plots just the two endpoints, which may be the same pixel.
    for (int step = 1; step < majorCount; ++step) {
        e += uint32_t(gradient);
        if (e > 0xFFFF) {
            e &= 0xFFFF;
            if (xMajor) ++y; else x += xStep;
        }
        if (xMajor) x += xStep; else ++y;
        const uint32_t w = 255 - ((e >> 8) & 0xFF);
        plot(x, y, w);
        if (xMajor) plot(x, y + 1, 255 - w); else plot(x + xStep, y, 255 - w);
    }
    // The end pixel takes the weight left by the last step, and has no neighbour plotted.
    plot(ix2, iy2, 255 - ((e >> 8) & 0xFF));
}

void MemoryImage::DrawLineAAAdditive(double, double, double, double, const Color&) {
    // Anti-aliased lines have no additive form: nothing is drawn.
}

}  // namespace Orvo
