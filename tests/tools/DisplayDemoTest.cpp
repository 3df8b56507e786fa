// The display demo under a private X server: its still test pattern, presented through the
// display into a real window, is read back from a grab of the X screen, pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/WindowCheck.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XServer.h"

namespace {

using namespace testsupport;

// Fills of 32-bit surfaces keep 255/256 of a channel: 255 becomes 254 (0xFE).
const std::vector<PixelProbe> PROBES = {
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
    std::vector<std::string> wrong = ProbeDifferences(screen, originX, originY, PROBES);
    // Nothing of the frame lands outside the client area.
    if (screen.At(originX + 320, originY + 10) == 0x00FE00u) wrong.push_back("green right of the client area");
    if (screen.At(originX + 10, originY + 240) == 0x0000FEu) wrong.push_back("blue below the client area");
    return wrong;
}

TEST(DisplayDemoTest, StillPatternReachesTheWindow) {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const std::string xwd = FindProgram("xwd");
    ASSERT_FALSE(xwd.empty()) << "xwd (x11-apps) is not installed";
    // A run whose server or demo lost its start on a busy machine is run again.
    const std::vector<std::string> args = {std::string(ORVO_BINARY_DIR) + "/tools/displaydemo", "--still", "--seconds", "60"};
    std::string failure;
    bool shown = false;
    for (int run = 0; run < 3 && !shown; ++run) shown = WindowShows(xvfb, xwd, args, Differences, &failure);
    EXPECT_TRUE(shown) << failure;
}

}  // namespace
