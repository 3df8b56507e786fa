// PolygonClipperTest.cpp - one-limit clipping of convex polygons: inside, outside, corner
// cuts, vertices on the limits, attribute interpolation and the four-pass clips.
#include <gtest/gtest.h>

#include <vector>

#include "framework/display/PolygonClipper.h"

namespace {

using namespace Orvo;
using win32::D3DTLVERTEX;

D3DTLVERTEX V(float x, float y, uint32_t color = 0xFF000000, float u = 0, float v = 0) {
    return D3DTLVERTEX{x, y, 0.25f, 1.0f, color, 0x11223344, u, v};
}

VertexBatch Batch(const std::vector<D3DTLVERTEX>& vertices) {
    VertexBatch batch;
    for (const D3DTLVERTEX& v : vertices) batch.Add(v);
    return batch;
}

std::vector<std::pair<float, float>> Points(const VertexBatch& batch) {
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < batch.Size(); ++i) points.emplace_back(batch[i]->sx, batch[i]->sy);
    return points;
}

using Pts = std::vector<std::pair<float, float>>;

TEST(PolygonClipperTest, ClipsOneLimitAtATime) {
    const VertexBatch square = Batch({V(0, 0), V(0, 10), V(10, 10), V(10, 0)});
    const VertexBatch triangle = Batch({V(0, 0), V(10, 0), V(0, 10)});
    struct Case {
        const char* what;
        const VertexBatch* in;
        bool keepAbove;  // BelowLimit (keeps >= limit) or AtOrAboveLimit (keeps < limit)
        int component;
        float limit;
        Pts want;
    } cases[] = {
        {"inside unchanged", &square, true, 0, -5, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
        {"outside empty", &square, true, 0, 20, {}},
        {"square cut at its middle", &square, true, 0, 5, {{5, 0}, {5, 10}, {10, 10}, {10, 0}}},
        {"corner cut", &triangle, false, 0, 5, {{0, 0}, {5, 0}, {5, 5}, {0, 10}}},
        // A vertex on a maximum limit is outside: the point on the limit comes twice.
        {"vertex on the maximum", &triangle, false, 0, 10, {{0, 0}, {10, 0}, {10, 0}, {0, 10}}},
        // On a minimum limit it is inside and comes once.
        {"vertex on the minimum", &triangle, true, 1, 0, {{0, 0}, {10, 0}, {0, 10}}},
    };
    for (const Case& c : cases) {
        VertexBatch out;
        if (c.keepAbove) {
            PolygonClipper<BelowLimit>::ClipPolygon(c.component, c.limit, *c.in, out);
        } else {
            PolygonClipper<AtOrAboveLimit>::ClipPolygon(c.component, c.limit, *c.in, out);
        }
        // The clipper starts with the closing edge, so an inside polygon comes out from
        // its first vertex when the last one is inside too.
        EXPECT_EQ(Points(out), c.want) << c.what;
    }
}

TEST(PolygonClipperTest, FewerThanTwoVerticesGiveNothingAndOutputIsAppended) {
    for (int n = 0; n < 2; ++n) {
        VertexBatch in;
        for (int i = 0; i < n; ++i) in.Add(V(1, 1));
        VertexBatch out;
        PolygonClipper<BelowLimit>::ClipPolygon(0, 0, in, out);
        EXPECT_EQ(out.Size(), 0) << n;
    }
    VertexBatch out = Batch({V(99, 99)});
    PolygonClipper<BelowLimit>::ClipPolygon(0, 0, Batch({V(1, 1), V(2, 2), V(3, 1)}), out);
    EXPECT_EQ(out.Size(), 4);
    EXPECT_EQ(out[0]->sx, 99.0f);
}

TEST(PolygonClipperTest, InterpolatesEveryAttributeFromPrevToCur) {
    D3DTLVERTEX a = V(0, 0, 0x00FF00FF, 0, 1);
    D3DTLVERTEX b = V(10, 20, 0xFF00FF00, 1, 0);
    b.sz = 0.75f;
    b.specular = 0;
    D3DTLVERTEX mid;
    InterpolateVertex(mid, a, b, 0.5f);
    EXPECT_EQ(mid.sx, 5.0f);
    EXPECT_EQ(mid.sy, 10.0f);
    EXPECT_EQ(mid.tu, 0.5f);
    EXPECT_EQ(mid.tv, 0.5f);
    EXPECT_EQ(mid.sz, 0.25f);             // from a
    EXPECT_EQ(mid.specular, 0x11223344u);  // from a
    // 0x00 -> 0xFF and 0xFF -> 0x00 both truncate to 0x7F.
    EXPECT_EQ(mid.color, 0x7F7F7F7Fu);
    // Equal colours are copied, not recomputed.
    D3DTLVERTEX same;
    InterpolateVertex(same, V(0, 0, 0x80402010), V(1, 1, 0x80402010), 0.3f);
    EXPECT_EQ(same.color, 0x80402010u);
    struct Case {
        int component;
        float want;
    } components[] = {{0, 10}, {1, 20}, {2, 0.75f}, {3, 1}, {4, 0}, {5, 0}, {-1, 0}};
    for (const Case& c : components) EXPECT_EQ(GetVertexComponent(b, c.component), c.want) << c.component;
}

// An edge cut a quarter or three quarters of the way along, by each limit kind and each
// component: the new vertex carries position, colour and both texture coordinates that
// far from the edge's start (its depth, rhw and specular from the start), whichever end of
// the edge lies outside.
TEST(PolygonClipperTest, CutsAnEdgeAwayFromItsMiddle) {
    D3DTLVERTEX a = V(0, 0, 0x00000000, 0, 0);
    a.sz = 0.5f;
    a.rhw = 0.125f;
    a.specular = 0xAABBCCDD;
    D3DTLVERTEX b = V(40, 8, 0xFF804020, 1, 0.5f);
    D3DTLVERTEX c = V(0, 16, 0x10204080, -0.5f, 1.5f);
    struct Case {
        const char* what;
        D3DTLVERTEX prev, cur;
        bool keepAbove;
        int component;
        float limit;
        // The cut point and whether cur follows it (prev outside).
        float sx, sy, tu, tv;
        uint32_t color;
        const D3DTLVERTEX* from;  // the vertex the depth and specular come from
        int count;
    } cases[] = {
        {"x at a quarter, start outside", a, b, true, 0, 10, 10, 2, 0.25f, 0.125f, 0x3F201008, &a, 2},
        {"x at three quarters, end outside", a, b, false, 0, 30, 30, 6, 0.75f, 0.375f, 0xBF603018, &a, 1},
        {"x at a quarter from the far end, start outside", b, a, false, 0, 30, 30, 6, 0.75f, 0.375f, 0xBF603018, &b, 2},
        {"y at a quarter, falling colour", b, c, false, 1, 10, 30, 10, 0.625f, 0.75f, 0xC3684038, &b, 1},
        {"tu at a quarter", b, c, true, 3, 0.625f, 30, 10, 0.625f, 0.75f, 0xC3684038, &b, 1},
        {"tv at three quarters", a, c, false, 4, 1.125f, 0, 12, -0.375f, 1.125f, 0x0C183060, &a, 1},
        {"tv at a quarter from the end", c, a, true, 4, 0.375f, 0, 4, -0.125f, 0.375f, 0x04081020, &c, 1},
    };
    for (const Case& k : cases) {
        VertexBatch out;
        if (k.keepAbove) {
            PolygonClipper<BelowLimit>::ClipEdge(k.component, k.limit, k.prev, k.cur, out);
        } else {
            PolygonClipper<AtOrAboveLimit>::ClipEdge(k.component, k.limit, k.prev, k.cur, out);
        }
        ASSERT_EQ(out.Size(), k.count) << k.what;
        const D3DTLVERTEX& cut = *out[0];
        EXPECT_EQ(cut.sx, k.sx) << k.what;
        EXPECT_EQ(cut.sy, k.sy) << k.what;
        EXPECT_EQ(cut.tu, k.tu) << k.what;
        EXPECT_EQ(cut.tv, k.tv) << k.what;
        EXPECT_EQ(cut.color, k.color) << std::hex << k.what << " " << cut.color;
        EXPECT_EQ(cut.sz, k.from->sz) << k.what;
        EXPECT_EQ(cut.rhw, k.from->rhw) << k.what;
        EXPECT_EQ(cut.specular, k.from->specular) << k.what;
        if (k.count == 2) {
            EXPECT_EQ(out[1]->sx, k.cur.sx) << k.what;
        }
    }
}

TEST(PolygonClipperTest, ClipsToRectangleAndUnitSquare) {
    VertexBatch quad = Batch({V(-5, -5), V(-5, 5), V(5, 5), V(5, -5)});
    ClipToRect(quad, Rect(0, 0, 10, 10));
    EXPECT_EQ(Points(quad), (Pts{{0, 0}, {0, 5}, {5, 5}, {5, 0}}));

    VertexBatch outside = Batch({V(20, 20), V(30, 20), V(20, 30)});
    ClipToRect(outside, Rect(0, 0, 10, 10));
    EXPECT_EQ(outside.Size(), 0);

    VertexBatch textured = Batch({V(0, 0, 0xFF000000, -0.5f, 0.5f), V(20, 0, 0xFF000000, 1.5f, 0.5f),
                                  V(20, 10, 0xFF000000, 1.5f, 0.75f)});
    ClipToUnitSquare(textured);
    ASSERT_GE(textured.Size(), 3);
    for (int i = 0; i < textured.Size(); ++i) {
        EXPECT_GE(textured[i]->tu, 0.0f);
        EXPECT_LE(textured[i]->tu, 1.0f);
        // Positions move with the texture coordinates: u 0 is x 5, u 1 is x 15.
        EXPECT_NEAR(textured[i]->sx, 5.0f + 10.0f * textured[i]->tu, 1e-4);
    }
}

}  // namespace
