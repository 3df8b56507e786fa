#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "platform/sdl/DirectDrawSurface.h"
#include "tests/framework/display/DisplayFixture.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/ScopedFault.h"

namespace {

using namespace displaytest;
using Orvo::Color;
using Orvo::DDImage;
using Orvo::Rect;

DDCOLORKEY KeyOf(DDImage& image) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    image.mSurface->GetSurfaceDesc(&desc);
    EXPECT_NE(desc.dwFlags & DDSD_CKSRCBLT, 0u);
    return desc.ddckCKSrcBlt;
}

bool HasKey(DDImage& image) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    image.mSurface->GetSurfaceDesc(&desc);
    return (desc.dwFlags & DDSD_CKSRCBLT) != 0;
}

TEST(DDImageTest, BuildConvertsEachChannelByTruncation) {
    TestDisplay t(DirectDrawRgbFormat(16));
    // Alpha 128 would refuse a surface; forced flags let the conversion itself be seen.
    auto image = t.Picture({0x80FF8040}, 1, 1);
    image->SetAlphaFlags(false, false);
    ASSERT_TRUE(image->BuildDDSurface());
    EXPECT_TRUE(image->mWantDDSurface);
    EXPECT_EQ(FieldsOf(Raw(*image, 0, 0), DirectDrawRgbFormat(16)), (Fields{31, 32, 8}));
}

TEST(DDImageTest, ReadBackLeavesLowBitsZeroAndAlphaOpaque) {
    struct Case {
        DDPIXELFORMAT format;
        uint32_t raw, want;
    } cases[] = {
        {DirectDrawRgbFormat(16), 0xFFFF, 0xFFF8FCF8},
        {DirectDrawRgbFormat(16, false, true), 0x7FFF, 0xFFF8F8F8},
        {DirectDrawRgbFormat(32), 0xAB123456, 0xFF123456},
        {DirectDrawRgbFormat(32, true), 0x00123456, 0xFF563412},
    };
    for (const Case& c : cases) {
        TestDisplay t(c.format);
        auto screen = t.Screen(2, 2);
        FillRaw(*screen, c.raw);
        const uint32_t* bits = screen->GetBits();
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(bits[3], c.want) << std::hex << c.raw;
        EXPECT_EQ(bits[4], Orvo::MEMORYCHECK_ID);
        EXPECT_NE(screen->mSurface, nullptr);  // the surface is kept
    }
}

TEST(DDImageTest, SixteenBitColourKeyAvoidsOpaquePixels) {
    TestDisplay t(DirectDrawRgbFormat(16));
    struct Case {
        std::vector<uint32_t> pixels;
        uint32_t key;
    } cases[] = {
        // Transparent black converts to 0 like the opaque black: the lowest free value is
        // 2, as 0 and 1 (opaque blue 8 -> 1) are in use.
        {{0x00000000, 0xFF000000, 0xFF000008}, 2},
        // No opaque pixel converts to the candidate: it is the key.
        {{0x00FFFFFF, 0xFF000000}, 0xFFFF},
        // Partially visible pixels count as used too (forced flags let one through).
        {{0x00000000, 0xFF000000, 0x10000008}, 2},
    };
    for (const Case& c : cases) {
        auto image = t.Picture(c.pixels, int(c.pixels.size()), 1);
        image->SetAlphaFlags(true, false);
        ASSERT_TRUE(image->BuildDDSurface());
        EXPECT_EQ(KeyOf(*image).dwColorSpaceLowValue, c.key);
        EXPECT_EQ(KeyOf(*image).dwColorSpaceHighValue, c.key);
        EXPECT_EQ(Raw(*image, 0, 0), c.key);
        EXPECT_EQ(Raw(*image, 1, 0), 0u);
    }
}

TEST(DDImageTest, ThirtyTwoBitColourKey) {
    TestDisplay t(DirectDrawRgbFormat(32));
    // The candidate is the first see-through pixel as it stands; opaque 0x000000 collides
    // with the transparent black, so the lowest unused 24-bit value, 1, is taken.
    auto colliding = t.Picture({0x00000000, 0xFF000000, 0xFF000002}, 3, 1);
    ASSERT_TRUE(colliding->BuildDDSurface());
    EXPECT_EQ(KeyOf(*colliding).dwColorSpaceLowValue, 1u);
    EXPECT_EQ(Raw(*colliding, 0, 0), 1u);

    auto plain = t.Picture({0x00123456, 0xFF000000}, 2, 1);
    ASSERT_TRUE(plain->BuildDDSurface());
    EXPECT_EQ(KeyOf(*plain).dwColorSpaceLowValue, 0x00123456u);

    auto opaque = t.Picture({0xFF123456, 0xFF000000}, 2, 1);
    ASSERT_TRUE(opaque->BuildDDSurface());
    EXPECT_FALSE(HasKey(*opaque));
    EXPECT_EQ(Raw(*opaque, 0, 0), 0x123456u);
}

// A surface that was made but could not be locked and filled is not kept: the picture
// stays in the bits, and the next surface drawing builds a surface from them.
TEST(DDImageTest, UnfilledSurfaceIsNotKept) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        TestDisplay t(layout.format);
        auto image = t.Picture({0xFF000000, 0xFFFFFFFF}, 2, 1);
        {
            ScopedDirectDrawFault fault(DirectDrawFault::Lock, DDERR_SURFACELOST);
            EXPECT_FALSE(image->BuildDDSurface());
            EXPECT_EQ(image->GetSurface(), nullptr);
            EXPECT_TRUE(image->mWantDDSurface);
        }

        image->FillRect(Rect(0, 0, 1, 1), Color(0, 0, 255), Orvo::DRAW_MODE_NORMAL);
        const Fields top = Maximum(layout.format);
        EXPECT_EQ(FieldsOf(Raw(*image, 0, 0), layout.format).blue, layout.format.dwRGBBitCount == 16 ? top.blue : 254u);
        EXPECT_EQ(FieldsOf(Raw(*image, 1, 0), layout.format), top);
    }
}

TEST(DDImageTest, PartialAlphaGetsNoSurface) {
    TestDisplay t(DirectDrawRgbFormat(32));
    auto image = t.Picture({0x80FFFFFF, 0xFF000000}, 2, 1);
    EXPECT_FALSE(image->BuildDDSurface());
    EXPECT_FALSE(image->mWantDDSurface);
    EXPECT_EQ(image->GetSurface(), nullptr);
    EXPECT_FALSE(image->LockSurface());
}

TEST(DDImageTest, NestedLocksAndTheirAssertions) {
    TestDisplay t(DirectDrawRgbFormat(32));
    auto screen = t.Screen(4, 4);
    DebugCapture capture;
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(screen->LockSurface());
    EXPECT_TRUE(capture.Assertions().empty());
    EXPECT_TRUE(screen->LockSurface());
    ASSERT_EQ(capture.Assertions().size(), 1u);
    EXPECT_EQ(capture.Assertions()[0], "mLockCount < 8");

    // Only the outermost lock touches DirectDraw: the surface stays locked until the last.
    for (int i = 0; i < 7; ++i) screen->UnlockSurface();
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(screen->mSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    screen->UnlockSurface();
    EXPECT_EQ(screen->mSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    screen->mSurface->Unlock(nullptr);

    EXPECT_TRUE(screen->UnlockSurface());
    EXPECT_EQ(capture.Assertions().back(), "mLockCount >= 0");
    EXPECT_EQ(screen->mLockCount, 0);
}

// New pixels while a holder keeps the image locked release the locked surface: the lock
// goes with it, so the next surface drawing builds and locks a new surface instead of
// writing through the old one's pointer.
TEST(DDImageTest, SurfaceDroppedWhileLockedTakesTheLockWithIt) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        auto image = t.Picture({0xFF000000, 0xFF000000}, 2, 1);
        ASSERT_TRUE(image->BuildDDSurface());
        DebugCapture capture;
        ASSERT_TRUE(image->LockSurface());
        const std::vector<uint32_t> white = {0xFFFFFFFF, 0xFFFFFFFF};
        image->SetBits(white.data(), 2, 1);
        EXPECT_EQ(image->mSurface, nullptr);
        EXPECT_EQ(image->mLockCount, 0);

        image->FillRect(Rect(1, 0, 1, 1), Color(0, 0, 0), Orvo::DRAW_MODE_NORMAL);
        EXPECT_EQ(image->mLockCount, 0);
        EXPECT_EQ(FieldsOf(Raw(*image, 0, 0), f), Maximum(f));
        EXPECT_EQ(Raw(*image, 1, 0), 0u);
        // The holder's own unlock finds its lock gone.
        image->UnlockSurface();
        EXPECT_EQ(capture.Assertions(), std::vector<std::string>{"mLockCount >= 0"});
        EXPECT_EQ(image->mLockCount, 0);
    }
}

TEST(DDImageTest, DestroyedWhileLockedAsserts) {
    TestDisplay t(DirectDrawRgbFormat(32));
    DebugCapture capture;
    {
        auto screen = t.Screen(2, 2);
        ASSERT_TRUE(screen->LockSurface());
    }
    ASSERT_EQ(capture.Assertions().size(), 1u);
    EXPECT_EQ(capture.Assertions()[0], "mLockCount == 0");
}

TEST(DDImageTest, FailedReadBackKeepsTheSurface) {
    TestDisplay t(DirectDrawRgbFormat(16));
    auto screen = t.Screen(2, 2);
    FillRaw(*screen, 0x1234);
    screen->mExternalSurface = false;
    std::optional<ScopedDirectDrawFault> fault;
    fault.emplace(DirectDrawFault::Lock, DDERR_SURFACELOST);
    EXPECT_EQ(screen->GetBits(), nullptr);
    screen->ReleaseSurface();
    EXPECT_NE(screen->mSurface, nullptr);
    // Drawing into an unreadable, unlockable image changes nothing and reads no null bits.
    screen->FillRect(Rect(0, 0, 2, 2), Color(255, 0, 0), Orvo::DRAW_MODE_NORMAL);
    screen->mSoftwareOnly = true;
    screen->FillRect(Rect(0, 0, 2, 2), Color(255, 0, 0), Orvo::DRAW_MODE_NORMAL);
    screen->DrawLine(0, 0, 1, 1, Color(255, 0, 0), Orvo::DRAW_MODE_NORMAL);
    EXPECT_FALSE(screen->Palettize());
    fault.reset();
    EXPECT_EQ(Raw(*screen, 1, 1), 0x1234u);
    screen->ReleaseSurface();
    EXPECT_EQ(screen->mSurface, nullptr);
    ASSERT_NE(screen->mBits, nullptr);
    EXPECT_EQ(screen->mBits[0], 0xFF1044A0u);
}

// A surface-only picture whose surface cannot be locked gives no pixels: every drawing
// that reads it, or writes into it, does nothing rather than touch null bits.
TEST(DDImageTest, UnreadableSurfaceImagesDrawNothing) {
    TestDisplay t(DirectDrawRgbFormat(32));
    auto lost = t.Screen(4, 4);
    FillRaw(*lost, 0x123456);
    static_cast<DirectDrawSurface*>(lost->mSurface)->MarkLost();
    lost->SetAlphaFlags(false, true);  // the software routes read the bits

    Orvo::MemoryImage memory(nullptr);
    const std::vector<uint32_t> before(16, 0xFF00FF00);
    memory.SetBits(before.data(), 4, 4);
    auto screen = t.Screen(4, 4);
    FillRaw(*screen, 0x00FF00);
    const Rect all(0, 0, 4, 4);
    for (Orvo::Image* target : {static_cast<Orvo::Image*>(&memory), static_cast<Orvo::Image*>(screen.get())}) {
        for (int mode : {Orvo::DRAW_MODE_NORMAL, Orvo::DRAW_MODE_ADDITIVE}) {
            target->Blit(lost.get(), 0, 0, all, Color::White, mode);
            target->Blit(lost.get(), 0, 0, all, Color(9, 9, 9), mode);
            target->BlitMirrored(lost.get(), 0, 0, all, Color::White, mode);
            target->BlitStretched(lost.get(), Rect(0, 0, 4, 4), all, all, Color::White, mode, true);
            target->BlitStretched(lost.get(), Rect(0, 0, 3, 3), all, all, Color::White, mode, false);
            target->BlitRotated(lost.get(), 0, 0, all, all, Color::White, mode, 0.5, 2, 2);
            target->BlitMatrix(lost.get(), 2, 2, Orvo::OrvoMatrix3(), all, Color::White, mode, all, false);
        }
    }
    EXPECT_EQ(std::vector<uint32_t>(memory.GetBits(), memory.GetBits() + 16), before);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Raw(*screen, x, y), 0x00FF00u) << x << "," << y;
    }
    lost->Clear();
    lost->ClearRect(all);
    lost->FillRect(all, Color(1, 2, 3), Orvo::DRAW_MODE_NORMAL);
    EXPECT_EQ(lost->GetBits(), nullptr);
    EXPECT_EQ(lost->GetNativeAlphaData(&t.display), nullptr);
    EXPECT_EQ(lost->GetRLAlphaData(), nullptr);
    EXPECT_EQ(lost->GetRLAdditiveData(&t.display), nullptr);
}

TEST(DDImageTest, HorizontalAndVerticalLinesBecomeFills) {
    TestDisplay t(DirectDrawRgbFormat(32));
    auto screen = t.Screen(16, 12);
    screen->DrawLine(10.7, 5.2, 3.2, 5.2, Color(0, 0, 255), Orvo::DRAW_MODE_NORMAL);
    screen->DrawLine(1.9, 11.5, 0.1, 7.7, Color(0, 0, 255), Orvo::DRAW_MODE_NORMAL);  // diagonal: not a fill
    screen->DrawLine(14.5, 1.9, 14.5, 4.2, Color(0, 255, 0), Orvo::DRAW_MODE_NORMAL);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Raw(*screen, x, 5), (x >= 3 && x <= 10) ? 0xFEu : 0u) << x;
    for (int y = 0; y < 12; ++y) EXPECT_EQ(Raw(*screen, 14, y), (y >= 1 && y <= 4) ? 0xFE00u : 0u) << y;
}

TEST(DDImageTest, PartialAlphaImageDrawsSurfaceOnlyRoutesNowhere) {
    TestDisplay t(DirectDrawRgbFormat(32));
    const std::vector<uint32_t> before = {0x80102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    auto image = t.Picture(before, 2, 2);
    auto source = t.Picture({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 2, 2);
    const Rect all(0, 0, 2, 2);
    const Orvo::Span spans[] = {{0, 0, 2}, {1, 0, 2}};
    const uint8_t coverage[] = {255, 255, 255, 255};
    image->FillSpansCoverage(spans, 2, Color::White, Orvo::DRAW_MODE_NORMAL, coverage, 0, 0, 2, 2);
    image->BlitMatrix(source.get(), 0, 0, Orvo::OrvoMatrix3(), all, Color::White, Orvo::DRAW_MODE_NORMAL, all, false);
    const Orvo::TriangleVertex triangles[1][3] = {};
    image->BlitTriangles(source.get(), triangles, 1, all, Color::White, Orvo::DRAW_MODE_NORMAL, 0, 0, false);
    image->BlitMirrored(source.get(), 0, 0, all, Color::White, Orvo::DRAW_MODE_NORMAL);
    EXPECT_EQ(image->mSurface, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(image->GetBits(), image->GetBits() + 4), before);

    // The routes with a software fallback draw into the bits.
    image->FillRect(Rect(1, 1, 1, 1), Color(0, 0, 0), Orvo::DRAW_MODE_NORMAL);
    image->Blit(source.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, Orvo::DRAW_MODE_NORMAL);
    EXPECT_EQ(image->GetBits()[3], 0xFF000000u);
    EXPECT_EQ(image->GetBits()[0], 0xFFFFFFFFu);
}

TEST(DDImageTest, CreateKeepsFlagsAndDropsTheSurface) {
    TestDisplay t(DirectDrawRgbFormat(32));
    auto image = t.Picture({0xFF000000, 0x00000000}, 2, 1);
    ASSERT_TRUE(image->BuildDDSurface());
    ASSERT_TRUE(image->mHasTrans);
    image->Create(3, 3);
    EXPECT_EQ(image->mSurface, nullptr);
    EXPECT_TRUE(image->mHasTrans);
    EXPECT_FALSE(image->mHasAlpha);
    EXPECT_EQ(image->GetWidth(), 3);
}

TEST(DDImageTest, BitsChangedReleasesEvenAnExternalSurface) {
    TestDisplay t(DirectDrawRgbFormat(32));
    auto screen = t.Screen(2, 2);
    ASSERT_NE(screen->GetBits(), nullptr);
    screen->PurgeBits();
    screen->DropAllCaches();
    EXPECT_NE(screen->mSurface, nullptr);
    screen->BitsChanged();
    EXPECT_EQ(screen->mSurface, nullptr);
}

TEST(DDImageTest, DrawingLeavesTheSurfaceTheOnlyCopy) {
    TestDisplay t(DirectDrawRgbFormat(16));
    auto image = t.Picture({0xFF000000, 0xFF000000}, 2, 1);
    image->FillRect(Rect(0, 0, 1, 1), Color(255, 255, 255), Orvo::DRAW_MODE_NORMAL);
    ASSERT_NE(image->mSurface, nullptr);
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_EQ(image->mNativeAlphaData, nullptr);
    const uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0xFFF8FCF8u);
    EXPECT_EQ(bits[1], 0xFF000000u);

    // Purging keeps the surface of an image that wants one, and nothing else.
    image->PurgeBits();
    EXPECT_NE(image->mSurface, nullptr);
    EXPECT_EQ(image->mBits, nullptr);
    // Palettizing reads back and drops the surface.
    EXPECT_TRUE(image->Palettize());
    EXPECT_EQ(image->mSurface, nullptr);
    image->ReapplyStorageFlags();
    EXPECT_NE(image->mSurface, nullptr);
}

DWORD SurfaceCaps(DDImage& image) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    image.mSurface->GetSurfaceDesc(&desc);
    return desc.ddsCaps.dwCaps;
}

// A 12 x 10 picture of varied opaque colours, so a wrong pixel cannot pass for a right one.
std::vector<uint32_t> Gradient() {
    std::vector<uint32_t> pixels(12 * 10);
    for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | (i * 0x0B0713u + 0x203040u) % 0xFFFFFFu;
    return pixels;
}

// Every surface route draws the same into a surface asked for in video memory as into one
// in system memory, and reading either back gives the same bits.
TEST(DDImageTest, VideoMemoryImagesDrawTheSamePixelsAsSystemMemoryOnes) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        TestDisplay t(layout.format);
        std::vector<uint32_t> sprite(4 * 3, 0xFFC08040u);
        sprite[0] = 0x00000000u;  // a transparent corner: the source's tables skip it
        sprite[5] = 0xFF10E0A0u;
        std::vector<uint32_t> results[2];
        for (bool video : {false, true}) {
            auto image = t.Picture(Gradient(), 12, 10);
            auto source = t.Picture(sprite, 4, 3);
            image->SetSurfaceInVideoMemory(video);
            source->SetSurfaceInVideoMemory(video);
            ASSERT_TRUE(image->BuildDDSurface());
            EXPECT_EQ(SurfaceCaps(*image) & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY),
                      video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
            image->FillRect(Rect(1, 1, 3, 2), Color(200, 30, 90), Orvo::DRAW_MODE_NORMAL);
            image->FillRect(Rect(2, 2, 4, 4), Color(40, 100, 20), Orvo::DRAW_MODE_ADDITIVE);
            image->DrawLine(0.0, 9.0, 11.0, 3.0, Color(250, 250, 0), Orvo::DRAW_MODE_NORMAL);
            image->DrawLineAA(11.0, 0.0, 5.0, 9.0, Color(0, 200, 255), Orvo::DRAW_MODE_NORMAL);
            image->Blit(source.get(), 6, 1, Rect(0, 0, 4, 3), Color::White, Orvo::DRAW_MODE_NORMAL);
            image->BlitMirrored(source.get(), 1, 6, Rect(0, 0, 4, 3), Color::White, Orvo::DRAW_MODE_NORMAL);
            EXPECT_EQ(image->mBits, nullptr) << "drawn into the surface";
            ASSERT_NE(image->mSurface, nullptr);
            const uint32_t* bits = image->GetBits();
            ASSERT_NE(bits, nullptr);
            results[video].assign(bits, bits + 12 * 10);
        }
        EXPECT_EQ(results[1], results[0]);
        // The routes drew: the fill, the sprite's second pixel and the untouched corner.
        const uint32_t fillRed = results[0][1 * 12 + 1] >> 16 & 0xFF;
        EXPECT_GE(fillRed, 192u);
        EXPECT_LE(fillRed, 200u);
        const uint32_t spriteGreen = results[0][2 * 12 + 7] >> 8 & 0xFF;
        EXPECT_GE(spriteGreen, 0xD8u);
        EXPECT_LE(spriteGreen, 0xE0u);
        EXPECT_EQ(results[0][0], results[0][0] | 0xFF000000u);
    }
}

TEST(DDImageTest, D3DTargetIdentity) {
    TestDisplay t(DirectDrawRgbFormat(32));
    auto screen = t.Screen(2, 2);
    Orvo::MemoryImage plain(nullptr);
    EXPECT_FALSE(DDImage::IsD3DTarget(screen.get()));
    EXPECT_FALSE(DDImage::IsD3DTarget(&plain));
    EXPECT_FALSE(DDImage::IsD3DTarget(nullptr));
    t.display.mIs3D = true;
    t.display.mDrawSurface = screen->mSurface;
    EXPECT_TRUE(DDImage::IsD3DTarget(screen.get()));
    EXPECT_FALSE(screen->LockSurface());
    EXPECT_FALSE(screen->UnlockSurface());
    EXPECT_EQ(screen->mLockCount, 0);
    EXPECT_EQ(screen->GetBits(), nullptr);
    t.display.mDrawSurface = nullptr;
}

TEST(DDImageTest, ApplicationImagesTakeTheDisplayLayout) {
    TestDisplay t(DirectDrawRgbFormat(16));
    Orvo::OrvoAppBase app;
    app.mDisplayInterface = &t.display;
    t.display.mApp = &app;
    EXPECT_EQ(app.GetNativeDisplay(), &t.display);
    EXPECT_FALSE(app.Is3DMode());
    {
        // A purged picture keeps only its display-layout table, which must be the
        // display's own so that the surface blit reads it right.
        DDImage image;
        EXPECT_EQ(image.mDDInterface, &t.display);
        EXPECT_EQ(app.mLiveImages.count(&image), 1u);
        const uint32_t pixel = 0xFFFF8040;
        image.SetBits(&pixel, 1, 1);
        image.PurgeBits();
        EXPECT_EQ(image.mBits, nullptr);
        auto screen = t.Screen(1, 1);
        screen->Blit(&image, 0, 0, Rect(0, 0, 1, 1), Color::White, Orvo::DRAW_MODE_NORMAL);
        EXPECT_EQ(FieldsOf(Raw(*screen, 0, 0), DirectDrawRgbFormat(16)), (Fields{31, 32, 8}));
    }
    t.display.mApp = nullptr;
    app.mDisplayInterface = nullptr;

    // Before the application has a display its images are still the application's.
    DDImage early;
    EXPECT_EQ(early.mDDInterface, nullptr);
    EXPECT_EQ(early.mApp, &app);
    EXPECT_EQ(app.mLiveImages.count(&early), 1u);
}

}  // namespace
