// Tests of the image writers: exact file layouts, round trips through the readers and
// failures that must not look like success.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include "framework/resources/ImageLib.h"
#include "tests/framework/resources/ImageTestSupport.h"
#include "tests/support/TempDir.h"

using namespace Orvo;
using namespace ImageTest;

namespace {

// Little-endian 32-bit value at a byte offset; each char goes through uint8_t so that bytes above
// 0x7F do not sign-extend.
uint32_t U32At(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// Writes with the process's file size capped at 20 bytes, as on a full disk: every
// write past the cap fails.
bool WriteWithFileSizeLimit(bool (*write)(const std::string&, Image*), const std::string& path, Image* image) {
    // SIGXFSZ is ignored while the cap holds, so a write past 20 bytes fails with an error instead
    // of ending the process. The old limit and handler are put back afterwards.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit capped = old;
    capped.rlim_cur = 20;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &capped);
    const bool written = write(path, image);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    return written;
}

// Alpha differs across the four pixels (partial, zero under white, half and full), so a writer
// that drops or alters alpha shows up.
const std::vector<uint32_t> TWO_BY_TWO = {0x11223344, 0x00FFFFFF, 0x80000000, 0xFF0A0B0C};

}  // namespace

TEST(ImageLibWritersTest, TgaLayoutAndRoundTrip) {
    TempDir dir;
    std::unique_ptr<Image> image(MakeImage(2, 2, TWO_BY_TWO));
    ASSERT_TRUE(ImageLib::WriteTgaImage(dir.File("x.tga"), image.get()));
    const std::string bytes = ReadWholeFile(dir.File("x.tga"));
    // 18 header bytes plus 4 pixels of 4 bytes.
    ASSERT_EQ(bytes.size(), 34u);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(uint8_t(bytes[16]), 32);
    EXPECT_EQ(uint8_t(bytes[17]), 0x28);
    // Width and height 2 at bytes 12 and 14, depth 0x20 and descriptor 0x28, with every ID and
    // colour map field zero.
    EXPECT_EQ(bytes.substr(0, 18), std::string("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x20\x28", 18));
    EXPECT_EQ(U32At(bytes, 18), 0x11223344u);
    std::unique_ptr<Image> back(ImageLib::ReadTgaImage(dir.File("x.tga")));
    EXPECT_EQ(Pixels(back.get()), TWO_BY_TWO);
}

TEST(ImageLibWritersTest, BmpStoresTheBottomRowFirst) {
    TempDir dir;
    std::unique_ptr<Image> image(MakeImage(2, 2, TWO_BY_TWO));
    ASSERT_TRUE(ImageLib::WriteBmpImage(dir.File("x.bmp"), image.get()));
    const std::string bytes = ReadWholeFile(dir.File("x.bmp"));
    // A 14-byte file header, a 40-byte info header and 16 pixel bytes make 70.
    ASSERT_EQ(bytes.size(), 70u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // File size, pixel offset, info size, width, height and compression 0, then the pixels with
    // the bottom row first and the alpha bytes kept.
    struct Field { size_t at; uint32_t want; } fields[] = {
        {2, 70}, {10, 54}, {14, 40}, {18, 2}, {22, 2}, {30, 0},
        {54, 0x80000000}, {58, 0xFF0A0B0C}, {62, 0x11223344}, {66, 0x00FFFFFF},
    };
    for (const Field& f : fields) EXPECT_EQ(U32At(bytes, f.at), f.want) << f.at;
    EXPECT_EQ(uint8_t(bytes[26]), 1);
    EXPECT_EQ(uint8_t(bytes[28]), 32);
}

TEST(ImageLibWritersTest, PngKeepsAlphaAndJpegDropsIt) {
    TempDir dir;
    // A colour under zero alpha must survive PNG intact.
    std::vector<uint32_t> pixels(64, 0x00C83264);  // alpha 0 everywhere
    std::unique_ptr<Image> image(MakeImage(8, 8, pixels));
    ASSERT_TRUE(ImageLib::WritePngImage(dir.File("x.png"), image.get()));
    std::unique_ptr<Image> png(ImageLib::ReadPngImage(dir.File("x.png")));
    EXPECT_EQ(Pixels(png.get()), pixels);

    image.reset(MakeImage(2, 2, TWO_BY_TWO));
    ASSERT_TRUE(ImageLib::WritePngImage(dir.File("y.png"), image.get()));
    png.reset(ImageLib::ReadPngImage(dir.File("y.png")));
    EXPECT_EQ(Pixels(png.get()), TWO_BY_TWO);

    image.reset(MakeImage(8, 8, pixels));
    // JPEG keeps no alpha: every pixel reads back opaque, each channel within 4 of the original.
    ASSERT_TRUE(ImageLib::WriteJpegImage(dir.File("x.jpg"), image.get()));
    std::unique_ptr<Image> jpeg(ImageLib::ReadJpegImage(dir.File("x.jpg")));
    ASSERT_NE(jpeg, nullptr);
    for (uint32_t p : Pixels(jpeg.get())) {
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(int(p >> 16 & 0xFF), 0xC8, 4);
        EXPECT_NEAR(int(p >> 8 & 0xFF), 0x32, 4);
        EXPECT_NEAR(int(p & 0xFF), 0x64, 4);
    }
}

TEST(ImageLibWritersTest, FailuresAreReported) {
    TempDir dir;
    std::unique_ptr<Image> image(MakeImage(2, 2, TWO_BY_TWO));
    using Writer = bool (*)(const std::string&, Image*);
    const Writer writers[] = {ImageLib::WriteJpegImage, ImageLib::WritePngImage, ImageLib::WriteTgaImage,
                              ImageLib::WriteBmpImage};
    for (Writer write : writers) {
        // A missing folder fails and is not created; a capped file size fails mid-write; a
        // default-constructed empty Image fails.
        EXPECT_FALSE(write(dir.File("missing/x.img"), image.get()));
        EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
        EXPECT_FALSE(WriteWithFileSizeLimit(write, dir.File("full.img"), image.get()));
        Image empty;
        EXPECT_FALSE(write(dir.File("empty.img"), &empty));
    }
    // A width of 65536 does not fit TGA's 16-bit field, so the write fails and leaves no file
    // behind.
    std::unique_ptr<Image> wide(MakeImage(65536, 1, std::vector<uint32_t>(65536)));
    EXPECT_FALSE(ImageLib::WriteTgaImage(dir.File("wide.tga"), wide.get()));
    EXPECT_FALSE(std::filesystem::exists(dir.File("wide.tga")));
}
