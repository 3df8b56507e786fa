#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

// Random shapes, far outside the image as often as inside, through random translations
// and clips: every write must land inside the clip (the pixels outside it keep their
// marker colour, and the guard word after the last pixel survives). An anti-aliased line
// steps by its exact slope from integer ends, so it may shade a pixel or two beyond the
// clip; it is held to the image only.
TEST(GraphicsRobustnessTest, RandomShapesStayInsideTheClip) {
    std::mt19937 random(2024);
    auto coordinate = [&](int span) { return int(random() % uint32_t(3 * span)) - span; };
    DebugCapture capture;  // a broken guard word would be reported here
    for (int round = 0; round < 3000; ++round) {
        const int width = 1 + int(random() % 40);
        const int height = 1 + int(random() % 40);
        constexpr uint32_t MARKER = 0xFF123456;
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), MARKER);
        MemoryImage image(nullptr);
        image.SetBits(pixels.data(), width, height, true);
        Graphics g(&image);
        g.TranslateFloat(float(coordinate(width)) * 0.37f, float(coordinate(height)) * 0.61f);
        g.ClipTo(coordinate(width), coordinate(height), int(random() % 50), int(random() % 50));
        const Rect clip = g.mClipRect;
        bool antiAliasedLine = false;
        g.SetColor(Color(int(random() % 256), int(random() % 256), int(random() % 256), int(random() % 256)));
        g.SetDrawMode(int(random() % 2));
        for (int shape = 0; shape < 8; ++shape) {
            const int x0 = coordinate(width), y0 = coordinate(height);
            const int x1 = coordinate(width), y1 = coordinate(height);
            switch (random() % 6) {
                case 0: g.FillRect(x0, y0, x1, y1); break;
                case 1: g.DrawRect(x0, y0, x1 - x0, y1 - y0); break;
                case 2: g.DrawLine(x0, y0, x1, y1); break;
                case 3:
                    g.DrawLineAA(x0, y0, x1, y1);
                    antiAliasedLine = true;
                    break;
                default: {
                    std::vector<Point> points(3 + random() % 6);
                    for (Point& p : points) p = Point(coordinate(width), coordinate(height));
                    if (random() % 2) {
                        g.FillPolygonAA(points.data(), int(points.size()), random() % 2 == 0);
                    } else {
                        g.FillPolygon(points.data(), int(points.size()), random() % 2 == 0);
                    }
                }
            }
        }
        const Rect allowed = antiAliasedLine ? Rect(0, 0, width, height) : clip;
        const uint32_t* bits = image.GetBits();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (!allowed.Contains(x, y)) {
                    ASSERT_EQ(bits[y * width + x], MARKER) << "round " << round << " at " << x << "," << y;
                }
            }
        }
        ASSERT_EQ(image.mBits[image.PixelCount()], MEMORYCHECK_ID) << "round " << round;
    }
    EXPECT_TRUE(capture.Assertions().empty());
}
