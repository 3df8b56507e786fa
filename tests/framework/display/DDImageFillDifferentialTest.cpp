// The fill of 32-bit surfaces, whose translucent rows go four pixels at a time and whose
// opaque rows are stored by the C library, against the per-pixel formula: both channel orders, random surface pixels (the unused byte too),
// random rectangles and colours give the same raw pixels bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/framework/display/DisplayFixture.h"

namespace {

using namespace displaytest;
using namespace Orvo;

// One pixel of the 32-bit fill as the formula reads.
uint32_t FillPixel(uint32_t d, const DDPIXELFORMAT& f, const Color& color) {
    const uint32_t alpha = uint32_t(color.mAlpha), keep = 256 - alpha;
    uint32_t out = 0;
    const uint32_t masks[3] = {f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
    const uint32_t values[3] = {uint32_t(color.mRed), uint32_t(color.mGreen), uint32_t(color.mBlue)};
    if (alpha == 255) {
        for (int k = 0; k < 3; ++k) out |= (values[k] * masks[k]) >> 8 & masks[k];
        return out;
    }
    for (int k = 0; k < 3; ++k) {
        const uint32_t mask = masks[k];
        out += ((((values[k] * alpha + 127) >> 8) * mask + mask) >> 8) & mask;
        out += (((d & mask) * keep) >> 8) & mask;
    }
    return out;
}

void WriteRaw(DDImage& image, const std::vector<uint32_t>& pixels, int width, int height) {
    ASSERT_TRUE(image.LockSurface());
    const DDSURFACEDESC& desc = image.mLockedSurfaceDesc;
    for (int y = 0; y < height; ++y) {
        std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + size_t(y) * size_t(desc.lPitch),
                    pixels.data() + size_t(y) * size_t(width), size_t(width) * 4);
    }
    image.UnlockSurface();
}

TEST(DDImageFillDifferentialTest, FillMatchesThePerPixelFormula) {
    constexpr int WIDTH = 29, HEIGHT = 7;
    std::mt19937 random(2026);
    for (bool bgr : {false, true}) {
        const DDPIXELFORMAT format = DirectDrawRgbFormat(32, bgr);
        TestDisplay t(format);
        auto screen = t.Screen(WIDTH, HEIGHT);
        for (int round = 0; round < 200; ++round) {
            std::vector<uint32_t> pixels(size_t(WIDTH) * HEIGHT);
            for (uint32_t& p : pixels) p = uint32_t(random());
            WriteRaw(*screen, pixels, WIDTH, HEIGHT);

            const int x = int(random() % WIDTH), y = int(random() % HEIGHT);
            const Rect rect(x, y, 1 + int(random() % uint32_t(WIDTH - x)), 1 + int(random() % uint32_t(HEIGHT - y)));
            const Color color(int(random() % 256), int(random() % 256), int(random() % 256),
                              round % 5 == 0 ? 255 : 1 + int(random() % 254));
            screen->FillRect(rect, color, DRAW_MODE_NORMAL);
            for (int py = 0; py < HEIGHT; ++py) {
                for (int px = 0; px < WIDTH; ++px) {
                    const uint32_t before = pixels[size_t(py) * WIDTH + size_t(px)];
                    const bool inside = rect.Contains(px, py);
                    const uint32_t want = inside ? FillPixel(before, format, color) : before;
                    ASSERT_EQ(Raw(*screen, px, py), want)
                        << (bgr ? "bgr" : "rgb") << " round " << round << " at " << px << "," << py;
                }
            }
        }
    }
}

// Pixels whose native value has no colour lie in runs that are skipped; every other pixel
// becomes the saturated channel sums, its unused byte 0.
TEST(DDImageFillDifferentialTest, UntintedAdditiveBlitMatchesThePerPixelFormula) {
    constexpr int WIDTH = 31, HEIGHT = 9;
    std::mt19937 random(2028);
    for (bool bgr : {false, true}) {
        const DDPIXELFORMAT format = DirectDrawRgbFormat(32, bgr);
        TestDisplay t(format);
        auto screen = t.Screen(WIDTH, HEIGHT);
        for (int round = 0; round < 150; ++round) {
            std::vector<uint32_t> pixels(size_t(WIDTH) * HEIGHT);
            for (uint32_t& p : pixels) p = uint32_t(random());
            WriteRaw(*screen, pixels, WIDTH, HEIGHT);
            const int srcWidth = 1 + int(random() % 20), srcHeight = 1 + int(random() % 6);
            std::vector<uint32_t> sourcePixels(size_t(srcWidth) * srcHeight);
            for (uint32_t& p : sourcePixels) {
                const uint32_t roll = random() % 8;
                p = roll == 0 ? 0xFF000000u : (roll < 4 ? 0xFFu : random() % 256) << 24 | (random() & 0xFFFFFF);
            }
            auto source = t.Picture(sourcePixels, srcWidth, srcHeight);
            const uint32_t* native = source->GetNativeAlphaData(&t.display);
            ASSERT_NE(native, nullptr);
            const std::vector<uint32_t> nativeValues(native, native + sourcePixels.size());
            const int x = int(random() % uint32_t(WIDTH - srcWidth + 1)), y = int(random() % uint32_t(HEIGHT - srcHeight + 1));
            screen->Blit(source.get(), x, y, Rect(0, 0, srcWidth, srcHeight), Color::White, DRAW_MODE_ADDITIVE);

            for (int py = 0; py < HEIGHT; ++py) {
                for (int px = 0; px < WIDTH; ++px) {
                    uint32_t want = pixels[size_t(py) * WIDTH + size_t(px)];
                    if (px >= x && px < x + srcWidth && py >= y && py < y + srcHeight) {
                        const uint32_t v = nativeValues[size_t(py - y) * size_t(srcWidth) + size_t(px - x)];
                        if ((v & 0xFFFFFF) != 0) {
                            uint32_t sum = 0;
                            for (int shift : {0, 8, 16}) {
                                sum |= std::min((want >> shift & 0xFF) + (v >> shift & 0xFF), 255u) << shift;
                            }
                            want = sum;
                        }
                    }
                    ASSERT_EQ(Raw(*screen, px, py), want)
                        << (bgr ? "bgr" : "rgb") << " round " << round << " at " << px << "," << py;
                }
            }
        }
    }
}

}  // namespace
