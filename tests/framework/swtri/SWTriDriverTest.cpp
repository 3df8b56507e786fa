// The strip driver with spy draw functions (options per call, strip order, fan order of
// a clipped polygon, return values) and the clipper's cases; then real members on the
// clip rectangle's own bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SWTriStrip.h"
#include "framework/swtri/SWTri.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

namespace {

// One recorded draw: the table index that was called and a copy of its three vertices. They are
// kept by value so they can be checked after the draw returns.
struct Call {
    int entry;
    SWTri_Vertex v[3];
};
// Shared by every spy; SetUp and each case loop clear it before drawing.
std::vector<Call> gCalls;

// Each instantiation stands for one table index, so the recorded entry shows which option set the
// driver picked for a call.
template <int Entry>
void Spy(const SWTri_Vertex* vertices, void*, int, const SWTri_TextureInfo*, const SWTri_ColorInfo*) {
    gCalls.push_back(Call{Entry, {vertices[0], vertices[1], vertices[2]}});
}

// The fold expression stores Spy<k> into gDrawTriFuncs[k] for every k in the sequence.
template <int... Entries>
void RegisterSpies(std::integer_sequence<int, Entries...>) {
    ((gDrawTriFuncs[Entries] = &Spy<Entries>), ...);
}

class SWTriDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every index from 0 to SWTRI_DRAW_FUNC_COUNT - 1 gets its own spy, so whichever entry the
        // driver picks is recorded rather than left null.
        RegisterSpies(std::make_integer_sequence<int, SWTRI_DRAW_FUNC_COUNT>());
        gCalls.clear();
    }
    // gDrawTriFuncs is global, so the spies are cleared before another test runs.
    void TearDown() override { std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr); }

    // Draws into the fixture's 64 x 64 32-bit target, with 256 bytes per row; the clip defaults to
    // the whole target.
    int Draw(const TriangleVertex* v, int count, MemoryImage* texture, const Color& color, bool linear,
             bool vertexColors, int format = 0x8888, Rect clip = Rect(0, 0, 64, 64)) {
        return SWTri_DrawTriStrip(v, count, texture, color, 0, clip, mPixels.data(), 64 * 4, format, linear,
                                  vertexColors);
    }
    std::vector<uint32_t> mPixels = std::vector<uint32_t>(64 * 64, 0);
};

// Converts to 16.16 fixed point, truncated toward zero: F(8) is 524288 and F(1.5) is 98304.
constexpr int32_t F(double v) { return int32_t(v * 65536.0); }

// All 64 texels are opaque white except texel 0. The three images therefore differ only in that
// one texel's alpha, and the expected entries show that alpha deciding whether the draw blends.
MemoryImage* FillImage(MemoryImage& image, uint32_t firstTexel) {
    std::vector<uint32_t> texels(8 * 8, 0xFFFFFFFF);
    texels[0] = firstTexel;
    image.SetBits(texels.data(), 8, 8);
    return &image;
}

}  // namespace

TEST_F(SWTriDriverTest, OptionsChosenPerCall) {
    MemoryImage opaque, holed, partial;
    FillImage(opaque, 0xFFFFFFFF);
    FillImage(holed, 0x00FFFFFF);
    FillImage(partial, 0x80FFFFFF);
    const TriangleVertex v[3] = {{1, 1, 0, 0}, {9, 1, 1, 0}, {1, 9, 0, 1}};
    struct Case { const char* what; MemoryImage* texture; Color color; bool linear, vertexColors; int format; int entry; };
    // Each expected entry is a sum of option bits. The bits are 1 filtered, 2 modulated (colour
    // not opaque white), 4 vertex colours, 8 blended and 16 textured. Added to that is 0 for
    // 0x8888 and for the unknown 0x1234, 32 for 0x888, 64 for 0x565 and 96 for 0x555. For example,
    // a filtered opaque texture in 0x555 is 96 + 16 + 8 + 1 = 121.
    const Case cases[] = {
        {"untextured", nullptr, Color::White, false, false, 0x8888, 0},
        {"untextured keeps the filter bit, never blend", nullptr, Color::White, true, false, 0x8888, 1},
        {"vertex colours", nullptr, Color::White, false, true, 0x888, 32 + 4},
        {"alpha 254 modulates", nullptr, Color(255, 255, 255, 254), false, true, 0x565, 64 + 6},
        {"opaque texture", &opaque, Color::White, false, false, 0x8888, 16},
        {"opaque texture filtered blends", &opaque, Color::White, true, false, 0x555, 96 + 25},
        {"transparent texel blends", &holed, Color::White, false, false, 0x8888, 24},
        {"partial alpha blends", &partial, Color(10, 20, 30), false, true, 0x1234, 24 + 4 + 2},
    };
    // The triangle lies well inside the default clip, so each case must produce exactly one spy
    // call.
    for (const Case& c : cases) {
        gCalls.clear();
        Draw(v, 3, c.texture, c.color, c.linear, c.vertexColors, c.format);
        ASSERT_EQ(gCalls.size(), 1u) << c.what;
        EXPECT_EQ(gCalls[0].entry, c.entry) << c.what;
    }
}

TEST_F(SWTriDriverTest, StripOrderAndReturnValues) {
    // Triangle 0 lies wholly left of the clip and is skipped; triangle 1 still takes the
    // odd order (vertex 1, vertex 3, vertex 2).
    const TriangleVertex v[5] = {{-30, 5, 0, 0}, {-20, 5, 0, 0}, {-30, 15, 0, 0}, {8, 8, 0, 0}, {9, 20, 0, 0}};
    // The return is 3 for fewer than three vertices and count + 1 otherwise. With 4 vertices,
    // triangle 1 keeps only vertex 3 inside x >= 0 and clips to one triangle. The fifth vertex
    // adds triangle 2, which has two corners inside; that quadrilateral is drawn as two triangles,
    // for 3 calls in all.
    struct Case { int count, result; size_t calls; } cases[] = {
        {0, 3, 0}, {1, 3, 0}, {2, 3, 0}, {3, 4, 0}, {4, 5, 1}, {5, 6, 3}};
    for (const Case& c : cases) {
        gCalls.clear();
        EXPECT_EQ(Draw(v, c.count, nullptr, Color::White, false, false), c.result) << c.count;
        EXPECT_EQ(gCalls.size(), c.calls) << c.count;
    }
    // Clipped at the left edge: (cut on vertex 1's side, vertex 3, cut on vertex 2's side).
    ASSERT_FALSE(gCalls.empty());
    // gCalls still holds the five-vertex run, whose first call is the clipped triangle 1.
    EXPECT_EQ(gCalls[0].v[0].x, 0);
    EXPECT_EQ(gCalls[0].v[1].x, F(8));
    EXPECT_EQ(gCalls[0].v[1].y, F(8));
    EXPECT_EQ(gCalls[0].v[2].x, 0);
    // The cut from vertex 1 (-20, 5) to vertex 3 (8, 8) meets x = 0 at y = 5 + 3 * 20 / 28, about
    // 7.14. The cut from vertex 3 to vertex 2 (-30, 15) meets it at y = 8 + 7 * 8 / 38, about
    // 9.47.
    EXPECT_LT(gCalls[0].v[0].y, gCalls[0].v[2].y);
}

TEST_F(SWTriDriverTest, OddTrianglesSwapTheirLastTwoCorners) {
    const TriangleVertex v[4] = {{1, 1, 0, 0}, {9, 1, 0, 0}, {1, 9, 0, 0}, {9, 9, 0, 0}};
    Draw(v, 4, nullptr, Color::White, false, false);
    ASSERT_EQ(gCalls.size(), 2u);
    // Triangle 0 is vertices 0, 1, 2. Triangle 1 is odd, so it is drawn as vertices 1, 3, 2, which
    // are (9, 1), (9, 9) and (1, 9).
    const int32_t want[2][3][2] = {{{1, 1}, {9, 1}, {1, 9}}, {{9, 1}, {9, 9}, {1, 9}}};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(gCalls[t].v[k].x, F(want[t][k][0])) << t << "," << k;
            EXPECT_EQ(gCalls[t].v[k].y, F(want[t][k][1])) << t << "," << k;
        }
    }
}

TEST_F(SWTriDriverTest, ClippedPentagonIsAFanAroundItsFirstCorner) {
    // One corner beyond the top-left corner of the bounds: cut by the left, then the top.
    const TriangleVertex v[3] = {{-2, -2, 0, 0}, {10, 1, 0, 0}, {1, 10, 0, 0}};
    // The 21 x 21 clip holds the other two corners whole, so only the (-2, -2) corner is cut.
    Draw(v, 3, nullptr, Color::White, false, false, 0x8888, Rect(0, 0, 21, 21));
    ASSERT_EQ(gCalls.size(), 3u);
    // The left cut meets the edge to (10, 1) at (0, -1.5) and the edge from (1, 10) at (0, 6). The
    // top cut then meets y = 0 at (6, 0) along (0, -1.5) to (10, 1), and at (0, 0) along x = 0.
    // That gives these five corners in order.
    const double pentagon[5][2] = {{6, 0}, {10, 1}, {1, 10}, {0, 6}, {0, 0}};
    for (int t = 0; t < 3; ++t) {
        // Fan triangle t uses corners 0, t + 1 and t + 2. The tolerance of 4 in 16.16 units allows
        // for rounding in the cuts.
        const int corner[3] = {0, t + 1, t + 2};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(gCalls[t].v[k].x, F(pentagon[corner[k]][0]), 4) << "fan " << t << " corner " << k;
            EXPECT_NEAR(gCalls[t].v[k].y, F(pentagon[corner[k]][1]), 4) << "fan " << t << " corner " << k;
        }
    }
}

TEST_F(SWTriDriverTest, ClipperCases) {
    // Output slots for the clipper; every call below clips to the bounds 0 to 10 on both axes.
    TriangleVertex* out[SWTRI_MAX_CLIP_VERTICES];
    struct Case { const char* what; TriangleVertex a, b, c; int count; } cases[] = {
        {"inside", {1, 1, 0, 0}, {9, 1, 0, 0}, {1, 9, 0, 0}, 3},
        {"left of left", {-9, 1, 0, 0}, {-1, 1, 0, 0}, {-9, 9, 0, 0}, 0},
        {"right of right", {11, 1, 0, 0}, {19, 1, 0, 0}, {11, 9, 0, 0}, 0},
        {"above top", {1, -9, 0, 0}, {9, -9, 0, 0}, {1, -1, 0, 0}, 0},
        {"below bottom", {1, 11, 0, 0}, {9, 11, 0, 0}, {1, 19, 0, 0}, 0},
        {"one vertex out", {-5, 0, 0, 0}, {5, 0, 0, 0}, {5, 10, 0, 0}, 4},
        {"a vertex on an edge", {0, 5, 0, 0}, {9, 1, 0, 0}, {9, 9, 0, 0}, 3},
        {"only the vertex on the edge inside", {0, 5, 0, 0}, {-9, 1, 0, 0}, {-9, 9, 0, 0}, 3},
        {"larger than the bounds", {-100, -100, 0, 0}, {300, -100, 0, 0}, {-100, 300, 0, 0}, 4},
    };
    for (Case& c : cases) {
        TriangleVertex* triangle[3] = {&c.a, &c.b, &c.c};
        // The return is the polygon's vertex count. It is 0 when the triangle is wholly beyond one
        // edge, 3 when nothing is cut, and 4 when one corner is cut off, as in "one vertex out".
        ASSERT_EQ(SWTri_ClipTriangle(out, triangle, 0, 10, 0, 10), c.count) << c.what;
        if (c.count > 0) {
            // The slot after the last vertex must be null, so the list is terminated as well as
            // counted.
            EXPECT_EQ(out[c.count], nullptr) << c.what;
        }
        // Every output vertex lies within the bounds, edges included.
        for (int k = 0; k < c.count; ++k) {
            EXPECT_GE(out[k]->x, 0.0f) << c.what;
            EXPECT_LE(out[k]->x, 10.0f) << c.what;
            EXPECT_GE(out[k]->y, 0.0f) << c.what;
            EXPECT_LE(out[k]->y, 10.0f) << c.what;
        }
    }
    // Inside and on an edge: the caller's own pointers, in order.
    TriangleVertex a{0, 5, 0, 0}, b{9, 1, 0, 0}, c{9, 9, 0, 0};
    TriangleVertex* triangle[3] = {&a, &b, &c};
    // A triangle needing no cut comes back as the caller's own pointers, not copies, in the same
    // order.
    ASSERT_EQ(SWTri_ClipTriangle(out, triangle, 0, 10, 0, 10), 3);
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(out[1], &b);
    EXPECT_EQ(out[2], &c);
    // The only inside vertex on the edge: three vertices at that one point.
    TriangleVertex p{0, 5, 0, 0}, q{-9, 1, 0, 0}, r{-9, 9, 0, 0};
    TriangleVertex* touching[3] = {&p, &q, &r};
    // Both outside corners are cut exactly at the inside vertex's point on the edge. The result is
    // a degenerate polygon of three vertices, all at x = 0.
    ASSERT_EQ(SWTri_ClipTriangle(out, touching, 0, 10, 0, 10), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k]->x, 0.0f);
    // Larger on all sides: the four corners, u and v interpolated.
    TriangleVertex big0{-10, -10, 0, 0}, big1{40, -10, 1, 0}, big2{-10, 40, 0, 1};
    TriangleVertex* big[3] = {&big0, &big1, &big2};
    // u runs from 0 at x = -10 to 1 at x = 40 and depends on x alone. So u = (x + 10) / 50, which
    // is 0.2 at x = 0 and 0.4 at x = 10.
    ASSERT_EQ(SWTri_ClipTriangle(out, big, 0, 10, 0, 10), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(out[k]->x == 0.0f || out[k]->x == 10.0f);
        EXPECT_TRUE(out[k]->y == 0.0f || out[k]->y == 10.0f);
        EXPECT_NEAR(out[k]->u, (out[k]->x + 10) / 50, 1e-6);
    }
    // Black outside the left edge, blue inside: each cut's colour is taken from the black
    // end by the share of the edge left of the cut, truncated (alpha stays 255).
    struct ColourCase { float blackX, blueX; uint32_t want; } colourCases[] = {
        {-10, 10, 0xFF00007F},  // halfway: 127.5
        {-2, 6, 0xFF00003F},    // a quarter of the way: 63.75 (191 from the blue end)
    };
    for (const ColourCase& c : colourCases) {
        TriangleVertex black{c.blackX, 5, 0, 0, 0xFF000000}, blue{c.blueX, 5, 0, 0, 0xFF0000FF},
            blue2{c.blueX, 6, 0, 0, 0xFF0000FF};
        TriangleVertex* mixed[3] = {&black, &blue, &blue2};
        // Black is the one corner left of x = 0. Its two cuts plus the two blue corners make four
        // vertices, with the cuts first and last.
        ASSERT_EQ(SWTri_ClipTriangle(out, mixed, 0, 10, 0, 10), 4) << c.blackX;
        EXPECT_EQ(out[0]->color, c.want) << c.blackX;  // the cut of black to blue
        EXPECT_EQ(out[3]->color, c.want) << c.blackX;  // the cut of blue2 to black
    }
}

TEST(SWTriDriverDrawTest, PolygonEqualToTheClipStopsOneShortOfItsEdges) {
    SWTri_AddAllDrawTriFuncs();
    struct Case { Rect clip; int columns, rows; } cases[] = {
        {Rect(2, 3, 10, 8), 9, 7},
        {Rect(2, 3, 1, 8), 0, 0},
        {Rect(2, 3, 10, 1), 0, 0},
        {Rect(2, 3, 0, 8), 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(32 * 32, 0x11223344);
        const TriangleVertex v[3] = {{-100, -100, 0, 0, 0xFFFF0000}, {300, -100, 0, 0, 0xFFFF0000},
                                     {-100, 300, 0, 0, 0xFFFF0000}};
        // Opaque red vertex colours over a triangle far larger than every clip, so the clip alone
        // limits the filled area. The 32 x 32 target has 128-byte rows.
        SWTri_DrawTriStrip(v, 3, nullptr, Color::White, 0, c.clip, pixels.data(), 32 * 4, 0x8888, false, true);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Clip (2, 3, 10, 8) fills 9 columns and 7 rows from (2, 3). A clip one pixel wide
                // or tall, or zero wide, fills nothing.
                const bool inside = x >= c.clip.mX && x < c.clip.mX + c.columns && y >= c.clip.mY && y < c.clip.mY + c.rows;
                ASSERT_EQ(pixels[y * 32 + x], inside ? 0xFFFF0000u : 0x11223344u) << x << "," << y;
            }
        }
    }
    // SWTri_AddAllDrawTriFuncs filled the global table; clearing it keeps real functions out of
    // later tests.
    std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr);
}
