// KeyNameTableTest.cpp - key names to virtual-key codes and back.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/Common.h"

using namespace Orvo;

// Lookup folds case, so "ESCAPE", "Escape" and "escape" all give 27, and "a" gives the same 65 as
// "A". Any name that matches no row gives 0 rather than an error, as "UNKNOWN", the empty string,
// "F25" and "SPACE " with its trailing space show.
TEST(KeyNameTableTest, CodeFromName) {
    struct Case { const char* name; int want; } cases[] = {
        {"ESCAPE", 27},  {"Escape", 27},   {"escape", 27},    {"f12", 123},   {"F24", 0x87},
        {"A", 65},       {"a", 65},        {"0", 48},         {"Z", 90},      {"@", 64},
        {"[", 219},      {"`", 224},       {"\\", 220},       {"!", 0},       {"{", 0},
        {"hangul", 0x15}, {"kanji", 0x19}, {"scroll", 0x91},  {"numpad7", 0x67},
        {"NONCONVERT", 0x1D},  // ten characters: still looked up
        {"MODECHANGEX", 0},    // eleven characters: never looked up
        {"UNKNOWN", 0}, {"", 0}, {"F25", 0}, {"SPACE ", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyNameTable::CodeFromName(c.name), c.want) << c.name;
}

// Names come back in the table's upper-case spelling, as 123 gives "F12". Code 0, negative codes,
// codes past the table and codes with no row all give "UNKNOWN".
TEST(KeyNameTableTest, NameFromCode) {
    struct Case { int code; const char* want; } cases[] = {
        {27, "ESCAPE"},  {123, "F12"},     {65, "A"},      {48, "0"},      {90, "Z"},
        {219, "["},      {224, "`"},       {179, "3"},     {218, "Z"},     {0x15, "KANA"},
        {0x19, "HANJA"}, {0, "UNKNOWN"},   {0x92, "UNKNOWN"}, {-1, "UNKNOWN"}, {1000, "UNKNOWN"},
        {0x20, "SPACE"}, {0x91, "SCROLL"},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyNameTable::NameFromCode(c.code), c.want) << c.code;
}

TEST(KeyNameTableTest, TableRowsRoundTrip) {
    // The table opens with the "UNKNOWN" row and closes with "SCROLL", so ENTRY_COUNT - 1 indexes
    // the last real row.
    EXPECT_STREQ(KeyNameTable::ENTRIES[0].mName, "UNKNOWN");
    EXPECT_STREQ(KeyNameTable::ENTRIES[KeyNameTable::ENTRY_COUNT - 1].mName, "SCROLL");
    for (const KeyNameEntry& entry : KeyNameTable::ENTRIES) {
        // Rows with code 0 are skipped because 0 is also what a failed lookup returns, so those
        // rows cannot be told apart from a miss.
        if (entry.mCode == 0) continue;
        std::string lower = entry.mName;
        // The cast to unsigned char keeps tolower defined for bytes above 127.
        for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(KeyNameTable::CodeFromName(lower), entry.mCode) << entry.mName;
        // Codes shared by several names give the first of them.
        std::string back = KeyNameTable::NameFromCode(entry.mCode);
        EXPECT_EQ(KeyNameTable::CodeFromName(back), entry.mCode) << entry.mName;
    }
    // Every code from 48 to 90 and from 219 to 224 names a row that leads straight back to it.
    // Other codes need not do this: 218 reads as "Z", which looks up as 90.
    for (int code = 48; code <= 90; ++code) {
        EXPECT_EQ(KeyNameTable::CodeFromName(KeyNameTable::NameFromCode(code)), code);
    }
    for (int code = 219; code <= 224; ++code) {
        EXPECT_EQ(KeyNameTable::CodeFromName(KeyNameTable::NameFromCode(code)), code);
    }
}
