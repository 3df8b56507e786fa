// The corner overlays of the loop: the demo-time overlay refreshes once per second of demo
// time, whatever the playback speed is set to.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/app/OrvoAppBase.h"
#include "platform/Time.h"

namespace {

using namespace Orvo;

TEST(OverlaysTest, DemoTimeRefreshesOncePerSecondOfDemoTime) {
    struct Case {
        double speed;
        uint32_t drawnMsAgo;
        bool refreshed;
    } cases[] = {
        {1.0, 1500, true},   {1.0, 500, false},  {2.0, 600, true},  {2.0, 400, false},
        {0.0, 1, false},     {0.0, 100000, false}, {-1.5, 100000, false}, {NAN, 100000, false},
        {1e-12, 100000, false},  // one demo second is far beyond any wait the clock can tell
    };
    OrvoAppBase app;
    app.mPlayingDemo = true;
    for (const Case& c : cases) {
        app.mSpeedMultiplier = c.speed;
        const uint32_t drawnAt = win32::GetTickCount() - c.drawnMsAgo;
        app.mDemoTimeDrawnAt = drawnAt;
        app.DrawDemoTimeOverlay();
        EXPECT_EQ(app.mDemoTimeDrawnAt != drawnAt, c.refreshed) << c.speed << " " << c.drawnMsAgo;
    }
    app.mPlayingDemo = false;
}

}  // namespace
