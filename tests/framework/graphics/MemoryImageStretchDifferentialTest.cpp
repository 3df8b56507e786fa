// The nearest-pixel stretch, which works out its source columns once per call, skips the
// divisions over opaque pixels and blends groups of pixels at once, against the per-pixel
// formula: random sources and destinations (some translucent pixels, some wholly opaque),
// scales up and down, rectangles cut by the clip and by the image edge, and an image
// stretched onto itself give the same pixels bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/graphics/MemoryImage.h"

namespace {

using namespace Orvo;

// The stretch of already clipped rectangles as the formula reads, one pixel at a time.
// The source may be the destination itself: each pixel then reads what earlier ones wrote.
void ReferenceStretch(std::vector<uint32_t>& dest, int destWidth, int destHeight, const uint32_t* source,
                      int srcWidth, int srcHeight, const Rect& destRect, const DoubleRect& srcRect) {
    const Rect clipped = destRect.Intersection(Rect(0, 0, destWidth, destHeight));
    const double dx = srcRect.mWidth / destRect.mWidth;
    const double dy = srcRect.mHeight / destRect.mHeight;
    for (int j = 0; j < clipped.mHeight; ++j) {
        const int sy = std::clamp(int(srcRect.mY + (j + clipped.mY - destRect.mY) * dy), 0, srcHeight - 1);
        for (int i = 0; i < clipped.mWidth; ++i) {
            const int sx = std::clamp(int(srcRect.mX + (i + clipped.mX - destRect.mX) * dx), 0, srcWidth - 1);
            const uint32_t s = source[size_t(sy) * size_t(srcWidth) + size_t(sx)];
            uint32_t& d = dest[size_t(clipped.mY + j) * size_t(destWidth) + size_t(clipped.mX + i)];
            const uint32_t sa = s >> 24;
            if (sa == 0) continue;
            const uint32_t da = d >> 24;
            const uint32_t na = ((255 - da) * sa) / 255 + da;
            const uint32_t f = (sa * 255) / na;
            const uint32_t m = 256 - f;
            uint32_t out = na << 24;
            for (uint32_t mask : {0xFFu, 0xFF00u, 0xFF0000u}) out |= ((((d & mask) * m) >> 8) + (((s & mask) * f) >> 8)) & mask;
            d = out;
        }
    }
}

std::vector<uint32_t> RandomPixels(std::mt19937& random, size_t count, bool opaque = false) {
    std::vector<uint32_t> pixels(count);
    for (uint32_t& p : pixels) {
        const int roll = opaque ? 0 : int(random() % 10);
        const uint32_t alpha = roll < 6 ? 255u : (roll < 8 ? 0u : random() % 256);
        p = alpha << 24 | (random() & 0xFFFFFF);
    }
    return pixels;
}

TEST(MemoryImageStretchDifferentialTest, FastStretchMatchesThePerPixelFormula) {
    constexpr int WIDTH = 40, HEIGHT = 30;
    std::mt19937 random(282);
    for (int round = 0; round < 600; ++round) {
        // Every third destination is opaque, where whole groups blend at once; every
        // fifth round stretches the destination onto itself.
        const bool onItself = round % 5 == 4;
        const int srcWidth = onItself ? WIDTH : 1 + int(random() % 24);
        const int srcHeight = onItself ? HEIGHT : 1 + int(random() % 24);
        const std::vector<uint32_t> source = RandomPixels(random, size_t(srcWidth) * srcHeight);
        std::vector<uint32_t> dest = RandomPixels(random, size_t(WIDTH) * HEIGHT, round % 3 == 0);
        const int sx = int(random() % uint32_t(srcWidth)), sy = int(random() % uint32_t(srcHeight));
        Rect srcRect(sx, sy, 1 + int(random() % uint32_t(srcWidth - sx)), 1 + int(random() % uint32_t(srcHeight - sy)));
        Rect destRect(int(random() % 50) - 10, int(random() % 40) - 10, 1 + int(random() % 60), 1 + int(random() % 50));
        if (onItself && round % 2 == 0) {
            // Enlarged from the same corner, a row reads pixels the same row has just written.
            srcRect = Rect(0, 0, 1 + int(random() % 20), 1 + int(random() % 15));
            destRect = Rect(0, 0, srcRect.mWidth + int(random() % 20), srcRect.mHeight + int(random() % 15));
        }
        if (!onItself && round % 7 == 0) {
            // Exact halving and doubling, whose groups read source pixels lying side by
            // side up to the source's last column.
            const bool halve = round % 2 == 0;
            srcRect = Rect(sx, sy, srcWidth - sx, srcHeight - sy);
            destRect.mWidth = halve ? std::max(1, srcRect.mWidth / 2) : srcRect.mWidth * 2;
            destRect.mHeight = halve ? std::max(1, srcRect.mHeight / 2) : srcRect.mHeight * 2;
        }
        const Rect clip(int(random() % 20), int(random() % 15), 5 + int(random() % 40), 5 + int(random() % 30));

        MemoryImage src;
        src.SetBits(source.data(), srcWidth, srcHeight, true);
        std::vector<uint32_t> want = dest;
        DoubleRect srcOut;
        Rect destOut;
        if (MemoryImage::ClipStretchRects(srcRect, clip.Intersection(Rect(0, 0, WIDTH, HEIGHT)), destRect, &srcOut,
                                          &destOut)) {
            ReferenceStretch(want, WIDTH, HEIGHT, onItself ? want.data() : source.data(), srcWidth, srcHeight, destOut,
                             srcOut);
        }
        MemoryImage image;
        image.SetBits(dest.data(), WIDTH, HEIGHT, false);
        image.BlitStretched(onItself ? &image : &src, destRect, srcRect, clip, Color::White, DRAW_MODE_NORMAL, true);
        const uint32_t* got = image.GetBits();
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i], want[i]) << "round " << round << " pixel " << i % WIDTH << "," << i / WIDTH;
        }
    }
}

}  // namespace
