// Tweakable constants: the literal parsers, the key splitter, the source scanner over
// fixture files (tokens, strings and comments, the error and warning texts), and real use
// sites of this file found by the walk of the use-site section and re-read from a copy.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "framework/app/ModValSite.h"
#include "platform/MessageBox.h"
#include "tests/framework/app/BoxCapture.h"
#include "tests/support/TempDir.h"

// Real use sites. Each line's number is kept beside its site; NeverRead is never called,
// so only the section walk can know it.
namespace modvaltest {
// Each site constant is taken from __LINE__ on the same line as its use, so it equals the line the
// section walk records. The copy built below puts new literals back on exactly these lines, so a
// site moved to another line would fail both checks.
constexpr int INT_LINE = __LINE__; int TweakedInt() { return M(42); }
constexpr int DOUBLE_LINE = __LINE__; double TweakedDouble() { return M3(2.5); }
constexpr int TEXT_LINE = __LINE__; const char* TweakedText() { return M("tweak"); }
// The copy leaves this line blank, so the reparse finds no literal for this site, and NeverRead
// still returns its default of 7.
constexpr int NEVER_LINE = __LINE__; int NeverRead() { return M(7); }
}  // namespace modvaltest

namespace {

using namespace Orvo;

// A site block holds a record pointer at MODVAL_RECORD_OFFSET with no alignment promise, so it is
// copied out byte-wise. The bytes mean a pointer only once the flag byte is 0, so callers check
// the flag first.
ModValueRecord* RecordAt(const uint8_t* site) {
    ModValueRecord* record = nullptr;
    std::memcpy(&record, site + MODVAL_RECORD_OFFSET, sizeof(record));
    return record;
}

// Integer literals must be followed directly by ')'; a space, a missing ')' or a fraction fails. A
// name given to DefineModValueConstant is the one exception and needs no ')'. Every failure writes
// 0 over the -99 the loop starts with.
TEST(ModValParserTest, IntegersDecimalHexAndConstants) {
    DefineModValueConstant("TILE_SIZE", 32);
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"42)", true, 42},         {"-17)", true, -17},     {"0x1F)", true, 31},      {"0X1f)", true, 31},
        {"-0x10)", false, 0},      {"42.0)", false, 0},      {" 42 )", false, 0},      {"42 )", false, 0},
        {"42", false, 0},          {"1a)", false, 0},        {"TILE_SIZE)", true, 32}, {"TILE_SIZE", true, 32},
        {"TILE_SIZEX)", false, 0}, {"_unknown)", false, 0},  {"0)", true, 0},          {"\"x\")", false, 0},
    };
    for (const Case& c : cases) {
        int value = -99;
        EXPECT_EQ(ParseModInt(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // The constants table is global, so the name is removed to keep later tests from accepting
    // TILE_SIZE.
    gModValueConstants.erase("TILE_SIZE");
}

// One optional 'f' suffix and a plain integer are accepted, for example "3)" gives 3.0. A doubled
// suffix, a space before ')' or a missing ')' fails and writes 0.0.
TEST(ModValParserTest, DoublesWithOptionalFraction) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"42.0)", true, 42.0}, {"1.5f)", true, 1.5},  {"-2.25)", true, -2.25}, {"3)", true, 3.0},
        {"1.5 )", false, 0.0}, {"1.5ff)", false, 0.0}, {"abc)", false, 0.0},    {"2.5", false, 0.0},
    };
    for (const Case& c : cases) {
        double value = -99.0;
        EXPECT_EQ(ParseModDouble(c.text, &value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(ModValParserTest, StringsWithTheirFourEscapes) {
    struct Case {
        const char* text;
        bool ok;
        const char* value;
    } cases[] = {
        {R"("plain")", true, "plain"},
        {R"("a\"b\\c\nd\te")", true, "a\"b\\c\nd\te"},
        {R"("x"   anything)", true, "x"},
        {R"("")", true, ""},
        {R"("bad\q")", false, ""},
        {R"("open)", false, ""},
        {R"("ends in \)", false, ""},
        {R"(x")", false, ""},
    };
    for (const Case& c : cases) {
        std::string value = "old";
        EXPECT_EQ(ParseModString(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// The key is the path followed by counter, ',' and line, and it is read from the end. For "f1,2,3"
// the line is 3, the counter is 2 and "f1," is left as the path. The scan must stop before the
// first character, so "12,34" has no path and fails.
TEST(ModValKeyTest, SplitsPathCounterAndLine) {
    struct Case {
        const char* key;
        bool ok;
        const char* path;
        int counter, line;
    } cases[] = {
        {"src/file.cpp12,345", true, "src/file.cpp", 12, 345},
        {"a.cpp0,7", true, "a.cpp", 0, 7},
        {"f1,2,3", true, "f1,", 2, 3},     // one comma is passed over, the second stops
        {"file.cpp12", false, "", 0, 0},   // one number only
        {"12,34", false, "", 0, 0},        // the scan reaches the first character
        {"name", false, "", 0, 0},         // no digit
        {"name,", false, "", 0, 0},
        {"", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        std::string key = c.key;
        int counter = -1, line = -1;
        EXPECT_EQ(ParseModSiteKey(key, &counter, &line), c.ok) << c.key;
        if (!c.ok) {
            // A failed split leaves the key as it was.
            EXPECT_EQ(key, c.key) << c.key;
            continue;
        }
        EXPECT_EQ(key, c.path) << c.key;
        EXPECT_EQ(counter, c.counter) << c.key;
        EXPECT_EQ(line, c.line) << c.key;
    }
    // Null out-pointers are allowed; the key is still cut down to its path.
    std::string key = "b.cpp3,4";
    EXPECT_TRUE(ParseModSiteKey(key, nullptr, nullptr));
    EXPECT_EQ(key, "b.cpp");
}

// Fixture source files with use-site blocks of their own, registered for the test only.
class ModValScanTest : public ::testing::Test {
protected:
    // The registry is global, so each fixture path is dropped to keep later reparses from opening
    // deleted temporary files. A block whose flag the reparse cleared to 0 holds a heap record,
    // and the test frees it here.
    void TearDown() override {
        for (const std::string& path : mPaths) GetModValueRegistry().erase(path);
        for (auto& block : mBlocks) {
            if (block[MODVAL_FLAG_OFFSET] == 0) delete RecordAt(block.data());
        }
    }

    // A source file whose sites sit on the given lines, in counter order; `newer` makes
    // its time pass every time seen so far.
    std::string AddSource(const std::string& name, const std::string& text, const std::vector<int>& lines,
                          bool newer = true) {
        // Writing the same name twice gives the same path; the registry entry is then reused and
        // its site pointers are overwritten by counter.
        const std::string path = mDir.Write(name, text);
        mPaths.push_back(path);
        FileMod& fileMod = GetModValueRegistry()[path];
        fileMod.mUsed = true;
        for (size_t counter = 0; counter < lines.size(); ++counter) {
            const std::string key = path + std::to_string(counter) + "," + std::to_string(lines[counter]);
            // The block is zero-filled, so the key's terminator and the unused record bytes start
            // at 0. A flag of 1 marks a site that has no record yet.
            std::vector<uint8_t> block(MODVAL_KEY_OFFSET + key.size() + 1, 0);
            block[MODVAL_FLAG_OFFSET] = 1;
            std::memcpy(block.data() + MODVAL_MARKER_OFFSET, "ORVOMODVAL", MODVAL_MARKER_SIZE);
            std::memcpy(block.data() + MODVAL_KEY_OFFSET, key.c_str(), key.size() + 1);
            // Moving an inner vector keeps its buffer, so the data pointer stored in ModPointer
            // stays valid as mBlocks grows.
            mBlocks.push_back(std::move(block));
            fileMod.mPointers[int(counter)] = ModPointer{mBlocks.back().data(), lines[counter]};
        }
        // A newer file gets a time 10 s past both the newest time seen and now, so the reparse
        // counts it as changed. Otherwise it gets 1 s, which is older than anything seen.
        SetTime(path, newer ? std::max<int64_t>(gModValueNewestTime, std::time(nullptr)) + 10 : 1);
        return path;
    }

    static void SetTime(const std::string& path, int64_t seconds) {
        struct timeval times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
        // ASSERT_EQ may only return from a void function, which is why SetTime is void and static.
        ASSERT_EQ(utimes(path.c_str(), times), 0);
    }

    // The record of a fixture site, null while it has none.
    const ModValueRecord* Record(size_t index) const {
        const uint8_t* site = mBlocks[index].data();
        // A flag byte still at 1 means the reparse never reached this site.
        return site[MODVAL_FLAG_OFFSET] == 0 ? RecordAt(site) : nullptr;
    }

    TempDir mDir{"modval"};
    std::vector<std::string> mPaths;
    std::vector<std::vector<uint8_t>> mBlocks;
    // Captures the message boxes shown during a test instead of showing them.
    BoxCapture mBoxes;
};

TEST_F(ModValScanTest, TokensTakeTheirSitesAndSkipStringsAndComments) {
    const std::string source =
        "int a = M(42);\n"                                   // 1
        "double b = M(42.0) + M1(0x1F);\n"                   // 2: two sites, counter order
        "const char* s = M(\"hi\\\"there\"); // M(oops\n"    // 3
        "x = BOOM(1) + XM(1) + _M(7);\n"                     // 4: only _M( is a token
        "M(5) starts a line\n"                               // 5: not a token
        "/* M(bad */ y = M(-3);\n"                           // 6
        "t = \"M( 42 )\"; z = M2(2.5f);\n"                   // 7
        "/* several\n"                                       // 8
        "   M(bad) lines */ w = M(9);\n"                     // 9
        "str = \"continued \\\n"                             // 10
        "M(bad)\"; v = M(11); // ends \\\n"                  // 11
        "  M(bad) continues the comment\n"                   // 12
        "u = M(12);\n";                                      // 13
    AddSource("tokens.cpp", source, {1, 2, 2, 3, 4, 6, 7, 9, 11, 13});
    EXPECT_TRUE(ReparseModValues());
    EXPECT_TRUE(mBoxes.mBoxes.empty()) << mBoxes.mBoxes[0];

    struct Want {
        int intValue;
        double doubleValue;
        const char* text;
    } wants[] = {
        {42, 0.0, ""}, {0, 42.0, ""}, {31, 0.0, ""}, {0, 0.0, "hi\"there"}, {7, 0.0, ""},
        {-3, 0.0, ""}, {0, 2.5, ""},  {9, 0.0, ""},  {11, 0.0, ""},         {12, 0.0, ""},
    };
    // The blocks were pushed in counter order for this one source, so index i is site i.
    for (size_t i = 0; i < std::size(wants); ++i) {
        const ModValueRecord* record = Record(i);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_TRUE(record->mSet) << i;
        EXPECT_EQ(record->mInt, wants[i].intValue) << i;
        EXPECT_EQ(record->mDouble, wants[i].doubleValue) << i;
        EXPECT_EQ(record->mString, wants[i].text) << i;
    }
    uint8_t* first = mBlocks[0].data();
    // Once parsed, the site's value 42 replaces the default of 5 passed here.
    EXPECT_EQ(GetModValueInt(first, 5), 42);
}

TEST_F(ModValScanTest, ErrorsNameTheFileAndLineAndStopTheReparse) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"a = M(1);\nb = M( 42 );\n", 2, ".  Parsing Error."},
        {"a = M(1);\nb = \"open \\\n", 2, ": Error parsing quotes"},
        {"a = M(1);\n/* open\nstill\n", 3, ": Error parsing c comment"},
        {"a = M(1);\n// open \\\n", 2, ": Error parsing c++ comment"},
    };
    for (const Case& c : cases) {
        const std::string path = AddSource("error.cpp", c.text, {1});
        mBoxes.mBoxes.clear();
        EXPECT_FALSE(ReparseModValues()) << c.text;
        // The error text has the path and line number, then a per-error suffix. Only the parse
        // error starts its suffix with ".  " rather than ": ".
        const std::string want = "MODVAL ERROR|ERROR in " + path + " on line " + std::to_string(c.line) + c.message;
        EXPECT_EQ(mBoxes.mBoxes, std::vector<std::string>{want}) << c.text;
        // The site before the error has its value already.
        ASSERT_NE(Record(mBlocks.size() - 1), nullptr) << c.text;
        EXPECT_EQ(Record(mBlocks.size() - 1)->mInt, 1) << c.text;
        // Removing the entry keeps the next case, which writes the same path, from also reading
        // this case's site pointers.
        GetModValueRegistry().erase(path);
    }
}

TEST_F(ModValScanTest, MissingSourceIsReported) {
    const std::string path = AddSource("gone.cpp", "a = M(1);\n", {1});
    // The file is removed after registration, so the reparse cannot open it; that failure uses the
    // "MODVAL ERROR!" title.
    std::remove(path.c_str());
    EXPECT_FALSE(ReparseModValues());
    EXPECT_EQ(mBoxes.mBoxes,
              std::vector<std::string>{"MODVAL ERROR!|ERROR: Unable to open " + path + " for reparsing."});
}

// An edit that leaves the file older than anything seen stores the values but warns.
TEST_F(ModValScanTest, UnchangedFilesAreListedInTheWarning) {
    const std::string first = AddSource("old1.cpp", "a = M(3);\n", {1}, false);
    const std::string second = AddSource("old2.cpp", "b = M(4);\n", {1}, false);
    // The reparse returns false even though the values are stored.
    EXPECT_FALSE(ReparseModValues());
    EXPECT_EQ(mBoxes.mBoxes, std::vector<std::string>{"MODVAL WARNING!|WARNING: No file changes detected.  "
                                                      "Files parsed: \r\n  " +
                                                      first + "\r\n  " + second});
    // Record(1) is the site of the second file, and the warning did not prevent storing its value.
    ASSERT_NE(Record(1), nullptr);
    EXPECT_EQ(Record(1)->mInt, 4);
}

// With no fixture registered, no file is read, and the list shows "none".
TEST_F(ModValScanTest, NoFileReadGivesTheWarningWithNone) {
    EXPECT_FALSE(ReparseModValues());
    EXPECT_EQ(mBoxes.mBoxes, std::vector<std::string>{"MODVAL WARNING!|WARNING: No file changes detected.  "
                                                      "Files parsed: \r\n  none"});
}

TEST(ModValMarkerTest, FindsMarkersInsideTheRegionOnly) {
    uint8_t region[40] = {};
    std::memcpy(region + 3, "ORVOMODVAL", 10);
    std::memcpy(region + 28, "ORVOMODVAL", 10);
    // The last argument is where the search starts, and the first marker at or after it is
    // returned.
    EXPECT_EQ(FindModValueMarker("ORVOMODVAL", region, sizeof(region), region), region + 3);
    EXPECT_EQ(FindModValueMarker("ORVOMODVAL", region, sizeof(region), region + 4), region + 28);
    // With a size of 37, the marker at 28 would need bytes up to 38, so it is not found.
    EXPECT_EQ(FindModValueMarker("ORVOMODVAL", region, 37, region + 4), nullptr);  // cut off by the end
    EXPECT_EQ(FindModValueMarker("ORVOMODVAL", region, sizeof(region), region + 29), nullptr);
    // A marker without a key (its text runs to the end) registers nothing.
    EXPECT_FALSE(RegisterModValueMarkers(region, sizeof(region)));
}

// This file's own sites: the section walk finds all four, the getters give the defaults
// until a reparse, and a reparse of a copy with new literals on the same lines changes
// what the program reads.
TEST(ModValSectionTest, RealSitesAreFoundAndReadAgain) {
    BoxCapture boxes;
    EXPECT_EQ(modvaltest::TweakedInt(), 42);
    EXPECT_EQ(modvaltest::TweakedDouble(), 2.5);
    EXPECT_STREQ(modvaltest::TweakedText(), "tweak");
    // The walk finds the sites of this file by their markers, not by calls, which is how
    // NeverRead's site is found.
    ScanImageForModValues();

    auto& registry = GetModValueRegistry();
    // The registry key for this file must be the same text as __FILE__, as used in the site keys.
    ASSERT_EQ(registry.count(__FILE__), 1u);
    FileMod& fileMod = registry[__FILE__];
    EXPECT_TRUE(fileMod.mUsed);
    std::vector<int> lines;
    // Iteration is expected to give counter order, which here follows source order.
    for (const auto& [counter, pointer] : fileMod.mPointers) lines.push_back(pointer.mLine);
    EXPECT_EQ(lines, (std::vector<int>{modvaltest::INT_LINE, modvaltest::DOUBLE_LINE, modvaltest::TEXT_LINE,
                                       modvaltest::NEVER_LINE}));

    TempDir dir("modval-real");
    std::string copy;
    // Every line other than the three sites is blank, so each line keeps its number in the copy.
    for (int line = 1; line <= modvaltest::NEVER_LINE; ++line) {
        if (line == modvaltest::INT_LINE) {
            copy += "int TweakedInt() { return M(43); }\n";
        } else if (line == modvaltest::DOUBLE_LINE) {
            copy += "double TweakedDouble() { return M3(3.75); }\n";
        } else if (line == modvaltest::TEXT_LINE) {
            copy += "const char* TweakedText() { return M(\"changed\"); }\n";
        } else {
            copy += "\n";
        }
    }
    const std::string path = dir.Write("copy.cpp", copy);
    // This copies the real site pointers under the copy's path, so the reparse writes values read
    // from the copy into this file's own sites.
    registry[path] = fileMod;
    // Only the copy is read; this file's own path is skipped.
    fileMod.mUsed = false;  // this file's own path need not be readable from here
    ReparseModValues();
    // The entry is dropped before the TempDir deletes the copy.
    registry.erase(path);
    // A warning is allowed, because earlier fixtures set times 10 s ahead, which can leave the
    // copy older than the newest time seen; the values are still stored.
    EXPECT_TRUE(boxes.mBoxes.empty() || boxes.mBoxes[0].rfind("MODVAL WARNING!", 0) == 0) << boxes.mBoxes[0];

    EXPECT_EQ(modvaltest::TweakedInt(), 43);
    EXPECT_EQ(modvaltest::TweakedDouble(), 3.75);
    EXPECT_STREQ(modvaltest::TweakedText(), "changed");
    EXPECT_EQ(modvaltest::NeverRead(), 7);
    fileMod.mUsed = false;
}

}  // namespace
