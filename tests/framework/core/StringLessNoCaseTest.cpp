// StringLessNoCaseTest.cpp - the case-folding order of StringLessNoCase.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/core/StringLessNoCase.h"

TEST(StringLessNoCaseTest, OrdersBytesWithLettersFolded) {
    Orvo::StringLessNoCase less;
    struct Case {
        const char* a;
        const char* b;
        bool aLess, bLess;
    } cases[] = {
        {"Draw", "dRAW", false, false},  // equal apart from case
        {"_x", "a", true, false},        // '_' sorts before every letter
        {"_x", "A", true, false},
        {"a", "Z", true, false},
        {"ab", "abc", true, false},
        {"", "a", true, false},
        {"z", "\xE9", true, false},      // bytes compare unsigned
        {"[", "a", true, false},         // only A-Z fold: '[' stays below 'a'
        {"Z", "z", false, false},        // the last letter folds too
        {"A", "a", false, false},        // and the first
        {"Z", "{", true, false},         // '{' follows 'z' and is no letter
        {"@", "`", true, false},         // the bytes before 'A' and 'a' stay apart
    };
    for (const auto& c : cases) {
        EXPECT_EQ(less(std::string(c.a), std::string(c.b)), c.aLess) << c.a << " < " << c.b;
        EXPECT_EQ(less(std::string(c.b), std::string(c.a)), c.bLess) << c.b << " < " << c.a;
        EXPECT_EQ(less(c.a, c.b), c.aLess) << c.a << " < " << c.b;
    }
    std::set<std::string, Orvo::StringLessNoCase> names{"Images", "IMAGES", "images", "Sounds"};
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(*names.begin(), "Images");
}
