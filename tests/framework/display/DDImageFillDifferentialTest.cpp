// The fill and the untinted additive blit of 32- and 16-bit surfaces, whose rows go a
// group of pixels at a time (and whose opaque 32-bit fill rows are stored by the C
// library), against the per-pixel formulas: every channel order, random surface pixels
// (the unused bits too), random rectangles of every width up to past two groups, and
// random colours give the same raw pixels bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/framework/display/DisplayFixture.h"

namespace {

using namespace displaytest;
using namespace Orvo;

// The layouts of both depths, in both channel orders.
std::vector<Layout> BothOrders() {
    return {{"8888", DirectDrawRgbFormat(32)},          {"8888 blue high", DirectDrawRgbFormat(32, true)},
            {"565", DirectDrawRgbFormat(16)},           {"565 blue high", DirectDrawRgbFormat(16, true)},
            {"555", DirectDrawRgbFormat(16, false, true)}, {"555 blue high", DirectDrawRgbFormat(16, true, true)}};
}

// One pixel of the fill as the formula reads. The depths round differently: 16-bit
// surfaces add the mask to each product (and 128 to the colour's), 32-bit ones truncate
// (and add 127).
uint32_t FillPixel(uint32_t d, const DDPIXELFORMAT& f, const Color& color) {
    const bool sixteen = f.dwRGBBitCount == 16;
    const uint32_t alpha = uint32_t(color.mAlpha), keep = 256 - alpha;
    uint32_t out = 0;
    const uint32_t masks[3] = {f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
    const uint32_t values[3] = {uint32_t(color.mRed), uint32_t(color.mGreen), uint32_t(color.mBlue)};
    if (alpha == 255) {
        for (int k = 0; k < 3; ++k) out |= ((values[k] + (sixteen ? 1 : 0)) * masks[k]) >> 8 & masks[k];
        return out;
    }
    for (int k = 0; k < 3; ++k) {
        const uint32_t mask = masks[k];
        out += ((((values[k] * alpha + (sixteen ? 128 : 127)) >> 8) * mask + mask) >> 8) & mask;
        out += (((d & mask) * keep + (sixteen ? mask : 0)) >> 8) & mask;
    }
    return sixteen ? out & 0xFFFF : out;
}

void WriteRaw(DDImage& image, const std::vector<uint32_t>& pixels, int width, int height) {
    ASSERT_TRUE(image.LockSurface());
    const DDSURFACEDESC& desc = image.mLockedSurfaceDesc;
    const size_t bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(desc.lpSurface) + size_t(y) * size_t(desc.lPitch);
        for (int x = 0; x < width; ++x) std::memcpy(row + size_t(x) * bytes, &pixels[size_t(y) * size_t(width) + size_t(x)], bytes);
    }
    image.UnlockSurface();
}

std::vector<uint32_t> ReadRaw(DDImage& image, int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    EXPECT_TRUE(image.LockSurface());
    const DDSURFACEDESC& desc = image.mLockedSurfaceDesc;
    const size_t bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) + size_t(y) * size_t(desc.lPitch);
        for (int x = 0; x < width; ++x) std::memcpy(&pixels[size_t(y) * size_t(width) + size_t(x)], row + size_t(x) * bytes, bytes);
    }
    image.UnlockSurface();
    return pixels;
}

// Random raw pixels of the layout's depth.
std::vector<uint32_t> RandomPixels(std::mt19937& random, const DDPIXELFORMAT& f, size_t count) {
    std::vector<uint32_t> pixels(count);
    const uint32_t cut = f.dwRGBBitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (uint32_t& p : pixels) p = uint32_t(random()) & cut;
    return pixels;
}

TEST(DDImageFillDifferentialTest, FillMatchesThePerPixelFormula) {
    constexpr int WIDTH = 70, HEIGHT = 7;
    std::mt19937 random(2026);
    for (const Layout& layout : BothOrders()) {
        const DDPIXELFORMAT& format = layout.format;
        TestDisplay t(format);
        auto screen = t.Screen(WIDTH, HEIGHT);
        for (int round = 0; round < 200; ++round) {
            const std::vector<uint32_t> pixels = RandomPixels(random, format, size_t(WIDTH) * HEIGHT);
            WriteRaw(*screen, pixels, WIDTH, HEIGHT);

            const int x = int(random() % WIDTH), y = int(random() % HEIGHT);
            const Rect rect(x, y, 1 + int(random() % uint32_t(WIDTH - x)), 1 + int(random() % uint32_t(HEIGHT - y)));
            const int alphas[] = {255, 0, 1 + int(random() % 254)};
            const Color color(int(random() % 256), int(random() % 256), int(random() % 256),
                              round % 5 < 2 ? alphas[round % 5] : alphas[2]);
            screen->FillRect(rect, color, DRAW_MODE_NORMAL);
            const std::vector<uint32_t> after = ReadRaw(*screen, WIDTH, HEIGHT);
            for (int py = 0; py < HEIGHT; ++py) {
                for (int px = 0; px < WIDTH; ++px) {
                    const uint32_t before = pixels[size_t(py) * WIDTH + size_t(px)];
                    const bool inside = rect.Contains(px, py);
                    const uint32_t want = inside ? FillPixel(before, format, color) : before;
                    ASSERT_EQ(after[size_t(py) * WIDTH + size_t(px)], want)
                        << layout.name << " round " << round << " at " << px << "," << py;
                }
            }
        }
    }
}

// Pixels whose native value has no colour are left; every other pixel becomes the
// channel sums, each saturated at its field's maximum, the bits outside the fields 0.
// The rectangle is a random part of a larger picture.
uint32_t AdditivePixel(uint32_t d, uint32_t v, const DDPIXELFORMAT& f) {
    if ((v & 0xFFFFFF) == 0) return d;
    uint32_t out = 0;
    for (uint32_t mask : {f.dwRBitMask, f.dwGBitMask, f.dwBBitMask}) {
        int shift = 0;
        while ((mask >> shift & 1) == 0) ++shift;
        out |= std::min(((d & mask) + (v & mask)) >> shift, mask >> shift) << shift;
    }
    return out;
}

TEST(DDImageFillDifferentialTest, UntintedAdditiveBlitMatchesThePerPixelFormula) {
    constexpr int WIDTH = 45, HEIGHT = 9;
    std::mt19937 random(2028);
    for (const Layout& layout : BothOrders()) {
        const DDPIXELFORMAT& format = layout.format;
        TestDisplay t(format);
        auto screen = t.Screen(WIDTH, HEIGHT);
        for (int round = 0; round < 150; ++round) {
            const std::vector<uint32_t> pixels = RandomPixels(random, format, size_t(WIDTH) * HEIGHT);
            WriteRaw(*screen, pixels, WIDTH, HEIGHT);
            const int pictureWidth = 1 + int(random() % 40), pictureHeight = 1 + int(random() % 6);
            std::vector<uint32_t> sourcePixels(size_t(pictureWidth) * size_t(pictureHeight));
            for (uint32_t& p : sourcePixels) {
                const uint32_t roll = random() % 8;
                p = roll == 0 ? 0xFF000000u : (roll < 4 ? 0xFFu : random() % 256) << 24 | (random() & 0xFFFFFF);
            }
            auto source = t.Picture(sourcePixels, pictureWidth, pictureHeight);
            const uint32_t* native = source->GetNativeAlphaData(&t.display);
            ASSERT_NE(native, nullptr);
            const std::vector<uint32_t> nativeValues(native, native + sourcePixels.size());
            const int srcX = int(random() % uint32_t(pictureWidth)), srcY = int(random() % uint32_t(pictureHeight));
            const Rect part(srcX, srcY, 1 + int(random() % uint32_t(pictureWidth - srcX)),
                            1 + int(random() % uint32_t(pictureHeight - srcY)));
            const int x = int(random() % uint32_t(WIDTH - part.mWidth + 1));
            const int y = int(random() % uint32_t(HEIGHT - part.mHeight + 1));
            screen->Blit(source.get(), x, y, part, Color::White, DRAW_MODE_ADDITIVE);

            const std::vector<uint32_t> after = ReadRaw(*screen, WIDTH, HEIGHT);
            for (int py = 0; py < HEIGHT; ++py) {
                for (int px = 0; px < WIDTH; ++px) {
                    uint32_t want = pixels[size_t(py) * WIDTH + size_t(px)];
                    if (px >= x && px < x + part.mWidth && py >= y && py < y + part.mHeight) {
                        const size_t at = size_t(srcY + py - y) * size_t(pictureWidth) + size_t(srcX + px - x);
                        want = AdditivePixel(want, nativeValues[at], format);
                    }
                    ASSERT_EQ(after[size_t(py) * WIDTH + size_t(px)], want)
                        << layout.name << " round " << round << " at " << px << "," << py;
                }
            }
        }
    }
}

}  // namespace
