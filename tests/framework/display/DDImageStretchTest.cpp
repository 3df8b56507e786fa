// Stretched blits of a surface image, plain and mirrored: the nearest-pixel loops (steps,
// mirrored clipping, the four blends on both depths and source forms), the DirectDraw
// Blt route and its agreement with the loops, and the choice of route.
#include <gtest/gtest.h>

#include <memory>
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
using Orvo::MemoryImage;
using Orvo::Rect;

// Opaque pixels whose channels tell their position: red 20 + 30i, green 10 + 40j, blue 250 - 20i.
std::vector<uint32_t> Numbered(int width, int height) {
    // Row-major and opaque. For the largest source used, 8 x 6, red reaches 230, green 210 and
    // blue 110, so every channel stays within a byte.
    std::vector<uint32_t> pixels;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            pixels.push_back(0xFF000000u | uint32_t(20 + 30 * i) << 16 | uint32_t(10 + 40 * j) << 8 |
                             uint32_t(250 - 20 * i));
        }
    }
    return pixels;
}

// An opaque pixel as the white normal loop stores it: its channels cut to the layout's
// fields, and at 32 bits the source alpha in the top byte.
uint32_t Stored(uint32_t argb, const DDPIXELFORMAT& format) {
    // cut counts the bits in a field's maximum (31 gives 5, 63 gives 6, 255 gives 8) and keeps
    // that many top bits. For example, red 200 in a 5-bit field is 200 >> 3 = 25.
    const Fields top = Maximum(format);
    const auto cut = [](uint32_t c, uint32_t maximum) {
        int bits = 0;
        while (maximum >> bits) ++bits;
        return c >> (8 - bits);
    };
    const uint32_t colour = Pack(format, cut((argb >> 16) & 0xFF, top.red), cut((argb >> 8) & 0xFF, top.green),
                                 cut(argb & 0xFF, top.blue));
    return format.dwRGBBitCount == 32 ? colour | (argb & 0xFF000000) : colour;
}

// A source made straight from pixels, with no display. In the route tests this kind of source
// draws through the loops, while t.Picture sources plainly drawn take the Blt.
std::unique_ptr<MemoryImage> Memory(const std::vector<uint32_t>& pixels, int width, int height) {
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(pixels.data(), width, height);
    return image;
}

// Each case maps the whole source onto dest with nearest-pixel stepping. The last argument true
// asks for the fast route.
TEST(DDImageStretchTest, DoublingAndHalvingStepThroughTheSource) {
    struct Case {
        const char* name;
        int sourceWidth, sourceHeight;
        Rect dest;
        int scale;  // destination pixels per source pixel, or -2 for every second source pixel
    } cases[] = {
        {"doubling", 3, 2, Rect(1, 1, 6, 4), 2},
        {"halving", 8, 6, Rect(2, 1, 4, 3), -2},
    };
    for (const Layout& layout : Layouts()) {
        TestDisplay t(layout.format);
        for (const Case& c : cases) {
            const std::vector<uint32_t> pixels = Numbered(c.sourceWidth, c.sourceHeight);
            auto source = Memory(pixels, c.sourceWidth, c.sourceHeight);
            auto screen = t.Screen(10, 8);
            const uint32_t background = Pack(layout.format, 1, 2, 3);
            FillRaw(*screen, background);
            screen->BlitStretched(source.get(), c.dest, Rect(0, 0, c.sourceWidth, c.sourceHeight), Rect(0, 0, 10, 8),
                                  Color::White, DRAW_MODE_NORMAL, true);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 10; ++x) {
                    uint32_t want = background;
                    if (c.dest.Contains(x, y)) {
                        const int k = x - c.dest.mX, j = y - c.dest.mY;
                        // Doubling shows source pixel (k / 2, j / 2). Halving shows (2k, 2j). For
                        // example, halving dest pixel (3, 2) has k = 1 and j = 1, so it shows
                        // source (2, 2).
                        const int i = c.scale > 0 ? k / c.scale : k * 2, row = c.scale > 0 ? j / c.scale : j * 2;
                        want = Stored(pixels[size_t(row * c.sourceWidth + i)], layout.format);
                    }
                    EXPECT_EQ(Raw(*screen, x, y), want) << layout.name << " " << c.name << " " << x << "," << y;
                }
            }
            EXPECT_EQ(screen->mLockCount, 0);
            // The draw locks the surface and drops the memory copy, so the surface holds the only
            // copy afterwards.
            EXPECT_EQ(screen->mBits, nullptr) << "the surface holds the only copy";
        }
    }
}

TEST(DDImageStretchTest, MirroredWalksEachRowFromTheRight) {
    // Source columns 0..5 at scale 1 into (2, 0, 6, 1): unclipped, column 7 - k shows
    // source column k. Cut on the right, the source starts further in; cut on the left,
    // it keeps its start and loses columns on the right.
    struct Case {
        const char* name;
        Rect clip;
        std::vector<int> sourceColumn;  // per destination column 0..9, -1 for untouched
    } cases[] = {
        {"unclipped", Rect(0, 0, 10, 2), {-1, -1, 5, 4, 3, 2, 1, 0, -1, -1}},
        {"two cut on the right", Rect(0, 0, 6, 2), {-1, -1, 5, 4, 3, 2, -1, -1, -1, -1}},
        {"two cut on the left", Rect(4, 0, 6, 2), {-1, -1, -1, -1, 3, 2, 1, 0, -1, -1}},
    };
    const std::vector<uint32_t> pixels = Numbered(6, 1);
    for (const Layout& layout : Layouts()) {
        TestDisplay t(layout.format);
        for (const Case& c : cases) {
            auto source = Memory(pixels, 6, 1);
            auto screen = t.Screen(10, 2);
            const uint32_t background = Pack(layout.format, 1, 2, 3);
            FillRaw(*screen, background);
            // The destination (2, 0, 6, 1) spans columns 2..7. Unclipped, column 2 shows source 5
            // and column 7 shows source 0. The right-cut clip ends at column 5, so source 1 and 0
            // go; the left-cut clip starts at 4, so source 5 and 4 go.
            screen->BlitStretchedMirrored(source.get(), Rect(2, 0, 6, 1), Rect(0, 0, 6, 1), c.clip, Color::White,
                                          DRAW_MODE_NORMAL, false);
            for (int x = 0; x < 10; ++x) {
                const int i = c.sourceColumn[size_t(x)];
                const uint32_t want = i < 0 ? background : Stored(pixels[size_t(i)], layout.format);
                EXPECT_EQ(Raw(*screen, x, 0), want) << layout.name << " " << c.name << " " << x;
                // Row 1 lies inside every clip but outside the destination, so it must stay as
                // filled.
                EXPECT_EQ(Raw(*screen, x, 1), background) << layout.name << " " << c.name;
            }
        }
    }
    // A mirrored draw whose source is cut from the right by a scale of 2: c cut pixels
    // take c x 6 / 12 = 1 source column off the left.
    TestDisplay t(DirectDrawRgbFormat(32));
    auto source = Memory(pixels, 6, 1);
    auto screen = t.Screen(12, 1);
    FillRaw(*screen, 0);
    // The destination is 12 wide from a 6-wide source, a scale of 2. The clip ends at column 9,
    // cutting 2 pixels, which is 2 x 6 / 12 = 1 source column. Column 9 then shows source 1
    // instead of 0, and column 10 is untouched.
    screen->BlitStretchedMirrored(source.get(), Rect(0, 0, 12, 1), Rect(0, 0, 6, 1), Rect(0, 0, 10, 1), Color::White,
                                  DRAW_MODE_NORMAL, true);
    EXPECT_EQ(Raw(*screen, 9, 0), Stored(pixels[1], DirectDrawRgbFormat(32)));
    EXPECT_EQ(Raw(*screen, 0, 0), Stored(pixels[5], DirectDrawRgbFormat(32)));
    EXPECT_EQ(Raw(*screen, 10, 0), 0u);
}

// Destination columns 1, 2 and 3 receive the opaque, transparent and half-alpha pixels. Column 1
// is checked exactly. Column 2 must stay as the background and column 3 only has to change.
TEST(DDImageStretchTest, EveryLoopSkipsTransparentPixelsAndBlendsTheRest) {
    // Source: an opaque (200, 100, 40) pixel, a transparent one, and (200, 100, 40) at alpha 128.
    const std::vector<uint32_t> pixels = {0xFFC86428, 0x00FFFFFF, 0x80C86428};
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        int drawMode;
        Color tint;
        Fields background;
        Fields opaque;  // the destination under the opaque source pixel
    } cases[] = {
        {"normal white 32", DirectDrawRgbFormat(32), DRAW_MODE_NORMAL, Color::White, {0x40, 0x60, 0x80}, {200, 100, 40}},
        {"normal tinted 32", DirectDrawRgbFormat(32), DRAW_MODE_NORMAL, Color(255, 128, 0), {0x40, 0x60, 0x80}, {199, 50, 0}},
        {"additive white 32", DirectDrawRgbFormat(32), 2, Color::White, {0x40, 0x60, 0x80}, {255, 196, 168}},
        {"additive tinted 32", DirectDrawRgbFormat(32), DRAW_MODE_ADDITIVE, Color(255, 128, 0), {0x40, 0x60, 0x80}, {255, 146, 128}},
        {"normal white 565", DirectDrawRgbFormat(16), DRAW_MODE_NORMAL, Color::White, {8, 20, 16}, {25, 25, 5}},
        {"normal tinted 565", DirectDrawRgbFormat(16), DRAW_MODE_NORMAL, Color(255, 128, 0), {8, 20, 16}, {24, 12, 0}},
        {"additive white 565", DirectDrawRgbFormat(16), DRAW_MODE_ADDITIVE, Color::White, {8, 20, 16}, {31, 45, 21}},
        {"additive tinted 565", DirectDrawRgbFormat(16), 2, Color(255, 128, 0), {8, 20, 16}, {31, 32, 16}},
    };
    for (const Case& c : cases) {
        // Each case runs twice: once reading the pixels, once through the palette.
        for (bool palettized : {false, true}) {
            TestDisplay t(c.format);
            auto source = Memory(pixels, 3, 1);
            if (palettized) {
                ASSERT_TRUE(source->Palettize());
            }
            auto screen = t.Screen(5, 1);
            const uint32_t background = Pack(c.format, c.background.red, c.background.green, c.background.blue);
            FillRaw(*screen, background);
            screen->BlitStretched(source.get(), Rect(1, 0, 3, 1), Rect(0, 0, 3, 1), Rect(0, 0, 5, 1), c.tint,
                                  c.drawMode, true);
            const char* form = palettized ? " palette" : " pixels";
            // Worked examples: normal white 565 gives 200 >> 3, 100 >> 2 and 40 >> 3, which is
            // (25, 25, 5). Additive white 32 gives 64 + 200, which saturates to 255, then 96 + 100
            // = 196 and 128 + 40 = 168.
            EXPECT_EQ(FieldsOf(Raw(*screen, 1, 0), c.format), c.opaque) << c.name << form;
            EXPECT_EQ(Raw(*screen, 2, 0), background) << c.name << form;
            EXPECT_NE(Raw(*screen, 3, 0), background) << c.name << form;
            EXPECT_EQ(Raw(*screen, 0, 0), background) << c.name << form;
            EXPECT_EQ(Raw(*screen, 4, 0), background) << c.name << form;
        }
    }
}

TEST(DDImageStretchTest, BltRouteAndLoopsGiveTheSamePixels) {
    struct Case {
        const char* name;
        Rect dest;
        bool transparent;
    } cases[] = {
        {"doubled", Rect(0, 0, 8, 6), false},
        {"three fifths wide", Rect(1, 1, 5, 3), false},
        {"halved, with a transparent pixel", Rect(2, 2, 2, 2), true},
        {"stretched, with a transparent pixel", Rect(0, 1, 9, 5), true},
    };
    for (const Layout& layout : Layouts()) {
        TestDisplay t(layout.format);
        for (const Case& c : cases) {
            std::vector<uint32_t> pixels = Numbered(4, 3);
            // Element 5 is source pixel (1, 1) of the 4 x 3 source.
            if (c.transparent) pixels[5] = 0x00000000;
            // Only the colour bits are compared, so a differing top byte at 32 bits does not
            // count.
            const uint32_t colourBits = layout.format.dwRBitMask | layout.format.dwGBitMask | layout.format.dwBBitMask;
            std::vector<uint32_t> results[2];
            // The same pixels are drawn twice, once from a surface source (the Blt) and once from
            // a memory source (the loops), onto fresh screens.
            for (bool throughBlt : {true, false}) {
                auto screen = t.Screen(10, 8);
                FillRaw(*screen, Pack(layout.format, 1, 2, 3));
                std::unique_ptr<MemoryImage> source;
                if (throughBlt) {
                    source = t.Picture(pixels, 4, 3);
                } else {
                    source = Memory(pixels, 4, 3);
                }
                screen->BlitStretched(source.get(), c.dest, Rect(0, 0, 4, 3), Rect(0, 0, 10, 8), Color::White,
                                      DRAW_MODE_NORMAL, true);
                // The Blt copies surface to surface; the loops read the native table.
                EXPECT_EQ(source->mNativeAlphaData == nullptr, throughBlt) << layout.name << " " << c.name;
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 10; ++x) results[throughBlt].push_back(Raw(*screen, x, y) & colourBits);
                }
                EXPECT_EQ(screen->mBits, nullptr);
            }
            EXPECT_EQ(results[0], results[1]) << layout.name << " " << c.name;
        }
    }
}

// Each case draws a 2 x 2 surface source doubled to (1, 1, 4, 4). The route shows in whether the
// source built its native alpha table.
TEST(DDImageStretchTest, FastRouteChoiceBetweenBltAndLoops) {
    // A surface source drawn plainly goes through the Blt; tinted, additive or with
    // partial alpha through the loops (which read the native table).
    struct Case {
        const char* name;
        uint32_t pixel;
        Color tint;
        int drawMode;
        bool blt;
    } cases[] = {
        {"plain", 0xFF806040, Color::White, DRAW_MODE_NORMAL, true},
        {"tinted", 0xFF806040, Color(255, 255, 255, 254), DRAW_MODE_NORMAL, false},
        {"additive", 0xFF806040, Color::White, DRAW_MODE_ADDITIVE, false},
        {"partial alpha", 0xFE806040, Color::White, DRAW_MODE_NORMAL, false},
    };
    TestDisplay t(DirectDrawRgbFormat(16));
    for (const Case& c : cases) {
        auto screen = t.Screen(6, 6);
        FillRaw(*screen, 0x1111);
        auto source = t.Picture(std::vector<uint32_t>(4, c.pixel), 2, 2);
        screen->BlitStretched(source.get(), Rect(1, 1, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 6, 6), c.tint, c.drawMode,
                              true);
        EXPECT_EQ(source->mNativeAlphaData == nullptr, c.blt) << c.name;
        // The destination covers columns and rows 1..4, so (4, 4) is written and (5, 5) is not.
        EXPECT_NE(Raw(*screen, 4, 4), 0x1111u) << c.name;
        EXPECT_EQ(Raw(*screen, 5, 5), 0x1111u) << c.name;
        EXPECT_TRUE(source->mDrawn) << c.name;
    }
}

// The caller locks first. The draw must leave the lock count at 1 and its pixels must already be
// visible through the caller's locked pointer.
TEST(DDImageStretchTest, BltRouteKeepsTheCallersLock) {
    TestDisplay t(DirectDrawRgbFormat(32));
    auto screen = t.Screen(6, 6);
    FillRaw(*screen, 0x00111111);
    auto source = t.Picture(std::vector<uint32_t>(4, 0xFF806040), 2, 2);
    ASSERT_TRUE(screen->LockSurface());
    screen->BlitStretched(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 6, 6), Color::White,
                          DRAW_MODE_NORMAL, true);
    EXPECT_EQ(screen->mLockCount, 1);
    const auto* pixels = static_cast<const uint32_t*>(screen->mLockedSurfaceDesc.lpSurface);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x806040u);
    screen->UnlockSurface();
    EXPECT_EQ(Raw(*screen, 3, 3) & 0xFFFFFF, 0x806040u);
    EXPECT_EQ(Raw(*screen, 4, 4), 0x00111111u);
}

// The destination has half-alpha pixels and ends up with no surface. The Blt route then writes
// nothing, and its memory pixels stay exactly as given.
TEST(DDImageStretchTest, BltRouteIntoAnImageWithoutASurfaceDrawsNothing) {
    TestDisplay t(DirectDrawRgbFormat(32));
    const std::vector<uint32_t> before(16, 0x80405060);
    auto destination = t.Picture(before, 4, 4);
    auto source = t.Picture(std::vector<uint32_t>(4, 0xFF806040), 2, 2);
    destination->BlitStretched(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White,
                               DRAW_MODE_NORMAL, true);
    EXPECT_EQ(destination->mSurface, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(destination->GetBits(), destination->GetBits() + 16), before);
}

TEST(DDImageStretchTest, SlowRouteChoice) {
    // Opaque destinations take the filtered stretch into a temporary image, then the
    // surface blit with the tint; destinations that must keep alpha or transparency, and
    // software-only ones, take the memory image's own stretch.
    const std::vector<uint32_t> pixels = Numbered(3, 3);
    const Color tint(255, 128, 64);
    TestDisplay t(DirectDrawRgbFormat(32));

    auto screen = t.Screen(8, 8);
    FillRaw(*screen, 0x00204060);
    auto source = Memory(pixels, 3, 3);
    screen->BlitStretched(source.get(), Rect(1, 1, 6, 5), Rect(0, 0, 3, 3), Rect(0, 0, 8, 8), tint,
                          DRAW_MODE_NORMAL, false);
    // The same steps by hand.
    MemoryImage temporary(nullptr);
    temporary.Create(6, 5);
    temporary.SlowStretchBlit(source.get(), Rect(0, 0, 6, 5), Orvo::DoubleRect(0, 0, 3, 3), tint, DRAW_MODE_NORMAL);
    auto expected = t.Screen(8, 8);
    FillRaw(*expected, 0x00204060);
    expected->Blit(&temporary, 1, 1, Rect(0, 0, 6, 5), tint, DRAW_MODE_NORMAL);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(Raw(*screen, x, y), Raw(*expected, x, y)) << x << "," << y;
    }
    EXPECT_NE(Raw(*screen, 3, 3), 0x00204060u);
    // The surface route also ends without a memory copy.
    EXPECT_EQ(screen->mBits, nullptr);

    struct Case {
        const char* name;
        uint32_t pixel;
        bool useColorKey, softwareOnly;
    } software[] = {
        {"transparent pixel, even with a colour key", 0x00000000, true, false},
        {"partial alpha", 0x80102030, false, false},
        {"software only", 0xFF102030, false, true},
    };
    // Each destination has one special pixel in its last slot. It must stay without a surface and
    // match a plain MemoryImage given the same pixels and the same stretch.
    for (const Case& c : software) {
        std::vector<uint32_t> destPixels(64, 0xFF204060);
        destPixels[63] = c.pixel;
        auto destination = t.Picture(destPixels, 8, 8);
        destination->mUseColorKey = c.useColorKey;
        destination->mSoftwareOnly = c.softwareOnly;
        destination->BlitStretched(source.get(), Rect(1, 1, 6, 5), Rect(0, 0, 3, 3), Rect(0, 0, 8, 8), tint,
                                   DRAW_MODE_NORMAL, false);
        MemoryImage reference(nullptr);
        reference.SetBits(destPixels.data(), 8, 8);
        reference.BlitStretched(source.get(), Rect(1, 1, 6, 5), Rect(0, 0, 3, 3), Rect(0, 0, 8, 8), tint,
                                DRAW_MODE_NORMAL, false);
        EXPECT_EQ(destination->mSurface, nullptr) << c.name;
        EXPECT_EQ(std::vector<uint32_t>(destination->GetBits(), destination->GetBits() + 64),
                  std::vector<uint32_t>(reference.GetBits(), reference.GetBits() + 64))
            << c.name;
    }
}

TEST(DDImageStretchTest, MirroredIgnoresFastAndTheDestinationsFlags) {
    std::vector<uint32_t> destPixels(16, 0xFF204060);
    destPixels[15] = 0x00000000;
    TestDisplay t(DirectDrawRgbFormat(32));
    auto destination = t.Picture(destPixels, 4, 4);
    // Even software-only, and with a transparent last pixel, the mirrored draw gives the
    // destination a surface and drops its memory copy.
    destination->mSoftwareOnly = true;
    auto source = Memory(Numbered(2, 2), 2, 2);
    destination->BlitStretchedMirrored(source.get(), Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                                       Color::White, DRAW_MODE_NORMAL, false);
    ASSERT_NE(destination->mSurface, nullptr);
    EXPECT_EQ(destination->mBits, nullptr);
    // At scale 1 over two columns, destination column 1 shows source column 0.
    EXPECT_EQ(Raw(*destination, 1, 0), Stored(Numbered(2, 2)[0], DirectDrawRgbFormat(32)));

    // A destination that can have no surface gets nothing.
    auto partial = t.Picture(std::vector<uint32_t>(16, 0x80204060), 4, 4);
    partial->BlitStretchedMirrored(source.get(), Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White,
                                   DRAW_MODE_NORMAL, true);
    EXPECT_EQ(partial->GetBits()[0], 0x80204060u);
}

TEST(DDImageStretchTest, NothingLeftAfterClippingOrAnotherDepth) {
    TestDisplay t(DirectDrawRgbFormat(32));
    auto source = Memory(Numbered(2, 2), 2, 2);
    auto screen = t.Screen(4, 4);
    ASSERT_NE(screen->GetBits(), nullptr);
    // The destinations are one outside the 4 x 4 clip, one of zero width and one of negative
    // height.
    for (const Rect& dest : {Rect(5, 5, 2, 2), Rect(0, 0, 0, 3), Rect(0, 0, 3, -1)}) {
        screen->BlitStretched(source.get(), dest, Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White, DRAW_MODE_NORMAL,
                              true);
        screen->BlitStretchedMirrored(source.get(), dest, Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White,
                                      DRAW_MODE_NORMAL, true);
    }
    EXPECT_NE(screen->mBits, nullptr) << "nothing drawn, nothing dropped";

    // A source rectangle reaching outside the source draws nothing.
    FillRaw(*screen, 0x00010101);
    // The source rectangle (1, 1, 2, 2) reaches row and column 2 of a 2 x 2 source.
    screen->BlitStretched(source.get(), Rect(0, 0, 4, 4), Rect(1, 1, 2, 2), Rect(0, 0, 4, 4), Color::White,
                          DRAW_MODE_NORMAL, true);
    EXPECT_EQ(Raw(*screen, 1, 1), 0x00010101u);

    const DDPIXELFORMAT format24 = DirectDrawRgbFormat(24);
    auto deep = t.Screen(4, 4, &format24);
    FillRaw(*deep, 0x102030);
    ASSERT_NE(deep->GetBits(), nullptr);
    // A 24-bit surface gets no pixels, even tinted. It is still locked and unlocked, and its
    // memory copy is dropped.
    deep->BlitStretched(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color(9, 9, 9),
                        DRAW_MODE_NORMAL, true);
    EXPECT_EQ(Raw(*deep, 1, 1), 0x102030u);
    EXPECT_EQ(deep->mBits, nullptr) << "locked, unlocked and the memory copies dropped";
    EXPECT_EQ(deep->mLockCount, 0);
}

}  // namespace
