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

namespace {

// The blit formulas, written out independently of the blitters: na, f and m of the over
// blend for an effective alpha a over a destination alpha da.
struct Weights { uint32_t na, f, m; };
Weights Over(uint32_t a, uint32_t da) {
    const uint32_t na = ((255 - da) * a) / 255 + da;
    const uint32_t f = (a * 255) / na;
    return {na, f, 256 - f};
}

uint32_t Saturate(uint32_t sum) { return sum > 255 ? 255 : sum; }

// Normal mode, white colour, opaque destination (the run-length path).
uint32_t RunLengthBlend(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    return 0xFF000000 | (((((d & 0x00FF00FF) * (256 - a)) >> 8) + (((s & 0x00FF00FF) * a) >> 8)) & 0x00FF00FF) |
           (((((d & 0x0000FF00) * (256 - a)) >> 8) + (((s & 0x0000FF00) * a) >> 8)) & 0x0000FF00);
}

// Normal mode, white colour, destination with alpha. An opaque source pixel is stored as
// it is, as on the run-length path (the plain over blend would darken it by one step).
uint32_t PerPixelBlend(uint32_t d, uint32_t s) {
    const uint32_t sa = s >> 24;
    if (sa == 0) return d;
    if (sa == 255) return s;
    const Weights w = Over(sa, d >> 24);
    return (w.na << 24) | (((((d & 0x00FF00FF) * w.m) >> 8) + (((s & 0x00FF00FF) * w.f) >> 8)) & 0x00FF00FF) |
           (((((d & 0x0000FF00) * w.m) >> 8) + (((s & 0x0000FF00) * w.f) >> 8)) & 0x0000FF00);
}

// Normal mode with a colour other than white.
uint32_t TintedBlend(uint32_t d, uint32_t s, const Color& c) {
    const uint32_t cr = uint32_t(c.mRed), cg = uint32_t(c.mGreen), cb = uint32_t(c.mBlue), ca = uint32_t(c.mAlpha);
    const uint32_t a = ((s >> 24) * ca) / 255;
    if (a == 0) return d;
    const Weights w = Over(a, d >> 24);
    if (cr == cg && cg == cb) {
        return (w.na << 24) |
               (((((d & 0x00FF00FF) * w.m) >> 8) + ((((((s & 0x00FF00FF) * cr) >> 8) & 0x00FF00FF) * w.f) >> 8)) &
                0x00FF00FF) |
               (((((d & 0x0000FF00) * w.m) >> 8) + (((s & 0x0000FF00) * cr * w.f) >> 16)) & 0x0000FF00);
    }
    const uint32_t blue = ((((d & 0xFF) * w.m) >> 8) + (((s & 0xFF) * w.f * cb) >> 16)) & 0xFF;
    const uint32_t green = ((((d & 0xFF00) * w.m) >> 8) + (((s & 0xFF00) * w.f * cg) >> 16)) & 0xFF00;
    const uint32_t red = ((((d & 0xFF0000) * w.m) >> 8) + (((((s & 0xFF0000) * w.f) >> 8) * cr) >> 8)) & 0xFF0000;
    return (w.na << 24) | red | green | blue;
}

// Additive mode: each source term scaled by the tint and, for a source with partial
// alpha, by its own alpha; red and green are scaled in place (their fractions are cut only
// by the final shift), blue from bit 0; the destination alpha stays.
uint32_t AdditiveBlend(uint32_t d, uint32_t s, const Color& c, bool sourceAlpha) {
    const uint32_t sa = s >> 24, ca = uint32_t(c.mAlpha);
    uint32_t sr = s & 0xFF0000, sg = s & 0xFF00, sb = s & 0xFF;
    if (!(c == Color::White)) {
        sr = (sr * (uint32_t(c.mRed) * ca / 255)) >> 8;
        sg = (sg * (uint32_t(c.mGreen) * ca / 255)) >> 8;
        sb = (sb * (uint32_t(c.mBlue) * ca / 255)) >> 8;
    }
    if (sourceAlpha) {
        sr = (sr * sa) >> 8;
        sg = (sg * sa) >> 8;
        sb = (sb * sa) >> 8;
    }
    return (d & 0xFF000000) | Saturate(((d & 0xFF0000) + sr) >> 16) << 16 | Saturate(((d & 0xFF00) + sg) >> 8) << 8 |
           Saturate((d & 0xFF) + sb);
}

// The alpha a destination row holds: all opaque, partial, or only opaque and clear (the
// image then has transparent pixels but no partial ones).
enum class DestAlpha { OPAQUE, PARTIAL, KEYED };

// A destination row that tells right from wrong: no channel 0 or 255, every pixel its own.
std::vector<uint32_t> ColouredRow(int width, DestAlpha kind) {
    const uint32_t partial[] = {0xFF, 0x80, 0x00, 0x40, 0xFF, 0xC0, 0x01, 0xFE};
    const uint32_t keyed[] = {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00};
    std::vector<uint32_t> row;
    for (int i = 0; i < width; ++i) {
        const uint32_t alpha = kind == DestAlpha::PARTIAL ? partial[i % 8] : kind == DestAlpha::KEYED ? keyed[i % 8] : 0xFF;
        row.push_back(alpha << 24 | uint32_t(0x30 + 17 * i) << 16 | uint32_t(0xC0 - 13 * i) << 8 | uint32_t(0x50 + 11 * i));
    }
    return row;
}

}  // namespace

// Every blit path over a coloured destination, checked pixel by pixel against its formula:
// a wrong weight (255 - a for 256 - a), a tint on the wrong channel or a run drawn with its
// first pixel's alpha all change the result here.
TEST(MemoryImageDrawTest, BlitFollowsItsFormulasOverAColouredDestination) {
    // One row with a transparent pixel, opaque runs and a partial run of different alphas.
    const std::vector<uint32_t> withAlpha = {0x00FFFFFF, 0xFF3C78B4, 0xFF5A1E96, 0x80C86432, 0x40FF8000,
                                             0x01FFFFFF, 0xFE123456, 0x7F808080, 0x00204060, 0xFF00FF00};
    // Only alpha 0 and 255: no partial alpha.
    const std::vector<uint32_t> keyed = {0x00102030, 0xFF3C78B4, 0xFFC86432, 0x00FFFFFF, 0xFF808080,
                                         0xFF204060, 0x00000000, 0xFFFFFFFF, 0xFF010203, 0x00F0E0D0};
    const int width = 10;
    const Color colours[] = {
        Color::White,
        Color(100, 100, 100, 200),  // grey tint with alpha
        Color(128, 128, 128, 255),  // grey tint
        Color(255, 255, 255, 128),  // white with alpha tints too (the grey formula)
        Color(200, 120, 40, 255),   // per-channel tint
        Color(200, 120, 40, 170),   // per-channel tint with alpha
        Color(200, 200, 100, 255),  // red and green alike, blue not: per channel, not grey
        Color(10, 240, 90, 1),      // nearly transparent: most pixels left alone
    };
    for (const std::vector<uint32_t>* sourceRow : {&withAlpha, &keyed}) {
        for (bool palettized : {false, true}) {
            MemoryImage source(nullptr);
            source.SetBits(sourceRow->data(), width, 1, true);
            const bool sourceAlpha = sourceRow == &withAlpha;
            ASSERT_EQ(source.mHasAlpha, sourceAlpha);
            if (palettized) {
                ASSERT_TRUE(source.Palettize());
            }
            for (const Color& colour : colours) {
                for (DestAlpha destKind : {DestAlpha::OPAQUE, DestAlpha::PARTIAL, DestAlpha::KEYED}) {
                    const bool destAlpha = destKind != DestAlpha::OPAQUE;
                    for (int mode : {DRAW_MODE_NORMAL, DRAW_MODE_ADDITIVE}) {
                        const std::vector<uint32_t> before = ColouredRow(width + 2, destKind);
                        MemoryImage dest(nullptr);
                        dest.SetBits(before.data(), width + 2, 1, true);
                        dest.Blit(&source, 1, 0, Rect(0, 0, width, 1), colour, mode);
                        EXPECT_EQ(At(dest, 0, 0), before[0]);
                        EXPECT_EQ(At(dest, width + 1, 0), before[size_t(width) + 1]);
                        for (int i = 0; i < width; ++i) {
                            const uint32_t d = before[size_t(i) + 1], s = (*sourceRow)[size_t(i)];
                            uint32_t want;
                            if (mode == DRAW_MODE_ADDITIVE) want = AdditiveBlend(d, s, colour, sourceAlpha);
                            else if (!(colour == Color::White)) want = TintedBlend(d, s, colour);
                            else if (destAlpha) want = PerPixelBlend(d, s);
                            else want = RunLengthBlend(d, s);
                            ASSERT_EQ(At(dest, i + 1, 0), want)
                                << std::hex << "source " << s << " over " << d << ", colour " << colour.ToARGB()
                                << ", mode " << mode << ", palettized " << palettized << ", destination "
                                << int(destKind) << ", pixel " << std::dec << i;
                        }
                    }
                }
            }
        }
    }
}

// Draw modes other than normal and additive change nothing, not even the change count; a
// tint channel outside 0..255 is reported and drawn as the nearest channel in range; every
// blit that draws raises the change count by one.
TEST(MemoryImageDrawTest, BlitModesTintRangeAndChangeCount) {
    const std::vector<uint32_t> source = {0xFF3C78B4, 0x80C86432, 0x00FFFFFF, 0xFE123456};
    const std::vector<uint32_t> before = ColouredRow(4, DestAlpha::PARTIAL);
    struct Case {
        const char* what;
        int mode;
        Color colour;
        Color inRange;  // what the colour must draw as; unused when nothing is drawn
        bool draws;
        size_t assertions;
    } cases[] = {
        {"mode 2", 2, Color::White, Color::White, false, 0},
        {"mode -1", -1, Color(200, 120, 40, 170), Color::White, false, 0},
        {"mode 99", 99, Color::White, Color::White, false, 0},
        {"normal", DRAW_MODE_NORMAL, Color(200, 120, 40, 170), Color(200, 120, 40, 170), true, 0},
        {"additive", DRAW_MODE_ADDITIVE, Color(200, 120, 40, 170), Color(200, 120, 40, 170), true, 0},
        {"normal, red 256", DRAW_MODE_NORMAL, Color(256, 120, 40, 170), Color(255, 120, 40, 170), true, 1},
        {"normal, every channel out", DRAW_MODE_NORMAL, Color(300, -5, 1000, 400), Color(255, 0, 255, 255), true, 4},
        {"normal, green 256 only", DRAW_MODE_NORMAL, Color(200, 256, 40, 170), Color(200, 255, 40, 170), true, 1},
        {"additive, every channel out", DRAW_MODE_ADDITIVE, Color(-1, 999, 256, 300), Color(0, 255, 255, 255), true, 4},
        {"additive, blue -7", DRAW_MODE_ADDITIVE, Color(200, 120, -7, 170), Color(200, 120, 0, 170), true, 1},
    };
    for (const Case& c : cases) {
        MemoryImage src(nullptr);
        src.SetBits(source.data(), 4, 1, true);
        MemoryImage dest(nullptr);
        dest.SetBits(before.data(), 4, 1, true);
        const int changes = dest.mChangeCount;
        DebugCapture capture;
        dest.Blit(&src, 0, 0, Rect(0, 0, 4, 1), c.colour, c.mode);
        EXPECT_EQ(capture.Assertions().size(), c.assertions) << c.what;
        EXPECT_EQ(dest.mChangeCount, changes + (c.draws ? 1 : 0)) << c.what;
        EXPECT_TRUE(src.mDrawn) << c.what;
        if (!c.draws) {
            EXPECT_EQ(std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + 4), before) << c.what;
            continue;
        }
        MemoryImage reference(nullptr);
        reference.SetBits(before.data(), 4, 1, true);
        reference.Blit(&src, 0, 0, Rect(0, 0, 4, 1), c.inRange, c.mode);
        EXPECT_EQ(std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + 4),
                  std::vector<uint32_t>(reference.GetBits(), reference.GetBits() + 4))
            << c.what;
        EXPECT_NE(std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + 4), before) << c.what;
    }
}
