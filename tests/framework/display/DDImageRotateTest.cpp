// The rotated blit of a surface image: its routes, the pixels the surface routine writes
// (the span kept for a full 2 x 2 sample) and the five blends on each layout.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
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
using Orvo::Rect;

using PixelSet = std::set<std::pair<int, int>>;

// Each pixel is read through Raw and compared with the background value, giving the written
// positions as an ordered set of (x, y) that compares equal whatever order the loops visit them. A
// write that happens to store the background value itself counts as unchanged.
PixelSet Changed(DDImage& image, uint32_t background, int width, int height) {
    PixelSet changed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (Raw(image, x, y) != background) changed.insert({x, y});
        }
    }
    return changed;
}

// A W x H opaque source whose pixel (i, j) has red 40 + 30i, green 20 + 50j, blue 200 - 10i.
std::vector<uint32_t> Gradient(int width, int height) {
    // Row-major, so pixel (i, j) is element j x W + i. Each channel stays within a byte only while
    // i is at most 7 and j at most 4: j = 5 gives green 270, which spills into red. The widest
    // source here is 7 (red 220, blue 140) and the tallest 5 (green 220).
    std::vector<uint32_t> pixels;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            pixels.push_back(0xFF000000u | uint32_t(40 + 30 * i) << 16 | uint32_t(20 + 50 * j) << 8 |
                             uint32_t(200 - 10 * i));
        }
    }
    return pixels;
}

// The blend string is only a label printed on failure, naming the blend path the layout is
// expected to take.
struct LayoutCase {
    const char* name;
    DDPIXELFORMAT format;
    const char* blend;
};

// Two 16-bit RGB layouts, one 16-bit BGR, and 32-bit RGB and BGR. Both BGR layouts are labelled
// with the generic blend.
std::vector<LayoutCase> BlendLayouts() {
    return {{"565", DirectDrawRgbFormat(16), "5-6-5 spread"},
            {"555", DirectDrawRgbFormat(16, false, true), "5-5-5 spread"},
            {"bgr565", DirectDrawRgbFormat(16, true), "generic"},
            {"8888", DirectDrawRgbFormat(32), "8-8-8 lanes"},
            {"bgr8888", DirectDrawRgbFormat(32, true), "generic"}};
}

// What a field of `bits` bits becomes when an opaque channel c is sampled with weight
// 254 over a destination field d: 32-bit layouts keep 2/256 of d, 16-bit ones none of it.
uint32_t AngleZeroField(uint32_t d, uint32_t c, int bits) {
    // Worked example: c = 200 over d = 0x40 at 8 bits gives 200 x 254 >> 8 = 198, plus 64 x 2 >> 8
    // = 0, so 198. At 5 bits the destination term is dropped and 198 >> 3 = 24.
    const uint32_t colour = (c * 254) >> 8;
    if (bits == 8) return ((d * 2) >> 8) + colour;
    return colour >> (8 - bits);
}

TEST(DDImageRotateTest, AngleZeroDrawsAllButTheEdgeColumnsAndLastRow) {
    // The W x H source is placed with its top-left corner at (X, Y) on a 12 x 9 screen.
    constexpr int W = 5, H = 4, X = 3, Y = 2;
    const std::vector<uint32_t> pixels = Gradient(W, H);
    for (const LayoutCase& c : BlendLayouts()) {
        TestDisplay t(c.format);
        auto screen = t.Screen(12, 9);
        const Fields top = Maximum(c.format);
        // Fractions of each field's maximum. For 565, with maxima (31, 63, 31), this gives (20,
        // 31, 7); for 32 bits it gives (170, 127, 63). Their low bits are not zero, so keeping or
        // dropping the destination is visible.
        const Fields backgroundFields{top.red * 2 / 3, top.green / 2, top.blue / 4};
        const uint32_t background = Pack(c.format, backgroundFields.red, backgroundFields.green, backgroundFields.blue);
        FillRaw(*screen, background);
        auto source = t.Picture(pixels, W, H);
        screen->BlitRotated(source.get(), X, Y, Rect(0, 0, W, H), Rect(0, 0, 12, 9), Color::White, DRAW_MODE_NORMAL,
                            0.0, 0.0f, 0.0f);
        // At angle 0 only source columns 1..W-2 and rows 0..H-2 are written. With W = 5 and H = 4
        // that is columns 1..3 and rows 0..2, which lands on screen x 4..6 and y 2..4: nine
        // pixels.
        PixelSet want;
        for (int j = 0; j <= H - 2; ++j) {
            for (int i = 1; i <= W - 2; ++i) want.insert({X + i, Y + j});
        }
        EXPECT_EQ(Changed(*screen, background, 12, 9), want) << c.name;
        // Field widths: 8 each at 32 bits; at 16 bits red and blue take 5, and green takes 5 when
        // its mask is 0x3E0 (the 555 layout), otherwise 6.
        const int bits[3] = {c.format.dwRGBBitCount == 32 ? 8 : 5, c.format.dwGBitMask == 0x3E0 ? 5 : (c.format.dwRGBBitCount == 32 ? 8 : 6),
                             c.format.dwRGBBitCount == 32 ? 8 : 5};
        for (const auto& [x, y] : want) {
            // Screen pixel (x, y) shows the source pixel at the same offset from (X, Y). At angle
            // 0 there is no shift between them.
            const uint32_t p = pixels[size_t((y - Y) * W + (x - X))];
            const Fields expected{AngleZeroField(backgroundFields.red, (p >> 16) & 0xFF, bits[0]),
                                  AngleZeroField(backgroundFields.green, (p >> 8) & 0xFF, bits[1]),
                                  AngleZeroField(backgroundFields.blue, p & 0xFF, bits[2])};
            EXPECT_EQ(FieldsOf(Raw(*screen, x, y), c.format), expected) << c.name << " (" << c.blend << ") " << x << "," << y;
        }
        // After the draw the lock is released, the memory copy is gone, and the source is marked
        // as drawn.
        EXPECT_EQ(screen->mLockCount, 0);
        EXPECT_EQ(screen->mBits, nullptr) << "the surface holds the only copy";
        EXPECT_TRUE(source->mDrawn);
    }
}

TEST(DDImageRotateTest, SourceOnePixelWideOrHighDrawsNothing) {
    TestDisplay t(DirectDrawRgbFormat(32));
    // These cases follow the rule above. A width or height of 1 leaves no column or row, and 2 x 2
    // leaves column range 1..0, which is empty. 3 x 2 keeps exactly column 1 of row 0.
    const struct {
        int width, height;
        bool draws;
    } cases[] = {{1, 4, false}, {4, 1, false}, {2, 2, false}, {3, 2, true}, {1, 1, false}};
    for (const auto& c : cases) {
        auto screen = t.Screen(8, 8);
        FillRaw(*screen, 0x00123456);
        auto source = t.Picture(Gradient(c.width, c.height), c.width, c.height);
        screen->BlitRotated(source.get(), 2, 2, Rect(0, 0, c.width, c.height), Rect(0, 0, 8, 8), Color::White,
                            DRAW_MODE_NORMAL, 0.0, 0.0f, 0.0f);
        EXPECT_EQ(!Changed(*screen, 0x00123456, 8, 8).empty(), c.draws) << c.width << "x" << c.height;
    }
}

// Each case uses a 3 x 2 source at (1, 1), so only source column 1 of row 0 is written, and it
// lands on (2, 1).
TEST(DDImageRotateTest, AdditiveTintedAndTransparentBlends) {
    // One source pixel (200, 100, 40) sampled at angle 0 (weight 254) over (0x40, 0x60, 0x80).
    const std::vector<uint32_t> source3x2 = {0xFFC86428, 0xFFC86428, 0xFFC86428,
                                             0xFFC86428, 0xFFC86428, 0xFFC86428};
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        int drawMode;
        Color tint;
        Fields background;
        Fields want;
    } cases[] = {
        // Additive: d + ((sum >> (32 - bits)) x k >> 8), saturating; draw mode 5 counts.
        {"additive 32", DirectDrawRgbFormat(32), 5, Color::White, {0x40, 0x60, 0x80}, {255, 194, 167}},
        {"additive 565", DirectDrawRgbFormat(16), DRAW_MODE_ADDITIVE, Color::White, {8, 20, 16}, {31, 44, 20}},
        // White at alpha 128 is a tint: every weight halves to 127.
        {"half white 32", DirectDrawRgbFormat(32), DRAW_MODE_NORMAL, Color(255, 255, 255, 128), {0x40, 0x60, 0x80},
         {131, 97, 83}},
        {"orange 32", DirectDrawRgbFormat(32), DRAW_MODE_NORMAL, Color(255, 128, 0), {0x40, 0x60, 0x80}, {197, 50, 1}},
    };
    for (const Case& c : cases) {
        TestDisplay t(c.format);
        auto screen = t.Screen(6, 4);
        const uint32_t background = Pack(c.format, c.background.red, c.background.green, c.background.blue);
        FillRaw(*screen, background);
        auto source = t.Picture(source3x2, 3, 2);
        screen->BlitRotated(source.get(), 1, 1, Rect(0, 0, 3, 2), Rect(0, 0, 6, 4), c.tint, c.drawMode, 0.0, 0.0f,
                            0.0f);
        // Half white 32, red channel: the source gives 200 x 127 >> 8 = 99 and the destination
        // keeps 129/256, so 64 x 129 >> 8 = 32, for 131. Green gives 49 + 48 = 97 and blue 19 + 64
        // = 83.
        EXPECT_EQ(FieldsOf(Raw(*screen, 2, 1), c.format), c.want) << c.name;
        // The position check also confirms that the blend leaves the other five kept-out pixels
        // alone.
        EXPECT_EQ(Changed(*screen, background, 6, 4), (PixelSet{{2, 1}})) << c.name;
    }
}

// Every source pixel has alpha 0. Each written pixel must keep the background's colour bits, and
// its top byte goes from 0xAB to 0.
TEST(DDImageRotateTest, TransparentSourceKeepsColoursAndClearsTheTopByte) {
    const std::vector<uint32_t> clear(12, 0x00FFFFFF);
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        int drawMode;
        Color tint;
    } cases[] = {
        {"lanes", DirectDrawRgbFormat(32), DRAW_MODE_NORMAL, Color::White},
        {"generic", DirectDrawRgbFormat(32, true), DRAW_MODE_NORMAL, Color::White},
        {"tinted", DirectDrawRgbFormat(32), DRAW_MODE_NORMAL, Color(10, 20, 30)},
        {"additive", DirectDrawRgbFormat(32), DRAW_MODE_ADDITIVE, Color::White},
    };
    for (const Case& c : cases) {
        TestDisplay t(c.format);
        auto screen = t.Screen(6, 5);
        // The top byte 0xAB is not zero, so clearing it is what makes the written pixels show up
        // as changed.
        FillRaw(*screen, 0xAB406080);
        auto source = t.Picture(clear, 4, 3);
        screen->BlitRotated(source.get(), 1, 1, Rect(0, 0, 4, 3), Rect(0, 0, 6, 5), c.tint, c.drawMode, 0.0, 0.0f,
                            0.0f);
        PixelSet written;
        for (const auto& [x, y] : Changed(*screen, 0xAB406080, 6, 5)) {
            EXPECT_EQ(Raw(*screen, x, y), 0x00406080u) << c.name << " " << x << "," << y;
            written.insert({x, y});
        }
        // A 4 x 3 source at (1, 1) keeps columns 1..2 and rows 0..1, which are screen x 2..3 and y
        // 1..2.
        EXPECT_EQ(written, (PixelSet{{2, 1}, {3, 1}, {2, 2}, {3, 2}})) << c.name;
    }
}

TEST(DDImageRotateTest, PaletteSourceDrawsLikeItsPixels) {
    const std::vector<uint32_t> pixels = Gradient(6, 5);
    for (const LayoutCase& c : BlendLayouts()) {
        TestDisplay t(c.format);
        // results[0] holds the screen after drawing straight from the pixels, results[1] after
        // drawing from the palettized source. Every pixel of the 14 x 12 screen is compared.
        std::vector<uint32_t> results[2];
        for (bool palettized : {false, true}) {
            auto screen = t.Screen(14, 12);
            FillRaw(*screen, Pack(c.format, 3, 9, 5));
            auto source = t.Picture(pixels, 6, 5);
            if (palettized) {
                ASSERT_TRUE(source->Palettize());
                ASSERT_NE(source->mPaletteColors, nullptr);
            }
            // A fractional position and angle 0.6 make the sampling touch many source pixels, so
            // any difference in palette lookup shows up.
            screen->BlitRotated(source.get(), 3.25f, 2.5f, Rect(0, 0, 6, 5), Rect(0, 0, 14, 12), Color::White,
                                DRAW_MODE_NORMAL, 0.6, 3.0f, 2.5f);
            for (int y = 0; y < 12; ++y) {
                for (int x = 0; x < 14; ++x) results[palettized].push_back(Raw(*screen, x, y));
            }
        }
        EXPECT_EQ(results[0], results[1]) << c.name;
    }
}

TEST(DDImageRotateTest, WritesThePixelsTheSoftwareRouteWrites) {
    // Two implementations of the same stepping: at any angle the surface routine and the
    // memory image's routine choose the same destination pixels.
    const std::vector<uint32_t> pixels = Gradient(7, 5);
    for (double angle : {0.3, 1.0, std::numbers::pi / 2, 2.5, std::numbers::pi, -0.7, -2.2}) {
        TestDisplay t(DirectDrawRgbFormat(32));
        auto screen = t.Screen(16, 16);
        FillRaw(*screen, 0x00010203);
        Orvo::MemoryImage memory(nullptr);
        // The memory background carries alpha 0xFF, while the surface's 0x00010203 has none. Only
        // the positions written are compared, never the values.
        memory.SetBits(std::vector<uint32_t>(256, 0xFF010203).data(), 16, 16);
        auto source = t.Picture(pixels, 7, 5);
        const Rect clip(1, 2, 13, 12);
        screen->BlitRotated(source.get(), 4.5f, 5.25f, Rect(0, 0, 7, 5), clip, Color::White, DRAW_MODE_NORMAL, angle,
                            3.5f, 2.5f);
        memory.BlitRotated(source.get(), 4.5f, 5.25f, Rect(0, 0, 7, 5), clip, Color::White, DRAW_MODE_NORMAL, angle,
                           3.5f, 2.5f);
        PixelSet fromMemory;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                if (memory.GetBits()[y * 16 + x] != 0xFF010203) fromMemory.insert({x, y});
            }
        }
        // The set must not be empty, so an angle that drew nothing cannot pass by matching another
        // empty set.
        const PixelSet fromSurface = Changed(*screen, 0x00010203, 16, 16);
        EXPECT_FALSE(fromSurface.empty()) << angle;
        EXPECT_EQ(fromSurface, fromMemory) << angle;
        for (const auto& [x, y] : fromSurface) {
            EXPECT_TRUE(clip.Contains(x, y)) << angle << " " << x << "," << y;
        }
    }
}

// Each case sets the flags that decide the route, draws an opaque 4 x 3 source at (1, 1), and
// tells the route apart by the value left at (2, 1).
TEST(DDImageRotateTest, RouteChoice) {
    const std::vector<uint32_t> opaque(12, 0xFFC86428);
    enum class Route { None, Surface, Software };
    struct Case {
        const char* name;
        std::vector<uint32_t> destination;  // empty: a screen over a surface
        bool oneTransparent, useColorKey, softwareOnly, lockForbidden, is3D;
        Route want;
    } cases[] = {
        {"screen", {}, false, false, false, false, false, Route::Surface},
        {"lock forbidden", {}, false, false, false, true, false, Route::None},
        {"software only", {}, false, false, true, false, false, Route::Software},
        {"3D display", {}, false, false, false, false, true, Route::Software},
        {"transparent pixel, colour key", std::vector<uint32_t>(36, 0xFF406080), true, true, false, false, false,
         Route::Surface},
        {"transparent pixel, no key", std::vector<uint32_t>(36, 0xFF406080), true, false, false, false, false,
         Route::Software},
        {"partial alpha", std::vector<uint32_t>(36, 0x80406080), false, false, false, false, false, Route::Software},
    };
    for (Case& c : cases) {
        TestDisplay t(DirectDrawRgbFormat(32));
        std::unique_ptr<DDImage> image;
        if (c.destination.empty()) {
            image = t.Screen(6, 6);
            FillRaw(*image, 0x00406080);
        } else {
            // Element 35 is the last pixel of the 6 x 6 destination. Making it transparent changes
            // the route unless a colour key is in use.
            if (c.oneTransparent) c.destination[35] = 0x00000000;
            image = t.Picture(c.destination, 6, 6);
            image->mUseColorKey = c.useColorKey;
        }
        image->mSoftwareOnly = c.softwareOnly;
        image->mLockForbidden = c.lockForbidden;
        t.display.mIs3D = c.is3D;
        auto source = t.Picture(opaque, 4, 3);
        image->BlitRotated(source.get(), 1, 1, Rect(0, 0, 4, 3), Rect(0, 0, 6, 6), Color::White, DRAW_MODE_NORMAL,
                           0.0, 0.0f, 0.0f);
        // The 3D flag and lock ban are cleared right after the draw, so only the draw sees them.
        t.display.mIs3D = false;
        image->mLockForbidden = false;
        EXPECT_TRUE(source->mDrawn) << c.name;
        const uint32_t drawn = image->GetBits()[1 * 6 + 2];
        // The surface routine keeps 2/256 of the destination (blue 0x80 gives 1 of it);
        // the software route stores an opaque sample as it is: (198, 99, 39).
        const uint32_t surfaceResult = 0xFF000000u | uint32_t(((0x40 * 2) >> 8) + ((0xC8 * 254) >> 8)) << 16 |
                                       uint32_t(((0x60 * 2) >> 8) + ((0x64 * 254) >> 8)) << 8 |
                                       uint32_t(((0x80 * 2) >> 8) + ((0x28 * 254) >> 8));
        // The two routes differ in blue alone. The surface routine gives 198, 99 and 40 (128 x 2
        // >> 8 = 1, plus 40 x 254 >> 8 = 39) with alpha 0xFF, while the software route stores blue
        // 39.
        switch (c.want) {
            // No route: the colour bits still hold the fill.
            case Route::None: EXPECT_EQ(drawn & 0xFFFFFF, 0x406080u) << c.name; break;
            case Route::Surface: EXPECT_EQ(drawn, surfaceResult) << c.name; break;
            case Route::Software: EXPECT_EQ(drawn & 0xFFFFFF, 0xC66327u) << c.name; break;
        }
    }
}

// A 24-bit surface is not a depth the routine draws. It is still locked and unlocked, the memory
// copy is dropped, and no pixel changes.
TEST(DDImageRotateTest, OtherDepthLocksAndDropsTheMemoryCopies) {
    TestDisplay t(DirectDrawRgbFormat(32));
    const DDPIXELFORMAT format24 = DirectDrawRgbFormat(24);
    auto screen = t.Screen(6, 5, &format24);
    FillRaw(*screen, 0x406080);
    ASSERT_NE(screen->GetBits(), nullptr);
    auto source = t.Picture(Gradient(4, 3), 4, 3);
    screen->BlitRotated(source.get(), 1, 1, Rect(0, 0, 4, 3), Rect(0, 0, 6, 5), Color::White, DRAW_MODE_NORMAL, 0.0,
                        0.0f, 0.0f);
    EXPECT_TRUE(Changed(*screen, 0x406080, 6, 5).empty());
    EXPECT_EQ(screen->mBits, nullptr);
    EXPECT_EQ(screen->mLockCount, 0);

    // A rotated rectangle that misses the clip draws and drops nothing.
    auto other = t.Screen(6, 5);
    // GetBits makes a memory copy, so a draw that drops it would leave mBits null.
    ASSERT_NE(other->GetBits(), nullptr);
    other->BlitRotated(source.get(), 40, 40, Rect(0, 0, 4, 3), Rect(0, 0, 6, 5), Color::White, DRAW_MODE_NORMAL, 0.0,
                       0.0f, 0.0f);
    EXPECT_NE(other->mBits, nullptr);
}

// The three rectangles run one column past the right edge, one row above the top, and one row past
// the bottom of the 4 x 4 source.
TEST(DDImageRotateTest, SourceRectangleOutsideTheSourceDrawsNothing) {
    TestDisplay t(DirectDrawRgbFormat(16));
    auto screen = t.Screen(8, 8);
    FillRaw(*screen, 0x1234);
    auto source = t.Picture(Gradient(4, 4), 4, 4);
    for (const Rect& rect : {Rect(1, 0, 4, 4), Rect(0, -1, 4, 4), Rect(0, 0, 4, 5)}) {
        screen->BlitRotated(source.get(), 2, 2, rect, Rect(0, 0, 8, 8), Color::White, DRAW_MODE_NORMAL, 0.4, 2, 2);
    }
    EXPECT_TRUE(Changed(*screen, 0x1234, 8, 8).empty());
}

}  // namespace
