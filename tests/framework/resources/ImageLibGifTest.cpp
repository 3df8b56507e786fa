// Tests of the GIF reader: header variants, transparency, interlaced row order and
// code streams that end early or fill the code table (with or without a clear code).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "framework/resources/ImageLib.h"
#include "tests/framework/resources/ImageTestSupport.h"
#include "tests/support/TempDir.h"

using namespace Orvo;
using namespace ImageTest;

namespace {

constexpr uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF;

std::vector<uint32_t> ReadGif(const TempDir& dir, const std::string& bytes) {
    const std::string path = dir.Write("t.gif", bytes);
    std::unique_ptr<Image> image(ImageLib::ReadGifImage(path));
    if (image == nullptr) return {};
    return Pixels(image.get());
}

}  // namespace

TEST(ImageLibGifTest, HeadersAndBlocks) {
    TempDir dir;
    GifRecipe plain = SmallGif(2, {4, 0, 3, 5});
    auto with = [&](auto change) {
        GifRecipe recipe = plain;
        change(recipe);
        return Gif(recipe);
    };
    std::string onlyExtensions = Gif(plain).substr(0, 6 + 7 + 12) + "\x21\xFE\x02hi\x00;";
    std::string noTrailer = Gif(plain).substr(0, 6 + 7 + 12);

    struct Case { const char* what; std::string bytes; std::vector<uint32_t> want; } cases[] = {
        {"GIF89a", Gif(plain), {RED, WHITE}},
        {"GIF87a", with([](GifRecipe& s) { s.header = "GIF87a"; }), {RED, WHITE}},
        {"GIF89b reads: the sixth byte is not looked at", with([](GifRecipe& s) { s.header = "GIF89b"; }), {RED, WHITE}},
        {"GIF88a fails", with([](GifRecipe& s) { s.header = "GIF88a"; }), {}},
        {"extensions before the image are skipped",
         with([](GifRecipe& s) { s.extensions = std::string("\x21\xFF\x03" "abc" "\x00" "\x21\x01\x00" "\x17", 11); }),
         {RED, WHITE}},
        {"only extensions and the trailer", onlyExtensions, {}},
        {"the end of the data before any image", noTrailer, {}},
        {"width 0", with([](GifRecipe& s) { s.width = 0; }), {}},
        {"code size 0 refused", with([](GifRecipe& s) { s.dataSize = 0; }), {}},
        {"code size 12 refused", with([](GifRecipe& s) { s.dataSize = 12; }), {}},
        {"no colour table: zero entries", with([](GifRecipe& s) { s.globalTable.clear(); }), {0, 0}},
        {"index past a 2-entry table reads zero",
         with([](GifRecipe& s) { s.globalTable = {0x00FF00, 0x0000FF}; }), {GREEN, 0}},
        {"end code after the first pixel: the rest stays zero", Gif(SmallGif(2, {4, 2, 5, 1})), {BLUE, 0}},
        {"a code past the next free one stops", Gif(SmallGif(3, {4, 1, 7, 1})), {GREEN, 0, 0}},
        {"next free code repeats the previous string", Gif(SmallGif(3, {4, 1, 6, 5})), {GREEN, GREEN, GREEN}},
        // Codes 4, 0, 1, 2 take 3 bits and 3 takes 4: the first 2 bytes of the 3-byte
        // sub-block hold every pixel, and the file ends there.
        {"a last sub-block cut short keeps the bytes that are there",
         [] { std::string bytes = Gif(SmallGif(4, {4, 0, 1, 2, 3, 5})); return bytes.substr(0, bytes.size() - 3); }(),
         {RED, GREEN, BLUE, WHITE}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadGif(dir, c.bytes), c.want) << c.what;
}

TEST(ImageLibGifTest, TransparentIndexFromTheLastGraphicControl) {
    TempDir dir;
    struct Case { const char* what; std::string extensions; std::vector<uint32_t> want; } cases[] = {
        {"bit 0 set", GraphicControl(1, 2), {RED, 0, WHITE}},
        {"bit 0 clear: the index is ignored", GraphicControl(0, 2), {RED, BLUE, WHITE}},
        {"the later one wins when its bit is set", GraphicControl(1, 0) + GraphicControl(1, 3), {RED, BLUE, 0}},
        {"a later one without the bit leaves the earlier index", GraphicControl(1, 0) + GraphicControl(0, 3),
         {0, BLUE, WHITE}},
    };
    for (const Case& c : cases) {
        GifRecipe recipe = SmallGif(3, {4, 0, 2, 3, 5});
        recipe.extensions = c.extensions;
        EXPECT_EQ(ReadGif(dir, Gif(recipe)), c.want) << c.what;
    }
}

TEST(ImageLibGifTest, FirstFrameAtItsOwnSize) {
    TempDir dir;
    GifRecipe first = SmallGif(1, {4, 1, 5});
    std::string bytes = Gif(first);
    bytes.pop_back();  // the trailer: a second frame follows
    bytes += "\x2C" + Le16(0) + Le16(0) + Le16(3) + Le16(1) + '\0' + '\2' + GifCodeStream(2, {4, 0, 0, 0, 5}) + ";";
    bytes.replace(6, 4, Le16(9) + Le16(9));  // a logical screen larger than the frame
    EXPECT_EQ(ReadGif(dir, bytes), std::vector<uint32_t>{GREEN});
}

TEST(ImageLibGifTest, InterlacedRowsComeInPassOrder) {
    TempDir dir;
    struct Case { int height; std::vector<int> order; } cases[] = {
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {2, {0, 1}},
        {4, {0, 2, 1, 3}},
        {1, {0}},
    };
    for (const Case& c : cases) {
        // Row k of the stream has the colour index k % 4, so each stored row tells
        // at which step it was decoded.
        GifRecipe recipe = SmallGif(1, {});
        recipe.height = c.height;
        recipe.interlaced = true;
        recipe.codes.push_back(4);
        for (int k = 0; k < c.height; ++k) recipe.codes.push_back(k % 4);
        recipe.codes.push_back(5);
        const std::vector<uint32_t> palette = {RED, GREEN, BLUE, WHITE};
        std::vector<uint32_t> want(size_t(c.height));
        for (int k = 0; k < c.height; ++k) want[size_t(c.order[size_t(k)])] = palette[size_t(k % 4)];
        EXPECT_EQ(ReadGif(dir, Gif(recipe)), want) << c.height;
    }
}

TEST(ImageLibGifTest, FullCodeTableGoesOnUntilAClearCode) {
    TempDir dir;
    // Each literal after the first adds a table entry; with clear code 4 the first
    // free code is 6, so the table is full after the 4091st literal. The rest come
    // at 12 bits, add nothing and still decode.
    constexpr int width = 4100;
    constexpr int literals = 4095;
    GifRecipe recipe = SmallGif(width, {4});
    for (int k = 0; k < literals; ++k) recipe.codes.push_back(k % 4);
    const std::vector<uint32_t> pixels = ReadGif(dir, Gif(recipe));
    const uint32_t palette[] = {RED, GREEN, BLUE, WHITE};
    std::vector<uint32_t> want(size_t(width), 0);  // past the last literal the data runs out
    for (int k = 0; k < literals; ++k) want[size_t(k)] = palette[k % 4];
    EXPECT_EQ(pixels, want);

    // A clear code before the table fills lets the stream go on as well.
    GifRecipe cleared = SmallGif(width, {4});
    for (int k = 0; k < width; ++k) {
        if (k == 4000) cleared.codes.push_back(4);
        cleared.codes.push_back(k % 4);
    }
    const std::vector<uint32_t> all = ReadGif(dir, Gif(cleared));
    ASSERT_EQ(all.size(), size_t(width));
    EXPECT_EQ(all[width - 1], palette[(width - 1) % 4]);
}

TEST(ImageLibGifTest, DeferredClearCodeDecodesLikeAnEarlyOne) {
    TempDir dir;
    constexpr int width = 200, height = 200;
    struct Case { const char* what; int dataSize; GifClearTiming timing; } cases[] = {
        {"4 colours, clear when full", 2, {0}},
        {"4 colours, clear 700 codes after the table fills", 2, {700}},
        {"4 colours, never cleared", 2, {-1}},
        {"256 colours, clear when full", 8, {0}},
        {"256 colours, clear 300 codes after the table fills", 8, {300}},
        {"256 colours, never cleared", 8, {-1}},
    };
    for (const Case& c : cases) {
        const int colours = 1 << c.dataSize;
        GifRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.dataSize = c.dataSize;
        recipe.globalTable.clear();
        for (int i = 0; i < colours; ++i) {
            recipe.globalTable.push_back(uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i * 37 % 256));
        }

        // Diagonal bands under noise in every other pixel: repeats to build long
        // strings, noise to fill the table well before the end of the image.
        std::vector<uint8_t> indices;
        std::vector<uint32_t> want;
        uint32_t seed = 12345;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int noise = (seed >> 16) % 2 == 0 ? int(seed >> 8) : 0;
                const uint8_t index = uint8_t((x / 3 + y * 5 + noise) % colours);
                indices.push_back(index);
                want.push_back(0xFF000000u | recipe.globalTable[index]);
            }
        }
        recipe.codes = GifLzwCodes(c.dataSize, indices, c.timing);
        const int clearCodes = int(std::count(recipe.codes.begin(), recipe.codes.end(), colours));
        EXPECT_EQ(clearCodes > 1, c.timing.codesWhileFull >= 0) << c.what << ": the table must fill";
        EXPECT_EQ(ReadGif(dir, Gif(recipe)), want) << c.what;
    }
}
