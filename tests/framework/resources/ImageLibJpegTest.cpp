// The JPEG reader against a plain reference decode: the library's RGB or grey rows packed
// into pixels one at a time. Every sampling layout, progressive and restart-marker files,
// odd sizes, files larger than one input read and a cut file must give the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/resources/ImageLib.h"
#include "tests/framework/resources/ImageTestSupport.h"
#include "tests/support/TempDir.h"

using namespace Orvo;
using namespace ImageTest;

namespace {

struct Case {
    const char* name;
    int width;
    int height;
    J_COLOR_SPACE fileSpace;  // JCS_YCbCr, JCS_RGB or JCS_GRAYSCALE
    int hSampling;            // of the first component; the others sample 1 x 1
    int vSampling;
    bool progressive;
    int restartRows;
    int quality;
    bool noise;  // every sample random: a large file of many input reads
};

// Random colour over smooth gradients, so that every channel spans its range.
std::vector<JSAMPLE> Samples(const Case& c, int components) {
    std::mt19937 random(uint32_t(c.width * 131 + c.height));
    std::vector<JSAMPLE> samples(size_t(c.width) * size_t(c.height) * size_t(components));
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            for (int k = 0; k < components; ++k) {
                const int smooth = (x * 255 / c.width + y * 97 / c.height + k * 80) % 256;
                const int value = c.noise ? int(random() & 0xFF) : smooth + int(random() % 41) - 20;
                samples[(size_t(y) * size_t(c.width) + size_t(x)) * size_t(components) + size_t(k)] =
                    JSAMPLE(std::clamp(value, 0, 255));
            }
        }
    }
    return samples;
}

bool Encode(const std::string& path, const Case& c) {
    const int components = c.fileSpace == JCS_GRAYSCALE ? 1 : 3;
    const std::vector<JSAMPLE> samples = Samples(c, components);
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.image_width = JDIMENSION(c.width);
    cinfo.image_height = JDIMENSION(c.height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, c.fileSpace);
    jpeg_set_quality(&cinfo, c.quality, TRUE);
    cinfo.comp_info[0].h_samp_factor = c.hSampling;
    cinfo.comp_info[0].v_samp_factor = c.vSampling;
    cinfo.restart_in_rows = c.restartRows;
    if (c.progressive) jpeg_simple_progression(&cinfo);
    jpeg_stdio_dest(&cinfo, fp);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowSize = size_t(c.width) * size_t(components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * rowSize);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(fp) == 0;
}

// The reference: the library's default output (RGB, or grey for grey files), a row at a
// time from memory, each pixel packed as 0xFFRRGGBB.
std::vector<uint32_t> ReferenceDecode(const std::string& bytes) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const int components = cinfo.output_components;
    std::vector<JSAMPLE> row(size_t(cinfo.output_width) * size_t(components));
    std::vector<uint32_t> pixels;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rowPointer = row.data();
        jpeg_read_scanlines(&cinfo, &rowPointer, 1);
        for (size_t x = 0; x < cinfo.output_width; ++x) {
            const JSAMPLE* p = &row[x * size_t(components)];
            const uint32_t r = p[0], g = p[components == 1 ? 0 : 1], b = p[components == 1 ? 0 : 2];
            pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

// The first index where the two differ, or -1.
long FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return long(i);
    }
    return -1;
}

void ExpectSameAsReference(const TempDir& dir, const std::string& name, const std::string& bytes, int width,
                           int height) {
    const std::string path = dir.Write(name, bytes);
    std::unique_ptr<Image> image(ImageLib::ReadJpegImage(path));
    ASSERT_NE(image, nullptr) << name;
    EXPECT_EQ(image->GetWidth(), width) << name;
    EXPECT_EQ(image->GetHeight(), height) << name;
    const std::vector<uint32_t> want = ReferenceDecode(bytes);
    ASSERT_EQ(want.size(), size_t(width) * size_t(height)) << name;
    EXPECT_EQ(FirstDifference(Pixels(image.get()), want), -1) << name;
}

}  // namespace

TEST(ImageLibJpegTest, DecodesTheSamePixelsAsTheReferenceForEveryLayout) {
    const Case cases[] = {
        {"ycc420", 37, 29, JCS_YCbCr, 2, 2, false, 0, 80, false},
        {"ycc422", 50, 17, JCS_YCbCr, 2, 1, false, 0, 75, false},
        {"ycc440", 23, 41, JCS_YCbCr, 1, 2, false, 0, 90, false},
        {"ycc444", 33, 33, JCS_YCbCr, 1, 1, false, 0, 95, false},
        {"ycc411", 61, 9, JCS_YCbCr, 4, 1, false, 0, 80, false},
        {"grey", 45, 19, JCS_GRAYSCALE, 1, 1, false, 0, 85, false},
        {"rgb", 26, 14, JCS_RGB, 1, 1, false, 0, 90, false},
        {"progressive", 70, 52, JCS_YCbCr, 2, 2, true, 0, 80, false},
        {"restarts", 64, 48, JCS_YCbCr, 2, 2, false, 1, 80, false},
        {"one pixel", 1, 1, JCS_YCbCr, 2, 2, false, 0, 80, false},
        {"one row", 300, 1, JCS_YCbCr, 2, 2, false, 0, 80, false},
        {"one column", 3, 70, JCS_YCbCr, 2, 2, false, 0, 80, false},
        {"large noise", 256, 200, JCS_YCbCr, 1, 1, false, 0, 100, true},
        {"large noise 420", 300, 190, JCS_YCbCr, 2, 2, false, 0, 100, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string source = dir.File("source.jpg");
        ASSERT_TRUE(Encode(source, c)) << c.name;
        ExpectSameAsReference(dir, std::string(c.name) + ".jpg", ReadWholeFile(source), c.width, c.height);
    }
}

// A file cut inside its scan decodes as the library decodes it: the missing data reads
// as an end of image, and every row is still written.
TEST(ImageLibJpegTest, CutFilesDecodeLikeTheReference) {
    TempDir dir;
    const Case c{"cut", 400, 300, JCS_YCbCr, 1, 1, false, 0, 100, true};
    ASSERT_TRUE(Encode(dir.File("whole.jpg"), c));
    const std::string whole = ReadWholeFile(dir.File("whole.jpg"));
    // Several of the reader's input reads, so that the cuts fall in different ones.
    ASSERT_GT(whole.size(), 3u * 65536u);
    for (size_t cut : {whole.size() / 4, whole.size() / 2, whole.size() - 3}) {
        ExpectSameAsReference(dir, "cut" + std::to_string(cut) + ".jpg", whole.substr(0, cut), c.width, c.height);
    }
}
