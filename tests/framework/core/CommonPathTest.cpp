// CommonPathTest.cpp - path resolution, file-name parts and trailing separators.
#include <gtest/gtest.h>

#include "framework/core/Common.h"

using namespace Orvo;

TEST(CommonPathTest, ResolvePath) {
    // Each leading ".." drops one trailing folder from the base. For example, "../../x" against
    // "/a/b/c" drops c and then b, giving "/a/x". A drive or a leading separator makes the path
    // absolute. If the base runs out of folders, the remaining ".." parts are kept as they are.
    struct Case { const char* path; const char* base; const char* want; } cases[] = {
        {"..\\b\\c.txt", "D:\\games\\x", "D:\\games\\b\\c.txt"},
        {"b/../c", "/base", "/base/b/../c"},           // only leading components resolve
        {"..\\x", "D:\\", "D:x"},                        // the root component goes too
        {"C:\\abs\\f", "rel\\dir", "C:\\abs\\f"},        // a drive: unchanged
        {"C:rel", "", "C:rel"},
        {"./a/./b", "/base/", "/base/a/./b"},
        {"../../x", "/a/b/c", "/a/x"},
        {"../../../x", "/a", "../x"},                     // the folder runs out: rest as is
        {"../x", "..", "../../x"},                        // ".." piles up on ".."
        {"/etc/x", "/base", "/etc/x"},                   // a leading separator: from the root
        {"\\x", "D:\\games", "D:\\x"},
        {"a\\b", "/base", "\\base\\a\\b"},               // any '\' makes every separator '\'
        {"a/b", "", "a/b"},                               // empty base: only separators change
        {"a\\b/c", "", "a\\b\\c"},
        {"name", "/base", "/base/name"},                  // no separator left: appended as is
        {"", "/base", "/base/"},
        {"x", "", "x"},
    };
    // Each case names its path and base in the failure message.
    for (const Case& c : cases) {
        EXPECT_EQ(ResolvePath(c.path, c.base), c.want) << c.path << " against " << c.base;
    }
}

TEST(CommonPathTest, NameParts) {
    // The name is the text after the last separator of either kind. noExtension removes only the
    // part from the last dot inside that name, so "archive.tar.gz" keeps ".tar" and a dot in a
    // folder name is ignored. A trailing separator leaves an empty name.
    struct Case { const char* path; bool noExtension; const char* want; } names[] = {
        {"dir.v2\\file", true, "file"},  {"dir.v2\\file", false, "file"},
        {"archive.tar.gz", true, "archive.tar"}, {"a/b/c.txt", true, "c"},
        {"a/b/c.txt", false, "c.txt"},    {"plain", true, "plain"}, {"dir/", false, ""},
        {"", true, ""},
    };
    for (const Case& c : names) {
        EXPECT_EQ(GetFileNamePart(c.path, c.noExtension), c.want) << c.path << " " << c.noExtension;
    }

    // The folder is everything up to the last separator, and keepSlash decides whether that
    // separator stays. With no separator the result is empty. "/x" without the slash also gives
    // "".
    struct DirCase { const char* path; bool keepSlash; const char* want; } dirs[] = {
        {"file.txt", true, ""}, {"a\\b", true, "a\\"}, {"a\\b", false, "a"},
        {"a/b\\c", false, "a/b"}, {"/x", false, ""}, {"/x", true, "/"}, {"dir.v2\\file", false, "dir.v2"},
    };
    for (const DirCase& c : dirs) {
        EXPECT_EQ(GetDirectoryPart(c.path, c.keepSlash), c.want) << c.path << " " << c.keepSlash;
    }
}

TEST(CommonPathTest, TrailingSeparators) {
    // Exactly one trailing separator of either kind is removed, so "a//" becomes "a/" and "\\"
    // becomes "".
    struct Case { const char* path; const char* want; } strips[] = {
        {"a\\", "a"}, {"a/", "a"}, {"a//", "a/"}, {"a", "a"}, {"", ""}, {"\\", ""},
    };
    for (const Case& c : strips) EXPECT_EQ(StripTrailingSlash(c.path), c.want) << c.path;

    // An empty path stays empty. An existing trailing separator of either kind is kept as it is.
    // Otherwise the backslash flag picks which separator to add.
    struct EnsureCase { const char* path; bool backslash; const char* want; } ensures[] = {
        {"", true, ""}, {"", false, ""}, {"a", true, "a\\"}, {"a", false, "a/"},
        {"a/", true, "a/"}, {"a\\", false, "a\\"},
    };
    for (const EnsureCase& c : ensures) {
        EXPECT_EQ(EnsureTrailingSlash(c.path, c.backslash), c.want) << c.path << " " << c.backslash;
    }
}
