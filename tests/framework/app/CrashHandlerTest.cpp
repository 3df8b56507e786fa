// The crash handler in a program built without sanitizers: a null write on a second
// thread, and a heap corrupted so that glibc aborts inside free() holding the arena's lock
// while another thread keeps allocating. In both the report helper writes "crash.txt" and
// the demo, and the program ends by its signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace {

const std::string CHILD = std::string(ORVO_BINARY_DIR) + "/tests/crashchild";

struct Crash {
    const char* mode;
    int signal;
    const char* firstLine;
    const char* ownFrame;  // a frame of the program's own code
};

// Runs the crashing program in the folder and gives its wait status; -1 when it did not
// end in time.
int RunCrashChild(const TempDir& folder, const std::string& program, const char* mode) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (chdir(folder.Path().c_str()) != 0) _exit(100);
        const int errors = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || dup2(errors, 2) < 0) _exit(102);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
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

        // The demo: its header, the one marker, 40 updates, and the stream's 20 bits
        // followed by a padding command 37 updates on (two full steps of 15, then 7).
        const std::string demo = folder.Read("child.dmo");
        const std::string head("\x78\xEF\xBE\x42\x02\0\0\0\x4D\0\0\0\x03\0" "1.0", 17);
        EXPECT_EQ(demo.substr(0, head.size()), head) << crash.mode;
        const std::string stream = demo.size() >= 7 ? demo.substr(demo.size() - 7) : demo;
        EXPECT_EQ(stream, std::string("\x12\x34\xF5\xFE\xFB\xE7\x03", 7)) << crash.mode;
    }
}

// A program moved away from its map file reports its own frames by section and offset.
TEST(CrashHandlerTest, WithoutItsMapFileAProgramsFramesKeepTheirAddresses) {
    TempDir folder("orvo-crashmoved");
    const std::string moved = folder.File("crashchild");
    folder.Write("crashchild", ReadWholeFile(CHILD));
    ASSERT_EQ(chmod(moved.c_str(), 0700), 0);
    const int status = RunCrashChild(folder, moved, "null-write");
    ASSERT_NE(status, -1) << "the crashed program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    const std::string report = folder.Read("crash.txt");
    EXPECT_EQ(report.find("WriteThroughNull"), std::string::npos) << report;
    const size_t logical = report.find("\r\nLogical Address: 0001:");
    ASSERT_NE(logical, std::string::npos) << report;
    const std::string place = report.substr(logical + 19, 13);
    EXPECT_NE(report.find("  " + place + " crashchild\r\n"), std::string::npos) << report;
}

}  // namespace
