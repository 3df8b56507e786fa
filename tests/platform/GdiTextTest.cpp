// The GDI text stand-in: font matching and fallback, metrics of a pinned font file,
// measuring, and text coverage blended into 32-bit DIBs and 16-bit pixel memory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/freetype/SystemFont.h"
#include "tests/support/TempDir.h"

using namespace win32;

namespace {

// The metric and underline numbers worked out in the tests below come from this file's tables.
constexpr const char* PINNED_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* PINNED_FACE = "Pinned Test Sans";

// Each test gets the face pinned to PINNED_FILE and a 16-pixel font selected into a fresh memory
// DC.
struct PinnedFont : ::testing::Test {
    PinnedFont() {
        platform::PinSystemFontFile(PINNED_FACE, PINNED_FILE);
        // A negative height asks for a 16-pixel em rather than a 16-pixel cell, which is what the
        // metrics test scales from.
        font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, PINNED_FACE);
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, font);
    }
    ~PinnedFont() override {
        // The DC is deleted first, so the font is no longer selected in it when it is deleted.
        DeleteDC(dc);
        DeleteObject(font);
        platform::PinSystemFontFile(PINNED_FACE, "");
    }
    int Width(const char* text) {
        RECT rect{0, 0, 0, 0};
        // DT_CALCRECT only measures; starting from an empty rectangle at 0, right ends at the
        // text's width.
        DrawTextExA(dc, text, -1, &rect, DT_CALCRECT | DT_SINGLELINE, nullptr);
        return rect.right;
    }
    HFONT font;
    HDC dc;
};

bool FileExists(const std::string& path) {
    // Only an existing regular file counts; a folder path fails.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

TEST(GdiTest, MulDivRoundsHalfAwayFromZero) {
    struct Case { int number, numerator, denominator, want; } cases[] = {
        {12, 96, 72, 16}, {9, 96, 72, 12}, {1, 1, 2, 1}, {-1, 1, 2, -1}, {5, -3, 2, -8}, {7, 1, 0, -1},
        {INT32_MAX, 4, 2, -1},
    };
    // Each case is number * numerator / denominator rounded half away from zero: 12 * 96 / 72 =
    // 16, 1 * 1 / 2 = 0.5 gives 1, 5 * -3 / 2 = -7.5 gives -8; a zero denominator and a quotient
    // above INT32_MAX, as INT32_MAX * 4 / 2, both give -1.
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.want) << c.number;
}

TEST(GdiTest, NarrowBytesAreWindows1252) {
    struct Case { uint8_t byte; uint32_t codePoint; } cases[] = {
        {'A', 'A'}, {0x80, 0x20AC}, {0x81, 0x81}, {0x92, 0x2019}, {0x9F, 0x0178}, {0xA0, 0xA0}, {0xE9, 0xE9},
    };
    // Bytes below 0x80 and from 0xA0 up keep their value; the 0x80 to 0x9F block maps to
    // Windows-1252 characters such as the euro sign U+20AC for 0x80, and an unassigned byte such
    // as 0x81 passes through.
    for (const Case& c : cases) EXPECT_EQ(platform::CodePointFromWindows1252(c.byte), c.codePoint) << int(c.byte);
}

TEST(GdiTest, MissingFamiliesFallBackToAnInstalledFile) {
    for (const char* face : {"Arial Unicode MS", "Tahoma", "Arial"}) {
        int index = -1;
        // Each face must resolve to an existing regular file and a non-negative face index within
        // it.
        const std::string path = platform::FindSystemFontFile(face, FW_NORMAL, false, &index);
        EXPECT_TRUE(FileExists(path)) << face << " -> " << path;
        EXPECT_GE(index, 0);
    }
}

TEST_F(PinnedFont, MetricsComeFromTheWindowsAscentAndDescent) {
    // The file's em is 2048 units, its Windows ascent 1901 and descent 483: at 16 pixels
    // an em, 14.85 and 3.77 pixels.
    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    // tmAscent and tmDescent are the rounded pixel values, 14.85 to 15 and 3.77 to 4, and tmHeight
    // is their sum, 19.
    EXPECT_EQ(metrics.tmAscent, 15);
    EXPECT_EQ(metrics.tmDescent, 4);
    EXPECT_EQ(metrics.tmHeight, 19);
    EXPECT_EQ(metrics.tmWeight, FW_NORMAL);

    LOGFONTA logFont{};
    // The call returns the bytes it copied, the whole 60-byte LOGFONTA.
    ASSERT_EQ(GetObjectA(font, sizeof(logFont), &logFont), 60);
    EXPECT_EQ(logFont.lfHeight, -16);
    EXPECT_STREQ(logFont.lfFaceName, PINNED_FACE);
    // A font rebuilt from the copied LOGFONTA, on another DC, gives the same 19-pixel height.
    HFONT copy = CreateFontIndirectA(&logFont);
    HDC other = GetDC(nullptr);
    SelectObject(other, copy);
    TEXTMETRICA copyMetrics{};
    ASSERT_TRUE(GetTextMetricsA(other, &copyMetrics));
    EXPECT_EQ(copyMetrics.tmHeight, 19);
    ReleaseDC(nullptr, other);
    DeleteObject(copy);
    // A zero-size buffer, or a handle that names no object, yields 0.
    EXPECT_EQ(GetObjectA(font, 0, &logFont), 0);
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(uintptr_t(0x7777)), 60, &logFont), 0);
}

TEST_F(PinnedFont, MeasuringAddsRoundedAdvancesAndBreaksLines) {
    // Widths are sums of whole-pixel advances, so a string measures exactly the sum of its
    // letters' widths.
    EXPECT_EQ(Width(""), 0);
    const int a = Width("a");
    const int b = Width("b");
    EXPECT_GT(a, 0);
    EXPECT_EQ(Width("ab"), a + b);
    EXPECT_EQ(Width("abab"), 2 * (a + b));
    RECT rect{5, 7, 5, 7};
    // Without DT_SINGLELINE the CR LF splits the text into two lines of 19 pixels, so 38 is
    // returned, left and top stay put, and right grows by the wider line, abab.
    EXPECT_EQ(DrawTextExA(dc, "a\r\nabab", -1, &rect, DT_CALCRECT | DT_NOPREFIX, nullptr), 38);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.right, 5 + 2 * (a + b));
    EXPECT_EQ(rect.bottom, 7 + 38);
}

TEST_F(PinnedFont, TextBlendsIntoDibsWithinItsCellAndTheClip) {
    struct Case { const char* name; int height; bool clip; } cases[] = {
        {"top-down", -40, false}, {"bottom-up", 40, false}, {"clipped", -40, true},
    };
    for (const Case& c : cases) {
        BITMAPINFO info{};
        // Width 60, height 40 either way: a negative height makes a top-down DIB, a positive one a
        // bottom-up DIB.
        info.bmiHeader = BITMAPINFOHEADER{40, 60, c.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr) << c.name;
        auto* pixels = static_cast<uint32_t*>(bits);
        HGDIOBJ previous = SelectObject(dc, bitmap);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 0, 0));
        // Clipping to x < 14 cuts the text short of its natural right edge.
        if (c.clip) IntersectClipRect(dc, 0, 0, 14, 60);
        ASSERT_TRUE(TextOutA(dc, 10, 3, "Hl", 2));
        const int right = c.clip ? 14 : 10 + Width("Hl");
        int full = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                const int row = c.height > 0 ? 39 - y : y;  // bottom-up rows start at the bottom
                const uint32_t pixel = pixels[row * 60 + x];
                // The text cell runs from x = 10 to its measured or clipped right and from y = 3
                // down 19 rows, the font's height; nothing outside it may change.
                const bool inside = x >= 10 && x < right && y >= 3 && y < 3 + 19;
                if (!inside) {
                    EXPECT_EQ(pixel, 0u) << c.name << " " << x << "," << y;
                }
                // In a 32-bit BI_RGB pixel read as uint32, red is bits 16 to 23, so masking them
                // off must leave 0: coverage only scales red and alpha stays 0.
                EXPECT_EQ(pixel & 0xFF00FFFF, 0u) << c.name << " only red, alpha left 0";
                // 0x00FF0000 is red at full coverage.
                full += pixel == 0x00FF0000;
            }
        }
        EXPECT_GT(full, 10) << c.name << ": the stems are fully covered";
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        // The DC is rebuilt for the next case so the clip and the selected bitmap do not carry
        // over, and the fixture still has a DC to delete.
        DeleteDC(dc);
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, font);
    }
}

TEST_F(PinnedFont, OpaqueModeFillsTheCellAndStockBrushesFill) {
    std::vector<uint16_t> pixels(30 * 30, 0x1234);
    // 30 by 30 pixels of 16 bits, 60 bytes a row, with 5-6-5 masks; every pixel starts at 0x1234
    // so any write shows.
    HDC surface = platform::CreatePixelMemoryDC(pixels.data(), 30, 30, 60, 16, 0xF800, 0x07E0, 0x001F);
    ASSERT_NE(surface, nullptr);
    SelectObject(surface, font);
    SetBkColor(surface, RGB(0, 0, 255));
    const int space = Width(" ");
    // The background mode defaults to opaque, so a space paints only its cell, space wide and 19
    // rows tall, in the background blue, which packs to 0x001F in 5-6-5.
    ASSERT_TRUE(TextOutA(surface, 2, 4, " ", 1));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool cell = x >= 2 && x < 2 + space && y >= 4 && y < 4 + 19;
            EXPECT_EQ(pixels[size_t(y * 30 + x)], cell ? 0x001F : 0x1234) << x << "," << y;
        }
    }
    const RECT all{0, 0, 30, 30};
    FillRect(surface, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // White fills the bits of every channel: 0xFFFF.
    EXPECT_EQ(pixels[0], 0xFFFF);
    SetBkMode(surface, TRANSPARENT);
    SetTextColor(surface, RGB(0, 0, 0));
    TextOutA(surface, 0, 0, "H", 1);
    int black = 0;
    for (uint16_t pixel : pixels) black += pixel == 0;
    EXPECT_GT(black, 5);
    DeleteDC(surface);

    // A 40-byte row cannot hold 30 pixels of 2 bytes, and 24 bits per pixel with these masks is
    // refused; both give null.
    EXPECT_EQ(platform::CreatePixelMemoryDC(pixels.data(), 30, 30, 40, 16, 0xF800, 0x07E0, 0x001F), nullptr);
    EXPECT_EQ(platform::CreatePixelMemoryDC(pixels.data(), 30, 30, 60, 24, 0xF800, 0x07E0, 0x001F), nullptr);
}

TEST(GdiTest, BadDibRequestsAndUnknownHandlesFail) {
    BITMAPINFO info{};
    // A zero width is refused, and the out pointer, preset to a non-null value, is set back to
    // null.
    info.bmiHeader = BITMAPINFOHEADER{40, 0, -10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    // A 2^20 by 2^20 bitmap at 4 bytes a pixel needs 2^42 bytes and must be refused.
    info.bmiHeader.biWidth = 1 << 20;
    info.bmiHeader.biHeight = 1 << 20;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // 24 bits per pixel is refused as well.
    info.bmiHeader = BITMAPINFOHEADER{40, 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);

    // The index has no DC behind it in this test, so each DC call below must fail on it.
    HDC unknown = HandleFromIndex<HDC>(0x55555);
    EXPECT_FALSE(TextOutA(unknown, 0, 0, "a", 1));
    EXPECT_EQ(SelectObject(unknown, GetStockObject(WHITE_BRUSH)), nullptr);
    TEXTMETRICA metrics{};
    EXPECT_FALSE(GetTextMetricsA(unknown, &metrics));
    EXPECT_FALSE(DeleteDC(unknown));
}

TEST_F(PinnedFont, UnderlineRunsUnderTheWholeTextAndFarPositionsDrawNothing) {
    // The seventh argument turns underline on.
    HFONT underlined = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 1, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   ANTIALIASED_QUALITY, DEFAULT_PITCH, PINNED_FACE);
    std::vector<uint16_t> pixels(40 * 30, 0);
    HDC surface = platform::CreatePixelMemoryDC(pixels.data(), 40, 30, 80, 16, 0xF800, 0x07E0, 0x001F);
    SelectObject(surface, underlined);
    SetBkMode(surface, TRANSPARENT);
    SetTextColor(surface, RGB(255, 255, 255));
    // Drawn from x = -3, so the first three columns of text fall off the left edge.
    ASSERT_TRUE(TextOutA(surface, -3, 2, "ab", 2));
    // The file's underline lies 175 units below the baseline, 90 thick: one row at 16 pixels.
    const int row = 2 + 15 + 1;
    const int end = -3 + Width("ab");
    // The underline covers each column from 0 up to the text's end, -3 plus its width, and nothing
    // beyond.
    for (int x = 0; x < 40; ++x) EXPECT_EQ(pixels[size_t(row * 40 + x)], x < end ? 0xFFFF : 0) << x;

    const std::vector<uint16_t> before = pixels;
    // Positions near INT32_MAX and INT32_MIN must be accepted without drawing anything, in
    // transparent and opaque modes alike; the pixels are compared with the copy afterwards.
    for (int far : {INT32_MAX - 5, INT32_MIN + 5}) {
        EXPECT_TRUE(TextOutA(surface, far, far, "abc", 3));
        EXPECT_TRUE(TextOutA(surface, far, 0, "abc", 3));
        SetBkMode(surface, OPAQUE);
        EXPECT_TRUE(TextOutA(surface, far, far, "abc", 3));
        SetBkMode(surface, TRANSPARENT);
    }
    EXPECT_EQ(pixels, before);
    DeleteDC(surface);
    DeleteObject(underlined);
}

TEST(GdiTest, TruncatedAndCorruptFontFilesGiveAFontThatDrawsNothing) {
    std::ifstream in(PINNED_FILE, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(good.size(), 4096u);
    std::string scrambled = good;
    // Every seventh byte from offset 12 is flipped, leaving the first 12 bytes, the part kept in
    // header.ttf, intact.
    for (size_t i = 12; i < scrambled.size(); i += 7) scrambled[i] = char(scrambled[i] ^ 0x5A);
    TempDir dir;
    // Empty, cut at several lengths, scrambled, plain text and a folder: each is pinned in turn as
    // the face's file.
    const std::string files[] = {
        dir.Write("empty.ttf", ""),
        dir.Write("header.ttf", good.substr(0, 12)),
        dir.Write("tables.ttf", good.substr(0, 1024)),
        dir.Write("half.ttf", good.substr(0, good.size() / 2)),
        dir.Write("scrambled.ttf", scrambled),
        dir.Write("text.ttf", "not a font at all"),
        dir.Path(),
    };
    for (const std::string& file : files) {
        platform::PinSystemFontFile(PINNED_FACE, file);
        HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 1, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 ANTIALIASED_QUALITY, DEFAULT_PITCH, PINNED_FACE);
        // A font handle is still created for a file that cannot be read as a font.
        ASSERT_NE(font, nullptr) << file;
        std::vector<uint32_t> pixels(32 * 24, 0x00808080);
        // A 32-bit pixel surface filled with one value, so any drawing would show.
        HDC dc = platform::CreatePixelMemoryDC(pixels.data(), 32, 24, 32 * 4, 32, 0xFF0000, 0xFF00, 0xFF);
        SelectObject(dc, font);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        TEXTMETRICA metrics{};
        EXPECT_TRUE(GetTextMetricsA(dc, &metrics)) << file;
        RECT rect{0, 0, 0, 0};
        DrawTextExA(dc, "Hello", 5, &rect, DT_CALCRECT | DT_SINGLELINE, nullptr);
        EXPECT_TRUE(TextOutA(dc, 2, 2, "Hello", 5)) << file;
        // Such a file yields no SystemFont, zero height and zero width, and TextOutA still reports
        // success while changing no pixel.
        EXPECT_EQ(platform::SystemFont::Create(platform::SystemFontRequest{PINNED_FACE, 16}), nullptr) << file;
        EXPECT_EQ(metrics.tmHeight, 0) << file;
        EXPECT_EQ(rect.right, 0) << file;
        EXPECT_EQ(pixels, std::vector<uint32_t>(32 * 24, 0x00808080)) << file;
        DeleteDC(dc);
        DeleteObject(font);
    }
    platform::PinSystemFontFile(PINNED_FACE, "");
}

TEST(GdiTest, WidthsOfVeryLongTextsStopAtTheLargestInt) {
    platform::PinSystemFontFile(PINNED_FACE, PINNED_FILE);
    // At 2048 pixels an em the advance of W exceeds 1000 pixels, so relatively few characters pass
    // INT32_MAX.
    auto font = platform::SystemFont::Create(platform::SystemFontRequest{PINNED_FACE, 2048});
    ASSERT_NE(font, nullptr);
    const std::string one(1, 'W');
    const int advance = font->TextWidth(one.data(), 1);
    ASSERT_GT(advance, 1000);
    // floor(INT32_MAX / advance) + 2 characters add up to more than INT32_MAX; with an advance of
    // 2000 that is 1073743 characters, 2147486000 pixels in all, and the width stops at INT32_MAX.
    const std::string text(size_t(INT32_MAX / advance) + 2, 'W');
    EXPECT_EQ(font->TextWidth(text.data(), text.size()), INT32_MAX);
    // Three characters stay far below the limit, so their width is the exact sum.
    EXPECT_EQ(font->TextWidth(text.data(), 3), 3 * advance);
    platform::PinSystemFontFile(PINNED_FACE, "");
}
