// KilotonFont.cpp - turns the glyph art into the sheet and writes the description:
// one span of rectangles across the sheet, advances of glyph width plus a gap, and a
// dark copy of the glyphs one pixel down and right so the text reads on any ground.
#include "tools/mediagen/KilotonFont.h"

#include "tools/mediagen/KilotonGlyphs.h"

namespace MediaGen {

namespace {

// Space through tilde is 95 characters, so exactly that many glyphs are needed.
constexpr char FIRST_CHAR = ' ';
constexpr char LAST_CHAR = '~';
// After every 16 entries, a list in the description continues on a new, indented line.
constexpr size_t LIST_LINE = 16;  // list entries per line of the description

}  // namespace

// The list is cleared first so a repeated call does not append twice; if loading fails, the glyphs
// read before the bad one are still held.
bool KilotonFont::Load(std::string& error) {
    mGlyphs.clear();
    if (KILOTON_GLYPH_COUNT != size_t(LAST_CHAR - FIRST_CHAR + 1)) {
        error = "the font needs one glyph for each character from space to tilde";
        return false;
    }
    for (size_t i = 0; i < KILOTON_GLYPH_COUNT; ++i) {
        Glyph glyph;
        // The order must match character codes, because the character list, the advance list and
        // the sheet rectangles are all read in mGlyphs order and must line up.
        if (KILOTON_GLYPHS[i].mChar != char(FIRST_CHAR + int(i))) {
            error = "glyph " + std::to_string(i) + " is out of order";
            return false;
        }
        if (!ParseGlyph(KILOTON_GLYPHS[i].mChar, KILOTON_GLYPHS[i].mRows, glyph, error)) return false;
        mGlyphs.push_back(glyph);
    }
    return true;
}

bool KilotonFont::ParseGlyph(char ch, const char* art, Glyph& glyph, std::string& error) {
    glyph.mChar = ch;
    glyph.mRows.clear();
    std::string row;
    // A '|' ends a row and the terminating zero ends the last row; "#.#|.#." gives two rows of
    // width 3.
    for (const char* at = art;; ++at) {
        if (*at == '|' || *at == '\0') {
            glyph.mRows.push_back(row);
            row.clear();
            if (*at == '\0') break;
        } else if (*at == '#' || *at == '.') {
            row += *at;
        } else {
            error = std::string("glyph '") + ch + "' holds a stray character";
            return false;
        }
    }
    // At least one row is always pushed, so front() exists; an empty art string gives width 0,
    // which the check below rejects.
    glyph.mWidth = int(glyph.mRows.front().size());
    for (const std::string& line : glyph.mRows) {
        if (int(line.size()) != glyph.mWidth || glyph.mWidth == 0 || glyph.mRows.size() > size_t(HEIGHT)) {
            error = std::string("glyph '") + ch + "' is not a rectangle of at most " + std::to_string(HEIGHT) + " rows";
            return false;
        }
    }
    // Short glyphs are padded with clear rows at the bottom up to HEIGHT rows, so Sheet can read
    // every row.
    glyph.mRows.resize(size_t(HEIGHT), std::string(size_t(glyph.mWidth), '.'));
    return true;
}

PixelCanvas KilotonFont::Sheet() const {
    int width = 0;
    // The sheet width is the sum of the glyph widths with no gaps between glyphs; the letter gap
    // appears only in the advances.
    for (const Glyph& glyph : mGlyphs) width += glyph.mWidth;
    PixelCanvas sheet(width, HEIGHT);
    int left = 0;
    for (const Glyph& glyph : mGlyphs) {
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < glyph.mWidth; ++x) {
                // Only ink pixels are set to opaque white; every other pixel stays transparent
                // from the canvas constructor.
                if (glyph.mRows[size_t(y)][size_t(x)] == '#') sheet.Set(left + x, y, Rgba{1.0f, 1.0f, 1.0f, 1.0f});
            }
        }
        left += glyph.mWidth;
    }
    return sheet;
}

std::string KilotonFont::Quoted(char ch) {
    // A quote character goes inside the other kind of quotes; a backslash escapes itself.
    if (ch == '\'') return "\"'\"";
    if (ch == '\\') return "'\\\\'";
    // Any other character is simply wrapped in single quotes, for example 'a'.
    return std::string("'") + ch + "'";
}

std::string KilotonFont::CharList() const {
    std::string list = "(";
    for (size_t i = 0; i < mGlyphs.size(); ++i) {
        // A space separates entries, except that entries 16, 32 and so on start a new indented
        // line.
        if (i > 0) list += i % LIST_LINE == 0 ? "\n    " : " ";
        list += Quoted(mGlyphs[i].mChar);
    }
    return list + ")";
}

// Adds extra to each width: NumberList(LETTER_GAP) gives advances of width + 1, and NumberList(0)
// gives the plain rectangle widths.
std::string KilotonFont::NumberList(int extra) const {
    std::string list = "(";
    for (size_t i = 0; i < mGlyphs.size(); ++i) {
        if (i > 0) list += i % LIST_LINE == 0 ? "\n    " : " ";
        list += std::to_string(mGlyphs[i].mWidth + extra);
    }
    return list + ")";
}

// The rectangle widths come from the same glyph widths, in the same order, that Sheet lays out;
// Main is created from Shadow only after Shadow is fully set up, and then changes just its offset,
// colour multiplier and base order.
std::string KilotonFont::Description(const std::string& imageName) const {
    const std::string height = std::to_string(HEIGHT);
    return "# Kiloton, a 9-pixel bitmap font of the printable ASCII characters, written by tools/mediagen.\n"
           "# The sheet holds the glyphs side by side in code order, white on clear.\n"
           "SetDefaultPointSize " + std::to_string(POINT_SIZE) + ";\n"
           "Define Chars " + CharList() + ";\n"
           "Define Advances " + NumberList(LETTER_GAP) + ";\n"
           "CreateHorzSpanRectList Rects (0 0 0 " + height + ")\n    " + NumberList(0) + ";\n"
           "\n"
           "# The shadow: the same glyphs in translucent black, one pixel down and right, drawn first.\n"
           "CreateLayer Shadow;\n"
           "LayerSetImage Shadow '" + imageName + "';\n"
           "LayerSetImageMap Shadow Chars Rects;\n"
           "LayerSetCharWidths Shadow Chars Advances;\n"
           "LayerSetAscent Shadow " + std::to_string(ASCENT) + ";\n"
           "LayerSetHeight Shadow " + height + ";\n"
           "LayerSetOffset Shadow (1 1);\n"
           "LayerSetColorMult Shadow (0, 0, 0, 0.7);\n"
           "LayerSetBaseOrder Shadow -1;\n"
           "\n"
           "# The glyphs themselves, in the colour the text is drawn with.\n"
           "CreateLayerFrom Main Shadow;\n"
           "LayerSetOffset Main (0 0);\n"
           "LayerSetColorMult Main (1, 1, 1, 1);\n"
           "LayerSetBaseOrder Main 0;\n";
}

}  // namespace MediaGen
