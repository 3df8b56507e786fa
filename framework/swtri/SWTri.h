// SWTri.h - the software triangle rasterizer's entry: the records every draw function
// receives, the 128-entry draw-function table with its registration and dispatch.
#pragma once

#include <cstdint>

#include "framework/core/Color.h"
#include "framework/core/Rect.h"
#include "framework/core/TriangleVertex.h"

namespace Orvo {

// One triangle corner in 16.16 fixed point, as every draw function receives it.
struct SWTri_Vertex {
    int32_t x;  // destination column
    int32_t y;  // destination row
    int32_t a;  // vertex alpha, 0..255 in the integer part
    int32_t r;
    int32_t g;
    int32_t b;
    int32_t u;  // texel column: texture coordinate times texture width
    int32_t v;  // texel row: texture coordinate times texture height
};

// The texture of a textured draw.
struct SWTri_TextureInfo {
    uint32_t* texels;  // 32-bit ARGB, row-major, width per row
    int widthShift;    // 16 - floor(log2(width))
    int maxU;          // (width - 1) << 16
    int maxV;          // (height - 1) << 16
    int width;
    int texelCount;    // width * height, compared as unsigned
    int height;
};

// The drawing colour, read by the draw functions that modulate by it.
struct SWTri_ColorInfo {
    int a;
    int r;
    int g;
    int b;
};

// A draw function: three consecutive vertices, the destination's first pixel, its pitch
// in bytes, the texture (filled only for textured triangles) and the drawing colour.
using SWTri_DrawTriFunc = void (*)(const SWTri_Vertex* vertices, void* pixels, int pitch,
                                   const SWTri_TextureInfo* texture, const SWTri_ColorInfo* color);

// Option bits of a triangle; together with the pixel format they pick the table entry.
constexpr int SWTRI_LINEAR_FILTER = 1;
constexpr int SWTRI_MODULATE_COLOR = 2;
constexpr int SWTRI_VERTEX_COLOR = 4;
constexpr int SWTRI_BLEND = 8;
constexpr int SWTRI_TEXTURED = 16;

// Destination pixel formats; any other value is drawn as 0x8888.
constexpr int SWTRI_FORMAT_8888 = 0x8888;
constexpr int SWTRI_FORMAT_888 = 0x888;
constexpr int SWTRI_FORMAT_565 = 0x565;
constexpr int SWTRI_FORMAT_555 = 0x555;

constexpr int SWTRI_DRAW_FUNC_COUNT = 128;

// Empty at start; filled only by the two registration calls below.
extern SWTri_DrawTriFunc gDrawTriFuncs[SWTRI_DRAW_FUNC_COUNT];

// The table index of a combination of options and a pixel format (0..127).
int SWTri_DrawTriFuncIndex(bool textured, bool blend, bool vertexColor, bool modulate,
                           int pixelFormat, bool linearFilter);

// Stores a function (or empties the entry with null) for one combination.
void SWTri_AddDrawTriFunc(bool textured, bool blend, bool vertexColor, bool modulate,
                          int pixelFormat, bool linearFilter, SWTri_DrawTriFunc func);

// Registers every built-in draw function.
void SWTri_AddAllDrawTriFuncs();

// Draws one triangle with the registered function; an empty entry raises a debug
// assertion and draws nothing.
void SWTri_DrawTriangle(bool textured, bool blend, bool vertexColor, bool modulate,
                        const SWTri_Vertex* vertices, void* pixels, int pitch,
                        const SWTri_TextureInfo* texture, const SWTri_ColorInfo* color,
                        int pixelFormat, bool linearFilter);

// The floor of a 16.16 value: its low 16 bits cleared, which rounds negative values
// down as well (-0.25 gives -1.0).
inline int32_t SWTri_FixedFloor(int32_t value) { return int32_t(uint32_t(value) & 0xFFFF0000u); }

// Cuts one triangle down to the part inside the bounds (first and last pixel column and
// row that may be drawn), left, right, top and bottom in turn. Fills `result` (room for
// SWTRI_MAX_CLIP_VERTICES, ended by null) and returns its length: 0 or at least 3.
// Vertices made by the cuts live in a process-wide pool until the next clip.
constexpr int SWTRI_MAX_CLIP_VERTICES = 64;
int SWTri_ClipTriangle(TriangleVertex** result, TriangleVertex* const triangle[3], float left, float right,
                       float top, float bottom);

// The four edge passes of the clip: each reads a null-ended vertex list, writes the part
// on the inner side of its edge (a vertex on the edge counts as inside) and returns its length.
int SWTri_ClipLeft(TriangleVertex* const* in, TriangleVertex** out, float left);
int SWTri_ClipRight(TriangleVertex* const* in, TriangleVertex** out, float right);
int SWTri_ClipTop(TriangleVertex* const* in, TriangleVertex** out, float top);
int SWTri_ClipBottom(TriangleVertex* const* in, TriangleVertex** out, float bottom);

}  // namespace Orvo
