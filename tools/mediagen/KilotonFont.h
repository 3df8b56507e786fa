// KilotonFont.h - the game's bitmap font: a glyph sheet of printable ASCII, 9 pixels
// high, and the description file that makes it a two-layer font (glyphs over a shadow).
#pragma once

#include <string>
#include <vector>

#include "tools/mediagen/PixelCanvas.h"

namespace MediaGen {

class KilotonFont {
public:
    static constexpr int HEIGHT = 9;       // sheet and line height in pixels
    static constexpr int ASCENT = 7;       // rows above the baseline
    static constexpr int LETTER_GAP = 1;   // clear columns after every glyph
    static constexpr int POINT_SIZE = 9;

    // Reads the glyph table; false with a reason when a glyph is malformed or the
    // characters don't run from space to tilde in order.
    bool Load(std::string& error);

    // The glyphs side by side, white on clear.
    PixelCanvas Sheet() const;
    // The description; it finds its sheet as imageName beside itself.
    std::string Description(const std::string& imageName) const;

private:
    struct Glyph {
        char mChar;
        int mWidth;
        std::vector<std::string> mRows;  // HEIGHT rows of mWidth characters
    };
    static bool ParseGlyph(char ch, const char* art, Glyph& glyph, std::string& error);
    static std::string Quoted(char ch);
    std::string CharList() const;
    std::string NumberList(int extra) const;

    std::vector<Glyph> mGlyphs;
};

}  // namespace MediaGen
