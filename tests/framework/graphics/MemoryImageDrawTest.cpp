#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/ImagePixels.h"

using namespace Orvo;
using namespace testsupport;

namespace {

// The pixels that differ from a background colour.
std::set<std::pair<int, int>> Changed(MemoryImage& image, uint32_t background) {
    std::set<std::pair<int, int>> changed;
    for (int y = 0; y < image.mHeight; ++y) {
        for (int x = 0; x < image.mWidth; ++x) {
            if (At(image, x, y) != background) changed.insert({x, y});
        }
    }
    return changed;
}

}  // namespace

TEST(MemoryImageDrawTest, FillRectStoresOrBlends) {
    struct Case { uint32_t background; Color color; uint32_t want; } cases[] = {
        {0xFF000000, Color::White, 0xFFFFFFFF},
        {0x00000000, Color(200, 100, 50, 128), 0x80C76331},  // over transparent: na 128, f 255
        {0xFF000000, Color(255, 255, 255, 128), 0xFF7F7F7F},
        {0xFF102030, Color(0, 0, 0, 0), 0xFF102030},         // alpha 0 leaves the pixel
    };
    for (const Case& c : cases) {
        MemoryImage image(nullptr);
        Fill(image, 4, 4, c.background);
        image.FillRect(Rect(1, 1, 2, 2), c.color, DRAW_MODE_ADDITIVE);  // the mode plays no part
        EXPECT_EQ(At(image, 1, 1), c.want) << std::hex << c.want;
        EXPECT_EQ(At(image, 2, 2), c.want);
        EXPECT_EQ(At(image, 0, 0), c.background);
        EXPECT_EQ(At(image, 3, 3), c.background);
    }
}

TEST(MemoryImageDrawTest, StraightLinesArePixelExact) {
    MemoryImage image(nullptr);
    Fill(image, 12, 8, 0xFF000000);
    image.DrawLine(0, 0, 4, 2, Color::White, DRAW_MODE_NORMAL);
    const std::set<std::pair<int, int>> want = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
    EXPECT_EQ(Changed(image, 0xFF000000), want);
    EXPECT_EQ(At(image, 2, 1), 0xFFFEFEFEu);  // a white line loses one step per channel

    Fill(image, 12, 8, 0xFF000000);
    image.DrawLine(2.7, 4.5, 9.2, 4.5, Color::White, DRAW_MODE_NORMAL);  // a fill: full white
    std::set<std::pair<int, int>> row;
    for (int x = 2; x <= 9; ++x) row.insert({x, 4});
    EXPECT_EQ(Changed(image, 0xFF000000), row);
    EXPECT_EQ(At(image, 5, 4), 0xFFFFFFFFu);

    struct Case { Color color; int mode; uint32_t background, want; } cases[] = {
        {Color(255, 0, 0, 128), DRAW_MODE_NORMAL, 0xFF000000, 0xFF7F0000},
        {Color(100, 0, 0, 255), DRAW_MODE_ADDITIVE, 0xFF808080, 0xFFE48080},
        {Color(255, 255, 255, 255), DRAW_MODE_ADDITIVE, 0x00F0F0F0, 0xFFFFFFFF},  // saturates, opaque
        {Color(255, 255, 255, 255), 7, 0xFF000000, 0xFF000000},                   // unknown mode
    };
    for (const Case& c : cases) {
        Fill(image, 12, 8, c.background);
        image.DrawLine(0, 0, 4, 2, c.color, c.mode);
        EXPECT_EQ(At(image, 2, 1), c.want) << std::hex << c.want;
    }
}

TEST(MemoryImageDrawTest, AntiAliasedLines) {
    MemoryImage image(nullptr);
    Fill(image, 8, 8, 0xFF000000);
    image.DrawLineAA(0, 0, 3, 3, Color::White, DRAW_MODE_NORMAL);
    const std::set<std::pair<int, int>> diagonal = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    EXPECT_EQ(Changed(image, 0xFF000000), diagonal);
    EXPECT_EQ(At(image, 2, 2), 0xFFFEFEFEu);

    // Running right to left while its exact x difference is negative, the line must not
    // wrap into the row above through x = -1.
    Fill(image, 8, 8, 0xFF000000);
    image.DrawLineAA(1.81, 0.96, 0.17, 4.12, Color::White, DRAW_MODE_NORMAL);
    for (const auto& p : Changed(image, 0xFF000000)) EXPECT_LE(p.first, 2) << p.first << "," << p.second;
    EXPECT_EQ(At(image, 7, 2), 0xFF000000u);

    Fill(image, 8, 8, 0xFF000000);
    image.DrawLineAA(1, 1, 6, 3, Color::White, DRAW_MODE_ADDITIVE);  // no additive form
    EXPECT_TRUE(Changed(image, 0xFF000000).empty());
}

TEST(MemoryImageDrawTest, CoverageSpansUseTheirOwnColumns) {
    MemoryImage image(nullptr);
    Fill(image, 6, 3, 0xFF000000);
    const Span spans[] = {{1, 2, 3}};
    const uint8_t coverage[] = {0, 0, 0, 0, 0, 0,     // row 0 of the map
                                0, 0, 0, 255, 127, 0};  // row 1: x 2..4 get 0, 255, 127
    image.FillSpansCoverage(spans, 1, Color::White, DRAW_MODE_NORMAL, coverage, 0, 0, 6, 2);
    EXPECT_EQ(At(image, 2, 1), 0xFF000000u);  // (0 + 1) x 255 >> 8 = 0: unchanged
    EXPECT_EQ(At(image, 3, 1), 0xFFFEFEFEu);
    EXPECT_EQ(At(image, 4, 1), 0xFF7E7E7Eu);  // a = 128 x 255 >> 8 = 127
    EXPECT_EQ(At(image, 5, 1), 0xFF000000u);
}

TEST(MemoryImageDrawTest, EmptyRectanglesKeepTheDerivedTables) {
    MemoryImage image(nullptr);
    Fill(image, 4, 4, 0xFF000000);
    const uint8_t* runs = image.GetRLAlphaData();
    const int changes = image.mChangeCount;
    image.FillRect(Rect(2, 2, 0, 3), Color::White, DRAW_MODE_NORMAL);
    image.ClearRect(Rect(1, 1, 2, 0));
    EXPECT_EQ(image.mChangeCount, changes);
    EXPECT_EQ(image.mRLAlphaData, runs);
}

TEST(MemoryImageDrawTest, ClearRectAndClear) {
    MemoryImage image(nullptr);
    Fill(image, 3, 3, 0xFFFFFFFF);
    image.ClearRect(Rect(1, 1, 1, 2));
    EXPECT_EQ(Changed(image, 0xFFFFFFFF), (std::set<std::pair<int, int>>{{1, 1}, {1, 2}}));
    image.Clear();
    EXPECT_EQ(Changed(image, 0), (std::set<std::pair<int, int>>{}));
}

TEST(MemoryImageDrawTest, TransparentSourceLeavesTheDestinationInEveryPath) {
    struct Case { const char* path; bool forceDestAlpha; Color color; bool palettized; } cases[] = {
        {"run length", false, Color::White, false},
        {"run length, palettized", false, Color::White, true},
        {"per pixel", true, Color::White, false},
        {"colourised", false, Color(10, 200, 30, 255), false},
        {"colourised gray", false, Color(100, 100, 100, 200), true},
    };
    for (const Case& c : cases) {
        MemoryImage source(nullptr);
        const uint32_t pixels[] = {0x00FFFFFF, 0x00123456, 0xFF00FF00, 0x00FFFFFF};
        source.SetBits(pixels, 4, 1, true);
        if (c.palettized) {
            ASSERT_TRUE(source.Palettize());
        }
        MemoryImage dest(nullptr);
        Fill(dest, 4, 1, 0xFF405060);
        if (c.forceDestAlpha) dest.SetAlphaFlags(false, true);
        dest.Blit(&source, 0, 0, Rect(0, 0, 4, 1), c.color, DRAW_MODE_NORMAL);
        EXPECT_EQ(At(dest, 0, 0), 0xFF405060u) << c.path;
        EXPECT_EQ(At(dest, 1, 0), 0xFF405060u) << c.path;
        EXPECT_EQ(At(dest, 3, 0), 0xFF405060u) << c.path;
        EXPECT_NE(At(dest, 2, 0), 0xFF405060u) << c.path;
        EXPECT_TRUE(source.mDrawn);
    }
}

// On an opaque destination with a white colour the run-length path and the per-pixel
// over blend must agree, whatever the source holds.
TEST(MemoryImageDrawTest, RunLengthBlitEqualsPerPixelBlend) {
    std::mt19937 random(12345);
    for (bool palettized : {false, true}) {
        std::vector<uint32_t> source(37 * 23);
        const uint32_t alphas[] = {0x00, 0xFF, 0x01, 0x80, 0xFE};
        for (uint32_t& p : source) {
            const uint32_t colour = palettized ? (random() % 50) * 0x030507u : random() & 0xFFFFFF;
            p = (alphas[random() % 5] << 24) | colour;
        }
        for (size_t i = 100; i < 400; ++i) source[i] = 0xFF000000 | (source[i] & 0xFFFFFF);  // long opaque runs
        MemoryImage src(nullptr);
        src.SetBits(source.data(), 37, 23, true);
        if (palettized) {
            ASSERT_TRUE(src.Palettize());
        }

        std::vector<uint32_t> background(40 * 30);
        for (uint32_t& p : background) p = 0xFF000000 | (random() & 0xFFFFFF);
        MemoryImage viaRuns(nullptr), perPixel(nullptr);
        viaRuns.SetBits(background.data(), 40, 30, true);
        perPixel.SetBits(background.data(), 40, 30, true);
        perPixel.SetAlphaFlags(false, true);  // not opaque as far as the blit knows
        const Rect area(2, 1, 33, 20);
        viaRuns.Blit(&src, 3, 5, area, Color::White, DRAW_MODE_NORMAL);
        perPixel.Blit(&src, 3, 5, area, Color::White, DRAW_MODE_NORMAL);
        const uint32_t* a = viaRuns.GetBits();
        const uint32_t* b = perPixel.GetBits();
        for (int i = 0; i < 1200; ++i) ASSERT_EQ(a[i], b[i]) << std::hex << "pixel " << i << " palettized " << palettized;
        EXPECT_NE(std::vector<uint32_t>(a, a + 1200), background);
    }
}

TEST(MemoryImageDrawTest, AdditiveBlit) {
    struct Case { uint32_t source, dest; Color color; bool sourceAlpha; uint32_t want; } cases[] = {
        {0xFFFFFFFF, 0x80FFFFFF, Color::White, false, 0x80FFFFFF},  // stays white, alpha kept
        {0x00102030, 0xFF010101, Color::White, false, 0xFF112131},  // transparent colour added too
        {0x80FF0000, 0x40000000, Color::White, true, 0x407F0000},   // scaled by its own alpha
        {0xFFFF8040, 0xFF000000, Color(128, 255, 0, 255), false, 0xFF7F7F00},
    };
    for (const Case& c : cases) {
        MemoryImage src(nullptr);
        src.SetBits(&c.source, 1, 1, true);
        src.SetAlphaFlags(false, c.sourceAlpha);
        MemoryImage dest(nullptr);
        dest.SetBits(&c.dest, 1, 1, true);
        dest.Blit(&src, 0, 0, Rect(0, 0, 1, 1), c.color, DRAW_MODE_ADDITIVE);
        EXPECT_EQ(At(dest, 0, 0), c.want) << std::hex << c.want;
    }
}

TEST(MemoryImageDrawTest, BlitColourizesAndChecksItsColour) {
    MemoryImage src(nullptr);
    const uint32_t white = 0xFFFFFFFF;
    src.SetBits(&white, 1, 1, true);
    MemoryImage dest(nullptr);
    Fill(dest, 1, 1, 0xFF000000);
    dest.Blit(&src, 0, 0, Rect(0, 0, 1, 1), Color(255, 0, 0, 255), DRAW_MODE_NORMAL);
    EXPECT_EQ(At(dest, 0, 0), 0xFFFD0000u);

    DebugCapture capture;
    dest.Blit(&src, 0, 0, Rect(0, 0, 1, 1), Color(300, 0, 0, 255), DRAW_MODE_ADDITIVE);
    ASSERT_EQ(capture.Assertions().size(), 1u);
    EXPECT_EQ(capture.Assertions()[0], "(theColor.mRed >= 0) && (theColor.mRed <= 255)");

    Image notMemory;
    Fill(dest, 1, 1, 0xFF000000);
    const int changes = dest.mChangeCount;
    dest.Blit(&notMemory, 0, 0, Rect(0, 0, 1, 1), Color::White, DRAW_MODE_NORMAL);
    EXPECT_EQ(dest.mChangeCount, changes);
    EXPECT_TRUE(notMemory.mDrawn);
}
