// Matrix and triangle blits of MemoryImage: the vertices they hand the rasterizer, the
// pixel format of their own pixels, and the empty draw-function table.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "framework/graphics/AffineTransform.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/swtri/SWTri.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

namespace {

// Record appends exactly three vertices per call, so a four-vertex strip drawn as two triangles
// leaves six entries here.
std::vector<SWTri_Vertex> gVertices;
// Holds one entry per recorded triangle: the pixel pointer the blit handed to the rasterizer.
std::vector<void*> gPixels;

// Record ignores the int argument and the texture and colour info; it only logs geometry and the
// target buffer.
void Record(const SWTri_Vertex* vertices, void* pixels, int, const SWTri_TextureInfo*, const SWTri_ColorInfo*) {
    gVertices.insert(gVertices.end(), vertices, vertices + 3);
    gPixels.push_back(pixels);
}

// The fixture empties gDrawTriFuncs both before and after each test, so a Record installed by one
// test cannot serve triangles in another.
struct MatrixFixture : ::testing::Test {
    MatrixFixture() {
        std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr);
        gVertices.clear();
        gPixels.clear();
        std::vector<uint32_t> pixels(16 * 8, 0xFFFFFFFF);
        src.SetBits(pixels.data(), 16, 8);
        std::vector<uint32_t> clear(32 * 32, 0x55555555);
        dest.SetBits(clear.data(), 32, 32);
    }
    ~MatrixFixture() override { std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr); }
    // Untouched is true only when all 1024 destination pixels still hold the 0x55555555 fill the
    // constructor gave them.
    bool Untouched() {
        return std::all_of(dest.GetBits(), dest.GetBits() + 32 * 32, [](uint32_t p) { return p == 0x55555555; });
    }
    MemoryImage src, dest;
};

}  // namespace

TEST_F(MatrixFixture, EmptyTableRaisesTheAssertionAndDrawsNothing) {
    AffineTransform identity;
    // The count is taken before the blit so the test can check that the blit marks the destination
    // changed exactly once, even though no triangle is drawn.
    const int changes = dest.mChangeCount;
    {
        // The capture is scoped to this block, so it only sees the assertions from BlitMatrix; the
        // second capture below starts from zero for BlitTriangles.
        DebugCapture capture;
        dest.BlitMatrix(&src, 10, 10, identity, Rect(0, 0, 32, 32), Color::White, 0, Rect(0, 0, 16, 8), false);
        // The four-vertex strip is two triangles, each refused by the empty table.
        EXPECT_EQ(capture.Assertions().size(), 2u);
        for (const std::string& text : capture.Assertions()) {
            EXPECT_NE(text.find("You need to call SWTri_AddDrawTriFunc or SWTri_AddAllDrawTriFuncs"), std::string::npos);
        }
    }
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(dest.mChangeCount, changes + 1) << "still marked changed";
    EXPECT_TRUE(src.mDrawn);

    DebugCapture capture;
    // Each vertex starts with its position, so this triangle has corners at (1, 1), (9, 1) and (1,
    // 9); one triangle gives one refused lookup.
    const TriangleVertex triangle[1][3] = {{{1, 1, 0, 0}, {9, 1, 1, 0}, {1, 9, 0, 1}}};
    dest.BlitTriangles(&src, triangle, 1, Rect(0, 0, 32, 32), Color::White, 0, 0, 0, false);
    EXPECT_EQ(capture.Assertions().size(), 1u);
    EXPECT_TRUE(Untouched());
}

TEST_F(MatrixFixture, MatrixBlitBuildsTheCentredQuad) {
    // Filling every slot with Record means the test does not depend on which table index the blit
    // chooses.
    std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), &Record);
    AffineTransform transform;
    transform.Scale(2, 1);
    // Worked numbers: the 8x8 source rectangle has half-width 4, scaled by 2 to 8, so x runs from
    // 16 - 8 - 0.5 = 7.5 to 16 + 8 - 0.5 = 23.5, y from 12 - 4 - 0.5 = 7.5 to 15.5, and u from 4
    // to 12 in 16.16 fixed point.
    dest.BlitMatrix(&src, 16, 12, transform, Rect(0, 0, 32, 32), Color::White, 0, Rect(4, 0, 8, 8), false);
    ASSERT_EQ(gVertices.size(), 6u);
    // Strip order top-left, top-right, bottom-left; x scaled by 2 about the centre,
    // moved to (16, 12) and by -0.5.
    EXPECT_EQ(gVertices[0].x, int32_t(7.5 * 65536));
    EXPECT_EQ(gVertices[0].y, int32_t(7.5 * 65536));
    EXPECT_EQ(gVertices[0].u, 4 << 16);
    EXPECT_EQ(gVertices[1].x, int32_t(23.5 * 65536));
    EXPECT_EQ(gVertices[1].u, 12 << 16);
    EXPECT_EQ(gVertices[2].y, int32_t(15.5 * 65536));
    EXPECT_EQ(gVertices[2].v, 8 << 16);
    EXPECT_EQ(gPixels[0], static_cast<void*>(dest.GetBits()));

    // A source rectangle outside the source hands nothing to the rasterizer.
    gVertices.clear();
    // Rect(10, 0, 8, 8) reaches column 17 of a 16-wide source.
    dest.BlitMatrix(&src, 16, 12, transform, Rect(0, 0, 32, 32), Color::White, 0, Rect(10, 0, 8, 8), false);
    EXPECT_TRUE(gVertices.empty());
}

// Only one table entry is filled, so only the first triangle, which has a vertex colour, is drawn;
// the second triangle, with no vertex colours, looks up an empty entry and raises the single
// assertion.
TEST_F(MatrixFixture, TrianglesAreMovedAndOpaqueImagesDrawAs888) {
    dest.SetAlphaFlags(false, false);  // forced wholly opaque
    gDrawTriFuncs[SWTri_DrawTriFuncIndex(true, false, true, false, 0x888, false)] = &Record;
    const TriangleVertex triangles[2][3] = {
        {{1, 1, 0, 0, 0xFF00FF00}, {9, 1, 1, 0}, {1, 9, 0, 1}},
        {{2, 2, 0, 0, 0}, {3, 2, 0, 0, 0}, {2, 3, 0, 0, 0}},  // no vertex colours: another entry
    };
    DebugCapture capture;
    // The offsets 5 and 0.5 move the first vertex from (1, 1) to (6, 1.5); its colour 0xFF00FF00
    // gives a green of 255 in 16.16 fixed point.
    dest.BlitTriangles(&src, triangles, 2, Rect(0, 0, 32, 32), Color::White, 0, 5, 0.5f, false);
    ASSERT_EQ(gVertices.size(), 3u);
    EXPECT_EQ(gVertices[0].x, 6 << 16);
    EXPECT_EQ(gVertices[0].y, int32_t(1.5 * 65536));
    EXPECT_EQ(gVertices[0].g, 255 << 16);
    EXPECT_EQ(capture.Assertions().size(), 1u);
}
