// Text through Graphics: plain strings, caret colour codes, justification and wrapping,
// checked on the calls a recording monospace font receives.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/FakeMonoFont.h"

using namespace Orvo;

namespace {

struct TextFixture : ::testing::Test {
    TextFixture() : graphics(&image) {
        image.Create(200, 200);
        graphics.ResetClipRect();
        graphics.SetFont(&font);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& call : font.mCalls) texts.push_back(call.text);
        return texts;
    }
    MemoryImage image;
    FakeMonoFont font;  // 8 pixels a character, ascent 10, height 14, line spacing 16
    Graphics graphics;
};

}  // namespace

TEST_F(TextFixture, DrawStringHandsTheFontItsStateAndNoFontDrawsNothing) {
    graphics.SetColor(Color(1, 2, 3));
    graphics.Translate(5, 6);
    graphics.DrawString("hi", 10, 20);
    ASSERT_EQ(font.mCalls.size(), 1u);
    EXPECT_EQ(font.mCalls[0].x, 10);
    EXPECT_EQ(font.mCalls[0].y, 20);
    EXPECT_EQ(font.mCalls[0].transX, 5.0f);
    EXPECT_EQ(font.mCalls[0].color, Color(1, 2, 3));
    EXPECT_EQ(font.mCalls[0].clip, Rect(0, 0, 200, 200));
    EXPECT_EQ(graphics.GetStringWidth("abc"), 24);

    graphics.SetFont(nullptr);
    graphics.DrawString("hi", 0, 0);
    EXPECT_EQ(graphics.GetStringWidth("abc"), 0);
    EXPECT_EQ(graphics.DrawCodedString("abc", 0, 0), 0);
    int maxWidth = -5;
    EXPECT_EQ(graphics.DrawWrappedText(Rect(0, 0, 50, 0), "a b c", -1, JUSTIFY_LEFT, &maxWidth), 0);
    EXPECT_EQ(maxWidth, 0);
    EXPECT_EQ(graphics.GetWrappedTextHeight(50, "a b"), 0);
    EXPECT_EQ(font.mCalls.size(), 1u);
}

TEST_F(TextFixture, ColourCodesSwitchColourAndTakeNoWidth) {
    graphics.SetColor(Color(10, 20, 30, 200));
    const int width = graphics.DrawCodedString("^FF0000^red ^oldclr^old", 4, 50);
    ASSERT_EQ(Texts(), (std::vector<std::string>{"red ", "old"}));
    EXPECT_EQ(font.mCalls[0].x, 4);
    EXPECT_EQ(font.mCalls[0].color, Color(255, 0, 0, 200));  // the current alpha stays
    EXPECT_EQ(font.mCalls[1].x, 4 + 32);
    EXPECT_EQ(font.mCalls[1].color, Color(10, 20, 30, 200));
    EXPECT_EQ(width, 56);
    // The last code's colour stays set after the call.
    EXPECT_EQ(graphics.GetColor(), Color(10, 20, 30, 200));
}

TEST_F(TextFixture, CodedStringEdgeCases) {
    struct Case { const char* text; std::vector<std::string> drawn; int width; Color colour; } cases[] = {
        {"a^^b", {"a^b"}, 24, Color::Black},                     // two carets are one literal caret
        {"ab^12345", {"ab"}, 16, Color::Black},                  // too short a code ends the walk
        {"ab^1234567c", {"ab", "c"}, 24, Color(0x12, 0x34, 0x56)},
        {"^aBcDeF^x", {"x"}, 8, Color(0xAB, 0xCD, 0xEF)},        // lower and upper case hex
        {"^zz00g0^x", {"x"}, 8, Color(0, 0, 0)},                 // other characters read as 0
        {"^oldxxx^x", {"x"}, 8, Color(0, 0, 0)},                 // an o-word that is not oldclr: black
    };
    for (const Case& c : cases) {
        font.mCalls.clear();
        graphics.SetColor(Color(9, 9, 9));
        EXPECT_EQ(graphics.DrawCodedString(c.text, 0, 0), c.width) << c.text;
        EXPECT_EQ(Texts(), c.drawn) << c.text;
        if (!font.mCalls.empty() && std::string(c.text).find('^') == 0) {
            EXPECT_EQ(font.mCalls.back().color, c.colour) << c.text;
        }
    }
    // With colour codes off every caret is text.
    font.mCalls.clear();
    graphics.mColorCodesEnabled = false;
    EXPECT_EQ(graphics.DrawCodedString("^FF0000^x", 0, 0), 72);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"^FF0000^x"}));
}

TEST_F(TextFixture, JustificationMovesTheStart) {
    struct Case { int justification; int wantX; } cases[] = {
        {JUSTIFY_CENTER, 30}, {JUSTIFY_RIGHT, 60}, {JUSTIFY_LEFT, 0}, {7, 0},
    };
    for (const Case& c : cases) {
        font.mCalls.clear();
        graphics.SetColor(Color::Black);
        // Five characters, 40 pixels; the colour code takes no width.
        graphics.DrawCodedString("ab^00FF00^cde", 0, 0, 100, c.justification, true, 0, -1, -1);
        ASSERT_EQ(font.mCalls.size(), 2u);
        EXPECT_EQ(font.mCalls[0].x, c.wantX) << c.justification;
        EXPECT_EQ(font.mCalls[0].color, Color::Black) << "measuring must not change the colour";
    }
    // Offset and length pick a part of the text.
    font.mCalls.clear();
    EXPECT_EQ(graphics.DrawCodedString("hello world", 0, 0, -1, JUSTIFY_LEFT, false, 6, 3, -1), 24);
    EXPECT_TRUE(font.mCalls.empty());
}

TEST_F(TextFixture, WrappedTextBreaksLines) {
    struct Line { std::string text; int x; int y; };
    struct Case { const char* text; int width; std::vector<Line> lines; int height; int maxWidth; } cases[] = {
        // Breaks at the last blank, skipping further blanks.
        {"aaa bbb  ccc", 60, {{"aaa bbb", 0, 10}, {"ccc", 0, 26}}, 10 + 16 + 4 + 16 - 16 + 0, 56},
        // A newline always breaks, and a blank line stays a line.
        {"ab\n\ncd", 100, {{"ab", 0, 10}, {"", 0, 26}, {"cd", 0, 42}}, 4 + 42 + 16 - 16, 16},
        // A word wider than the rectangle is broken inside the word.
        {"abcdefghij", 32, {{"abcd", 0, 10}, {"efgh", 0, 26}, {"ij", 0, 42}}, 4 + 42, 32},
        // Narrower than one character: one character per line.
        {"abc", 3, {{"a", 0, 10}, {"b", 0, 26}, {"c", 0, 42}}, 4 + 42, 8},
        // A trailing newline adds an empty last line.
        {"ab\n", 100, {{"ab", 0, 10}}, 4 + 26, 16},
        // A newline still breaks at the widest wrap width there is.
        {"ab\ncd", INT_MAX, {{"ab", 0, 10}, {"cd", 0, 26}}, 4 + 26, 16},
    };
    for (const Case& c : cases) {
        font.mCalls.clear();
        int maxWidth = -1;
        const int height = graphics.DrawWrappedText(Rect(0, 0, c.width, 0), c.text, -1, JUSTIFY_LEFT, &maxWidth);
        std::vector<Line> drawn;
        for (const auto& call : font.mCalls) drawn.push_back({call.text, call.x, call.y});
        std::vector<Line> want;
        for (const Line& line : c.lines) {
            if (!line.text.empty()) want.push_back(line);
        }
        ASSERT_EQ(drawn.size(), want.size()) << c.text;
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(drawn[k].text, want[k].text) << c.text;
            EXPECT_EQ(drawn[k].x, want[k].x) << c.text;
            EXPECT_EQ(drawn[k].y, want[k].y) << c.text;
        }
        EXPECT_EQ(height, c.height) << c.text;
        EXPECT_EQ(maxWidth, c.maxWidth) << c.text;
    }
}

TEST_F(TextFixture, WrappedTextHeightsAndLimits) {
    // Empty text: descent + (ascent - padding) - line spacing.
    FakeMonoFont padded(8, 10, 14, 2, 3);
    graphics.SetFont(&padded);
    EXPECT_EQ(graphics.GetWrappedTextHeight(100, ""), 4 + 7 - 16);
    EXPECT_TRUE(padded.mCalls.empty());
    int maxWidth = 0;
    EXPECT_EQ(graphics.GetWrappedTextHeight(40, "aaa bbb ccc", -1, &maxWidth), 4 + 7 + 32);
    EXPECT_EQ(maxWidth, 24);
    EXPECT_TRUE(padded.mCalls.empty()) << "measuring draws nothing";
    graphics.SetFont(&font);

    // Max chars cuts the text; last width is the width of the last line written.
    int lastWidth = 0;
    graphics.DrawWrappedText(Rect(0, 0, 40, 0), "aaa bbb ccc", 20, JUSTIFY_LEFT, nullptr, 6, &lastWidth);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"aaa", "bb"}));
    EXPECT_EQ(lastWidth, 16);
    EXPECT_EQ(font.mCalls[1].y, 30);

    // The first line starts at the given last width.
    font.mCalls.clear();
    lastWidth = 16;
    graphics.DrawWrappedText(Rect(2, 0, 40, 0), "ab cd", -1, JUSTIFY_LEFT, nullptr, -1, &lastWidth);
    ASSERT_EQ(Texts(), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(font.mCalls[0].x, 18);
    EXPECT_EQ(font.mCalls[1].x, 2);
}

TEST_F(TextFixture, WrappedColoursCarryAcrossLinesAndAreRestored) {
    graphics.SetColor(Color(1, 1, 1));
    graphics.DrawStringWrapped("^00FF00^green words here", 0, 10, 48);
    ASSERT_EQ(Texts(), (std::vector<std::string>{"green", "words", "here"}));
    for (const auto& call : font.mCalls) EXPECT_EQ(call.color, Color(0, 255, 0));
    EXPECT_EQ(font.mCalls[0].y, 10);  // y is the first baseline
    EXPECT_EQ(graphics.GetColor(), Color(1, 1, 1));

    // Lines outside the clip are not drawn, but their codes still act.
    font.mCalls.clear();
    graphics.SetClipRect(0, 20, 200, 16);
    graphics.DrawWrappedText(Rect(0, 0, 48, 0), "^FF0000^aaaa bbbb", -1, JUSTIFY_CENTER);
    ASSERT_EQ(Texts(), (std::vector<std::string>{"bbbb"}));
    EXPECT_EQ(font.mCalls[0].color, Color(255, 0, 0));
    EXPECT_EQ(font.mCalls[0].x, 8);  // centred in 48
}
