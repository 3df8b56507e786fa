// SWTriAddAll.cpp - registers the 128 built-in draw functions, entry by entry in index order.
#include "framework/swtri/SWTriDrawFuncs.h"

namespace Orvo {

namespace {

#define SWTRI_ENTRY_8888(name, bits) &SWTri_DrawTri_8888_##name,
#define SWTRI_ENTRY_888(name, bits) &SWTri_DrawTri_888_##name,
#define SWTRI_ENTRY_565(name, bits) &SWTri_DrawTri_565_##name,
#define SWTRI_ENTRY_555(name, bits) &SWTri_DrawTri_555_##name,
// Formats in table order, option sets in bit order: position n is entry n.
constexpr SWTri_DrawTriFunc kBuiltIn[SWTRI_DRAW_FUNC_COUNT] = {
    SWTRI_OPTION_SETS(SWTRI_ENTRY_8888) SWTRI_OPTION_SETS(SWTRI_ENTRY_888)
    SWTRI_OPTION_SETS(SWTRI_ENTRY_565) SWTRI_OPTION_SETS(SWTRI_ENTRY_555)};
#undef SWTRI_ENTRY_8888
#undef SWTRI_ENTRY_888
#undef SWTRI_ENTRY_565
#undef SWTRI_ENTRY_555

}  // namespace

void SWTri_AddAllDrawTriFuncs() {
    for (int index = 0; index < SWTRI_DRAW_FUNC_COUNT; ++index) gDrawTriFuncs[index] = kBuiltIn[index];
}

}  // namespace Orvo
