// SWTriStrip.h - the software rasterizer's strip entry for memory images: it reads the
// texture image and hands each clipped triangle to the rasterizer's draw-function table.
#pragma once

#include <cstdint>

#include "framework/core/Color.h"
#include "framework/core/Rect.h"
#include "framework/core/TriangleVertex.h"

namespace Orvo {

class MemoryImage;

// Draws the vertices as a triangle strip (the winding alternates), each triangle clipped
// to the clip rectangle, into the destination in the given pixel format. The draw mode
// is not used. Returns the vertex count plus one for three or more vertices, else 3.
int SWTri_DrawTriStrip(const TriangleVertex* vertices, int count, MemoryImage* texture, const Color& color,
                       int drawMode, const Rect& clip, uint32_t* pixels, int pitch, int pixelFormat,
                       bool linearFilter, bool vertexColors);

}  // namespace Orvo
