// Bitmap fonts: layer choice by point size and tags, scaling, widths with kerning, the
// record pool's limit, colours, drawing order, and our own font drawn to known pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/graphics/FontData.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/framework/graphics/FontTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/fontsheet/FontSheet.h"

using namespace Orvo;

namespace {

// Opaque black as a raw pixel word; target images start filled with it, so any pixel still holding
// this value was not touched by a glyph.
constexpr uint32_t BLACK = 0xFF000000;

// Each test gets a fresh temporary directory holding white.png and a RecordingApp that collects
// the error boxes a font load raises, so one test's files and errors never reach another.
struct ImageFontFixture : ::testing::Test {
    ImageFontFixture() {
        // A 4 x 4 sheet of opaque white: 'a' is its left 2 x 4 pixels, 'b' the rest.
        WriteSheet(dir.File("white.png"), 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    }
    // A font of the description text; every error box is a test failure.
    std::unique_ptr<ImageFont> Load(const std::string& description) {
        auto font = std::make_unique<ImageFont>(&app, dir.Write("font.txt", description));
        // The text after << is only built when the expectation fails, so front() is read only when
        // the error list has an entry.
        EXPECT_TRUE(app.mErrors.empty()) << app.mErrors.front();
        EXPECT_TRUE(font->mFontData->mLoaded);
        return font;
    }
    // Prepare rebuilds the active layers for the current point size and tags. Each active layer is
    // named by finding the map entry whose layer is its base layer, and the set makes the
    // comparison ignore drawing order.
    std::set<std::string> ActiveNames(ImageFont& font) {
        font.Prepare();
        std::set<std::string> names;
        for (const ActiveFontLayer& active : font.mActiveLayers) {
            for (const auto& [name, layer] : font.mFontData->mLayerMap) {
                if (layer == active.mBaseLayer) names.insert(name);
            }
        }
        return names;
    }
    // The sheet is cut into two 2 x 4 cells, yet 'b' advances 3 pixels, so a glyph's advance and
    // its image rectangle differ. Extra is appended as further description lines.
    static std::string GlyphLayer(const std::string& name, const std::string& extra) {
        return "CreateLayer " + name + ";\nLayerSetImage " + name + " 'white.png';\nLayerSetImageMap " + name +
               " ('a' 'b') ((0 0 2 4) (2 0 2 4));\nLayerSetCharWidths " + name + " ('a' 'b') (2 3);\nLayerSetAscent " +
               name + " 4;\n" + extra;
    }
    TempDir dir;
    RecordingApp app;
};

MemoryImage BlackImage(int width, int height) {
    MemoryImage image(nullptr);
    image.Create(width, height);
    std::fill(image.GetBits(), image.GetBits() + image.PixelCount(), BLACK);
    image.BitsChanged();
    return image;
}

}  // namespace

// Default size 9 is below A's start of 10 and outside E's range, so only the unranged B and D are
// on. A's top of -1 leaves it on at 25. C needs both its range 8..12 and the bold tag. D drops out
// for bold in any case, and at 13 C is out of range. Size -1 picks what size 9 picks, while -2
// matches nothing, not even B.
TEST_F(ImageFontFixture, LayersAreChosenByPointSizeAndTags) {
    auto font = Load(
        "SetDefaultPointSize 9;\n"
        "CreateLayer A; LayerPointRange A 10 -1;\n"
        "CreateLayer B;\n"
        "CreateLayer C; LayerPointRange C 8 12; LayerRequireTags C ('bold');\n"
        "CreateLayer D; LayerExcludeTags D ('Bold');\n"
        "CreateLayer E; LayerPointRange E 20 30;\n");
    EXPECT_EQ(font->GetPointSize(), 9);
    struct Case { int size; const char* tag; std::set<std::string> want; } cases[] = {
        {9, nullptr, {"B", "D"}},
        {10, nullptr, {"A", "B", "D"}},
        {12, "bold", {"A", "B", "C"}},
        {13, "BOLD", {"A", "B"}},
        {25, nullptr, {"A", "B", "D", "E"}},
        {-1, nullptr, {"B", "D"}},
        {-2, nullptr, {}},
    };
    for (const Case& c : cases) {
        font->SetPointSize(c.size);
        // The tag is removed after each case so it does not carry into the next one.
        if (c.tag) font->AddTag(c.tag);
        EXPECT_EQ(ActiveNames(*font), c.want) << c.size;
        if (c.tag) font->RemoveTag(c.tag);
    }
}

// AddTag and RemoveTag report whether the tag set changed. The second add differs only in case and
// so counts as a duplicate, and the second remove finds nothing left.
TEST_F(ImageFontFixture, TagsIgnoreCase) {
    auto font = Load("CreateLayer A;");
    EXPECT_TRUE(font->AddTag("bold"));
    EXPECT_FALSE(font->AddTag("BOLD"));
    EXPECT_TRUE(font->HasTag("Bold"));
    EXPECT_TRUE(font->RemoveTag("bold"));
    EXPECT_FALSE(font->RemoveTag("bold"));
    EXPECT_FALSE(font->HasTag("BOLD"));
}

// A layer of size 10 drawn at font size 15 scales by 1.5, with each metric truncated toward zero:
// height 5 gives 7, ascent 4 gives 6, line spacing offset 3 gives 4, ascent padding -3 gives -4,
// and x offset 3 gives 4.
TEST_F(ImageFontFixture, ScaledLayersGrowWidthsOffsetsAndGlyphs) {
    auto font = Load("SetDefaultPointSize 10;\n" +
                     GlyphLayer("A", "LayerSetPointSize A 10;\nLayerSetHeight A 5;\nLayerSetOffset A (3 0);\n"
                                     "LayerSetLineSpacingOffset A 3;\nLayerSetAscentPadding A -3;\n"));
    EXPECT_EQ(font->GetHeight(), 5);
    EXPECT_EQ(font->GetAscent(), 4);
    font->SetPointSize(15);
    EXPECT_EQ(font->GetHeight(), 5) << "metrics change at the next rebuild";
    EXPECT_EQ(font->StringWidth(""), 0);
    EXPECT_EQ(font->GetHeight(), 7) << "every width call rebuilds, even of an empty text";
    EXPECT_EQ(font->CharWidth('b'), 4);  // 3 x 1.5 = 4.5
    EXPECT_EQ(font->GetHeight(), 7);
    EXPECT_EQ(font->GetAscent(), 6);
    EXPECT_EQ(font->GetLineSpacingOffset(), 4);
    EXPECT_EQ(font->GetAscentPadding(), -4);
    ASSERT_EQ(font->mActiveLayers.size(), 1u);
    const ActiveFontLayer& active = font->mActiveLayers.front();
    ASSERT_TRUE(active.mOwnsImage);
    // The 2 x 4 sheet cells become 3 x 6, and 'b', which started at x 2, starts at x 3 of the 6 x
    // 6 scaled sheet.
    EXPECT_EQ(active.mScaledCharRects[uint8_t('a')], Rect(0, 0, 3, 6));
    EXPECT_EQ(active.mScaledCharRects[uint8_t('b')], Rect(3, 0, 3, 6));
    EXPECT_EQ(active.mScaledImage->mWidth, 6);
    EXPECT_EQ(active.mScaledImage->mHeight, 6);

    std::list<Rect> rects;
    MemoryImage image = BlackImage(20, 20);
    Graphics g(&image);
    // Baseline 10 minus the scaled ascent 6 puts the glyph tops at y 4. 'a' starts at the scaled
    // offset 4, and 'b' starts 3 pixels later because 'a' advances 2 x 1.5.
    font->DrawStringMeasured(&g, 0, 10, "ab", Color::White, Rect(), &rects, nullptr);
    EXPECT_EQ(rects, (std::list<Rect>{Rect(4, 4, 3, 6), Rect(7, 4, 3, 6)}));  // offset 3 scaled to 4
    // Both glyphs cover exactly their 3 x 6 rectangles, in one colour of the stretch.
    const uint32_t ink = image.GetBits()[4 * 20 + 4];
    // The stretched white must stay near full white, and the loop then requires every pixel of the
    // 6 x 6 block to equal that one value while all others stay black.
    EXPECT_GE(ink & 0xFF, 0xF0u);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool glyph = x >= 4 && x < 10 && y >= 4 && y < 10;
            EXPECT_EQ(image.GetBits()[y * 20 + x], glyph ? ink : BLACK) << x << "," << y;
        }
    }

    // The copy must hold a scaled image of its own, not the original's, and it must measure the
    // same scaled widths.
    std::unique_ptr<Font> copy(font->Duplicate());
    auto& copied = static_cast<ImageFont&>(*copy).mActiveLayers.front();
    EXPECT_TRUE(copied.mOwnsImage);
    EXPECT_NE(copied.mScaledImage, active.mScaledImage);
    EXPECT_EQ(copy->CharWidth('b'), 4);
}

TEST_F(ImageFontFixture, PointSizesAndScalesAreHeldToWhatAScreenShows) {
    // The layer is drawn at point size 1, so every point of the font scales it once more.
    auto font = Load(GlyphLayer("A", "LayerSetPointSize A 1;\n"));
    struct Case {
        int pointSize;
        double scale;
        int wantPointSize;
        double wantScale;
        int glyphHeight;  // of 'a', 4 pixels tall at point size 1; 0: left blank; -1: no layer
    } cases[] = {
        {10, 1.0, 10, 1.0, 40},
        {100, 2.5, 100, 2.5, 1000},
        {1000, 1.0, 1000, 1.0, 4000},  // as tall as a glyph may be
        {1000, 1.001, 1000, 1.001, 0},
        {std::numeric_limits<int>::max(), 1e9, MAX_FONT_POINT_SIZE, MAX_FONT_SCALE, 0},
        {std::numeric_limits<int>::min(), -3.0, -MAX_FONT_POINT_SIZE, 0.0, -1},  // below the layer's range
        {2, std::nan(""), 2, 1.0, 8},
    };
    // With the layer at size 1, the stretch is point size times scale over 'a', which is 4 pixels
    // tall. For example, 100 x 2.5 x 4 gives 1000. 1000 x 1.001 would give 4004, so the glyph is
    // left blank. Huge inputs clamp to the maxima, a negative scale becomes 0, and NaN becomes 1,
    // giving 2 x 4 = 8.
    for (const Case& c : cases) {
        font->SetPointSize(c.pointSize);
        font->SetScale(c.scale);
        EXPECT_EQ(font->GetPointSize(), c.wantPointSize) << c.pointSize;
        EXPECT_EQ(font->mScale, c.wantScale) << c.scale;
        font->Prepare();
        // A size below the layer's range activates no layer, so those cases stop before reading
        // front().
        ASSERT_EQ(font->mActiveLayers.size(), c.glyphHeight < 0 ? 0u : 1u) << c.pointSize;
        if (c.glyphHeight < 0) continue;
        const ActiveFontLayer& active = font->mActiveLayers.front();
        EXPECT_EQ(active.mScaledCharRects[uint8_t('a')].mHeight, c.glyphHeight) << c.pointSize << " x " << c.scale;
        const Image* scaled = active.mScaledImage;
        ASSERT_NE(scaled, nullptr);
        // Width and height are multiplied as size_t so the check cannot overflow int. A blank
        // glyph still has a non-null scaled image, whose height is 0.
        EXPECT_LE(size_t(scaled->mWidth) * size_t(scaled->mHeight), MAX_IMAGE_PIXELS);
        EXPECT_EQ(scaled->mHeight, c.glyphHeight);
    }
}

TEST_F(ImageFontFixture, DrawnWidthEqualsStringWidthWithKerning) {
    auto font = Load(GlyphLayer("A", "LayerSetSpacing A 1;\nLayerSetKerningPairs A ('ab' 'ba') (-2 3);\n"
                                     "SetCharMap ('c') ('a');\n"));
    // Each text, from empty to one with a space, is drawn and measured separately, and the drawn
    // width must match StringWidth exactly, with kerning, spacing and the character map included.
    for (const std::string text : {"", "a", "ab", "abba", "cbc", "ab ab"}) {
        MemoryImage image = BlackImage(40, 10);
        Graphics g(&image);
        int width = -1;
        font->DrawStringMeasured(&g, 3, 5, text, Color::White, Rect(), nullptr, &width);
        EXPECT_EQ(width, font->StringWidth(text)) << text;
    }
    // 'a' is 2 wide and 'b' 3, the pair 'ab' kerns by -2, and the spacing 1 is added once for the
    // two characters, giving 4.
    EXPECT_EQ(font->StringWidth("ab"), 2 + 3 - 2 + 1);
    // The kerning used here is that of 'ab', so the second argument is the preceding character: 3
    // for 'b', minus 2, plus the spacing 1.
    EXPECT_EQ(font->CharWidthKern('b', 'a'), 3 - 2 + 1);
    EXPECT_EQ(font->StringWidth("cb"), font->StringWidth("ab"));
}

TEST_F(ImageFontFixture, TheRecordPoolLimitsOneDrawTo4096Glyphs) {
    auto font = Load(GlyphLayer("A", "") + GlyphLayer("B", ""));
    const std::string text(2049, 'a');
    MemoryImage image = BlackImage(8, 8);
    Graphics g(&image);
    std::list<Rect> rects;
    int width = 0;
    // Two layers need two records per character, so 2049 characters would need 4098. The pool
    // stops at 4096, which leaves the last character out of the drawn width, while StringWidth
    // still counts all 2049 at 2 pixels each.
    font->DrawStringMeasured(&g, 0, 4, text, Color::White, Rect(), &rects, &width);
    EXPECT_EQ(rects.size(), 4096u);
    EXPECT_EQ(width, 2048 * 2);
    EXPECT_EQ(font->StringWidth(text), 2049 * 2);
}

TEST_F(ImageFontFixture, ColoursOrdersAndTheGraphicsStateAfterwards) {
    struct Case {
        const char* layers;
        Color want;  // the colour the top glyph is tinted with
    } cases[] = {
        {"LayerSetColorMult A (1 0 0 1);", Color(255, 0, 0, 255)},
        {"LayerSetColorAdd A (0.3922 0.3922 0.3922 0);", Color(255, 255, 255, 255)},  // stays white
        {"LayerSetColorAdd A (-2 0 0 0);", Color(0, 255, 255, 255)},                   // clamped at 0
        {"LayerSetColorMult A 0x00FF00; LayerSetColorMult B 0xFF; LayerSetBaseOrder A 300; "
         "LayerSetBaseOrder B -200;", Color(0, 255, 0, 255)},
        {"LayerSetColorMult A 0x00FF00; LayerSetColorMult B 0xFF; LayerSetBaseOrder A -200; "
         "LayerSetBaseOrder B 300;", Color(0, 0, 255, 255)},
        {"LayerSetColorMult A 0x00FF00; LayerSetColorMult B 0xFF;", Color(0, 0, 255, 255)},  // equal: B after A
    };
    // What the blit makes of an opaque white glyph pixel tinted with a colour, on black.
    auto tinted = [](const Color& color) {
        // The expected pixel comes from the same tinted blit onto black, so the test does not
        // depend on the exact blending arithmetic.
        MemoryImage white(nullptr);
        white.Create(1, 1);
        white.GetBits()[0] = 0xFFFFFFFF;
        white.BitsChanged();
        MemoryImage target = BlackImage(1, 1);
        Graphics g(&target);
        g.SetTintImages(true);
        g.SetColor(color);
        g.DrawImage(&white, 0, 0);
        return target.GetBits()[0];
    };
    for (const Case& c : cases) {
        // B is first given an all-zero multiplier, so in the first three cases only A's tint
        // shows. The later cases make B blue and let base order choose the top glyph: the higher
        // order is drawn later.
        auto font = Load(GlyphLayer("A", "") + GlyphLayer("B", "LayerSetColorMult B (0 0 0 0);\n") + c.layers);
        app.mErrors.clear();
        MemoryImage image = BlackImage(8, 8);
        Graphics g(&image);
        // The colour and tint are set to values the font does not use, so the checks below show
        // that the caller's state is back after drawing.
        g.SetColor(Color(1, 2, 3, 4));
        g.SetTintImages(false);
        // With ascent 4 and baseline 4, 'a' covers x 0..1 and y 0..3, so pixel 0 lies inside the
        // glyph.
        font->DrawString(&g, 0, 4, "a", Color::White, Rect());
        EXPECT_EQ(image.GetBits()[0], tinted(c.want)) << c.layers;
        EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));
        EXPECT_FALSE(g.GetTintImages());
        EXPECT_EQ(g.GetDrawMode(), DRAW_MODE_NORMAL);
    }
}

TEST_F(ImageFontFixture, AFontThatDidNotLoadMeasuresAndDrawsNothing) {
    // A description file that cannot be read leaves the font unloaded without an error box. The
    // font then measures 0, has no height and leaves the target black.
    ImageFont font(&app, dir.File("missing.txt"));
    EXPECT_EQ(font.StringWidth("abc"), 0);
    EXPECT_EQ(font.GetHeight(), 0);
    MemoryImage image = BlackImage(4, 4);
    Graphics g(&image);
    int width = -1;
    font.DrawStringMeasured(&g, 0, 2, "abc", Color::White, Rect(), nullptr, &width);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(image.GetBits()[0], BLACK);
    EXPECT_TRUE(app.mErrors.empty());
}

TEST_F(ImageFontFixture, OurFontSheetDrawsAKnownString) {
    // The font written by tools/fontsheet (white 3 x 5 glyphs with a half-black shadow
    // one pixel down and right), drawn on grey. '#' text, 's' shadow, '.' background.
    const char* const expected[] = {
        "...............................",
        ".#.#.#......#..###.............",
        "#.##s#s....##s..s#s.#..........",
        "####s#s.....#s.###s..s.........",
        "#s##s#s.....#s.#sss.#..........",
        "#s#s#.s....###.###...s.........",
        ".s.s.s......sss.sss............",
        "...............................",
    };
    std::string error;
    ASSERT_TRUE(FontSheet::Write(dir.Path(), "Tiny", &error)) << error;
    auto font = std::make_unique<ImageFont>(&app, dir.File("Tiny.txt"));
    ASSERT_TRUE(app.mErrors.empty()) << app.mErrors.front();
    ASSERT_TRUE(font->mFontData->mLoaded);

    constexpr int WIDTH = 31;
    constexpr int HEIGHT = 8;
    MemoryImage image(nullptr);
    image.Create(WIDTH, HEIGHT);
    std::fill(image.GetBits(), image.GetBits() + image.PixelCount(), 0xFF606060u);
    image.BitsChanged();
    Graphics g(&image);
    g.SetFont(font.get());
    g.SetColor(Color::White);
    // Baseline 6 puts the 5-pixel glyphs in rows 1 to 5 of the expected picture, and their shadows
    // reach row 6.
    g.DrawString("AV 12:", 0, 6);
    // Six characters advance 4 pixels each, and the total is one pixel less: 4 x 6 - 1 = 23.
    EXPECT_EQ(font->StringWidth("AV 12:"), 4 * 6 - 1);

    const uint32_t* pixels = image.GetBits();
    const uint32_t shadow = 0xFF303030;  // grey 0x60 half covered by black
    // Every differing pixel is reported, not just the first. On any mismatch, the actual drawing
    // is saved as a PNG in the test temporary directory so it can be compared by eye with the
    // expected picture.
    bool same = true;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const char want = expected[y][x];
            const uint32_t wantPixel = want == '#' ? 0xFFFFFFFF : want == 's' ? shadow : 0xFF606060;
            if (pixels[y * WIDTH + x] != wantPixel) {
                same = false;
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixels[y * WIDTH + x];
            }
        }
    }
    if (!same) {
        const std::string out = ::testing::TempDir() + "fontsheet-actual.png";
        ImageLib::Image actual(WIDTH, HEIGHT, ImageLib::AllocImageBits(WIDTH, HEIGHT));
        std::copy(pixels, pixels + WIDTH * HEIGHT, actual.mBits);
        ImageLib::WritePngImage(out, &actual);
        ADD_FAILURE() << "the drawing is in " << out;
    }
}

TEST_F(ImageFontFixture, TruncatedAndCorruptDescriptionsFailWithAMessageAndDrawSafely) {
    std::string error;
    ASSERT_TRUE(FontSheet::Write(dir.Path(), "Tiny", &error)) << error;
    const std::string good = FontSheet::Description("Tiny.png");
    std::vector<std::string> variants;
    // The variants are prefixes of the valid description at every 9 characters, then copies with
    // one character in every 17 replaced by a syntax character, a newline or the byte 0xFF.
    for (size_t length = 0; length < good.size(); length += 9) variants.push_back(good.substr(0, length));
    for (size_t at = 0; at < good.size(); at += 17) {
        for (char replacement : {'(', ')', '\'', '"', ';', '\\', '#', '\n', char(0xFF)}) {
            std::string corrupt = good;
            corrupt[at] = replacement;
            variants.push_back(corrupt);
        }
    }
    for (const std::string& text : variants) {
        RecordingApp recorder;
        ImageFont font(&recorder, dir.Write("Tiny.txt", text));
        // Only a file that cannot be read fails without telling the user.
        EXPECT_TRUE(font.mFontData->mLoaded || !recorder.mErrors.empty()) << text;
        MemoryImage image = BlackImage(32, 8);
        Graphics g(&image);
        int width = 0;
        font.DrawStringMeasured(&g, 0, 6, "AV 12:", Color::White, Rect(), nullptr, &width);
        // Even a broken font must report a drawn width equal to its measured width.
        EXPECT_EQ(width, font.StringWidth("AV 12:"));
        // The check word just past the pixels must still hold MEMORYCHECK_ID, which shows that no
        // glyph of a broken font was written beyond the image.
        EXPECT_EQ(image.GetBits()[image.PixelCount()], MEMORYCHECK_ID);
    }
}

TEST_F(ImageFontFixture, CopiesDrawOnTwoThreadsAtOnceThroughTheSharedRecords) {
    std::string error;
    ASSERT_TRUE(FontSheet::Write(dir.Path(), "Tiny", &error)) << error;
    ImageFont font(&app, dir.File("Tiny.txt"));
    auto draw = [](ImageFont& drawing, const std::string& text) {
        MemoryImage image = BlackImage(48, 8);
        Graphics g(&image);
        drawing.DrawString(&g, 0, 6, text, Color::White, Rect());
        return std::vector<uint32_t>(image.GetBits(), image.GetBits() + image.PixelCount());
    };
    // The reference pixels come from the original font drawing alone, before any copy exists.
    const std::vector<uint32_t> wantOne = draw(font, "AV 12:");
    const std::vector<uint32_t> wantTwo = draw(font, "HI THERE!");
    std::unique_ptr<Font> first(font.Duplicate());
    std::unique_ptr<Font> second(font.Duplicate());
    // Each thread adds only to its own slot, and both threads are joined before the counts are
    // read.
    int mismatches[2] = {0, 0};
    std::thread one([&] {
        for (int i = 0; i < 100; ++i) mismatches[0] += draw(static_cast<ImageFont&>(*first), "AV 12:") != wantOne;
    });
    std::thread two([&] {
        for (int i = 0; i < 100; ++i) mismatches[1] += draw(static_cast<ImageFont&>(*second), "HI THERE!") != wantTwo;
    });
    one.join();
    two.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}
