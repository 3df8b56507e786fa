// Files and folders through the Windows calls: path translation, wildcard listings,
// folder and file removal, file handles.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingFolder.h"

using namespace win32;

namespace {

// Each forward slash becomes a backslash, so a native "/tmp/x/" is passed to the Windows calls as
// "\tmp\x\".
std::string WindowsForm(const std::string& nativePath) {
    std::string path = nativePath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void SetWriteTime(const std::string& path, time_t seconds) {
    // Access and modification time both get the same whole-second value counted from the Unix
    // epoch; AT_SYMLINK_NOFOLLOW changes a link itself rather than its target.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// One enumeration's results: names and folders run in parallel, one entry per item found, and
// error holds GetLastError when the first call fails, 0 otherwise.
struct Listing {
    std::vector<std::string> names;
    std::vector<bool> folders;
    DWORD error = 0;
};

Listing List(const std::string& pattern) {
    Listing listing;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        listing.error = GetLastError();
        return listing;
    }
    // A do-while, because FindFirstFileA has already filled data with the first entry.
    do {
        listing.names.push_back(data.cFileName);
        listing.folders.push_back((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileA(find, &data));
    // FindNextFileA returning FALSE must mean the end was reached, not a failure part-way through.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    // A find handle that is already closed must be refused on a second close.
    EXPECT_FALSE(FindClose(find)) << "closed twice";
    return listing;
}

}  // namespace

TEST(FilesTest, PathTranslationFindsNamesWithoutRegardToCase) {
    TempDir dir;
    dir.Write("Data/Images/Tile.PNG", "x");
    std::filesystem::create_directories(dir.File("cached"));
    // root ends in a slash so the case paths append directly; WindowsForm makes windowsRoot start
    // with a backslash, which the drive case below relies on.
    const std::string root = dir.Path() + "/";
    const std::string windowsRoot = WindowsForm(root);
    struct Case {
        const char* windows;
        const char* native;
    } cases[] = {
        {"Data\\Images\\Tile.PNG", "Data/Images/Tile.PNG"},    // exact
        {"data\\images\\tile.png", "Data/Images/Tile.PNG"},    // every part by case
        {"DATA/images\\TILE.png", "Data/Images/Tile.PNG"},     // mixed separators
        {"data\\images\\new.png", "Data/Images/new.png"},      // a name still to be made
        {"data\\missing\\Tile.PNG", "Data/missing/Tile.PNG"},  // the rest kept as given
        {"data\\\\images\\", "Data/Images/"},                  // doubled and trailing separator
        {"data\\..\\CACHED", "Data/../cached"},
    };
    // Only parts that exist on disk take their on-disk case; from the first missing part on,
    // everything stays as written, and ".." is kept literally while the name after it is still
    // matched in the folder it leads to.
    for (const Case& c : cases) {
        EXPECT_EQ(ToNativePath(windowsRoot + c.windows), root + c.native) << c.windows;
    }
    // The drive prefix is dropped, leaving the absolute path that follows it.
    EXPECT_EQ(ToNativePath("C:" + windowsRoot + "data"), root + "Data") << "a drive is the root";
    EXPECT_EQ(ToNativePath("C:\\"), "/");
    // Letters from A to Z in either case are drives; the bytes beside them are names.
    for (const char* drive : {"A:\\", "Z:\\", "a:\\", "z:\\"}) EXPECT_EQ(ToNativePath(drive), "/") << drive;
    // These four bytes sit just outside the ASCII letter ranges, so "@:" and the like stay as a
    // name followed by a slash.
    for (const char* name : {"@:\\", "[:\\", "`:\\", "{:\\"}) {
        EXPECT_EQ(ToNativePath(name), std::string(name, 2) + "/") << name;
    }
    EXPECT_EQ(ToNativePath(""), "");

    // The folder goes with the test: the next test must not run inside it.
    testsupport::WorkingFolder returnAfterwards(".");
    // From here relative paths resolve against Data, which "DATA" reaches by case.
    ASSERT_TRUE(SetCurrentDirectoryA((windowsRoot + "DATA").c_str()));
    EXPECT_EQ(ToNativePath("images\\TILE.PNG"), "Images/Tile.PNG") << "relative to the current folder";
    char buffer[4096];
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer, length), root + "Data");
    // With a 3-byte buffer the result is the size needed including the terminating null, one more
    // than the length returned on success.
    EXPECT_EQ(GetCurrentDirectoryA(3, buffer), length + 1) << "too small: the size needed";
}

TEST(FilesTest, OpenFileOpensRegularFilesOnly) {
    TempDir dir;
    dir.Write("Folder/Notes.txt", "hello");
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    const std::string windowsRoot = WindowsForm(dir.Path() + "/");

    FILE* file = OpenFile((windowsRoot + "FOLDER\\notes.TXT").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Zero-filled and larger than the 5-byte file, so the read leaves a terminator for
    // EXPECT_STREQ.
    char text[8] = {};
    EXPECT_EQ(fread(text, 1, sizeof text, file), 5u);
    EXPECT_STREQ(text, "hello");
    fclose(file);

    // A new file in an existing folder takes the folder's on-disk case and keeps its own name as
    // given.
    file = OpenFile((windowsRoot + "folder\\New.txt").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("Folder/New.txt")));

    struct Case {
        const char* name;
        const char* mode;
        int error;
    } refused[] = {
        {"folder", "rb", EISDIR},
        {"folder", "wb", EISDIR},
        {"pipe", "rb", EINVAL},  // must not wait for a writer
        {"missing.txt", "rb", ENOENT},
        {"folder\\notes.txt", "q", EINVAL},
    };
    // A folder is refused for reading and for writing, the FIFO is refused rather than opened, and
    // an unknown mode letter gives EINVAL.
    for (const Case& c : refused) {
        // Cleared first so an errno left by an earlier call cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(OpenFile((windowsRoot + c.name).c_str(), c.mode), nullptr) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
}

TEST(FilesTest, FindListsMatchesWithoutRegardToCaseInNameOrder) {
    TempDir dir;
    // Each file holds five bytes, which the size check below depends on.
    for (const char* name : {"beta.txt", "Alpha.TXT", "Gamma.dat", "README"}) dir.Write(name, "12345");
    std::filesystem::create_directories(dir.File("Sub"));
    ASSERT_EQ(mkfifo(dir.File("pipe.txt").c_str(), 0600), 0);  // neither file nor folder
    const std::string base = WindowsForm(dir.Path()) + "\\";

    struct Case {
        const char* pattern;
        std::vector<std::string> names;
        DWORD error;
    } cases[] = {
        {"*.TXT", {"Alpha.TXT", "beta.txt"}, 0},
        {"?ETA.*", {"beta.txt"}, 0},
        {"*a*.d?t", {"Gamma.dat"}, 0},
        {"*.*", {".", "..", "Alpha.TXT", "beta.txt", "Gamma.dat", "README", "Sub"}, 0},
        {"*", {".", "..", "Alpha.TXT", "beta.txt", "Gamma.dat", "README", "Sub"}, 0},
        {"readme", {"README"}, 0},  // no wildcard: that one entry, by case
        {"sub", {"Sub"}, 0},
        {"pipe.txt", {}, DWORD(ERROR_FILE_NOT_FOUND)},
        {"*.png", {}, DWORD(ERROR_FILE_NOT_FOUND)},
        {"missing\\*", {}, DWORD(ERROR_PATH_NOT_FOUND)},
    };
    // "." and ".." come first and the rest follow in name order without regard to case; the FIFO
    // is never listed, "*.*" also takes README, and a missing folder in the pattern gives
    // ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
    for (const Case& c : cases) {
        const Listing listing = List(base + c.pattern);
        EXPECT_EQ(listing.names, c.names) << c.pattern;
        EXPECT_EQ(listing.error, c.error) << c.pattern;
    }

    const Listing all = List(base + "*");
    for (size_t i = 0; i < all.names.size(); ++i) {
        // Only ".", ".." and Sub carry the directory bit.
        const bool folder = all.names[i] == "." || all.names[i] == ".." || all.names[i] == "Sub";
        EXPECT_EQ(all.folders[i], folder) << all.names[i];
    }

    SetWriteTime(dir.File("beta.txt"), 10);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((base + "BETA.TXT").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // The five-byte file fits in the low word, so the high word is 0.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // FILETIME counts 100 ns ticks, so 10 seconds after the Unix epoch is 10 * 10^7 ticks past
    // FILETIME_UNIX_EPOCH.
    EXPECT_EQ(FileTimeToU64(data.ftLastWriteTime), uint64_t(FILETIME_UNIX_EPOCH + 10 * 10000000LL));
    // A plain file reports FILE_ATTRIBUTE_NORMAL alone.
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    FindClose(find);
}

TEST(FilesTest, WildcardsFollowWindowsRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},   // ".*" also matches no extension
        {"demo*.dmo", "Demo12.DMO", true},
        {"demo*.dmo", "demo12.dmo.bak", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*x*y*", "axxbyc", true},
        {"*", "", true},
        {"", "a", false},
    };
    // Matching ignores case; '?' takes exactly one character, '*' any run including none, a
    // pattern ending in ".*" also accepts a name with no dot, and an empty pattern rejects a
    // non-empty name.
    for (const Case& c : cases) {
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
    }
}

TEST(FilesTest, FoldersAndFilesAreCreatedAndRemovedWithWindowsResults) {
    TempDir dir;
    TempDir outside;
    outside.Write("keep.txt", "precious");
    dir.Write("Full/inner.txt", "x");
    dir.Write("file.txt", "x");
    ASSERT_EQ(symlink(outside.Path().c_str(), dir.File("link").c_str()), 0);
    const std::string base = WindowsForm(dir.Path()) + "\\";

    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so each case can name
        // its call inline.
        BOOL (*call)(const std::string&);
        const char* name;
        bool ok;
        LONG error;
    } cases[] = {
        {"mkdir", [](const std::string& p) { return CreateDirectoryA(p.c_str(), nullptr); }, "New", true, 0},
        {"mkdir", [](const std::string& p) { return CreateDirectoryA(p.c_str(), nullptr); }, "NEW", false, ERROR_ALREADY_EXISTS},
        {"mkdir", [](const std::string& p) { return CreateDirectoryA(p.c_str(), nullptr); }, "no\\such", false, ERROR_PATH_NOT_FOUND},
        {"rmdir", [](const std::string& p) { return RemoveDirectoryA(p.c_str()); }, "full", false, ERROR_DIR_NOT_EMPTY},
        {"rmdir", [](const std::string& p) { return RemoveDirectoryA(p.c_str()); }, "file.txt", false, ERROR_DIRECTORY},
        {"rmdir", [](const std::string& p) { return RemoveDirectoryA(p.c_str()); }, "new", true, 0},
        {"delete", [](const std::string& p) { return DeleteFileA(p.c_str()); }, "Full", false, ERROR_ACCESS_DENIED},
        {"delete", [](const std::string& p) { return DeleteFileA(p.c_str()); }, "FILE.TXT", true, 0},
        {"delete", [](const std::string& p) { return DeleteFileA(p.c_str()); }, "file.txt", false, ERROR_FILE_NOT_FOUND},
        {"rmdir", [](const std::string& p) { return RemoveDirectoryA(p.c_str()); }, "link", true, 0},
    };
    // Read before the loop, because the last case removes the link: a symbolic link to a folder
    // reports both the folder and the reparse-point bits.
    const DWORD linkAttributes = GetFileAttributesA((base + "LINK").c_str());
    EXPECT_EQ(linkAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    // The cases run in order and build on each other: New is made, then found again as NEW, then
    // removed as new; FILE.TXT is deleted, so the next delete of file.txt finds nothing.
    for (const Case& c : cases) {
        // Reset so that only an error set by this call is checked.
        SetLastError(0);
        EXPECT_EQ(c.call(base + c.name) != FALSE, c.ok) << c.what << " " << c.name;
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), DWORD(c.error)) << c.what << " " << c.name;
        }
    }
    // RemoveDirectoryA on the link removed the link entry itself.
    EXPECT_FALSE(std::filesystem::exists(dir.File("link")));
    EXPECT_TRUE(std::filesystem::exists(outside.File("keep.txt"))) << "a link's target is left alone";
    // The non-empty folder and its file survive the failed calls.
    EXPECT_EQ(GetFileAttributesA((base + "full").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA((base + "full\\INNER.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
    // A name that was never made gives INVALID_FILE_ATTRIBUTES.
    EXPECT_EQ(GetFileAttributesA((base + "gone").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FilesTest, FileHandlesGiveTimesAndSizes) {
    TempDir dir;
    dir.Write("Sound.ogg", "0123456789");
    // One billion seconds after the Unix epoch, which as FILETIME is 10^9 * 10^7 = 10^16 ticks
    // past FILETIME_UNIX_EPOCH.
    SetWriteTime(dir.File("Sound.ogg"), 1000000000);
    const std::string base = WindowsForm(dir.Path()) + "\\";

    HANDLE file = CreateFileA((base + "sound.OGG").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written{};
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    EXPECT_EQ(FileTimeToU64(written), uint64_t(FILETIME_UNIX_EPOCH + 1000000000LL * 10000000LL));
    // Set to 1 so the check shows that GetFileSize wrote the high word.
    DWORD high = 1;
    EXPECT_EQ(GetFileSize(file, &high), 10u);
    EXPECT_EQ(high, 0u);
    EXPECT_TRUE(CloseHandle(file));
    // After the close the handle is dead: a second close and GetFileTime both fail.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_FALSE(GetFileTime(file, nullptr, nullptr, &written));

    struct Case {
        const char* name;
        DWORD disposition;
        LONG error;
    } refused[] = {
        {"missing.ogg", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"Sound.ogg", CREATE_NEW, ERROR_FILE_EXISTS},
        {"", OPEN_EXISTING, ERROR_ACCESS_DENIED},  // the folder itself
    };
    // CREATE_NEW refuses an existing file, and an empty name leaves only base, which CreateFileA
    // refuses with ERROR_ACCESS_DENIED.
    for (const Case& c : refused) {
        EXPECT_EQ(CreateFileA((base + c.name).c_str(), GENERIC_READ, 0, nullptr, c.disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), DWORD(c.error)) << c.name;
    }
}

TEST(FilesTest, ModuleFileNameIsTheProgramAndIsCutToTheBuffer) {
    char name[4096];
    const DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
    ASSERT_GT(length, 0u);
    // The test binary is expected to be named test_platform.
    EXPECT_EQ(std::filesystem::path(name).filename(), "test_platform");
    char small[5];
    // Too small a buffer: the result is the buffer size, 5, with ERROR_INSUFFICIENT_BUFFER, and
    // the text is cut to 4 characters plus the terminating null.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(name, 4));
}
