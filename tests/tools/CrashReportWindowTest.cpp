// The report helper's windows on a private X server, driven with the mouse and keyboard:
// "Send Report" opens "Error Details", the words typed there arrive as the upload's
// "usertext" field at a local server, and the helper tells the crashed process that its
// window is up.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/app/CrashFacts.h"
#include "framework/app/CrashHandler.h"
#include "tests/framework/app/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace {

using namespace Orvo;

// Starts the helper in the folder with the facts on its standard input; `channel` gets
// the crashed process's end of the socket.
pid_t StartHelper(const TempDir& folder, const CrashFacts& facts, const std::vector<std::string>& env, int* channel) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return -1;
    const std::string program = std::string(ORVO_BINARY_DIR) + "/tools/crashreport";
    std::vector<char*> environment;
    for (const std::string& entry : env) environment.push_back(strdup(entry.c_str()));
    environment.push_back(nullptr);
    const pid_t helper = fork();
    if (helper == 0) {
        if (chdir(folder.Path().c_str()) != 0 || dup2(ends[1], 0) < 0) _exit(100);
        close(ends[0]);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), argv, environment.data());
        _exit(101);
    }
    for (char* entry : environment) free(entry);
    close(ends[1]);
    const std::string wire = facts.Encode();
    if (helper > 0 && write(ends[0], wire.data(), wire.size()) != ssize_t(wire.size())) ADD_FAILURE() << "short write";
    shutdown(ends[0], SHUT_WR);
    *channel = ends[0];
    return helper;
}

TEST(CrashReportWindowTest, TheUsersWordsTypedInErrorDetailsAreSent) {
    const std::string xvfb = testsupport::FindProgram("Xvfb");
    const std::string xdotool = testsupport::FindProgram("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    testsupport::XServer server(xvfb);
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    const std::vector<std::string> env = testsupport::XClientEnvironment(server.Display());
    LoopbackServer reports([](int fd, const std::string&) { SendText(fd, "HTTP/1.0 200 OK\r\n\r\nthanks"); });
    TempDir folder("orvo-crashwindow");

    CrashFacts facts;
    facts.mHeader.mExceptionCode = 0xC0000005;
    facts.mHeader.mHasApp = 1;
    facts.mProductName = "Quillmoor";
    facts.mProductVersion = "1.0";
    facts.mReportHost = reports.HostAndPort();
    int channel = -1;
    const pid_t helper = StartHelper(folder, facts, env, &channel);
    ASSERT_GT(helper, 0);

    // Window-relative places of the controls: the crash window's three buttons share the
    // row at y 268 (122 wide), the details window's field lies at (8, 92) and "Continue"
    // at (8, 268).
    const auto run = [&](const std::vector<std::string>& args) { testsupport::RunTool(args, env, 20000); };
    run({xdotool, "search", "--sync", "--name", "^Fatal Error!$", "mousemove", "--window", "%1", "69", "280", "sleep",
         "0.3", "click", "1"});
    run({xdotool, "search", "--sync", "--name", "^Error Details$", "mousemove", "--window", "%1", "200", "170", "sleep",
         "0.3", "click", "1", "sleep", "0.3", "type", "--delay", "50", "it froze"});
    run({xdotool, "search", "--sync", "--name", "^Error Details$", "mousemove", "--window", "%1", "102", "280", "sleep",
         "0.3", "click", "1"});

    int status = -1;
    const bool ended = testsupport::WaitExit(helper, 60000, &status);
    if (!ended) testsupport::StopChild(helper);
    ASSERT_TRUE(ended) << "the helper kept its windows open";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    char word = 0;
    EXPECT_EQ(read(channel, &word, 1), 1);
    EXPECT_EQ(word, CrashHandler::WINDOW_SHOWN);
    close(channel);
    const std::string request = reports.Request();
    EXPECT_NE(request.find("name=\"usertext\"\r\n\r\nit froze\r\n"), std::string::npos) << request;
    EXPECT_NE(folder.Read("crash.txt").find("Exception: Access Violation"), std::string::npos);
}

}  // namespace
