// Tests of the pak writer: a folder packed by it reads back through the archive layer.
#include "tools/pakwriter/PakWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/resources/PakInterface.h"
#include "tests/support/TempDir.h"

using namespace Orvo;

// The folder is collected, packed into main.pak, and every collected entry is then opened by its
// own name through PakInterface and compared with the bytes that were collected.
TEST(PakWriterTest, PackedFolderReadsBack) {
    TempDir dir("orvo-pakwriter");
    // Eight bytes with a NUL inside: the length argument keeps the string from stopping at it, so
    // the round trip must carry sizes, not C strings.
    dir.Write("media/images/tiles.png", std::string("\x89PNG\r\n\0x", 8));
    dir.Write("media/fonts/font.txt", "Define x\r\n");
    // An empty file still has to become an entry that opens and reads back zero bytes.
    dir.Write("media/top.dat", "");

    std::vector<PakWriterEntry> entries;
    std::string error;
    ASSERT_TRUE(CollectPakEntries(dir.File("media"), entries, error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    // Names are relative to the collected folder and use backslashes; the test expects
    // fonts\font.txt first of the three.
    EXPECT_EQ(entries[0].mName, "fonts\\font.txt");
    EXPECT_NE(entries[0].mFileTime, 0u);
    ASSERT_TRUE(WritePakFile(dir.File("main.pak"), entries, error)) << error;

    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    // The pak and its entries are opened by relative names, so the working directory moves to the
    // temporary folder for the block and is restored afterwards.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    {
        PakInterface pak;
        ASSERT_TRUE(pak.AddPakFile("main.pak"));
        for (const PakWriterEntry& entry : entries) {
            PakFileHandle* file = pak.FOpen(entry.mName.c_str(), "rb");
            ASSERT_NE(file, nullptr) << entry.mName;
            // One byte more than the entry holds is asked for, so a count equal to the entry's
            // size shows the read stopped at the file's end.
            std::string bytes(entry.mData.size() + 1, '?');
            EXPECT_EQ(pak.FRead(bytes.data(), 1, int(bytes.size()), file), int(entry.mData.size()));
            EXPECT_EQ(bytes.substr(0, entry.mData.size()), entry.mData) << entry.mName;
            pak.FClose(file);
        }
    }
    ASSERT_EQ(chdir(old), 0);
}

TEST(PakWriterTest, RefusesWhatTheFormatCannotHold) {
    std::string archive, error;
    // A 256-character name must be refused, and the error is expected to name the 255 limit.
    EXPECT_FALSE(BuildPakArchive({{std::string(256, 'n'), "x", 0}}, archive, error));
    EXPECT_NE(error.find("255"), std::string::npos);
    EXPECT_FALSE(WritePakFile("/nonexistent-folder/x.pak", {{"a", "b", 0}}, error));
    std::vector<PakWriterEntry> entries;
    EXPECT_FALSE(CollectPakEntries("/nonexistent-folder", entries, error));
}
