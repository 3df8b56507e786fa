// The properties reader: typed values into the tables, first-wins string lists against
// last-wins strings, and the first error kept with its line and file decorations.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/Buffer.h"
#include "framework/resources/PropertiesHost.h"
#include "framework/resources/PropertiesParser.h"
#include "tests/support/TempDir.h"

using namespace Orvo;

namespace {

// Tables as the application keeps them, without an application.
class Tables : public PropertiesHost {
public:
    // Each setter assigns through operator[], so a later entry with the same id overwrites the
    // earlier one. That is how "title" ends as "Second". The string lists are not set here: the
    // test reads them from mStringVectorProperties, which Tables inherits from PropertiesHost.
    void SetStringProperty(const std::string& id, const std::wstring& value) override { strings[id] = value; }
    void SetBoolProperty(const std::string& id, bool value) override { bools[id] = value; }
    void SetIntProperty(const std::string& id, int value) override { ints[id] = value; }
    void SetDoubleProperty(const std::string& id, double value) override { doubles[id] = value; }

    // Reading one of these maps with operator[] inserts an empty value for a missing id, so the
    // presence of "empty" is checked with count() before its value is compared.
    std::map<std::string, std::wstring> strings;
    std::map<std::string, bool> bools;
    std::map<std::string, int> ints;
    std::map<std::string, double> doubles;
};

// Copies the text's bytes into the Buffer unchanged, so a UTF-8 byte-order mark or multibyte
// sequences reach the parser raw.
Buffer BufferOf(const std::string& text) {
    Buffer buffer;
    buffer.PutBytes(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
    return buffer;
}

std::string Doc(const std::string& entries) { return "<Properties>\n" + entries + "\n</Properties>"; }

}  // namespace

// Covers each value type, entries without an id or value, duplicate ids, an instruction and an
// unknown attribute. Booleans pass in several spellings and cases ("yes", "Off", "1", "FALSE"),
// and hex integers pass (0x1F gives 31).
TEST(PropertiesParserTest, ValuesReachTheirTables) {
    Tables tables;
    PropertiesParser parser(&tables);
    const std::string text = Doc(
        "<String id=\"title\">  Hello   there </String>\n"
        "<String id=\"title\">Second</String>\n"
        "<String id=\"latin\">caf\xC3\xA9</String>\n"
        "<String>no id</String>\n"
        "<String id=\"empty\"></String>\n"
        "<Boolean id=\"b1\">yes</Boolean><Boolean id=\"b2\">Off</Boolean><Boolean id=\"b3\">1</Boolean>\n"
        "<Boolean id=\"b4\">FALSE</Boolean>\n"
        "<Integer id=\"hex\">0x1F</Integer><Integer id=\"neg\">-12</Integer>\n"
        "<Double id=\"d\">-2.5</Double><Double id=\"whole\">3</Double>\n"
        "<StringArray id=\"list\"><String>a</String><String>b</String></StringArray>\n"
        "<StringArray id=\"list\"><String>c</String></StringArray>\n"
        "<?skip this?><Integer id=\"after\" other=\"ignored\">7</Integer>");
    // The UTF-8 mark is prepended so "caf\xC3\xA9" is decoded to caf plus U+00E9. Without a mark,
    // the bytes would be read one per character.
    ASSERT_TRUE(parser.ParsePropertiesBuffer(BufferOf("\xEF\xBB\xBF" + text))) << parser.GetErrorText();
    EXPECT_EQ(tables.strings["title"], L"Second");  // a later String replaces the value
    EXPECT_EQ(tables.strings["latin"], L"caf\x00E9");
    // A String with no id attribute is stored under the empty id.
    EXPECT_EQ(tables.strings[""], L"no id");
    EXPECT_EQ(tables.strings.count("empty"), 1u);
    EXPECT_EQ(tables.strings["empty"], L"");
    EXPECT_EQ(tables.bools, (std::map<std::string, bool>{{"b1", true}, {"b2", false}, {"b3", true}, {"b4", false}}));
    EXPECT_EQ(tables.ints, (std::map<std::string, int>{{"hex", 31}, {"neg", -12}, {"after", 7}}));
    EXPECT_EQ(tables.doubles, (std::map<std::string, double>{{"d", -2.5}, {"whole", 3.0}}));
    // The first list of an id stays.
    EXPECT_EQ(tables.mStringVectorProperties["list"], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(parser.GetErrorText(), "");
}

// Each case runs on a fresh parser. An empty expected error means the call must succeed. Otherwise
// the text must match exactly: the message, the quoted value or name, then " on Line N". A bad
// Boolean is quoted upper-cased ('MAYBE'). A self-closing Integer quotes an empty value. An
// unclosed Properties section and several sections in a row still succeed.
TEST(PropertiesParserTest, ErrorsWithTheirDecorations) {
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // empty: success
    } cases[] = {
        {"bad boolean", Doc("<Boolean id=\"b\">maybe</Boolean>"), "Invalid Boolean Value: 'MAYBE' on Line 2"},
        {"bad integer", Doc("\n<Integer id=\"i\">12abc</Integer>"), "Invalid Integer Value: '12abc' on Line 3"},
        {"empty integer", Doc("<Integer id=\"i\"/>"), "Invalid Integer Value: '' on Line 2"},
        {"bad double", Doc("<Double id=\"d\">1.2.3</Double>"), "Invalid Double Value: '1.2.3' on Line 2"},
        {"element inside a String", Doc("<String id=\"s\"><b/></String>"), "Unexpected Section: 'b' on Line 2"},
        {"unknown entry", Doc("<Color id=\"c\">red</Color>"), "Invalid Section 'Color' on Line 2"},
        {"unknown element in a list", Doc("<StringArray><Item/></StringArray>"), "Invalid Section 'Item' on Line 2"},
        {"text in a list", Doc("<StringArray>loose</StringArray>"), "Element Not Expected 'loose' on Line 2"},
        {"text in Properties", Doc("loose<String/>"), "Element Not Expected 'loose' on Line 2"},
        {"wrong root", "<Config/>", "Invalid Section 'Config' on Line 1"},
        {"text at the top", "hello<Properties/>", "Element Not Expected 'hello' on Line 1"},
        {"malformed XML", Doc("<String id=\"s\">a</Strin>"), "End 'Strin' Doesn't Match Start 'String' on Line 2"},
        {"empty document", "", ""},
        {"several sections", "<Properties/><Properties><Integer id=\"x\">1</Integer></Properties>", ""},
        {"ends before the end tag", "<Properties><Integer id=\"x\">1</Integer>", ""},
        {"first error kept", Doc("<Boolean id=\"b\">maybe</Boolean><Color/>"), "Invalid Boolean Value: 'MAYBE' on Line 2"},
    };
    for (const Case& c : cases) {
        Tables tables;
        PropertiesParser parser(&tables);
        // ParsePropertiesBuffer must return true exactly when no error is expected.
        EXPECT_EQ(parser.ParsePropertiesBuffer(BufferOf(c.text)), c.error.empty()) << c.name;
        EXPECT_EQ(parser.GetErrorText(), c.error) << c.name;
    }
}

// A failure does not undo earlier entries: "a" stays in the table even though "b" makes the whole
// parse fail.
TEST(PropertiesParserTest, EntriesBeforeAnErrorStay) {
    Tables tables;
    PropertiesParser parser(&tables);
    EXPECT_FALSE(parser.ParsePropertiesBuffer(BufferOf(Doc("<Integer id=\"a\">1</Integer><Integer id=\"b\">x</Integer>"))));
    EXPECT_EQ(tables.ints, (std::map<std::string, int>{{"a", 1}}));
}

// A file error gets " in File '<path>'" after the line decoration. A file that cannot be opened
// gets only "Unable to open file " and the path, with no line number.
TEST(PropertiesParserTest, FilesNameThemselvesInErrors) {
    TempDir dir;
    const std::string path = dir.Write("p.xml", Doc("<Integer id=\"i\">12abc</Integer>"));
    Tables tables;
    PropertiesParser parser(&tables);
    EXPECT_FALSE(parser.ParsePropertiesFile(path));
    EXPECT_EQ(parser.GetErrorText(), "Invalid Integer Value: '12abc' on Line 2 in File '" + path + "'");

    PropertiesParser missing(&tables);
    EXPECT_FALSE(missing.ParsePropertiesFile(dir.File("none.xml")));
    EXPECT_EQ(missing.GetErrorText(), "Unable to open file " + dir.File("none.xml"));

    // Truncated files: every cut of a valid one succeeds with what it holds or fails
    // with a text, never anything else.
    const std::string whole = Doc("<String id=\"s\">v</String><StringArray id=\"l\"><String>a</String></StringArray>");
    // The cut runs from 0 (an empty file) through whole.size() (the complete document). Each
    // prefix is written over the same cut.xml. The only requirement is that success and an empty
    // error text go together.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        Tables cutTables;
        PropertiesParser cutParser(&cutTables);
        const bool ok = cutParser.ParsePropertiesFile(dir.Write("cut.xml", whole.substr(0, cut)));
        EXPECT_EQ(ok, cutParser.GetErrorText().empty()) << cut;
    }
}
