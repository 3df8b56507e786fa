// KilotonGlyphs.h - the pixel art of the Kiloton font: one entry per printable ASCII
// character, rows of '#' (ink) and '.' (clear).
#pragma once

#include <cstddef>

namespace MediaGen {

// Rows from the top, separated by '|'; every row of a glyph is as wide as the glyph.
// Row 0 is the top of the capitals and tall letters, rows 0..6 stand on the baseline,
// rows 7 and 8 hold the descenders; rows left out at the end are clear.
struct GlyphArt {
    char mChar;
    const char* mRows;
};

extern const GlyphArt KILOTON_GLYPHS[];
extern const size_t KILOTON_GLYPH_COUNT;

}  // namespace MediaGen
