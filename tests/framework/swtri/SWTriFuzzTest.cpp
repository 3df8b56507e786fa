// Random strips (huge, not-a-number, sliver and ordinary corners) through every option
// set and format into a guarded buffer: nothing outside the clip rectangle changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SWTriStrip.h"
#include "framework/swtri/SWTri.h"

using namespace Orvo;

namespace {

// The 64 x 64 image starts at (16, 16) of the 96 x 96 buffer. A write up to 16 pixels outside the
// image therefore lands in the border the check covers.
constexpr int kBuffer = 96;  // the destination is the 64 x 64 window at (16, 16)
constexpr int kImage = 64;
constexpr int kOffset = 16;

float RandomCoordinate(std::mt19937& random) {
    // One draw in ten each gives NaN, an infinity, a signed power of two up to 2^119, or a value
    // within 2e-5 of a whole pixel. The rest fall from -68 to just under 132, around and beyond
    // the 64-pixel image.
    switch (random() % 10) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return (random() % 2 ? 1 : -1) * std::numeric_limits<float>::infinity();
        case 2: return (random() % 2 ? 1.0f : -1.0f) * std::ldexp(1.0f, int(random() % 120));
        case 3: return float(random() % 64) + 1e-5f * float(random() % 3);  // near a whole pixel: slivers
        default: return float(int(random() % 200) - 68) + float(random() % 1000) / 1000.0f;
    }
}

template <typename Pixel>
void DrawAndCheck(std::mt19937& random, int format, MemoryImage* texture) {
    std::vector<Pixel> buffer(kBuffer * kBuffer);
    // Each pixel gets a value derived from its index (only the low 16 bits for 16-bit pixels), and
    // before keeps a copy to compare against.
    for (size_t k = 0; k < buffer.size(); ++k) buffer[k] = Pixel(0x5A5A5A5Au ^ uint32_t(k * 2654435761u));
    const std::vector<Pixel> before = buffer;
    Pixel* image = buffer.data() + kOffset * kBuffer + kOffset;

    const int clipX = int(random() % kImage), clipY = int(random() % kImage);
    // x and y run from 0 to 63, and width and height reach at most the image edge. The clip
    // therefore never leaves the image, and it may be empty.
    const Rect clip(clipX, clipY, int(random() % (kImage - clipX + 1)), int(random() % (kImage - clipY + 1)));
    TriangleVertex strip[6];
    const int count = 3 + int(random() % 4);
    for (int k = 0; k < count; ++k) {
        // Slivers: a corner close to the previous one.
        const bool near = k > 0 && random() % 3 == 0;
        strip[k] = TriangleVertex(near ? strip[k - 1].x + 1e-4f : RandomCoordinate(random),
                                  near ? strip[k - 1].y + float(random() % 40) : RandomCoordinate(random),
                                  RandomCoordinate(random), RandomCoordinate(random), uint32_t(random()));
    }
    const Color color(int(random() % 256), int(random() % 256), int(random() % 256), int(random() % 256));
    // The image pointer is passed as uint32_t* for both pixel sizes. The row stride is 96 pixels
    // in bytes: 384 for 32-bit pixels, 192 for 16-bit.
    SWTri_DrawTriStrip(strip, count, texture, color, 0, clip, reinterpret_cast<uint32_t*>(image),
                       kBuffer * int(sizeof(Pixel)), format, random() % 2 == 0, random() % 2 == 0);

    for (int y = 0; y < kBuffer; ++y) {
        for (int x = 0; x < kBuffer; ++x) {
            const int ix = x - kOffset, iy = y - kOffset;
            // Pixels inside the clip may change freely; every other pixel, guard included, must
            // equal its value before the draw.
            const bool inClip = ix >= clip.mX && ix < clip.mX + clip.mWidth && iy >= clip.mY && iy < clip.mY + clip.mHeight;
            if (!inClip) {
                ASSERT_EQ(buffer[y * kBuffer + x], before[y * kBuffer + x]) << "pixel " << ix << "," << iy;
            }
        }
    }
}

}  // namespace

TEST(SWTriFuzzTest, NothingIsWrittenOutsideTheClip) {
    SWTri_AddAllDrawTriFuncs();
    std::mt19937 random(20261212);
    std::vector<uint32_t> texels(5 * 3);
    for (uint32_t& texel : texels) texel = uint32_t(random());
    MemoryImage texture;
    texture.SetBits(texels.data(), 5, 3);
    // Rounds cycle through the four formats in turn, and about a third of the draws are
    // untextured.
    for (int round = 0; round < 3000; ++round) {
        MemoryImage* tex = random() % 3 == 0 ? nullptr : &texture;
        switch (round % 4) {
            case 0: DrawAndCheck<uint32_t>(random, 0x8888, tex); break;
            case 1: DrawAndCheck<uint32_t>(random, 0x888, tex); break;
            case 2: DrawAndCheck<uint16_t>(random, 0x565, tex); break;
            default: DrawAndCheck<uint16_t>(random, 0x555, tex); break;
        }
        // An ASSERT_EQ inside DrawAndCheck returns only from that helper, so the loop stops here
        // after the first bad pixel.
        if (HasFatalFailure()) break;
    }
    // SWTri_AddAllDrawTriFuncs filled the global table, so it is cleared before other tests run.
    std::fill(std::begin(gDrawTriFuncs), std::end(gDrawTriFuncs), nullptr);
}
