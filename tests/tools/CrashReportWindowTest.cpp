// The report helper's windows on a private X server, driven with the mouse and keyboard:
// "Send Report" opens "Error Details", the words typed there arrive as the upload's
// "usertext" field at a local server, the helper tells the crashed process that its
// window is up, another program pastes the report from the clipboard while the window is
// open, and "Abort" in "Submitting Report" ends a slow upload.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/CrashFacts.h"
#include "framework/app/CrashHandler.h"
#include "framework/app/CrashNotes.h"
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

class CrashReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = testsupport::FindProgram("Xvfb");
        mXdotool = testsupport::FindProgram("xdotool");
        if (xvfb.empty() || mXdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        mServer = std::make_unique<testsupport::XServer>(xvfb);
        ASSERT_TRUE(mServer->Started()) << "Xvfb did not start";
        mEnv = testsupport::XClientEnvironment(mServer->Display());
    }

    // The facts of a crash of an application whose report goes to the host.
    static CrashFacts Facts(const std::string& host) {
        CrashFacts facts;
        facts.mHeader.mExceptionCode = 0xC0000005;
        facts.mHeader.mHasApp = 1;
        facts.mProductName = "Quillmoor";
        facts.mProductVersion = "1.0";
        facts.mReportHost = host;
        return facts;
    }

    // Clicks at a place of the window with the title (window coordinates), after typing
    // nothing or the text there.
    // Only a mapped window takes the click: a window already named but not yet shown would
    // let the pointer land on whatever lies under it, and the click would be lost.
    void ClickIn(const char* title, int x, int y, const std::string& typed = "") {
        std::vector<std::string> args = {mXdotool,    "search",          "--sync",          "--onlyvisible",
                                         "--name",    title,             "mousemove",       "--window",
                                         "%1",        std::to_string(x), std::to_string(y), "sleep",
                                         "0.3",       "click",           "1"};
        if (!typed.empty()) args.insert(args.end(), {"sleep", "0.3", "type", "--delay", "50", typed});
        testsupport::RunTool(args, mEnv, 20000);
    }

    // Waits for the helper's end; its exit status, or -1 when it kept running.
    static int HelperStatus(pid_t helper) {
        int status = -1;
        if (testsupport::WaitExit(helper, 60000, &status)) return status;
        testsupport::StopChild(helper);
        return -1;
    }

    std::unique_ptr<testsupport::XServer> mServer;
    std::string mXdotool;
    std::vector<std::string> mEnv;
    TempDir mFolder{"orvo-crashwindow"};
};

// Window-relative places of the controls: the crash window's three buttons share the row
// at y 268 (122 wide), the details window's field lies at (8, 92) and "Continue" at
// (8, 268), and the progress window's "Abort" at (72, 36).
constexpr int SEND_X = 69, BUTTON_Y = 280, FIELD_X = 200, FIELD_Y = 170, CONTINUE_X = 102;
constexpr int ABORT_X = 120, ABORT_Y = 47;

TEST_F(CrashReportWindowTest, TheUsersWordsTypedInErrorDetailsAreSent) {
    LoopbackServer reports([](int fd, const std::string&) { SendText(fd, "HTTP/1.0 200 OK\r\n\r\nthanks"); });
    int channel = -1;
    const pid_t helper = StartHelper(mFolder, Facts(reports.HostAndPort()), mEnv, &channel);
    ASSERT_GT(helper, 0);
    ClickIn("^Fatal Error!$", SEND_X, BUTTON_Y);
    ClickIn("^Error Details$", FIELD_X, FIELD_Y, "it froze");
    ClickIn("^Error Details$", CONTINUE_X, BUTTON_Y);

    const int status = HelperStatus(helper);
    ASSERT_NE(status, -1) << "the helper kept its windows open";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // First the report is stored, then the window is up.
    char words[3] = {};
    EXPECT_EQ(read(channel, words, sizeof(words)), 2);
    EXPECT_EQ(words[0], CrashHandler::REPORT_STORED);
    EXPECT_EQ(words[1], CrashHandler::WINDOW_SHOWN);
    close(channel);
    const std::string request = reports.Request();
    EXPECT_NE(request.find("name=\"usertext\"\r\n\r\nit froze\r\n"), std::string::npos) << request;
    EXPECT_NE(mFolder.Read("crash.txt").find("Exception: Access Violation"), std::string::npos);
}

TEST_F(CrashReportWindowTest, AnotherProgramPastesTheReportWhileTheWindowIsOpen) {
    const std::string xclip = testsupport::FindProgram("xclip");
    if (xclip.empty()) GTEST_SKIP() << "xclip is not installed";
    int channel = -1;
    const pid_t helper = StartHelper(mFolder, Facts(""), mEnv, &channel);
    ASSERT_GT(helper, 0);
    // The report is on the clipboard before the window comes up.
    testsupport::RunTool({mXdotool, "search", "--sync", "--onlyvisible", "--name", "^Fatal Error!$"}, mEnv,
                         20000);
    const std::string pasted = testsupport::RunTool({xclip, "-o", "-selection", "clipboard"}, mEnv, 10000);
    // "Close Now", the second of two buttons.
    ClickIn("^Fatal Error!$", 298, BUTTON_Y);
    const int status = HelperStatus(helper);
    close(channel);
    EXPECT_EQ(pasted.rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u) << pasted;
    EXPECT_NE(pasted.find("Product: Quillmoor"), std::string::npos) << pasted;
    ASSERT_NE(status, -1) << "\"Close Now\" did not close the window";
}

TEST_F(CrashReportWindowTest, AbortEndsASlowUpload) {
    std::atomic<bool> release{false};
    std::atomic<bool> answered{false};
    LoopbackServer reports([&](int fd, const std::string&) {
        for (int wait = 0; wait < 1200 && !release; ++wait) usleep(50 * 1000);
        answered = true;
        SendText(fd, "HTTP/1.0 200 OK\r\n\r\nlate");
    });
    int channel = -1;
    const pid_t helper = StartHelper(mFolder, Facts(reports.HostAndPort()), mEnv, &channel);
    ASSERT_GT(helper, 0);
    ClickIn("^Fatal Error!$", SEND_X, BUTTON_Y);
    ClickIn("^Error Details$", CONTINUE_X, BUTTON_Y);
    for (int wait = 0; wait < 600 && !reports.mAccepted; ++wait) usleep(50 * 1000);
    ASSERT_TRUE(reports.mAccepted) << "the upload did not start";
    ClickIn("^Submitting Report$", ABORT_X, ABORT_Y);

    const int status = HelperStatus(helper);
    EXPECT_FALSE(answered) << "the helper waited for the upload to end";
    release = true;
    close(channel);
    ASSERT_NE(status, -1) << "Abort did not end the upload";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The helper hides the crashed program's main window by the window system's id it was
// handed: a program's window that shows before does not after.
TEST_F(CrashReportWindowTest, TheCrashedProgramsWindowIsHidden) {
    std::vector<std::string> env = mEnv;
    for (const char* name : {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR="}) {
        env.push_back(name + mFolder.Path());
    }
    const pid_t program = testsupport::Spawn({std::string(ORVO_BINARY_DIR) + "/tools/exampleapp"}, env, -1);
    ASSERT_GT(program, 0);
    const std::vector<std::string> search = {mXdotool, "search", "--onlyvisible", "--name", "^Orvo Example$"};
    std::vector<std::string> waitForIt = search;
    waitForIt.insert(waitForIt.begin() + 2, "--sync");
    const uint64_t id = std::strtoull(testsupport::RunTool(waitForIt, mEnv, 30000).c_str(), nullptr, 10);
    if (id == 0) {
        testsupport::StopChild(program);
        FAIL() << "the program's window did not show";
    }
    CrashFacts facts = Facts("");
    facts.mHeader.mShowWindow = 0;
    CrashNotes::Content notes;
    notes.mWindowId = id;
    facts.mAppNotes = CrashNotes::Encode(notes);
    int channel = -1;
    const pid_t helper = StartHelper(mFolder, facts, mEnv, &channel);
    const int status = helper > 0 ? HelperStatus(helper) : -1;
    close(channel);
    const std::string shown = testsupport::RunTool(search, mEnv, 10000);
    testsupport::StopChild(program);
    ASSERT_NE(status, -1) << "the helper did not end";
    EXPECT_EQ(shown, "") << "the crashed program's window is still shown";
}

}  // namespace
