// Matrix, triangle and coverage drawing of a surface image: the rasterizer's registered
// draw functions writing into the locked surface in its pixel format, the coverage blend
// on each layout, and the Direct3D target's detour through a temporary image.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/AffineTransform.h"
#include "framework/swtri/SWTri.h"
#include "tests/framework/display/DisplayFixture.h"
#include "tests/support/DebugCapture.h"

namespace {

using namespace displaytest;
using Orvo::Color;
using Orvo::DDImage;
using Orvo::DRAW_MODE_ADDITIVE;
using Orvo::DRAW_MODE_NORMAL;
using Orvo::Rect;
using Orvo::Span;

DDPIXELFORMAT Format444() {
    DDPIXELFORMAT format = DirectDrawRgbFormat(16);
    format.dwRBitMask = 0x0F00;
    format.dwGBitMask = 0x00F0;
    format.dwBBitMask = 0x000F;
    return format;
}

// Every built-in draw function registered for the test's scope, the table empty again after.
struct RasterizerFixture : ::testing::Test {
    RasterizerFixture() { Orvo::SWTri_AddAllDrawTriFuncs(); }
    ~RasterizerFixture() override {
        std::fill(std::begin(Orvo::gDrawTriFuncs), std::end(Orvo::gDrawTriFuncs), nullptr);
    }
};

struct SurfaceCase {
    const char* name;
    DDPIXELFORMAT format;
    uint32_t background;
    uint32_t red;  // an opaque red texel in the layout
};

std::vector<SurfaceCase> SurfaceCases() {
    return {{"565", DirectDrawRgbFormat(16), 0x4310, 0xF800},
            {"555", DirectDrawRgbFormat(16, false, true), 0x2190, 0x7C00},
            {"888", DirectDrawRgbFormat(32), 0x00406080, 0x00FF0000}};
}

// The pixels of a w x h screen whose colour bits hold `value`, as a picture of '#' and
// '.'. (The top byte of a 32-bit surface holds no colour; the rasterizer leaves the
// texel's alpha there.)
std::vector<std::string> Covered(DDImage& screen, uint32_t value, int width, int height) {
    Raw(screen, 0, 0);  // a lock fills in the surface's format
    const DDPIXELFORMAT format = screen.mLockedSurfaceDesc.ddpfPixelFormat;
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const uint32_t raw = Raw(screen, x, y);
            row += (raw & (format.dwRBitMask | format.dwGBitMask | format.dwBBitMask)) == value ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(RasterizerFixture, MatrixBlitDrawsIntoTheSurfaceInItsFormat) {
    // A 4 x 4 source at the identity, centred on (4, 3): it covers columns 2..5 and rows 1..4.
    const std::vector<std::string> want = {"........", "..####..", "..####..", "..####..", "..####..", "........"};
    for (const SurfaceCase& c : SurfaceCases()) {
        TestDisplay t(c.format);
        auto screen = t.Screen(8, 6);
        FillRaw(*screen, c.background);
        auto source = t.Picture(std::vector<uint32_t>(16, 0xFFFF0000), 4, 4);
        screen->BlitMatrix(source.get(), 4, 3, Orvo::AffineTransform(), Rect(0, 0, 8, 6), Color::White,
                           DRAW_MODE_NORMAL, Rect(0, 0, 4, 4), false);
        EXPECT_EQ(Covered(*screen, c.red, 8, 6), want) << c.name;
        EXPECT_EQ(Covered(*screen, c.background, 8, 6)[0], "########") << c.name;
        EXPECT_TRUE(source->mDrawn);
        EXPECT_EQ(screen->mLockCount, 0);
        EXPECT_EQ(screen->mBits, nullptr) << "the surface holds the only copy";
    }
}

TEST_F(RasterizerFixture, TriangleBlitKeepsToItsClip) {
    for (const SurfaceCase& c : SurfaceCases()) {
        TestDisplay t(c.format);
        auto screen = t.Screen(8, 6);
        FillRaw(*screen, c.background);
        auto texture = t.Picture(std::vector<uint32_t>(16, 0xFFFF0000), 4, 4);
        // Two triangles covering (0, 0)-(8, 6), clipped to (0, 0, 4, 6). The rasterizer
        // takes the clip's last column and row as its far edges, so they stay unwritten.
        const Orvo::TriangleVertex triangles[2][3] = {{{0, 0, 0, 0}, {8, 0, 1, 0}, {0, 6, 0, 1}},
                                                      {{8, 0, 1, 0}, {8, 6, 1, 1}, {0, 6, 0, 1}}};
        screen->BlitTriangles(texture.get(), triangles, 2, Rect(0, 0, 4, 6), Color::White, DRAW_MODE_NORMAL, 0, 0,
                              false);
        const std::vector<std::string> want = {"###.....", "###.....", "###.....", "###.....", "###.....", "........"};
        EXPECT_EQ(Covered(*screen, c.red, 8, 6), want) << c.name;

        EXPECT_TRUE(texture->mDrawn);
    }
}

TEST_F(RasterizerFixture, AClipLargerThanTheSurfaceIsCutToIt) {
    // A clip of 64 x 48 over an 8 x 6 surface: both draws cover the surface as a clip of
    // (0, 0, 8, 6) would (its last column and row are the rasterizer's far edges) and write
    // nothing past its pixels (the asan build sees any write outside them).
    const std::vector<std::string> all = {"#######.", "#######.", "#######.", "#######.", "#######.", "........"};
    for (const SurfaceCase& c : SurfaceCases()) {
        TestDisplay t(c.format);
        auto matrixScreen = t.Screen(8, 6);
        FillRaw(*matrixScreen, c.background);
        auto source = t.Picture(std::vector<uint32_t>(64 * 48, 0xFFFF0000), 64, 48);
        matrixScreen->BlitMatrix(source.get(), 32, 24, Orvo::AffineTransform(), Rect(0, 0, 64, 48), Color::White,
                                 DRAW_MODE_NORMAL, Rect(0, 0, 64, 48), false);
        EXPECT_EQ(Covered(*matrixScreen, c.red, 8, 6), all) << c.name;

        auto triangleScreen = t.Screen(8, 6);
        FillRaw(*triangleScreen, c.background);
        const Orvo::TriangleVertex triangles[2][3] = {{{0, 0, 0, 0}, {64, 0, 1, 0}, {0, 48, 0, 1}},
                                                      {{64, 0, 1, 0}, {64, 48, 1, 1}, {0, 48, 0, 1}}};
        triangleScreen->BlitTriangles(source.get(), triangles, 2, Rect(0, 0, 64, 48), Color::White,
                                      DRAW_MODE_NORMAL, 0, 0, false);
        EXPECT_EQ(Covered(*triangleScreen, c.red, 8, 6), all) << c.name;
    }
}

TEST_F(RasterizerFixture, SixteenBitSurfaceWithoutARasterizerFormatAssertsAndDrawsNothing) {
    TestDisplay t(DirectDrawRgbFormat(16));
    const DDPIXELFORMAT format = Format444();
    auto screen = t.Screen(8, 6, &format);
    FillRaw(*screen, 0x0123);
    auto source = t.Picture(std::vector<uint32_t>(16, 0xFFFF0000), 4, 4);
    DebugCapture capture;
    screen->BlitMatrix(source.get(), 4, 3, Orvo::AffineTransform(), Rect(0, 0, 8, 6), Color::White, DRAW_MODE_NORMAL,
                       Rect(0, 0, 4, 4), false);
    const Orvo::TriangleVertex triangles[1][3] = {{{0, 0, 0, 0}, {8, 0, 1, 0}, {0, 6, 0, 1}}};
    screen->BlitTriangles(source.get(), triangles, 1, Rect(0, 0, 8, 6), Color::White, DRAW_MODE_NORMAL, 0, 0, false);
    EXPECT_EQ(capture.Assertions(), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(Covered(*screen, 0x0123, 8, 6), std::vector<std::string>(6, "########"));
    EXPECT_EQ(screen->mLockCount, 0);
}

TEST(DDImageCoverageTest, CoverageBlendOnEachLayout) {
    // t = ((coverage + 1) x alpha) >> 8 of the colour, 256 - t of the pixel, per channel.
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        uint32_t background;
        uint8_t coverage;
        int alpha;
        uint32_t want;
    } cases[] = {
        {"32 full", DirectDrawRgbFormat(32), 0x00406080, 255, 255, 0x00C66231},
        {"32 none", DirectDrawRgbFormat(32), 0x00406080, 0, 255, 0x00406080},
        {"32 half", DirectDrawRgbFormat(32), 0x00406080, 128, 200, 0x00746161},
        {"32 transparent colour", DirectDrawRgbFormat(32), 0x00406080, 255, 0, 0x00406080},
        {"565 full", DirectDrawRgbFormat(16), 0x4310, 255, 255, 0xBB06},
        {"565 half", DirectDrawRgbFormat(16), 0x4310, 128, 200, 0x730C},
        {"555 full", DirectDrawRgbFormat(16, false, true), 0x2190, 255, 255, 0x5D86},
        {"555 half", DirectDrawRgbFormat(16, false, true), 0x2190, 128, 200, 0x398C},
    };
    for (const Case& c : cases) {
        TestDisplay t(c.format);
        for (int mode : {DRAW_MODE_NORMAL, DRAW_MODE_ADDITIVE}) {
            auto screen = t.Screen(4, 3);
            FillRaw(*screen, c.background);
            const Span spans[] = {{1, 1, 2}};
            const uint8_t coverage[] = {7, c.coverage, c.coverage, 7};
            screen->FillSpansCoverage(spans, 1, Color(200, 100, 50, c.alpha), mode, coverage, 0, 1, 4, 1);
            EXPECT_EQ(Raw(*screen, 1, 1), c.want) << c.name << " mode " << mode;
            EXPECT_EQ(Raw(*screen, 2, 1), c.want) << c.name << " mode " << mode;
            EXPECT_EQ(Raw(*screen, 0, 1), c.background) << c.name;
            EXPECT_EQ(Raw(*screen, 3, 1), c.background) << c.name;
            EXPECT_EQ(Raw(*screen, 1, 0), c.background) << c.name;
            EXPECT_EQ(screen->mLockCount, 0);
        }
    }
}

TEST(DDImageCoverageTest, SpansLandOnTheirRowsOfAPaddedSurface) {
    // Three 16-bit pixels a row, rows 16 bytes apart.
    TestDisplay t(DirectDrawRgbFormat(16));
    auto screen = t.Screen(3, 3);
    ASSERT_TRUE(screen->LockSurface());
    ASSERT_GT(screen->mLockedSurfaceDesc.lPitch, 3 * 2);
    screen->UnlockSurface();
    FillRaw(*screen, 0x0000);
    const Span spans[] = {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}};
    const uint8_t coverage[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    screen->FillSpansCoverage(spans, 3, Color(255, 255, 255), DRAW_MODE_NORMAL, coverage, 0, 0, 3, 3);
    // White is 0xF7DE (30, 62, 30) without rounding; at t = 255 over black it keeps
    // 255/256 of that: (29, 61, 29).
    const uint32_t lit = 0xEFBD;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Raw(*screen, x, y), x == y ? lit : 0u) << x << "," << y;
    }
}

// Records what the temporary image of the Direct3D coverage route looks like when it is drawn.
class BlitSpy : public DDImage {
public:
    using DDImage::DDImage;
    void Blit(Orvo::Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override {
        ++blits;
        auto* memory = dynamic_cast<Orvo::MemoryImage*>(source);
        ASSERT_NE(memory, nullptr);
        width = memory->GetWidth();
        height = memory->GetHeight();
        pixels.assign(memory->GetBits(), memory->GetBits() + memory->PixelCount());
        atX = x;
        atY = y;
        rect = srcRect;
        tint = color;
        mode = drawMode;
    }
    int blits = 0;
    int width = 0, height = 0, atX = 0, atY = 0, mode = -1;
    std::vector<uint32_t> pixels;
    Rect rect;
    Color tint;
};

TEST(DDImageCoverageTest, Direct3DTargetFillsATemporaryImageAndBlitsIt) {
    TestDisplay t(DirectDrawRgbFormat(32));
    auto plain = t.Screen(20, 10);
    BlitSpy screen(&t.display);
    screen.SetSurface(plain->mSurface);
    t.display.mIs3D = true;
    t.display.mDrawSurface = screen.mSurface;
    ASSERT_TRUE(screen.IsD3DTarget());

    // The coverage grid starts at (8, 3), 7 bytes a row; each byte tells its position.
    std::vector<uint8_t> coverage(14);
    for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = uint8_t(100 + 10 * i);
    const Span spans[] = {{3, 10, 5}, {4, 8, 4}};
    const Color colour(250, 120, 10, 200);
    screen.FillSpansCoverage(spans, 2, colour, DRAW_MODE_ADDITIVE, coverage.data(), 8, 3, 7, 2);
    t.display.mDrawSurface = nullptr;
    t.display.mIs3D = false;

    ASSERT_EQ(screen.blits, 1);
    EXPECT_EQ(screen.width, 7);
    EXPECT_EQ(screen.height, 2);
    EXPECT_EQ(screen.atX, 8);
    EXPECT_EQ(screen.atY, 3);
    EXPECT_EQ(screen.rect, Rect(0, 0, 7, 2));
    EXPECT_EQ(screen.tint, Color::White);
    EXPECT_EQ(screen.mode, DRAW_MODE_ADDITIVE);
    // Rebased spans (0, 2, 5) and (1, 0, 4): each pixel of the temporary image is the
    // colour filled with its own coverage byte, and the rest stays empty.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool inSpan = y == 0 ? x >= 2 : x <= 3;
            uint32_t want = 0;
            if (inSpan) {
                Orvo::MemoryImage one(nullptr);
                one.Create(1, 1);
                const Span at[] = {{0, 0, 1}};
                const uint8_t byte = coverage[size_t(y * 7 + x)];
                one.FillSpansCoverage(at, 1, colour, DRAW_MODE_ADDITIVE, &byte, 0, 0, 1, 1);
                want = one.GetBits()[0];
                EXPECT_NE(want, 0u);
            }
            EXPECT_EQ(screen.pixels[size_t(y * 7 + x)], want) << x << "," << y;
        }
    }
    // The caller's spans are left as they were.
    EXPECT_EQ(spans[0].x, 10);
    EXPECT_EQ(spans[1].y, 4);

    // No spans: nothing at all.
    t.display.mIs3D = true;
    t.display.mDrawSurface = screen.mSurface;
    screen.FillSpansCoverage(spans, 0, colour, DRAW_MODE_NORMAL, coverage.data(), 8, 3, 7, 2);
    t.display.mDrawSurface = nullptr;
    t.display.mIs3D = false;
    EXPECT_EQ(screen.blits, 1);
}

}  // namespace
