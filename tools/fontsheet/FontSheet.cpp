// FontSheet.cpp - the glyph shapes, the sheet they are drawn onto and the description.
#include "tools/fontsheet/FontSheet.h"

#include <cstring>
#include <memory>

#include "framework/resources/ImageLib.h"

namespace FontSheet {

namespace {

// Glyphs are 3 x 5 pixels laid side by side in one row with no gap; an advance of 4 leaves one
// blank column between drawn characters.
constexpr int GLYPH_WIDTH = 3;
constexpr int GLYPH_HEIGHT = 5;
constexpr int ADVANCE = 4;
// Set pixels are opaque white; the layers' colour multipliers in the description tint them, black
// at half alpha for the shadow.
constexpr uint32_t INK = 0xFFFFFFFF;

// Five rows of three pixels per character, '#' set, in the order of SHEET_CHARS.
constexpr const char* GLYPHS[] = {
    "####.##.##.####", ".#.##..#..#.###", "###..#####..###", "###..#.##..####",  // 0 1 2 3
    "#.##.####..#..#", "####..###..####", "####..####.####", "###..#.#..#..#.",  // 4 5 6 7
    "####.#####.####", "####.####..####", ".#.#.#####.##.#", "##.#.###.#.###.",  // 8 9 A B
    ".###..#..#...##", "##.#.##.##.###.", "####..##.#..###", "####..##.#..#..",  // C D E F
    ".###..#.##.#.##", "#.##.#####.##.#", "###.#..#..#.###", "..#..#..##.#.#.",  // G H I J
    "#.##.###.#.##.#", "#..#..#..#..###", "#.########.##.#", "##.#.##.##.##.#",  // K L M N
    ".#.#.##.##.#.#.", "##.#.###.#..#..", ".#.#.##.###..##", "##.#.###.#.##.#",  // O P Q R
    ".###...#...###.", "###.#..#..#..#.", "#.##.##.##.####", "#.##.##.##.#.#.",  // S T U V
    "#.##.########.#", "#.##.#.#.#.##.#", "#.##.#.#..#..#.", "###..#.#.#..###",  // W X Y Z
    ".............#.", ".#..#..#.....#.", "....#.....#....", "......###......",  // . ! : -
};

}  // namespace

// Must stay in the order of GLYPHS: character i is drawn at sheet columns 3i to 3i+2, and the 40
// characters make a 120-pixel-wide sheet.
const char* const SHEET_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.!:-";

std::string Description(const std::string& imageName) {
    const size_t count = std::strlen(SHEET_CHARS);
    std::string chars;
    std::string lower;
    std::string upper;
    std::string widths;
    std::string spans;
    // Chars, widths and spans get one entry per character in the same order, so the lists line up
    // index by index.
    for (size_t i = 0; i < count; ++i) {
        const char ch = SHEET_CHARS[i];
        chars += std::string(i ? " '" : "'") + ch + "'";
        widths += std::string(i ? " " : "") + std::to_string(ADVANCE);
        spans += std::string(i ? " " : "") + std::to_string(GLYPH_WIDTH);
        // Only letters get a character map entry, each lowercase letter to its uppercase glyph,
        // 'a' to 'A'.
        if (ch >= 'A' && ch <= 'Z') {
            lower += std::string(lower.empty() ? "'" : " '") + char(ch - 'A' + 'a') + "'";
            upper += std::string(upper.empty() ? "'" : " '") + ch + "'";
        }
    }
    return "# A 3 x 5 pixel font with a drop shadow, written by tools/fontsheet.\n"
           "SetDefaultPointSize 8;\n"
           "Define Chars (" + chars + ");\n"
           "Define Widths (" + widths + ");\n"
           "CreateHorzSpanRectList Rects (0 0 " + std::to_string(GLYPH_WIDTH) + " " + std::to_string(GLYPH_HEIGHT) +
           ") (" + spans + ");\n"
           "SetCharMap (" + lower + ")\n    (" + upper + ");\n"
           "CreateLayer Shadow;\n"
           "LayerSetImage Shadow '" + imageName + "';\n"
           "LayerSetImageMap Shadow Chars Rects;\n"
           "LayerSetCharWidths Shadow Chars Widths;\n"
           "LayerSetCharWidths Shadow (' ') (" + std::to_string(ADVANCE) + ");\n"
           "LayerSetAscent Shadow " + std::to_string(GLYPH_HEIGHT) + ";\n"
           "LayerSetOffset Shadow (1 1);\n"
           "LayerSetColorMult Shadow (0, 0, 0, 0.5);\n"
           "LayerSetBaseOrder Shadow -1;\n"
           "LayerSetKerningPairs Shadow ('AV' 'VA') (-1 -1);\n"
           "CreateLayerFrom Main Shadow;\n"
           "LayerSetOffset Main (0 0);\n"
           "LayerSetColorMult Main (1, 1, 1, 1);\n"
           "LayerSetBaseOrder Main 0;\n";
}

// Writes base.png and base.txt; the description names the image without the folder, so the two
// files have to stay side by side.
bool Write(const std::string& folder, const std::string& name, std::string* error) {
    const size_t count = std::strlen(SHEET_CHARS);
    const int width = int(count) * GLYPH_WIDTH;
    uint32_t* bits = Orvo::ImageLib::AllocImageBits(width, GLYPH_HEIGHT);
    if (bits == nullptr) {
        *error = "out of memory";
        return false;
    }
    Orvo::ImageLib::Image sheet(width, GLYPH_HEIGHT, bits);
    for (size_t glyph = 0; glyph < count; ++glyph) {
        const char* shape = GLYPHS[glyph];
        // Shapes are row-major: pixel p is at column p % 3 and row p / 3; glyph 2, pixel 7 goes to
        // x = 2 * 3 + 1 = 7, row 2, index 2 * 120 + 7 = 247. A shorter string just stops early.
        for (int pixel = 0; pixel < GLYPH_WIDTH * GLYPH_HEIGHT && shape[pixel] != '\0'; ++pixel) {
            if (shape[pixel] != '#') continue;
            const int x = int(glyph) * GLYPH_WIDTH + pixel % GLYPH_WIDTH;
            bits[(pixel / GLYPH_WIDTH) * width + x] = INK;
        }
    }
    // An empty folder writes both files into the working directory.
    const std::string base = folder.empty() ? name : folder + "/" + name;
    if (!Orvo::ImageLib::WritePngImage(base + ".png", &sheet)) {
        *error = "cannot write " + base + ".png";
        return false;
    }
    // Opened in binary mode so the description's "\n" line ends are written unchanged.
    FILE* file = std::fopen((base + ".txt").c_str(), "wb");
    if (file == nullptr) {
        *error = "cannot write " + base + ".txt";
        return false;
    }
    const std::string text = Description(name + ".png");
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose is checked as well, since buffered data may only fail to reach the file when it is
    // flushed; the PNG already written stays behind.
    if (std::fclose(file) != 0 || !written) {
        *error = "cannot write " + base + ".txt";
        return false;
    }
    return true;
}

}  // namespace FontSheet
