// The message spy under a private X server: real clicks and keys sent with xdotool come
// back as the window messages a Windows game would see.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/OutputLines.h"
#include "tests/support/XServer.h"

namespace {

using testsupport::FindProgram;
using testsupport::OutputLines;
using testsupport::Spawn;
using testsupport::StopChild;
using testsupport::WaitExit;
using testsupport::XServer;

// The order of messages that a click, a double click, 'a', Ctrl+C and Alt+F4 produce.
const char* const kExpectedTraffic[] = {
    "WM_CREATE",
    "WM_LBUTTONDOWN wParam=0x1 lParam=0x230019 x=25 y=35",
    "WM_LBUTTONDBLCLK wParam=0x1 lParam=0x230019 x=25 y=35",
    "WM_KEYDOWN wParam=0x41",
    "WM_CHAR wParam=0x61",
    "WM_KEYDOWN wParam=0x11",  // Control
    "WM_CHAR wParam=0x3 ",     // Ctrl+C types character 3
    "WM_SYSKEYDOWN wParam=0x73",
    "WM_CLOSE",
};

// The first expected line missing from the output in order, or null when all are there.
const char* FirstMissing(const std::string& output) {
    size_t from = 0;
    for (const char* line : kExpectedTraffic) {
        const size_t at = output.find(line, from);
        if (at == std::string::npos) return line;
        from = at;
    }
    return nullptr;
}

// Runs the spy once and drives it with xdotool; returns what the spy printed.
std::string RunSpyScenario(const std::vector<std::string>& env, const std::string& xdotool) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "pipe failed";
    const std::string spy = std::string(ORVO_BINARY_DIR) + "/tools/messagespy";
    pid_t spyPid = Spawn({spy, "--seconds", "20"}, env, pipeFds[1]);
    close(pipeFds[1]);
    if (spyPid <= 0) {
        close(pipeFds[0]);
        return "spy did not start";
    }
    OutputLines output(pipeFds[0]);
    int status = 0;
    if (output.WaitFor("ready", nullptr, 15000)) {
        pid_t tool = Spawn({xdotool, "search", "--sync", "--name", "Message Spy", "windowfocus", "--sync", "sleep", "0.5",
                            "mousemove", "--window", "%1", "25", "35", "click", "--repeat", "2", "--delay", "80", "1", "key",
                            "a", "key", "ctrl+c", "key", "alt+F4"},
                           env, -1);
        if (tool > 0 && !WaitExit(tool, 20000, &status)) StopChild(tool);
        output.WaitFor("WM_DESTROY", nullptr, 10000);
    }
    if (!WaitExit(spyPid, 10000, &status)) StopChild(spyPid);
    close(pipeFds[0]);
    return output.Text();
}

TEST(MessageSpyTest, RealInputArrivesAsWindowMessages) {
    const std::string xvfb = FindProgram("Xvfb");
    const std::string xdotool = FindProgram("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    XServer server(xvfb);
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    const auto env = testsupport::XClientEnvironment(server.Display());

    // Synthetic input races the window manager-less server and a loaded machine (a
    // double click needs both clicks inside the system's double-click time), so a run
    // that lost input is tried again; every expectation still has to hold in one run.
    std::string output;
    const char* missing = "not run";
    for (int attempt = 0; attempt < 3 && missing != nullptr; ++attempt) {
        output = RunSpyScenario(env, xdotool);
        missing = FirstMissing(output);
    }
    EXPECT_EQ(missing, nullptr) << "missing in order: " << missing << "\n" << output;
}

}  // namespace
