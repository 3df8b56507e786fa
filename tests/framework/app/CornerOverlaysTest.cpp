// The corner overlays alone: the demo-time overlay refreshes once per second of demo time
// whatever the playback speed, and the FPS figure restarts from 0.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/app/CornerOverlays.h"
#include "framework/app/OrvoAppBase.h"

namespace {

using namespace Orvo;

TEST(CornerOverlaysTest, DemoTimeRefreshesOncePerSecondOfDemoTime) {
    struct Case {
        double speed;
        uint32_t laterMs;
        bool refreshed;
    } cases[] = {
        {1.0, 1500, true},   {1.0, 500, false},  {1.0, 1000, true},  {1.0, 999, false},
        {2.0, 600, true},    {2.0, 400, false},  {0.0, 1, false},    {0.0, 100000, false},
        {-1.5, 100000, false}, {NAN, 100000, false},
        {1e-12, 100000, false},  // one demo second is far beyond any wait the clock can tell
    };
    OrvoAppBase app;  // the images are made on its image registry
    for (const Case& c : cases) {
        CornerOverlays overlays;
        const uint32_t start = 5000;
        EXPECT_TRUE(overlays.DrawDemoTime(nullptr, start, c.speed, 60)) << "the first draw always draws";
        EXPECT_EQ(overlays.DrawDemoTime(nullptr, start + c.laterMs, c.speed, 59), c.refreshed)
            << c.speed << " " << c.laterMs;
    }
}

TEST(CornerOverlaysTest, RestartShowsZeroUntilTheNextFullSecond) {
    OrvoAppBase app;
    CornerOverlays overlays;
    EXPECT_FALSE(overlays.FpsRestartPending());
    overlays.RestartFpsCount();
    EXPECT_TRUE(overlays.FpsRestartPending());
    overlays.DrawFps(nullptr);
    EXPECT_FALSE(overlays.FpsRestartPending()) << "drawn at once, with the figure 0";
}

}  // namespace
