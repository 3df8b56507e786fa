#include <gtest/gtest.h>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "tests/framework/display/DisplayFixture.h"

namespace {

using namespace displaytest;
using Orvo::DDInterface;
using Orvo::gDisplayRGBOrder;

TEST(DDInterfaceTest, PixelLayoutAndSaturateTables) {
    struct Case {
        DDPIXELFORMAT format;
        int redShift, greenShift, blueShift;
        int redBits, greenBits, blueBits;
        bool rgbOrder;
    } cases[] = {
        {DirectDrawRgbFormat(16), 11, 5, 0, 5, 6, 5, true},
        {DirectDrawRgbFormat(16, false, true), 10, 5, 0, 5, 5, 5, true},
        {DirectDrawRgbFormat(32), 16, 8, 0, 8, 8, 8, true},
        {DirectDrawRgbFormat(32, true), 0, 8, 16, 8, 8, 8, false},
    };
    for (const Case& c : cases) {
        TestDisplay t(c.format);
        const DDInterface& d = t.display;
        EXPECT_EQ(d.mBitsPerPixel, c.format.dwRGBBitCount);
        EXPECT_EQ(d.mRedShift, c.redShift);
        EXPECT_EQ(d.mGreenShift, c.greenShift);
        EXPECT_EQ(d.mBlueShift, c.blueShift);
        EXPECT_EQ(d.mRedBitCount, c.redBits);
        EXPECT_EQ(d.mGreenBitCount, c.greenBits);
        EXPECT_EQ(d.mBlueBitCount, c.blueBits);
        EXPECT_EQ(gDisplayRGBOrder.load(), c.rgbOrder);
        // Entry i is min(i, m) up to the last entry, 2m.
        const int* tables[] = {d.mRedSaturateTable.get(), d.mGreenSaturateTable.get(), d.mBlueSaturateTable.get()};
        const int bits[] = {c.redBits, c.greenBits, c.blueBits};
        for (int channel = 0; channel < 3; ++channel) {
            const int maximum = (1 << bits[channel]) - 1;
            EXPECT_EQ(tables[channel][maximum - 1], maximum - 1);
            EXPECT_EQ(tables[channel][maximum], maximum);
            EXPECT_EQ(tables[channel][2 * maximum], maximum);
        }
    }
}

TEST(DDInterfaceTest, SaturateExamples) {
    TestDisplay sixteen(DirectDrawRgbFormat(16));
    EXPECT_EQ(sixteen.display.mGreenSaturateTable[100], 63);
    EXPECT_EQ(sixteen.display.mGreenSaturateTable[126], 63);
    TestDisplay thirtyTwo(DirectDrawRgbFormat(32));
    EXPECT_EQ(thirtyTwo.display.mRedSaturateTable[300], 255);
    EXPECT_EQ(thirtyTwo.display.mRedSaturateTable[510], 255);
}

TEST(DDInterfaceTest, ZeroMaskKeepsTheChannel) {
    TestDisplay t(DirectDrawRgbFormat(16));
    DDPIXELFORMAT noBlue = DirectDrawRgbFormat(32);
    noBlue.dwBBitMask = 0;
    t.display.SetPixelFormat(noBlue);
    EXPECT_EQ(t.display.mRedShift, 16);
    EXPECT_EQ(t.display.mBlueShift, 0);
    EXPECT_EQ(t.display.mBlueBitCount, 5);
}

TEST(DDInterfaceTest, SurfacesNeedASixteenOrThirtyTwoBitPrimary) {
    TestDisplay t(DirectDrawRgbFormat(24));
    EXPECT_EQ(t.display.mPrimarySurface, nullptr);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* surface = reinterpret_cast<IDirectDrawSurface*>(1);
    EXPECT_EQ(t.display.CreateSurface(&desc, &surface), DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(surface, nullptr);

    // A display without a primary makes no other surface either.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    EXPECT_NE(t.display.CreateSurface(&desc, &surface), DD_OK);
    EXPECT_EQ(surface, nullptr);
}

TEST(DDInterfaceTest, CreateSurfaceWorksThroughEitherInterface) {
    TestDisplay t(DirectDrawRgbFormat(16));
    for (bool seventh : {true, false}) {
        if (!seventh) {
            t.display.mDD7->Release();
            t.display.mDD7 = nullptr;
        }
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = 5;
        desc.dwHeight = 3;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface* surface = nullptr;
        ASSERT_EQ(t.display.CreateSurface(&desc, &surface), DD_OK);
        DDSURFACEDESC made{};
        made.dwSize = sizeof(made);
        surface->GetSurfaceDesc(&made);
        EXPECT_EQ(made.dwWidth, 5u);
        EXPECT_EQ(made.ddpfPixelFormat.dwGBitMask, 0x7E0u);
        surface->Release();
    }
}

TEST(DDInterfaceTest, ImagesRegisterWithTheirDisplay) {
    TestDisplay t(DirectDrawRgbFormat(32));
    {
        Orvo::DDImage image(&t.display);
        EXPECT_EQ(t.display.mDDImageSet.count(&image), 1u);
    }
    EXPECT_TRUE(t.display.mDDImageSet.empty());
}

}  // namespace
