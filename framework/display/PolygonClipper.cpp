// PolygonClipper.cpp - vertex components, interpolation and the four-pass clips to a
// rectangle and to the unit texture square.
#include "framework/display/PolygonClipper.h"

#include <utility>

namespace Orvo {

using namespace win32;

float GetVertexComponent(const D3DTLVERTEX& v, int component) {
    switch (component) {
        case 0: return v.sx;
        case 1: return v.sy;
        case 2: return v.sz;
        case 3: return v.tu;
        case 4: return v.tv;
        default: return 0.0f;
    }
}

namespace {

uint32_t LerpColor(uint32_t a, uint32_t b, float t) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int((a >> shift) & 0xFF);
        const int cb = int((b >> shift) & 0xFF);
        const int channel = int(float(ca) + t * float(cb - ca));  // truncated toward zero
        result |= (uint32_t(channel) & 0xFF) << shift;
    }
    return result;
}

// One pass per limit; each reads one batch and appends to the other, which is cleared
// first. With four passes the result ends in the batch the first pass read.
template <typename First, typename Second, typename Third, typename Fourth>
void ClipFourPasses(VertexBatch& polygon, const int components[4], const float limits[4]) {
    VertexBatch other;
    PolygonClipper<First>::ClipPolygon(components[0], limits[0], polygon, other);
    polygon.Clear();
    PolygonClipper<Second>::ClipPolygon(components[1], limits[1], other, polygon);
    other.Clear();
    PolygonClipper<Third>::ClipPolygon(components[2], limits[2], polygon, other);
    polygon.Clear();
    PolygonClipper<Fourth>::ClipPolygon(components[3], limits[3], other, polygon);
}

}  // namespace

void InterpolateVertex(D3DTLVERTEX& out, const D3DTLVERTEX& a, const D3DTLVERTEX& b, float t) {
    out.sx = a.sx + (b.sx - a.sx) * t;
    out.sy = a.sy + (b.sy - a.sy) * t;
    out.tu = a.tu + (b.tu - a.tu) * t;
    out.tv = a.tv + (b.tv - a.tv) * t;
    out.sz = a.sz;
    out.rhw = a.rhw;
    out.specular = a.specular;
    out.color = a.color == b.color ? a.color : LerpColor(a.color, b.color, t);
}

void ClipToUnitSquare(VertexBatch& polygon) {
    const int components[4] = {3, 4, 3, 4};
    const float limits[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    ClipFourPasses<BelowLimit, BelowLimit, AtOrAboveLimit, AtOrAboveLimit>(polygon, components, limits);
}

void ClipToRect(VertexBatch& polygon, const Rect& clip) {
    const int components[4] = {0, 1, 0, 1};
    const float limits[4] = {float(clip.mX), float(clip.mY), float(clip.mX + clip.mWidth),
                             float(clip.mY + clip.mHeight)};
    ClipFourPasses<BelowLimit, BelowLimit, AtOrAboveLimit, AtOrAboveLimit>(polygon, components, limits);
}

}  // namespace Orvo
