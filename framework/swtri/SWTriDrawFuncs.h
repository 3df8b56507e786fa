// SWTriDrawFuncs.h - the 128 built-in draw functions, named SWTri_DrawTri_<format>_<options>
// from the two lists below, and the call that registers them all.
#pragma once

#include "framework/swtri/SWTri.h"

// The 32 option sets: letters of the set bits in the order T, B, V, M, L, or Flat.
#define SWTRI_OPTION_SETS(X)                                                                        \
    X(Flat, 0) X(L, 1) X(M, 2) X(ML, 3) X(V, 4) X(VL, 5) X(VM, 6) X(VML, 7)                         \
    X(B, 8) X(BL, 9) X(BM, 10) X(BML, 11) X(BV, 12) X(BVL, 13) X(BVM, 14) X(BVML, 15)               \
    X(T, 16) X(TL, 17) X(TM, 18) X(TML, 19) X(TV, 20) X(TVL, 21) X(TVM, 22) X(TVML, 23)             \
    X(TB, 24) X(TBL, 25) X(TBM, 26) X(TBML, 27) X(TBV, 28) X(TBVL, 29) X(TBVM, 30) X(TBVML, 31)

namespace Orvo {

#define SWTRI_DECLARE_ONE(format, name, bits)                                                           \
    void SWTri_DrawTri_##format##_##name(const SWTri_Vertex* vertices, void* pixels, int pitch,        \
                                         const SWTri_TextureInfo* texture, const SWTri_ColorInfo* color);
#define SWTRI_DECLARE_8888(name, bits) SWTRI_DECLARE_ONE(8888, name, bits)
#define SWTRI_DECLARE_888(name, bits) SWTRI_DECLARE_ONE(888, name, bits)
#define SWTRI_DECLARE_565(name, bits) SWTRI_DECLARE_ONE(565, name, bits)
#define SWTRI_DECLARE_555(name, bits) SWTRI_DECLARE_ONE(555, name, bits)
SWTRI_OPTION_SETS(SWTRI_DECLARE_8888)
SWTRI_OPTION_SETS(SWTRI_DECLARE_888)
SWTRI_OPTION_SETS(SWTRI_DECLARE_565)
SWTRI_OPTION_SETS(SWTRI_DECLARE_555)
#undef SWTRI_DECLARE_8888
#undef SWTRI_DECLARE_888
#undef SWTRI_DECLARE_565
#undef SWTRI_DECLARE_555
#undef SWTRI_DECLARE_ONE

}  // namespace Orvo
