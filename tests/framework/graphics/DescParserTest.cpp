// Description files: command splitting, line numbers, comments, quotes, lists and their
// errors, defines and the conversions, checked through a parser that records commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/DescParser.h"
#include "tests/support/TempDir.h"

using namespace Orvo;

namespace {

// Records every command as text with the line it began on; "FAIL" commands fail.
class RecordingParser : public DescParser {
public:
    bool HandleCommand(ListDataElement* command) override {
        mCommands.push_back(std::to_string(mCurrentLineNum) + ":" + DataElementToString(command));
        const auto* word = static_cast<SingleDataElement*>(command->mElements[0]);
        return word->mString != "FAIL";
    }
    // The define takes ownership of the raw pointer, so callers pass a fresh element and never
    // delete it.
    void Define(const std::string& name, DataElement* value) { SetDefine(name, std::unique_ptr<DataElement>(value)); }
    std::vector<std::string> mCommands;
};

// The returned list is on the heap and owned by the caller; the tests wrap it in a unique_ptr. A
// failed parse is reported with the text and mError, but the list is still returned.
ListDataElement* Parse(DescParser& parser, const std::string& text) {
    auto* list = new ListDataElement();
    EXPECT_TRUE(parser.ParseToList(text, list, false, nullptr)) << text << ": " << parser.mError;
    return list;
}

}  // namespace

TEST(DescParserTest, FilesSplitIntoCommandsWithTheirLineNumbersAndErrors) {
    struct Case {
        const char* name;
        std::string file;
        bool ok;
        std::vector<std::string> commands;
        std::string error;
    } cases[] = {
        {"empty", "", true, {}, ""},
        {"comments and blank lines", "# a comment\n\n   # indented comment\r\n\n", true, {}, ""},
        {"two commands, last without ';'", "A 1;\nB 2", true, {"1:(A, 1)", "2:(B, 2)"}, ""},
        {"doubled ';' skips the empty command", "A;;B;", true, {"1:(A)", "1:(B)"}, ""},
        {"multi-line command keeps its first line", "\n\nA 1\n  2,\n 3;", true, {"3:(A, 1, 2, 3)"}, ""},
        {"'#' mid-line is ordinary", "A b#c;", true, {"1:(A, b#c)"}, ""},
        {"'#' first after ';' is a comment", "A; # rest ; B\nC;", true, {"1:(A)", "2:(C)"}, ""},
        {"';' inside quotes", "A \"x;y\" 'p;q';", true, {"1:(A, \"x;y\", 'p;q')"}, ""},
        {"escaped quote keeps quotes open", "A 'it\\'s;x';", true, {"1:(A, 'it's;x')"}, ""},
        {"nested lists", "A (1 (2, 3)) (4)(5);", true, {"1:(A, (1, (2, 3)), (4), (5))"}, ""},
        {"quoted part joins following text", "A 'x'y z;", true, {"1:(A, 'x'y, z)"}, ""},
        {"unterminated list", "A 1;\nB (1 2;\nC;", false, {"1:(A, 1)"}, "Unterminated List"},
        {"unexpected list end", "A 1);", false, {}, "Unexpected List End"},
        {"unexpected list start", "A b(1);", false, {}, "Unexpected List Start"},
        {"missing command", "(A) 1;", false, {}, "Missing Command"},
        {"unterminated single quotes", "A 'abc", false, {}, "Unterminated Single Quotes"},
        {"unterminated double quotes", "A \"abc", false, {}, "Unterminated Double Quotes"},
        {"a failing command stops the load", "A;\nFAIL 1;\nB;", false, {"1:(A)", "2:(FAIL, 1)"}, ""},
    };
    // Each case writes the same file name again, and each uses a fresh parser, so no commands,
    // defines or errors carry over from one case to the next.
    TempDir dir;
    for (const Case& c : cases) {
        RecordingParser parser;
        const std::string path = dir.Write("desc.txt", c.file);
        EXPECT_EQ(parser.LoadDescriptor(path), c.ok) << c.name;
        EXPECT_EQ(parser.mCommands, c.commands) << c.name;
        EXPECT_EQ(parser.mError, c.error) << c.name;
        // The current line number and line text are reset after every load, on success and on
        // failure alike.
        EXPECT_EQ(parser.mCurrentLineNum, 0) << c.name;
        EXPECT_TRUE(parser.mCurrentLine.empty()) << c.name;
    }
    RecordingParser parser;
    // A file that cannot be opened yields false with mError left empty, unlike a syntax error.
    EXPECT_FALSE(parser.LoadDescriptor(dir.File("missing.txt")));
    EXPECT_EQ(parser.mError, "");
    // A folder opens but every read fails: quietly false, never a wait for its end.
    EXPECT_FALSE(parser.LoadDescriptor(dir.Path()));
    EXPECT_EQ(parser.mError, "");
    EXPECT_TRUE(parser.mCommands.empty());
}

TEST(DescParserTest, UnindentedLineStartsACommandWhenAsked) {
    TempDir dir;
    RecordingParser parser;
    parser.mCmdSep = CMDSEP_NO_INDENT;
    ASSERT_TRUE(parser.LoadDescriptor(dir.Write("d.txt", "A 1\n  2\nB 3\n  4\nC")));
    EXPECT_EQ(parser.mCommands, (std::vector<std::string>{"1:(A, 1, 2)", "3:(B, 3, 4)", "5:(C)"}));
}

TEST(DescParserTest, DeeplyNestedListsAreRefused) {
    RecordingParser parser;
    ListDataElement list;
    // One '(' more than MAX_LIST_DEPTH trips the depth check before the unclosed lists could be
    // reported as unterminated.
    const std::string deep = "A " + std::string(DescParser::MAX_LIST_DEPTH + 1, '(');
    EXPECT_FALSE(parser.ParseToList(deep, &list, false, nullptr));
    EXPECT_EQ(parser.mError, "Lists Nested Too Deeply");
    // Exactly MAX_LIST_DEPTH levels, opened and closed, pass. ParseToList accepts a list with no
    // command word in front; the "Missing Command" check is only met when loading a file.
    const std::string fine = std::string(DescParser::MAX_LIST_DEPTH, '(') + std::string(DescParser::MAX_LIST_DEPTH, ')');
    ListDataElement ok;
    EXPECT_TRUE(parser.ParseToList(fine, &ok, false, nullptr)) << parser.mError;
}

TEST(DescParserTest, UnquoteAndImmediate) {
    // Doubled quotes of the kind that opened the text give one quote ("a""b" becomes a"b). A lone
    // inner quote is dropped ('it's' becomes its). Quotes of the other kind pass through
    // unchanged.
    struct Case { std::string in, out; } cases[] = {
        {"plain", "plain"}, {"'abc'", "abc"}, {"\"a\"\"b\"", "a\"b"}, {"'it's'", "its"},
        {"'say \"hi\"'", "say \"hi\""}, {"''", "'"} /* a run of two gives one */,
    };
    for (const Case& c : cases) EXPECT_EQ(DescParser::Unquote(c.in), c.out) << c.in;
    // Text counts as immediate when it starts with a digit, a sign or a quote, whatever follows:
    // "9x" and "-a" pass, while "a1", ".5", "#" and empty text do not.
    for (const char* yes : {"0", "9x", "-a", "+", "'q", "\"q"}) EXPECT_TRUE(DescParser::IsImmediate(yes)) << yes;
    for (const char* no : {"", "a1", ".5", "#"}) EXPECT_FALSE(DescParser::IsImmediate(no)) << no;
}

// The define "A" is found through the lowercase word "a", so define names match regardless of
// case.
TEST(DescParserTest, GetValuesResolvesDefinesAndNamesTheMissingOne) {
    RecordingParser parser;
    parser.Define("A", new SingleDataElement("7"));
    std::unique_ptr<ListDataElement> source(Parse(parser, "a 'b c' -3 (x)"));
    ListDataElement values;
    // GetValues recurses into sublists, so the undefined "x" inside (x) fails the whole call and
    // is named in the error.
    EXPECT_FALSE(parser.GetValues(source.get(), &values));
    EXPECT_EQ(parser.mError, "Unable to Dereference \"x\"");

    auto* xValue = new ListDataElement();
    xValue->mElements.push_back(new SingleDataElement("1"));
    parser.Define("X", xValue);
    ASSERT_TRUE(parser.GetValues(source.get(), &values));
    // The trace reads: a becomes 7, 'b c' loses its quotes, -3 is immediate and kept as it is, and
    // (x) becomes ((1)) because X holds the list (1).
    EXPECT_EQ(DescParser::DataElementToString(&values), "(7, b c, -3, ((1)))");
}

TEST(DescParserTest, ConversionsOfElements) {
    RecordingParser parser;
    // The define holds quoted text, so reading it as a string or an int first strips the quotes,
    // giving "12" and then 12.
    parser.Define("N", new SingleDataElement("'12'"));
    std::unique_ptr<ListDataElement> numbers(Parse(parser, "(1 2 0x10)"));
    // numbers is a list holding the single list (1 2 0x10). Its first element is duplicated
    // because numbers keeps and frees its own element, while the define takes ownership of the
    // copy.
    parser.Define("L", numbers->mElements[0]->Duplicate());
    std::unique_ptr<ListDataElement> args(Parse(parser, "n 'a''b' (1 x) (1 (2)) L (1.5 -2) (3 9q) z"));
    auto arg = [&](size_t i) { return args->mElements[i]; };

    std::string text;
    int number = -1;
    EXPECT_TRUE(parser.DataToString(arg(0), text));
    EXPECT_EQ(text, "12");
    EXPECT_TRUE(parser.DataToInt(arg(0), number));
    EXPECT_EQ(number, 12);
    EXPECT_TRUE(parser.DataToString(arg(1), text));
    EXPECT_EQ(text, "a'b");
    EXPECT_FALSE(parser.DataToString(arg(3), text));
    EXPECT_FALSE(parser.DataToString(arg(4), text));  // the define is a list
    EXPECT_FALSE(parser.DataToInt(arg(1), number));
    // A failed int conversion still writes 0 over the -1 held before.
    EXPECT_EQ(number, 0);

    std::vector<std::string> texts;
    EXPECT_FALSE(parser.DataToStringVector(arg(2), texts));
    EXPECT_EQ(parser.mError, "Unable to Dereference \"x\"");
    EXPECT_FALSE(parser.DataToStringVector(arg(3), texts));  // a nested list
    // A failed string-vector conversion leaves no partial entries, not even the "1" that (1 x)
    // could have given.
    EXPECT_TRUE(texts.empty());
    parser.mError.clear();
    // A define holding a single value is not a list; the call fails without setting any error
    // text.
    EXPECT_FALSE(parser.DataToStringVector(arg(0), texts));  // a single define
    EXPECT_EQ(parser.mError, "");
    EXPECT_FALSE(parser.DataToStringVector(arg(7), texts));
    EXPECT_EQ(parser.mError, "Unable to Dereference \"z\"");

    std::vector<int> ints;
    EXPECT_TRUE(parser.DataToIntVector(arg(4), ints));
    // The values come through the define L, and 0x10 is read as hex, giving 16.
    EXPECT_EQ(ints, (std::vector<int>{1, 2, 16}));
    EXPECT_FALSE(parser.DataToIntVector(arg(6), ints));
    // Unlike the string vector, a failed int vector keeps what was converted before the bad "9q":
    // here the 3.
    EXPECT_EQ(ints, (std::vector<int>{3}));
    std::vector<double> doubles;
    EXPECT_TRUE(parser.DataToDoubleVector(arg(5), doubles));
    EXPECT_EQ(doubles, (std::vector<double>{1.5, -2}));

    ListDataElement list;
    EXPECT_TRUE(parser.DataToList(arg(4), list));
    // Converting to a list keeps each element's text, so 0x10 stays unconverted.
    EXPECT_EQ(DescParser::DataElementToString(&list), "(1, 2, 0x10)");
    EXPECT_TRUE(parser.DataToList(arg(5), list));
    EXPECT_EQ(DescParser::DataElementToString(&list), "(1.5, -2)");
    EXPECT_FALSE(parser.DataToList(arg(0), list));
    // Copy construction and assignment make independent copies: the copy still shows (1.5, -2)
    // after list is overwritten with *numbers, whose single element is itself a list.
    ListDataElement copy(list);
    list = *numbers;
    EXPECT_EQ(DescParser::DataElementToString(&copy), "(1.5, -2)");
    EXPECT_EQ(DescParser::DataElementToString(&list), "((1, 2, 0x10))");
}
