// Lines written straight into a surface: the pixels a plain line covers, its colour in
// each layout (opaque, translucent, additive), the anti-aliased line's blends, and the
// edges neither line may cross.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "tests/framework/display/DisplayFixture.h"

namespace {

using namespace displaytest;
using Orvo::Color;
using Orvo::DDImage;
using Orvo::DRAW_MODE_ADDITIVE;
using Orvo::DRAW_MODE_NORMAL;

using PixelSet = std::set<std::pair<int, int>>;

// The pixels of the image that no longer hold `background`.
PixelSet Changed(DDImage& image, uint32_t background) {
    // Collected into an ordered set, so the result compares equal to a set literal whatever order
    // the pixels were visited in. An image in which nothing changed gives an empty set.
    PixelSet changed;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            // The test is on the raw value that Raw returns, so a difference in any bit marks the
            // pixel as changed.
            if (Raw(image, x, y) != background) changed.insert({x, y});
        }
    }
    return changed;
}

// A 16-bit layout with three 4-bit fields. It starts from the plain 16-bit format and replaces
// only the masks, so the top four bits, 0xF000, belong to no field.
DDPIXELFORMAT Format444() {
    DDPIXELFORMAT format = DirectDrawRgbFormat(16);
    format.dwRBitMask = 0x0F00;
    format.dwGBitMask = 0x00F0;
    format.dwBBitMask = 0x000F;
    return format;
}

// Each case names exactly the pixels a line must cover, no more and no fewer. Swapping the end
// points must cover the same pixels, and a 45-degree line, where the x and y distances tie, is
// stepped as y-major. Both plain routines are checked in every layout.
TEST(DDImageLinesTest, PlainLineCoversItsBresenhamPixelsInBothDirections) {
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        PixelSet want;
    } cases[] = {
        {"x-major down", 2.0, 2.0, 6.0, 4.0, {{2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}}},
        {"same line reversed", 6.0, 4.0, 2.0, 2.0, {{2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}}},
        {"tie is y-major", 0.0, 0.0, 3.0, 3.0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"y-major leaning left", 4.0, 1.0, 2.0, 5.0, {{4, 1}, {4, 2}, {3, 3}, {3, 4}, {2, 5}}},
        {"x-major up", 1.0, 6.0, 7.0, 3.0, {{1, 6}, {2, 6}, {3, 5}, {4, 5}, {5, 4}, {6, 4}, {7, 3}}},
    };
    for (const Layout& layout : Layouts()) {
        TestDisplay t(layout.format);
        for (const Case& c : cases) {
            for (bool additive : {false, true}) {
                // A fresh screen for each case and routine, so one line's pixels never carry into
                // the next comparison.
                auto screen = t.Screen(9, 8);
                // A dim grey background, so a white line changes every pixel it covers, whether it
                // overwrites or adds and saturates.
                const uint32_t background = Pack(layout.format, 3, 3, 3);
                FillRaw(*screen, background);
                if (additive) {
                    screen->SurfaceDrawLineAdditive(c.x1, c.y1, c.x2, c.y2, Color(255, 255, 255));
                } else {
                    screen->SurfaceDrawLineNormal(c.x1, c.y1, c.x2, c.y2, Color(255, 255, 255));
                }
                EXPECT_EQ(Changed(*screen, background), c.want) << layout.name << " " << c.name << " " << additive;
            }
        }
    }
}

TEST(DDImageLinesTest, SubPixelStartMovesTheFirstDiagonalStep) {
    // The fraction of the start row enters the error term of the normal line (and of the
    // additive one at 16 bits); the 32-bit additive line starts without it.
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        bool additive;
        PixelSet want;
    } cases[] = {
        {"normal 32", DirectDrawRgbFormat(32), false, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"normal 16", DirectDrawRgbFormat(16), false, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"additive 16", DirectDrawRgbFormat(16), true, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"additive 32", DirectDrawRgbFormat(32), true, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    };
    // The slope is 2 rows over 4 columns, 0.5 a column. When the 0.9 fraction of the start row is
    // counted, the first step down comes at column 1; without it, the step comes at column 2, as
    // the 32-bit additive case expects.
    for (const Case& c : cases) {
        TestDisplay t(c.format);
        auto screen = t.Screen(6, 4);
        // Any background other than the line's white would do; only which pixels change is
        // compared.
        const uint32_t background = Pack(c.format, 1, 1, 1);
        FillRaw(*screen, background);
        if (c.additive) {
            screen->SurfaceDrawLineAdditive(0.0, 0.9, 4.0, 2.9, Color(255, 255, 255));
        } else {
            screen->SurfaceDrawLineNormal(0.0, 0.9, 4.0, 2.9, Color(255, 255, 255));
        }
        EXPECT_EQ(Changed(*screen, background), c.want) << c.name;
    }
}

// Opaque white lands one step below each field's maximum: 0xFE in 8 bits, 30 in 5 bits and 62 in 6
// bits, and the background does not show through. At alpha 128 each 32-bit channel matches half of
// each side; red 200 over 0x40 gives 100 + 32 = 132, which is 0x84.
TEST(DDImageLinesTest, PlainLineColourInEachLayout) {
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        Color color;
        uint32_t background;
        uint32_t want;
    } cases[] = {
        {"opaque white 32", DirectDrawRgbFormat(32), Color(255, 255, 255), 0x00406080, 0x00FEFEFE},
        {"opaque white 565", DirectDrawRgbFormat(16), Color(255, 255, 255), 0x4310, (30u << 11) | (62u << 5) | 30u},
        {"opaque white 555", DirectDrawRgbFormat(16, false, true), Color(255, 255, 255), 0x2190,
         (30u << 10) | (30u << 5) | 30u},
        {"translucent 32", DirectDrawRgbFormat(32), Color(200, 100, 50, 128), 0x00406080, 0x00846259},
        {"translucent 565", DirectDrawRgbFormat(16), Color(200, 100, 50, 128), 0x4310, 0x830B},
        {"translucent 555", DirectDrawRgbFormat(16, false, true), Color(200, 100, 50, 128), 0x2190, 0x418B},
    };
    for (const Case& c : cases) {
        TestDisplay t(c.format);
        auto screen = t.Screen(4, 4);
        FillRaw(*screen, c.background);
        // The line from (0, 0) to (3, 2) covers both end points, which are checked. Pixel (0, 3)
        // lies off it and must keep the background.
        screen->SurfaceDrawLineNormal(0.0, 0.0, 3.0, 2.0, c.color);
        EXPECT_EQ(Raw(*screen, 0, 0), c.want) << c.name;
        EXPECT_EQ(Raw(*screen, 3, 2), c.want) << c.name;
        EXPECT_EQ(Raw(*screen, 0, 3), c.background) << c.name;
    }
}

TEST(DDImageLinesTest, AdditiveLineAddsThroughTheSaturateTables) {
    // Red 255 at alpha 128 adds 255 * 128 / 255 = 128, shifted right by 3: 16 in 5 bits.
    struct Case {
        uint32_t red, green, blue, wantRed;
    } cases[] = {{10, 40, 7, 26}, {15, 0, 31, 31}, {16, 63, 0, 31}, {31, 1, 1, 31}};
    const DDPIXELFORMAT format = DirectDrawRgbFormat(16);
    TestDisplay t(format);
    for (const Case& c : cases) {
        auto screen = t.Screen(3, 3);
        const uint32_t background = Pack(format, c.red, c.green, c.blue);
        FillRaw(*screen, background);
        screen->SurfaceDrawLineAdditive(0.0, 0.0, 2.0, 2.0, Color(255, 0, 0, 128));
        // Red grows by 16 and saturates at 31: 10 becomes 26, 15 reaches exactly 31, and 16 and 31
        // both clip to 31. Green and blue keep their values, so a sum never carries into the next
        // field.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(FieldsOf(Raw(*screen, i, i), format), (Fields{c.wantRed, c.green, c.blue})) << c.red;
        }
        // (1, 0) is off the diagonal, so the additive line leaves it alone.
        EXPECT_EQ(Raw(*screen, 1, 0), background);
    }
    // On 32 bits the same colour adds 128 to the 8-bit red channel.
    TestDisplay deep(DirectDrawRgbFormat(32));
    auto screen = deep.Screen(3, 3);
    // Red 0x50 + 0x80 gives 0xD0, with green 0x90 and blue 0x10 unchanged.
    FillRaw(*screen, 0x00509010);
    screen->SurfaceDrawLineAdditive(0.0, 0.0, 2.0, 2.0, Color(255, 0, 0, 128));
    EXPECT_EQ(Raw(*screen, 1, 1), 0x00D09010u);
    // Red 0x90 + 0x80 would be 0x110; it saturates at 0xFF and does not carry into green.
    FillRaw(*screen, 0x00909010);
    screen->SurfaceDrawLineAdditive(0.0, 0.0, 2.0, 2.0, Color(255, 0, 0, 128));
    EXPECT_EQ(Raw(*screen, 1, 1), 0x00FF9010u);
}

TEST(DDImageLinesTest, AntiAliasedPixelBlendInEachLayout) {
    // A line whose end points lie in one pixel blends that pixel twice (as first and as
    // end pixel) with weight 255 - ((0.2 * 0.2 * 65536) >> 8) = 245, and nothing else.
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        Color color;
        uint32_t background;
        uint32_t want;
    } cases[] = {
        {"32", DirectDrawRgbFormat(32), Color(40, 200, 120), 0x00A05010, 0x0027C676},
        {"565", DirectDrawRgbFormat(16), Color(40, 200, 120), 0xA505, 0x1DCD},
        {"565 translucent", DirectDrawRgbFormat(16), Color(40, 200, 120, 100), 0xA505, 0x4D8A},
        {"555 translucent", DirectDrawRgbFormat(16, false, true), Color(40, 200, 120, 100), 0x5285, 0x26CA},
        {"4-4-4 translucent", Format444(), Color(40, 200, 120, 100), 0x05A3, 0x02A5},
    };
    for (const Case& c : cases) {
        // The display always has the plain format of the case's depth, while the screen gets the
        // case's own layout through its third argument. That is how the 4-4-4 layout is drawn on a
        // 16-bit display.
        TestDisplay t(DirectDrawRgbFormat(c.format.dwRGBBitCount));
        auto screen = t.Screen(6, 6, &c.format);
        FillRaw(*screen, c.background);
        screen->SurfaceDrawLineAANormal(3.2, 3.2, 3.7, 3.6, c.color);
        EXPECT_EQ(Raw(*screen, 3, 3), c.want) << c.name;
        // Both end points fall in pixel (3, 3), so no other pixel may change.
        EXPECT_EQ(Changed(*screen, c.background), (PixelSet{{3, 3}})) << c.name;
    }
}

TEST(DDImageLinesTest, AntiAliasedFirstPixelOfOpaqueWhite) {
    TestDisplay t(DirectDrawRgbFormat(32));
    // Opaque white gives the same start pixel over black and over a coloured background, so the
    // background contributes nothing there.
    for (uint32_t background : {0x00000000u, 0x00102030u}) {
        auto screen = t.Screen(8, 8);
        FillRaw(*screen, background);
        screen->SurfaceDrawLineAANormal(0.0, 0.0, 6.0, 3.0, Color::White);
        EXPECT_EQ(Raw(*screen, 0, 0), 0x00FDFDFDu) << background;
    }
}

TEST(DDImageLinesTest, AntiAliasedStepsAndNeighbours) {
    // (0.5, 0.5)-(4.5, 2.5): f starts at 0.25 (16384) and steps 0.5 (32768) per column;
    // each pixel on the line takes 255 - (f >> 8) of white over black, the one below it the rest.
    TestDisplay t(DirectDrawRgbFormat(32));
    auto screen = t.Screen(6, 5);
    FillRaw(*screen, 0);
    screen->SurfaceDrawLineAANormal(0.5, 0.5, 4.5, 2.5, Color(255, 255, 255));
    // Scales 0xFE in each channel by k / 256 with two multiplies: red and blue share one, green
    // has its own, and the masks drop bits that spill between channels. For example, grey(255)
    // gives 254 * 255 >> 8 = 253, that is 0xFD in each channel, the value the opaque-white test
    // expects.
    const auto grey = [](uint32_t k) { return ((0xFE00FEu * k >> 8) & 0xFF00FF) | ((0xFE00u * k >> 8) & 0xFF00); };
    const struct {
        int x, y;
        uint32_t weight;
    } want[] = {{0, 0, 191}, {1, 0, 63}, {1, 1, 192}, {2, 1, 191}, {2, 2, 64}, {3, 1, 63}, {3, 2, 192}, {4, 2, 63}};
    PixelSet wantSet;
    for (const auto& w : want) {
        EXPECT_EQ(Raw(*screen, w.x, w.y), grey(w.weight)) << w.x << "," << w.y;
        wantSet.insert({w.x, w.y});
    }
    // Exactly the eight listed pixels change; every other pixel stays black.
    EXPECT_EQ(Changed(*screen, 0), wantSet);
}

TEST(DDImageLinesTest, AntiAliasedLineNeverLeavesTheImage) {
    // Each image is smaller than its 12 x 12 surface, so a pixel written just outside the
    // image (past its right or bottom edge, or left of column 0, which is the end of the
    // row above) lands on a surface pixel that can be read back.
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        int width, height;
    } cases[] = {
        {"shares a row, leans up", 0.0, 5.875, 10.0, 5.125, 11, 6},
        {"shares a row, leans down", 0.0, 5.125, 10.0, 5.875, 11, 6},
        {"shares a column, leans left", 5.875, 0.0, 5.125, 10.0, 6, 11},
        {"shares column 0, leans left", 0.9, 0.0, 0.1, 5.0, 11, 6},
        {"steep, runs left onto column 0", 1.5, 0.0, 0.2, 5.0, 11, 6},
        {"steep along the right column", 5.9, 5.0, 5.2, 0.0, 6, 6},
    };
    for (const Layout& layout : Layouts()) {
        TestDisplay t(layout.format);
        for (const Case& c : cases) {
            auto screen = t.Screen(12, 12);
            const uint32_t background = Pack(layout.format, 5, 5, 5);
            FillRaw(*screen, background);
            // Shrinking the image below its 12 x 12 surface leaves room to catch stray writes. The
            // size is restored before reading back, so Changed scans the whole surface, including
            // pixels just outside the image.
            screen->mWidth = c.width;
            screen->mHeight = c.height;
            screen->SurfaceDrawLineAANormal(c.x1, c.y1, c.x2, c.y2, Color(255, 255, 255));
            screen->mWidth = 12;
            screen->mHeight = 12;
            const PixelSet changed = Changed(*screen, background);
            // Requiring some change keeps the bounds check below from passing on a line that drew
            // nothing.
            EXPECT_FALSE(changed.empty()) << layout.name << " " << c.name;
            for (const auto& [x, y] : changed) {
                EXPECT_TRUE(x < c.width && y < c.height) << layout.name << " " << c.name << " wrote " << x << "," << y;
            }
        }
    }
}

TEST(DDImageLinesTest, LeaningLineStepsTowardItsEnd) {
    // The row is shared and the line leans up: from f = 0 it steps back by 0.075 a
    // column, into row 4 with little weight and row 5 with the rest; the end pixel is (10, 5).
    TestDisplay t(DirectDrawRgbFormat(32));
    auto screen = t.Screen(12, 7);
    FillRaw(*screen, 0);
    // With height 6, row 5 is the image's last row and row 6 lies outside it. Row 6 stays on the
    // surface, so it can be checked for untouched pixels below.
    screen->mHeight = 6;
    screen->SurfaceDrawLineAANormal(0.0, 5.875, 10.0, 5.125, Color(255, 255, 255));
    screen->mHeight = 7;
    const auto grey = [](uint32_t k) { return ((0xFE00FEu * k >> 8) & 0xFF00FF) | ((0xFE00u * k >> 8) & 0xFF00); };
    EXPECT_EQ(Raw(*screen, 0, 5), grey(255));
    // Column 1: f = 0x10000 - 4915 = 60621, so row 4 takes 255 - 236 = 19 and row 5 236.
    EXPECT_EQ(Raw(*screen, 1, 4), grey(19));
    EXPECT_EQ(Raw(*screen, 1, 5), grey(236));
    for (int x = 0; x < 12; ++x) EXPECT_EQ(Raw(*screen, x, 6), 0u) << x;
    // The end pixel (10, 5) must receive some of the line.
    EXPECT_NE(Raw(*screen, 10, 5), 0u);
}

// Records which routines refuse to draw when mLockForbidden is set, and that the anti-aliased
// additive routine draws nothing even when locking is allowed.
TEST(DDImageLinesTest, WhatEachRoutineSkips) {
    struct Case {
        const char* name;
        // A pointer to member, so one loop can call each routine with the same arguments.
        void (DDImage::*routine)(double, double, double, double, const Color&);
        bool lockForbidden;
        bool draws;
    } cases[] = {
        {"normal", &DDImage::SurfaceDrawLineNormal, false, true},
        {"normal, lock forbidden", &DDImage::SurfaceDrawLineNormal, true, false},
        {"additive, lock forbidden", &DDImage::SurfaceDrawLineAdditive, true, false},
        {"anti-aliased ignores the lock flag", &DDImage::SurfaceDrawLineAANormal, true, true},
        {"anti-aliased additive", &DDImage::SurfaceDrawLineAAAdditive, false, false},
    };
    TestDisplay t(DirectDrawRgbFormat(32));
    for (const Case& c : cases) {
        auto screen = t.Screen(5, 5);
        FillRaw(*screen, 0x00203040);
        screen->mLockForbidden = c.lockForbidden;
        (screen.get()->*c.routine)(0.5, 0.5, 3.5, 2.5, Color(255, 128, 0));
        // Cleared again before the surface is read back.
        screen->mLockForbidden = false;
        EXPECT_EQ(!Changed(*screen, 0x00203040).empty(), c.draws) << c.name;
        // Whether or not a routine drew, each lock it took must have been released.
        EXPECT_EQ(screen->mLockCount, 0) << c.name;
    }

    // Through the dispatch an additive anti-aliased line leaves the surface as it was.
    auto screen = t.Screen(5, 5);
    FillRaw(*screen, 0x00203040);
    // DrawLineAA in additive mode changes nothing, while the same call in normal mode does draw.
    screen->DrawLineAA(0.5, 0.5, 3.5, 2.5, Color(255, 128, 0), DRAW_MODE_ADDITIVE);
    EXPECT_TRUE(Changed(*screen, 0x00203040).empty());
    screen->DrawLineAA(0.5, 0.5, 3.5, 2.5, Color(255, 128, 0), DRAW_MODE_NORMAL);
    EXPECT_FALSE(Changed(*screen, 0x00203040).empty());
}

TEST(DDImageLinesTest, OtherDepthsAndEndPointsOutsideDrawNothing) {
    TestDisplay t(DirectDrawRgbFormat(32));
    // A 24-bit surface on a 32-bit display: neither routine draws on it, and neither leaves it
    // locked.
    const DDPIXELFORMAT format24 = DirectDrawRgbFormat(24);
    auto deep = t.Screen(5, 5, &format24);
    FillRaw(*deep, 0x203040);
    deep->SurfaceDrawLineNormal(0.5, 0.5, 3.5, 2.5, Color(255, 128, 0));
    deep->SurfaceDrawLineAANormal(0.5, 0.5, 3.5, 2.5, Color(255, 128, 0));
    EXPECT_TRUE(Changed(*deep, 0x203040).empty());
    EXPECT_EQ(deep->mLockCount, 0);

    // End points the caller failed to clip: the limit is the image's edge, inclusive.
    TestDisplay shallow(DirectDrawRgbFormat(16));
    // Each case either draws or leaves every pixel as it was. An end point at exactly 5.0 on a 5 x
    // 5 image still draws, since the limit is inclusive. Going 0.01 past either edge, or using
    // 1e300 or NaN, draws no part of the line at all.
    struct Case {
        double x1, y1, x2, y2;
        bool draws;
    } cases[] = {
        {0.0, 0.0, 5.0, 5.0, true},      {-0.01, 0.0, 4.0, 4.0, false}, {0.0, 0.0, 5.01, 4.0, false},
        {0.0, 0.0, 4.0, 5.01, false},    {0.0, 1e300, 4.0, 4.0, false}, {0.0, std::nan(""), 4.0, 4.0, false},
    };
    for (const Case& c : cases) {
        // The plain and the anti-aliased routine are held to the same limits.
        for (auto routine : {&DDImage::SurfaceDrawLineNormal, &DDImage::SurfaceDrawLineAANormal}) {
            auto screen = shallow.Screen(5, 5);
            FillRaw(*screen, 0x1234);
            (screen.get()->*routine)(c.x1, c.y1, c.x2, c.y2, Color(255, 128, 0));
            EXPECT_EQ(!Changed(*screen, 0x1234).empty(), c.draws) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        }
    }
}

}  // namespace
