// System-font text drawn straight into surface memory of each layout: placement one
// pixel below the memory path, the clip, only the text colour's channels, and a lock held
// by the caller kept across the drawing.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/display/SysFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/freetype/SystemFont.h"
#include "tests/framework/display/DisplayFixture.h"
#include "tests/support/ScopedFault.h"

namespace {

using namespace displaytest;
using Orvo::Color;
using Orvo::Rect;

// Face name that PinnedFace ties to the font file on disk; every SysFont in this file is built
// from it.
constexpr const char* PINNED_FACE = "Pinned Surface Sans";

// Holds the pin for one test's scope: the constructor pins the file, and the destructor pins the
// name again with an empty path when the test ends.
struct PinnedFace {
    PinnedFace() { platform::PinSystemFontFile(PINNED_FACE, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }
    ~PinnedFace() { platform::PinSystemFontFile(PINNED_FACE, ""); }
};

// The first row holding a pixel other than 0 (surface) or opaque black (memory image).
int FirstInkRowOfMemory(Orvo::MemoryImage& image) {
    // Scans row by row, top to bottom, and returns the first row holding a pixel other than opaque
    // black, or -1 when the image has none.
    for (int y = 0; y < image.mHeight; ++y) {
        for (int x = 0; x < image.mWidth; ++x) {
            if (image.GetBits()[y * image.mWidth + x] != 0xFF000000) return y;
        }
    }
    return -1;
}

}  // namespace

TEST(SysFontSurfaceTest, TextLandsInSurfaceMemoryOnePixelBelowTheMemoryPath) {
    PinnedFace pinned;
    Orvo::SysFont font(PINNED_FACE, 12);  // ascent 15, height 19
    // The ink box checked on every layout is this many pixels wide.
    const int width = font.StringWidth("Hl");

    Orvo::MemoryImage memory(nullptr);
    memory.Create(60, 40);
    // Opaque black is the only colour FirstInkRowOfMemory skips. BitsChanged follows because the
    // pixels were written directly.
    std::fill(memory.GetBits(), memory.GetBits() + memory.PixelCount(), 0xFF000000u);
    memory.BitsChanged();
    Orvo::Graphics memoryGraphics(&memory);
    font.DrawString(&memoryGraphics, 4, 30, "Hl", Color(255, 0, 0), Rect(0, 0, 60, 40));
    const int memoryTop = FirstInkRowOfMemory(memory);
    ASSERT_GE(memoryTop, 30 - 15);

    // Each layout is drawn twice, once with the clip at the full width and once with it cut at x =
    // 8, on a fresh 60 x 40 screen cleared to 0.
    for (const Layout& layout : Layouts()) {
        for (bool clipped : {false, true}) {
            TestDisplay t(layout.format);
            auto screen = t.Screen(60, 40);
            FillRaw(*screen, 0);
            Orvo::Graphics g(screen.get());
            // The translation of one plus x = 3 puts the text at x = 4, the same column the memory
            // path used.
            g.Translate(1, 0);
            const int right = clipped ? 8 : 60;
            font.DrawString(&g, 3, 30, "Hl", Color(255, 0, 0), Rect(0, 0, right, 40));
            const Fields maximum = Maximum(layout.format);
            int surfaceTop = -1;
            int fullRed = 0;
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 60; ++x) {
                    const Fields f = FieldsOf(Raw(*screen, x, y), layout.format);
                    // The allowed box starts at row 16, one below the memory path's 30 - 15, and
                    // runs 19 rows down. Its right edge is the clip when that is narrower, so the
                    // clipped case keeps ink in columns 4 to 7 only.
                    const bool inside = x >= 4 && x < std::min(4 + width, right) && y >= 16 && y < 16 + 19;
                    if (!inside) {
                        EXPECT_EQ(f, (Fields{0, 0, 0})) << layout.name << " " << x << "," << y;
                    }
                    // The text colour is pure red, so no pixel in any layout may gain green or
                    // blue.
                    EXPECT_EQ(f.green + f.blue, 0u) << layout.name;
                    if (f.red != 0 && surfaceTop < 0) surfaceTop = y;
                    // Counts pixels at the layout's own maximum red, so 16-bit and 32-bit layouts
                    // are judged alike.
                    fullRed += f.red == maximum.red;
                }
            }
            EXPECT_EQ(surfaceTop, memoryTop + 1) << layout.name;
            EXPECT_GT(fullRed, clipped ? 2 : 10) << layout.name;
        }
    }
}

TEST(SysFontSurfaceTest, ALockHeldByTheCallerIsKept) {
    PinnedFace pinned;
    Orvo::SysFont font(PINNED_FACE, 12);
    TestDisplay t(DirectDrawRgbFormat(32));
    auto screen = t.Screen(40, 30);
    FillRaw(*screen, 0);
    // The caller takes the lock before drawing, and DrawString must leave it as it found it.
    ASSERT_TRUE(screen->LockSurface());
    Orvo::Graphics g(screen.get());
    font.DrawString(&g, 2, 20, "H", Color::White, Rect(0, 0, 40, 30));
    // The count stays at 1, so drawing neither released the lock nor added one that lingers.
    EXPECT_EQ(screen->mLockCount, 1);
    DDSURFACEDESC again{};
    again.dwSize = sizeof(again);
    // A second Lock on the underlying surface fails, which shows the surface is still locked.
    EXPECT_NE(screen->mSurface->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DD_OK) << "still locked";
    const auto* row = static_cast<const uint32_t*>(screen->mLockedSurfaceDesc.lpSurface);
    int ink = 0;
    // The top byte is masked off, so only colour counts as ink.
    for (int i = 0; i < 40 * 30; ++i) ink += (row[i] & 0xFFFFFF) != 0;
    EXPECT_GT(ink, 10);
    screen->UnlockSurface();
}

TEST(SysFontSurfaceTest, ASurfaceThatRefusesItsPixelsKeepsTheMemoryCopy) {
    PinnedFace pinned;
    Orvo::SysFont font(PINNED_FACE, 12);
    TestDisplay t(DirectDrawRgbFormat(32));
    auto screen = t.Screen(40, 30);
    // A colour that text never produces, so any drawn pixel stands out.
    FillRaw(*screen, 0x123456);
    ASSERT_NE(screen->GetBits(), nullptr);
    const uint32_t before = screen->GetBits()[0];
    Orvo::Graphics g(screen.get());
    {
        // The fault makes Lock fail with DDERR_SURFACELOST only while DrawString runs.
        ScopedDirectDrawFault fault(DirectDrawFault::Lock, DDERR_SURFACELOST);
        font.DrawString(&g, 2, 20, "H", Color::White, Rect(0, 0, 40, 30));
    }
    ASSERT_NE(screen->mBits, nullptr) << "nothing was drawn, so the memory pixels are still current";
    EXPECT_EQ(screen->mBits[0], before);
    int ink = 0;
    // Every pixel must still hold the fill colour.
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) ink += Raw(*screen, x, y) != 0x123456;
    }
    EXPECT_EQ(ink, 0);
}
