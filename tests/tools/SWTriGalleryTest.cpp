// The rasterizer gallery under a private X server: textured, filtered, blended and
// vertex-coloured triangles, drawn in software into the display's surface and presented
// in a real window, are read back from a grab of the X screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/WindowCheck.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XServer.h"

namespace {

using namespace testsupport;

const std::vector<PixelProbe> PROBES = {
    {48, 36, 0x2060A0, "nearest checker, texel (0, 0)"},
    {64, 36, 0xE0C040, "nearest checker, texel (1, 0)"},
    {64, 52, 0x2060A0, "nearest checker, texel (1, 1)"},
    // 200, 100, 50 filtered at texel centres: each tap weighs 254/256.
    {200, 40, 0xC66331, "filtered image, centre"},
    {190, 30, 0xC66331, "filtered image, upper left"},
    // White at alpha 128 over the blue fill (254): 127 + 254 * 127 / 256.
    {80, 180, 0x7F7FFD, "blended texture over blue"},
    {31, 151, 0x7F7FFD, "blended texture, its first pixel"},
    {180, 140, 0x20C040, "flat vertex colour"},
};

std::vector<std::string> Differences(const WindowDump& screen, int originX, int originY) {
    std::vector<std::string> wrong = ProbeDifferences(screen, originX, originY, PROBES);
    // Shaded corners: red near the top, green and blue toward the bottom corners.
    const uint32_t top = screen.At(originX + 308, originY + 140);
    const uint32_t left = screen.At(originX + 224, originY + 228);
    if ((top >> 16) < 0xE0 || (top & 0xFFFF) > 0x2020) wrong.push_back("shaded triangle is not red at its top");
    if ((left & 0xFF) < 0xC0 || (left >> 16) > 0x40) wrong.push_back("shaded triangle is not blue at its left");
    // The turned, filtered checker shows both of its colours' mix somewhere off the background.
    const uint32_t turned = screen.At(originX + 270, originY + 75);
    if (turned == screen.At(originX + 5, originY + 5)) wrong.push_back("turned checker missing");
    return wrong;
}

TEST(SWTriGalleryTest, SoftwareTrianglesReachTheWindow) {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const std::string xwd = FindProgram("xwd");
    ASSERT_FALSE(xwd.empty()) << "xwd (x11-apps) is not installed";
    const std::vector<std::string> args = {std::string(ORVO_BINARY_DIR) + "/tools/swtrigallery", "--seconds", "60"};
    std::string failure;
    bool shown = false;
    for (int run = 0; run < 3 && !shown; ++run) shown = WindowShows(xvfb, xwd, args, Differences, &failure);
    EXPECT_TRUE(shown) << failure;
}

}  // namespace
