// SWTriClip.cpp - cuts a triangle to the clip bounds, one edge after the other, taking
// the vertices the cuts create from a small process-wide pool.
#include <cmath>

#include "framework/swtri/SWTri.h"

namespace Orvo {

namespace {

// A clip makes at most two vertices per edge; the pool is started afresh by every clip.
// Each thread has its own, so strips drawn on two threads cannot take each other's vertices.
thread_local TriangleVertex gClipVertexPool[SWTRI_MAX_CLIP_VERTICES];
thread_local int gClipVertexCount = 0;

TriangleVertex* NextPoolVertex() {
    // Four edges make at most eight vertices, so the pool never runs out; the guard only
    // keeps a corrupt count from writing past it.
    if (gClipVertexCount >= SWTRI_MAX_CLIP_VERTICES) gClipVertexCount = 0;
    return &gClipVertexPool[gClipVertexCount++];
}

uint32_t LerpColor(uint32_t outside, uint32_t inside, float t) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float b = float((outside >> shift) & 0xFF);
        const float a = float((inside >> shift) & 0xFF);
        result |= (uint32_t(int(b + (a - b) * t)) & 0xFF) << shift;
    }
    return result;
}

// A new vertex where the edge from B (outside) to A (inside) crosses the line at e.
TriangleVertex* Intersect(const TriangleVertex& inside, const TriangleVertex& outside, float e, bool onX) {
    TriangleVertex* v = NextPoolVertex();
    const float bc = onX ? outside.x : outside.y;
    const float ac = onX ? inside.x : inside.y;
    const float t = (e - bc) / (ac - bc);
    v->x = outside.x + (inside.x - outside.x) * t;
    v->y = outside.y + (inside.y - outside.y) * t;
    v->u = outside.u + (inside.u - outside.u) * t;
    v->v = outside.v + (inside.v - outside.v) * t;
    v->color = LerpColor(outside.color, inside.color, t);
    return v;
}

void SWTri_IntersectX(TriangleVertex*& out, const TriangleVertex& inside, const TriangleVertex& outside, float e) {
    out = Intersect(inside, outside, e, true);
}

void SWTri_IntersectY(TriangleVertex*& out, const TriangleVertex& inside, const TriangleVertex& outside, float e) {
    out = Intersect(inside, outside, e, false);
}

// Coordinates that are not numbers count as outside every edge, so such a vertex never
// reaches the draw functions.
template <bool OnX, bool KeepBelow>
bool Inside(const TriangleVertex& v, float e) {
    const float c = OnX ? v.x : v.y;
    return KeepBelow ? c <= e : c >= e;
}

template <bool OnX, bool KeepBelow>
int ClipEdge(TriangleVertex* const* in, TriangleVertex** out, float e) {
    int count = 0;
    int n = 0;
    while (in[n] != nullptr) ++n;
    for (int k = 0; k < n && count < SWTRI_MAX_CLIP_VERTICES - 2; ++k) {
        TriangleVertex* current = in[k];
        TriangleVertex* next = in[(k + 1) % n];
        const bool currentIn = Inside<OnX, KeepBelow>(*current, e);
        const bool nextIn = Inside<OnX, KeepBelow>(*next, e);
        if (currentIn) out[count++] = current;
        if (currentIn != nextIn) {
            TriangleVertex* made = nullptr;
            const TriangleVertex& a = currentIn ? *current : *next;
            const TriangleVertex& b = currentIn ? *next : *current;
            if (OnX) {
                SWTri_IntersectX(made, a, b, e);
            } else {
                SWTri_IntersectY(made, a, b, e);
            }
            out[count++] = made;
        }
    }
    out[count] = nullptr;
    return count;
}

}  // namespace

int SWTri_ClipLeft(TriangleVertex* const* in, TriangleVertex** out, float e) { return ClipEdge<true, false>(in, out, e); }
int SWTri_ClipRight(TriangleVertex* const* in, TriangleVertex** out, float e) { return ClipEdge<true, true>(in, out, e); }
int SWTri_ClipTop(TriangleVertex* const* in, TriangleVertex** out, float e) { return ClipEdge<false, false>(in, out, e); }
int SWTri_ClipBottom(TriangleVertex* const* in, TriangleVertex** out, float e) { return ClipEdge<false, true>(in, out, e); }

int SWTri_ClipTriangle(TriangleVertex** result, TriangleVertex* const triangle[3], float left, float right,
                       float top, float bottom) {
    gClipVertexCount = 0;
    TriangleVertex* own[4] = {triangle[0], triangle[1], triangle[2], nullptr};
    TriangleVertex* between[SWTRI_MAX_CLIP_VERTICES];
    result[0] = nullptr;
    if (SWTri_ClipLeft(own, between, left) < 3) return 0;
    if (SWTri_ClipRight(between, result, right) < 3) return 0;
    if (SWTri_ClipTop(result, between, top) < 3) return 0;
    const int count = SWTri_ClipBottom(between, result, bottom);
    return count < 3 ? 0 : count;
}

}  // namespace Orvo
