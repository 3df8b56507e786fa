// Tests of the image readers and LoadImageFile's dispatch and alpha images; fixtures
// are written in a scratch folder by the tests themselves.
#include "framework/resources/ImageLib.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <random>
#include <utility>

#include "platform/Library.h"
#include "tests/framework/resources/ImageTestSupport.h"
#include "tests/framework/resources/PakTestSupport.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempDir.h"

using namespace Orvo;
using namespace ImageTest;
using ImageLib::LoadImageFile;

namespace {

using ImagePtr = std::unique_ptr<Image>;

// Builds an uncompressed true-colour TGA. Byte 2 holds image type 2, and bytes 12 to 15 hold the
// little-endian width and height. Byte 16 is the bit depth and byte 17 the descriptor, whose
// default 0x28 sets the top-left origin bit (0x20) and eight attribute bits. Only the header
// follows bitCount; every pixel is still appended as four bytes, so a 24-bit header over 32-bit
// data tests the depth check alone. Bytes 0, 1 and 3 to 11 stay zero: no ID and no colour map.
std::string Tga(int width, int height, const std::vector<uint32_t>& pixels, int bitCount = 32, int descriptor = 0x28) {
    std::string out(18, '\0');
    out[2] = 2;
    out.replace(12, 2, Le16(width));
    out.replace(14, 2, Le16(height));
    out[16] = char(bitCount);
    out[17] = char(descriptor);
    for (uint32_t p : pixels) {
        // Low byte first, so 0xAARRGGBB is stored as blue, green, red, alpha; 0xFF112233 becomes
        // the bytes 33 22 11 FF.
        for (int i = 0; i < 4; ++i) out += char(p >> (8 * i));
    }
    return out;
}

// The TGA with the header fields at these offsets set to these bytes.
std::string WithHeaderBytes(std::string tga, std::initializer_list<std::pair<size_t, int>> fields) {
    // Each pair overwrites one byte in place, a later pair winning on a repeated offset; every
    // offset must lie inside the string.
    for (const auto& [offset, value] : fields) tga[offset] = char(value);
    return tga;
}

// The TGA with an image ID (and a colour map when given) between header and pixels.
std::string WithIdAndColorMap(const std::string& tga, const std::string& id, const std::string& colorMap = "",
                              int entryBits = 0) {
    // The ID and the colour map go between the 18-byte header and the pixels, the order in which a
    // reader must skip them.
    std::string out = tga.substr(0, 18) + id + colorMap + tga.substr(18);
    out[0] = char(id.size());
    // With no colour map, bytes 1, 5 and 7 keep what the input had, which the case of colour map
    // fields without a colour map relies on.
    if (!colorMap.empty()) {
        // Entry count from the map's byte length: 9 bytes of 24-bit entries give 9 * 8 / 24 = 3,
        // and 4 bytes of 15-bit entries give 32 / 15 = 2, each 15-bit entry taking two bytes.
        const int entries = int(colorMap.size()) * 8 / entryBits;
        // Byte 1 = 1 marks a colour map present; bytes 5 and 6 hold the entry count and byte 7 the
        // entry size in bits, while the first-entry index at bytes 3 and 4 stays zero.
        out[1] = 1;
        out.replace(5, 2, Le16(entries));
        out[7] = char(entryBits);
    }
    return out;
}

// A 1-pixel-per-value greyscale PNG row set.
std::string PngGrey(const TempDir& dir, const std::string& name, int width, int height, uint8_t value) {
    PngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colorType = PNG_COLOR_TYPE_GRAY;
    // Each row is width copies of value, one sample per pixel.
    recipe.rows.assign(size_t(height), std::string(size_t(width), char(value)));
    // Writing an empty file only yields the path; WritePng then replaces its content.
    const std::string path = dir.Write(name, "");
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void; a
    // failed write still returns the path.
    EXPECT_TRUE(WritePng(path, recipe));
    return path;
}

}  // namespace

// Each name goes through LoadImageFile with or without an extension; a zero want stands for a null
// result, as no case expects a pixel of value 0.
TEST(ImageLibReadersTest, DispatchesOnTheExtension) {
    TempDir dir;
    dir.Write("media/tiles.tga", Tga(1, 1, {0xFF112233}));
    PngGrey(dir, "media/tiles.png", 1, 1, 0x44);
    dir.Write("media/dir.old/tiles.gif", Gif(SmallGif(1, {4, 1, 5})));
    PngGrey(dir, "media/only.png", 1, 1, 0x55);
    dir.Write("media/tiles.bmp", "BM");

    struct Case { std::string name; uint32_t want; } cases[] = {
        {"media/tiles", 0xFF112233},           // the TGA is tried first
        {"media/tiles.PNG", 0xFF444444},       // opens tiles.png, no other format
        {"media/tiles.tga", 0xFF112233},
        {"media/dir.old/tiles", 0xFF00FF00},   // the '.' lies before the separator
        {"media\\dir.old\\tiles.gif", 0xFF00FF00},
        {"media/only", 0xFF555555},
        {"media/tiles.bmp", 0},                // no reader for the extension
        {"media/none", 0},
        {"media/none.jpg", 0},
    };
    for (const Case& c : cases) {
        // The second argument turns on the search for companion alpha images, as the merge test
        // shows; none exist here.
        ImagePtr image(LoadImageFile(dir.Path() + "/" + c.name, true));
        if (c.want == 0) {
            // The continue skips the pixel and mGuardRoom checks, which would dereference the null
            // image.
            EXPECT_EQ(image, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(Pixels(image.get()), std::vector<uint32_t>{c.want}) << c.name;
        EXPECT_TRUE(image->mGuardRoom) << c.name << ": an image may take the pixels over";
    }
}

// A name with a trailing underscore supplies alpha for the base image, and one with a leading
// underscore stands alone when no base exists. A companion of another size is left out.
TEST(ImageLibReadersTest, MergesCompanionAlphaImages) {
    TempDir dir;
    dir.Write("a/tiles.tga", Tga(2, 1, {0xFF102030, 0x80405060}));
    PngGrey(dir, "a/tiles_.png", 2, 1, 0x7F);
    PngGrey(dir, "b/_tiles.png", 2, 1, 0x33);
    dir.Write("c/tiles.tga", Tga(2, 1, {0xFF102030, 0x80405060}));
    PngGrey(dir, "c/tiles_.png", 1, 1, 0x7F);  // other size: not merged

    // The grey 0x7F of tiles_.png replaces each pixel's alpha while the colour stays: 0xFF102030
    // becomes 0x7F102030 and 0x80405060 becomes 0x7F405060.
    ImagePtr merged(LoadImageFile(dir.File("a/tiles"), true));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(Pixels(merged.get()), (std::vector<uint32_t>{0x7F102030, 0x7F405060}));

    // With only _tiles.png present, the grey becomes alpha over this global colour: 0x33 with
    // 0x123456 gives 0x33123456. The global goes back to 0xFFFFFF right after the load, so later
    // loads are unaffected.
    ImageLib::gAlphaComposeColor = 0x123456;
    ImagePtr alphaOnly(LoadImageFile(dir.File("b/tiles"), true));
    ImageLib::gAlphaComposeColor = 0xFFFFFF;
    ASSERT_NE(alphaOnly, nullptr);
    EXPECT_EQ(Pixels(alphaOnly.get()), (std::vector<uint32_t>{0x33123456, 0x33123456}));

    ImagePtr unmerged(LoadImageFile(dir.File("c/tiles"), true));
    ASSERT_NE(unmerged, nullptr);
    EXPECT_EQ(Pixels(unmerged.get()), (std::vector<uint32_t>{0xFF102030, 0x80405060}));

    // false turns the companion search off, so the TGA comes back unchanged.
    ImagePtr noSearch(LoadImageFile(dir.File("a/tiles"), false));
    EXPECT_EQ(Pixels(noSearch.get()), (std::vector<uint32_t>{0xFF102030, 0x80405060}));
    // With gAutoLoadAlpha off the search is skipped even when asked for, and the alpha-only name
    // finds nothing; the flag is restored right after both loads.
    ImageLib::gAutoLoadAlpha = false;
    ImagePtr autoOff(LoadImageFile(dir.File("a/tiles"), true));
    ImagePtr onlyAlpha(LoadImageFile(dir.File("b/tiles"), true));
    ImageLib::gAutoLoadAlpha = true;
    EXPECT_EQ(Pixels(autoOff.get()), (std::vector<uint32_t>{0xFF102030, 0x80405060}));
    EXPECT_EQ(onlyAlpha, nullptr);

    // With an explicit extension the "name_" candidate matches no reader.
    ImagePtr explicitExt(LoadImageFile(dir.File("a/tiles.tga"), true));
    EXPECT_EQ(Pixels(explicitExt.get()), (std::vector<uint32_t>{0xFF102030, 0x80405060}));
}

// Only type-2, 32-bit, top-left TGAs are read; an empty want means no pixels come back at all.
TEST(ImageLibReadersTest, TgaReadsOnlyTopLeft32Bit) {
    TempDir dir;
    // A zero width, and a header cut one byte short of its 18, also give no pixels.
    struct Case { std::string bytes; std::vector<uint32_t> want; } cases[] = {
        {Tga(2, 1, {0x01020304, 0xFFFFFFFF}), {0x01020304, 0xFFFFFFFF}},
        {Tga(2, 1, {0x01020304}), {0x01020304, 0}},  // short data: the rest stays zero
        {Tga(1, 1, {0x01020304}, 24), {}},
        {Tga(1, 1, {0x01020304}, 32, 0x08), {}},     // bottom-left origin
        {Tga(0, 1, {}), {}},
        {Tga(1, 1, {}).substr(0, 17), {}},
    };
    // The index names both the file and the failing case.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = dir.Write("t" + std::to_string(i) + ".tga", cases[i].bytes);
        ImagePtr image(ImageLib::ReadTgaImage(path));
        EXPECT_EQ(Pixels(image.get()), cases[i].want) << i;
    }
}

// Type byte 2 is the only type read here. Types 10, 1, 9, 3, 11 and 0 give no pixels, each built
// from data valid for its own kind, so the type byte alone is what gets refused.
TEST(ImageLibReadersTest, TgaReadsOnlyUncompressedTrueColour) {
    TempDir dir;
    const std::vector<uint32_t> pixels = {0x01020304, 0xFFFFFFFF};
    const std::string raw = Tga(2, 1, pixels);
    // Two pixels as one run-length packet: a repeat count of 2, then the pixel once.
    const std::string runLength = WithHeaderBytes(raw.substr(0, 18), {{2, 10}}) + "\x81" + raw.substr(18, 4);
    // Two indexes (32 bits each, the header's depth) into a colour map holding the pixels.
    const std::string colorMapped = WithIdAndColorMap(
        WithHeaderBytes(raw.substr(0, 18), {{2, 1}}) + std::string("\0\0\0\0\1\0\0\0", 8), "", raw.substr(18), 32);
    struct Case { const char* what; std::string bytes; std::vector<uint32_t> want; } cases[] = {
        {"uncompressed true colour", raw, pixels},
        {"run-length true colour", runLength, {}},
        {"colour-mapped", colorMapped, {}},
        {"run-length colour-mapped", WithHeaderBytes(colorMapped, {{2, 9}}), {}},
        {"grey", WithHeaderBytes(raw, {{2, 3}}), {}},
        {"run-length grey", WithHeaderBytes(raw, {{2, 11}}), {}},
        {"no image data", WithHeaderBytes(raw, {{2, 0}}), {}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("t.tga", c.bytes);
        ImagePtr image(ImageLib::ReadTgaImage(path));
        EXPECT_EQ(Pixels(image.get()), c.want) << c.what;
    }
}

// Before the pixels the reader must skip byte 0's ID length and the colour map's entries times
// their byte size. That is 5 ID bytes, or 3 entries of 3 bytes, or 2 ID bytes plus 2 entries of 2
// bytes.
TEST(ImageLibReadersTest, TgaPixelsStartAfterTheImageIdAndColourMap) {
    TempDir dir;
    const std::vector<uint32_t> pixels = {0x01020304, 0xFFFFFFFF, 0x80402010};
    const std::string raw = Tga(3, 1, pixels);
    // A cut after 18 + 5 + 4 bytes leaves one whole pixel. A cut 3 bytes into the ID leaves none,
    // yet the image keeps its 3 pixels as zeros.
    struct Case { const char* what; std::string bytes; std::vector<uint32_t> want; } cases[] = {
        {"a 5-byte image ID", WithIdAndColorMap(raw, "abcde"), pixels},
        {"a 255-byte image ID", WithIdAndColorMap(raw, std::string(255, '\xAA')), pixels},
        {"an unused colour map of three 24-bit entries", WithIdAndColorMap(raw, "", std::string(9, '\x55'), 24),
         pixels},
        {"an image ID and a colour map of two 15-bit entries",
         WithIdAndColorMap(raw, "id", std::string(4, '\x55'), 15), pixels},
        {"colour map fields without a colour map are ignored", WithHeaderBytes(raw, {{5, 7}, {7, 24}}), pixels},
        {"pixels cut short after the ID: the rest stays zero",
         WithIdAndColorMap(raw, "abcde").substr(0, 18 + 5 + 4), {0x01020304, 0, 0}},
        {"the file ends inside the ID", WithIdAndColorMap(raw, "abcde").substr(0, 18 + 3), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("t.tga", c.bytes);
        ImagePtr image(ImageLib::ReadTgaImage(path));
        EXPECT_EQ(Pixels(image.get()), c.want) << c.what;
    }
}

// Each PNG layout must reach 0xAARRGGBB. Palette entries take alpha from the transparency list,
// 4-bit grey scales by 17 (3 to 0x33, 15 to 0xFF), 16-bit channels keep their high byte, and Adam7
// rows come back in raster order.
TEST(ImageLibReadersTest, PngVariantsBecomeArgb) {
    TempDir dir;
    PngRecipe palette;
    palette.width = 3;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    palette.transparency = {0, 128};  // the third entry keeps alpha 255
    // Index bytes 0, 1 and 2 pick red, green and blue; the first two take alpha 0 and 128.
    palette.rows = {std::string("\0\1\2", 3)};

    PngRecipe grey;
    grey.width = 2;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 4;
    grey.rows = {std::string(1, char(0x3F))};  // values 3 and 15 of 4 bits

    PngRecipe deep;  // 16 bits per channel with alpha: the high bytes are kept
    deep.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    deep.bitDepth = 16;
    // High bytes 0x12, 0x34 and 0x56 are red, green and blue, and 0x78 is the alpha, giving
    // 0x78123456.
    deep.rows = {std::string("\x12\x99\x34\x99\x56\x99\x78\x99", 8)};

    PngRecipe interlaced;  // all seven passes over a 3x3 picture
    interlaced.width = 3;
    interlaced.height = 3;
    interlaced.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    interlaced.interlace = PNG_INTERLACE_ADAM7;
    for (int y = 0; y < 3; ++y) {
        std::string row;
        // Grey y * 3 + x with alpha 200 + x: pixel (0, 1) is grey 3 with alpha 0xC8, so
        // 0xC8030303.
        for (int x = 0; x < 3; ++x) row += std::string{char(y * 3 + x), char(200 + x)};
        interlaced.rows.push_back(row);
    }

    struct Case { const char* name; const PngRecipe* recipe; std::vector<uint32_t> want; } cases[] = {
        {"palette.png", &palette, {0x00FF0000, 0x8000FF00, 0xFF0000FF}},
        {"grey.png", &grey, {0xFF333333, 0xFFFFFFFF}},
        {"deep.png", &deep, {0x78123456}},
        {"interlaced.png", &interlaced,
         {0xC8000000, 0xC9010101, 0xCA020202, 0xC8030303, 0xC9040404, 0xCA050505, 0xC8060606, 0xC9070707,
          0xCA080808}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WritePng(dir.File(c.name), *c.recipe)) << c.name;
        ImagePtr image(ImageLib::ReadPngImage(dir.File(c.name)));
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->GetWidth() * image->GetHeight(), int(c.want.size())) << c.name;
        EXPECT_EQ(Pixels(image.get()), c.want) << c.name;
    }
}

// Random RGBA rows do not compress: the file spans several of the reader's input reads,
// plain and interlaced, and a cut in a later read still ends in null.
TEST(ImageLibReadersTest, PngLargerThanOneInputRead) {
    // A fixed seed gives the same file on every run.
    TempDir dir;
    std::mt19937 random(7);
    PngRecipe recipe;
    recipe.width = 200;
    recipe.height = 130;
    recipe.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    std::vector<uint32_t> want;
    for (int y = 0; y < recipe.height; ++y) {
        std::string row;
        for (int x = 0; x < recipe.width; ++x) {
            // Each random word is written as R, G, B, A from its high byte down, so the expected
            // pixel moves the low byte to the top: 0x11223344 reads back as 0x44112233.
            const uint32_t rgba = uint32_t(random());
            row += std::string{char(rgba >> 24), char(rgba >> 16), char(rgba >> 8), char(rgba)};
            want.push_back((rgba & 0xFF) << 24 | rgba >> 8);
        }
        recipe.rows.push_back(row);
    }
    for (int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
        recipe.interlace = interlace;
        ASSERT_TRUE(WritePng(dir.File("big.png"), recipe));
        ImagePtr image(ImageLib::ReadPngImage(dir.File("big.png")));
        ASSERT_NE(image, nullptr) << interlace;
        EXPECT_EQ(Pixels(image.get()), want) << interlace;

        const std::string whole = ReadWholeFile(dir.File("big.png"));
        // 200 * 130 * 4 = 104000 bytes of samples that do not compress, so the file passes 100000
        // bytes.
        ASSERT_GT(whole.size(), 100000u);
        // 70000 falls inside the image data past the first input reads. size - 20 drops the
        // 12-byte IEND chunk and the end of the chunk before it. Both must give null, never a
        // partial image.
        for (size_t cut : {size_t(70000), whole.size() - 20}) {
            dir.Write("cut.png", whole.substr(0, cut));
            EXPECT_EQ(ImagePtr(ImageLib::ReadPngImage(dir.File("cut.png"))), nullptr) << interlace << " " << cut;
        }
    }
}

TEST(ImageLibReadersTest, JpegGreyColourTruncatedAndEmpty) {
    TempDir dir;
    ASSERT_TRUE(WriteJpeg(dir.File("grey.jpg"), 8, 8, JCS_GRAYSCALE, 1, std::string(64, char(0x80))));
    ImagePtr grey(ImageLib::ReadJpegImage(dir.File("grey.jpg")));
    ASSERT_NE(grey, nullptr);
    // Grey 0x80 comes back as 0xFF808080 in every pixel, alpha set to 0xFF.
    EXPECT_EQ(Pixels(grey.get()), std::vector<uint32_t>(64, 0xFF808080));

    std::string rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb += "\xC8\x32\x64";
    ASSERT_TRUE(WriteJpeg(dir.File("rgb.jpg"), 16, 16, JCS_RGB, 3, rgb));
    ImagePtr colour(ImageLib::ReadJpegImage(dir.File("rgb.jpg")));
    ASSERT_NE(colour, nullptr);
    // Index 17 is row 1, column 1 of the 16-wide image; lossy coding allows a drift of 2 per
    // channel.
    const uint32_t p = colour->mBits[17];
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(int(p >> 16 & 0xFF), 0xC8, 2);
    EXPECT_NEAR(int(p >> 8 & 0xFF), 0x32, 2);
    EXPECT_NEAR(int(p & 0xFF), 0x64, 2);

    // Cut halfway into the scan of a busy picture: still an image of the full size.
    std::string noise;
    // A busy pattern that compresses poorly, so that half the file still ends inside the scan.
    for (int i = 0; i < 64 * 64 * 3; ++i) noise += char((i * 7919) >> 3);
    ASSERT_TRUE(WriteJpeg(dir.File("noise.jpg"), 64, 64, JCS_RGB, 3, noise));
    std::ifstream in(dir.File("noise.jpg"), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 4000u);
    dir.Write("cut.jpg", whole.substr(0, whole.size() / 2));
    ImagePtr cut(ImageLib::ReadJpegImage(dir.File("cut.jpg")));
    // As with the reference decoder, the missing half reads as the image's end and the full size
    // is kept.
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetWidth(), 64);
    EXPECT_EQ(cut->GetHeight(), 64);

    dir.Write("empty.jpg", "");
    EXPECT_EQ(ImagePtr(ImageLib::ReadJpegImage(dir.File("empty.jpg"))), nullptr);

    // A four-component CMYK file gives null.
    ASSERT_TRUE(WriteJpeg(dir.File("cmyk.jpg"), 8, 8, JCS_CMYK, 4, std::string(256, char(0x40))));
    EXPECT_EQ(ImagePtr(ImageLib::ReadJpegImage(dir.File("cmyk.jpg"))), nullptr);
}

TEST(ImageLibReadersTest, ReadsImagesFromThePakArchive) {
    // A scratch working directory holds main.pak. Once it is added to the shared pak,
    // forward-slash names reach entries stored with backslashes.
    PakTest::ScratchCwd cwd;
    PngGrey(cwd.Dir(), "loose.png", 1, 1, 0x21);
    std::ifstream in(cwd.Dir().File("loose.png"), std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // namedTga carries the 4-byte ID "name" before its one pixel; the cut entry keeps the 18-byte
    // header and 2 of the ID bytes.
    const std::string namedTga = WithIdAndColorMap(Tga(1, 1, {0x80112233}), "name");
    cwd.Write("main.pak", PakTest::Archive({{"images\\packed.png", png, 0},
                                            {"images\\other.gif", Gif(SmallGif(1, {4, 2, 5})), 0},
                                            {"images\\named.tga", namedTga, 0},
                                            {"images\\cut.tga", namedTga.substr(0, 20), 0}}));
    PakInterface* pak = PakTest::SharedPak();
    ASSERT_TRUE(pak->AddPakFile("main.pak"));
    ImagePtr fromPng(LoadImageFile("images/packed.png", true));
    // With no extension, the archive entry other.gif is found as a loose file would be.
    ImagePtr fromGif(LoadImageFile("images/other", true));
    EXPECT_EQ(Pixels(fromPng.get()), std::vector<uint32_t>{0xFF212121});
    EXPECT_EQ(Pixels(fromGif.get()), std::vector<uint32_t>{0xFF0000FF});
    // The image ID is skipped inside an archive entry too; an entry that ends inside it
    // reads as zero pixels.
    ImagePtr named(ImageLib::ReadTgaImage("images/named.tga"));
    ImagePtr cut(ImageLib::ReadTgaImage("images/cut.tga"));
    EXPECT_EQ(Pixels(named.get()), std::vector<uint32_t>{0x80112233});
    EXPECT_EQ(Pixels(cut.get()), std::vector<uint32_t>{0});
}

namespace FakeJ2k {
// Version the fake codec reports; 0x120000 is accepted, and 0x11FFFF, one below, is refused as too
// old.
int gVersion = 0x120000;
int GetVersion() { return gVersion; }
// Callback record handed to OpenCustom; the fake uses seek and read, with read taking destination,
// byte count and file in that order.
struct Callbacks {
    int (*seek)(void*, int);
    int (*read)(void*, int, void*);
    void (*close)(void*);
};
void* gFile = nullptr;
Callbacks* gCallbacks = nullptr;
// Keeps the file handle and callbacks for Decode and returns the address of gFile as a non-null
// codec handle.
void* OpenCustom(void* file, void* callbackRecord) {
    auto* callbacks = static_cast<Callbacks*>(callbackRecord);
    gFile = file;
    gCallbacks = callbacks;
    return &gFile;
}
// Opening by path always fails, so an image can only come through OpenCustom.
void* OpenFile(const char*) { return nullptr; }
int Close(void*) { return 0; }
// Reports a 2 x 1 picture of 3 components, whatever the file holds.
int GetInfo(void*, int* w, int* h, int* c) {
    *w = 2;
    *h = 1;
    *c = 3;
    return 0;
}
int GetResolutionDimensions(void*, int, int* w, int* h) {
    *w = 2;
    *h = 1;
    return 0;
}
// "Decodes" the file's first 8 bytes as the two pixels.
int Decode(void*, unsigned char** buffer, int* size, const char* options, int* pitch) {
    // Anything but 4 bytes per pixel, an 8-byte buffer and an 8-byte pitch (2 pixels * 4 bytes)
    // fails, which pins down how the image must be requested.
    if (std::string(options) != "bpp=4,rl=0" || *size != 8 || *pitch != 8) return 1;
    gCallbacks->seek(gFile, 0);
    // The 8 file bytes land unchanged in the output buffer, so bytes 01 to 08 read as 0x04030201
    // and 0x08070605.
    return gCallbacks->read(*buffer, 8, gFile) == 8 ? 0 : 1;
}
int GetLastError() { return 0; }
const char* GetErrorStr(int) { return ""; }

// Registers the fake functions under the codec's module name and decorated export names, so
// loading the codec finds them.
void Register() {
    using win32::ToFarProc;
    win32::RegisterModule("j2k-codec.dll", {{"_J2K_getVersion@0", ToFarProc(GetVersion)},
                                            {"_J2K_OpenCustom@8", ToFarProc(OpenCustom)},
                                            {"_J2K_OpenFile@4", ToFarProc(OpenFile)},
                                            {"_J2K_Close@4", ToFarProc(Close)},
                                            {"_J2K_GetInfo@16", ToFarProc(GetInfo)},
                                            {"_J2K_GetResolutionDimensions@16", ToFarProc(GetResolutionDimensions)},
                                            {"_J2K_Decode@20", ToFarProc(Decode)},
                                            {"_J2K_getLastError@0", ToFarProc(GetLastError)},
                                            {"_J2K_getErrorStr@4", ToFarProc(GetErrorStr)}});
}
}  // namespace FakeJ2k

// The platform offers the codec; a process without it (it is withdrawn here) runs the
// reader's missing-library path.
TEST(ImageLibReadersTest, J2kWithoutTheCodecYieldsNull) {
    // Runs in a process of its own because the codec state lasts for the whole process.
    testsupport::InAFreshProcess([] {
        TempDir dir;
        dir.Write("x.j2k", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
        win32::LoadLibraryA("kernel32.dll");  // the built-in modules register on the first lookup
        win32::UnregisterModule("j2k-codec.dll");
        ImageLib::LoadJ2kCodec();
        EXPECT_EQ(ImageLib::gJ2kCodecModule, nullptr);
        // Neither the bare name nor the .jp2 name yields an image without the codec.
        EXPECT_EQ(ImagePtr(LoadImageFile(dir.File("x"), true)), nullptr);
        EXPECT_EQ(ImagePtr(LoadImageFile(dir.File("x.jp2"), true)), nullptr);
    });
}

// The reader fills the codec's function table once per process, on its first read, so
// each test of that first read runs in a process of its own.
TEST(ImageLibReadersTest, J2kThroughACodecAndAnOldCodecUnloaded) {
    testsupport::InAFreshProcess([] {
        TempDir dir;
        dir.Write("x.j2k", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
        // The fake must be registered before LoadJ2kCodec looks the module up.
        FakeJ2k::Register();
        ImageLib::LoadJ2kCodec();
        ASSERT_NE(ImageLib::gJ2kCodecModule, nullptr);
        ImagePtr image(LoadImageFile(dir.File("x.j2k"), true));
        ASSERT_NE(image, nullptr);
        // With gIgnoreJ2kAlpha on, the fourth byte of each pixel is replaced by 0xFF.
        EXPECT_EQ(Pixels(image.get()), (std::vector<uint32_t>{0xFF030201, 0xFF070605}));
        // Turned off, the fourth byte is kept as alpha; the flag goes back on right after the
        // read.
        ImageLib::gIgnoreJ2kAlpha = false;
        ImagePtr withAlpha(ImageLib::ReadJ2kImage(dir.File("x.j2k")));
        ImageLib::gIgnoreJ2kAlpha = true;
        EXPECT_EQ(Pixels(withAlpha.get()), (std::vector<uint32_t>{0x04030201, 0x08070605}));
        // Freeing the codec clears gJ2kCodecModule.
        ImageLib::FreeJ2kCodec();
        EXPECT_EQ(ImageLib::gJ2kCodecModule, nullptr);
        win32::UnregisterModule("j2k-codec.dll");
    });
}

TEST(ImageLibReadersTest, J2kCodecTooOldIsUnloadedForGood) {
    testsupport::InAFreshProcess([] {
        TempDir dir;
        dir.Write("x.j2k", std::string(8, '\x01'));
        // One below the accepted version.
        FakeJ2k::gVersion = 0x11FFFF;
        FakeJ2k::Register();
        ImageLib::LoadJ2kCodec();
        ASSERT_NE(ImageLib::gJ2kCodecModule, nullptr);
        // This first read checks the version, refuses the codec and unloads it.
        EXPECT_EQ(ImagePtr(ImageLib::ReadJ2kImage(dir.File("x.j2k"))), nullptr);
        EXPECT_EQ(ImageLib::gJ2kCodecModule, nullptr);
        FakeJ2k::gVersion = 0x120000;
        ImageLib::LoadJ2kCodec();  // loaded again, the codec is still never called
        EXPECT_EQ(ImagePtr(ImageLib::ReadJ2kImage(dir.File("x.j2k"))), nullptr);
        ImageLib::FreeJ2kCodec();
        win32::UnregisterModule("j2k-codec.dll");
    });
}
