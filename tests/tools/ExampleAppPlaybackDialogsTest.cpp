// The playback dialogs of the example application under a private X server: a session is
// recorded with a press on the square (which marks the demo), then played back. L opens
// "Marker List" showing the marker, and a double click on it moves playback there; J
// opens "Jump To Time" showing the stored text selected, and typing 0:05 and Enter stores
// "0:05" and moves playback to five seconds before the end. Screen grabs show the
// controls' text where the controls stand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/WindowCheck.h"
#include "tests/support/WindowProgramTest.h"

namespace {

using namespace testsupport;

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t HIGHLIGHT = 0x0054A6;  // the selection's background

// A text pixel: drawn darker than the controls' light faces.
bool IsInk(uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 120 && ((rgb >> 8) & 0xFF) < 120 && (rgb & 0xFF) < 120; }

int CountIn(const WindowDump& screen, int left, int top, int right, int bottom, bool (*match)(uint32_t)) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) count += match(screen.At(x, y)) ? 1 : 0;
    }
    return count;
}

class ExampleAppPlaybackDialogsTest : public WindowProgramTest {
protected:
    ExampleAppPlaybackDialogsTest() : WindowProgramTest("orvo-playback-dialogs") {}

    void SetUp() override {
        WindowProgramTest::SetUp();
        if (IsSkipped()) return;
        mXwd = FindProgram("xwd");
        ASSERT_FALSE(mXwd.empty()) << "xwd (x11-apps) is not installed";
    }

    bool Start(const std::vector<std::string>& options) {
        return WindowProgramTest::Start("tools/exampleapp", options);
    }

    // Keys to the visible window whose name matches.
    void KeysTo(const std::string& namePattern, const std::vector<std::string>& keys) {
        std::vector<std::string> command = {"search", "--sync", "--onlyvisible", "--name", namePattern, "windowfocus"};
        command.insert(command.end(), keys.begin(), keys.end());
        Xdotool(command);
    }

    // Waits up to three seconds for a visible window of that name; its client area's
    // screen position.
    bool WaitForWindow(const std::string& namePattern, int* x, int* y) {
        std::string id;
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (FindVisibleWindow(mXdotool, mEnv, namePattern, &id, x, y)) return true;
            usleep(100 * 1000);
        }
        return false;
    }

    // Sends the key to the main window until the dialog of that name shows; a key sent
    // before the window was mapped and focused can be lost.
    bool OpenDialog(const std::string& key, const std::string& namePattern, int* x, int* y) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            KeysTo("^Orvo Example$", {"key", key});
            if (WaitForWindow(namePattern, x, y)) return true;
        }
        return false;
    }

    // Records a session with a press on the square some seconds in, so that the marker
    // it makes lies well ahead of where the replay is when a dialog is opened, and the
    // session goes on long enough for a jump to five seconds before its end to lie ahead
    // too. The update count of the press.
    int RecordSession() {
        EXPECT_TRUE(Start({"-record", mDemo}));
        EXPECT_TRUE(WaitForOrigin("loaded", 20000)) << Output();
        sleep(8);
        std::vector<std::string> click = {"mousemove"};
        for (const std::string& s : At(350, 250)) click.push_back(s);
        click.insert(click.end(), {"click", "1"});
        const auto pressed = [](const std::string& text) {
            return text.rfind("widget ", 0) == 0 && text.find(" down ") != std::string::npos;
        };
        // A click can be lost on a busy machine: it goes again when none came.
        std::string line;
        for (int attempt = 0; attempt < 3 && line.empty(); ++attempt) {
            Xdotool(click);
            mOutput->WaitForLine(pressed, &line, 5000);
        }
        EXPECT_FALSE(line.empty()) << Output();
        int update = -1;
        std::sscanf(line.c_str(), "widget %d", &update);
        sleep(9);
        for (int attempt = 0; attempt < 3 && mPid > 0; ++attempt) {
            KeysTo("^Orvo Example$", {"key", "alt+F4"});
            int status = 0;
            if (WaitExit(mPid, 8000, &status)) mPid = -1;
        }
        EXPECT_EQ(mPid, -1) << "the recording did not end";
        ForgetRun();
        return update;
    }

    bool Grab(WindowDump* screen) {
        std::string failure;
        const bool grabbed = GrabScreen(mXwd, mEnv, mHome.File("screen.xwd"), screen, &failure);
        EXPECT_TRUE(grabbed) << failure;
        return grabbed;
    }

    // Sends the input until the replay reports a jump, "jump UPDATE TARGET LENGTH" (input
    // can be lost on a busy machine); the target and the session's length.
    bool InputUntilJump(const std::function<void()>& send, int* target, int* length) {
        std::string line;
        for (int attempt = 0; attempt < 3 && line.empty(); ++attempt) {
            send();
            WaitFor("jump", &line, 5000);
        }
        int update = 0;
        return std::sscanf(line.c_str(), "jump %d %d %d", &update, target, length) == 3;
    }

    std::string mXwd;
    std::string mDemo = "-demofile=" + mHome.File("session.dmo");
};

TEST_F(ExampleAppPlaybackDialogsTest, MarkerListAndJumpToTimeMovePlayback) {
    const int marker = RecordSession();
    ASSERT_GT(marker, 0);

    // L: the marker is listed; a double click on it sets the target to its update.
    ASSERT_TRUE(Start({"-play", mDemo}));
    ASSERT_TRUE(WaitForOrigin("loaded", 20000)) << Output();
    int dialogX = 0, dialogY = 0;
    ASSERT_TRUE(OpenDialog("l", "^Marker List$", &dialogX, &dialogY)) << Output();
    WindowDump screen;
    const auto ink = [](uint32_t rgb) { return IsInk(rgb); };
    const auto white = [](uint32_t rgb) { return rgb == WHITE; };
    bool shown = false;
    for (int attempt = 0; attempt < 6 && !shown; ++attempt) {
        usleep(300 * 1000 * (attempt + 1));
        if (!Grab(&screen)) break;
        // The list stands 10 pixels inside the dialog: its first line holds the marker's
        // text, the lines below it are empty and white.
        const int firstLine = CountIn(screen, dialogX + 12, dialogY + 12, dialogX + 200, dialogY + 26, ink);
        const int below = CountIn(screen, dialogX + 14, dialogY + 40, dialogX + 200, dialogY + 120, white);
        shown = firstLine > 20 && below == (200 - 14) * 80;
    }
    EXPECT_TRUE(shown) << "the marker's line is not drawn in the list";
    std::vector<std::string> doubleClick = {"mousemove", std::to_string(dialogX + 40), std::to_string(dialogY + 18),
                                            "click", "--repeat", "2", "--delay", "80", "1"};
    int target = 0, length = 0;
    ASSERT_TRUE(InputUntilJump([&] { Xdotool(doubleClick); }, &target, &length)) << Output();
    EXPECT_EQ(target, marker);
    std::string reached;
    ASSERT_TRUE(WaitFor("reached", &reached, 20000)) << Output();
    EXPECT_EQ(reached, "reached " + std::to_string(marker));
    StopChild(mPid);
    mPid = -1;
    ForgetRun();

    // J: the stored text shows selected; 0:05 and Enter store it and jump.
    const std::string registry = mHome.File("registry") + "/current_user.txt";
    std::string settings = ReadWholeFile(registry);
    const std::string key = "key \"SOFTWARE\\OrvoExample\"\n";
    ASSERT_NE(settings.find(key), std::string::npos) << settings;
    settings.insert(settings.find(key) + key.size(), "value \"DemoJumpTime\" 1 303a333000\n");  // "0:30"
    std::ofstream(registry, std::ios::binary | std::ios::trunc) << settings;

    ASSERT_TRUE(Start({"-play", mDemo}));
    ASSERT_TRUE(WaitForOrigin("loaded", 20000)) << Output();
    ASSERT_TRUE(OpenDialog("j", "^Jump To Time$", &dialogX, &dialogY)) << Output();
    const auto highlight = [](uint32_t rgb) { return rgb == HIGHLIGHT; };
    shown = false;
    for (int attempt = 0; attempt < 6 && !shown; ++attempt) {
        usleep(300 * 1000 * (attempt + 1));
        if (!Grab(&screen)) break;
        // The edit box along the top shows "0:30" selected: white text on the selection's
        // colour; the buttons below show their labels in dark text.
        const int selected = CountIn(screen, dialogX, dialogY, dialogX + 120, dialogY + 30, highlight);
        const int selectedText = CountIn(screen, dialogX, dialogY, dialogX + 120, dialogY + 30, white);
        const int labels = CountIn(screen, dialogX, dialogY + 40, dialogX + 350, dialogY + 80, ink);
        shown = selected > 40 && selectedText > 10 && labels > 20;
    }
    EXPECT_TRUE(shown) << "the stored text or the button labels are not drawn";
    const auto typeTime = [&] {
        KeysTo("^Jump To Time$", {"key", "ctrl+a", "type", "--delay", "50", "0:05"});
        KeysTo("^Jump To Time$", {"key", "Return"});
    };
    ASSERT_TRUE(InputUntilJump(typeTime, &target, &length)) << Output();
    EXPECT_EQ(target, length - 600) << "one more second than 0:05 before the end, at 100 updates a second";
    ASSERT_TRUE(WaitFor("reached", &reached, 20000)) << Output();
    EXPECT_EQ(reached, "reached " + std::to_string(target));
    EXPECT_NE(ReadWholeFile(registry).find("value \"DemoJumpTime\" 1 303a303500\n"), std::string::npos)
        << "0:05 is stored with its terminating zero";
}

}  // namespace
