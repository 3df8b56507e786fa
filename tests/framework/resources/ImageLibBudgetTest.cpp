// What the readers may spend on one image: a progressive JPEG's decoder memory and its
// scan count, and an image with its alpha companion, all within one budget.
#include <gtest/gtest.h>

#include <memory>

#include "framework/resources/ImageLib.h"
#include "tests/framework/resources/ImageTestSupport.h"
#include "tests/support/TempDir.h"

using namespace Orvo;
using namespace ImageTest;

namespace {

// A progressive JPEG of a small picture made with the library.
std::string ProgressiveJpeg(const std::string& path, int width, int height, int components) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) return {};
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    jpeg_stdio_dest(&cinfo, fp);
    jpeg_start_compress(&cinfo, TRUE);
    std::string row(size_t(width * components), '\0');
    for (int y = 0; y < height; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = char((i * 7 + size_t(y) * 13) & 0xFF);
        JSAMPROW rowPointer = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(fp);
    FILE* in = std::fopen(path.c_str(), "rb");
    std::string bytes;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.append(chunk, got);
    std::fclose(in);
    return bytes;
}

int Be16(const std::string& bytes, size_t at) { return uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]); }

// The offsets of the file's scans (their SOS markers) and of its end marker.
struct ScanLayout {
    std::vector<size_t> scans;
    size_t end = 0;
};

ScanLayout Scans(const std::string& jpeg) {
    ScanLayout layout;
    size_t at = 2;
    while (at + 2 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
        const uint8_t marker = uint8_t(jpeg[at + 1]);
        if (marker == 0xD9) {
            layout.end = at;
            break;
        }
        if (at + 4 > jpeg.size()) break;
        const size_t next = at + 2 + size_t(Be16(jpeg, at + 2));
        if (marker != 0xDA) {
            at = next;
            continue;
        }
        layout.scans.push_back(at);
        // Entropy-coded data runs to the next marker that is neither a stuffed 0xFF nor
        // a restart.
        at = next;
        while (at + 1 < jpeg.size() &&
               !(uint8_t(jpeg[at]) == 0xFF && jpeg[at + 1] != 0 && (uint8_t(jpeg[at + 1]) & 0xF8) != 0xD0)) {
            ++at;
        }
    }
    return layout;
}

// The file with its last scan repeated until it has `total` scans.
std::string WithScans(const std::string& jpeg, size_t total) {
    const ScanLayout layout = Scans(jpeg);
    if (layout.scans.empty() || layout.end == 0 || total < layout.scans.size()) return {};
    const std::string last = jpeg.substr(layout.scans.back(), layout.end - layout.scans.back());
    std::string out = jpeg.substr(0, layout.end);
    for (size_t i = layout.scans.size(); i < total; ++i) out += last;
    return out + jpeg.substr(layout.end);
}

// The file with the frame header's size replaced.
std::string WithSize(std::string jpeg, int width, int height) {
    const size_t sof = jpeg.find("\xFF\xC2");
    if (sof == std::string::npos) return {};
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

TEST(ImageLibBudgetTest, ProgressiveJpegsStopAfterTheScanLimit) {
    TempDir dir;
    const std::string jpeg = ProgressiveJpeg(dir.File("p.jpg"), 16, 16, 1);
    ASSERT_GT(Scans(jpeg).scans.size(), 1u);
    struct Case {
        size_t scans;
        bool read;
    } cases[] = {{Scans(jpeg).scans.size(), true}, {size_t(ImageLib::MAX_JPEG_SCANS), true},
                 {size_t(ImageLib::MAX_JPEG_SCANS) + 1, false}, {3000, false}};
    for (const Case& c : cases) {
        const std::string bytes = WithScans(jpeg, c.scans);
        ASSERT_EQ(Scans(bytes).scans.size(), c.scans);
        const std::string path = dir.Write("scans.jpg", bytes);
        std::unique_ptr<Image> image(ImageLib::ReadJpegImage(path));
        EXPECT_EQ(image != nullptr, c.read) << c.scans << " scans";
        if (image != nullptr) {
            EXPECT_EQ(image->mWidth, 16);
        }
    }
}

TEST(ImageLibBudgetTest, ProgressiveJpegsFitTheirDecoderIntoTheBudget) {
    TempDir dir;
    const std::string jpeg = ProgressiveJpeg(dir.File("p.jpg"), 16, 16, 3);
    struct Case {
        int width, height;
        bool read;
    } cases[] = {
        {16, 16, true},
        {2048, 1024, true},  // 8 MB of pixels and 6 MB of coefficients: no data, so grey
        // A few bytes that claim a large picture: the pixels fit the budget, but the
        // decoder's whole-image coefficients beside them would not.
        {8192, 6144, false},
        {8192, 8192, false},  // the pixels alone fill the budget
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("big.jpg", WithSize(jpeg, c.width, c.height));
        std::unique_ptr<Image> image(ImageLib::ReadJpegImage(path));
        EXPECT_EQ(image != nullptr, c.read) << c.width << " x " << c.height;
    }
    // The same bound under a smaller budget: 512 x 512 pixels need 768 KB of
    // coefficients beside them.
    const std::string path = dir.Write("s.jpg", WithSize(jpeg, 512, 512));
    struct BudgetCase {
        size_t budget;
        bool read;
    } budgets[] = {{512 * 512 + 25000, false}, {512 * 512 * 2, true}};
    for (const BudgetCase& c : budgets) {
        ImageLib::PixelBudgetScope budget(c.budget);
        EXPECT_EQ(std::unique_ptr<Image>(ImageLib::ReadJpegImage(path)) != nullptr, c.read) << c.budget;
    }
}

PngRecipe Grey(int width, int height, char value) {
    PngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colorType = PNG_COLOR_TYPE_GRAY;
    recipe.rows.assign(size_t(height), std::string(size_t(width), value));
    return recipe;
}

TEST(ImageLibBudgetTest, AnImageAndItsAlphaShareOneBudget) {
    TempDir dir;
    ASSERT_TRUE(WritePng(dir.File("pic.png"), Grey(4, 4, 'x')));
    ASSERT_TRUE(WritePng(dir.File("_pic.png"), Grey(4, 4, char(0x40))));
    ASSERT_TRUE(WritePng(dir.File("_lone.png"), Grey(4, 4, char(0x40))));
    struct Case {
        const char* name;
        size_t budget;
        bool read;
        uint32_t alpha;  // of the first pixel
    } cases[] = {
        {"pic.png", 32, true, 0x40},   // both fit
        {"pic.png", 31, true, 0xFF},   // the companion would pass the budget: not read
        {"pic.png", 15, false, 0},     // not even the image fits
        {"lone.png", 16, true, 0x40},  // a companion alone has the whole budget
    };
    for (const Case& c : cases) {
        ImageLib::PixelBudgetScope budget(c.budget);
        std::unique_ptr<Image> image(ImageLib::LoadImageFile(dir.File(c.name), true));
        ASSERT_EQ(image != nullptr, c.read) << c.name << " " << c.budget;
        if (image != nullptr) {
            EXPECT_EQ(image->mBits[0] >> 24, c.alpha) << c.name << " " << c.budget;
        }
    }
    EXPECT_EQ(ImageLib::PixelBudget(), MAX_IMAGE_PIXELS) << "the scope gives the budget back";
}

}  // namespace
