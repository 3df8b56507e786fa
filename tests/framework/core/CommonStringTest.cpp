// CommonStringTest.cpp - the text helpers: formatting, conversions, parsing, encodings.
#include <gtest/gtest.h>

#include "framework/core/Common.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

namespace {

// Routes the arguments through the va_list entry point, so FormatStringV gets the same checks as
// FormatString.
std::string FormatThroughList(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string first = FormatStringV(format, args);
    // The same list is used again: each attempt must work on its own copy.
    std::string second = FormatStringV(format, args);
    va_end(args);
    EXPECT_EQ(first, second);
    return first;
}

}  // namespace

TEST(CommonFormatTest, LengthsAroundTheBufferSizes) {
    // The lengths sit on either side of 160 and 320, plus 0 and exactly 1310720. Each length is
    // checked through the narrow, va_list and wide formatters.
    for (size_t length : {size_t(0), size_t(159), size_t(160), size_t(161), size_t(320), size_t(321),
                          size_t(100000), size_t(1310720)}) {
        std::string want(length, 'q');
        EXPECT_EQ(FormatString("%s", want.c_str()), want) << length;
        EXPECT_EQ(FormatThroughList("%s", want.c_str()), want) << length;
        std::wstring wideWant(length, L'q');
        EXPECT_EQ(FormatWString(L"%ls", wideWant.c_str()), wideWant) << length;
    }
}

TEST(CommonFormatTest, ArgumentsSurviveRetries) {
    std::string pad(300, '-');
    // The 300-character pad pushes the output past the smaller lengths above. The later %d, %s and
    // %.1f arguments must still be read in order after that.
    EXPECT_EQ(FormatThroughList("%s|%d|%s|%.1f", pad.c_str(), 42, "end", 2.5), pad + "|42|end|2.5");
    EXPECT_EQ(FormatWString(L"%ls=%d", std::wstring(200, L'w').c_str(), -7), std::wstring(200, L'w') + L"=-7");
}

TEST(CommonFormatTest, OutputBeyondTheLargestBufferIsCut) {
    // The 50 characters beyond 1310720 are dropped, and the result is exactly 1310720 characters
    // long.
    std::string huge(1310720 + 50, 'z');
    EXPECT_EQ(FormatString("%s", huge.c_str()), std::string(1310720, 'z'));
    std::wstring wideHuge(1310720 + 50, L'z');
    EXPECT_EQ(FormatWString(L"%ls", wideHuge.c_str()), std::wstring(1310720, L'z'));
}

TEST(CommonFormatTest, Thousands) {
    // Digits are grouped in threes from the right, with the sign in front. The smallest int, whose
    // magnitude fits no positive int, still prints all ten digits.
    struct Case { int value; const char* want; } cases[] = {
        {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"},
        {100000, "100,000"}, {2147483647, "2,147,483,647"},
        {-1234, "-1,234"}, {-2147483647 - 1, "-2,147,483,648"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatWithThousands(c.value), c.want) << c.value;
}

TEST(CommonConvertTest, NarrowAndWideAreLatin1) {
    std::string bytes;
    // Every byte value from 1 to 255 maps to the wide character with the same code, and back
    // again.
    for (int i = 1; i < 256; ++i) bytes += char(i);
    std::wstring wide = NarrowToWide(bytes);
    ASSERT_EQ(wide.size(), 255u);
    for (int i = 1; i < 256; ++i) EXPECT_EQ(int(wide[size_t(i - 1)]), i);
    EXPECT_EQ(WideToNarrow(wide), bytes);
    EXPECT_EQ(AppStringToWide("\xE9t\xE9"), L"\u00E9t\u00E9");
    EXPECT_EQ(WideToAppString(L"caf\u00E9"), "caf\xE9");
    EXPECT_EQ(ToAppString("abc"), "abc");
    EXPECT_EQ(FromAppString("abc"), "abc");
}

TEST(CommonConvertTest, CharactersAboveLatin1FailWithAnAssertion) {
    // Any character above 0xFF makes WideToNarrow return an empty string and raise exactly one
    // assertion with this text. That holds even when the character comes after 20000 plain ones.
    for (const std::wstring& text : {std::wstring(L"ok\u0100"), std::wstring(L"\u20AC"),
                                     std::wstring(20000, L'a') + L"\u4E00"}) {
        DebugCapture capture;
        EXPECT_EQ(WideToNarrow(text), "");
        ASSERT_EQ(capture.Assertions().size(), 1u);
        EXPECT_EQ(capture.Assertions()[0], "aRequiredLength != (size_t)-1");
    }
    DebugCapture capture;
    // The same length made only of 0xFF characters converts fully, with no assertion.
    EXPECT_EQ(WideToNarrow(std::wstring(20000, L'\u00FF')), std::string(20000, '\xFF'));
    EXPECT_TRUE(capture.Assertions().empty());
}

TEST(CommonCaseTest, CaseAndTrim) {
    // Only ASCII letters change case, so byte 0xE9 passes through unchanged.
    EXPECT_EQ(MakeUpper("aBz\xE9!"), "ABZ\xE9!");
    EXPECT_EQ(ToUpperCase("aBz\xE9!"), "ABZ\xE9!");
    EXPECT_EQ(MakeLower("AbZ1"), "abz1");
    EXPECT_EQ(ToLowerCase("AbZ1"), "abz1");
    EXPECT_EQ(MakeUpperW(L"abC"), L"ABC");
    EXPECT_EQ(ToUpperCaseW(L"abC"), L"ABC");
    EXPECT_EQ(MakeLowerW(L"ABc"), L"abc");
    EXPECT_EQ(ToLowerCaseW(L"ABc"), L"abc");

    struct Case { const char* text; const char* want; } cases[] = {
        {"", ""}, {"   ", ""}, {" \t a b \r\n", "a b"}, {"x", "x"}, {"\vx\f", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimWhitespace(c.text), c.want) << '"' << c.text << '"';
        EXPECT_EQ(TrimWhitespaceW(NarrowToWide(c.text)), NarrowToWide(c.want));
    }
}

TEST(CommonParseTest, Int) {
    // Accepts an optional "-" followed by decimal digits, or "0x"/"0X" followed by hex digits.
    // "0x" and "-" alone parse as 0. A plus sign, spaces, negative hex and stray characters all
    // fail. Every failure overwrites the value with 0. Results wrap at 32 bits, so 4294967297 =
    // 2^32 + 1 gives 1.
    struct Case { const char* text; bool ok; int want; } cases[] = {
        {"0x1F", true, 31},     {"0X1f", true, 31},   {"42", true, 42},     {"-7", true, -7},
        {"0x", true, 0},        {"-", true, 0},       {"0", true, 0},       {"007", true, 7},
        {"0xffffffff", true, -1}, {"4294967297", true, 1},  // 32-bit wrap
        {"-0x10", false, 0},    {"00x1", false, 0},   {"x10", false, 0},    {"+5", false, 0},
        {"1 2", false, 0},      {" 1", false, 0},     {"", false, 0},       {"12a", false, 0},
        {"0x1g", false, 0},     {"0x1x", false, 0},   {"1x", false, 0},     {"--1", false, 0},
    };
    for (const Case& c : cases) {
        int value = 12345;
        EXPECT_EQ(ParseInt(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.want) << c.text;
        value = 12345;
        EXPECT_EQ(ParseIntW(NarrowToWide(c.text), &value), c.ok) << c.text;
        EXPECT_EQ(value, c.want) << c.text;
    }
}

TEST(CommonParseTest, Double) {
    // Only a leading "-", digits and at most one dot are accepted, so "." gives 0. Exponents and a
    // plus sign fail, and a failure sets the value to 0.
    struct Case { const char* text; bool ok; double want; } cases[] = {
        {"1.5", true, 1.5},   {"-.25", true, -0.25}, {"3.", true, 3.0}, {".", true, 0.0},
        {"10", true, 10.0},   {"0.125", true, 0.125},
        {"1e5", false, 0},    {"+1", false, 0},      {"1.2.3", false, 0}, {"1 ", false, 0},
        {"", false, 0},       {"-1-", false, 0},
    };
    for (const Case& c : cases) {
        double value = 99;
        EXPECT_EQ(ParseDouble(c.text, &value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.want) << c.text;
        value = 99;
        EXPECT_EQ(ParseDoubleW(NarrowToWide(c.text), &value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.want) << c.text;
    }
}

TEST(CommonEncodeTest, Url) {
    // A space becomes '+'. The characters '&', '%', '+', '?' and control characters become
    // uppercase %XX. '=', '/', ':' and bytes above 0x7F pass through unchanged.
    struct Case { const char* text; const char* want; } cases[] = {
        {"a b", "a+b"},          {"x&y=z", "x%26y=z"},    {"50%", "50%25"},
        {"a+b?c", "a%2Bb%3Fc"},  {"\t\n\r", "%09%0A%0D"}, {"\xE9/:", "\xE9/:"},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeUrl(c.text), c.want) << c.text;
}

TEST(CommonEncodeTest, PercentVariables) {
    // GREETING refers to NAME, while SELF and TWICE refer to themselves. TWICE doubles its length
    // on each expansion.
    std::map<std::string, std::string> vars = {
        {"NAME", "Quill"}, {"GREETING", "hi %NAME%"}, {"EMPTY", ""}, {"SELF", "x%SELF%"},
        {"TWICE", "%TWICE%%TWICE%"},
    };
    struct Case { const char* text; const char* want; } cases[] = {
        {"%NAME%!", "Quill!"},
        {"%GREETING%, %NAME%", "hi Quill, Quill"},  // values are expanded in turn
        {"a%UNKNOWN%b", "ab"},
        {"a%EMPTY%b", "ab"},
        {"100%", "100%"},
        {"no vars", "no vars"},
        {"%%", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandPercentVariables(c.text, vars), c.want) << c.text;

    // A value that names itself stops after a bounded number of expansions.
    std::string self = ExpandPercentVariables("[%SELF%]", vars);
    EXPECT_EQ(self.front(), '[');
    EXPECT_EQ(self.back(), ']');
    EXPECT_LT(self.size(), 5000u);
    EXPECT_LT(ExpandPercentVariables("%TWICE%", vars).size(), 10000u);
    // Each round adds 100000 characters, and the result must stay under 3 << 20 = 3145728
    // characters.
    std::map<std::string, std::string> big = {{"B", std::string(100000, 'b') + "%B%"}};
    EXPECT_LT(ExpandPercentVariables("%B%", big).size(), size_t(3) << 20);
}

TEST(CommonEncodeTest, XmlDecode) {
    // The five standard entities are decoded, plus &nbsp; to a space and &cr; to a newline. An
    // unknown name is dropped but its '&' is kept. An '&' with no later ';' stays literal.
    struct Case { const char* text; const char* want; } cases[] = {
        {"&lt;a&gt; &amp; &quot;b&quot; &apos;", "<a> & \"b\" '"},
        {"x&nbsp;y&cr;z", "x y\nz"},
        {"&bogus;x", "&x"},
        {"a & b", "a & b"},       // no later semicolon
        {"a & b;c", "a &c"},      // the next semicolon closes the name, however far
        {"&;", "&"},
        {"&amp;lt;", "&lt;"},     // decoded once
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlDecodeString(c.text), c.want) << c.text;
        EXPECT_EQ(XmlDecodeWString(NarrowToWide(c.text)), NarrowToWide(c.want)) << c.text;
    }
}

TEST(CommonEncodeTest, XmlEncode) {
    struct Case { const char* text; const char* want; } cases[] = {
        {"a  b", "a &nbsp;b"},
        {"a   b", "a &nbsp;&nbsp;b"},
        {" x", " x"},
        {"<\"&'>\n", "&lt;&quot;&amp;&apos;&gt;&cr;"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlEncodeString(c.text), c.want) << c.text;
        EXPECT_EQ(XmlEncodeWString(NarrowToWide(c.text)), NarrowToWide(c.want)) << c.text;
        EXPECT_EQ(XmlDecodeString(XmlEncodeString(c.text)), c.text);
    }
}

TEST(CommonSearchTest, IndexOfNoCase) {
    // Returns the index of the first match ignoring case, or -1. An empty pattern matches at 0 in
    // non-empty text, but an empty text gives -1 even for an empty pattern.
    struct Case { const char* text; const char* pattern; int want; } cases[] = {
        {"Hello World", "world", 6}, {"abcABC", "CA", 2}, {"abc", "abcd", -1},
        {"abc", "", 0},              {"", "", -1},         {"", "a", -1},
        {"aaab", "aab", 1},          {"xyz", "q", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IndexOfNoCase(c.text, c.pattern), c.want) << c.text << " / " << c.pattern;
    }
}

TEST(CommonSearchTest, StartsWithNoCase) {
    // At most n characters of the prefix are compared, so "abd" matches "abc" when n is 2. An n
    // beyond the prefix length compares the whole prefix, and a text shorter than the compared
    // prefix fails.
    struct Case { const char* text; const char* prefix; int n; bool want; } cases[] = {
        {"Abc", "aB", 5, true}, {"a", "ab", 5, false}, {"abc", "abd", 2, true},
        {"abc", "abd", 3, false}, {"abc", "", 3, true}, {"", "a", 0, true}, {"", "a", 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartsWithNoCase(c.text, c.prefix, c.n), c.want) << c.text << " / " << c.prefix;
    }
}
