// SWTri.cpp - the draw-function table of the software rasterizer and its dispatch.
#include "framework/swtri/SWTri.h"

#include "platform/DebugOutput.h"

namespace Orvo {

SWTri_DrawTriFunc gDrawTriFuncs[SWTRI_DRAW_FUNC_COUNT] = {};

namespace {

// Each format owns a block of 32 entries, one per option set; 8888 and any unknown format share
// the first block.
int FormatOffset(int pixelFormat) {
    switch (pixelFormat) {
        case SWTRI_FORMAT_888: return 32;
        case SWTRI_FORMAT_565: return 64;
        case SWTRI_FORMAT_555: return 96;
        default: return 0;
    }
}

}  // namespace

// Option bits (0..31) plus the format's block: a textured, blended, linearly filtered 565 triangle
// gives 16 + 8 + 1 + 64 = 89.
int SWTri_DrawTriFuncIndex(bool textured, bool blend, bool vertexColor, bool modulate,
                           int pixelFormat, bool linearFilter) {
    int index = 0;
    if (linearFilter) index |= SWTRI_LINEAR_FILTER;
    if (modulate) index |= SWTRI_MODULATE_COLOR;
    if (vertexColor) index |= SWTRI_VERTEX_COLOR;
    if (blend) index |= SWTRI_BLEND;
    if (textured) index |= SWTRI_TEXTURED;
    return index + FormatOffset(pixelFormat);
}

void SWTri_AddDrawTriFunc(bool textured, bool blend, bool vertexColor, bool modulate,
                          int pixelFormat, bool linearFilter, SWTri_DrawTriFunc func) {
    // The index is always within 0..127, so every combination lands in the table; a later call for
    // the same combination replaces the earlier function.
    gDrawTriFuncs[SWTri_DrawTriFuncIndex(textured, blend, vertexColor, modulate, pixelFormat,
                                         linearFilter)] = func;
}

void SWTri_DrawTriangle(bool textured, bool blend, bool vertexColor, bool modulate,
                        const SWTri_Vertex* vertices, void* pixels, int pitch,
                        const SWTri_TextureInfo* texture, const SWTri_ColorInfo* color,
                        int pixelFormat, bool linearFilter) {
    const int index =
        SWTri_DrawTriFuncIndex(textured, blend, vertexColor, modulate, pixelFormat, linearFilter);
    SWTri_DrawTriFunc func = gDrawTriFuncs[index];
    if (func == nullptr) {
        win32::DebugAssertFailed("SWTri", 650, "\"You need to call SWTri_AddDrawTriFunc or SWTri_AddAllDrawTriFuncs\"==0");
        return;
    }
    // The options and format are not passed on: they are fixed by which function was picked.
    func(vertices, pixels, pitch, texture, color);
}

}  // namespace Orvo
