// Stretched blits of MemoryImage: rectangle clipping (plain and mirrored), the filtered
// and the nearest-pixel stretch with their golden pixels, edge rounding, and a
// randomised table that checks reads and writes stay inside the source and the clip.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "tests/support/ImagePixels.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

namespace {

using testsupport::At;
using testsupport::Fill;
using testsupport::Pixels;

}  // namespace

TEST(MemoryImageStretchTest, ClipStretchRectsPlainAndMirrored) {
    struct Case {
        Rect src, clip, dest;
        bool mirrored, ok;
        Rect wantDest;
        double sx, sy, sw, sh;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0, 100, 100}, {5, 5, 20, 20}, false, true, {5, 5, 20, 20}, 0, 0, 10, 10},
        // Left 10 of 20 clipped away: the source starts 5 in.
        {{0, 0, 10, 10}, {10, 0, 100, 100}, {0, 0, 20, 20}, false, true, {10, 0, 10, 20}, 5, 0, 5, 10},
        // Mirrored, what is cut on the left of the destination comes off the source's right.
        {{0, 0, 10, 10}, {10, 0, 100, 100}, {0, 0, 20, 20}, true, true, {10, 0, 10, 20}, 0, 0, 5, 10},
        // Mirrored, cut on the right: the source starts 5 in.
        {{0, 0, 10, 10}, {0, 0, 10, 100}, {0, 0, 20, 20}, true, true, {0, 0, 10, 20}, 5, 0, 5, 10},
        {{2, 4, 8, 8}, {0, 0, 4, 2}, {0, 0, 16, 16}, false, true, {0, 0, 4, 2}, 2, 4, 2, 1},
        {{0, 0, 10, 10}, {50, 50, 10, 10}, {0, 0, 20, 20}, false, false, {}, 0, 0, 0, 0},
        {{0, 0, 10, 10}, {0, 0, 100, 100}, {0, 0, 0, 20}, false, false, {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DoubleRect srcOut;
        Rect destOut;
        const bool ok = c.mirrored ? MemoryImage::ClipStretchRectsMirrored(c.src, c.clip, c.dest, &srcOut, &destOut)
                                   : MemoryImage::ClipStretchRects(c.src, c.clip, c.dest, &srcOut, &destOut);
        ASSERT_EQ(ok, c.ok);
        if (!ok) continue;
        EXPECT_EQ(destOut, c.wantDest);
        EXPECT_DOUBLE_EQ(srcOut.mX, c.sx);
        EXPECT_DOUBLE_EQ(srcOut.mY, c.sy);
        EXPECT_DOUBLE_EQ(srcOut.mWidth, c.sw);
        EXPECT_DOUBLE_EQ(srcOut.mHeight, c.sh);
    }
}

TEST(MemoryImageStretchTest, SlowStretchGoldenPixels) {
    // 1:1 of opaque white: the source weight 255 x 255 >> 8 gives 254.
    MemoryImage src, dest;
    Fill(src, 6, 6, 0xFFFFFFFF);
    Fill(dest, 6, 6, 0);
    dest.BlitStretched(&src, Rect(0, 0, 6, 6), Rect(0, 0, 6, 6), Rect(0, 0, 6, 6), Color::White, 0, false);
    for (uint32_t p : Pixels(dest)) EXPECT_EQ(p, 0xFFFEFEFEu);

    // A column one pixel wide enlarged to five: the step is 0, all five repeat it.
    const uint32_t column[3] = {0xFF102030, 0xFF405060, 0xFF708090};
    MemoryImage narrow, wide;
    narrow.SetBits(column, 1, 3);
    Fill(wide, 5, 3, 0);
    wide.BlitStretched(&narrow, Rect(0, 0, 5, 3), Rect(0, 0, 1, 3), Rect(0, 0, 5, 3), Color::White, 0, false);
    for (int y = 0; y < 3; ++y) {
        EXPECT_NE(At(wide, 0, y), 0u);
        for (int x = 1; x < 5; ++x) EXPECT_EQ(At(wide, x, y), At(wide, 0, y)) << x << "," << y;
    }
}

TEST(MemoryImageStretchTest, TintAndModeRules) {
    std::vector<uint32_t> pixels(64);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | uint32_t(i * 0x030507);
    MemoryImage src;
    src.SetBits(pixels.data(), 8, 8);
    auto stretch = [&](const Color& color, int mode, bool fast) {
        MemoryImage dest;
        Fill(dest, 13, 5, 0x80406080);
        dest.BlitStretched(&src, Rect(1, 0, 12, 5), Rect(0, 0, 8, 8), Rect(0, 0, 13, 5), color, mode, fast);
        return Pixels(dest);
    };
    const std::vector<uint32_t> untouched(13 * 5, 0x80406080);
    // Fast: a tint draws nothing; slow: it draws untinted. Additive draws like normal.
    EXPECT_EQ(stretch(Color(255, 0, 0), 0, true), untouched);
    EXPECT_NE(stretch(Color::White, 0, true), untouched);
    EXPECT_EQ(stretch(Color::White, 1, true), stretch(Color::White, 0, true));
    EXPECT_EQ(stretch(Color(255, 0, 0), 0, false), stretch(Color::White, 0, false));
    EXPECT_EQ(stretch(Color::White, 1, false), stretch(Color::White, 0, false));
    EXPECT_NE(stretch(Color::White, 0, false), untouched);
}

TEST(MemoryImageStretchTest, FastStretchPicksNearestPixels) {
    const uint32_t pixels[4] = {0xFF000010, 0xFF000020, 0xFF000030, 0x00000040};
    MemoryImage src, dest;
    src.SetBits(pixels, 2, 2);
    Fill(dest, 4, 4, 0xFF000000);
    dest.BlitStretched(&src, Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White, 0, true);
    // Opaque over opaque keeps 255/256 of the source channel; alpha 0 is skipped.
    const uint32_t want[16] = {0x0F, 0x0F, 0x1F, 0x1F, 0x0F, 0x0F, 0x1F, 0x1F, 0x2F, 0x2F, 0, 0, 0x2F, 0x2F, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(dest.GetBits()[i], 0xFF000000u | want[i]) << i;
}

TEST(MemoryImageStretchTest, EdgeRoundingNeverReadsPastTheSource) {
    // 8 to 26 columns: rounding gives the last column a weight of 256 on column 7 and 1
    // on column 8, which does not exist. A palettized source's index buffer ends there.
    std::vector<uint32_t> pixels(8 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | uint32_t(0x10 * (i % 8 + 1));
    for (bool palettize : {false, true}) {
        MemoryImage src, dest;
        src.SetBits(pixels.data(), 8, 3);
        if (palettize) {
            ASSERT_TRUE(src.Palettize());
        }
        Fill(dest, 26, 3, 0);
        DebugCapture capture;
        dest.BlitStretched(&src, Rect(0, 0, 26, 3), Rect(0, 0, 8, 3), Rect(0, 0, 26, 3), Color::White, 0, false);
        EXPECT_TRUE(capture.Assertions().empty());
        for (int y = 0; y < 3; ++y) EXPECT_EQ(At(dest, 25, y) & 0xFF, 0x7Fu) << "last column is column 7";
    }
}

TEST(MemoryImageStretchTest, SubPixelSourceEnlargedKeepsWeightsInRange) {
    // The destination's right half only: the clipped source is half a pixel wide, which
    // would make the enlarging step negative.
    const uint32_t white[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    MemoryImage src, dest;
    src.SetBits(white, 1, 2);
    Fill(dest, 10, 2, 0);
    DebugCapture capture;
    dest.BlitStretched(&src, Rect(0, 0, 10, 2), Rect(0, 0, 1, 2), Rect(5, 0, 5, 2), Color::White, 0, false);
    EXPECT_TRUE(capture.Assertions().empty());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 10; ++x) EXPECT_EQ(At(dest, x, y), x < 5 ? 0u : 0xFFFEFEFEu) << x << "," << y;
    }
}

TEST(MemoryImageStretchTest, SlowStretchScratchStaysWithinTheImageBound) {
    // The scratch holds 16 bytes for each of (width + 4) x (source rows + height + 4)
    // cells: a tall source squeezed into this destination passes MAX_IMAGE_BYTES at
    // 14028 source rows.
    constexpr int side = 1100;
    constexpr int limitRows = int(MAX_IMAGE_BYTES / 16 / (side + 4)) - side - 4;
    struct Case {
        int sourceRows;
        bool draws;
    } cases[] = {{1000, true}, {limitRows, true}, {limitRows + 1, false}, {20000, false}};
    for (const Case& c : cases) {
        MemoryImage src, dest;
        Fill(src, 1, c.sourceRows, 0xFFFFFFFF);
        Fill(dest, side, side, 0);
        dest.SlowStretchBlit(&src, Rect(0, 0, side, side), DoubleRect(0, 0, 1, c.sourceRows), Color::White, 0);
        EXPECT_EQ(At(dest, side / 2, side / 2) != 0, c.draws) << c.sourceRows << " rows";
    }
    EXPECT_EQ(MAX_IMAGE_PIXELS, size_t(1) << 26) << "memory images share the readers' pixel cap";
    MemoryImage tooLarge;
    tooLarge.Create(8193, 8192);
    EXPECT_EQ(tooLarge.mWidth, 0);
}

TEST(MemoryImageStretchTest, ForeignAndOutsideSourcesDrawNothing) {
    struct PlainImage : Image {} foreign;
    foreign.mWidth = 4;
    foreign.mHeight = 4;
    MemoryImage src, dest;
    Fill(src, 4, 4, 0xFFFFFFFF);
    Fill(dest, 8, 8, 0x22222222);
    for (bool fast : {false, true}) {
        dest.BlitStretched(&foreign, Rect(0, 0, 8, 8), Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, 0, fast);
        dest.BlitStretched(&src, Rect(0, 0, 8, 8), Rect(-2, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, 0, fast);
        dest.BlitStretched(&src, Rect(0, 0, 8, 8), Rect(1, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, 0, fast);
    }
    for (uint32_t p : Pixels(dest)) EXPECT_EQ(p, 0x22222222u);
    // The fast stretch still marks the destination changed for a foreign source.
    const int changes = dest.mChangeCount;
    dest.FastStretchBlit(&foreign, Rect(0, 0, 8, 8), DoubleRect(0, 0, 4, 4), Color::White, 0);
    EXPECT_EQ(dest.mChangeCount, changes + 1);
}

// Randomised stretches, both kinds: the source is green inside the source rectangle and
// red around it, the destination keeps a marker outside the clip.
TEST(MemoryImageStretchTest, RandomisedStretchesStayInsideSourceAndClip) {
    std::mt19937 random(777);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    constexpr uint32_t kMarker = 0x01020304;
    DebugCapture capture;
    for (int round = 0; round < 500; ++round) {
        const int sw = between(1, 20), sh = between(1, 20);
        const Rect srcRect(between(0, 3), between(0, 3), sw, sh);
        const int imageW = srcRect.mX + sw + between(0, 3), imageH = srcRect.mY + sh + between(0, 3);
        std::vector<uint32_t> pixels(size_t(imageW) * imageH, 0xFFFF0000);
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw; ++x) pixels[size_t(y + srcRect.mY) * imageW + x + srcRect.mX] = 0xFF00FF00;
        }
        MemoryImage src, dest;
        src.SetBits(pixels.data(), imageW, imageH);
        if (round % 3 == 0) src.Palettize();
        Fill(dest, 40, 40, kMarker);
        const Rect destRect(between(-20, 30), between(-20, 30), between(1, 60), between(1, 60));
        const Rect clip(between(-5, 35), between(-5, 35), between(0, 45), between(0, 45));
        dest.BlitStretched(&src, destRect, srcRect, clip, Color::White, 0, round % 2 == 0);
        const Rect inside = clip.Intersection(Rect(0, 0, 40, 40)).Intersection(destRect);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const uint32_t p = At(dest, x, y);
                if (!inside.Contains(x, y)) {
                    ASSERT_EQ(p, kMarker) << "round " << round << " wrote outside at " << x << "," << y;
                } else if (p != kMarker) {
                    ASSERT_EQ((p >> 16) & 0xFF, 0u) << "round " << round << " read outside the source rectangle";
                }
            }
        }
    }
    EXPECT_TRUE(capture.Assertions().empty());
}
