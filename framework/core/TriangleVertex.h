// TriangleVertex.h - one corner of a textured triangle; three make a triangle.
#pragma once

#include <cstdint>

namespace Orvo {

struct TriangleVertex {
    float x;
    float y;
    float u;  // 0..1 across the image
    float v;
    uint32_t color = 0;  // packed 0xAARRGGBB; 0 draws in the drawing colour

    TriangleVertex() = default;
    TriangleVertex(float px, float py, float pu, float pv, uint32_t packed = 0)
        : x(px), y(py), u(pu), v(pv), color(packed) {}
};

}  // namespace Orvo
