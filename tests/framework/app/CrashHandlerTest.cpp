// The crash handler in a program built without sanitizers: a null write on a second
// thread, a heap corrupted so that glibc aborts inside free() holding the arena's lock
// while another thread keeps allocating, and a stack overflow on a second thread. In each
// the report helper writes "crash.txt" and the demo, and the program ends by its signal.
// Only the helper beside the program runs (or the one the environment names); without one
// that stores the report, the program leaves its raw facts and the demo itself. A map
// file too large to read in time is not read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/CrashHandler.h"
#include "framework/app/CrashReporter.h"

#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace {

using namespace Orvo;

const std::string CHILD = std::string(ORVO_BINARY_DIR) + "/tests/crashchild";
const std::string BUILD_HELPER = std::string(ORVO_BINARY_DIR) + "/tools/crashreport";

// The demo the crash child records, saved at its crash: the header, the one marker, 40
// updates, and the stream's 20 bits followed by a padding command 37 updates on (two
// full steps of 15, then 7).
const std::string CHILD_DEMO = std::string("\x78\xEF\xBE\x42\x02\0\0\0\x4D\0\0\0\x03\0" "1.0", 17) +
                               std::string("\x0F\0\0\0\x01\0\0\0\x05\0" "start" "\x01\0\0\0\x28\0\0\0", 23) +
                               std::string("\x12\x34\xF5\xFE\xFB\xE7\x03", 7);

// Environment settings of the child: a null value removes the variable.
using Settings = std::vector<std::pair<const char*, const char*>>;

struct Crash {
    const char* mode;
    int signal;
    const char* firstLine;
    const char* ownFrame;  // a frame of the program's own code
};

// Runs the crashing program in the folder and gives its wait status; -1 when it did not
// end in time.
int RunCrashChild(const TempDir& folder, const std::string& program, const char* mode,
                  const Settings& settings = {{CrashHandler::HELPER_ENVIRONMENT, nullptr}}) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (chdir(folder.Path().c_str()) != 0) _exit(100);
        const int errors = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || dup2(errors, 2) < 0) _exit(102);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        for (const auto& setting : settings) {
            if (setting.second != nullptr) {
                setenv(setting.first, setting.second, 1);
            } else {
                unsetenv(setting.first);
            }
        }
        execl(program.c_str(), program.c_str(), mode, "child.dmo", static_cast<char*>(nullptr));
        _exit(101);
    }
    int status = 0;
    // The handler gives its helper 10 s; far more here, as the machine may be busy.
    if (testsupport::WaitExit(child, 90000, &status)) return status;
    testsupport::StopChild(child);
    return -1;
}

TEST(CrashHandlerTest, AFaultAnywhereEndsInAReportTheDemoAndTheSignal) {
    const Crash crashes[] = {
        {"null-write", SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ",
         "  (anonymous namespace)::WriteThroughNull(int volatile*) crashchild\r\n"},
        {"heap", SIGABRT, "Unknown exception: (code 0x40000015) at address ",
         "  (anonymous namespace)::CorruptAndFree()+0x"},
        // A stack overflow on a thread that holds a handler stack of its own.
        {"overflow", SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ",
         "  (anonymous namespace)::Recurse(int)"},
    };
    for (const Crash& crash : crashes) {
        TempDir folder("orvo-crashchild");
        const int status = RunCrashChild(folder, CHILD, crash.mode);
        ASSERT_NE(status, -1) << crash.mode << ": the crashed program did not end";
        ASSERT_TRUE(WIFSIGNALED(status)) << crash.mode << ": " << status;
        EXPECT_EQ(WTERMSIG(status), crash.signal) << crash.mode;

        const std::string report = folder.Read("crash.txt");
        EXPECT_EQ(report.rfind(crash.firstLine, 0), 0u) << crash.mode << ":\n" << report;
        EXPECT_NE(report.find(crash.ownFrame), std::string::npos) << crash.mode << ":\n" << report;
        EXPECT_NE(report.find("\r\nProduct: Crash Child\r\nVersion: 1.0\r\n"), std::string::npos) << report;
        EXPECT_NE(report.find("\r\nPrimary ThreadId: 1234\r\n"), std::string::npos) << report;
        EXPECT_NE(folder.Read("errors.txt").find("[message box] Fatal Error!: An unexpected error has occured!"),
                  std::string::npos)
            << folder.Read("errors.txt");

        EXPECT_EQ(folder.Read("child.dmo"), CHILD_DEMO) << crash.mode;
        EXPECT_EQ(folder.Read("silenced.flag"), std::string(1, '\x01')) << crash.mode << ": the sound was not silenced";
    }
}

// A copy of the crash child in the folder, with or without a helper beside it.
std::string PlaceChild(const TempDir& folder, const std::string& helper) {
    const std::string moved = folder.Write("crashchild", ReadWholeFile(CHILD));
    chmod(moved.c_str(), 0700);
    if (!helper.empty()) chmod(folder.Write("crashreport", helper).c_str(), 0700);
    return moved;
}

TEST(CrashHandlerTest, WithoutAHelperThatStoresTheReportTheProgramLeavesItsRawFacts) {
    struct Case {
        const char* what;
        std::string helperBeside;  // empty: none
        const char* named;         // the helper the environment names
    } cases[] = {
        {"no helper beside the program, none named", "", nullptr},
        // The build folder's helper is not run for a program elsewhere.
        {"no helper beside the program, a relative name", "", "tools/crashreport"},
        {"a helper that ends at once", "#!/bin/sh\nexit 0\n", nullptr},
        {"a helper that cannot be run", "not a program", nullptr},
    };
    for (const Case& c : cases) {
        TempDir folder("orvo-crashraw");
        const std::string program = PlaceChild(folder, c.helperBeside);
        if (c.helperBeside == "not a program") chmod(folder.File("crashreport").c_str(), 0600);
        const int status = RunCrashChild(folder, program, "null-write", {{CrashHandler::HELPER_ENVIRONMENT, c.named}});
        ASSERT_NE(status, -1) << c.what << ": the crashed program did not end";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << c.what << ": " << status;

        const std::string text = folder.Read("crash.txt");
        EXPECT_EQ(text.rfind("Crash: signal 11 (code 1), exception code 0xC0000005, at address ", 0), 0u)
            << c.what << ":\n" << text;
        EXPECT_NE(text.find("\r\nProduct: Crash Child\r\nVersion: 1.0\r\n\r\nStack (program counter, stack address):\r\n"),
                  std::string::npos)
            << c.what << ":\n" << text;
        EXPECT_NE(folder.Read("errors.txt").find(text), std::string::npos) << c.what << ": " << folder.Read("errors.txt");
        EXPECT_EQ(folder.Read("child.dmo"), CHILD_DEMO) << c.what;
    }
}

TEST(CrashHandlerTest, TheEnvironmentNamesTheHelperOfAProgramAwayFromItsBuild) {
    TempDir folder("orvo-crashnamed");
    const std::string program = PlaceChild(folder, "");
    const int status = RunCrashChild(folder, program, "null-write", {{CrashHandler::HELPER_ENVIRONMENT, BUILD_HELPER.c_str()}});
    ASSERT_NE(status, -1) << "the crashed program did not end";
    EXPECT_EQ(folder.Read("crash.txt").rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u)
        << folder.Read("crash.txt");
    EXPECT_EQ(folder.Read("child.dmo"), CHILD_DEMO);
}

// A map file beside the program larger than any program's own: the helper does not read
// it, and the report and the demo are stored long before the crashed process stops
// waiting.
TEST(CrashHandlerTest, AHugeMapFileIsNotReadAndTheReportAndDemoAreStored) {
    TempDir folder("orvo-crashhugemap");
    const std::string program = PlaceChild(folder, "");
    const std::string map = folder.Write("crashchild.map", ReadWholeFile(CHILD + ".map"));
    ASSERT_EQ(truncate(map.c_str(), int64_t(1) << 30), 0);
    const int status = RunCrashChild(folder, program, "null-write", {{CrashHandler::HELPER_ENVIRONMENT, BUILD_HELPER.c_str()}});
    ASSERT_NE(status, -1) << "the crashed program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    const std::string report = folder.Read("crash.txt");
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u) << report;
    EXPECT_EQ(report.find("WriteThroughNull"), std::string::npos) << report;
    EXPECT_EQ(folder.Read("child.dmo"), CHILD_DEMO);
}

// A program moved away from its map file reports its own frames by section and offset.
TEST(CrashHandlerTest, WithoutItsMapFileAProgramsFramesKeepTheirAddresses) {
    TempDir folder("orvo-crashmoved");
    const std::string moved = PlaceChild(folder, "");
    const int status = RunCrashChild(folder, moved, "null-write", {{CrashHandler::HELPER_ENVIRONMENT, BUILD_HELPER.c_str()}});
    ASSERT_NE(status, -1) << "the crashed program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    const std::string report = folder.Read("crash.txt");
    EXPECT_EQ(report.find("WriteThroughNull"), std::string::npos) << report;
    const size_t logical = report.find("\r\nLogical Address: 0001:");
    ASSERT_NE(logical, std::string::npos) << report;
    const std::string place = report.substr(logical + 19, 13);
    EXPECT_NE(report.find("  " + place + " crashchild\r\n"), std::string::npos) << report;
}

// The helper's word that it stored the report comes once "crash.txt" and the demo are
// on disk: a crashed process that hears it leaves no raw facts over them.
TEST(CrashHandlerTest, TheHelperSaysStoredOnlyOnceTheReportAndDemoAreWritten) {
    TempDir folder("orvo-crashstored");
    CrashFacts facts;
    facts.mHeader.mExceptionCode = 0xC0000005;
    facts.mHeader.mShowWindow = 0;
    facts.mHeader.mRecordingDemo = 1;
    facts.mHeader.mDemoDataBitSize = 2;
    facts.mHeader.mDemoWriteBitPos = 2;
    facts.mDemoFileName = folder.File("stored.dmo");
    facts.mDemoBytes = "\x03";
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        if (chdir(folder.Path().c_str()) != 0 || dup2(ends[1], 0) < 0) _exit(100);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(BUILD_HELPER.c_str(), BUILD_HELPER.c_str(), static_cast<char*>(nullptr));
        _exit(101);
    }
    close(ends[1]);
    const std::string wire = facts.Encode();
    EXPECT_EQ(write(ends[0], wire.data(), wire.size()), ssize_t(wire.size()));
    shutdown(ends[0], SHUT_WR);
    char word = 0;
    const ssize_t got = read(ends[0], &word, 1);
    // Looked at before the helper goes on: it is stopped at once.
    const std::string report = folder.Read("crash.txt");
    const std::string demo = folder.Read("stored.dmo");
    kill(helper, SIGKILL);
    int status = 0;
    waitpid(helper, &status, 0);
    close(ends[0]);
    ASSERT_EQ(got, 1);
    EXPECT_EQ(word, CrashHandler::REPORT_STORED);
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u) << report;
    EXPECT_EQ(demo.substr(0, 4), "\x78\xEF\xBE\x42");
}

}  // namespace
