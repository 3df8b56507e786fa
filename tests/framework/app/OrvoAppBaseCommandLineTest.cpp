// The command line: splitting, each option, numbered demo files and the refusal of
// unknown options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <utility>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "platform/CommandLine.h"
#include "tests/support/TempDir.h"

using namespace Orvo;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Collects what the splitter hands over instead of acting on it.
class RecordingApp : public OrvoAppBase {
public:
    // SplitCommandLine and ReadCommandLine call this once per item; recording the pairs lets the
    // test compare the split without acting on any option.
    void ApplyCommandLineParam(const std::string& name, const std::string& value) override {
        mApplied.emplace_back(name, value);
    }
    Pairs mApplied;
};

// Spaces separate items. Quotes group spaces and are dropped. An '=' switches from name to value
// and is dropped, so "-a=x=y" gives the value "xy". An unterminated quote runs to the end of the
// text. An empty quoted item is dropped. An empty name drops its item, and its value carries into
// the next item.
TEST(CommandLineTest, SplitTable) {
    struct Case {
        const char* text;
        Pairs want;
    } cases[] = {
        {"-play -record", {{"-play", ""}, {"-record", ""}}},
        {"-play  -record", {{"-play", ""}, {"-record", ""}}},
        {"-demofile=\"my demo.dmo\" -play", {{"-demofile", "my demo.dmo"}, {"-play", ""}}},
        {"\"-changedir=C:\\Game Folder\"", {{"-changedir", "C:\\Game Folder"}}},
        {"-recnum=3", {{"-recnum", "3"}}},                           // the last item ends at the last character
        {"-play \"-demofile=a b", {{"-play", ""}, {"-demofile", "a b"}}},  // unterminated quote
        {"-a=x=y", {{"-a", "xy"}}},                                   // every '=' only switches to the value
        {"\"\" -a=1", {{"-a", "1"}}},                                 // an empty quoted item is dropped
        {"=v -a", {}},           // an empty name's value carries into the next item
        {"=v\" \"-a=1", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // A fresh app per case starts with an empty mApplied.
        RecordingApp app;
        app.SplitCommandLine(c.text);
        EXPECT_EQ(app.mApplied, c.want) << c.text;
    }
}

// The first item is the program path, quoted or bare, and it is skipped before the rest is split.
// A quoted path that never closes takes the whole line. mCommandLineParsed is set even when
// nothing is applied.
TEST(CommandLineTest, ReadCommandLineSkipsTheProgramPath) {
    struct Case {
        const char* line;
        Pairs want;
    } cases[] = {
        {"\"C:\\Program Files\\game.exe\" -play", {{"-play", ""}}},
        {"game.exe -record -demofile=x.dmo", {{"-record", ""}, {"-demofile", "x.dmo"}}},
        {"\"C:\\game.exe -play", {}},  // the path never closes: nothing is read
        {"\"game.exe\"", {}},
        {"game.exe", {}},
    };
    for (const Case& c : cases) {
        // The command line text is global, so each case sets it before reading.
        platform::SetCommandLineText(c.line);
        RecordingApp app;
        app.ReadCommandLine();
        EXPECT_TRUE(app.mCommandLineParsed) << c.line;
        EXPECT_EQ(app.mApplied, c.want) << c.line;
    }
}

TEST(CommandLineTest, ArgumentsAreQuotedForTheSplitter) {
    const char* argv[] = {"/opt/quill moor/game", "-demofile=my demo.dmo", "-play"};
    // Arguments with spaces are quoted whole and the others stay bare. Splitting the joined text
    // gives back the original pairs once the program path is skipped.
    EXPECT_EQ(platform::JoinCommandLine(3, argv), "\"/opt/quill moor/game\" \"-demofile=my demo.dmo\" -play");
    platform::SetCommandLineFromArguments(3, argv);
    RecordingApp app;
    app.ReadCommandLine();
    EXPECT_EQ(app.mApplied, (Pairs{{"-demofile", "my demo.dmo"}, {"-play", ""}}));
}

// Runs a test inside a scratch folder holding numbered demo files.
class DemoFolderTest : public ::testing::Test {
protected:
    // Numbered demo files are looked up in the working folder, so the test runs inside the scratch
    // folder. A fixed shared folder makes recorded names predictable; the old values are saved for
    // TearDown.
    void SetUp() override {
        mOldDirectory = GetWorkingDirectory();
        ASSERT_EQ(chdir(mFolder.Path().c_str()), 0);
        mOldShared = GetSharedDataFolder();
        SetSharedDataFolder("/shared/Company/Product/");
    }
    void TearDown() override {
        // Restores the shared folder and working folder so later tests see them as before.
        SetSharedDataFolder(mOldShared);
        EXPECT_EQ(chdir(mOldDirectory.c_str()), 0);
    }
    void Make(const std::string& name) { mFolder.Write(name, "demo"); }
    // A check for existence only, by access with F_OK.
    bool Exists(const std::string& name) { return access(mFolder.File(name).c_str(), F_OK) == 0; }

    TempDir mFolder;
    std::string mOldDirectory;
    std::string mOldShared;
};

TEST_F(DemoFolderTest, DeleteOldDemoFilesKeepsTheNewest) {
    // With no numbered files, the highest number is 0.
    EXPECT_EQ(OrvoAppBase().DeleteOldDemoFiles("orvoapp", 5, true), 0) << "no files";
    for (const char* name : {"orvoapp1.dmo", "orvoapp2.dmo", "orvoapp10.dmo", "orvoappX.dmo", "other3.dmo"}) Make(name);
    OrvoAppBase app;
    // The result is the highest N of prefix<N>.dmo: 10 beats 2 even though "orvoapp10" sorts first
    // by name. orvoappX and other3 are not counted.
    EXPECT_EQ(app.DeleteOldDemoFiles("orvoapp", 5, true), 10) << "by number, not by name order";
    EXPECT_TRUE(Exists("orvoapp1.dmo")) << "three files are fewer than five";
    EXPECT_EQ(app.DeleteOldDemoFiles("orvoapp", 3, false), 10);
    EXPECT_TRUE(Exists("orvoapp1.dmo")) << "nothing is deleted unless asked";
    // Files 1, 2 and 10 with a limit of 3 lose the oldest, file 1, and two numbered files remain.
    EXPECT_EQ(app.DeleteOldDemoFiles("orvoapp", 3, true), 10);
    EXPECT_FALSE(Exists("orvoapp1.dmo")) << "the oldest goes";
    EXPECT_TRUE(Exists("orvoapp2.dmo"));
    EXPECT_TRUE(Exists("orvoappX.dmo"));
}

TEST_F(DemoFolderTest, RecordAndPlayNumberedFiles) {
    for (const char* name : {"orvoapp1.dmo", "orvoapp2.dmo", "orvoapp3.dmo"}) Make(name);
    OrvoAppBase app;
    // The three files meet the default-free limit of 3, so file 1 is deleted. Recording goes to
    // the highest number plus one, 4, under the shared folder. Only recording is switched on.
    app.ApplyCommandLineParam("-recnum", "3");
    EXPECT_FALSE(Exists("orvoapp1.dmo"));
    EXPECT_EQ(app.mDemoFileName, "/shared/Company/Product/orvoapp4.dmo");
    EXPECT_TRUE(app.mRecordingDemo);
    EXPECT_FALSE(app.mPlayingDemo);

    struct Case {
        const char* value;
        const char* want;
    } plays[] = {{"1", "orvoapp3.dmo"}, {"0", "orvoapp3.dmo"}, {"2", "orvoapp2.dmo"}, {"", "orvoapp3.dmo"}};
    for (const Case& c : plays) {
        app.ApplyCommandLineParam("-playnum", c.value);
        EXPECT_EQ(app.mDemoFileName, c.want) << c.value;
        EXPECT_TRUE(app.mPlayingDemo);
        EXPECT_FALSE(app.mRecordingDemo);
    }
}

TEST_F(DemoFolderTest, RecnumWithoutValueKeepsFive) {
    for (const char* name : {"orvoapp1.dmo", "orvoapp2.dmo", "orvoapp3.dmo", "orvoapp4.dmo"}) Make(name);
    OrvoAppBase app;
    // An empty value uses a limit of 5, so four files stay and the next number is 5.
    app.ApplyCommandLineParam("-recnum", "");
    EXPECT_TRUE(Exists("orvoapp1.dmo"));
    EXPECT_EQ(app.mDemoFileName, "/shared/Company/Product/orvoapp5.dmo");
}

TEST_F(DemoFolderTest, PlaynumWithoutFilesNamesFileZero) {
    OrvoAppBase app;
    // With no files the highest number is 0, and playing the newest names file 0.
    app.ApplyCommandLineParam("-playnum", "1");
    EXPECT_EQ(app.mDemoFileName, "orvoapp0.dmo");
}

// Top edge: 2147483646 + 1 = 2147483647. Bottom edge: one back from -2147483647 is -2147483648.
// With no files, playing number 2147483647 names 0 - 2147483646.
TEST_F(DemoFolderTest, NumbersAtTheEdgesOfIntStayInRange) {
    struct Case {
        const char* file;  // a numbered file present, or ""
        const char* option;
        const char* value;
        const char* want;
    } cases[] = {
        {"orvoapp2147483646.dmo", "-recnum", "5", "/shared/Company/Product/orvoapp2147483647.dmo"},
        {"orvoapp-2147483648.dmo", "-playnum", "1", "orvoapp-2147483648.dmo"},
        {"orvoapp-2147483647.dmo", "-playnum", "2", "orvoapp-2147483648.dmo"},
        {"orvoapp99999999999.dmo", "-playnum", "1", "orvoapp0.dmo"},  // a number past int is no number
        {"", "-playnum", "2147483647", "orvoapp-2147483646.dmo"},
    };
    for (const Case& c : cases) {
        TempDir folder;
        // Each case uses an empty folder of its own, and the test returns to mFolder before that
        // folder is deleted.
        ASSERT_EQ(chdir(folder.Path().c_str()), 0);
        if (*c.file != 0) folder.Write(c.file, "demo");
        OrvoAppBase app;
        app.ApplyCommandLineParam(c.option, c.value);
        EXPECT_EQ(app.mDemoFileName, c.want) << c.option << "=" << c.value;
        ASSERT_EQ(chdir(mFolder.Path().c_str()), 0);
    }
}

TEST_F(DemoFolderTest, NumbersThatWouldLeaveIntAreRefused) {
    // In threadsafe style the dying child re-executes the program up to the statement, rather than
    // forking this process as it is.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* file;
        const char* option;
        const char* value;
    } cases[] = {
        {"", "-playnum", "-9999999999"},
        {"", "-recnum", "99999999999"},
        {"orvoapp2147483647.dmo", "-recnum", "5"},   // the next number would pass the top
        {"orvoapp-2147483648.dmo", "-playnum", "2"},  // one back would pass the bottom
    };
    for (const Case& c : cases) {
        // The file is created in mFolder, the working folder, and unlinked after its case. Only
        // the child dies, so the file stays behind otherwise.
        if (*c.file != 0) Make(c.file);
        OrvoAppBase app;
        // Each value or computed number that would leave int ends the process with code 1 and
        // names the option.
        EXPECT_EXIT(app.ApplyCommandLineParam(c.option, c.value), ::testing::ExitedWithCode(1),
                    std::string("Invalid command line parameter: ") + c.option)
            << c.option << "=" << c.value;
        if (*c.file != 0) {
            ASSERT_EQ(unlink(mFolder.File(c.file).c_str()), 0);
        }
    }
}

TEST_F(DemoFolderTest, SimpleOptions) {
    OrvoAppBase app;
    app.ApplyCommandLineParam("-record", "");
    EXPECT_TRUE(app.mRecordingDemo);
    // Playing switches recording off; -screensaver and -changedir only set their own fields.
    app.ApplyCommandLineParam("-play", "");
    EXPECT_TRUE(app.mPlayingDemo);
    EXPECT_FALSE(app.mRecordingDemo);
    app.ApplyCommandLineParam("-screensaver", "");
    EXPECT_TRUE(app.mScreenSaverMode);
    app.ApplyCommandLineParam("-changedir", "C:\\Games");
    EXPECT_EQ(app.mChangeDirTo, "C:\\Games");

    struct Case {
        const char* value;
        const char* want;
    } names[] = {
        {"x.dmo", "/shared/Company/Product/x.dmo"},
        {"C:x.dmo", "C:x.dmo"},
        {"..\\x.dmo", "..\\x.dmo"},  // third character '\'
        {"/home/user/x.dmo", "/home/user/x.dmo"},
    };
    for (const Case& c : names) {
        app.ApplyCommandLineParam("-demofile", c.value);
        EXPECT_EQ(app.mDemoFileName, c.want) << c.value;
    }
    EXPECT_TRUE(app.mPlayingDemo) << "-demofile leaves the mode alone";
}

TEST(CommandLineDeathTest, UnknownOptionShowsTheMessageAndFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OrvoAppBase app;
    // Option names are compared case by case, so "-Play" is unknown and ends the process with code
    // 1 after the fatal message.
    EXPECT_EXIT(app.ApplyCommandLineParam("-Play", ""), ::testing::ExitedWithCode(1),
                "FATAL ERROR: Invalid command line parameter: -Play");
}

TEST(CommandLineDeathTest, CrashOptionFaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OrvoAppBase app;
    // The scratch folder is made in the parent, and the child only enters it before faulting.
    TempDir folder;
    // The fault is a segmentation fault; under a sanitizer its handler reports it and exits.
    // A crash handler installed by an earlier test in this process may write its report in
    // the working folder, so the dying child works in a scratch folder, never the caller's.
    EXPECT_DEATH(
        {
            if (chdir(folder.Path().c_str()) == 0) app.ApplyCommandLineParam("-crash", "");
        },
        "");
}

}  // namespace
