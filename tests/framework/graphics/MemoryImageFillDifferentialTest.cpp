// The rectangle fill, whose translucent rows go four pixels at a time where the
// destination is opaque and whose opaque rows are stored by the C library, against the
// plain per-pixel formula: random destinations (mostly
// opaque, some translucent or clear pixels), rectangles of every width up to past a group
// and every edge, and random colours give the same pixels bit for bit.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelBlend.h"

namespace {

using namespace Orvo;

// The fill as the formula reads, one pixel at a time.
void ReferenceFill(std::vector<uint32_t>& pixels, int stride, const Rect& rect, const Color& color) {
    const uint32_t c = color.ToARGB();
    const uint32_t ca = uint32_t(color.mAlpha) & 0xFF;
    for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
        for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
            uint32_t& d = pixels[size_t(y) * size_t(stride) + size_t(x)];
            d = ca == 255 ? c : OverBlendSumFirst(d, c, OverBlendWeights(ca, d >> 24));
        }
    }
}

TEST(MemoryImageFillDifferentialTest, FillMatchesThePerPixelFormula) {
    constexpr int WIDTH = 37, HEIGHT = 11;
    std::mt19937 random(26);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint32_t> pixels(size_t(WIDTH) * HEIGHT);
        const int translucentShare = round % 4 == 0 ? 0 : int(random() % 40);
        for (uint32_t& p : pixels) {
            const int roll = int(random() % 100);
            const uint32_t alpha = roll < translucentShare ? (roll % 3 == 0 ? 0u : random() % 255) : 255u;
            p = alpha << 24 | (random() & 0xFFFFFF);
        }
        const int x = int(random() % WIDTH), y = int(random() % HEIGHT);
        const Rect rect(x, y, 1 + int(random() % uint32_t(WIDTH - x)), 1 + int(random() % uint32_t(HEIGHT - y)));
        const Color color(int(random() % 256), int(random() % 256), int(random() % 256),
                          round % 5 == 0 ? 255 : 1 + int(random() % 254));

        std::vector<uint32_t> want = pixels;
        ReferenceFill(want, WIDTH, rect, color);
        MemoryImage image;
        image.SetBits(pixels.data(), WIDTH, HEIGHT, false);
        image.FillRect(rect, color, DRAW_MODE_NORMAL);
        const uint32_t* got = image.GetBits();
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i], want[i]) << "round " << round << " pixel " << i % WIDTH << "," << i / WIDTH << " colour "
                                       << std::hex << color.ToARGB();
        }
    }
}

}  // namespace
