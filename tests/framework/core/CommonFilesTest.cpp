// CommonFilesTest.cpp - folder chains and trees, existence, time stamps, the working
// directory and the version checks, on real files in a scratch folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "framework/core/Common.h"
#include "tests/support/TempDir.h"

using namespace Orvo;

namespace {

// stat follows links, so a link to a folder counts as a folder here.
bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat looks at the link itself, so a dangling link still counts as existing.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

TEST(CommonFilesTest, CreateDirectoryChainMakesEveryLevel) {
    TempDir temp;
    // Backslashes and forward slashes both split levels, even mixed in one path. The result is
    // checked through a forward-slash path.
    CreateDirectoryChain(temp.Path() + "\\a\\b/c");
    EXPECT_TRUE(IsFolder(temp.File("a/b/c")));
    CreateDirectoryChain(temp.Path() + "/a/b/c/");  // everything exists: nothing to report
    EXPECT_TRUE(IsFolder(temp.File("a/b/c")));
}

TEST(CommonFilesTest, RemoveFolderTreeDeletesEverything) {
    TempDir temp;
    const std::string root = temp.File("tree");
    CreateDirectoryChain(root + "/sub/deeper");
    temp.Write("tree/one.txt", "1");
    temp.Write("tree/README", "no extension");
    temp.Write("tree/sub/deeper/two.bin", "22");
    // A trailing backslash on the folder is accepted and does not stop the deletion.
    EXPECT_TRUE(RemoveFolderTree(root + "\\"));
    EXPECT_FALSE(Exists(root));

    EXPECT_FALSE(RemoveFolderTree(root));  // gone: the listing fails
    EXPECT_FALSE(RemoveFolderTree("a"));   // too short to be a folder worth deleting
    EXPECT_FALSE(RemoveFolderTree(""));
}

TEST(CommonFilesTest, RemoveFolderTreeLeavesLinkTargetsAlone) {
    TempDir temp;
    CreateDirectoryChain(temp.File("outside/inner"));
    const std::string keptFile = temp.Write("outside/inner/keep.txt", "keep");
    const std::string keptSingle = temp.Write("single.txt", "keep too");

    const std::string root = temp.File("tree");
    CreateDirectoryChain(root + "/sub");
    // The tree holds three links: one to a folder outside it, one to a file outside it, and one to
    // a missing target. Removal deletes the link entries only, so the link targets outside the
    // tree survive.
    ASSERT_EQ(symlink(temp.File("outside").c_str(), (root + "/sub/folderlink").c_str()), 0);
    ASSERT_EQ(symlink(keptSingle.c_str(), (root + "/filelink").c_str()), 0);
    ASSERT_EQ(symlink(temp.File("missing").c_str(), (root + "/dangling").c_str()), 0);

    EXPECT_TRUE(RemoveFolderTree(root));
    EXPECT_FALSE(Exists(root));
    EXPECT_TRUE(Exists(keptFile));
    EXPECT_TRUE(Exists(keptSingle));

    // A link given as the folder itself goes alone.
    ASSERT_EQ(symlink(temp.File("outside").c_str(), temp.File("rootlink").c_str()), 0);
    EXPECT_TRUE(RemoveFolderTree(temp.File("rootlink")));
    EXPECT_FALSE(Exists(temp.File("rootlink")));
    EXPECT_TRUE(Exists(keptFile));
}

TEST(CommonFilesTest, ExistenceAndTimestamps) {
    TempDir temp;
    const std::string file = temp.Write("stamp.txt", "x");
    // Sets both the access time and the modification time to 10 seconds after the epoch.
    struct timeval times[2] = {{10, 0}, {10, 0}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);

    EXPECT_TRUE(PathExists(file));
    EXPECT_TRUE(PathExists(temp.Path()));
    // The lookup ignores case, and a wildcard pattern matches the existing file.
    EXPECT_TRUE(PathExists(temp.File("STAMP.TXT")));  // found as Windows would
    EXPECT_TRUE(PathExists(temp.File("*.txt")));
    EXPECT_FALSE(PathExists(temp.File("absent.txt")));

    // The timestamp is the modification time in whole seconds, and 0 for a missing file. Later the
    // 999999 microseconds are dropped, not rounded up.
    EXPECT_EQ(GetFileTimestamp(file), 10);
    EXPECT_EQ(GetFileTimestamp(temp.File("absent.txt")), 0);
    times[1] = {1700000000, 999999};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
    EXPECT_EQ(GetFileTimestamp(file), 1700000000);
}

TEST(CommonFilesTest, WorkingDirectoryAndAbsolutePaths) {
    TempDir temp;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // Deeper than the first buffer the working directory is asked with.
    std::string deep = temp.Path();
    // Twelve levels of about 25 characters each add roughly 300 characters to the scratch path.
    for (int level = 0; level < 12; ++level) deep += "/folder-with-a-long-name" + std::to_string(level);
    CreateDirectoryChain(deep);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    std::string cwd = GetWorkingDirectory();
    // The relative path resolves against the current working directory. The chdir back must come
    // after this call.
    std::string absolute = MakeAbsolutePath("..\\x.txt");
    ASSERT_EQ(chdir(previous), 0);

    char real[4096];
    // realpath resolves any links in the scratch path, so the comparison uses the same spelling
    // that the working directory reports.
    ASSERT_NE(realpath(deep.c_str(), real), nullptr);
    EXPECT_EQ(cwd, real);
    EXPECT_EQ(absolute, ResolvePath("..\\x.txt", real));
    // The backslash in the input makes every separator in the result a backslash.
    EXPECT_EQ(absolute.substr(absolute.size() - 6), "\\x.txt");
}

TEST(CommonFilesTest, SystemQuestions) {
    // On this platform the Vista check reports true and the 9x check false.
    for (int round = 0; round < 2; ++round) {  // the second answer comes from the cache
        EXPECT_TRUE(IsWindowsVistaOrLater());
        EXPECT_FALSE(IsWindows9x());
    }
    TempDir temp;
    const std::string file = temp.Write("private.txt", "x");
    chmod(file.c_str(), 0600);
    // GrantEveryoneAccess reports failure here and leaves the 0600 mode bits untouched.
    EXPECT_FALSE(GrantEveryoneAccess(file));
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(CommonFilesTest, SharedDataFolderGetsOneTrailingSeparator) {
    // A separator is added only when the path lacks one: the backslash path gains "\\", paths
    // already ending in either separator are kept, and an empty path stays empty.
    struct Case { const char* given; const char* stored; } cases[] = {
        {"C:\\ProgramData\\Co\\Prod", "C:\\ProgramData\\Co\\Prod\\"},
        {"/data/Co/Prod/", "/data/Co/Prod/"},
        {"data\\", "data\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SetSharedDataFolder(c.given);
        EXPECT_EQ(GetSharedDataFolder(), c.stored) << c.given;
    }
    // Clears the stored folder again, so the value does not leak into later tests.
    SetSharedDataFolder("");
}
