// The strip driver and the clipper: strip order, clipping, fixed-point conversion, the
// options chosen per call, and the empty-table path.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SWTriStrip.h"
#include "framework/swtri/SWTri.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

namespace {

// One captured call to a draw function: its three fixed-point vertices and the texture and colour
// infos, stored by value.
struct Drawn {
    SWTri_Vertex v[3];
    SWTri_TextureInfo texture;
    SWTri_ColorInfo color;
};
// A global, because draw functions are plain function pointers that carry no context of their own.
std::vector<Drawn> gDrawn;

// Has the draw-function signature. It ignores the pixel target and the integer argument, and it
// dereferences both info pointers, so every call that reaches it must pass both.
void Record(const SWTri_Vertex* vertices, void*, int, const SWTri_TextureInfo* texture, const SWTri_ColorInfo* color) {
    gDrawn.push_back(Drawn{{vertices[0], vertices[1], vertices[2]}, *texture, *color});
}

class SWTriStripTest : public ::testing::Test {
protected:
    // Each test starts with an empty function table and no records. TearDown empties the table
    // again so Record is never called after the fixture ends.
    void SetUp() override {
        std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr);
        gDrawn.clear();
    }
    void TearDown() override { std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr); }
    // Filling every table slot lets any combination of options reach Record.
    void RegisterEverywhere() { std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), &Record); }
    // A 64x64 zeroed target; the empty-table test checks that it stays all zero.
    uint32_t mPixels[64 * 64] = {};
};

// Converts to 16.16 fixed point, for example F(1.5) = 98304.
constexpr int32_t F(float v) { return int32_t(v * 65536.0f); }

}  // namespace

TEST_F(SWTriStripTest, WalksTheStripWithAlternatingWinding) {
    RegisterEverywhere();
    const TriangleVertex v[5] = {{1, 1, 0, 0}, {9, 1, 0, 0}, {1, 9, 0, 0}, {9, 9, 0, 0}, {5, 12, 0, 0}};
    // A strip of n vertices gives n - 2 triangles, and none below three; the returned values
    // differ from the counts.
    struct Case { int count; int result; size_t triangles; } cases[] = {{0, 3, 0}, {2, 3, 0}, {3, 4, 1}, {4, 5, 2}, {5, 6, 3}};
    for (const Case& c : cases) {
        gDrawn.clear();
        EXPECT_EQ(SWTri_DrawTriStrip(v, c.count, nullptr, Color::White, 0, Rect(0, 0, 64, 64), mPixels, 256, 0x8888,
                                     false, false),
                  c.result);
        EXPECT_EQ(gDrawn.size(), c.triangles) << c.count;
    }
    // Triangle 1 is (vertex 1, vertex 3, vertex 2).
    ASSERT_GE(gDrawn.size(), 2u);
    // Odd triangles swap their last two vertices. Triangle 1 is therefore (9,1), (9,9), (1,9),
    // with each coordinate converted by F.
    EXPECT_EQ(gDrawn[1].v[0].x, F(9));
    EXPECT_EQ(gDrawn[1].v[1].y, F(9));
    EXPECT_EQ(gDrawn[1].v[1].x, F(9));
    EXPECT_EQ(gDrawn[1].v[2].x, F(1));
}

// The clipper writes vertex pointers into out and returns how many it wrote; a vertex it keeps is
// the caller's own pointer.
TEST_F(SWTriStripTest, ClipperCutsToTheBounds) {
    TriangleVertex a{-5, 0, 0, 0, 0xFF000000}, b{5, 0, 1, 0, 0xFF0000FF}, c{5, 10, 1, 1, 0xFF0000FF};
    TriangleVertex* triangle[3] = {&a, &b, &c};
    TriangleVertex* out[SWTRI_MAX_CLIP_VERTICES];

    // Wholly inside: its own pointers in order.
    TriangleVertex* inside[3] = {&b, &c, &b};
    ASSERT_EQ(SWTri_ClipTriangle(out, inside, 0, 10, 0, 10), 3);
    EXPECT_EQ(out[0], &b);
    // The entry after the last vertex is null.
    EXPECT_EQ(out[3], nullptr);

    // One vertex left of the edge: four vertices, two new ones on x = 0.
    ASSERT_EQ(SWTri_ClipTriangle(out, triangle, 0, 10, 0, 10), 4);
    // Edge a-b runs from x = -5 to x = 5 and crosses x = 0 at t = 0.5, so u becomes 0.5 and blue
    // becomes 127.5, truncated to 0x7F.
    EXPECT_EQ(out[0]->x, 0.0f);
    EXPECT_EQ(out[0]->u, 0.5f);
    EXPECT_EQ(out[0]->color, 0xFF00007Fu);  // halfway from black to blue: 127.5 truncated
    EXPECT_EQ(out[1], &b);
    EXPECT_EQ(out[2], &c);
    // The edge c-a also crosses x = 0, which gives the fourth vertex.
    EXPECT_EQ(out[3]->x, 0.0f);

    // Wholly outside any edge: nothing.
    for (float shift : {-20.0f, 20.0f}) {
        // Shifts of -20 and 20 put the whole triangle left and right of the 0..10 bounds.
        TriangleVertex p{shift, 1, 0, 0}, q{shift + 1, 1, 0, 0}, r{shift, 2, 0, 0};
        TriangleVertex* far[3] = {&p, &q, &r};
        EXPECT_EQ(SWTri_ClipTriangle(out, far, 0, 10, 0, 10), 0);
    }
    // Larger than the bounds on every side: the four corners.
    TriangleVertex big0{-100, -100, 0, 0}, big1{300, -100, 0, 0}, big2{-100, 300, 0, 0};
    TriangleVertex* big[3] = {&big0, &big1, &big2};
    // The triangle covers the whole square, so only the four corners of the bounds remain.
    EXPECT_EQ(SWTri_ClipTriangle(out, big, 0, 10, 0, 10), 4);
}

TEST_F(SWTriStripTest, ConvertsToFixedPointAndChoosesOptions) {
    RegisterEverywhere();
    std::vector<uint32_t> texels(64 * 4, 0xFFFFFFFF);
    MemoryImage opaque;
    opaque.SetBits(texels.data(), 64, 4);
    const TriangleVertex v[3] = {{1.5f, 2.25f, 1.0f, 0.5f, 0x80402010}, {10, 2, 0, 0}, {1, 10, 0, 1}};

    // The texture is 64 x 4, so u and v are scaled by 64 and 4 into 16.16.
    SWTri_DrawTriStrip(v, 3, &opaque, Color::White, 0, Rect(0, 0, 64, 64), mPixels, 256, 0x8888, false, true);
    ASSERT_EQ(gDrawn.size(), 1u);
    const SWTri_Vertex& first = gDrawn[0].v[0];
    EXPECT_EQ(first.x, F(1.5f));
    EXPECT_EQ(first.y, F(2.25f));
    EXPECT_EQ(first.u, 64 << 16);  // u = 1 is the column after the last texel
    EXPECT_EQ(first.v, 2 << 16);
    // Vertex colour 0x80402010 splits into a = 0x80 and b = 0x10, each shifted into 16.16.
    EXPECT_EQ(first.a, 0x80 << 16);
    EXPECT_EQ(first.b, 0x10 << 16);
    EXPECT_EQ(gDrawn[0].texture.width, 64);
    EXPECT_EQ(gDrawn[0].texture.widthShift, 10);
    // 64 x 4 = 256 texels; maxV is the last row, 3, in 16.16.
    EXPECT_EQ(gDrawn[0].texture.texelCount, 256);
    EXPECT_EQ(gDrawn[0].texture.maxV, 3 << 16);
    EXPECT_EQ(gDrawn[0].color.a, 255);

    // Which entry each call reaches.
    struct Case { MemoryImage* texture; Color color; bool linear; int format; int entry; } cases[] = {
        {&opaque, Color::White, false, 0x8888, SWTRI_TEXTURED},
        {&opaque, Color::White, true, 0x8888, SWTRI_TEXTURED | SWTRI_BLEND | SWTRI_LINEAR_FILTER},
        {&opaque, Color(255, 255, 255, 254), false, 0x888, 32 + (SWTRI_TEXTURED | SWTRI_MODULATE_COLOR)},
        {nullptr, Color::White, true, 0x8888, SWTRI_LINEAR_FILTER},
    };
    // Only the expected entry holds Record, so one record shows that the call chose that entry,
    // and no assertion may be raised. A tint with alpha 254 adds SWTRI_MODULATE_COLOR, and format
    // 0x888 moves the entry up by 32.
    for (const Case& c : cases) {
        std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr);
        gDrawTriFuncs[c.entry] = &Record;
        gDrawn.clear();
        DebugCapture capture;
        SWTri_DrawTriStrip(v, 3, c.texture, c.color, 0, Rect(0, 0, 64, 64), mPixels, 256, c.format, c.linear, false);
        EXPECT_EQ(gDrawn.size(), 1u) << c.entry;
        EXPECT_TRUE(capture.Assertions().empty()) << c.entry;
    }
    // A texture with transparency always blends.
    texels[5] = 0;
    MemoryImage holed;
    holed.SetBits(texels.data(), 64, 4);
    std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr);
    gDrawTriFuncs[SWTRI_TEXTURED | SWTRI_BLEND] = &Record;
    gDrawn.clear();
    SWTri_DrawTriStrip(v, 3, &holed, Color::White, 0, Rect(0, 0, 64, 64), mPixels, 256, 0x8888, false, false);
    EXPECT_EQ(gDrawn.size(), 1u);
}

TEST_F(SWTriStripTest, ClippedPolygonIsDrawnAsAFanAndBadVerticesAreSkipped) {
    RegisterEverywhere();
    // Clip (0, 0, 11, 11): bounds 0..10. A triangle over all four sides becomes a
    // quadrilateral, drawn as two fan triangles sharing record 0.
    const TriangleVertex v[3] = {{-100, -100, 0, 0}, {300, -100, 0, 0}, {-100, 300, 0, 0}};
    // A clip of width and height 11 gives bounds 0..10. The clipped quadrilateral is drawn as
    // triangles (0,1,2) and (0,2,3), so both records start with the same vertex.
    SWTri_DrawTriStrip(v, 3, nullptr, Color::White, 0, Rect(0, 0, 11, 11), mPixels, 256, 0x8888, false, false);
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_EQ(gDrawn[0].v[0].x, gDrawn[1].v[0].x);
    EXPECT_EQ(gDrawn[0].v[0].y, gDrawn[1].v[0].y);
    for (const Drawn& d : gDrawn) {
        for (const SWTri_Vertex& p : d.v) {
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, 10 << 16);
            EXPECT_GE(p.y, 0);
            EXPECT_LE(p.y, 10 << 16);
        }
    }
    // Vertices that are not finite numbers never reach a draw function.
    gDrawn.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The strip's two triangles are (0,1,2), which holds the NaN, and (1,2,3), which holds the
    // infinity, so both are skipped.
    const TriangleVertex bad[4] = {{nan, 1, 0, 0}, {5, 1, 0, 0}, {1, inf, 0, 0}, {5, 5, 0, 0}};
    SWTri_DrawTriStrip(bad, 4, nullptr, Color::White, 0, Rect(0, 0, 11, 11), mPixels, 256, 0x8888, false, false);
    EXPECT_TRUE(gDrawn.empty());
}

// With no draw function registered, one triangle raises exactly one assertion and leaves the
// target untouched.
TEST_F(SWTriStripTest, EmptyTableRaisesPerTriangleAndDrawsNothing) {
    const TriangleVertex v[3] = {{1, 1, 0, 0}, {9, 1, 0, 0}, {1, 9, 0, 0}};
    DebugCapture capture;
    SWTri_DrawTriStrip(v, 3, nullptr, Color::White, 0, Rect(0, 0, 64, 64), mPixels, 256, 0x8888, false, false);
    ASSERT_EQ(capture.Assertions().size(), 1u);
    EXPECT_NE(capture.Assertions()[0].find("You need to call SWTri_AddDrawTriFunc or SWTri_AddAllDrawTriFuncs"),
              std::string::npos);
    EXPECT_TRUE(std::all_of(std::begin(mPixels), std::end(mPixels), [](uint32_t p) { return p == 0; }));
}
