// Tests of the media generator: regenerating gives the committed media byte for byte,
// the FMP writer lays out its chunks and fields as the map reader expects, and the
// committed level, images and font read back as the game needs them.
#include "tools/mediagen/MediaGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "framework/graphics/FontData.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/ImageLib.h"
#include "tests/framework/graphics/FontTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/mediagen/FmpWriter.h"

using namespace Orvo;
using namespace MediaGen;

namespace {

std::string MediaPath(const std::string& name) { return std::string(ORVO_MEDIA_DIR) + "/" + name; }

// Reads four bytes with the most significant first, as the FORM and chunk lengths are stored; each
// byte goes through uint8_t first so a byte of 0x80 or more does not sign-extend into the higher
// bits.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

// Least significant byte first, the order of the block fields read at offsets 16 and 20 of each
// 32-byte block.
uint32_t LittleEndian32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// The result is always 0 to 65535; header sizes and BODY cells are read as these unsigned 16-bit
// values.
int LittleEndian16(const std::string& bytes, size_t at) {
    return int(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
}

// The chunks of an FMP file in file order, read independently of the game's reader.
struct FmpChunks {
    // Ids in file order, repeats included; mPayloads is keyed by id, so a repeated id keeps only
    // its last payload.
    std::vector<std::string> mIds;
    std::map<std::string, std::string> mPayloads;
};

// Uses ASSERT inside a void helper, so a fatal failure returns only from here; callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop too. The FORM length counts everything after its own 8 bytes,
// and each chunk is an 8-byte header (id, big-endian length) then its payload with no padding: an
// ATHR of length 3 at 12 puts the next chunk at 23.
void SplitChunks(const std::string& file, FmpChunks& chunks) {
    ASSERT_GE(file.size(), 12u);
    ASSERT_EQ(file.substr(0, 4), "FORM");
    EXPECT_EQ(BigEndian32(file, 4), file.size() - 8);
    ASSERT_EQ(file.substr(8, 4), "FMAP");
    size_t at = 12;
    while (at < file.size()) {
        // Checked before the header is read, so a truncated header fails instead of reading past
        // the string.
        ASSERT_LE(at + 8, file.size()) << "a chunk header runs past the end";
        const std::string id = file.substr(at, 4);
        const uint32_t length = BigEndian32(file, at + 4);
        ASSERT_LE(at + 8 + length, file.size()) << id << " runs past the end";
        chunks.mIds.push_back(id);
        chunks.mPayloads[id] = file.substr(at + 8, length);
        at += 8 + length;
    }
}

// Returns null when the PNG cannot be read; every caller asserts non-null before use.
std::unique_ptr<ImageLib::Image> ReadPng(const std::string& name) {
    return std::unique_ptr<ImageLib::Image>(ImageLib::ReadPngImage(MediaPath(name)));
}

// Pixels are row-major with no bounds check; the tests read alpha from the top byte and red,
// green, blue from the bytes below.
uint32_t Pixel(const ImageLib::Image& image, int x, int y) { return image.mBits[y * image.mWidth + x]; }

}  // namespace

TEST(MediaGeneratorTest, RegeneratingGivesTheCommittedFilesByteForByte) {
    TempDir dir("orvo-mediagen");
    std::string error;
    ASSERT_TRUE(MediaGenerator().WriteAll(dir.Path(), error)) << error;
    for (const std::string& name : MediaGenerator::FileNames()) {
        const std::string made = ReadWholeFile(dir.File(name));
        const std::string committed = ReadWholeFile(MediaPath(name));
        // Two files that both read as empty would compare equal, so an empty result is caught here
        // on its own.
        EXPECT_FALSE(made.empty()) << name;
        // Not EXPECT_EQ: a mismatch of binary files would print kilobytes of bytes.
        EXPECT_TRUE(made == committed) << name << ": " << made.size() << " bytes made, " << committed.size()
                                       << " committed; regenerate with `mediagen media`";
    }
}

TEST(MediaGeneratorTest, FmpWriterLaysOutChunksAndFieldsByteForByte) {
    FmpMap map;
    map.mAuthorLines = {"ab"};
    map.mWidth = 2;
    map.mHeight = 1;
    map.mTileWidth = 32;
    map.mTileHeight = 32;
    map.mBlocks = {{false, 0}, {true, 0x01020304}};
    // With a tile height of 32, cell 32 names block 1 and cell 0 names block 0.
    map.mCells = {32, 0};
    std::string bytes, error;
    ASSERT_TRUE(FmpWriter().Build(map, bytes, error)) << error;

    // MPHD fields are little-endian: width 2 at offset 4, height 1 at 6, tile width and height 32
    // at 12 and 14.
    std::string header(40, '\0');
    header[4] = 2, header[6] = 1, header[12] = 32, header[14] = 32;
    std::string blocks(64, '\0');
    // Block 1 starts at 32: its flag of 1 goes at 16, and 0x01020304 at 20 comes out as 04 03 02
    // 01.
    blocks[32 + 16] = 1;
    blocks[32 + 20] = 4, blocks[32 + 21] = 3, blocks[32 + 22] = 2, blocks[32 + 23] = 1;
    // The explicit lengths keep the embedded zero bytes; the author line ends in a zero, making
    // ATHR 3 bytes, and BODY holds cells 32 and 0 as 20 00 00 00.
    const std::string chunks = std::string("ATHR\0\0\0\3ab\0", 11) + std::string("MPHD\0\0\0\x28", 8) + header +
                               std::string("BKDT\0\0\0\x40", 8) + blocks + std::string("BODY\0\0\0\4\x20\0\0\0", 12);
    // The chunks total 11 + 48 + 72 + 12 = 143 bytes, plus 4 for "FMAP" gives 147.
    const uint32_t formLength = uint32_t(4 + chunks.size());
    std::string want = "FORM";
    for (int shift = 24; shift >= 0; shift -= 8) want += char((formLength >> shift) & 0xFF);
    want += "FMAP" + chunks;
    EXPECT_TRUE(bytes == want);
    // A cell is block number times tile height, the inverse of the division the level test makes:
    // 6 × 32 = 192.
    EXPECT_EQ(FmpWriter::CellForBlock(6, 32), 192);
}

TEST(MediaGeneratorTest, FmpWriterRefusesMapsTheReaderCannotUse) {
    struct Case {
        const char* what;
        int16_t width, tileHeight;
        std::vector<uint16_t> cells;
    } cases[] = {
        {"too few cells", 2, 32, {32}},
        {"a cell between two blocks", 2, 32, {32, 48}},
        {"a cell past the last block", 2, 32, {32, 64}},
        {"a tile height of 0", 2, 0, {0, 0}},
        {"a width of 0", 0, 32, {}},
    };
    for (const Case& c : cases) {
        FmpMap map;
        map.mWidth = c.width;
        map.mHeight = 1;
        map.mTileWidth = 32;
        map.mTileHeight = c.tileHeight;
        // With two blocks and a tile height of 32, only cells 0 and 32 are valid. The cases above
        // give one cell for a 2 by 1 map, 48 (not a multiple of 32), 64 (block 2), a zero divisor
        // and an empty map.
        map.mBlocks = {{false, 0}, {true, 0}};
        map.mCells = c.cells;
        std::string bytes, error;
        EXPECT_FALSE(FmpWriter().Build(map, bytes, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(MediaGeneratorTest, CommittedLevelIsALargeWalkableMapWithWallsAndCostlyGround) {
    FmpChunks chunks;
    // Stops the test here if SplitChunks hit a fatal failure.
    ASSERT_NO_FATAL_FAILURE(SplitChunks(ReadWholeFile(MediaPath("levels/TestLevel1.FMP")), chunks));
    // Compares the exact order, so any extra or missing chunk fails.
    EXPECT_EQ(chunks.mIds, (std::vector<std::string>{"ATHR", "MPHD", "BKDT", "BODY"}));
    const std::string& header = chunks.mPayloads["MPHD"];
    ASSERT_EQ(header.size(), 40u);
    const int width = LittleEndian16(header, 4), height = LittleEndian16(header, 6);
    const int tileWidth = LittleEndian16(header, 12), tileHeight = LittleEndian16(header, 14);
    EXPECT_EQ(tileWidth, 32);
    ASSERT_EQ(tileHeight, 32);
    EXPECT_GT(width * tileWidth, 800) << "the view must scroll sideways";
    EXPECT_GT(height * tileHeight, 600) << "the view must scroll up and down";

    const std::string& blocks = chunks.mPayloads["BKDT"];
    ASSERT_EQ(blocks.size() % 32, 0u);
    const std::string& body = chunks.mPayloads["BODY"];
    // Two bytes per tile, row-major: tile (x, y) is at (y × width + x) × 2.
    ASSERT_EQ(body.size(), size_t(width * height * 2));

    // Each tile's block: cell / tile height; its cel, block - 1, must be ground (not the
    // walker's cel 3, not past the 2 x 3 grid).
    std::vector<bool> open(size_t(width * height));
    std::set<int> costs;
    int walls = 0;
    for (int index = 0; index < width * height; ++index) {
        const int cell = LittleEndian16(body, size_t(index) * 2);
        // For example, cell 96 gives block 3 and cel 2; a cell that is not a multiple of the tile
        // height falls between blocks.
        ASSERT_EQ(cell % tileHeight, 0) << "tile " << index;
        const int block = cell / tileHeight;
        ASSERT_LT(size_t(block) * 32, blocks.size()) << "tile " << index;
        const int cel = block - 1;
        EXPECT_TRUE(cel >= 0 && cel < 6 && cel != 3) << "tile " << index << " shows cel " << cel;
        // A non-zero flag at 16 makes a tile open, and the signed value at 20 is its cost; only
        // open tiles add to costs, though every cost must be in range.
        const bool passable = LittleEndian32(blocks, size_t(block) * 32 + 16) != 0;
        const int32_t cost = int32_t(LittleEndian32(blocks, size_t(block) * 32 + 20));
        open[size_t(index)] = passable;
        if (!passable) ++walls;
        if (passable) costs.insert(cost);
        EXPECT_TRUE(cost >= 0 && cost < 30) << "tile " << index << " costs " << cost;
    }
    EXPECT_GT(walls, 0);
    EXPECT_TRUE(costs.count(0)) << "no open ground";
    // At least three distinct costs among open tiles: zero plus two others.
    EXPECT_GE(costs.size(), 3u) << "fewer than two kinds of costly ground";

    // The walker starts at pixel (64, 64): tile (2, 2). Every open tile is reachable from
    // there by side steps.
    ASSERT_TRUE(open[size_t(2 * width + 2)]);
    // A breadth-first flood fill over the four side neighbours, moving only through open tiles.
    std::vector<bool> seen(open.size(), false);
    std::deque<int> queue{2 * width + 2};
    seen[size_t(2 * width + 2)] = true;
    while (!queue.empty()) {
        const int at = queue.front();
        queue.pop_front();
        const int x = at % width, y = at / width;
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height) continue;
            const int index = n[1] * width + n[0];
            if (!open[size_t(index)] || seen[size_t(index)]) continue;
            seen[size_t(index)] = true;
            queue.push_back(index);
        }
    }
    // Any open tile that the fill never marked is unreachable from the start.
    for (int index = 0; index < width * height; ++index) {
        EXPECT_TRUE(!open[size_t(index)] || seen[size_t(index)])
            << "tile " << index % width << "," << index / width << " is cut off";
    }
}

TEST(MediaGeneratorTest, CommittedTilesetHasOpaqueGroundCelsAndAWalkerOnAClearBackground) {
    auto tileset = ReadPng("images/TestTileset.png");
    ASSERT_NE(tileset, nullptr);
    ASSERT_EQ(tileset->mWidth, 64);
    // 64 by 96 is a grid of 2 columns and 3 rows of 32-pixel cels, numbered row × 2 + column, so
    // the walker at (1, 1) is cel 3.
    ASSERT_EQ(tileset->mHeight, 96);
    // Mean colour per cel; what each ground kind must look like, roughly.
    struct Cel {
        int column, row;
        const char* what;
        // Judges the integer mean red, green and blue of the cel.
        bool (*looks)(int red, int green, int blue);
    } cels[] = {
        {0, 0, "grass is green", [](int r, int g, int b) { return g > r + 20 && g > b + 20; }},
        {1, 0, "the wall is grey", [](int r, int g, int b) { return std::abs(r - b) < 30 && std::abs(r - g) < 30; }},
        {0, 1, "mud is brown", [](int r, int g, int b) { return r > g && g > b && r > b + 30; }},
        {0, 2, "water is blue", [](int r, int g, int b) { return b > r + 40 && b > g; }},
        {1, 2, "flagstones are sandy", [](int r, int, int b) { return r > b + 15 && r > 120; }},
    };
    std::set<uint32_t> means;
    for (const Cel& cel : cels) {
        // A cel has 1024 pixels, so each sum is at most 255 × 1024 and fits an int; dividing by
        // 1024 gives the means.
        int sums[3] = {0, 0, 0};
        bool opaque = true;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const uint32_t pixel = Pixel(*tileset, cel.column * 32 + x, cel.row * 32 + y);
                opaque = opaque && (pixel >> 24) == 0xFF;
                sums[0] += (pixel >> 16) & 0xFF, sums[1] += (pixel >> 8) & 0xFF, sums[2] += pixel & 0xFF;
            }
        }
        EXPECT_TRUE(opaque) << cel.what;
        EXPECT_TRUE(cel.looks(sums[0] / 1024, sums[1] / 1024, sums[2] / 1024))
            << cel.what << ": mean " << sums[0] / 1024 << "," << sums[1] / 1024 << "," << sums[2] / 1024;
        // Packs each mean colour into 24 bits, so five distinct entries means no two ground cels
        // share a mean.
        means.insert(uint32_t(sums[0] / 1024) << 16 | uint32_t(sums[1] / 1024) << 8 | uint32_t(sums[2] / 1024));
    }
    EXPECT_EQ(means.size(), 5u) << "two ground cels look alike";

    // The walker, cel (1, 1): clear corners show the ground beneath, its middle is solid.
    int clear = 0, solid = 0;
    // Pixels with partial alpha count as neither clear nor solid.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const uint32_t alpha = Pixel(*tileset, 32 + x, 32 + y) >> 24;
            clear += alpha == 0;
            solid += alpha == 0xFF;
        }
    }
    // (32, 32) and (63, 63) are the walker cel's corners and (48, 48) its centre.
    EXPECT_EQ(Pixel(*tileset, 32, 32) >> 24, 0u);
    EXPECT_EQ(Pixel(*tileset, 63, 63) >> 24, 0u);
    EXPECT_EQ(Pixel(*tileset, 48, 48) >> 24, 0xFFu);
    EXPECT_GT(clear, 300);
    EXPECT_GT(solid, 250);
}

TEST(MediaGeneratorTest, CommittedTargetIsAMarkerOnAClearTile) {
    auto target = ReadPng("images/Target.png");
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->mWidth, 32);
    ASSERT_EQ(target->mHeight, 32);
    for (const auto& corner : {std::pair{0, 0}, std::pair{31, 0}, std::pair{0, 31}, std::pair{31, 31}}) {
        EXPECT_EQ(Pixel(*target, corner.first, corner.second) >> 24, 0u) << corner.first << "," << corner.second;
    }
    const uint32_t centre = Pixel(*target, 16, 16);
    EXPECT_EQ(centre >> 24, 0xFFu);
    // Red must exceed twice green.
    EXPECT_GT((centre >> 16) & 0xFF, 2 * ((centre >> 8) & 0xFF)) << "the centre is red";
    // Between the rings there is white, so the marker reads on red-brown ground too.
    const uint32_t ring = Pixel(*target, 16 + 8, 16);
    EXPECT_GT((ring >> 16) & 0xFF, 0xE0u);
    EXPECT_GT(ring & 0xFF, 0xE0u);
    EXPECT_GT((ring >> 8) & 0xFF, 0xE0u);
}

TEST(MediaGeneratorTest, CommittedFontLoadsWithEveryPrintableCharacterAndDrawsText) {
    RecordingApp app;
    ImageFont font(&app, MediaPath("fonts/Kiloton9.txt"));
    // The message after << is evaluated only when the assertion fails, so front() is never called
    // on an empty list.
    ASSERT_TRUE(app.mErrors.empty()) << app.mErrors.front();
    ASSERT_TRUE(font.mFontData->mLoaded);
    font.Prepare();
    EXPECT_EQ(font.GetHeight(), 9);
    EXPECT_EQ(font.GetAscent(), 7);
    EXPECT_EQ(font.GetDefaultPointSize(), 9);

    auto sheet = ReadPng("fonts/Kiloton9.png");
    ASSERT_NE(sheet, nullptr);
    const FontLayer* main = font.mFontData->mLayerMap.at("MAIN");
    std::set<std::vector<uint32_t>> shapes;
    // Codes 33 to 126 are the printable characters other than space; space has no ink, so only its
    // advance is checked below.
    for (int ch = 33; ch < 127; ++ch) {
        const Rect& rect = main->mCharData[ch].mImageRect;
        // An advance wider than the glyph leaves at least one clear column before the next
        // character.
        EXPECT_GT(font.CharWidth(char(ch)), rect.mWidth) << "'" << char(ch) << "' touches the next glyph";
        ASSERT_GT(rect.mWidth, 0) << "'" << char(ch) << "' has no glyph";
        EXPECT_EQ(rect.mHeight, 9);
        std::vector<uint32_t> shape;
        int ink = 0;
        for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
            for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
                shape.push_back(Pixel(*sheet, x, y));
                ink += (Pixel(*sheet, x, y) >> 24) != 0;
            }
        }
        EXPECT_GT(ink, 0) << "'" << char(ch) << "' is blank";
        // Glyphs of different sizes never match; insertion fails only when every pixel of the
        // same-sized rectangle is equal.
        EXPECT_TRUE(shapes.insert(shape).second) << "'" << char(ch) << "' looks like an earlier glyph";
    }
    EXPECT_GT(font.CharWidth(' '), 2);

    // The game's position text: white glyphs over their shadow, between the top of the
    // capitals (baseline - ascent) and the bottom of the descenders.
    const std::string text = "Pos 12,34";
    MemoryImage image(nullptr);
    image.Create(80, 24);
    // An opaque grey background, so any pixel the drawing leaves alone is skipped below.
    std::fill(image.GetBits(), image.GetBits() + image.PixelCount(), 0xFF808080u);
    image.BitsChanged();
    Graphics g(&image);
    g.SetFont(&font);
    g.SetColor(Color::White);
    // Drawn with the baseline at y = 12, so the capitals start at row 12 − 7 = 5.
    g.DrawString(text, 2, 12);
    int white = 0, dark = 0, outside = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 80; ++x) {
            const uint32_t pixel = image.GetBits()[y * 80 + x];
            if (pixel == 0xFF808080u) continue;
            white += pixel == 0xFFFFFFFFu;
            // White has blue 0xFF, so only shadow pixels, with blue below 0x80, count as dark.
            dark += (pixel & 0xFF) < 0x80;
            // Drawn pixels must lie in rows 5 to 14, the nine rows of the font plus one below for
            // the shadow, and in columns 2 to 2 + StringWidth.
            outside += y < 12 - 7 || y >= 12 - 7 + 9 + 1 || x < 2 || x > 2 + font.StringWidth(text);
        }
    }
    EXPECT_GT(white, 40);
    EXPECT_GT(dark, 20);
    EXPECT_EQ(outside, 0);
}
