// The XML reader: its item rules as a table of documents and the items they give, the
// error texts with line numbers, the three byte-order marks and the character readers
// (overlong UTF-8, surrogates), and damaged input that must end in an error, not a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/resources/XMLParser.h"
#include "tests/support/TempDir.h"

using namespace Orvo;

namespace {

// One item as a line: kind letter, section in brackets, value, attributes or body.
std::string Describe(const XmlItem& item) {
    static const char* kinds = "-SETIC";
    // The bracketed part is the item's section, the slash-joined path of open elements above it.
    // For example, <c/> inside <a><b> gives "S[a/b]c", and its end item gives "E[a/b/c]c".
    std::string out = std::string(1, kinds[item.mKind]) + "[" + item.mSection + "]" + item.mValue;
    // Each attribute adds " key=value". A flag without a value prints as "b=".
    for (const auto& [key, value] : item.mAttributes) out += " " + key + "=" + value;
    // The instruction body follows '|' as the parser kept it, leading blank included, e.g.
    // "I[]xml| version=\"1.0\"".
    if (item.mKind == XML_ITEM_INSTRUCTION) out += "|" + item.mInstruction;
    return out;
}

struct Outcome {
    std::vector<std::string> items;
    std::string error;  // empty when the input ended cleanly
    int line = 0;
};

// Stops at the first false from ReadNextItem, so items after a recoverable error are not
// collected. The error is recorded only when HasFailed, so a clean end gives an empty text. The
// line is read after stopping, so it is where the reader stopped or failed.
Outcome ReadAll(XMLParser& parser) {
    Outcome out;
    XmlItem item;
    // A bound on the items keeps a broken reader from looping for ever in a test.
    for (int i = 0; i < 10000 && parser.ReadNextItem(&item); ++i) out.items.push_back(Describe(item));
    if (parser.HasFailed()) out.error = parser.GetErrorText();
    out.line = parser.GetCurrentLineNum();
    return out;
}

// Reads from memory through SetStringSource, so no file is opened and no file name is set.
Outcome ReadText(const std::string& text) {
    XMLParser parser;
    parser.SetStringSource(text);
    return ReadAll(parser);
}

// Every call rewrites the same doc.xml, so one folder can serve the thousands of damaged inputs in
// CorruptAndTruncatedInput. Each call also checks that opening worked and that the path was kept.
Outcome ReadFileIn(const TempDir& dir, const std::string& bytes) {
    const std::string path = dir.Write("doc.xml", bytes);
    XMLParser parser;
    EXPECT_TRUE(parser.OpenXmlFile(path));
    EXPECT_EQ(parser.GetFileName(), path);
    return ReadAll(parser);
}

// Uses a fresh scratch folder per input, for cases that read one document each.
Outcome ReadFile(const std::string& bytes) {
    TempDir dir;
    return ReadFileIn(dir, bytes);
}

using Items = std::vector<std::string>;

}  // namespace

// Notable rules: runs of blanks in text collapse to one, but blanks inside quotes stay.
// Apostrophes do not delimit values. A value ending in '/' closes the tag with the slash dropped.
// A comment is skipped only when a blank follows "<!--". An unknown entity leaves a lone '&' and
// drops its name. An element still open at the end of input is not an error, but text that runs
// into the end is.
TEST(XMLParserTest, ItemRules) {
    struct Case {
        const char* name;
        std::string text;
        Items items;
        std::string error;
    } cases[] = {
        {"attributes and collapsed text", "<a x=\"1\" y = \"2\">text  with   blanks</a>",
         {"S[]a x=1 y=2", "T[a]text with blanks", "E[a]a"}, ""},
        {"self-closing name", "<br/>", {"S[]br", "E[br]br"}, ""},
        {"self-closing after a quoted value", "<img src=\"a.png\"/>", {"S[]img src=a.png", "E[img]img"}, ""},
        {"self-closing after a blank", "<img src=\"a.png\" />", {"S[]img src=a.png", "E[img]img"}, ""},
        {"flag right before />", "<a b/>", {"S[]a b=", "E[a]a"}, ""},
        {"flag then blank and />", "<a b />", {"S[]a b=", "E[a]a"}, ""},
        {"value ending in / closes the tag", "<a href=\"dir/\">", {"S[]a href=dir", "E[a]a"}, ""},
        {"apostrophes stay in the value", "<a v='x'></a>", {"S[]a v='x'", "E[a]a"}, ""},
        {"equals sign inside quotes", "<a q=\"k=v\"/>", {"S[]a q=k=v", "E[a]a"}, ""},
        {"blanks inside quotes kept", "<a v=\" x  y \"/>", {"S[]a v= x  y ", "E[a]a"}, ""},
        {"repeated key keeps the last", "<a k=\"1\" k=\"2\"/>", {"S[]a k=2", "E[a]a"}, ""},
        {"entities in attributes", "<a v=\"&lt;&amp;&gt;&quot;&apos;\"/>", {"S[]a v=<&>\"'", "E[a]a"}, ""},
        {"quoted text keeps quotes, blanks and <", "<t>say \"a  <b\" now</t>",
         {"S[]t", "T[t]say \"a  <b\" now", "E[t]t"}, ""},
        {"comment with a blank is skipped", "<a><!-- note --></a>", {"S[]a", "E[a]a"}, ""},
        {"comment holding tags is skipped", "<!-- <b>x</b> -->\n<a/>", {"S[]a", "E[a]a"}, ""},
        {"comment without the blank is a tag", "<!--x-->", {"S[]!--x--"}, ""},
        {"instruction", "<?xml version=\"1.0\"?>", {"I[]xml| version=\"1.0\""}, ""},
        {"instruction without a body", "<?go?>", {"I[]go|"}, ""},
        {"nested sections", "<a><b><c/></b></a>", {"S[]a", "S[a]b", "S[a/b]c", "E[a/b/c]c", "E[a/b]b", "E[a]a"}, ""},
        {"entity gt in text", "<a>a &gt; b</a>", {"S[]a", "T[a]a > b", "E[a]a"}, ""},
        {"unknown entity leaves a lone &", "<a>x&zz;y</a>", {"S[]a", "T[a]x&y", "E[a]a"}, ""},
        {"blanks after the last end tag", "<a/>  \n\t ", {"S[]a", "E[a]a"}, ""},
        {"blank around the end tag name", "<a></a >", {"S[]a", "E[a]a"}, ""},
        {"text at the top level", "hello<a/>", {"T[]hello", "S[]a", "E[a]a"}, ""},
        {"text ending the input", "hello", {}, "Unexpected End of File"},
        {"empty input", "", {}, ""},
        {"bare > in text", "<a>a > b</a>", {"S[]a"}, "Unexpected '>'"},
        {"> at the top level", ">", {}, "Unexpected '>'"},
        {"< inside a tag", "<a<b>", {}, "Unexpected '<'"},
        {"< inside an end tag", "<a></a<>", {"S[]a"}, "Unexpected '<'"},
        {"mismatched end", "<a></b>", {"S[]a"}, "End 'b' Doesn't Match Start 'a'"},
        {"mismatched nested end", "<a><b></a>", {"S[]a", "S[a]b"}, "End 'a' Doesn't Match Start 'b'"},
        {"end at the top level", "</a>", {}, "Unexpected End"},
        {"end inside a tag", "<a x=\"1\"", {}, "Unexpected End of File"},
        {"end inside a comment", "<!-- open", {}, "Unexpected End of File"},
        {"end inside an instruction", "<?xml ", {}, "Unexpected End of File"},
        {"end inside a quote", "<a>\"open", {"S[]a"}, "Unexpected End of File"},
        {"control character", "<a>x\x01y</a>", {"S[]a"}, "Illegal Character"},
        {"control character in a tag", "<a\x02>", {}, "Illegal Character"},
        {"control character inside quotes is kept", "<a v=\"\x01\"/>", {"S[]a v=\x01", "E[a]a"}, ""},
    };
    // Both the items read before the stop and the final error must match. The case name labels any
    // failure.
    for (const Case& c : cases) {
        const Outcome out = ReadText(c.text);
        EXPECT_EQ(out.items, c.items) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
    }
}

TEST(XMLParserTest, LineNumbers) {
    struct Case {
        std::string text;
        int line;
        std::string error;
    } cases[] = {
        {"<a>\n<b>\n</c>\n</a>", 3, "End 'c' Doesn't Match Start 'b'"},
        {"<a>\n\n\n</a>\n", 5, ""},
        {"<!--\n\n-->\n>", 4, "Unexpected '>'"},
        {"<a v=\"\n\n\">\n\x03", 4, "Illegal Character"},
    };
    for (const Case& c : cases) {
        const Outcome out = ReadText(c.text);
        EXPECT_EQ(out.error, c.error) << c.text;
        EXPECT_EQ(out.line, c.line) << c.text;
    }
    const Outcome fromFile = ReadFile("<a>\n<b>\n</c>\n</a>");
    EXPECT_EQ(fromFile.line, 3);
}

// A failed open sets the error and leaves the line at 0 and the file name empty. After it,
// ReadNextItem returns false.
TEST(XMLParserTest, OpenFailureAndStateAfterIt) {
    XMLParser parser;
    EXPECT_EQ(parser.GetCurrentLineNum(), 0);
    EXPECT_FALSE(parser.OpenXmlFile("no/such/file.xml"));
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), "Unable to open file no/such/file.xml");
    EXPECT_EQ(parser.GetCurrentLineNum(), 0);
    EXPECT_EQ(parser.GetFileName(), "");
    XmlItem item;
    EXPECT_FALSE(parser.ReadNextItem(&item));

    // A text source resets the error and the line, and is read before an open file.
    TempDir dir;
    const std::string path = dir.Write("tail.xml", "<b/>");
    ASSERT_TRUE(parser.OpenXmlFile(path));
    // SetStringSource clears the earlier failure. Its text is read before the file's bytes, and
    // the open <a> carries into the file: the file's <b/> appears under section "a".
    parser.SetStringSource(std::string("<a>"));
    EXPECT_FALSE(parser.HasFailed());
    EXPECT_EQ(ReadAll(parser).items, (Items{"S[]a", "S[a]b", "E[a/b]b"}));

    // So is a text given before the file is opened.
    XMLParser textFirst;
    textFirst.SetStringSource(std::string("<a>"));
    ASSERT_TRUE(textFirst.OpenXmlFile(path));
    EXPECT_EQ(ReadAll(textFirst).items, (Items{"S[]a", "S[a]b", "E[a/b]b"}));
}

// A false result with an error is not final. The next call goes on past the bad '>' and returns
// the end tag. Only at the real end does ReadNextItem keep returning false, however often it is
// called.
TEST(XMLParserTest, ReadingGoesOnAfterAFalseResult) {
    XMLParser parser;
    parser.SetStringSource(std::string("<a>></a>"));
    XmlItem item;
    ASSERT_TRUE(parser.ReadNextItem(&item));
    EXPECT_FALSE(parser.ReadNextItem(&item));
    EXPECT_EQ(parser.GetErrorText(), "Unexpected '>'");
    ASSERT_TRUE(parser.ReadNextItem(&item));
    EXPECT_EQ(Describe(item), "E[a]a");
    EXPECT_FALSE(parser.ReadNextItem(&item));
    EXPECT_FALSE(parser.ReadNextItem(&item));
}

// The explicit length of 18 is needed because the literals hold zero bytes, which would otherwise
// end the string at the first one.
TEST(XMLParserTest, ByteOrderMarksAndEncodings) {
    const std::string utf16le("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18);
    const std::string utf16be("\xFE\xFF\0<\0a\0>\0\xE9\0<\0/\0a\0>", 18);
    struct Case {
        const char* name;
        std::string bytes;
        Items items;
        std::string error;
    } cases[] = {
        {"UTF-8 mark skipped", "\xEF\xBB\xBF<a>\xC3\xA9</a>", {"S[]a", "T[a]\xE9", "E[a]a"}, ""},
        {"UTF-16 little-endian", utf16le, {"S[]a", "T[a]\xE9", "E[a]a"}, ""},
        {"UTF-16 big-endian", utf16be, {"S[]a", "T[a]\xE9", "E[a]a"}, ""},
        {"no mark: single bytes", "<a>\xC3\xA9</a>", {"S[]a", "T[a]\xC3\xA9", "E[a]a"}, ""},
        {"two-byte file", "<a", {}, "Unexpected End of File"},
        {"one-byte file", "x", {}, "Unexpected End of File"},
        {"mark only", "\xEF\xBB\xBF", {}, ""},
        {"first bytes kept after sniffing", "\xFF?<a/>", {"T[]\xFF?", "S[]a", "E[a]a"}, ""},
        {"UTF-8 overlong starting an item", "\xEF\xBB\xBF<a>\xC0\xAF</a>", {"S[]a"}, "Illegal Character"},
        {"UTF-8 overlong inside text", "\xEF\xBB\xBF<a>x\xC0\xAF</a>", {"S[]a"}, "Unexpected End of File"},
        {"UTF-8 overlong three bytes", "\xEF\xBB\xBF\xE0\x80\xAF", {}, "Illegal Character"},
        {"UTF-8 surrogate", "\xEF\xBB\xBF\xED\xA0\x80", {}, "Illegal Character"},
        {"UTF-8 FFFE", "\xEF\xBB\xBF\xEF\xBF\xBE", {}, "Illegal Character"},
        {"UTF-8 stray continuation", "\xEF\xBB\xBF\x80", {}, "Illegal Character"},
        {"UTF-8 lead FE", "\xEF\xBB\xBF\xFE", {}, "Illegal Character"},
        {"UTF-8 six-byte lead", "\xEF\xBB\xBF\xFC\x80\x80\x80\x80\x80", {}, "Illegal Character"},
        {"UTF-8 cut sequence", "\xEF\xBB\xBF\xE2\x82", {}, "Illegal Character"},
        {"UTF-8 four bytes keep the low 16 bits", "\xEF\xBB\xBF\xF0\x9F\x99\x81<a/>", {"T[]A", "S[]a", "E[a]a"}, ""},
        {"UTF-16 pair keeps the low 16 bits", std::string("\xFF\xFE\x3D\xD8\x41\xDE<\0a\0/\0>\0", 14),
         {"T[]A", "S[]a", "E[a]a"}, ""},
        {"UTF-16 lone high surrogate ends the input", std::string("\xFF\xFE<\0\x3D\xD8x\0", 8), {},
         "Unexpected End of File"},
        {"UTF-16 odd trailing byte", std::string("\xFF\xFE<\0a\0/\0>\0y", 11), {"S[]a", "E[a]a"}, ""},
    };
    // Each case is written to a file and opened, the path on which the marks are looked for.
    // Decoded characters are narrowed to one byte: é arrives as \xE9 after a mark, while unmarked
    // input keeps C3 A9 as two characters. A four-byte UTF-8 form or a UTF-16 pair for U+1F641
    // keeps the low 16 bits, F641, and narrowing leaves 0x41, 'A'.
    for (const Case& c : cases) {
        const Outcome out = ReadFile(c.bytes);
        EXPECT_EQ(out.items, c.items) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
    }
}

// One parser reopens the same unmarked big-endian file for each case, with SetEncoding called
// before each open. The unknown value 99 still reads the file big-endian.
TEST(XMLParserTest, ForcedEncodingSkipsTheSniff) {
    TempDir dir;
    const std::string path = dir.Write("be.xml", std::string("\0<\0a\0/\0>", 8));
    struct Case {
        int encoding;
        Items items;
    } cases[] = {
        {XML_ENCODING_UTF16_BE, {"S[]a", "E[a]a"}},
        {99, {"S[]a", "E[a]a"}},  // an unknown value keeps the forced reader
    };
    XMLParser parser;
    for (const Case& c : cases) {
        parser.SetEncoding(c.encoding);
        ASSERT_TRUE(parser.OpenXmlFile(path));
        EXPECT_EQ(ReadAll(parser).items, c.items) << c.encoding;
    }
    XMLParser little;
    little.SetEncoding(XML_ENCODING_UTF16_LE);
    ASSERT_TRUE(little.OpenXmlFile(dir.Write("le.xml", std::string("<\0b\0/\0>\0", 8))));
    EXPECT_EQ(ReadAll(little).items, (Items{"S[]b", "E[b]b"}));
}

// The wide source is narrowed per character, so U+00E9 in the text becomes the single byte \xE9.
TEST(XMLParserTest, WideTextKeepsLowBytes) {
    XMLParser parser;
    parser.SetStringSource(std::wstring(L"<a v=\"\x0141\">\x00E9</a>"));
    // U+0141 has no narrow form, so the value converts to the empty text.
    EXPECT_EQ(ReadAll(parser).items, (Items{"S[]a v=", "T[a]\xE9", "E[a]a"}));
}

// Damaged documents: every cut of a valid one, and every byte of it replaced by a few
// troublesome values. Each must end (the reader's item bound is never reached) with the
// input consumed or an error, and never read outside its buffers (the asan build checks).
TEST(XMLParserTest, CorruptAndTruncatedInput) {
    // The document mixes a mark, an instruction, double-quoted, single-quoted and flag attributes,
    // a comment, a self-closing tag whose value holds '/', and text with an entity and a quoted
    // '<'. It yields eight items, since the comment gives none.
    const std::string valid =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root a=\"1\" b='2' c>\n<!-- note -->\n"
        "<item id=\"x\" path=\"a/b.png\"/>\n<t>text &amp; \"q<\"</t>\n</root>\n";
    TempDir dir;
    const Outcome whole = ReadFileIn(dir, valid);
    ASSERT_EQ(whole.error, "");
    ASSERT_EQ(whole.items.size(), 8u);
    // The cut stays below valid.size(), so every input is a strict prefix. A prefix must never
    // yield more items than the whole document.
    for (size_t cut = 0; cut < valid.size(); ++cut) {
        const Outcome out = ReadFileIn(dir, valid.substr(0, cut));
        EXPECT_LE(out.items.size(), whole.items.size()) << cut;
    }
    // Each byte position is replaced in turn by each of these values, giving nine damaged
    // documents per position. The values cover NUL, markup characters, a quote, a slash, bytes
    // that cannot begin UTF-8 (0xFF, 0xC0), a stray continuation byte (0x80), and a newline.
    const char damage[] = {'\0', '<', '>', '"', '/', '\xFF', '\xC0', '\x80', '\n'};
    for (size_t at = 0; at < valid.size(); ++at) {
        for (char bad : damage) {
            std::string bytes = valid;
            bytes[at] = bad;
            const Outcome out = ReadFileIn(dir, bytes);
            // ReadAll stops at 10000 items, so a count below that means the reader stopped on its
            // own.
            EXPECT_LT(out.items.size(), 10000u) << at;
        }
    }
}

// One parser reading two files in turn: the second file's reader, byte order, mark
// skipping, path and line start afresh, whatever the first one left behind (here each
// first file also ends inside an open element).
TEST(XMLParserTest, SecondFileStartsFromAFreshState) {
    // Ends inside the open <a> with é after a big-endian mark, leaving an unfinished element and a
    // UTF-16 reader behind.
    const std::string beMarked("\xFE\xFF\0<\0a\0>\0\xE9", 10);
    const std::string leBare("<\0b\0/\0>\0", 8);
    const std::string leMarked("\xFF\xFE<\0b\0/\0>\0", 10);
    struct Case {
        const char* name;
        int encoding;  // -1: not forced
        std::string first;
        std::string second;
        Items items;
        std::string error;
    } cases[] = {
        {"UTF-8 mark, then no mark: single bytes", -1, "\xEF\xBB\xBF<a>\xC3\xA9", "<b>\xC3\xA9</b>",
         {"S[]b", "T[b]\xC3\xA9", "E[b]b"}, ""},
        {"no mark, then UTF-8 mark", -1, "<a>x", "\xEF\xBB\xBF<b>\xC3\xA9</b>", {"S[]b", "T[b]\xE9", "E[b]b"}, ""},
        {"UTF-8 mark, then a mark again", XML_ENCODING_UTF8, "\xEF\xBB\xBF<a>", "\xEF\xBB\xBF<b/>",
         {"S[]b", "E[b]b"}, ""},
        {"big-endian mark, then little-endian without", XML_ENCODING_UTF16, beMarked, leBare,
         {"S[]b", "E[b]b"}, ""},
        {"big-endian mark, then little-endian mark", XML_ENCODING_UTF16, beMarked, leMarked,
         {"S[]b", "E[b]b"}, ""},
        {"UTF-16 mark, then a file without one", -1, beMarked, "<b/>", {"S[]b", "E[b]b"}, ""},
        {"failed first file", -1, "<a></b>", "\n<b>\n<", {"S[]b"}, "Unexpected End of File"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        XMLParser parser;
        // When set, the encoding is set once, before the first file, and must still give the
        // second file a fresh mark check and path.
        if (c.encoding >= 0) parser.SetEncoding(c.encoding);
        ASSERT_TRUE(parser.OpenXmlFile(dir.Write("one.xml", c.first))) << c.name;
        XmlItem item;
        // Drains the first file to its end or its first failure, whichever comes first.
        while (parser.ReadNextItem(&item)) {
        }
        const std::string second = dir.Write("two.xml", c.second);
        // After the reopen, the earlier failure is cleared, the line is 1 and the new path is
        // reported. Unlike text given with SetStringSource, the first file's open element does not
        // carry over: items start at "S[]b".
        ASSERT_TRUE(parser.OpenXmlFile(second)) << c.name;
        EXPECT_FALSE(parser.HasFailed()) << c.name;
        EXPECT_EQ(parser.GetCurrentLineNum(), 1) << c.name;
        EXPECT_EQ(parser.GetFileName(), second) << c.name;
        const Outcome out = ReadAll(parser);
        EXPECT_EQ(out.items, c.items) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
    }
}

// Both sides of each character bound the readers check: a value just inside is kept, one
// just outside is refused.
TEST(XMLParserTest, CharacterBounds) {
    // The UTF-16 little-endian bytes for "<a/>", appended after the characters under test.
    const std::string tail("<\0a\0/\0>\0", 8);
    struct Case {
        const char* name;
        int encoding;  // -1: from the mark
        std::string bytes;
        Items items;
        std::string error;
    } cases[] = {
        {"UTF-8 lead byte where a continuation belongs", -1, "\xEF\xBB\xBF\xC3\xC3\xA9<a/>", {},
         "Illegal Character"},
        {"UTF-8 lead byte inside a three-byte form", -1, "\xEF\xBB\xBF\xE2\x82\xE2<a/>", {}, "Illegal Character"},
        {"UTF-8 last before the surrogates (D7FF)", -1, "\xEF\xBB\xBF\xED\x9F\xBF<a/>",
         {"T[]\xFF", "S[]a", "E[a]a"}, ""},
        {"UTF-8 first surrogate (D800)", -1, "\xEF\xBB\xBF\xED\xA0\x80<a/>", {}, "Illegal Character"},
        {"UTF-8 last surrogate (DFFF)", -1, "\xEF\xBB\xBF\xED\xBF\xBF<a/>", {}, "Illegal Character"},
        {"UTF-8 first after the surrogates (E000)", -1, "\xEF\xBB\xBF\xEE\x80\x80<a/>",
         {std::string("T[]\0", 4), "S[]a", "E[a]a"}, ""},
        {"UTF-8 FFFD kept", -1, "\xEF\xBB\xBF\xEF\xBF\xBD<a/>", {"T[]\xFD", "S[]a", "E[a]a"}, ""},
        {"UTF-8 FFFF", -1, "\xEF\xBB\xBF\xEF\xBF\xBF<a/>", {}, "Illegal Character"},
        {"UTF-16 high then high", -1, std::string("\xFF\xFE\x3D\xD8\x3D\xD8", 6) + tail, {}, ""},
        {"UTF-16 high then last low (DFFF)", -1, std::string("\xFF\xFE\x3D\xD8\xFF\xDF", 6) + tail,
         {"T[]\xFF", "S[]a", "E[a]a"}, ""},
        {"UTF-16 high then first after the lows (E000)", -1, std::string("\xFF\xFE\x3D\xD8\x00\xE0", 6) + tail,
         {}, ""},
        {"UTF-16 pair, forced big-endian", XML_ENCODING_UTF16_BE, std::string("\xD8\x3D\xDE\x41\0<\0a\0/\0>", 12),
         {"T[]A", "S[]a", "E[a]a"}, ""},
        {"UTF-16 pair, forced little-endian", XML_ENCODING_UTF16_LE, std::string("\x3D\xD8\x41\xDE", 4) + tail,
         {"T[]A", "S[]a", "E[a]a"}, ""},
        {"UTF-16 pair after a big-endian mark", -1, std::string("\xFE\xFF\xD8\x3D\xDE\x41\0<\0a\0/\0>", 14),
         {"T[]A", "S[]a", "E[a]a"}, ""},
        {"only a little-endian mark", -1, "\xFF\xFE", {}, ""},
        {"only a big-endian mark", -1, "\xFE\xFF", {}, ""},
        {"only a UTF-8 mark, forced UTF-8", XML_ENCODING_UTF8, "\xEF\xBB\xBF", {}, ""},
        {"only a mark, forced UTF-16", XML_ENCODING_UTF16, "\xFE\xFF", {}, ""},
    };
    // Worked examples for the kept cases: D7FF keeps its low byte FF, and E000 keeps 00, hence the
    // four-character "T[]\0". The pair D83D DFFF is U+1F7FF, so its low 16 bits F7FF leave FF. A
    // high surrogate followed by a non-low unit ends the input with no items and no error, because
    // no element is open.
    for (const Case& c : cases) {
        TempDir dir;
        XMLParser parser;
        if (c.encoding >= 0) parser.SetEncoding(c.encoding);
        ASSERT_TRUE(parser.OpenXmlFile(dir.Write("doc.xml", c.bytes))) << c.name;
        const Outcome out = ReadAll(parser);
        EXPECT_EQ(out.items, c.items) << c.name;
        EXPECT_EQ(out.error, c.error) << c.name;
    }
}

// Every item copies the path of open elements, so the path is bounded: a start tag that
// would make it longer than MAX_SECTION_LENGTH fails with the parser's error at once,
// after at most one item per level below the bound, whatever follows in the file.
TEST(XMLParserTest, NestingIsBoundedByThePathLength) {
    // A path of n nested "a" elements holds n names and n-1 slashes. bound/2 levels therefore give
    // a path of bound-1 and read fully: bound/2 starts plus bound/2 ends. One more level makes the
    // path bound+1. That start tag fails, after the bound/2 starts already read.
    const size_t bound = XMLParser::MAX_SECTION_LENGTH;
    auto nested = [](size_t levels, const std::string& name) {
        std::string text;
        for (size_t i = 0; i < levels; ++i) text += "<" + name + ">";
        for (size_t i = 0; i < levels; ++i) text += "</" + name + ">";
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        std::string error;
        size_t items;  // read before the end or the failure
    } cases[] = {
        {"512 levels: a path of 1023", nested(bound / 2, "a"), "", bound},
        {"513 levels: a path of 1025", nested(bound / 2 + 1, "a"), "Nesting Too Deep", bound / 2},
        {"one name of the whole length", nested(1, std::string(bound, 'n')), "", 2},
        {"one name a character longer", nested(1, std::string(bound + 1, 'n')), "Nesting Too Deep", 0},
        {"a self-closing tag past it", "<" + std::string(bound, 'n') + "><b/></" + std::string(bound, 'n') + ">",
         "Nesting Too Deep", 1},
        {"100000 levels", nested(100000, "a"), "Nesting Too Deep", bound / 2},
    };
    for (const Case& c : cases) {
        XMLParser parser;
        parser.SetStringSource(c.text);
        XmlItem item;
        size_t items = 0;
        size_t longestSection = 0;
        // The limit of 2*bound+2 items stops a reader that never fails. longestSection records the
        // longest path any returned item carried, which must stay within the bound.
        while (items <= 2 * bound + 2 && parser.ReadNextItem(&item)) {
            ++items;
            longestSection = std::max(longestSection, item.mSection.size());
        }
        // The error text is compared only when the parser has failed, so a clean end must match an
        // empty expectation.
        EXPECT_EQ(parser.HasFailed() ? parser.GetErrorText() : "", c.error) << c.what;
        EXPECT_EQ(items, c.items) << c.what;
        EXPECT_LE(longestSection, bound) << c.what;
    }
}
