// Rotated and fractional-position blits of MemoryImage: golden pixels, the row ranges,
// palettized and large sources, and a randomised table that checks that nothing is read
// outside the source rectangle or written outside the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "tests/support/ImagePixels.h"

using namespace Orvo;

namespace {

using testsupport::At;
using testsupport::Fill;

}  // namespace

// At angle zero a 10x10 white source drawn at the origin reaches only columns 1 to 8 and rows 0 to
// 8, and its white lands as 0xFFFDFDFD rather than full white.
TEST(MemoryImageRotateTest, AngleZeroLeavesOutEdgeColumnsAndLastRow) {
    MemoryImage src, dest;
    Fill(src, 10, 10, 0xFFFFFFFF);
    Fill(dest, 12, 12, 0);
    dest.BlitRotated(&src, 0, 0, Rect(0, 0, 10, 10), Rect(0, 0, 12, 12), Color::White, 0, 0.0, 0, 0);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool drawn = x >= 1 && x <= 8 && y <= 8;
            EXPECT_EQ(At(dest, x, y), drawn ? 0xFFFDFDFDu : 0u) << x << "," << y;
        }
    }
    // The blit marks the source as drawn.
    EXPECT_TRUE(src.mDrawn);

    // BlitAtFloat is the same blit: an integer position does not reproduce a plain blit.
    MemoryImage again;
    Fill(again, 12, 12, 0);
    // BlitAtFloat takes no angle; drawn at a whole-number position, it still matches the rotated
    // blit pixel for pixel, missing edges included.
    again.BlitAtFloat(&src, 0, 0, Rect(0, 0, 10, 10), Rect(0, 0, 12, 12), Color::White, 0);
    EXPECT_EQ(std::vector<uint32_t>(again.GetBits(), again.GetBits() + 144),
              std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + 144));
}

TEST(MemoryImageRotateTest, SamplesBlendAndSkip) {
    // Each case fills both 4x4 images with one colour, so pixel (1, 1) shows a single sample
    // blended once; mode 1 is the additive mode, and opaque inputs land just below their own
    // values, as 0x40 to 0x3F and 0xFF to 0xFC.
    struct Case { const char* what; uint32_t src; uint32_t dest; Color color; int mode; uint32_t want; } cases[] = {
        {"transparent samples leave the destination alone", 0x00FF0000, 0x12345678, Color::White, 0, 0x12345678},
        {"opaque over anything", 0xFF402010, 0xFF0000FF, Color::White, 0, 0xFF3F1F0F},
        {"tinted by the colour", 0xFFFFFFFF, 0xFF000000, Color(255, 0, 0), 0, 0xFFFC0000},
        {"additive keeps the destination alpha", 0xFF101010, 0x80202020, Color::White, 1, 0x802F2F2F},
        {"additive saturates", 0xFFFFFFFF, 0xFF808080, Color::White, 1, 0xFFFFFFFF},
        {"half alpha over opaque black", 0x80FFFFFF, 0xFF000000, Color::White, 0, 0xFF7E7E7E},
    };
    for (const Case& c : cases) {
        MemoryImage src, dest;
        Fill(src, 4, 4, c.src);
        Fill(dest, 4, 4, c.dest);
        dest.BlitRotated(&src, 0, 0, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), c.color, c.mode, 0.0, 0, 0);
        EXPECT_EQ(At(dest, 1, 1), c.want) << c.what;
        // Column 0 must keep the destination colour in every case.
        EXPECT_EQ(At(dest, 0, 0), c.dest) << c.what << ": column 0 is never drawn";
    }
}

TEST(MemoryImageRotateTest, PalettizedSourceDrawsLikeItsPixels) {
    std::vector<uint32_t> pixels(64);
    // The pixels cycle through opaque green, half-alpha red and fully clear, so the palette holds
    // three colours.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 3 == 0) ? 0xFF00FF00 : (i % 3 == 1 ? 0x80FF0000 : 0);
    MemoryImage plain, palettized, a, b;
    plain.SetBits(pixels.data(), 8, 8);
    palettized.SetBits(pixels.data(), 8, 8);
    ASSERT_TRUE(palettized.Palettize());
    // Palettize drops mBits, so the second blit has to read every sample through the palette.
    ASSERT_EQ(palettized.mBits, nullptr);
    Fill(a, 16, 16, 0xFF202020);
    Fill(b, 16, 16, 0xFF202020);
    // Both modes draw on the same destinations one after the other, so any difference from the
    // first blit would carry into the second comparison.
    for (int mode : {0, 1}) {
        a.BlitRotated(&plain, 3.25f, 2.5f, Rect(1, 1, 7, 7), Rect(0, 0, 16, 16), Color(200, 100, 50, 180), mode, 0.7, 3,
                      3);
        b.BlitRotated(&palettized, 3.25f, 2.5f, Rect(1, 1, 7, 7), Rect(0, 0, 16, 16), Color(200, 100, 50, 180), mode,
                      0.7, 3, 3);
    }
    EXPECT_EQ(std::vector<uint32_t>(a.GetBits(), a.GetBits() + 256), std::vector<uint32_t>(b.GetBits(), b.GetBits() + 256));
    EXPECT_EQ(palettized.mBits, nullptr) << "drawing from a palettized source does not expand it";
}

// Five blits, each skipped: a source that is not a MemoryImage, a source rectangle starting at
// column -1, one running past the 4x4 source, a position that lands off the 8x8 destination, and a
// clip of zero width; the change count stays put, yet the foreign source is still marked drawn.
TEST(MemoryImageRotateTest, NothingDrawnForForeignSourcesBadSourceRectsAndEmptyClips) {
    // PlainImage derives only from Image, so it has a size but no pixels of its own.
    struct PlainImage : Image {} foreign;
    foreign.mWidth = 4;
    foreign.mHeight = 4;
    MemoryImage src, dest;
    Fill(src, 4, 4, 0xFFFFFFFF);
    Fill(dest, 8, 8, 0x11111111);
    const int changes = dest.mChangeCount;
    dest.BlitRotated(&foreign, 0, 0, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, 0, 0.3, 2, 2);
    dest.BlitRotated(&src, 0, 0, Rect(-1, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, 0, 0.3, 2, 2);
    dest.BlitRotated(&src, 0, 0, Rect(1, 1, 4, 4), Rect(0, 0, 8, 8), Color::White, 0, 0.3, 2, 2);
    dest.BlitRotated(&src, 20, 20, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, 0, 0.3, 2, 2);
    dest.BlitRotated(&src, 0, 0, Rect(0, 0, 4, 4), Rect(2, 2, 0, 5), Color::White, 0, 0.3, 2, 2);
    EXPECT_EQ(dest.mChangeCount, changes);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(dest.GetBits()[i], 0x11111111u);
    EXPECT_TRUE(foreign.mDrawn);
}

TEST(MemoryImageRotateTest, HalfTurnDrawsOnlyOverTheTurnedSource) {
    std::vector<uint32_t> pixels(16);
    // Every source pixel is opaque and nonzero, even index 0 (0xFF000000), so any written
    // destination pixel differs from the cleared 0.
    for (int i = 0; i < 16; ++i) pixels[size_t(i)] = 0xFF000000 | uint32_t(i * 16);
    MemoryImage src, dest;
    src.SetBits(pixels.data(), 4, 4);
    Fill(dest, 8, 8, 0);
    // About the source's centre, at pi: destination (x, y) samples source (3 - x, 3 - y)
    // up to the fixed-point rounding of the step.
    dest.BlitRotated(&src, 2, 2, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, 0, M_PI, 2, 2);
    int drawn = 0;
    // Counting the drawn pixels first keeps the bounds check below from passing on an empty
    // destination.
    for (int i = 0; i < 64; ++i) drawn += dest.GetBits()[i] != 0;
    EXPECT_GT(drawn, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t p = At(dest, x, y);
            if (p == 0) continue;
            EXPECT_EQ(p >> 24, 0xFFu);
            EXPECT_TRUE(x >= 2 && x < 6 && y >= 2 && y < 6) << x << "," << y;
        }
    }
}

// Positions beyond 32767 columns are read, so the blit must not keep source offsets in 16 bits.
TEST(MemoryImageRotateTest, SourcesWiderThan32768PixelsDoNotOverflow) {
    constexpr int kWidth = 40000;
    std::vector<uint32_t> pixels(size_t(kWidth) * 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < kWidth; ++x) pixels[size_t(y) * kWidth + x] = 0xFF000000 | uint32_t(x % 251);
    }
    MemoryImage src, dest;
    src.SetBits(pixels.data(), kWidth, 3);
    Fill(dest, 16, 4, 0);
    // The source's far end lands on the destination.
    dest.BlitRotated(&src, -39990.0f, 0, Rect(0, 0, kWidth, 3), Rect(0, 0, 16, 4), Color::White, 0, 0.0, 0, 0);
    for (int x = 1; x <= 8; ++x) {
        // Worked numbers: at x = 1 the source column is 39991, whose blue is 39991 % 251 = 82, and
        // 82 * 254 / 255 = 81 is expected, the same small loss seen on white.
        EXPECT_EQ(At(dest, x, 0) & 0xFF, uint32_t((39990 + x) % 251) * 254 / 255) << x;
    }
    // Destination column 9 maps to source column 39999, the last one, which is left out just as
    // the edge column was at angle zero.
    EXPECT_EQ(At(dest, 9, 0), 0u) << "the source's last column has no right neighbour";
}

// Randomised angles, positions, clips and source rectangles. The source is green inside
// the source rectangle and red around it: any red in the destination is a read outside
// the rectangle; the destination keeps a marker outside the clip. ASan catches reads
// outside the image itself.
TEST(MemoryImageRotateTest, RandomisedBlitsStayInsideSourceAndClip) {
    // The fixed seed makes a failing round reproducible from the round number in the message.
    std::mt19937 random(12345);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    constexpr uint32_t kMarker = 0x01020304;
    for (int round = 0; round < 400; ++round) {
        const int sw = between(1, 24), sh = between(1, 24);
        const Rect srcRect(between(0, 4), between(0, 4), sw, sh);
        // The source gets eight extra columns and rows of red, and the rectangle is offset by up
        // to 4, so red lies on every side of the green area.
        std::vector<uint32_t> pixels(size_t(sw + 8) * (sh + 8), 0xFFFF0000);
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw; ++x) pixels[size_t(y + srcRect.mY) * (sw + 8) + x + srcRect.mX] = 0xFF00FF00;
        }
        MemoryImage src, dest;
        src.SetBits(pixels.data(), sw + 8, sh + 8);
        // Every third round tries to palettize; the flag records whether Palettize succeeded, so
        // the failure message reports only real palettized rounds.
        const bool palettized = round % 3 == 0 && src.Palettize();
        Fill(dest, 40, 40, kMarker);
        // The clip may start off the destination, run past it or have zero width or height, so it
        // is compared through its intersection with the 40x40 destination.
        const Rect clip(between(-10, 30), between(-10, 30), between(0, 50), between(0, 50));
        const Color color = round % 2 ? Color::White : Color(between(0, 255), between(0, 255), between(0, 255), between(0, 255));
        // Every fifth round uses angle zero, which takes the same path as BlitAtFloat.
        const double angle = round % 5 == 0 ? 0.0 : uniform(-10, 10);
        dest.BlitRotated(&src, float(uniform(-30, 50)), float(uniform(-30, 50)), srcRect, clip, color, round % 4 == 1,
                         angle, float(uniform(-20, 20)), float(uniform(-20, 20)));
        const Rect inside = clip.Intersection(Rect(0, 0, 40, 40));
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const uint32_t p = At(dest, x, y);
                // Outside the clip the marker must survive exactly, whatever the blend.
                if (!inside.Contains(x, y)) {
                    ASSERT_EQ(p, kMarker) << "round " << round << " wrote outside the clip at " << x << "," << y;
                } else if (p != kMarker && round % 4 != 1) {
                    ASSERT_EQ((p >> 16) & 0xFF, 0u) << "round " << round << " read outside the source rectangle"
                                                    << (palettized ? " (palettized)" : "");
                }
            }
        }
    }
}
