// Damaged image files for every reader: cut at every length, bytes flipped in the
// headers, sizes too large to hold. None may crash or read outside its buffers (the
// asan build checks), and a file cut inside its header gives null.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <memory>

#include "framework/resources/ImageLib.h"
#include "tests/framework/resources/ImageTestSupport.h"
#include "tests/support/TempDir.h"

using namespace Orvo;
using namespace ImageTest;

namespace {

using Reader = Image* (*)(const std::string&);

// Fifteen opaque pixels for a 5 x 3 picture, each with different low bytes; for example, i = 2
// gives 0xFF221E1A.
std::vector<uint32_t> Picture() {
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 15; ++i) pixels.push_back(0xFF000000u | i * 0x110F0D);
    return pixels;
}

struct Format {
    const char* name;
    Reader read;
    std::string bytes;
    // SIZE_MAX, as PNG uses, means every cut shorter than the whole file must give null.
    size_t headerSize;  // cuts shorter than this must give null
};

// Writes the same 5 x 3 picture through the TGA, PNG and JPEG writers and keeps each file's bytes.
// The GIF is built from a recipe instead: clear code 4, fifteen literals k % 4, then end code 5.
// Its header size is 6 + 7 + 12 + 10 + 1: the signature, the screen descriptor, a four-entry
// colour table, the image descriptor and the code-size byte.
std::vector<Format> Formats(const TempDir& dir) {
    std::unique_ptr<Image> picture(MakeImage(5, 3, Picture()));
    ImageLib::WriteTgaImage(dir.File("v.tga"), picture.get());
    ImageLib::WritePngImage(dir.File("v.png"), picture.get());
    ImageLib::WriteJpegImage(dir.File("v.jpg"), picture.get());
    GifRecipe gif = SmallGif(5, {4});
    gif.height = 3;
    for (int k = 0; k < 15; ++k) gif.codes.push_back(k % 4);
    gif.codes.push_back(5);
    return {
        {"tga", ImageLib::ReadTgaImage, ReadWholeFile(dir.File("v.tga")), 18},
        {"png", ImageLib::ReadPngImage, ReadWholeFile(dir.File("v.png")), SIZE_MAX},
        {"jpg", ImageLib::ReadJpegImage, ReadWholeFile(dir.File("v.jpg")), 200},
        {"gif", ImageLib::ReadGifImage, Gif(gif), 6 + 7 + 12 + 10 + 1},
    };
}

std::unique_ptr<Image> ReadBytes(const TempDir& dir, const Format& format, const std::string& bytes) {
    // Each call overwrites the same c.<name> file, so only one damaged copy is on disk at a time.
    // The caller owns the returned image.
    const std::string path = dir.Write(std::string("c.") + format.name, bytes);
    return std::unique_ptr<Image>(format.read(path));
}

void ExpectSane(const Image* image, const std::string& what) {
    // Null always passes; only a returned image must have a positive size within MAX_IMAGE_PIXELS.
    // The product is taken in size_t so that it cannot overflow int.
    if (image == nullptr) return;
    EXPECT_GT(image->GetWidth(), 0) << what;
    EXPECT_GT(image->GetHeight(), 0) << what;
    EXPECT_LE(size_t(image->GetWidth()) * size_t(image->GetHeight()), ImageLib::MAX_IMAGE_PIXELS) << what;
    EXPECT_NE(image->GetBits(), nullptr) << what;
}

std::string PngChunk(const std::string& type, const std::string& data) {
    std::string out;
    // The big-endian length counts the data only. The CRC covers the type and the data, so an IEND
    // chunk is 00 00 00 00, "IEND" and its CRC.
    for (int shift = 24; shift >= 0; shift -= 8) out += char(data.size() >> shift);
    const std::string body = type + data;
    out += body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out += char(crc >> shift);
    return out;
}

// Big-endian; for example, 100000 = 0x000186A0 gives the bytes 00 01 86 A0.
std::string Be32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

}  // namespace

TEST(ImageLibCorruptTest, EveryCutLengthIsReadSafely) {
    TempDir dir;
    for (const Format& format : Formats(dir)) {
        ASSERT_GT(format.bytes.size(), 20u) << format.name;
        for (size_t length = 0; length < format.bytes.size(); ++length) {
            const std::string what = std::string(format.name) + " cut at " + std::to_string(length);
            std::unique_ptr<Image> image = ReadBytes(dir, format, format.bytes.substr(0, length));
            // Cuts past the header may still give a partial picture, so only the sanity checks
            // apply to them.
            if (length < format.headerSize) {
                EXPECT_EQ(image, nullptr) << what;
            }
            ExpectSane(image.get(), what);
        }
        // The uncut file must read, which shows the recipe itself is valid.
        std::unique_ptr<Image> whole = ReadBytes(dir, format, format.bytes);
        ASSERT_NE(whole, nullptr) << format.name;
        EXPECT_EQ(whole->GetWidth(), 5) << format.name;
    }
}

TEST(ImageLibCorruptTest, FlippedHeaderBytesAreReadSafely) {
    TempDir dir;
    for (const Format& format : Formats(dir)) {
        // Only the first 64 bytes are damaged, each with all bits, the top bit or the low bit
        // flipped. Any outcome but a crash or an insane image passes.
        const size_t span = std::min<size_t>(format.bytes.size(), 64);
        for (size_t at = 0; at < span; ++at) {
            for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)}) {
                std::string bytes = format.bytes;
                bytes[at] = char(bytes[at] ^ mask);
                const std::string what = std::string(format.name) + " flip at " + std::to_string(at);
                ExpectSane(ReadBytes(dir, format, bytes).get(), what);
            }
        }
    }
}

TEST(ImageLibCorruptTest, HugeSizesAreRefused) {
    TempDir dir;
    // The header is uncompressed true colour (type 2) at 32 bits. Bytes 12 to 15 give width and
    // height little-endian, 65535 x 65535.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = tga[13] = tga[14] = tga[15] = char(0xFF);
    tga[16] = 32;
    tga[17] = 0x28;

    GifRecipe gifSpec = SmallGif(65535, {4, 0, 5});
    gifSpec.height = 65535;

    // The IHDR is bit depth 8, colour type 6. 60000 x 60000 = 3.6e9 pixels fits in 32 bits, but
    // the byte count at four bytes per pixel does not.
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) +
                            PngChunk("IHDR", Be32(100000) + Be32(100000) + std::string("\x08\x06\0\0\0", 5)) +
                            PngChunk("IEND", "");
    const std::string pngWide = std::string("\x89PNG\r\n\x1A\n", 8) +
                                PngChunk("IHDR", Be32(60000) + Be32(60000) + std::string("\x08\x06\0\0\0", 5)) +
                                PngChunk("IEND", "");

    std::unique_ptr<Image> picture(MakeImage(5, 3, Picture()));
    ASSERT_TRUE(ImageLib::WriteJpegImage(dir.File("v.jpg"), picture.get()));
    std::string jpeg = ReadWholeFile(dir.File("v.jpg"));
    const size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // sof + 5 skips the marker, the length and the precision byte to reach the big-endian height
    // and width.
    jpeg.replace(sof + 5, 4, std::string("\xFF\xDC\xFF\xDC", 4));  // 65500 x 65500

    struct Case { const char* name; Reader read; std::string bytes; } cases[] = {
        {"h.tga", ImageLib::ReadTgaImage, tga},
        {"h.gif", ImageLib::ReadGifImage, Gif(gifSpec)},
        {"h.png", ImageLib::ReadPngImage, png},
        {"w.png", ImageLib::ReadPngImage, pngWide},
        {"h.jpg", ImageLib::ReadJpegImage, jpeg},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(c.name, c.bytes);
        // Every case must give null.
        EXPECT_EQ(std::unique_ptr<Image>(c.read(path)), nullptr) << c.name;
    }
}
