// System fonts on a pinned font file: metrics at 96 dots per inch, measuring, and the
// memory path's coverage from two renderings, with shadow and simulated bold passes.
#include <gtest/gtest.h>

#include <string>

#include "framework/display/SysFont.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/Gdi.h"
#include "platform/SystemInfo.h"
#include "platform/freetype/SystemFont.h"

using namespace Orvo;

namespace {

constexpr const char* PINNED_FACE = "Pinned Sys Sans";
constexpr uint32_t GREY = 0xFF808080;

struct SysFontFixture : ::testing::Test {
    SysFontFixture() {
        platform::PinSystemFontFile(PINNED_FACE, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    }
    ~SysFontFixture() override { platform::PinSystemFontFile(PINNED_FACE, ""); }

    // Draws text at (4, 30) on a grey 60 x 40 image and returns it.
    static void Draw(SysFont& font, MemoryImage& image, const std::string& text, const Color& color) {
        image.Create(60, 40);
        std::fill(image.GetBits(), image.GetBits() + image.PixelCount(), GREY);
        image.BitsChanged();
        Graphics g(&image);
        g.ResetClipRect();
        font.DrawString(&g, 4, 30, text, color, Rect(0, 0, 60, 40));
    }
    // The columns holding a pixel other than the grey background.
    static std::pair<int, int> ChangedColumns(MemoryImage& image) {
        int first = 60;
        int last = -1;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                if (image.GetBits()[y * 60 + x] == GREY) continue;
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        return {first, last};
    }
};

}  // namespace

TEST(SysFontCoverageTest, TwoBackgroundsGiveColourAndCoverage) {
    struct Case { uint32_t onWhite, onBlack, want; } cases[] = {
        {0x00102030, 0x00102030, 0xFF102030},  // fully covered: opaque text colour
        {0x00FFFFFF, 0x00000000, 0x00000000},  // untouched background
        {0x00808080, 0x00000000, 0x7F000000},  // black text half covered
        {0x00FF8080, 0x00800000, 0x7FFF0000},  // red text half covered
        {0x00FF8080, 0x00000000, 0x00000000},  // the red channel has no divisor: 0, not a fault
    };
    for (const auto& c : cases) EXPECT_EQ(CoverageFromBackgrounds(c.onWhite, c.onBlack), c.want) << std::hex << c.onWhite;
}

TEST_F(SysFontFixture, MetricsWidthsAndEmptyText) {
    SysFont font(PINNED_FACE, 12);  // 16 pixels an em at 96 dots per inch
    EXPECT_EQ(font.GetAscent(), 15);
    EXPECT_EQ(font.GetHeight(), 19);
    EXPECT_EQ(font.GetDescent(), 4);
    EXPECT_EQ(font.GetLineSpacing(), 19);
    EXPECT_EQ(font.StringWidth(""), 0);
    EXPECT_EQ(font.StringWidth("ab"), font.CharWidth('a') + font.CharWidth('b'));
    for (char prev : {'\0', 'A', 'T', 'V'}) EXPECT_EQ(font.CharWidthKern('o', prev), font.CharWidth('o'));

    MemoryImage image;
    Draw(font, image, "", Color::White);
    EXPECT_EQ(ChangedColumns(image).second, -1);
    Graphics nowhere;
    font.DrawString(&nowhere, 0, 0, "abc", Color::White, Rect(0, 0, 10, 10));

    // A baseline at the far end of the coordinates draws nothing and overflows nothing.
    Draw(font, image, "", Color::White);
    Graphics g(&image);
    for (int far : {INT32_MIN, INT32_MIN + 3, INT32_MAX}) font.DrawString(&g, far, far, "ab", Color::White, Rect());
    EXPECT_EQ(ChangedColumns(image).second, -1);
}

int RequestedHeight(const SysFont& font) {
    win32::LOGFONTA logFont{};
    win32::GetObjectA(font.mHFont, sizeof(logFont), &logFont);
    return logFont.lfHeight;
}

// The font made for the display sizes its points by the display's resolution (96 where
// it cannot be read, which the platform tests show); the plain one always by 96.
TEST_F(SysFontFixture, DisplayFontsSizeByTheDisplayResolution) {
    struct Case {
        int dpi, points, height;
    } cases[] = {{96, 12, -16}, {144, 12, -24}, {120, 10, -17}, {72, 9, -9}};
    for (const Case& c : cases) {
        win32::SetDisplayDpiForTesting(c.dpi);
        SysFont display(nullptr, PINNED_FACE, c.points, 0, false, false, false);
        SysFont fixed(PINNED_FACE, c.points);
        win32::SetDisplayDpiForTesting(0);
        EXPECT_EQ(RequestedHeight(display), c.height) << c.dpi;
        EXPECT_EQ(RequestedHeight(fixed), -win32::MulDiv(c.points, 96, 72)) << c.dpi;
        if (c.dpi == 144) {
            EXPECT_GT(display.GetHeight(), fixed.GetHeight() * 14 / 10) << "the text itself is larger";
            EXPECT_GT(display.StringWidth("Hello"), fixed.StringWidth("Hello") * 14 / 10);
        }
    }
}

TEST_F(SysFontFixture, MemoryPathBlendsCoverageBelowTheAscent) {
    SysFont font(PINNED_FACE, 12);
    MemoryImage image;
    Draw(font, image, "Hl", Color(255, 0, 0));
    const int width = font.StringWidth("Hl");
    int fullRed = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            const uint32_t pixel = image.GetBits()[y * 60 + x];
            const bool inside = x >= 4 && x < 4 + width && y >= 30 - 15 && y < 30 - 15 + 19;
            if (!inside) {
                EXPECT_EQ(pixel, GREY) << x << "," << y;
            }
            // Red over grey: red rises, green and blue fall together, alpha stays.
            EXPECT_EQ(pixel >> 24, 0xFFu);
            EXPECT_EQ(pixel >> 8 & 0xFF, pixel & 0xFF) << x << "," << y;
            EXPECT_GE(pixel >> 16 & 0xFF, 0x80u);
            fullRed += pixel == 0xFFFF0000;
        }
    }
    EXPECT_GT(fullRed, 20);
}

TEST_F(SysFontFixture, ShadowAndSimulatedBoldPasses) {
    SysFont plain(PINNED_FACE, 12);
    MemoryImage plainImage;
    Draw(plain, plainImage, "l ", Color::White);
    const auto plainColumns = ChangedColumns(plainImage);
    for (size_t i = 0; i < plainImage.PixelCount(); ++i) EXPECT_GE(plainImage.GetBits()[i] & 0xFF, 0x80u);

    SysFont styled(PINNED_FACE, 12);
    styled.mDrawShadow = true;
    styled.mSimulateBold = true;
    MemoryImage styledImage;
    Draw(styled, styledImage, "l ", Color::White);  // the space leaves room for the passes
    const auto styledColumns = ChangedColumns(styledImage);
    EXPECT_EQ(styledColumns.first, plainColumns.first);
    EXPECT_EQ(styledColumns.second, plainColumns.second + 2);  // bold shadow at +2
    int dark = 0;
    for (size_t i = 0; i < styledImage.PixelCount(); ++i) dark += (styledImage.GetBits()[i] & 0xFF) < 0x80;
    EXPECT_GT(dark, 5);

    std::unique_ptr<Font> copy(styled.Duplicate());
    MemoryImage copyImage;
    Draw(static_cast<SysFont&>(*copy), copyImage, "l ", Color::White);
    EXPECT_EQ(copy->GetHeight(), 19);
    for (size_t i = 0; i < copyImage.PixelCount(); ++i) {
        ASSERT_EQ(copyImage.GetBits()[i], plainImage.GetBits()[i]) << "the copy has no shadow or bold";
    }
}

TEST_F(SysFontFixture, ImageFontOfAllCharactersMeasuresAndDrawsLikeTheSystemFont) {
    SysFont font(PINNED_FACE, 12);
    std::unique_ptr<ImageFont> bitmap(font.CreateImageFont());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetHeight(), font.GetHeight());
    EXPECT_EQ(bitmap->GetAscent(), font.GetAscent());
    for (const char* text : {"a", "Hello", "W!"}) EXPECT_EQ(bitmap->StringWidth(text), font.StringWidth(text)) << text;
    const FontLayer& layer = bitmap->mFontData->mLayerList.front();
    const int cell = 2 * font.CharWidth('W');
    EXPECT_EQ(layer.mCharData[uint8_t('a')].mImageRect, Rect('a' * cell, 0, cell, 2 * font.GetHeight()));
    EXPECT_EQ(layer.mCharData[uint8_t('a')].mOffset, Point(-(cell / 4), -(font.GetHeight() / 2)));

    // The same text from both fonts covers the same pixels.
    MemoryImage fromSystem;
    MemoryImage fromBitmap;
    Draw(font, fromSystem, "l", Color::White);
    fromBitmap.Create(60, 40);
    std::fill(fromBitmap.GetBits(), fromBitmap.GetBits() + fromBitmap.PixelCount(), GREY);
    fromBitmap.BitsChanged();
    Graphics g(&fromBitmap);
    bitmap->DrawString(&g, 4, 30, "l", Color::White, Rect(0, 0, 60, 40));
    EXPECT_EQ(ChangedColumns(fromBitmap), ChangedColumns(fromSystem));
}
