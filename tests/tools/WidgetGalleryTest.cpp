// The widget gallery in a real window under a private X server: its controls, list and
// log show, a click on a list line is heard, text typed into the edit field is entered,
// a click on its push button opens a modal dialog, a drag moves the dialog by its frame,
// and a click on NO answers and closes it; each stage is read back from screen grabs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/OutputLines.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCheck.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XServer.h"

namespace {

using namespace testsupport;

// A fill of a 32-bit surface keeps 255/256 of each channel.
constexpr uint32_t Filled(uint32_t red, uint32_t green, uint32_t blue) {
    return (red * 255 / 256) << 16 | (green * 255 / 256) << 8 | (blue * 255 / 256);
}

constexpr uint32_t BACKDROP = Filled(40, 70, 100);
constexpr uint32_t FACE = Filled(212, 212, 212);
constexpr uint32_t WHITE = Filled(255, 255, 255);
constexpr uint32_t FRAME_FILL = Filled(80, 80, 80);

struct Place {
    int x = 0, y = 0, width = 0, height = 0;
};

class WidgetGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = FindProgram("Xvfb");
        mXdotool = FindProgram("xdotool");
        mXwd = FindProgram("xwd");
        if (xvfb.empty() || mXdotool.empty() || mXwd.empty()) GTEST_SKIP() << "Xvfb, xdotool or xwd is missing";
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

    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        mPid = Spawn({std::string(ORVO_BINARY_DIR) + "/tools/widgetgallery"}, mEnv, fds[1]);
        close(fds[1]);
        mOut = fds[0];
        mOutput = std::make_unique<OutputLines>(mOut);
        return mPid > 0;
    }

    // The gallery reports the same kinds of line again and again ("no" after every
    // move): each wait takes the next matching line after the last one taken, never an
    // older report.
    bool WaitFor(const std::string& words, std::string* line = nullptr, int milliseconds = 10000) {
        return mOutput->WaitFor(words, line, milliseconds);
    }

    // The next report of the given kind as a place; all zero when none came.
    Place NextPlace(const std::string& word) {
        Place place;
        std::string line;
        if (WaitFor(word, &line)) {
            std::sscanf(line.c_str() + word.size(), "%d %d %d %d", &place.x, &place.y, &place.width, &place.height);
        }
        return place;
    }

    std::string Output() const { return mOutput != nullptr ? mOutput->Text() : std::string(); }

    void Xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> command = {mXdotool};
        command.insert(command.end(), args.begin(), args.end());
        const pid_t tool = Spawn(command, mEnv, -1);
        int status = 0;
        if (tool > 0 && !WaitExit(tool, 15000, &status)) StopChild(tool);
    }

    // Client-area coordinates to screen coordinates, as xdotool arguments.
    std::vector<std::string> At(int x, int y) const {
        return {std::to_string(mOriginX + x), std::to_string(mOriginY + y)};
    }

    void Click(int x, int y) {
        std::vector<std::string> args = {"mousemove"};
        for (const std::string& s : At(x, y)) args.push_back(s);
        args.insert(args.end(), {"sleep", "0.2", "click", "1"});
        Xdotool(args);
    }

    // Clicks until the output reports the line; input can be lost on a busy machine.
    bool ClickUntil(int x, int y, const std::string& words) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Click(x, y);
            if (WaitFor(words)) return true;
        }
        return false;
    }

    bool Shows(const std::vector<PixelProbe>& probes, std::string* failure) {
        return GrabUntilShown(
            mXwd, mEnv, mOriginX, mOriginY,
            [&probes](const WindowDump& screen, int x, int y) { return ProbeDifferences(screen, x, y, probes); },
            failure);
    }

    TempDir mHome{"orvo-widgetgallery"};
    std::unique_ptr<XServer> mServer;
    std::string mXdotool, mXwd;
    std::vector<std::string> mEnv;
    pid_t mPid = -1;
    int mOut = -1;
    std::unique_ptr<OutputLines> mOutput;
    int mOriginX = 0, mOriginY = 0;
};

TEST_F(WidgetGalleryTest, OpensDragsAndAnswersADialog) {
    ASSERT_TRUE(Start());
    std::string line;
    ASSERT_TRUE(WaitFor("ready", &line, 30000)) << Output();
    ASSERT_EQ(std::sscanf(line.c_str(), "ready %d %d", &mOriginX, &mOriginY), 2) << line;
    Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Orvo Widget Gallery$", "windowfocus"});

    std::string failure;
    EXPECT_TRUE(Shows({{400, 500, BACKDROP, "backdrop"},
                       {45, 45, FACE, "open button face"},
                       {40, 40, WHITE, "open button light edge"},
                       {40, 100, WHITE, "check box outline"},
                       {45, 105, FRAME_FILL, "check box inside"},
                       {45, 262, WHITE, "list background"},
                       {40, 379, WHITE, "list outline"},
                       {45, 422, WHITE, "log background"}},
                      &failure))
        << failure;

    // The first row of the sorted list, "Alder", lies from y 264.
    ASSERT_TRUE(ClickUntil(60, 268, "list 0")) << Output();

    // Typed into the edit field after a click at its start, and entered.
    Click(362, 52);
    Xdotool({"type", "--delay", "50", "abc"});
    Xdotool({"key", "Return"});
    ASSERT_TRUE(WaitFor("entered", &line)) << Output();
    EXPECT_EQ(line, "entered abcType here");

    ASSERT_TRUE(ClickUntil(60, 56, "button 1")) << Output();
    const Place opened = NextPlace("dialog");
    EXPECT_EQ(opened.x, 200) << Output();
    EXPECT_EQ(opened.y, 120) << Output();
    EXPECT_EQ(opened.width, 400) << Output();
    ASSERT_TRUE(WaitFor("no")) << Output();

    // Grabbed on the frame, away from the text and the buttons, and moved by (100, 60).
    std::vector<std::string> drag = {"mousemove"};
    for (const std::string& s : At(opened.x + 30, opened.y + 30)) drag.push_back(s);
    drag.insert(drag.end(), {"sleep", "0.2", "mousedown", "1", "sleep", "0.2", "mousemove"});
    for (const std::string& s : At(opened.x + 80, opened.y + 60)) drag.push_back(s);
    drag.insert(drag.end(), {"sleep", "0.2", "mousemove"});
    for (const std::string& s : At(opened.x + 130, opened.y + 90)) drag.push_back(s);
    drag.insert(drag.end(), {"sleep", "0.2", "mouseup", "1"});
    Xdotool(drag);
    ASSERT_TRUE(WaitFor("dialog 300 180")) << Output();
    // Where NO went with the dialog: the report after the move, not the one from opening
    // (that place now lies inside the moved dialog's frame).
    const Place no = NextPlace("no");
    ASSERT_GT(no.width, 0) << Output();
    EXPECT_TRUE(Shows({{312, 192, WHITE, "moved dialog outline"},
                       {316, 196, FRAME_FILL, "moved dialog inside"},
                       {216, 136, BACKDROP, "where the dialog was"},
                       {no.x + 2, no.y + 2, FACE, "NO button face"}},
                      &failure))
        << failure;

    ASSERT_TRUE(ClickUntil(no.x + no.width / 2, no.y + no.height / 2, "button 3100")) << Output();
    EXPECT_TRUE(WaitFor("closed")) << Output();
    EXPECT_TRUE(Shows({{316, 196, BACKDROP, "the dialog is gone"}, {no.x + 2, no.y + 2, BACKDROP, "so is NO"}},
                      &failure))
        << failure;
}

}  // namespace
