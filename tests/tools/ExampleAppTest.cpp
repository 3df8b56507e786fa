// The example application in a real window under a private X server: its window has the
// size and title it set, a click reaches its widget, Alt+Enter switches to full screen
// and back, and Alt+F4 ends it with code 0 after it saved its settings. A session recorded
// as a demo plays back with the same widget calls at the same update counts.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace {

using namespace testsupport;

// Runs xdotool with the arguments and returns what it printed.
std::string RunTool(const std::string& xdotool, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    std::vector<std::string> command = {xdotool};
    command.insert(command.end(), args.begin(), args.end());
    const pid_t tool = Spawn(command, env, fds[1]);
    close(fds[1]);
    std::string output;
    if (tool > 0) {
        ReadUntil(fds[0], output, "\x01", 15000);  // to the end of its output
        int status = 0;
        if (!WaitExit(tool, 15000, &status)) StopChild(tool);
    }
    close(fds[0]);
    return output;
}

// Every file under the folder, concatenated.
std::string ReadAllFiles(const std::string& folder) {
    std::string all;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return all;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::ifstream in(folder + "/" + name, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    closedir(dir);
    return all;
}

class ExampleAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = FindProgram("Xvfb");
        mXdotool = FindProgram("xdotool");
        if (xvfb.empty() || mXdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        mServer = std::make_unique<XServer>(xvfb);
        ASSERT_TRUE(mServer->Started()) << "Xvfb did not start";
        for (const std::string& entry : XClientEnvironment(mServer->Display())) {
            if (entry.rfind("ORVO_REGISTRY_ROOT=", 0) == 0 || entry.rfind("XDG_", 0) == 0) continue;
            mEnv.push_back(entry);
        }
        mEnv.push_back("ORVO_REGISTRY_ROOT=" + mHome.File("registry"));
        mEnv.push_back("XDG_CONFIG_HOME=" + mHome.Path());
        mEnv.push_back("XDG_DATA_HOME=" + mHome.Path());
        mEnv.push_back("XDG_RUNTIME_DIR=" + mHome.Path());
    }

    void TearDown() override {
        if (mPid > 0) StopChild(mPid);
        if (mOut >= 0) close(mOut);
    }

    bool Start(const std::vector<std::string>& options = {}) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::vector<std::string> args = {std::string(ORVO_BINARY_DIR) + "/tools/exampleapp"};
        args.insert(args.end(), options.begin(), options.end());
        mPid = Spawn(args, mEnv, fds[1]);
        close(fds[1]);
        mOut = fds[0];
        return mPid > 0;
    }

    bool WaitFor(const std::string& text, int milliseconds = 20000) {
        return ReadUntil(mOut, mOutput, text, milliseconds);
    }

    // Focuses the application's visible window (its invisible one has the same title)
    // and sends it keys.
    void Keys(const std::string& keys) {
        RunTool(mXdotool, {"search", "--sync", "--onlyvisible", "--name", "^Orvo Example$", "windowfocus", "key", keys},
                mEnv);
    }

    // Sends the keys until the output holds the text, at most three times; the keys go
    // again only when the application showed no sign of them (no new display start).
    bool KeysUntil(const std::string& keys, const std::string& text) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            usleep(500 * 1000);
            const size_t before = CountDisplayStarts();
            Keys(keys);
            if (WaitFor(text, 10000)) return true;
            if (CountDisplayStarts() != before) return false;
        }
        return false;
    }

    // Sends Alt+F4 until the application ends; its exit status.
    int CloseWithAltF4() {
        int status = -1;
        bool ended = false;
        for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
            usleep(500 * 1000);
            Keys("alt+F4");
            ended = WaitExit(mPid, 8000, &status);
        }
        EXPECT_TRUE(ended) << "still running after Alt+F4";
        if (ended) mPid = -1;
        return status;
    }

    // Ends the current run's output and starts afresh for the next run.
    void ForgetRun() {
        if (mOut >= 0) close(mOut);
        mOut = -1;
        mOutput.clear();
    }

    size_t CountDisplayStarts() const {
        size_t count = 0;
        for (size_t at = mOutput.find("display "); at != std::string::npos; at = mOutput.find("display ", at + 1)) ++count;
        return count;
    }

    TempDir mHome{"orvo-exampleapp"};
    std::unique_ptr<XServer> mServer;
    std::string mXdotool;
    std::vector<std::string> mEnv;
    pid_t mPid = -1;
    int mOut = -1;
    std::string mOutput;
};

TEST_F(ExampleAppTest, OpensClicksSwitchesModesAndClosesCleanly) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor("loaded ")) << mOutput;
    ASSERT_TRUE(WaitFor("\n", 5000));
    EXPECT_NE(mOutput.find("display windowed=1 800x600"), std::string::npos) << mOutput;
    int originX = 0, originY = 0;
    ASSERT_EQ(std::sscanf(mOutput.c_str() + mOutput.find("loaded "), "loaded %d %d", &originX, &originY), 2);

    const std::string geometry =
        RunTool(mXdotool, {"search", "--onlyvisible", "--name", "^Orvo Example$", "getwindowgeometry", "%1"}, mEnv);
    EXPECT_NE(geometry.find("Geometry: 800x600"), std::string::npos) << geometry;

    // The square lies at (300, 200) in the game area; a press 50 pixels inside it.
    const std::vector<std::string> click = {"mousemove", std::to_string(originX + 350), std::to_string(originY + 250),
                                            "click", "1"};
    RunTool(mXdotool, click, mEnv);
    if (!WaitFor("click 50 50 1\n", 5000)) RunTool(mXdotool, click, mEnv);  // input lost on a busy machine
    EXPECT_TRUE(WaitFor("click 50 50 1\n", 10000)) << mOutput;

    // A new window can miss keys sent before the X server has mapped and focused it, so
    // a switch that did not come is asked for again.
    EXPECT_TRUE(KeysUntil("alt+Return", "display windowed=0 800x600\n")) << mOutput;
    EXPECT_TRUE(KeysUntil("alt+Return", "display windowed=0 800x600\ndisplay windowed=1 800x600\n")) << mOutput;

    int status = -1;
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        usleep(500 * 1000);
        Keys("alt+F4");
        ended = WaitExit(mPid, 8000, &status);
    }
    ASSERT_TRUE(ended) << "still running after Alt+F4";
    mPid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string settings = ReadAllFiles(mHome.File("registry"));
    EXPECT_NE(settings.find("key \"SOFTWARE\\OrvoExample\""), std::string::npos) << settings;
    // Saved in the mode it ended in: windowed, 0.
    const bool endedWindowed = mOutput.rfind("display windowed=1") > mOutput.rfind("display windowed=0");
    EXPECT_TRUE(endedWindowed) << mOutput;
    const std::string savedMode = endedWindowed ? "00000000" : "01000000";
    EXPECT_NE(settings.find("value \"ScreenMode\" 4 " + savedMode), std::string::npos) << settings;
    EXPECT_NE(settings.find("value \"InProgress\" 4 00000000"), std::string::npos) << settings;
}

// The "widget" lines of a run's output, in order.
std::vector<std::string> WidgetLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.rfind("widget ", 0) == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

TEST_F(ExampleAppTest, ARecordedSessionPlaysBackWithTheSameWidgetCalls) {
    const std::string demo = "-demofile=" + mHome.File("session.dmo");
    ASSERT_TRUE(Start({"-record", demo}));
    ASSERT_TRUE(WaitFor("loaded ")) << mOutput;
    ASSERT_TRUE(WaitFor("\n", 5000));
    int originX = 0, originY = 0;
    ASSERT_EQ(std::sscanf(mOutput.c_str() + mOutput.find("loaded "), "loaded %d %d", &originX, &originY), 2);

    // A left click, a right press dragged out of the window's top left corner and let go
    // there, and a key on the focused square.
    const auto at = [&](int x, int y) { return std::vector<std::string>{std::to_string(originX + x), std::to_string(originY + y)}; };
    std::vector<std::string> click = {"mousemove", at(350, 250)[0], at(350, 250)[1], "click", "1"};
    RunTool(mXdotool, click, mEnv);
    if (!WaitFor("click 50 50 1\n", 5000)) RunTool(mXdotool, click, mEnv);
    ASSERT_TRUE(WaitFor("click 50 50 1\n", 10000)) << mOutput;
    const std::vector<std::string> drag = {"mousemove", at(420, 330)[0], at(420, 330)[1], "mousedown", "3", "sleep",
                                           "0.2", "mousemove", at(-5, -5)[0], at(-5, -5)[1], "sleep", "0.2", "mouseup", "3"};
    RunTool(mXdotool, drag, mEnv);
    if (!WaitFor("click 120 130 -1\n", 5000)) RunTool(mXdotool, drag, mEnv);
    ASSERT_TRUE(WaitFor("click 120 130 -1\n", 10000)) << mOutput;
    Keys("q");
    if (!WaitFor("char 113\n", 5000)) Keys("q");
    ASSERT_TRUE(WaitFor("char 113\n", 10000)) << mOutput;
    const int recordStatus = CloseWithAltF4();
    ReadUntil(mOut, mOutput, "\x01", 2000);  // the rest of its output
    ASSERT_TRUE(WIFEXITED(recordStatus) && WEXITSTATUS(recordStatus) == 0) << recordStatus;
    const std::vector<std::string> recorded = WidgetLines(mOutput);
    ASSERT_FALSE(ReadWholeFile(mHome.File("session.dmo")).empty()) << "no demo file was written";
    const auto added = [](const std::string& line) { return line.size() > 6 && line.substr(line.size() - 6) == " added"; };
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), added)) << "the square comes when loading is done";

    // The replay takes no input of its own and ends with the recorded close.
    ForgetRun();
    ASSERT_TRUE(Start({"-play", demo}));
    int playStatus = -1;
    ASSERT_TRUE(WaitExit(mPid, 60000, &playStatus)) << "the replay did not end";
    mPid = -1;
    ReadUntil(mOut, mOutput, "\x01", 2000);  // the rest of its output
    EXPECT_TRUE(WIFEXITED(playStatus) && WEXITSTATUS(playStatus) == 0) << playStatus;
    EXPECT_EQ(WidgetLines(mOutput), recorded) << mOutput;
}

}  // namespace
