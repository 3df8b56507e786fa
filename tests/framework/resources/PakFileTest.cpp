// Tests of the pak-aware file functions over the published interface and over stdio.
#include <gtest/gtest.h>

#include <memory>

#include "framework/resources/PakInterface.h"
#include "tests/framework/resources/PakTestSupport.h"
#include "tests/support/FreshProcess.h"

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

// Without an interface the functions are standard I/O. Another test may have published
// one in this process (nothing unpublishes the shared one), so this runs in a fresh one.
TEST(PakFileTest, StandardIoWithoutAnInterface) {
    testsupport::InAFreshProcess([] {
        ASSERT_EQ(GetSharedPakInterface(), nullptr);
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
    });
}

// The first interface made publishes itself; one made while it lives stays unpublished,
// and going away takes back only its own publication. Once the published one is gone the
// functions fall back to standard I/O instead of calling into a freed interface.
TEST(PakFileTest, ThePublishedInterfaceIsWithdrawnByItsOwnerOnly) {
    testsupport::InAFreshProcess([] {
        ScratchCwd cwd;
        cwd.Write("main.pak", Archive({{"entry.txt", "from the archive", 0}}));
        cwd.Write("entry.txt", "from the disk");
        auto first = std::make_unique<PakInterface>();
        ASSERT_EQ(GetSharedPakInterface(), first.get());
        ASSERT_TRUE(first->AddPakFile("main.pak"));
        {
            PakInterface second;
            EXPECT_EQ(GetSharedPakInterface(), first.get());
        }
        EXPECT_EQ(GetSharedPakInterface(), first.get()) << "a later interface leaves the published one";
        EXPECT_EQ(ReadWhole("entry.txt"), "from the archive");
        first.reset();
        EXPECT_EQ(GetSharedPakInterface(), nullptr);
        EXPECT_EQ(ReadWhole("entry.txt"), "from the disk");
        PakInterface next;
        EXPECT_EQ(GetSharedPakInterface(), &next) << "a new one publishes itself again";
    });
}
