// D3DInterfaceTest.cpp - the device set-up's limits and formats, the scene and its states,
// the filter cache, the error protocol and the primitives as a recording device sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "D3DTestHost.h"
#include "FakeD3DDevice.h"
#include "PaintingD3DDevice.h"
#include "framework/display/D3DInterface.h"
#include "framework/graphics/AffineTransform.h"
#include "framework/graphics/MemoryImage.h"

namespace {

using namespace displaytest;
using namespace Orvo;

// An interface whose device is the recording fake, set up by InitDevice.
struct Rig {
    D3DTestHost host;
    FakeD3DDevice device;
    // Each fake takes the address of the member declared just above it, so members must keep this
    // declaration order.
    FakeDirect3D direct3D{&device};
    FakeDirectDraw7 dd{&direct3D};
    D3DInterface d3d;

    // Points the host and the interface at the fake chain before InitDevice, which reads caps and
    // formats through it and writes the global limits.
    bool Init() {
        gD3DErrorString.clear();  // other suites in this program leave a failed call's text
        host.d3d = &d3d;
        d3d.mDD7 = &dd;
        return d3d.InitDevice();
    }
    // Undoes what InitDevice left in globals, resetting the limits to the no-limits defaults, so
    // the next Rig in a loop starts from the same state.
    ~Rig() {
        d3d.ReleaseAll();
        RoomyLimits::Set(64, 64, 64, 64, 1, 0);
        gD3DErrorString.clear();
    }
};

// Zero limits fall back to 64 square with aspect 1. Reported maxima cap at 1024, so 2048 and 1025
// both become 1024 while 1023 stays. A zero minimum becomes 1, and a zero aspect becomes 65536
// once the maxima are reported.
TEST(D3DInterfaceTest, ClampsTheDevicesTextureLimits) {
    struct Case {
        const char* what;
        DWORD minW, minH, maxW, maxH, aspect;
        int wantMinW, wantMinH, wantMaxW, wantMaxH, wantAspect;
    } cases[] = {
        {"no limits reported", 0, 0, 0, 0, 0, 64, 64, 64, 64, 1},
        {"large device", 0, 0, 2048, 2048, 0, 1, 1, 1024, 1024, 65536},
        {"exact limits kept", 2, 4, 1024, 512, 8, 2, 4, 1024, 512, 8},
        {"one below the cap", 1, 1, 1023, 1025, 1, 1, 1, 1023, 1024, 1},
    };
    // A fresh Rig is built for each case because InitDevice writes globals that only the
    // destructor resets.
    for (const Case& c : cases) {
        Rig rig;
        rig.device.caps.dwMinTextureWidth = c.minW;
        rig.device.caps.dwMinTextureHeight = c.minH;
        rig.device.caps.dwMaxTextureWidth = c.maxW;
        rig.device.caps.dwMaxTextureHeight = c.maxH;
        rig.device.caps.dwMaxTextureAspectRatio = c.aspect;
        ASSERT_TRUE(rig.Init()) << c.what;
        EXPECT_EQ(gMinTextureWidth, c.wantMinW) << c.what;
        EXPECT_EQ(gMinTextureHeight, c.wantMinH) << c.what;
        EXPECT_EQ(gMaxTextureWidth, c.wantMaxW) << c.what;
        EXPECT_EQ(gMaxTextureHeight, c.wantMaxH) << c.what;
        EXPECT_EQ(gMaxTextureAspectRatio, c.wantAspect) << c.what;
    }
}

// PALETTE8 survives only when the triangle texture caps include an alpha palette. The other two
// formats are kept either way.
TEST(D3DInterfaceTest, CollectsFormatsAndDropsPaletteWithoutAlphaPalette) {
    struct Case {
        DWORD textureCaps;
        int want;
    } cases[] = {{0, PIXELFORMAT_A8R8G8B8 | PIXELFORMAT_R5G6B5},
                 {D3DPTEXTURECAPS_ALPHAPALETTE, PIXELFORMAT_A8R8G8B8 | PIXELFORMAT_R5G6B5 | PIXELFORMAT_PALETTE8}};
    for (const Case& c : cases) {
        Rig rig;
        rig.device.formats = {PIXELFORMAT_A8R8G8B8, PIXELFORMAT_R5G6B5, PIXELFORMAT_PALETTE8};
        rig.device.caps.dpcTriCaps.dwTextureCaps = c.textureCaps;
        ASSERT_TRUE(rig.Init());
        EXPECT_EQ(gSupportedPixelFormats, c.want) << c.textureCaps;
        // The target starts opaque black.
        const std::vector<DeviceCall> clears = rig.device.Named("Clear");
        // InitDevice issues exactly one Clear, and its colour argument is the second recorded
        // value.
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0].second, 0xFF000000u);
    }
}

// Each format's fill reads back as the same format. Matching needs the flags and every mask to
// agree, so dropping the alpha flag or adding an alpha mask gives UNKNOWN.
TEST(D3DInterfaceTest, MatchesPixelFormatsExactly) {
    DDPIXELFORMAT format;
    for (PixelFormat each : {PIXELFORMAT_A8R8G8B8, PIXELFORMAT_A4R4G4B4, PIXELFORMAT_R5G6B5, PIXELFORMAT_PALETTE8}) {
        FillDDPixelFormat(each, &format);
        EXPECT_EQ(format.dwSize, 32u);
        EXPECT_EQ(GetDDPixelFormatType(&format), each);
    }
    FillDDPixelFormat(PIXELFORMAT_A8R8G8B8, &format);
    format.dwFlags = DDPF_RGB;  // the 8888 masks without the alpha flag
    EXPECT_EQ(GetDDPixelFormatType(&format), PIXELFORMAT_UNKNOWN);
    FillDDPixelFormat(PIXELFORMAT_R5G6B5, &format);
    format.dwRGBAlphaBitMask = 0x8000;
    EXPECT_EQ(GetDDPixelFormatType(&format), PIXELFORMAT_UNKNOWN);
    // A value that is none of the four formats still gets dwSize 32 but no flags.
    FillDDPixelFormat(PixelFormat(16), &format);
    EXPECT_EQ(format.dwSize, 32u);
    EXPECT_EQ(format.dwFlags, 0u);
}

TEST(D3DInterfaceTest, OpensOneScenePerFrameWithItsFifteenStates) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    // Clearing the log keeps InitDevice's calls out of the counts that follow.
    rig.device.calls.clear();
    ASSERT_TRUE(rig.d3d.OpenScene());
    ASSERT_TRUE(rig.d3d.OpenScene());
    const std::vector<DeviceCall>& calls = rig.device.calls;
    // The second OpenScene in the same frame sends nothing, so the 17 calls are one
    // SetRenderTarget, one BeginScene and fifteen states.
    ASSERT_EQ(calls.size(), 17u);
    EXPECT_EQ(calls[0].name, "SetRenderTarget");
    EXPECT_EQ(calls[1].name, "BeginScene");
    struct State {
        const char* call;
        DWORD state, value;
    } states[] = {
        {"SetRenderState", D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {"SetRenderState", D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
        {"SetRenderState", D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {"SetRenderState", D3DRENDERSTATE_LIGHTING, 0},
        {"SetTextureStageState", D3DTSS_MINFILTER, 1},
        {"SetTextureStageState", D3DTSS_MAGFILTER, 1},
        {"SetTextureStageState", D3DTSS_MIPFILTER, 1},
        {"SetTextureStageState", D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {"SetTextureStageState", D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
        {"SetTextureStageState", D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
        {"SetRenderState", D3DRENDERSTATE_DITHERENABLE, 0},
        {"SetRenderState", D3DRENDERSTATE_SPECULARENABLE, 0},
        {"SetRenderState", D3DRENDERSTATE_ZWRITEENABLE, 0},
        {"SetRenderState", D3DRENDERSTATE_ZENABLE, 0},
        {"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
    };
    // Texture-stage calls carry the stage first, so their state and value sit one argument later
    // than a render state's.
    for (size_t i = 0; i < 15; ++i) {
        const DeviceCall& call = calls[i + 2];
        EXPECT_EQ(call.name, states[i].call) << i;
        const bool stage = call.name == "SetTextureStageState";
        EXPECT_EQ(stage ? call.second : call.first, states[i].state) << i;
        EXPECT_EQ(stage ? call.third : call.second, states[i].value) << i;
    }
    rig.d3d.CloseScene();
    EXPECT_EQ(rig.device.calls.back().name, "EndScene");
    rig.device.calls.clear();
    // After CloseScene, the next OpenScene repeats SetRenderTarget, BeginScene and all fifteen
    // states.
    ASSERT_TRUE(rig.d3d.OpenScene());
    EXPECT_EQ(rig.device.calls.size(), 17u);  // a new frame sets every state again
}

// While the host is minimised, OpenScene fails and drawing reaches no device call.
TEST(D3DInterfaceTest, MinimisedOrLostTargetOpensNoScene) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    rig.device.calls.clear();
    rig.host.minimized = true;
    EXPECT_FALSE(rig.d3d.OpenScene());
    rig.d3d.FillRect(Rect(0, 0, 4, 4), Color(255, 0, 0), 0);
    EXPECT_TRUE(rig.device.calls.empty());
    rig.host.minimized = false;
    // A lost render target fails OpenScene and sets gD3DFailed. Once the target is back, a
    // successful open clears gD3DFailed again.
    rig.device.failures["SetRenderTarget"] = DDERR_SURFACELOST;
    EXPECT_FALSE(rig.d3d.OpenScene());
    EXPECT_TRUE(gD3DFailed);
    EXPECT_TRUE(gD3DErrorString.empty());  // a lost target is not a failed call
    rig.device.failures.clear();
    EXPECT_TRUE(rig.d3d.OpenScene());
    EXPECT_FALSE(gD3DFailed);
}

// The filter mode is cached. OpenScene leaves it off, so asking for false sends nothing. The first
// true sends three stage states with value 2, and the repeated true sends none.
TEST(D3DInterfaceTest, LinearFilterSetsItsStatesOnlyOnAChange) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    ASSERT_TRUE(rig.d3d.OpenScene());
    rig.device.calls.clear();
    D3DInterface::SetLinearFilter(&rig.device, false);
    EXPECT_TRUE(rig.device.calls.empty());
    D3DInterface::SetLinearFilter(&rig.device, true);
    D3DInterface::SetLinearFilter(&rig.device, true);
    ASSERT_EQ(rig.device.calls.size(), 3u);
    for (const DeviceCall& call : rig.device.calls) EXPECT_EQ(call.third, 2u);
    // Each failing SetTextureStageState is recorded through CheckDXResult, yet all three states
    // are still sent, which takes the log from 3 calls to 6.
    rig.device.failures["SetTextureStageState"] = DDERR_SURFACELOST;
    D3DInterface::SetLinearFilter(&rig.device, false);
    EXPECT_EQ(rig.device.calls.size(), 6u);  // a failure is recorded and the next state still set
    EXPECT_EQ(gD3DErrorString, "SetTextureStageState Point: DDERR_SURFACELOST");
}

// CheckDXResult returns true only for a failure. It then stores the caller's text, a colon and the
// error's name in gD3DErrorString, and writes the same text to the host under Test3D\RuntimeError.
TEST(D3DInterfaceTest, CheckDXResultRecordsTheTextInTheRegistry) {
    D3DTestHost host;
    EXPECT_FALSE(D3DInterface::CheckDXResult(DD_OK, "ignored"));
    EXPECT_TRUE(gD3DErrorString.empty());
    EXPECT_TRUE(D3DInterface::CheckDXResult(DDERR_SURFACELOST, ""));
    EXPECT_EQ(gD3DErrorString, ": DDERR_SURFACELOST");
    EXPECT_EQ(host.written["Test3D\\RuntimeError"], ": DDERR_SURFACELOST");
    // The error string is global, so it is cleared for later suites.
    gD3DErrorString.clear();
}

// Returns only the draw calls, in the order they were sent.
std::vector<DeviceCall> Draws(const FakeD3DDevice& device) { return device.Named("DrawPrimitive"); }

// A 300-wide image is split into a 256-wide piece and a 44-wide remainder held in a 64-wide
// texture, so the second strip's u ends at 44/64. The height of 200 sits in a 256-tall texture, so
// v ends at 200/256. Colour (255,255,255,128) arrives as 0x80FFFFFF.
TEST(D3DInterfaceTest, BlitsA300x200ImageAsTwoStrips) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    MemoryImage image(&rig.host);
    image.Create(300, 200);
    image.BitsChanged();
    rig.d3d.Blit(&image, 10, 20, Rect(0, 0, 300, 200), Color(255, 255, 255, 128), 0, false);
    const std::vector<DeviceCall> draws = Draws(rig.device);
    ASSERT_EQ(draws.size(), 2u);
    struct Corner {
        float x, y, u, v;
    };
    // Each corner sits half a pixel up-left of its integer position: x 10 becomes 9.5 and 10 + 256
    // becomes 265.5. The order is top-left, bottom-left, top-right, bottom-right, as a triangle
    // strip needs.
    const Corner want[2][4] = {
        {{9.5f, 19.5f, 0, 0}, {9.5f, 219.5f, 0, 200 / 256.0f}, {265.5f, 19.5f, 1, 0}, {265.5f, 219.5f, 1, 200 / 256.0f}},
        {{265.5f, 19.5f, 0, 0}, {265.5f, 219.5f, 0, 200 / 256.0f}, {309.5f, 19.5f, 44 / 64.0f, 0},
         {309.5f, 219.5f, 44 / 64.0f, 200 / 256.0f}},
    };
    for (int strip = 0; strip < 2; ++strip) {
        EXPECT_EQ(draws[size_t(strip)].first, DWORD(D3DPT_TRIANGLESTRIP));
        ASSERT_EQ(draws[size_t(strip)].vertices.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            const D3DTLVERTEX& v = draws[size_t(strip)].vertices[size_t(k)];
            EXPECT_FLOAT_EQ(v.sx, want[strip][k].x) << strip << "/" << k;
            EXPECT_FLOAT_EQ(v.sy, want[strip][k].y) << strip << "/" << k;
            EXPECT_FLOAT_EQ(v.tu, want[strip][k].u) << strip << "/" << k;
            EXPECT_FLOAT_EQ(v.tv, want[strip][k].v) << strip << "/" << k;
            EXPECT_EQ(v.color, 0x80FFFFFFu);
            EXPECT_EQ(v.sz, 0.0f);
            EXPECT_EQ(v.rhw, 1.0f);
        }
    }
    const std::vector<DeviceCall> textures = rig.device.Named("SetTexture");
    // The last texture bound is the second piece's, and the image stays registered in mImageSet
    // until DropImageTextures frees mTextureData and removes it.
    EXPECT_EQ(textures.back().texture, image.mTextureData->mTextures[1].mTexture);
    EXPECT_EQ(rig.d3d.mImageSet.count(&image), 1u);
    rig.d3d.DropImageTextures(&image);
    EXPECT_EQ(image.mTextureData, nullptr);
    EXPECT_TRUE(rig.d3d.mImageSet.empty());
}

// An image never created has no size, so PrepareImageTextures fails, mTextureData stays null and a
// blit sends no draw.
TEST(D3DInterfaceTest, ZeroSizeImageHasNoTexturesAndDrawsNothing) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    MemoryImage image(&rig.host);
    EXPECT_FALSE(rig.d3d.PrepareImageTextures(&image));
    EXPECT_EQ(image.mTextureData, nullptr);
    rig.d3d.Blit(&image, 0, 0, Rect(0, 0, 0, 0), Color::White, 0, false);
    EXPECT_TRUE(Draws(rig.device).empty());
}

TEST(D3DInterfaceTest, ReadBackRefusesAStaleGrid) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    MemoryImage image(&rig.host);
    image.Create(4, 4);
    image.GetBits()[0] = 0xFF123456;
    image.BitsChanged();
    // ReadBackTextures copies texture contents into the pixels only while the textures match them.
    ASSERT_TRUE(rig.d3d.PrepareImageTextures(&image));
    EXPECT_TRUE(rig.d3d.ReadBackTextures(&image));
    // Another BitsChanged marks the textures stale, so the read-back refuses. An image with no
    // textures refuses as well.
    image.BitsChanged();
    EXPECT_FALSE(rig.d3d.ReadBackTextures(&image));
    MemoryImage bare(&rig.host);
    EXPECT_FALSE(rig.d3d.ReadBackTextures(&bare));
}

// An interface on a device that paints into a 32-bit memory target.
struct PaintingRig {
    D3DTestHost host;
    PaintingD3DDevice device;
    // targetOut hands the render target that Direct3D creates to the painting device, so draws
    // land in device.target.
    FakeDirect3D direct3D{&device};
    FakeDirectDraw7 dd{&direct3D};
    D3DInterface d3d;

    bool Init() {
        gD3DErrorString.clear();
        host.d3d = &d3d;
        host.is3D = true;
        direct3D.targetOut = &device.target;
        d3d.mDD7 = &dd;
        // Describes an 8 by 8, 32-bit offscreen surface usable as a 3D target. It must exist
        // before InitDevice runs.
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = desc.dwHeight = 8;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        desc.ddpfPixelFormat = DirectDrawRgbFormat(32);
        if (dd.CreateSurface(&desc, &d3d.mDDSDrawSurface, nullptr) != DD_OK) return false;
        return d3d.InitDevice();
    }
    std::vector<uint32_t> Target() {
        std::vector<uint32_t> pixels;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        // The surface is locked read-only and walked through lPitch, since rows may be longer than
        // the width. Each pixel's top byte is masked off so only RGB is compared.
        if (d3d.mDDSDrawSurface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) return pixels;
        for (DWORD y = 0; y < desc.dwHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch);
            for (DWORD x = 0; x < desc.dwWidth; ++x) pixels.push_back(row[x] & 0xFFFFFF);
        }
        d3d.mDDSDrawSurface->Unlock(nullptr);
        return pixels;
    }
    ~PaintingRig() {
        d3d.ReleaseAll();
        RoomyLimits::Set(64, 64, 64, 64, 1, 0);
        gD3DErrorString.clear();
    }
};

// Each pixel gets a distinct opaque colour from i * 0x0B0D11 + 0x030507, so any misplaced or
// altered pixel shows up.
TEST(D3DInterfaceTest, PurgedImageKeepsItsPixelsInItsTexturesAndAcrossAReinitialisation) {
    PaintingRig rig;
    ASSERT_TRUE(rig.Init());
    MemoryImage image(&rig.host);
    image.Create(4, 4);
    std::vector<uint32_t> picture;
    for (uint32_t i = 0; i < 16; ++i) picture.push_back(0xFF000000 | (i * 0x0B0D11 + 0x030507));
    std::copy(picture.begin(), picture.end(), image.GetBits());
    image.BitsChanged();
    image.PurgeBits();  // as "nobits" asks: in 3D the pixels go once textures hold them
    // With no textures yet, PurgeBits keeps the pixels. The upload during the blit is what frees
    // them.
    ASSERT_NE(image.mBits, nullptr);

    rig.d3d.Blit(&image, 2, 3, Rect(0, 0, 4, 4), Color::White, 0, false);
    rig.d3d.CloseScene();
    ASSERT_EQ(image.mBits, nullptr) << "the upload purges the pixels";
    const std::vector<uint32_t> drawn = rig.Target();
    ASSERT_EQ(drawn.size(), 64u);
    // Drawn at (2,3) on the 8-wide target, pixel (x,y) lands at index (y + 3) * 8 + x + 2.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(drawn[size_t((y + 3) * 8 + x + 2)], picture[size_t(y * 4 + x)] & 0xFFFFFF);
    }

    // The textures are read back for the pixels, exactly: an opaque picture on a 32-bit
    // target is not cut to 5-6-5.
    EXPECT_EQ(std::vector<uint32_t>(image.GetBits(), image.GetBits() + 16), picture);
    image.PurgeBits();
    ASSERT_EQ(image.mBits, nullptr);

    // A new display: the textures go, the pixels come back from them first.
    rig.d3d.ReleaseAll();
    // ReleaseAll reads the textures back into pixels before dropping them. The purged image then
    // survives the new device and draws identically.
    EXPECT_EQ(image.mTextureData, nullptr);
    ASSERT_NE(image.mBits, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(image.mBits, image.mBits + 16), picture);
    ASSERT_TRUE(rig.Init());
    rig.d3d.Blit(&image, 2, 3, Rect(0, 0, 4, 4), Color::White, 0, false);
    rig.d3d.CloseScene();
    EXPECT_EQ(rig.Target(), drawn);
    EXPECT_EQ(std::vector<uint32_t>(image.GetBits(), image.GetBits() + 16), picture);
}

// The quad rotated by 0.3 about (8,8) is sent whole as a strip when it lies inside the clip, cut
// into a fan when a corner falls outside, and dropped when it lies wholly outside. Every vertex
// sent must lie within the clip's x range.
TEST(D3DInterfaceTest, RotatedQuadWithACornerOutsideBecomesAClippedFan) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    MemoryImage image(&rig.host);
    image.Create(16, 16);
    image.BitsChanged();
    struct Case {
        const char* what;
        float x, y;
        D3DPRIMITIVETYPE want;  // 0: nothing drawn
    } cases[] = {
        {"inside", 20, 20, D3DPT_TRIANGLESTRIP},
        {"one corner out", 2, 20, D3DPT_TRIANGLEFAN},
        {"wholly out", 200, 200, D3DPRIMITIVETYPE(0)},
    };
    const Rect clip(0, 0, 64, 64);
    for (const Case& c : cases) {
        rig.device.calls.clear();
        rig.d3d.BlitRotated(&image, c.x, c.y, &clip, Color::White, 0, 0.3, 8, 8, Rect(0, 0, 16, 16));
        const std::vector<DeviceCall> draws = Draws(rig.device);
        if (c.want == 0) {
            EXPECT_TRUE(draws.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(draws.size(), 1u) << c.what;
        EXPECT_EQ(draws[0].first, DWORD(c.want)) << c.what;
        for (const D3DTLVERTEX& v : draws[0].vertices) {
            EXPECT_GE(v.sx, 0.0f) << c.what;
            EXPECT_LT(v.sx, 64.0f) << c.what;
        }
    }
}

TEST(D3DInterfaceTest, MirroredStretchAndCentredMatrixPlaceTheirCorners) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    MemoryImage image(&rig.host);
    image.Create(10, 10);
    image.BitsChanged();
    // The stretch mirrors horizontally into a 20-wide destination at x 100, so source x 0 maps to
    // 120.
    rig.d3d.BlitStretched(&image, Rect(100, 0, 20, 10), Rect(0, 0, 10, 10), nullptr, Color::White, 0, false, true);
    std::vector<DeviceCall> draws = Draws(rig.device);
    ASSERT_EQ(draws.size(), 1u);
    // Source x 0 lands at dest x 120, source x 10 at 100 (each moved by -0.5).
    EXPECT_FLOAT_EQ(draws[0].vertices[0].sx, 119.5f);
    EXPECT_FLOAT_EQ(draws[0].vertices[2].sx, 99.5f);

    rig.device.calls.clear();
    OrvoMatrix3 identity;
    identity.SetIdentity();
    // With an identity matrix centred on (50,50), the 10 by 10 image spans 45 to 55, and these
    // corners carry no half-pixel shift.
    rig.d3d.BlitTransformed(&image, nullptr, Color::White, 0, Rect(0, 0, 10, 10), identity, false, 50, 50, true);
    draws = Draws(rig.device);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].sx, 45.0f);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].sy, 45.0f);
    EXPECT_FLOAT_EQ(draws[0].vertices[3].sx, 55.0f);
    EXPECT_FLOAT_EQ(draws[0].vertices[3].sy, 55.0f);
}

// A 252-vertex strip holds 250 triangles, and strip triangle k is vertices k, k+1, k+2. They are
// sent as lists of up to 100 triangles (300 vertices), so the counts are 300, 300 and 150. A
// vertex colour of 0 takes the call's colour, which is why vertex 0 is 0xFFFF0000.
TEST(D3DInterfaceTest, SendsOnePieceTrianglesInListsOfAHundred) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    MemoryImage image(&rig.host);
    image.Create(32, 32);
    image.BitsChanged();
    std::vector<TriangleVertex> strip(252);
    // x alternates between 0 and 10 while y rises every two vertices, making a zigzag strip.
    for (size_t i = 0; i < strip.size(); ++i) {
        strip[i] = TriangleVertex(float(i % 2) * 10, float(i / 2), float(i % 2), 0.5f, i == 3 ? 0xFF00FF00u : 0u);
    }
    rig.d3d.DrawTriangleStripTex(strip.data(), 250, Color(255, 0, 0), 0, &image, 0, 0, false);
    const std::vector<DeviceCall> draws = Draws(rig.device);
    ASSERT_EQ(draws.size(), 3u);
    const DWORD counts[3] = {300, 300, 150};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[size_t(i)].first, DWORD(D3DPT_TRIANGLELIST));
        EXPECT_EQ(draws[size_t(i)].second, counts[i]);
    }
    // Triangle 0 is vertices 0, 1, 2; triangle 1 is 1, 2, 3 (the coloured one).
    EXPECT_EQ(draws[0].vertices[0].color, 0xFFFF0000u);
    EXPECT_EQ(draws[0].vertices[5].color, 0xFF00FF00u);
}

TEST(D3DInterfaceTest, TriangleAcrossTwoPieceColumnsIsTwoFans) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    // Capping textures at 64 makes the 128-wide image two piece columns, each holding u 0 to 0.5
    // or 0.5 to 1.
    RoomyLimits::Set(1, 1, 64, 64, 65536, gSupportedPixelFormats);
    MemoryImage image(&rig.host);
    image.Create(128, 64);
    image.BitsChanged();
    const TriangleVertex triangle[1][3] = {
        {TriangleVertex(0, 0, 0.25f, 0.1f), TriangleVertex(100, 0, 0.75f, 0.1f), TriangleVertex(50, 50, 0.5f, 0.9f)}};
    // The triangle's u runs from 0.25 to 0.75 and so crosses the column seam. It is cut into one
    // fan per column, with u rescaled into that piece's 0 to 1.
    rig.d3d.DrawTrianglesTex(triangle, 1, Color::White, 0, &image, 0, 0, false);
    const std::vector<DeviceCall> draws = Draws(rig.device);
    ASSERT_EQ(draws.size(), 2u);
    for (const DeviceCall& draw : draws) {
        EXPECT_EQ(draw.first, DWORD(D3DPT_TRIANGLEFAN));
        for (const D3DTLVERTEX& v : draw.vertices) {
            EXPECT_GE(v.tu, 0.0f);
            EXPECT_LE(v.tu, 1.0f);
        }
    }
}

TEST(D3DInterfaceTest, UntexturedPrimitivesSendTheirVertices) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    // The line strip gets a third vertex half a pixel past the end, at (10.5,0.5).
    rig.d3d.DrawLine(0, 0, 10, 0, Color(0, 0, 255), 0);
    rig.d3d.FillRect(Rect(2, 3, 4, 5), Color(0, 255, 0), 1);
    const Point square[4] = {Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10)};
    // Two points make no polygon and send no draw. The four-point call is offset by (5,6), so
    // corner (10,10) lands at (15,16).
    rig.d3d.FillPolygon(square, 2, nullptr, Color::White, 0, 0, 0);
    rig.d3d.FillPolygon(square, 4, nullptr, Color::White, 0, 5, 6);
    const std::vector<DeviceCall> draws = Draws(rig.device);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].first, DWORD(D3DPT_LINESTRIP));
    const float line[3][2] = {{0, 0}, {10, 0}, {10.5f, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[0].vertices[size_t(i)].sx, line[i][0]);
        EXPECT_EQ(draws[0].vertices[size_t(i)].sy, line[i][1]);
    }
    // FillRect moves its corners by -0.5: (2,3) with size 4 by 5 spans 1.5,2.5 to 5.5,7.5. Drawing
    // with mode 1 switched the destination blend to ONE.
    EXPECT_EQ(draws[1].first, DWORD(D3DPT_TRIANGLESTRIP));
    EXPECT_EQ(draws[1].vertices[0].sx, 1.5f);
    EXPECT_EQ(draws[1].vertices[0].sy, 2.5f);
    EXPECT_EQ(draws[1].vertices[3].sx, 5.5f);
    EXPECT_EQ(draws[1].vertices[3].sy, 7.5f);
    EXPECT_EQ(draws[1].vertices[0].color, 0xFF00FF00u);
    EXPECT_EQ(draws[2].first, DWORD(D3DPT_TRIANGLEFAN));
    EXPECT_EQ(draws[2].vertices[2].sx, 15.0f);
    EXPECT_EQ(draws[2].vertices[2].sy, 16.0f);
    // The additive rectangle set the ONE destination factor.
    bool sawOne = false;
    for (const DeviceCall& call : rig.device.Named("SetRenderState")) {
        if (call.first == D3DRENDERSTATE_DESTBLEND && call.second == D3DBLEND_ONE) sawOne = true;
    }
    EXPECT_TRUE(sawOne);
}

// Scaling by 2 takes Rect(1,1,2,2) to 2..6. The -0.5 shift is applied after the transform, giving
// 1.5 and 5.5 instead of a scaled full pixel, and PopTransform leaves the stack empty.
TEST(D3DInterfaceTest, FillRectUnderATransformMovesHalfAPixelOnce) {
    Rig rig;
    ASSERT_TRUE(rig.Init());
    AffineTransform scale;
    scale.Scale(2, 2);
    rig.d3d.PushTransform(scale, false);
    rig.d3d.FillRect(Rect(1, 1, 2, 2), Color::White, 0);
    rig.d3d.PopTransform();
    const std::vector<DeviceCall> draws = Draws(rig.device);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[0].sx, 1.5f);
    EXPECT_EQ(draws[0].vertices[3].sx, 5.5f);
    EXPECT_TRUE(rig.d3d.mTransformStack.empty());
}

}  // namespace
