// Font description files: every command's effect, the error texts shown with their line
// and command, their precedence, and the legacy widths file with corrupt input.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Common.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/framework/graphics/FontTestSupport.h"
#include "tests/support/TempDir.h"

using namespace Orvo;

namespace {

// The deleter calls Release instead of delete, since FontData is reference counted.
struct ReleaseFontData {
    void operator()(FontData* data) const { data->Release(); }
};
using FontDataPtr = std::unique_ptr<FontData, ReleaseFontData>;

// The one AddRef taken here is undone by the deleter when the pointer goes out of scope.
FontDataPtr NewFontData() {
    FontDataPtr data(new FontData());
    data->AddRef();
    return data;
}

// Every case starts with a layer "main" holding an 8 x 4 image; its own text begins on line 3.
constexpr const char* PREFIX = "CreateLayer main;\nLayerSetImage main 'sheet.png';\n";

struct ShownError {
    std::string text;
    int line;
    std::string command;
};

struct Case {
    const char* body;
    bool loaded;
    std::vector<ShownError> errors;
    std::function<void(FontData&)> check;
};

// Layers are keyed in upper case ("MAIN"); at() throws when the layer is missing.
FontLayer& Main(FontData& data) { return *data.mLayerMap.at("MAIN"); }

std::string DefineText(FontData& data, const char* name) {
    DataElement* define = data.FindDefine(name);
    return define ? DescParser::DataElementToString(define) : "<none>";
}

}  // namespace

TEST(FontDataTest, CommandsTheirEffectsAndTheirErrors) {
    // A failed "LayerSetImage" leaves the layer the image it showed.
    const auto keepsSheet = [](FontData& d) {
        ASSERT_NE(Main(d).mImage.GetImage(), nullptr);
        EXPECT_EQ(Main(d).mImage.GetImage()->mWidth, 8);
    };
    const Case cases[] = {
        {"Bogus 1", false, {{"Unknown Command", 3, "Bogus 1"}}, nullptr},
        {"CreateLayer", false, {{"Invalid Number of Parameters", 3, "CreateLayer"}}, nullptr},
        {"LayerSetAscent main 1 2", false, {{"Invalid Number of Parameters", 3, "LayerSetAscent main 1 2"}}, nullptr},
        {"createLAYER (x)", false, {{"Invalid Paramater Type", 3, "createLAYER (x)"}}, nullptr},
        {"LayerSetAscent nothing 3", false,
         {{"Undefined Layer", 3, "LayerSetAscent nothing 3"}, {"Invalid Paramater Type", 3, "LayerSetAscent nothing 3"}},
         nullptr},
        {"LayerSetAscent MAIN '3'", false, {{"Invalid Paramater Type", 3, "LayerSetAscent MAIN '3'"}}, nullptr},
        {"Define N 3;\nLayerSetAscent Main N", false, {{"Invalid Paramater Type", 4, "LayerSetAscent Main N"}}, nullptr},
        {"layersetascent Main 0x10", true, {}, [](FontData& d) { EXPECT_EQ(Main(d).mAscent, 16); }},
        {"LayerSetDrawMode main 2", false, {{"Invalid Paramater Type", 3, "LayerSetDrawMode main 2"}}, nullptr},
        {"LayerSetDrawMode main -1", false, {{"Invalid Paramater Type", 3, "LayerSetDrawMode main -1"}}, nullptr},
        {"LayerSetDrawMode main 1", true, {}, [](FontData& d) { EXPECT_EQ(Main(d).mDrawMode, 1); }},
        {"LayerSetColorMult main (1, 0.5, 0, 1);\nLayerSetColorAdd main 0xFF0000", true, {},
         [](FontData& d) {
             // The fractions are scaled by 255 and truncated, so 0.5 gives 127 and not 128.
             EXPECT_EQ(Main(d).mColorMult, Color(255, 127, 0, 255));
             EXPECT_EQ(Main(d).mColorAdd, Color(255, 0, 0, 255));
         }},
        {"LayerSetColorMult main 0x80FF0000;\nLayerSetColorAdd main 0x00000000", true, {},
         [](FontData& d) {
             // A packed value carries alpha in its top byte, here 0x80 (128), with 0xFF as red.
             EXPECT_EQ(Main(d).mColorMult, Color(255, 0, 0, 128));  // a packed alpha past 0x7F wraps, kept
             EXPECT_EQ(Main(d).mColorAdd, Color(0, 0, 0, 255));     // no alpha bits: opaque
         }},
        {"LayerSetColorMult main (1 1 1)", false, {{"Invalid Paramater Type", 3, "LayerSetColorMult main (1 1 1)"}},
         nullptr},
        {"LayerSetColorAdd main (1 1 1 1 1)", false,
         {{"Invalid Paramater Type", 3, "LayerSetColorAdd main (1 1 1 1 1)"}}, nullptr},
        {"LayerSetKerningPairs main ('ab' 'cd') (200 -3)", true, {},
         [](FontData& d) {
             // 200 does not fit the signed offset and reads back as 200 - 256 = -56, while -3 is
             // kept as given.
             EXPECT_EQ(Main(d).mCharData[uint8_t('a')].mKerningOffsets[uint8_t('b')], -56);
             EXPECT_EQ(Main(d).mCharData[uint8_t('c')].mKerningOffsets[uint8_t('d')], -3);
         }},
        {"SetCharMap ('a' 'bc' 'd') ('x' 'y' 'z')", false,
         {{"Invalid Paramater Type", 3, "SetCharMap ('a' 'bc' 'd') ('x' 'y' 'z')"}},
         [](FontData& d) {
             // The two-character entry 'bc' is refused, yet the pairs on either side of it are
             // still mapped: 'a' to 'x' and 'd' to 'z', with 'b' left unmapped.
             EXPECT_EQ(d.mCharMap[uint8_t('a')], 'x');
             EXPECT_EQ(d.mCharMap[uint8_t('b')], 'b');
             EXPECT_EQ(d.mCharMap[uint8_t('d')], 'z');
         }},
        {"SetCharMap ('a' 'b') ('x')", false, {{"List Size Mismatch", 3, "SetCharMap ('a' 'b') ('x')"}},
         [](FontData& d) { EXPECT_EQ(d.mCharMap[uint8_t('a')], 'a'); }},
        {"LayerSetCharWidths main ('a' 'b') (1 x)", false,
         {{"Unable to Dereference \"x\"", 3, "LayerSetCharWidths main ('a' 'b') (1 x)"},
          {"Invalid Paramater Type", 3, "LayerSetCharWidths main ('a' 'b') (1 x)"}},
         nullptr},
        {"Define W (5 6);\nLayerSetCharWidths main ('a' 'b') W;\nLayerSetCharOrders main ('a') (-3)", true, {},
         [](FontData& d) {
             // The widths list may come through a define; orders take negative values.
             EXPECT_EQ(Main(d).mCharData[uint8_t('a')].mWidth, 5);
             EXPECT_EQ(Main(d).mCharData[uint8_t('b')].mWidth, 6);
             EXPECT_EQ(Main(d).mCharData[uint8_t('a')].mOrder, -3);
         }},
        {"CreateLayer MAIN;\nLayerSetAscent main 4", true, {{"Layer Already Exists", 3, "CreateLayer MAIN"}},
         [](FontData& d) {
             // "Layer Already Exists" is shown, yet the load goes on. The list gains a second
             // layer while the name still maps to the first, and later commands on "main" reach
             // that first layer.
             EXPECT_EQ(d.mLayerList.size(), 2u);
             EXPECT_EQ(&Main(d), &d.mLayerList.front());
             EXPECT_EQ(Main(d).mAscent, 4);
         }},
        {"LayerSetAscent main 7;\nCreateLayerFrom copy main;\nLayerSetAscent main 1", true, {},
         [](FontData& d) {
             // The copy takes main's values at the time it is created: a later change to main's
             // ascent leaves the copy at 7, and the copy shares main's image.
             EXPECT_EQ(d.mLayerMap.at("COPY")->mAscent, 7);
             EXPECT_NE(d.mLayerMap.at("COPY")->mImage.GetImage(), nullptr);
         }},
        {"Define X 1;\nDefine X X", true, {}, [](FontData& d) { EXPECT_EQ(DefineText(d, "x"), "X"); }},
        {"Define Y 'q';\nDefine Z y", true, {}, [](FontData& d) { EXPECT_EQ(DefineText(d, "Z"), "'q'"); }},
        {"Define L (1 2);\nDefine L (1 L)", false, {{"Unable to Dereference \"L\"", 4, "Define L (1 L)"}},
         [](FontData& d) { EXPECT_EQ(d.FindDefine("L"), nullptr); }},
        {"Define 5 1", false, {{"Invalid Paramater Type", 3, "Define 5 1"}}, nullptr},
        {"CreateHorzSpanRectList R (2 1 0 5) (3 4)", true, {},
         [](FontData& d) { EXPECT_EQ(DefineText(d, "R"), "((2, 1, 3, 5), (5, 1, 4, 5))"); }},
        {"LayerSetImageMap main ('a' 'b') ((0 0 4 4) (4 0 5 4))", false,
         {{"Image rectangle out of bounds", 3, "LayerSetImageMap main ('a' 'b') ((0 0 4 4) (4 0 5 4))"}},
         [](FontData& d) {
             // The sheet is 8 wide, so (4 0 5 4) ends at 9 and is refused. Rectangles before the
             // bad one are already stored, and the rest stay empty.
             EXPECT_EQ(Main(d).mCharData[uint8_t('a')].mImageRect, Rect(0, 0, 4, 4));
             EXPECT_EQ(Main(d).mCharData[uint8_t('b')].mImageRect, Rect());
         }},
        {"LayerSetImageMap main ('a') ((0 1 2 -1))", false,
         {{"Image rectangle out of bounds", 3, "LayerSetImageMap main ('a') ((0 1 2 -1))"}}, nullptr},
        {"LayerSetImageMap main ('a' 'b') ((0 0 8 4) (0 1 1 3));\nLayerSetCharOffsets main ('b') ((1 9))", true, {},
         [](FontData& d) {
             // The default height follows the 4 rows that the full-sheet rectangle spans. The
             // offset (1 9) is kept even though it lies past the sheet, because offsets are not
             // bounds-checked.
             EXPECT_EQ(Main(d).mDefaultHeight, 4);
             EXPECT_EQ(Main(d).mCharData[uint8_t('b')].mOffset, Point(1, 9));
         }},
        {"CreateLayer bare;\nLayerSetImageMap bare ('a') ((0 0 1 1))", false,
         {{"Layer image not set", 4, "LayerSetImageMap bare ('a') ((0 0 1 1))"}}, nullptr},
        {"LayerSetImage main 'missing.png'", false,
         {{"Failed to Load Image", 3, "LayerSetImage main 'missing.png'"}}, keepsSheet},
        {"LayerSetImage main 'truncated.png'", false,
         {{"Failed to Load Image", 3, "LayerSetImage main 'truncated.png'"}}, keepsSheet},
        {"LayerSetImage main 'font.txt'", false, {{"Failed to Load Image", 3, "LayerSetImage main 'font.txt'"}},
         keepsSheet},
        {"LayerPointRange main 10 -1;\nLayerRequireTags main ('bold' 'x');\nLayerExcludeTags main ('Thin')", true, {},
         [](FontData& d) {
             // Tags are stored in upper case, and a maximum of -1 is accepted.
             EXPECT_EQ(Main(d).mMinPointSize, 10);
             EXPECT_EQ(Main(d).mMaxPointSize, -1);
             EXPECT_EQ(Main(d).mRequiredTags, (std::vector<std::string>{"BOLD", "X"}));
             EXPECT_EQ(Main(d).mExcludedTags, (std::vector<std::string>{"THIN"}));
         }},
        {"SetDefaultPointSize 12;\nLayerSetOffset main (2 -1);\nLayerSetSpacing main 3", true, {},
         [](FontData& d) {
             EXPECT_EQ(d.mDefaultPointSize, 12);
             EXPECT_EQ(Main(d).mOffset, Point(2, -1));
             EXPECT_EQ(Main(d).mSpacing, 3);
         }},
        {"CreateLayer (", false, {{"Unterminated List", 3, "CreateLayer ("}}, nullptr},
        {"LayerSetAscent\n  main\n  3x", false, {{"Invalid Paramater Type", 3, "LayerSetAscent\nmain\n3x"}}, nullptr},
    };
    TempDir dir;
    // The sheet is written once and reused by every case; "truncated.png" holds its first half, to
    // give a file that exists but cannot be read fully.
    WriteSheet(dir.File("sheet.png"), 8, 4, [](int, int) { return 0xFFFFFFFFu; });
    std::ifstream sheet(dir.File("sheet.png"), std::ios::binary);
    const std::string sheetBytes((std::istreambuf_iterator<char>(sheet)), std::istreambuf_iterator<char>());
    dir.Write("truncated.png", sheetBytes.substr(0, sheetBytes.size() / 2));
    for (const Case& c : cases) {
        RecordingApp app;
        // The trailing "LayerSetHeight main 9" marks whether loading reached the file's end, which
        // the height check below relies on.
        const std::string path = dir.Write("font.txt", std::string(PREFIX) + c.body + ";\nLayerSetHeight main 9;\n");
        FontDataPtr data = NewFontData();
        // Load returns true for every case here, including failed ones; success is read from
        // mLoaded.
        EXPECT_TRUE(data->Load(&app, path));
        EXPECT_EQ(data->mLoaded, c.loaded) << c.body;
        std::vector<std::string> want;
        for (const ShownError& e : c.errors) {
            // Each shown error holds the file path, the error text, the line and the command text,
            // joined with "\r\n".
            want.push_back("Font Descriptor Error in " + path + "\r\n" + e.text + " on Line " + std::to_string(e.line) +
                           ":\r\n\r\n" + e.command);
        }
        EXPECT_EQ(app.mErrors, want) << c.body;
        // A failed command ends the load there.
        EXPECT_EQ(Main(*data).mHeight, c.loaded ? 9 : 0) << c.body;
        if (c.check) c.check(*data);
        if (c.loaded) {
            // A second Load on data that has already loaded returns false.
            EXPECT_FALSE(data->Load(&app, path)) << "loaded once only";
        }
    }
}

TEST(FontDataTest, WithoutAnApplicationNothingIsShownAndUnopenableFilesAreQuiet) {
    TempDir dir;
    RecordingApp app;
    FontDataPtr quiet = NewFontData();
    // Without an application the bad command still fails the load, but nothing is shown and
    // nothing crashes.
    quiet->Load(nullptr, dir.Write("bad.txt", "Bogus;"));
    EXPECT_FALSE(quiet->mLoaded);
    FontDataPtr missing = NewFontData();
    // A missing descriptor still makes Load return true; mLoaded stays false and no error is
    // shown.
    EXPECT_TRUE(missing->Load(&app, dir.File("none.txt")));
    EXPECT_FALSE(missing->mLoaded);
    EXPECT_TRUE(app.mErrors.empty());
}

TEST(FontDataTest, LegacyWidthsFiles) {
    struct LegacyCase {
        const char* name;
        const char* file;
        bool loaded;
        std::function<void(FontData&)> check;
    } cases[] = {
        {"widths side by side", "5 9\na 3 b 4\nC 2", true,
         [](FontData& d) {
             const FontLayer& layer = d.mLayerList.front();
             // The header gives the space width (5) and the ascent (9), and the default height
             // comes from the 6-row image. The widths then lay rectangles side by side: a at x 0
             // width 3, b at x 3 width 4, C at x 7 width 2.
             EXPECT_EQ(layer.mCharData[uint8_t(' ')].mWidth, 5);
             EXPECT_EQ(layer.mAscent, 9);
             EXPECT_EQ(layer.mDefaultHeight, 6);
             EXPECT_EQ(layer.mCharData[uint8_t('a')].mImageRect, Rect(0, 0, 3, 6));
             EXPECT_EQ(layer.mCharData[uint8_t('b')].mImageRect, Rect(3, 0, 4, 6));
             EXPECT_EQ(layer.mCharData[uint8_t('C')].mImageRect, Rect(7, 0, 2, 6));
             // Each letter missing from the file maps to its other case when that case has a
             // width: 'A' to 'a', 'c' to 'C'. 'D' has neither case and maps to itself.
             EXPECT_EQ(d.mCharMap[uint8_t('A')], 'a');
             EXPECT_EQ(d.mCharMap[uint8_t('c')], 'C');
             EXPECT_EQ(d.mCharMap[uint8_t('a')], 'a');
             EXPECT_EQ(d.mCharMap[uint8_t('D')], 'D');
         }},
        {"only the header", "7 12", true,
         [](FontData& d) {
             int widths = 0;
             // With only the header, the space is the one character with a width.
             for (const CharData& c : d.mLayerList.front().mCharData) widths += c.mWidth != 0;
             EXPECT_EQ(widths, 1);
         }},
        {"high byte", "1 1 \xE9 4", true, [](FontData& d) { EXPECT_EQ(d.mLayerList.front().mCharData[0xE9].mWidth, 4); }},
        {"empty", "", false, nullptr},
        {"one number", "7", false, nullptr},
        {"character without a width", "7 12 a", false, nullptr},
        {"garbage width", "7 12 a x", false, nullptr},
        {"negative width", "7 12 a 3 b -4", false, nullptr},
        {"huge width", "7 12 a 99999999999", false, nullptr},
    };
    TempDir dir;
    Image image;
    image.mWidth = 20;
    image.mHeight = 6;
    for (const LegacyCase& c : cases) {
        FontDataPtr data = NewFontData();
        EXPECT_EQ(data->LoadLegacy(&image, dir.Write("widths.txt", c.file)), c.loaded) << c.name;
        EXPECT_EQ(data->mLoaded, c.loaded) << c.name;
        // Whether it loads or not, LoadLegacy leaves exactly one layer, showing the image it was
        // given.
        ASSERT_EQ(data->mLayerList.size(), 1u) << c.name;
        EXPECT_EQ(data->mLayerList.front().mImage.GetImage(), &image);
        if (c.check) c.check(*data);
    }
    FontDataPtr missing = NewFontData();
    // A missing widths file fails, yet the single layer is still created.
    EXPECT_FALSE(missing->LoadLegacy(&image, dir.File("none.txt")));
    EXPECT_EQ(missing->mLayerList.size(), 1u);
}

TEST(FontDataTest, DefinesThatGrowWithoutBoundAreRefused) {
    // Each line nests the last define once more, or holds it twice: unchecked, the first
    // overflows the stack and the second needs memory doubling with every line.
    struct GrowthCase {
        const char* name;
        const char* first;
        const char* line;  // %d is this define's number, %d again the previous one's
        std::string error;
    } cases[] = {
        {"nested", "Define D0 (1);\n", "Define D%d (D%d);\n", "Lists Nested Too Deeply"},
        {"doubled", "Define D0 (1 2);\n", "Define D%d (D%d D%d);\n", "Defines Too Large"},
        {"copied by name", "Define D0 (1 2 3 4 5 6 7 8);\n", "Define D%d D%d;\n", ""},
    };
    TempDir dir;
    for (const GrowthCase& c : cases) {
        std::string text = c.first;
        // FormatString gets three numbers; only the "doubled" line uses the third, and the other
        // lines leave it unused.
        for (int i = 1; i < 3000; ++i) text += FormatString(c.line, i, i - 1, i - 1);
        RecordingApp app;
        const std::string path = dir.Write("grow.txt", text);
        FontDataPtr data = NewFontData();
        data->Load(&app, path);
        // Only the case copying a fixed eight-value list by name may load; its size never grows
        // with the line count.
        EXPECT_EQ(data->mLoaded, c.error.empty()) << c.name;
        if (c.error.empty()) {
            EXPECT_TRUE(app.mErrors.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(app.mErrors.size(), 1u) << c.name;
        const std::string head = "Font Descriptor Error in " + path + "\r\n" + c.error + " on Line ";
        // Only the head of the message is checked, since the failing line number depends on where
        // the bound is reached.
        EXPECT_EQ(app.mErrors[0].substr(0, head.size()), head) << c.name;
    }
}

namespace {

// A grey PNG of one bit a pixel: a few bytes on disk, width x height pixels once read.
std::string WriteOneBitPng(const std::string& path, int width, int height) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, fp);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // At one bit a pixel a row takes (width + 7) / 8 bytes, which is 1024 for 8192 pixels. All
    // rows are zero, so the file stays small while the decoded picture is large.
    std::vector<png_byte> row(size_t(width + 7) / 8, 0);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return path;
}

}  // namespace

TEST(FontDataTest, ReplacedLayerImagesAreReleasedAndOneFontHoldsABoundedAmount) {
    TempDir dir;
    // Sheets s1 to s4 are 1 to 4 pixels square, so each layer's image can be told by its width.
    for (int size : {1, 2, 3, 4}) {
        WriteSheet(dir.File("s" + std::to_string(size) + ".png"), size, size, [](int, int) { return 0xFFFFFFFFu; });
    }
    RecordingApp app;
    FontDataPtr data = NewFontData();
    data->Load(&app, dir.Write("font.txt",
                               "CreateLayer a;\nLayerSetImage a 's1.png';\nCreateLayerFrom b a;\n"
                               "LayerSetImage a 's2.png';\nLayerSetImage a 's3.png';\nLayerSetImage a 's4.png';\n"));
    ASSERT_TRUE(data->mLoaded) << (app.mErrors.empty() ? "" : app.mErrors[0]);
    // Layer b still shows the first image; a's replaced ones are let go, and the
    // application frees them at its next update.
    app.ReleaseUnusedSharedImages();
    // Layer b keeps s1 and layer a ends on s4. The replaced s2 and s3 are gone after the release,
    // which leaves two shared images.
    EXPECT_EQ(app.mSharedImages.size(), 2u);
    EXPECT_EQ(data->mLayerMap.at("A")->mImage.GetImage()->mWidth, 4);
    EXPECT_EQ(data->mLayerMap.at("B")->mImage.GetImage()->mWidth, 1);

    // Two images that each fit one image's bound but not one font's together: the second
    // is refused before it is read, whichever layer asks, also in place of the first (which
    // the layer holds until its new image has loaded). One file held twice counts once.
    const int height = int(MAX_FONT_IMAGE_PIXELS / 8192 / 2) + 1;
    WriteOneBitPng(dir.File("big.png"), 8192, height);
    WriteOneBitPng(dir.File("big2.png"), 8192, height);
    struct BigCase {
        const char* text;
        int failingLine;  // 0: loads
    } cases[] = {
        {"CreateLayer a;\nLayerSetImage a 'big.png';\nLayerSetImage a 'big.png';\n", 0},
        {"CreateLayer a;\nLayerSetImage a 'big.png';\nCreateLayer b;\nLayerSetImage b 'big.png';\n", 0},
        {"CreateLayer a;\nLayerSetImage a 'big.png';\nCreateLayer b;\nLayerSetImage b 'big2.png';\n", 4},
        {"CreateLayer a;\nLayerSetImage a 'big.png';\nLayerSetImage a 'big2.png';\n", 3},
    };
    for (const BigCase& c : cases) {
        RecordingApp bigApp;
        FontDataPtr big = NewFontData();
        big->Load(&bigApp, dir.Write("big.txt", c.text));
        EXPECT_EQ(big->mLoaded, c.failingLine == 0) << c.text;
        bigApp.ReleaseUnusedSharedImages();
        // After each case, only the picture "big.png" held by layer a is still shared.
        EXPECT_EQ(bigApp.mSharedImages.size(), 1u) << c.text << ": a refused picture is not kept";
        ASSERT_NE(big->mLayerMap.at("A")->mImage.GetImage(), nullptr) << c.text;
        EXPECT_EQ(big->mLayerMap.at("A")->mImage.GetImage()->mHeight, height) << c.text;
        if (c.failingLine == 0) continue;
        ASSERT_EQ(bigApp.mErrors.size(), 1u);
        const std::string want = "Failed to Load Image on Line " + std::to_string(c.failingLine);
        EXPECT_NE(bigApp.mErrors[0].find(want), std::string::npos) << bigApp.mErrors[0];
    }
}

TEST(FontDataTest, LayerImagesAreTheApplicationsSharedImages) {
    TempDir dir;
    WriteSheet(dir.File("sheet.png"), 8, 4, [](int x, int) { return x < 4 ? 0xFFFFFFFFu : 0x00000000u; });
    WriteSheet(dir.File("other.png"), 2, 2, [](int, int) { return 0xFF00FF00u; });
    // Layer b names the file in other case and still gets the same picture as layer a.
    const std::string text = "CreateLayer a;\nLayerSetImage a 'sheet.png';\nCreateLayer b;\nLayerSetImage b 'SHEET.png';\n";
    RecordingApp app;

    // Two fonts and two layers: one picture, read once, palettized by the call that made it.
    FontDataPtr first = NewFontData();
    FontDataPtr second = NewFontData();
    first->Load(&app, dir.Write("font.txt", text));
    second->Load(&app, dir.File("font.txt"));
    ASSERT_TRUE(first->mLoaded && second->mLoaded) << (app.mErrors.empty() ? "" : app.mErrors[0]);
    Image* shown = first->mLayerMap.at("A")->mImage.GetSharedImageImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(first->mLayerMap.at("B")->mImage.GetSharedImageImage(), shown);
    EXPECT_EQ(second->mLayerMap.at("A")->mImage.GetSharedImageImage(), shown);
    EXPECT_EQ(app.mSharedImages.size(), 1u);
    // The sheet has two colours, and the picture the font created carries a palette.
    EXPECT_NE(static_cast<MemoryImage*>(shown)->mPaletteColors, nullptr);
    bool created = true;
    SharedImageHandle appHandle = app.AcquireSharedImage(dir.File("sheet.png"), "", &created);
    // created comes back false, because the font's load already made this picture.
    EXPECT_FALSE(created);
    EXPECT_EQ(appHandle.GetImage(), shown) << "the application's own request finds the font's picture";

    // A picture the application loaded first is taken as it is, not palettized.
    SharedImageHandle appFirst = app.AcquireSharedImage(dir.File("other.png"), "", &created);
    ASSERT_TRUE(created);
    ASSERT_NE(appFirst.GetImage(), nullptr);
    FontDataPtr third = NewFontData();
    third->Load(&app, dir.Write("third.txt", "CreateLayer a;\nLayerSetImage a 'other.png';\n"));
    ASSERT_TRUE(third->mLoaded);
    EXPECT_EQ(third->mLayerMap.at("A")->mImage.GetSharedImageImage(), appFirst.GetImage());
    EXPECT_EQ(static_cast<MemoryImage*>(appFirst.GetImage())->mPaletteColors, nullptr);

    // The fonts and the application hold the picture; it goes with the last of them.
    first.reset();
    second.reset();
    app.ReleaseUnusedSharedImages();
    // After both fonts are gone, two pictures remain: the sheet, held by appHandle, and
    // "other.png", held by appFirst.
    EXPECT_EQ(app.mSharedImages.size(), 2u);
    appHandle.Release();
    app.ReleaseUnusedSharedImages();
    // Releasing appHandle leaves the sheet without holders, so only "other.png" remains.
    EXPECT_EQ(app.mSharedImages.size(), 1u);
}

TEST(FontDataTest, APictureLoadedElsewhereCountsTowardTheFontsBound) {
    // The application holds a picture of more than half the bound; a font already holding
    // another such picture may not take it too.
    TempDir dir;
    const int height = int(MAX_FONT_IMAGE_PIXELS / 8192 / 2) + 1;
    WriteOneBitPng(dir.File("big.png"), 8192, height);
    WriteOneBitPng(dir.File("big2.png"), 8192, height);
    RecordingApp app;
    bool created = false;
    // The application loads big2 first, so the font takes it as an existing shared picture; it
    // still counts toward the font's bound.
    SharedImageHandle held = app.AcquireSharedImage(dir.File("big2.png"), "", &created);
    ASSERT_NE(held.GetImage(), nullptr);
    FontDataPtr data = NewFontData();
    data->Load(&app, dir.Write("font.txt", "CreateLayer a;\nLayerSetImage a 'big.png';\nCreateLayer b;\n"
                                           "LayerSetImage b 'big2.png';\n"));
    EXPECT_FALSE(data->mLoaded);
    ASSERT_EQ(app.mErrors.size(), 1u);
    EXPECT_NE(app.mErrors[0].find("Failed to Load Image on Line 4"), std::string::npos) << app.mErrors[0];
    // The refused layer is left without any image.
    EXPECT_EQ(data->mLayerMap.at("B")->mImage.GetImage(), nullptr);
    EXPECT_EQ(held.GetImage()->mHeight, height) << "the application's picture stays";
}

TEST(FontDataTest, PointSizesPastWhatAScreenShowsAreRefused) {
    TempDir dir;
    WriteSheet(dir.File("sheet.png"), 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    // MAX_FONT_POINT_SIZE itself is accepted and one above it is refused, for negative sizes as
    // well. A value too large for an int is refused too.
    const std::string big = std::to_string(MAX_FONT_POINT_SIZE + 1);
    const std::string largest = std::to_string(MAX_FONT_POINT_SIZE);
    struct SizeCase {
        std::string line;
        bool loaded;
    } cases[] = {
        {"SetDefaultPointSize " + largest, true},
        {"SetDefaultPointSize " + big, false},
        {"SetDefaultPointSize -" + big, false},
        {"SetDefaultPointSize 99999999999", false},
        {"LayerSetPointSize main " + big, false},
        {"LayerSetPointSize main -" + largest, true},
        {"LayerPointRange main 0 " + big, false},
        {"LayerPointRange main -" + big + " 10", false},
        {"LayerPointRange main -1 -1", true},
    };
    for (const SizeCase& c : cases) {
        RecordingApp app;
        FontDataPtr data = NewFontData();
        const std::string text = std::string(PREFIX) + c.line + ";\n";
        data->Load(&app, dir.Write("font.txt", text));
        EXPECT_EQ(data->mLoaded, c.loaded) << c.line;
        if (c.loaded) continue;
        ASSERT_EQ(app.mErrors.size(), 1u) << c.line;
        EXPECT_NE(app.mErrors[0].find("Invalid Paramater Type on Line 3"), std::string::npos) << app.mErrors[0];
    }
}
