// The crash reporter in a real process: the example application started with "-crash"
// writes "crash.txt" in its working folder, saves the demo it records, shows its crash
// window (logged with no display, answered by "Close Now") and dies by the signal of its
// fault.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace {

TEST(ExampleAppCrashTest, ACrashWritesItsReportAndDemoAndEndsByTheSignal) {
    TempDir folder("orvo-crash");
    const std::string program = std::string(ORVO_BINARY_DIR) + "/tools/exampleapp";
    const std::string demo = "-demofile=" + folder.File("crashed.dmo");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(folder.Path().c_str()) != 0) _exit(100);
        const int errors = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || dup2(errors, 2) < 0) _exit(102);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
        // The example application runs one copy at a time per runtime folder.
        setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(program.c_str(), program.c_str(), "-record", demo.c_str(), "-crash", static_cast<char*>(nullptr));
        _exit(101);
    }
    int status = 0;
    const bool ended = testsupport::WaitExit(child, 60000, &status);
    if (!ended) testsupport::StopChild(child);
    ASSERT_TRUE(ended) << "the crashed program did not end";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const std::string report = folder.Read("crash.txt");
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u) << report;
    EXPECT_NE(report.find("Module: "), std::string::npos) << report;
    EXPECT_EQ(report.substr(report.size() < 2 ? 0 : report.size() - 2), "\r\n");
    EXPECT_EQ(folder.Read("crashed.dmo").substr(0, 8), std::string("\x78\xEF\xBE\x42\x02\0\0\0", 8));
    const std::string errors = folder.Read("errors.txt");
    EXPECT_NE(errors.find("[message box] Fatal Error!: An unexpected error has occured!\n\nException: Access Violation"),
              std::string::npos)
        << errors;
}

// With a display the crash window is a real window: the faulting process waits for it past
// the bound it gives the helper for storing the report, and "Close Now" ends the program
// by its signal.
TEST(ExampleAppCrashTest, UnderADisplayTheCrashWindowWaitsForItsAnswer) {
    const std::string xvfb = testsupport::FindProgram("Xvfb");
    const std::string xdotool = testsupport::FindProgram("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    testsupport::XServer server(xvfb);
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    const std::vector<std::string> env = testsupport::XClientEnvironment(server.Display());
    TempDir folder("orvo-crashbox");
    const std::string program = std::string(ORVO_BINARY_DIR) + "/tools/exampleapp";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(folder.Path().c_str()) != 0) _exit(100);
        for (const std::string& setting : env) putenv(strdup(setting.c_str()));
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
        // The example application runs one copy at a time per runtime folder.
        setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
        execl(program.c_str(), program.c_str(), "-crash", static_cast<char*>(nullptr));
        _exit(101);
    }
    // The report is stored before the window comes up.
    int status = 0;
    for (int wait = 0; wait < 300 && folder.Read("crash.txt").empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (folder.Read("crash.txt").rfind("Exception: Access Violation", 0) != 0) {
        testsupport::StopChild(child);
        FAIL() << "no crash report";
    }
    // Longer than the faulting process gives its helper for storing the report: it is
    // still there because the window is up and waits for its answer.
    std::this_thread::sleep_for(std::chrono::seconds(11));
    const bool endedEarly = waitpid(child, &status, WNOHANG) != 0;
    if (endedEarly) FAIL() << "the program did not wait for its crash window (are the X fonts for boxes installed?)";

    // "Close Now", the second of the crash window's two buttons.
    testsupport::RunTool({xdotool, "search", "--sync", "--onlyvisible", "--name", "^Fatal Error!$", "mousemove",
                          "--window", "%1", "298", "280", "sleep", "0.3", "click", "1"},
                         env, 10000);
    const bool ended = testsupport::WaitExit(child, 20000, &status);
    if (!ended) testsupport::StopChild(child);
    ASSERT_TRUE(ended) << "\"Close Now\" did not close the crash window";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

}  // namespace
