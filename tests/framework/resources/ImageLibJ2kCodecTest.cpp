// JPEG-2000 files through the reader and the platform's "j2k-codec.dll": the fixtures of
// tests/data/j2k (written by tools/j2kfixtures with libopenjp2's encoder, lossless) read
// back pixel by pixel, the codec's entry points and errors, a file in a pak archive, and
// cut or damaged files, which give the reader's null.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/resources/ImageLib.h"
#include "framework/resources/PakInterface.h"
#include "platform/Library.h"
#include "tests/framework/resources/ImageTestSupport.h"
#include "tests/framework/resources/PakTestSupport.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempDir.h"

using namespace Orvo;
using ImageTest::Pixels;

namespace {

using ImagePtr = std::unique_ptr<ImageLib::Image>;

std::string Fixture(const std::string& name) { return std::string(ORVO_TEST_DATA_DIR) + "/j2k/" + name; }

uint32_t Argb(int a, int r, int g, int b) { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

std::vector<uint32_t> Expected(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    std::vector<uint32_t> out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) out.push_back(pixel(x, y));
    }
    return out;
}

struct FixtureCase {
    const char* name;
    int width;
    int height;
    std::vector<uint32_t> pixels;  // as written, alpha included
};

// The recipes of tools/j2kfixtures.
std::vector<FixtureCase> Fixtures() {
    return {
        {"rgb.j2k", 5, 3, Expected(5, 3, [](int x, int y) { return Argb(255, x * 50, y * 100, (x + y) * 20); })},
        {"rgba.jp2", 4, 2,
         Expected(4, 2, [](int x, int y) { return Argb((x + y) * 40 + 10, x * 60, 255 - x * 60, y * 200); })},
        {"grey.jp2", 3, 2, Expected(3, 2, [](int x, int y) { return Argb(255, x * 100 + y * 20, x * 100 + y * 20, x * 100 + y * 20); })},
        {"grey12.j2k", 2, 2, {Argb(255, 0, 0, 0), Argb(255, 255, 255, 255), Argb(255, 128, 128, 128), Argb(255, 1, 1, 1)}},
    };
}

struct J2kCodecTest : ::testing::Test {
    void SetUp() override {
        ImageLib::LoadJ2kCodec();
        ASSERT_NE(ImageLib::gJ2kCodecModule, nullptr);
    }
    void TearDown() override {
        ImageLib::gIgnoreJ2kAlpha = true;
        ImageLib::FreeJ2kCodec();
    }
    template <typename F>
    F Function(const char* name) {
        auto function = reinterpret_cast<F>(win32::GetProcAddress(ImageLib::gJ2kCodecModule, name));
        EXPECT_NE(function, nullptr) << name;
        return function;
    }
};

}  // namespace

TEST_F(J2kCodecTest, FixturesReadBackExactly) {
    for (const FixtureCase& c : Fixtures()) {
        ImageLib::gIgnoreJ2kAlpha = false;
        ImagePtr image(ImageLib::LoadImageFile(Fixture(c.name), true));
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->GetWidth(), c.width) << c.name;
        EXPECT_EQ(image->GetHeight(), c.height) << c.name;
        EXPECT_EQ(Pixels(image.get()), c.pixels) << c.name;
        ImageLib::gIgnoreJ2kAlpha = true;  // the reader's default: every pixel opaque
        ImagePtr opaque(ImageLib::ReadJ2kImage(Fixture(c.name)));
        std::vector<uint32_t> want = c.pixels;
        for (uint32_t& pixel : want) pixel |= 0xFF000000u;
        EXPECT_EQ(Pixels(opaque.get()), want) << c.name;
    }
    // Without an extension the JPEG-2000 readers come last, and the file is found.
    TempDir dir;
    dir.Write("noext.jp2", ReadWholeFile(Fixture("grey.jp2")));
    ImagePtr found(ImageLib::LoadImageFile(dir.File("noext"), true));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetWidth(), 3);
}

TEST_F(J2kCodecTest, EntryPointsAndErrors) {
    struct Callback {
        int (*seek)(void*, int);
        int (*read)(void*, int, void*);
        void (*close)(void*);
    };
    auto openFile = Function<void* (*)(const char*)>("_J2K_OpenFile@4");
    auto openCustom = Function<void* (*)(void*, void*)>("_J2K_OpenCustom@8");
    auto getInfo = Function<int (*)(void*, int*, int*, int*)>("_J2K_GetInfo@16");
    auto dimensions = Function<int (*)(void*, int, int*, int*)>("_J2K_GetResolutionDimensions@16");
    auto decode = Function<int (*)(void*, unsigned char**, int*, const char*, int*)>("_J2K_Decode@20");
    auto closeImage = Function<int (*)(void*)>("_J2K_Close@4");
    auto lastError = Function<int (*)()>("_J2K_getLastError@0");
    auto errorText = Function<const char* (*)(int)>("_J2K_getErrorStr@4");
    auto version = Function<int (*)()>("_J2K_getVersion@0");
    ASSERT_TRUE(openFile && openCustom && getInfo && dimensions && decode && closeImage && lastError && errorText);
    EXPECT_GE(version(), 0x120000);

    void* image = openFile(Fixture("rgb.j2k").c_str());
    ASSERT_NE(image, nullptr);
    int width = 0, height = 0, components = 0;
    EXPECT_EQ(getInfo(image, &width, &height, &components), 0);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(components, 3);
    struct Level {
        int level;
        int result;
        int width;
        int height;
    } levels[] = {{0, 0, 5, 3}, {1, 0, 3, 2}, {2, 10, 0, 0}, {-1, 10, 0, 0}};
    for (const Level& l : levels) {
        int w = 0, h = 0;
        EXPECT_EQ(dimensions(image, l.level, &w, &h), l.result) << l.level;
        EXPECT_EQ(w, l.width) << l.level;
        EXPECT_EQ(h, l.height) << l.level;
    }

    std::vector<unsigned char> pixels(5 * 3 * 4);
    unsigned char* buffer = pixels.data();
    struct Decode {
        const char* options;
        int size;
        int pitch;
        int result;
    } decodes[] = {
        {"bpp=4,rl=0", 60, 20, 0},
        {"bpp=4,rl=1", 60, 12, 0},  // the half-size level: 3 x 2
        {"bpp=3,rl=0", 60, 20, 6},
        {"bpp=4,zoom=2", 60, 20, 6},
        {"bpp=4,rl=0", 59, 20, 7},
        {"bpp=4,rl=0", 60, 19, 7},
        {"bpp=4,rl=5", 60, 20, 10},
    };
    for (const Decode& d : decodes) {
        int size = d.size, pitch = d.pitch;
        EXPECT_EQ(decode(image, &buffer, &size, d.options, &pitch), d.result) << d.options << " " << d.size;
        EXPECT_EQ(lastError(), d.result) << d.options;
    }
    EXPECT_STREQ(errorText(7), "Buffer too small");
    EXPECT_STREQ(errorText(99), "Unknown error");
    EXPECT_EQ(closeImage(image), 0);

    // Bytes that are not JPEG-2000, through the reader's kind of callbacks.
    static std::string source;
    static size_t position;
    source = "not a jpeg-2000 file";
    position = 0;
    Callback callbacks{[](void*, int offset) {
                           position = size_t(offset);
                           return 0;
                       },
                       [](void* out, int size, void*) {
                           const size_t n = std::min(size_t(size), source.size() - position);
                           std::memcpy(out, source.data() + position, n);
                           position += n;
                           return int(n);
                       },
                       [](void*) {}};
    EXPECT_EQ(openCustom(nullptr, &callbacks), nullptr);
    EXPECT_EQ(lastError(), 3);
    EXPECT_STREQ(errorText(lastError()), "Not a JPEG-2000 file");
    EXPECT_EQ(openFile("no/such/file.j2k"), nullptr);
    EXPECT_EQ(lastError(), 2);
    EXPECT_EQ(openCustom(nullptr, nullptr), nullptr);
    EXPECT_EQ(lastError(), 1);
}

// Every cut of every fixture, and each byte replaced: the reader gives null or a picture
// within the image bound, never a crash or a read outside its buffers (the asan build
// checks). Damage to the picture's size fields only makes a larger, slower picture to
// decode; those bytes are passed over, and sizes beyond the bounds have a case of their own.
TEST_F(J2kCodecTest, CutAndDamagedFiles) {
    TempDir dir;
    for (const FixtureCase& c : Fixtures()) {
        const std::string whole = ReadWholeFile(Fixture(c.name));
        ASSERT_FALSE(whole.empty()) << c.name;
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            ImagePtr image(ImageLib::ReadJ2kImage(dir.Write(c.name, whole.substr(0, cut))));
            EXPECT_EQ(image, nullptr) << c.name << " cut at " << cut;
        }
        const size_t codestream = whole.find("\xFF\x4F\xFF\x51");
        ASSERT_NE(codestream, std::string::npos) << c.name;
        // Every byte of the boxes and markers up front, every fifth byte of the coded data.
        for (size_t at = 0; at < whole.size(); at += at < codestream + 80 ? 1 : 5) {
            if (at >= codestream + 8 && at < codestream + 16) continue;  // the SIZ marker's Xsiz and Ysiz
            std::string bytes = whole;
            bytes[at] = char(~bytes[at]);
            ImagePtr image(ImageLib::ReadJ2kImage(dir.Write(c.name, bytes)));
            if (image == nullptr) continue;
            EXPECT_GT(image->GetWidth(), 0) << c.name << " byte " << at;
            EXPECT_LE(size_t(image->GetWidth()) * size_t(image->GetHeight()), ImageLib::MAX_IMAGE_PIXELS);
        }
    }
}

TEST_F(J2kCodecTest, SizesBeyondTheBoundsAreRefused) {
    const std::string whole = ReadWholeFile(Fixture("rgb.j2k"));
    TempDir dir;
    struct Case {
        uint32_t width;
        uint32_t height;
    } cases[] = {{70000, 70000}, {0xFFFFFFFF, 3}, {5, 0x80000000u}, {8193, 8193}};
    for (const Case& c : cases) {
        std::string bytes = whole;
        for (int i = 0; i < 4; ++i) {
            bytes[size_t(8 + i)] = char(c.width >> (24 - 8 * i));
            bytes[size_t(12 + i)] = char(c.height >> (24 - 8 * i));
        }
        EXPECT_EQ(ImagePtr(ImageLib::ReadJ2kImage(dir.Write("big.j2k", bytes))), nullptr) << c.width << "x" << c.height;
    }
}

// The fixture's codestream under a SIZ marker of the given size, components and precision
// (one tile of the whole picture); the coded data stays the small fixture's, so only
// what the header makes the codec hold or refuse is looked at.
std::string Codestream(uint32_t width, uint32_t height, int components, int precision) {
    const std::string whole = ReadWholeFile(Fixture("rgb.j2k"));
    auto be16 = [](int value) { return std::string{char(value >> 8), char(value & 0xFF)}; };
    auto be32 = [](uint32_t value) {
        return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    };
    std::string siz = "\xFF\x51" + be16(38 + 3 * components) + be16(0) + be32(width) + be32(height) + be32(0) +
                      be32(0) + be32(width) + be32(height) + be32(0) + be32(0) + be16(components);
    for (int c = 0; c < components; ++c) siz += std::string{char(precision - 1), 1, 1};
    const size_t sizEnd = 4 + ((uint8_t(whole[4]) << 8) | uint8_t(whole[5]));  // SOC, then the marker
    return whole.substr(0, 2) + siz + whole.substr(sizEnd);
}

// More components than a picture shows, or samples wider than 16 bits, are refused when
// the file is opened; a picture whose components together hold more samples than the
// pixel bound is refused at the decode, before the decoder allocates them.
TEST_F(J2kCodecTest, ComponentsPrecisionAndSamplesAreBounded) {
    auto openFile = Function<void* (*)(const char*)>("_J2K_OpenFile@4");
    auto decode = Function<int (*)(void*, unsigned char**, int*, const char*, int*)>("_J2K_Decode@20");
    auto closeImage = Function<int (*)(void*)>("_J2K_Close@4");
    auto lastError = Function<int (*)()>("_J2K_getLastError@0");
    ASSERT_TRUE(openFile && decode && closeImage && lastError);
    TempDir dir;
    struct OpenCase {
        uint32_t width, height;
        int components, precision;
        int want;  // 0: opens; 9: "Unsupported component layout"
    } opens[] = {
        {5, 3, 3, 8, 0},  {5, 3, 4, 8, 0},     {5, 3, 5, 8, 9},   {8192, 8192, 16, 8, 9},
        {5, 3, 2000, 8, 9}, {5, 3, 3, 16, 0}, {5, 3, 3, 17, 9}, {5, 3, 1, 31, 9},
    };
    for (const OpenCase& c : opens) {
        void* image = openFile(dir.Write("c.j2k", Codestream(c.width, c.height, c.components, c.precision)).c_str());
        EXPECT_EQ(image != nullptr ? 0 : lastError(), c.want)
            << c.width << "x" << c.height << " x" << c.components << " at " << c.precision << " bits";
        if (image != nullptr) closeImage(image);
    }

    struct DecodeCase {
        uint32_t width, height;
        int components;
        const char* options;
        bool refused;  // "Image too large" (5); otherwise the decode is tried
    } decodes[] = {
        {4096, 4096, 4, "rl=0", false},  // 2^26 samples: at the bound
        {4096, 4097, 4, "rl=0", true},
        {8192, 8192, 3, "rl=0", true},
        {8192, 8192, 3, "rl=1", false},  // three 4096 x 4096 planes
    };
    std::vector<unsigned char> pixels(size_t(4096) * 4096 * 4);
    for (const DecodeCase& c : decodes) {
        void* image = openFile(dir.Write("d.j2k", Codestream(c.width, c.height, c.components, 8)).c_str());
        ASSERT_NE(image, nullptr) << c.width << "x" << c.height;
        unsigned char* buffer = pixels.data();
        // A refused picture is never written: its buffer is claimed at its full size.
        int pitch = c.refused ? int(c.width) * 4 : 4096 * 4;
        int size = c.refused ? pitch * int(c.height) : int(pixels.size());
        const int result = decode(image, &buffer, &size, c.options, &pitch);
        if (c.refused) {
            EXPECT_EQ(result, 5) << c.width << "x" << c.height << " x" << c.components << " " << c.options;
        } else {
            EXPECT_NE(result, 5) << c.width << "x" << c.height << " x" << c.components << " " << c.options;
        }
        closeImage(image);
    }
}

// An archive added to the process stays for its life: this runs in a process of its own.
TEST(J2kCodecPakTest, AFileInAPakArchive) {
    testsupport::InAFreshProcess([] {
        PakTest::ScratchCwd cwd;
        cwd.Write("main.pak", PakTest::Archive({{"art\\tile.j2k", ReadWholeFile(Fixture("rgb.j2k")), 0}}));
        ASSERT_TRUE(PakTest::SharedPak()->AddPakFile("main.pak"));
        ImageLib::LoadJ2kCodec();
        ImagePtr image(ImageLib::LoadImageFile("art/tile.j2k", true));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Pixels(image.get()), Fixtures()[0].pixels);
        ImageLib::FreeJ2kCodec();
    });
}
