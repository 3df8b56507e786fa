// PolygonClipper.h - cuts a convex polygon of screen vertices against one axis-aligned
// limit at a time, carrying positions, texture coordinates and colours along.
#pragma once

#include "framework/core/Rect.h"
#include "framework/display/VertexBatch.h"

namespace Orvo {

// Vertex components by number: 0 sx, 1 sy, 2 sz, 3 tu, 4 tv; any other reads as 0.
float GetVertexComponent(const win32::D3DTLVERTEX& v, int component);
// The point a fraction t of the way from a to b; depth, rhw and specular come from a.
void InterpolateVertex(win32::D3DTLVERTEX& out, const win32::D3DTLVERTEX& a, const win32::D3DTLVERTEX& b, float t);

// Outside when the value lies below the limit: keeps value >= limit.
struct BelowLimit {
    static bool IsOutside(float value, float limit) { return value < limit; }
};
// Outside when the value lies at or above the limit: keeps value < limit.
struct AtOrAboveLimit {
    static bool IsOutside(float value, float limit) { return value >= limit; }
};

template <typename OutsideTest>
class PolygonClipper {
public:
    // Appends the part of `in` inside the limit to `out`, which the caller cleared.
    static void ClipPolygon(int component, float limit, const VertexBatch& in, VertexBatch& out) {
        const int n = in.Size();
        if (n < 2) return;
        ClipEdge(component, limit, *in[n - 1], *in[0], out);
        for (int i = 0; i < n - 1; ++i) ClipEdge(component, limit, *in[i], *in[i + 1], out);
    }

    static void ClipEdge(int component, float limit, const win32::D3DTLVERTEX& prev, const win32::D3DTLVERTEX& cur,
                         VertexBatch& out) {
        const float p = GetVertexComponent(prev, component);
        const float c = GetVertexComponent(cur, component);
        const bool prevOut = OutsideTest::IsOutside(p, limit);
        const bool curOut = OutsideTest::IsOutside(c, limit);
        if (prevOut && curOut) return;
        if (!prevOut && !curOut) {
            out.Add(cur);
            return;
        }
        win32::D3DTLVERTEX crossing;
        InterpolateVertex(crossing, prev, cur, (limit - p) / (c - p));
        out.Add(crossing);
        if (prevOut) out.Add(cur);
    }
};

// Clips in place to 0 <= tu < 1 and 0 <= tv < 1.
void ClipToUnitSquare(VertexBatch& polygon);
// Clips in place to the rectangle: x in [mX, mX + mWidth), y in [mY, mY + mHeight).
void ClipToRect(VertexBatch& polygon, const Rect& clip);

}  // namespace Orvo
