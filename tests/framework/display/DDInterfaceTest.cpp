/*
 * Checks how DDInterface turns a DirectDraw pixel format into per-channel shifts, bit counts and
 * saturate tables. It also covers when CreateSurface succeeds, depending on whether a 16- or
 * 32-bit primary exists and which DirectDraw interface is set. Further tests check that a DDImage
 * adds itself to its display's image set and removes itself again, and how CopyBitmapToSurface
 * copies or stretches a GDI bitmap. Each test builds a TestDisplay, which sets a 64 x 48 desktop
 * of the chosen format, creates the primary through the display and passes the primary's format to
 * SetPixelFormat. The copy test builds its source with MakeBitmap, its target with MakeSurface,
 * and reads the result back with SurfaceRgb.
 */
#include <gtest/gtest.h>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "platform/Gdi.h"
#include "tests/framework/display/DisplayFixture.h"

namespace {

using namespace displaytest;
using Orvo::DDInterface;
using Orvo::gDisplayRGBOrder;

// Each case lists the expected shift and width of every channel. In 565, red sits above 6 green
// bits and 5 blue bits, so red's shift is 11 = 6 + 5 and green's is 5. The last case puts red in
// the low byte and blue at 16, and expects gDisplayRGBOrder to read false.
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
        // gDisplayRGBOrder is a global atomic, not a member, so each case reads whatever its own
        // TestDisplay's setup left there.
        EXPECT_EQ(gDisplayRGBOrder.load(), c.rgbOrder);
        // Entry i is min(i, m) up to the last entry, 2m.
        const int* tables[] = {d.mRedSaturateTable.get(), d.mGreenSaturateTable.get(), d.mBlueSaturateTable.get()};
        const int bits[] = {c.redBits, c.greenBits, c.blueBits};
        for (int channel = 0; channel < 3; ++channel) {
            // For 6 green bits the maximum is 63. Entries 62 and 63 pass through unchanged, and
            // entry 126, the largest sum of two full channels, clamps to 63.
            const int maximum = (1 << bits[channel]) - 1;
            EXPECT_EQ(tables[channel][maximum - 1], maximum - 1);
            EXPECT_EQ(tables[channel][maximum], maximum);
            EXPECT_EQ(tables[channel][2 * maximum], maximum);
        }
    }
}

// Spot values inside the clamped range. In 565 the green table caps at 63, so index 100 already
// saturates. In 8888 red caps at 255, and 510 is twice that, the last entry.
TEST(DDInterfaceTest, SaturateExamples) {
    TestDisplay sixteen(DirectDrawRgbFormat(16));
    EXPECT_EQ(sixteen.display.mGreenSaturateTable[100], 63);
    EXPECT_EQ(sixteen.display.mGreenSaturateTable[126], 63);
    TestDisplay thirtyTwo(DirectDrawRgbFormat(32));
    EXPECT_EQ(thirtyTwo.display.mRedSaturateTable[300], 255);
    EXPECT_EQ(thirtyTwo.display.mRedSaturateTable[510], 255);
}

// SetPixelFormat is applied to an existing 565 display with a 32-bit format whose blue mask is
// zero. Red moves to its 32-bit shift of 16, but the blue bit count keeps its 565 value of 5
// rather than becoming 0 or 8.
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
    // A 24-bit desktop leaves TestDisplay without a primary, because CreateSurface refuses the
    // primary with DDERR_INVALIDPIXELFORMAT.
    TestDisplay t(DirectDrawRgbFormat(24));
    EXPECT_EQ(t.display.mPrimarySurface, nullptr);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    // The output starts as a non-null dummy, so the check below shows that a failed CreateSurface
    // writes nullptr rather than leaving the output untouched.
    IDirectDrawSurface* surface = reinterpret_cast<IDirectDrawSurface*>(1);
    EXPECT_EQ(t.display.CreateSurface(&desc, &surface), DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(surface, nullptr);

    // A display without a primary makes no other surface either.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // Only inequality with DD_OK is checked here; the exact error for a surface without a primary
    // is not fixed by this test.
    EXPECT_NE(t.display.CreateSurface(&desc, &surface), DD_OK);
    EXPECT_EQ(surface, nullptr);
}

// The first pass creates through mDD7. The second releases mDD7 and nulls it, so CreateSurface has
// to go through mDD and still honour the DDSURFACEDESC2 fields. A green mask of 0x7E0 (bits 5 to
// 10) shows that in both passes the surface took the 565 primary's layout.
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

// A 32-bit GDI bitmap of the given pixels (0xRRGGBB, top row first), stored top-down or,
// as bitmaps usually are, bottom-up.
HBITMAP MakeBitmap(const std::vector<uint32_t>& pixels, int width, int height, bool bottomUp) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // Per the BITMAPINFOHEADER convention, a positive height makes the DIB bottom-up and a
    // negative one top-down.
    info.bmiHeader.biHeight = bottomUp ? height : -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* rows = static_cast<uint32_t*>(bits);
    for (int y = 0; y < height; ++y) {
        // Maps picture row y to its storage row; in a 2-row bottom-up bitmap, row 0 is stored as
        // row 1. Rows of 32-bit pixels are already DWORD-aligned, so width * y indexes them with
        // no padding.
        const int stored = bottomUp ? height - 1 - y : y;
        for (int x = 0; x < width; ++x) rows[stored * width + x] = pixels[size_t(y * width + x)];
    }
    return bitmap;
}

// The surface comes from the display's CreateSurface, so it takes the primary's pixel format. A
// failure is reported, and the null output is returned for the caller's ASSERT to catch.
IDirectDrawSurface* MakeSurface(DDInterface& display, int width, int height) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface* surface = nullptr;
    EXPECT_EQ(display.CreateSurface(&desc, &surface), DD_OK);
    return surface;
}

// Every pixel of the surface as 0xRRGGBB, top row first.
std::vector<uint32_t> SurfaceRgb(IDirectDrawSurface* surface) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
    const Fields maximum = Maximum(format);
    std::vector<uint32_t> rgb;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        for (DWORD x = 0; x < desc.dwWidth; ++x) {
            uint32_t raw = 0;
            // Bytes per pixel is the bit count divided by 8. The pixel is copied into the low
            // bytes of a zeroed word before its fields are extracted with the format's masks.
            std::memcpy(&raw, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * (format.dwRGBBitCount / 8),
                        format.dwRGBBitCount / 8);
            const Fields f = FieldsOf(raw, format);
            // Each field is scaled to 0..255 by value * 255 / max, so 565 fields of 31, 63 and 31
            // become 0xFFFFFF and zero stays zero. This lets the 16- and 32-bit cases share the
            // same expected colours.
            rgb.push_back(f.red * 255 / maximum.red << 16 | f.green * 255 / maximum.green << 8 |
                          f.blue * 255 / maximum.blue);
        }
    }
    surface->Unlock(nullptr);
    return rgb;
}

TEST(DDInterfaceTest, CopyBitmapToSurfaceCopiesOrStretchesOntoTheWholeSurface) {
    constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;
    // 3 x 2: the top row R G B, the bottom row W K R.
    const std::vector<uint32_t> picture = {R, G, B, W, K, R};
    // Cases with width and height 0 expect the whole 3 x 2 bitmap. "part of the bitmap" takes the
    // 2 x 1 block at (1,1), the bottom row's K R. "stretched twice" widens the top row to 6 x 2,
    // doubling each pixel and repeating the row. "shrunk" squeezes the 2 x 2 block at (1,0) into
    // one pixel and expects G, that block's top-left.
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        bool bottomUp;
        int surfaceWidth, surfaceHeight;
        int xSrc, ySrc, width, height;
        std::vector<uint32_t> want;
    } cases[] = {
        {"whole bitmap", DirectDrawRgbFormat(32), false, 3, 2, 0, 0, 0, 0, {R, G, B, W, K, R}},
        {"bottom-up bitmap", DirectDrawRgbFormat(32), true, 3, 2, 0, 0, 0, 0, {R, G, B, W, K, R}},
        {"16-bit surface", DirectDrawRgbFormat(16), false, 3, 2, 0, 0, 0, 0, {R, G, B, W, K, R}},
        {"part of the bitmap", DirectDrawRgbFormat(32), false, 2, 1, 1, 1, 2, 1, {K, R}},
        {"stretched twice", DirectDrawRgbFormat(32), false, 6, 2, 0, 0, 3, 1, {R, R, G, G, B, B, R, R, G, G, B, B}},
        {"shrunk", DirectDrawRgbFormat(32), false, 1, 1, 1, 0, 2, 2, {G}},
    };
    for (const Case& c : cases) {
        TestDisplay t(c.format);
        HBITMAP bitmap = MakeBitmap(picture, 3, 2, c.bottomUp);
        ASSERT_NE(bitmap, nullptr);
        IDirectDrawSurface* surface = MakeSurface(t.display, c.surfaceWidth, c.surfaceHeight);
        ASSERT_NE(surface, nullptr);
        EXPECT_TRUE(t.display.CopyBitmapToSurface(surface, bitmap, c.xSrc, c.ySrc, c.width, c.height)) << c.name;
        EXPECT_EQ(SurfaceRgb(surface), c.want) << c.name;
        // The surface is usable again afterwards: its context was given back.
        HDC dc = nullptr;
        EXPECT_EQ(surface->GetDC(&dc), DD_OK) << c.name;
        EXPECT_EQ(surface->ReleaseDC(dc), DD_OK) << c.name;
        // A null surface or a null bitmap must make the call return false. These checks reuse the
        // live objects from the successful copy above.
        EXPECT_FALSE(t.display.CopyBitmapToSurface(nullptr, bitmap, 0, 0, 0, 0));
        EXPECT_FALSE(t.display.CopyBitmapToSurface(surface, nullptr, 0, 0, 0, 0));
        surface->Release();
        DeleteObject(bitmap);
    }
}

}  // namespace
