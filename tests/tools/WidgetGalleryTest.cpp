// The widget gallery in a real window under a private X server: its controls, list and
// log show, a click on a list line is heard, text typed into the edit field is entered,
// a click on its push button opens a modal dialog, a drag moves the dialog by its frame,
// and a click on NO answers and closes it; each stage is read back from screen grabs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/WindowCheck.h"
#include "tests/support/WindowDump.h"
#include "tests/support/WindowProgramTest.h"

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

// The gallery reports the same kinds of line again and again ("no" after every move):
// each wait takes the next matching line after the last one taken, never an older report.
class WidgetGalleryTest : public WindowProgramTest {
protected:
    WidgetGalleryTest() : WindowProgramTest("orvo-widgetgallery") {}

    void SetUp() override {
        mXwd = FindProgram("xwd");
        if (mXwd.empty()) GTEST_SKIP() << "xwd is missing";
        WindowProgramTest::SetUp();
    }

    bool Start() { return WindowProgramTest::Start("tools/widgetgallery"); }

    // The next report of the given kind as a place; all zero when none came.
    Place NextPlace(const std::string& word) {
        Place place;
        std::string line;
        if (WaitFor(word, &line)) {
            std::sscanf(line.c_str() + word.size(), "%d %d %d %d", &place.x, &place.y, &place.width, &place.height);
        }
        return place;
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

    std::string mXwd;
};

TEST_F(WidgetGalleryTest, OpensDragsAndAnswersADialog) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForOrigin("ready", 30000)) << Output();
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
    std::string line;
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
