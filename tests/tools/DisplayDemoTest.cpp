// The display demo under a private X server: its still test pattern, presented through the
// display into a real window, is read back from a grab of the X screen, pixel by pixel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XServer.h"

namespace {

using namespace testsupport;

// Fills of 32-bit surfaces keep 255/256 of a channel: 255 becomes 254 (0xFE).
struct Probe {
    int x, y;
    uint32_t colour;
    const char* what;
};
constexpr Probe PROBES[] = {
    {0, 0, 0xFE0000, "red quadrant, first pixel"},
    {159, 103, 0xFE0000, "red quadrant, above the tile"},
    {160, 0, 0x00FE00, "green quadrant"},
    {319, 119, 0x00FE00, "green quadrant, right edge"},
    {0, 120, 0x0000FE, "blue quadrant"},
    {319, 239, 0xFEFEFE, "white quadrant, last pixel"},
    {144, 104, 0xFFFF00, "tile, first cell"},
    {152, 104, 0xFF00FF, "tile, second cell"},
    {175, 135, 0xFFFF00, "tile, last pixel"},
    {176, 135, 0xFEFEFE, "right of the tile"},
    {32, 32, 0x00FFFF, "cursor, first pixel"},
    {47, 47, 0x00FFFF, "cursor, last pixel"},
    {48, 47, 0xFE0000, "right of the cursor"},
    {31, 32, 0xFE0000, "left of the cursor"},
};

// Everything one grab must show, as failure texts; empty when the grab shows the frame.
std::vector<std::string> Differences(const WindowDump& screen, int originX, int originY) {
    std::vector<std::string> wrong;
    for (const Probe& p : PROBES) {
        const uint32_t shown = screen.At(originX + p.x, originY + p.y);
        if (shown != p.colour) {
            std::ostringstream text;
            text << p.what << ": shows " << std::hex << shown << ", wants " << p.colour;
            wrong.push_back(text.str());
        }
    }
    // Nothing of the frame lands outside the client area.
    if (screen.At(originX + 320, originY + 10) == 0x00FE00u) wrong.push_back("green right of the client area");
    if (screen.At(originX + 10, originY + 240) == 0x0000FEu) wrong.push_back("blue below the client area");
    return wrong;
}

bool Failed(std::string* failure, const std::string& why) {
    *failure = why;
    return false;
}

// One run of the demo: started, waited for, its screen grabbed. On a loaded machine the
// window may reach the X screen late, so a grab that does not show the whole frame yet is
// taken again; every grab is checked in full. False (with the reason) when no grab showed
// the frame.
bool RunOnce(const std::string& xvfb, const std::string& xwd, std::string* failure) {
    XServer server(xvfb);
    if (!server.Started()) return Failed(failure, "Xvfb did not start");
    const auto env = XClientEnvironment(server.Display());

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return Failed(failure, "no pipe");
    const std::string demo = std::string(ORVO_BINARY_DIR) + "/tools/displaydemo";
    const pid_t demoPid = Spawn({demo, "--still", "--seconds", "60"}, env, pipeFds[1]);
    close(pipeFds[1]);
    if (demoPid <= 0) {
        close(pipeFds[0]);
        return Failed(failure, "the demo did not start");
    }
    std::string output;
    const bool ready = ReadUntil(pipeFds[0], output, "\n", 30000);
    close(pipeFds[0]);
    int originX = -1, originY = -1;
    std::string word;
    if (ready && output.find("ready") != std::string::npos) {
        std::istringstream line(output.substr(output.find("ready")));
        line >> word >> originX >> originY;
    }
    if (word != "ready") {
        StopChild(demoPid);
        return Failed(failure, "the demo never said ready: " + output);
    }

    TempDir dir;
    const std::string grab = dir.Path() + "/screen.xwd";
    for (int attempt = 0; attempt < 6; ++attempt) {
        // The window stays on the screen for a while: a few more frames go out first.
        usleep(300 * 1000 * (attempt + 1));
        const pid_t grabber = Spawn({xwd, "-root", "-silent", "-out", grab}, env, -1);
        int status = 0;
        if (grabber <= 0 || !WaitExit(grabber, 20000, &status) || status != 0) {
            *failure = "xwd failed";
            continue;
        }
        WindowDump screen;
        if (!screen.Read(grab)) {
            *failure = "unreadable grab: " + screen.Error();
            continue;
        }
        const std::vector<std::string> wrong = Differences(screen, originX, originY);
        if (wrong.empty()) {
            StopChild(demoPid);
            return true;
        }
        failure->clear();
        for (const std::string& text : wrong) *failure += text + "\n";
    }
    StopChild(demoPid);
    return false;
}

TEST(DisplayDemoTest, StillPatternReachesTheWindow) {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const std::string xwd = FindProgram("xwd");
    ASSERT_FALSE(xwd.empty()) << "xwd (x11-apps) is not installed";
    // A run whose server or demo lost its start on a busy machine is run again.
    std::string failure;
    bool shown = false;
    for (int run = 0; run < 3 && !shown; ++run) shown = RunOnce(xvfb, xwd, &failure);
    EXPECT_TRUE(shown) << failure;
}

}  // namespace
