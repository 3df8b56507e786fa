// Tests of the pak archive: lookup forms, descrambled reads, stdio-like positions and
// archives whose header or table is damaged.
#include "framework/resources/PakInterface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "tests/framework/resources/PakTestSupport.h"

using namespace Orvo;
using PakTest::Archive;
using PakTest::ReadAll;
using PakTest::ScratchCwd;

namespace {

std::string Normalize(const char* in) {
    char out[PAK_MAX_PATH];
    PakNormalizePath(in, out);
    return out;
}

std::string OpenAndRead(PakInterface& pak, const char* name, const char* mode = "rb") {
    PakFileHandle* file = pak.FOpen(name, mode);
    if (file == nullptr) return "<null>";
    std::string bytes = ReadAll(pak, file);
    pak.FClose(file);
    return bytes;
}

}  // namespace

TEST(PakInterfaceTest, NormalizesLookupNames) {
    struct Case { const char* in; const char* want; } cases[] = {
        {"images/Foo.png", "IMAGES\\FOO.PNG"},
        {"IMAGES\\FOO.PNG", "IMAGES\\FOO.PNG"},
        {"images//foo.png", "IMAGES\\FOO.PNG"},
        {"images/\\/foo.png", "IMAGES\\FOO.PNG"},
        {"a\\b\\..\\c.txt", "A\\C.TXT"},
        {"a\\..\\c.txt", "C.TXT"},
        {"a/b/../../c", "C"},
        {"\\a\\..\\x", "\\X"},
        {"\\..\\x", "\\X"},
        {"..\\x", "..\\X"},    // at the start: copied as it stands
        {"a..\\x", "A..\\X"},   // '..' after anything but a separator
        {".\\x", ".\\X"},       // a lone '.' stays
        {"a\\..\\..\\b", "B"},
        {"", ""},
        // Case folding on both sides of each end of the letters.
        {"azAZ", "AZAZ"},
        {"zoo/Zed", "ZOO\\ZED"},
        {"@[`{", "@[`{"},
    };
    for (const Case& c : cases) EXPECT_EQ(Normalize(c.in), c.want) << c.in;
}

TEST(PakInterfaceTest, NormalizeIsBoundedAndStripsTheCurrentDirectory) {
    char out[PAK_MAX_PATH];
    const std::string longName(1000, 'a');
    EXPECT_FALSE(PakNormalizePathFits(longName.c_str(), out));
    EXPECT_EQ(std::strlen(out), PAK_MAX_PATH - 1);
    EXPECT_TRUE(PakNormalizePathFits(std::string(255, 'b').c_str(), out));

    ScratchCwd cwd;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    EXPECT_EQ(Normalize((std::string(here) + "/images/foo.png").c_str()), "IMAGES\\FOO.PNG");
    // The same folder named with a drive letter and backslashes, as a Windows path.
    std::string windowsHere = here;
    std::replace(windowsHere.begin(), windowsHere.end(), '/', '\\');
    for (const char* drive : {"D:", "c:", "A:", "a:", "Z:", "z:"}) {
        EXPECT_EQ(Normalize((drive + windowsHere + "\\Images\\foo.png").c_str()), "IMAGES\\FOO.PNG") << drive;
    }
    // Just outside the letters: not a drive, so the name is not inside the current folder.
    for (const char* notDrive : {"@:", "[:", "`:", "{:"}) {
        EXPECT_EQ(Normalize((notDrive + windowsHere + "\\foo.png").c_str()),
                  notDrive + PakStringToUpper(windowsHere) + "\\FOO.PNG") << notDrive;
    }
    // The current folder written in the other case still counts as the current folder.
    const std::string upperHere = PakStringToUpper(here);
    ASSERT_NE(upperHere, here);
    EXPECT_EQ(Normalize((upperHere + "/images/foo.png").c_str()), "IMAGES\\FOO.PNG");
    EXPECT_EQ(Normalize(("z:" + PakStringToUpper(windowsHere) + "\\foo.png").c_str()), "FOO.PNG");
    EXPECT_EQ(Normalize(("1:" + windowsHere + "\\foo.png").c_str()),
              "1:" + PakStringToUpper(windowsHere) + "\\FOO.PNG");  // not a drive letter
    EXPECT_EQ(Normalize("/elsewhere/foo.png"), "\\ELSEWHERE\\FOO.PNG");
    EXPECT_EQ(Normalize("D:\\game\\foo.png"), "D:\\GAME\\FOO.PNG");
}

TEST(PakInterfaceTest, ServesEntriesDescrambledAndLaterArchivesWin) {
    ScratchCwd cwd;
    cwd.Write("one.pak", Archive({{"images\\foo.png", "first", 0}, {"only\\one.txt", "1", 0}}));
    cwd.Write("two.pak", Archive({{"IMAGES\\Foo.PNG", "second", 0}}));
    cwd.Write("disk.txt", "from disk");
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("one.pak"));
    ASSERT_TRUE(pak.AddPakFile("two.pak"));

    for (const char* name : {"images/Foo.png", "IMAGES\\FOO.PNG", "images//foo.png", "images\\x\\..\\foo.png"}) {
        EXPECT_EQ(OpenAndRead(pak, name), "second") << name;
    }
    EXPECT_EQ(OpenAndRead(pak, "only/one.txt", "r"), "1");
    EXPECT_EQ(OpenAndRead(pak, "only/one.txt", "RT"), "1");
    EXPECT_EQ(OpenAndRead(pak, "disk.txt"), "from disk");
    EXPECT_EQ(OpenAndRead(pak, "missing.txt"), "<null>");
    // Writing modes never reach the archive: the disk file of that name is opened.
    EXPECT_EQ(OpenAndRead(pak, "only/one.txt", "r+"), "<null>");
    PakFileHandle* written = pak.FOpen("only.txt", "w");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->mRecord, nullptr);
    EXPECT_EQ(pak.FClose(written), 0);
    // The archive's own record reads the stored header, descrambled.
    EXPECT_EQ(OpenAndRead(pak, "one.pak").substr(0, 4), std::string("\xC0\x4A\xC0\xBA", 4));
    // The stored name keeps its case.
    EXPECT_EQ(pak.mPakRecordMap.at("IMAGES\\FOO.PNG").mFileName, "IMAGES\\Foo.PNG");
}

TEST(PakInterfaceTest, AnArchiveCutShortWhileOpenGivesReadErrors) {
    ScratchCwd cwd;
    const std::string big(20000, 'b');
    const std::string path = cwd.Write("cut.pak", Archive({{"first.txt", "line one\nline two\n", 0}, {"big.bin", big, 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("cut.pak"));
    PakFileHandle* first = pak.FOpen("first.txt", "rb");
    PakFileHandle* whole = pak.FOpen("big.bin", "rb");
    PakFileHandle* chars = pak.FOpen("big.bin", "rb");
    PakFileHandle* lines = pak.FOpen("big.bin", "rb");
    ASSERT_TRUE(first && whole && chars && lines);
    char buffer[8192];
    ASSERT_EQ(pak.FRead(buffer, 1, 100, whole), 100);

    // Another process cuts the archive short in the middle of the big entry.
    const int64_t bigStart = pak.mPakRecordMap.at("BIG.BIN").mStartPos;
    ASSERT_EQ(truncate(path.c_str(), off_t(bigStart + 5000)), 0);

    // What is still in the file reads; the rest is a short read and the entry's end.
    int got = 0, total = 100;
    while ((got = pak.FRead(buffer, 1, int(sizeof buffer), whole)) > 0) total += got;
    EXPECT_EQ(total, 5000);
    EXPECT_EQ(pak.FEof(whole), 1);
    int count = 0;
    while (pak.FGetC(chars) != EOF) ++count;
    EXPECT_EQ(count, 5000);
    int lineReads = 0;
    while (pak.FGetS(buffer, 1000, lines) != nullptr) ++lineReads;
    EXPECT_EQ(lineReads, 6);  // 999 bytes a call
    EXPECT_EQ(pak.FRead(buffer, 4, 3, lines), 0);

    // Cut to nothing: even the entry before gives nothing, and nothing faults.
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    EXPECT_EQ(pak.FGetS(buffer, 100, first), nullptr);
    EXPECT_EQ(OpenAndRead(pak, "big.bin"), "");
    for (PakFileHandle* file : {first, whole, chars, lines}) pak.FClose(file);
}

TEST(PakInterfaceTest, SeekTellAndEofClampToTheEntry) {
    ScratchCwd cwd;
    cwd.Write("a.pak", Archive({{"e", "0123456789", 0}, {"empty", "", 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("a.pak"));
    PakFileHandle* file = pak.FOpen("e", "rb");
    ASSERT_NE(file, nullptr);
    struct Case { long offset; int origin; long start; long want; } cases[] = {
        {0, SEEK_END, 3, 10},   {-5, SEEK_SET, 3, 0},   {20, SEEK_SET, 3, 10},
        {-2, SEEK_CUR, 3, 1},   {-9, SEEK_END, 3, 1},   {4, SEEK_END, 3, 10},
        {5, 7, 3, 3},           // an unknown origin leaves the position
        {LONG_MAX, SEEK_CUR, 3, 10}, {LONG_MIN, SEEK_CUR, 3, 0},
    };
    for (const Case& c : cases) {
        pak.FSeek(file, c.start, SEEK_SET);
        EXPECT_EQ(pak.FSeek(file, c.offset, c.origin), 0);
        EXPECT_EQ(pak.FTell(file), c.want) << c.offset << " from " << c.origin;
        EXPECT_EQ(pak.FEof(file) != 0, c.want == 10);
    }
    pak.FClose(file);

    file = pak.FOpen("empty", "rb");
    pak.FSeek(file, 5, SEEK_SET);
    EXPECT_EQ(pak.FTell(file), 0);
    EXPECT_NE(pak.FEof(file), 0);
    pak.FClose(file);
}

TEST(PakInterfaceTest, CharacterAndLineReads) {
    ScratchCwd cwd;
    cwd.Write("a.pak", Archive({{"crlf", "a\r\nb", 0}, {"lines", "abcdef\nxy", 0}, {"num", "0123456789", 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("a.pak"));

    PakFileHandle* file = pak.FOpen("crlf", "rb");
    EXPECT_EQ(pak.FGetC(file), 'a');
    EXPECT_EQ(pak.FGetC(file), '\n');
    EXPECT_EQ(pak.UnGetC('\n', file), '\n');  // back one byte only: onto the LF
    EXPECT_EQ(pak.FGetC(file), '\n');
    EXPECT_EQ(pak.FGetC(file), 'b');
    EXPECT_EQ(pak.FGetC(file), EOF);
    pak.FSeek(file, 0, SEEK_SET);
    EXPECT_EQ(ReadAll(pak, file), "a\r\nb");  // FRead keeps the carriage return
    pak.FSeek(file, 0, SEEK_SET);
    EXPECT_EQ(pak.UnGetC('x', file), 'x');
    EXPECT_EQ(pak.FTell(file), 0);
    pak.FClose(file);

    file = pak.FOpen("lines", "rb");
    char buffer[16];
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(pak.FGetS(buffer, 4, file), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(pak.FGetS(buffer, 8, file), buffer);
    EXPECT_STREQ(buffer, "def\n");
    EXPECT_EQ(pak.FGetS(buffer, 8, file), buffer);
    EXPECT_STREQ(buffer, "xy");
    std::strcpy(buffer, "keep");
    EXPECT_EQ(pak.FGetS(buffer, 8, file), nullptr);
    EXPECT_STREQ(buffer, "keep");
    pak.FClose(file);

    // The smallest buffers: no room at all takes nothing and writes nothing; room for the
    // terminator alone gives an empty line and leaves the position.
    file = pak.FOpen("lines", "rb");
    std::strcpy(buffer, "keep");
    EXPECT_EQ(pak.FGetS(buffer, 0, file), nullptr);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(pak.FGetS(buffer, -1, file), nullptr);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(pak.FGetS(buffer, 1, file), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(pak.FTell(file), 0);
    EXPECT_EQ(pak.FGetS(buffer, 2, file), buffer);
    EXPECT_STREQ(buffer, "a");
    pak.FClose(file);

    file = pak.FOpen("num", "rb");
    char words[12];
    EXPECT_EQ(pak.FRead(words, 4, 2, file), 2);
    EXPECT_EQ(pak.FSeek(file, 0, SEEK_SET), 0);
    EXPECT_EQ(pak.FRead(words, 1, 0, file), 0);
    EXPECT_EQ(pak.FRead(words, 0, 3, file), 0);
    EXPECT_EQ(pak.FTell(file), 0);
    EXPECT_EQ(pak.FRead(words, 4, 3, file), 2);  // 10 bytes left: 2 whole elements
    EXPECT_EQ(std::string(words, 10), "0123456789");
    EXPECT_EQ(pak.FTell(file), 10);
    EXPECT_EQ(pak.FRead(words, 1, 1, file), 0);
    pak.FClose(file);
}

// A name whose lookup form is longer than the longest key must not be cut down to a
// shorter entry's name: it is looked for on disk only.
TEST(PakInterfaceTest, OverLongNamesNeverOpenAShorterEntry) {
    ScratchCwd cwd;
    const std::string longest(PAK_MAX_PATH - 1, 'n');
    cwd.Write("a.pak", Archive({{longest, "entry", 0}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("a.pak"));
    PakFileHandle* file = pak.FOpen(longest.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->mRecord, nullptr);
    pak.FClose(file);
    for (const std::string& name : {longest + "n", longest + "\\x", longest + std::string(1000, 'n')}) {
        EXPECT_EQ(pak.FOpen(name.c_str(), "rb"), nullptr) << name.size();
    }
}

TEST(PakInterfaceTest, RefusedArchivesLeaveNamesOnDisk) {
    ScratchCwd cwd;
    std::string badMagic = Archive({{"x.txt", "packed", 0}});
    badMagic[0] = char(badMagic[0] ^ 1);
    std::string badVersion = Archive({{"x.txt", "packed", 0}});
    badVersion[4] = char(badVersion[4] ^ 1);
    cwd.Write("magic.pak", badMagic);
    cwd.Write("version.pak", badVersion);
    cwd.Write("tiny.pak", PakTest::Scramble(std::string("\xC0\x4A\xC0", 3)));
    cwd.Write("empty.pak", "");
    cwd.Write("x.txt", "disk");
    cwd.Write("sub/in.pak", Archive({{"x.txt", "packed", 0}}));

    PakInterface pak;
    for (const char* name : {"magic.pak", "version.pak", "tiny.pak", "empty.pak", "missing.pak", "sub/in.pak"}) {
        EXPECT_FALSE(pak.AddPakFile(name)) << name;
        EXPECT_EQ(OpenAndRead(pak, "x.txt"), "disk") << name;
    }
}

TEST(PakInterfaceTest, DamagedTablesAreReadSafely) {
    ScratchCwd cwd;
    const std::string good = Archive({{"a", "AAAA", 0}, {"b", "BB", 0}});
    // Header 8 bytes, each record 2 + 1 + 12 = 15 bytes, end flag 1: data at 39.
    ASSERT_EQ(good.size(), 39u + 6u);

    std::string sizePastEnd = good;
    sizePastEnd[8 + 15 + 3] = char(0x03 ^ PAK_SCRAMBLE_KEY);  // "b" claims 3 bytes, 2 are there
    std::string offsetPastEnd = good;
    offsetPastEnd[8 + 3 + 3] = char(0xFF ^ PAK_SCRAMBLE_KEY);  // "a" claims 0xFF000004 bytes
    const std::string noEndByte = good.substr(0, 8 + 15 + 15);  // table runs to end of file
    const std::string cutRecord = good.substr(0, 8 + 15 + 9);    // second record cut short
    std::string hugeName = good;
    hugeName[8 + 1] = char(0xFF ^ PAK_SCRAMBLE_KEY);            // name runs past the end

    struct Case { const char* file; const std::string* bytes; const char* wantA; const char* wantB; } cases[] = {
        {"size.pak", &sizePastEnd, "AAAA", "<null>"},
        {"offset.pak", &offsetPastEnd, "<null>", "<null>"},
        {"noend.pak", &noEndByte, "<null>", "<null>"},
        {"cut.pak", &cutRecord, "<null>", "<null>"},
        {"name.pak", &hugeName, "<null>", "<null>"},
    };
    for (const Case& c : cases) {
        cwd.Write(c.file, *c.bytes);
        PakInterface pak;
        EXPECT_TRUE(pak.AddPakFile(c.file)) << c.file;
        EXPECT_EQ(OpenAndRead(pak, "a"), c.wantA) << c.file;
        EXPECT_EQ(OpenAndRead(pak, "b"), c.wantB) << c.file;
    }

    // Records whose data lies inside the file survive a cut-short table: an empty
    // entry at the table end is whole.
    const std::string emptyThenCut = Archive({{"z", "", 0}, {"y", "", 0}}).substr(0, 8 + 15 + 4);
    cwd.Write("emptycut.pak", emptyThenCut);
    PakInterface pak;
    EXPECT_TRUE(pak.AddPakFile("emptycut.pak"));
    EXPECT_EQ(OpenAndRead(pak, "z"), "");
    EXPECT_EQ(OpenAndRead(pak, "y"), "<null>");
}

TEST(PakInterfaceTest, KeepsEntryTimes) {
    ScratchCwd cwd;
    cwd.Write("t.pak", Archive({{"dated", "x", 0x0123456789ABCDEFull}}));
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("t.pak"));
    const PakRecord& record = pak.mPakRecordMap.at("DATED");
    EXPECT_EQ(record.mFileTime.dwLowDateTime, 0x89ABCDEFu);
    EXPECT_EQ(record.mFileTime.dwHighDateTime, 0x01234567u);
    EXPECT_EQ(pak.mPakRecordMap.at("T.PAK").mSize, int64_t(8 + 1 + 1 + 5 + 12 + 1 + 1));
}

TEST(PakInterfaceTest, SearchListsArchiveEntriesThenDiskFiles) {
    ScratchCwd cwd;
    cwd.Write("s.pak", Archive({{"images\\a.png", "aa", 7},
                                {"images\\sub\\B.png", "b", 7},
                                {"images\\c.jpg", "c", 7},
                                {"other\\d.png", "d", 7}}));
    cwd.Write("images/e.png", "e");
    cwd.Write("images/f.txt", "f");
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("s.pak"));

    auto list = [&](const char* pattern) {
        std::vector<std::string> names;
        win32::WIN32_FIND_DATAA data;
        win32::HANDLE find = pak.FFindFirst(pattern, &data);
        if (find == win32::INVALID_HANDLE_VALUE) return names;
        do {
            names.push_back(data.cFileName);
        } while (pak.FFindNext(find, &data) && names.size() < 20);
        EXPECT_EQ(pak.FFindClose(find), win32::TRUE);
        return names;
    };
    using Names = std::vector<std::string>;
    struct Case { const char* pattern; Names want; } cases[] = {
        {"images/*.png", {"a.png", "B.png", "e.png"}},
        {"IMAGES\\*", {"a.png", "c.jpg", "B.png", ".", "..", "e.png", "f.txt"}},
        {"images\\*.*", {"a.png", "c.jpg", "B.png", ".", "..", "e.png", "f.txt"}},
        {"images\\a.png", {}},        // without '*' only the disk is searched
        {"images\\e.png", {"e.png"}},
        {"none\\*.png", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(list(c.pattern), c.want) << c.pattern;

    win32::WIN32_FIND_DATAA data;
    win32::HANDLE find = pak.FFindFirst("images\\*.png", &data);
    ASSERT_NE(find, win32::INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, 0u);
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, 7u);
    EXPECT_EQ(data.ftCreationTime.dwLowDateTime, 7u);
    pak.FFindClose(find);
}
