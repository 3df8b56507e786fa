// SWTriDraw8888.cpp - the 32 draw functions of the 8888 destination format, one per option
// set, each the member template instantiated for its bits.
#include "framework/swtri/SWTriDrawFuncs.h"
#include "framework/swtri/SWTriMember.h"

namespace Orvo {

#define SWTRI_DEFINE(name, bits)                                                                       \
    void SWTri_DrawTri_8888_##name(const SWTri_Vertex* vertices, void* pixels, int pitch,              \
                                    const SWTri_TextureInfo* texture, const SWTri_ColorInfo* color) {    \
        SWTriMember::DrawTriangle<SWTriFormats::Argb8888, bits>(vertices, pixels, pitch, texture, color);   \
    }
SWTRI_OPTION_SETS(SWTRI_DEFINE)
#undef SWTRI_DEFINE

}  // namespace Orvo
