// The example application in a real window under a private X server: its window has the
// size and title it set, a click reaches its widget, Alt+Enter switches to full screen
// and back, and Alt+F4 ends it with code 0 after it saved its settings. A session recorded
// as a demo plays back with the same widget calls at the same update counts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/WindowProgramTest.h"

namespace {

using namespace testsupport;

// Whether the line reports the call: "widget <update count> <call>".
bool IsWidgetCall(const std::string& line, const std::string& call) {
    const std::string tail = " " + call;
    return line.rfind("widget ", 0) == 0 && line.size() > tail.size() &&
           line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

class ExampleAppTest : public WindowProgramTest {
protected:
    ExampleAppTest() : WindowProgramTest("orvo-exampleapp") {}

    bool Start(const std::vector<std::string>& options = {}) {
        return WindowProgramTest::Start("tools/exampleapp", options);
    }

    // Sends input until the next line that passes the check comes; input can be lost on
    // a busy machine, so it goes a second time when none came at first.
    bool SendUntil(const std::function<void()>& send, const OutputLines::LineCheck& check) {
        send();
        if (mOutput->WaitForLine(check, nullptr, 5000)) return true;
        send();
        return mOutput->WaitForLine(check, nullptr, 10000);
    }

    bool ClickUntil(const std::vector<std::string>& command, const std::string& report) {
        return SendUntil([&] { Xdotool(command); }, [&report](const std::string& line) { return line == report; });
    }

    // Focuses the application's visible window (its invisible one has the same title)
    // and sends it keys.
    void Keys(const std::string& keys) {
        Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Orvo Example$", "windowfocus", "key", keys});
    }

    // Sends the keys until the next report line is `line`, at most three times; the keys
    // go again only when the application showed no sign of them (no new display start).
    bool KeysUntil(const std::string& keys, const std::string& line) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            usleep(500 * 1000);
            const size_t before = CountDisplayStarts();
            Keys(keys);
            if (WaitFor(line, nullptr, 10000)) return true;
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

    size_t CountDisplayStarts() const {
        const std::string output = Output();
        size_t count = 0;
        for (size_t at = output.find("display "); at != std::string::npos; at = output.find("display ", at + 1)) ++count;
        return count;
    }
};

TEST_F(ExampleAppTest, OpensClicksSwitchesModesAndClosesCleanly) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForOrigin("loaded", 20000)) << Output();
    EXPECT_NE(Output().find("display windowed=1 800x600"), std::string::npos) << Output();

    const std::string geometry =
        Xdotool({"search", "--onlyvisible", "--name", "^Orvo Example$", "getwindowgeometry", "%1"});
    EXPECT_NE(geometry.find("Geometry: 800x600"), std::string::npos) << geometry;

    // The square lies at (300, 200) in the game area; a press 50 pixels inside it.
    std::vector<std::string> click = {"mousemove"};
    for (const std::string& s : At(350, 250)) click.push_back(s);
    click.insert(click.end(), {"click", "1"});
    EXPECT_TRUE(ClickUntil(click, "click 50 50 1")) << Output();

    // A new window can miss keys sent before the X server has mapped and focused it, so
    // a switch that did not come is asked for again.
    EXPECT_TRUE(KeysUntil("alt+Return", "display windowed=0 800x600")) << Output();
    EXPECT_TRUE(KeysUntil("alt+Return", "display windowed=1 800x600")) << Output();
    EXPECT_NE(Output().find("display windowed=0 800x600\ndisplay windowed=1 800x600\n"), std::string::npos) << Output();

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

    const std::string settings = ReadAllFilesIn(mHome.File("registry"));
    EXPECT_NE(settings.find("key \"SOFTWARE\\OrvoExample\""), std::string::npos) << settings;
    // Saved in the mode it ended in: windowed, 0.
    const std::string output = Output();
    const bool endedWindowed = output.rfind("display windowed=1") > output.rfind("display windowed=0");
    EXPECT_TRUE(endedWindowed) << output;
    const std::string savedMode = endedWindowed ? "00000000" : "01000000";
    EXPECT_NE(settings.find("value \"ScreenMode\" 4 " + savedMode), std::string::npos) << settings;
    EXPECT_NE(settings.find("value \"InProgress\" 4 00000000"), std::string::npos) << settings;
}

// A logout, `kill` or Ctrl+C ends the session the way a close does: the settings the run
// changed are saved and the program ends with its normal code. `timeout` sends its signal
// twice a moment apart (to the program, then to its process group): still one request.
TEST_F(ExampleAppTest, SessionEndSignalsShutDownThroughTheUsualPathAndSaveTheSettings) {
    struct Case {
        int signal;
        int times;
    } cases[] = {{SIGTERM, 1}, {SIGHUP, 1}, {SIGINT, 1}, {SIGTERM, 2}};
    for (const Case& c : cases) {
        const int signal = c.signal;
        ForgetRun();
        ASSERT_TRUE(Start()) << signal;
        ASSERT_TRUE(WaitForOrigin("loaded", 20000)) << Output();
        // While it runs the settings say so; only a graceful end puts it back to 0.
        EXPECT_NE(ReadAllFilesIn(mHome.File("registry")).find("value \"InProgress\" 4 01000000"), std::string::npos)
            << signal;
        for (int time = 0; time < c.times; ++time) {
            if (time > 0) usleep(5 * 1000);
            kill(mPid, signal);
        }
        int status = -1;
        ASSERT_TRUE(WaitExit(mPid, 10000, &status)) << "still running after signal " << signal << " x" << c.times;
        mPid = -1;
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal << " x" << c.times << " ended it with status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
        const std::string settings = ReadAllFilesIn(mHome.File("registry"));
        EXPECT_NE(settings.find("value \"InProgress\" 4 00000000"), std::string::npos) << signal << settings;
        EXPECT_NE(settings.find("value \"ScreenMode\" 4 00000000"), std::string::npos) << signal << settings;
    }
}

// The saved window position, "x,y" as the settings hold it (hexadecimal bytes).
std::string SavedPosition(const std::string& settings) {
    std::string position;
    for (const char* name : {"PreferredX", "PreferredY"}) {
        const std::string value = "value \"" + std::string(name) + "\" 4 ";
        const size_t at = settings.find(value);
        position += (position.empty() ? "" : ",") + (at == std::string::npos ? "none" : settings.substr(at + value.size(), 8));
    }
    return position;
}

// Under a window manager that draws title bars, a start and an Alt+Enter round trip put
// the window back exactly where it was saved, instead of lower right by the frame.
TEST_F(ExampleAppTest, TheSavedPositionHoldsUnderAWindowManagerThatDrawsFrames) {
    const std::string openbox = FindProgram("openbox");
    if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";
    const pid_t manager = Spawn({openbox}, mEnv, -1);
    ASSERT_GT(manager, 0);
    usleep(1500 * 1000);  // it takes over the screen before the first window is mapped

    std::vector<std::string> saved;
    for (int run = 0; run < 2; ++run) {
        ForgetRun();
        ASSERT_TRUE(Start()) << run;
        ASSERT_TRUE(WaitForOrigin("loaded", 20000)) << Output();
        usleep(1000 * 1000);
        if (run == 1) {
            EXPECT_TRUE(KeysUntil("alt+Return", "display windowed=0 800x600")) << Output();
            EXPECT_TRUE(KeysUntil("alt+Return", "display windowed=1 800x600")) << Output();
            usleep(1000 * 1000);
        }
        // Ended as a logout ends it (the settings are saved as at a close): under the window
        // manager Alt+F4 is the manager's own key, and on a busy machine its focus may not
        // yet be on our window.
        kill(mPid, SIGTERM);
        int status = -1;
        ASSERT_TRUE(WaitExit(mPid, 20000, &status)) << "still running after SIGTERM";
        mPid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        saved.push_back(SavedPosition(ReadAllFilesIn(mHome.File("registry"))));
    }
    StopChild(manager);
    // Centred on the 1024 x 768 screen: x = (1024 - 800) / 2, y = 0.382 of the free height.
    EXPECT_EQ(saved[0], "70000000,40000000") << "the first start is centred";
    EXPECT_EQ(saved[1], saved[0]) << "the second start and Alt+Enter twice moved the window";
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
    ASSERT_TRUE(WaitForOrigin("loaded", 20000)) << Output();

    // A left click, a right press dragged out of the window's top left corner and let go
    // there, and a key on the focused square.
    std::vector<std::string> click = {"mousemove"};
    for (const std::string& s : At(350, 250)) click.push_back(s);
    click.insert(click.end(), {"click", "1"});
    ASSERT_TRUE(ClickUntil(click, "click 50 50 1")) << Output();
    std::vector<std::string> drag = {"mousemove"};
    for (const std::string& s : At(420, 330)) drag.push_back(s);
    drag.insert(drag.end(), {"mousedown", "3", "sleep", "0.2", "mousemove"});
    for (const std::string& s : At(-5, -5)) drag.push_back(s);
    drag.insert(drag.end(), {"sleep", "0.2", "mouseup", "3"});
    ASSERT_TRUE(ClickUntil(drag, "click 120 130 -1")) << Output();
    ASSERT_TRUE(SendUntil([&] { Keys("q"); }, [](const std::string& line) { return IsWidgetCall(line, "char 113"); }))
        << Output();
    const int recordStatus = CloseWithAltF4();
    mOutput->ReadToEnd(2000);  // the rest of its output
    ASSERT_TRUE(WIFEXITED(recordStatus) && WEXITSTATUS(recordStatus) == 0) << recordStatus;
    const std::vector<std::string> recorded = WidgetLines(Output());
    ASSERT_FALSE(ReadWholeFile(mHome.File("session.dmo")).empty()) << "no demo file was written";
    const auto added = [](const std::string& line) { return line.size() > 6 && line.substr(line.size() - 6) == " added"; };
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), added)) << "the square comes when loading is done";

    // The replay takes no input of its own and ends with the recorded close.
    ForgetRun();
    ASSERT_TRUE(Start({"-play", demo}));
    // Its output is read as it comes, so that a long replay never fills the pipe.
    int playStatus = -1;
    ASSERT_TRUE(mOutput->ReadToEnd(60000) && WaitExit(mPid, 10000, &playStatus)) << "the replay did not end";
    mPid = -1;
    EXPECT_TRUE(WIFEXITED(playStatus) && WEXITSTATUS(playStatus) == 0) << playStatus;
    EXPECT_EQ(WidgetLines(Output()), recorded) << Output();
}

}  // namespace
