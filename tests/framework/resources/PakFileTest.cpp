// Tests of the pak-aware file functions over the published interface and over stdio.
#include <gtest/gtest.h>

#include "framework/resources/PakInterface.h"
#include "tests/framework/resources/PakTestSupport.h"

using namespace Orvo;
using PakTest::Archive;
using PakTest::ScratchCwd;

namespace {

std::string ReadWhole(const char* name) {
    PakFileHandle* file = PakFOpen(name, "rb");
    if (file == nullptr) return "<null>";
    PakFSeek(file, 0, SEEK_END);
    const long length = PakFTell(file);
    PakFSeek(file, 0, SEEK_SET);
    std::string bytes(size_t(length), '\0');
    const int got = PakFRead(bytes.data(), 1, int(length), file);
    bytes.resize(size_t(got));
    EXPECT_NE(PakFEof(file), 2);
    PakFClose(file);
    return bytes;
}

}  // namespace

TEST(PakFileTest, ReadsArchiveEntriesAndDiskFilesThroughTheSharedInterface) {
    ScratchCwd cwd;
    cwd.Write("main.pak", Archive({{"images\\a.png", "pa\r\nck", 0}}));
    cwd.Write("images/b.png", "di\r\nsk");
    PakInterface* pak = PakTest::SharedPak();
    ASSERT_NE(pak, nullptr);
    ASSERT_TRUE(pak->AddPakFile("main.pak"));

    EXPECT_EQ(ReadWhole("images/a.png"), "pa\r\nck");
    EXPECT_EQ(ReadWhole("images\\b.png"), "di\r\nsk");
    EXPECT_EQ(ReadWhole("images/none.png"), "<null>");

    // Character reads skip carriage returns on archive entries only.
    struct Case { const char* name; std::string want; } cases[] = {
        {"images/a.png", "pa\nck"},
        {"images/b.png", "di\r\nsk"},
    };
    for (const Case& c : cases) {
        PakFileHandle* file = PakFOpen(c.name, "rb");
        ASSERT_NE(file, nullptr) << c.name;
        std::string got;
        for (int ch; (ch = PakFGetC(file)) != EOF;) got += char(ch);
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_NE(PakFEof(file), 0) << c.name;
        EXPECT_EQ(PakUnGetC('k', file), 'k') << c.name;
        EXPECT_EQ(PakFGetC(file), 'k') << c.name;
        EXPECT_EQ(PakFClose(file), 0) << c.name;
    }
}

TEST(PakFileTest, StandardIoWithoutAnInterface) {
    if (GetSharedPakInterface() != nullptr) GTEST_SKIP() << "an interface is published in this process";
    ScratchCwd cwd;
    cwd.Write("dir/plain.txt", "x\r\ny");
    EXPECT_EQ(PakFOpen("missing.txt", "rb"), nullptr);
    EXPECT_EQ(ReadWhole("dir\\plain.txt"), "x\r\ny");
    PakFileHandle* file = PakFOpen("dir/plain.txt", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->mRecord, nullptr);
    EXPECT_EQ(PakFGetC(file), 'x');
    EXPECT_EQ(PakFGetC(file), '\r');
    EXPECT_EQ(PakUnGetC('Q', file), 'Q');
    EXPECT_EQ(PakFGetC(file), 'Q');
    EXPECT_EQ(PakFClose(file), 0);
}
