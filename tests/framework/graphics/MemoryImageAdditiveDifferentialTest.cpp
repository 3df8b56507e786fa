// The additive blit with the white tint, whose rows go four pixels at a time, against
// the per-pixel formula with the saturate table: random destinations and sources (opaque,
// with partial alpha, palettized), widths up to past a group, random places, and blits of
// an image onto itself that overlap within a row give the same pixels bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/graphics/MemoryImage.h"

namespace {

using namespace Orvo;

uint32_t Saturate(uint32_t value) { return std::min(value, 255u); }

// One pixel of the white additive blit as the formula reads.
uint32_t AddPixel(uint32_t dp, uint32_t sp, bool sourceAlpha) {
    const uint32_t sa = sp >> 24;
    uint32_t out = dp & 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const uint32_t s = sp >> shift & 0xFF;
        out |= Saturate((dp >> shift & 0xFF) + (sourceAlpha ? (s * sa) >> 8 : s)) << shift;
    }
    return out;
}

std::vector<uint32_t> RandomPixels(std::mt19937& random, size_t count, int alphaKind) {
    std::vector<uint32_t> pixels(count);
    for (uint32_t& p : pixels) {
        const uint32_t alpha = alphaKind == 0 ? 255u : (random() % 3 == 0 ? 255u : random() % 256);
        p = alpha << 24 | (random() & 0xFFFFFF);
    }
    return pixels;
}

TEST(MemoryImageAdditiveDifferentialTest, WhiteAdditiveBlitMatchesThePerPixelFormula) {
    constexpr int WIDTH = 41, HEIGHT = 9;
    std::mt19937 random(28);
    for (int round = 0; round < 300; ++round) {
        const int alphaKind = round % 3;  // 0 opaque source, 1 partial alpha, 2 partial alpha palettized
        std::vector<uint32_t> dest = RandomPixels(random, size_t(WIDTH) * HEIGHT, 1);
        const int srcWidth = 1 + int(random() % 19), srcHeight = 1 + int(random() % 5);
        std::vector<uint32_t> source = RandomPixels(random, size_t(srcWidth) * srcHeight, alphaKind);
        if (alphaKind == 2) {
            for (uint32_t& p : source) p = (p & 0xFF000000u) | (p & 0x00030303u) * 0x40;  // few colours
        }
        const Rect srcRect(0, 0, srcWidth, srcHeight);
        const int x = int(random() % uint32_t(WIDTH - srcWidth + 1)), y = int(random() % uint32_t(HEIGHT - srcHeight + 1));

        MemoryImage src;
        src.SetBits(source.data(), srcWidth, srcHeight, true);
        if (alphaKind == 2) {
            ASSERT_TRUE(src.Palettize()) << round;
        }
        const bool sourceAlpha = src.mHasAlpha;
        std::vector<uint32_t> want = dest;
        for (int row = 0; row < srcHeight; ++row) {
            for (int col = 0; col < srcWidth; ++col) {
                uint32_t& d = want[size_t(y + row) * WIDTH + size_t(x + col)];
                d = AddPixel(d, source[size_t(row) * size_t(srcWidth) + size_t(col)], sourceAlpha);
            }
        }
        MemoryImage image;
        image.SetBits(dest.data(), WIDTH, HEIGHT, false);
        image.Blit(&src, x, y, srcRect, Color::White, DRAW_MODE_ADDITIVE);
        const uint32_t* got = image.GetBits();
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i], want[i]) << "round " << round << " pixel " << i % WIDTH << "," << i / WIDTH;
        }
    }
}

// An image blitted onto itself one to three pixels along a row: each pixel reads what the
// pixels before it already became, as the one-by-one walk does.
TEST(MemoryImageAdditiveDifferentialTest, SelfBlitOverlappingWithinARowReadsEarlierResults) {
    constexpr int WIDTH = 24, HEIGHT = 3;
    std::mt19937 random(29);
    for (int shift = 1; shift <= 3; ++shift) {
        for (bool alpha : {false, true}) {
            std::vector<uint32_t> pixels = RandomPixels(random, size_t(WIDTH) * HEIGHT, alpha ? 1 : 0);
            for (uint32_t& p : pixels) p &= 0xFF3F3F3Fu;  // keep the sums from saturating at once
            MemoryImage image;
            image.SetBits(pixels.data(), WIDTH, HEIGHT, true);
            const bool sourceAlpha = image.mHasAlpha;
            std::vector<uint32_t> want = pixels;
            for (int row = 0; row < HEIGHT; ++row) {
                for (int col = 0; col + shift < WIDTH; ++col) {
                    uint32_t* line = want.data() + size_t(row) * WIDTH;
                    line[col + shift] = AddPixel(line[col + shift], line[col], sourceAlpha);
                }
            }
            image.Blit(&image, shift, 0, Rect(0, 0, WIDTH - shift, HEIGHT), Color::White, DRAW_MODE_ADDITIVE);
            const uint32_t* got = image.GetBits();
            for (size_t i = 0; i < want.size(); ++i) {
                ASSERT_EQ(got[i], want[i]) << "shift " << shift << " alpha " << alpha << " pixel " << i;
            }
        }
    }
}

}  // namespace
