// A drawing context knows at construction whether its destination is the surface
// Direct3D draws into: transformed draws at float positions then take the matrix path.
#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "tests/framework/display/DisplayFixture.h"

using namespace displaytest;

TEST(GraphicsTargetTest, DestinationIs3DOnlyForTheDrawSurface) {
    TestDisplay t(DirectDrawRgbFormat(32));
    auto screen = t.Screen(4, 4);
    auto other = t.Screen(4, 4);
    t.display.mIs3D = true;
    t.display.mDrawSurface = screen->mSurface;
    const Orvo::Graphics onTarget(screen.get());
    EXPECT_TRUE(onTarget.mDestIs3D);
    EXPECT_TRUE(Orvo::Graphics(onTarget).mDestIs3D);  // copies keep it
    EXPECT_FALSE(Orvo::Graphics(other.get()).mDestIs3D);
    EXPECT_FALSE(Orvo::Graphics().mDestIs3D);  // the null destination
    t.display.mIs3D = false;
    EXPECT_FALSE(Orvo::Graphics(screen.get()).mDestIs3D);
    t.display.mDrawSurface = nullptr;
}
