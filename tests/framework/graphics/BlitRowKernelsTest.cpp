// The vector sets of blit and fill rows (SSE2, and AVX2 where this processor has it)
// against the scalar set: random rows of every width up to past two groups, at every
// alignment, with groups wholly clear, wholly opaque and mixed, opaque destinations and
// destinations of every alpha, and random tints and fill colours give the same pixels bit
// for bit.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/graphics/BlitRowKernels.h"
#include "tests/support/RandomDest.h"
#include "tests/support/VectorKernelSets.h"

namespace {

using namespace Orvo;

std::vector<const BlitRowKernels*> VectorSets() {
    return testsupport::VectorSets<BlitRowKernels>({Sse2BlitRows(), Avx2BlitRows()});
}

// A pixel of one kind: 0 opaque, 1 clear, 2 any alpha, 3 without colour (any alpha).
uint32_t RandomPixel(std::mt19937& random, int kind) {
    static const uint32_t alphas[] = {0x00, 0xFF, 0x01, 0x7F, 0x80, 0xFE};
    const uint32_t alpha = kind == 0 ? 0xFFu : kind == 1 ? 0u : (random() % 3 == 0 ? random() % 256 : alphas[random() % 6]);
    return alpha << 24 | (kind == 3 ? 0u : random() & 0xFFFFFF);
}

// Rows `stride` apart, each run of eight pixels of one random kind, so that whole groups
// take the clear, opaque and colourless shortcuts.
std::vector<uint32_t> RandomRows(std::mt19937& random, int height, int stride, int forceKind = -1) {
    std::vector<uint32_t> pixels(size_t(stride) * size_t(height) + 8);
    int kind = 2;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 8 == 0) kind = forceKind >= 0 ? forceKind : int(random() % 4);
        pixels[i] = RandomPixel(random, kind);
    }
    return pixels;
}

// A destination that holds alpha, in runs of eight pixels that are each wholly opaque,
// wholly clear, wholly between, or mixed, so that every group shortcut and the blend of
// every destination alpha are taken.
std::vector<uint32_t> RandomAlphaDest(std::mt19937& random, size_t count) {
    static const uint32_t alphas[] = {0x00, 0xFF, 0x01, 0x7F, 0x80, 0xFE};
    std::vector<uint32_t> pixels(count);
    int kind = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i % 8 == 0) kind = int(random() % 4);
        const uint32_t between = random() % 2 == 0 ? 1 + random() % 254 : alphas[2 + random() % 4];
        const uint32_t alpha = kind == 0 ? 0xFFu : kind == 1 ? 0u : kind == 2 ? between : alphas[random() % 6];
        pixels[i] = alpha << 24 | (random() & 0xFFFFFF);
    }
    return pixels;
}

struct Layout {
    int width, height, stride, sourceOffset, destOffset;
};

Layout RandomLayout(std::mt19937& random) {
    const int width = int(random() % 41);
    return Layout{width, 1 + int(random() % 3), width + int(random() % 5), int(random() % 8), int(random() % 8)};
}

PixelRows RowsOver(std::vector<uint32_t>& dest, const std::vector<uint32_t>& source, const Layout& layout) {
    return PixelRows{dest.data() + layout.destOffset, size_t(layout.stride), source.data() + layout.sourceOffset,
                     size_t(layout.stride), layout.width, layout.height};
}

// Runs `draw` with the scalar set and with `set` on the same destination and compares.
template <typename Draw>
void ExpectSame(const BlitRowKernels& set, const std::vector<uint32_t>& dest, const Layout& layout,
                const std::vector<uint32_t>& source, const Draw& draw, int round) {
    std::vector<uint32_t> want = dest, got = dest;
    draw(ScalarBlitRows(), RowsOver(want, source, layout));
    draw(set, RowsOver(got, source, layout));
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << set.name << " round " << round << " index " << i << " width " << layout.width;
    }
}

TEST(BlitRowKernelsTest, VectorSetsMatchTheScalarReference) {
    ASSERT_NE(Sse2BlitRows(), nullptr);  // every x86-64 build has the SSE2 set
    std::mt19937 random(2028);
    for (const BlitRowKernels* set : VectorSets()) {
        for (int round = 0; round < 1500; ++round) {
            const Layout layout = RandomLayout(random);
            const size_t size = size_t(layout.stride) * size_t(layout.height) + 8;
            const int sourceKind = round % 5 == 0 ? 0 : -1;  // some sources wholly opaque
            const std::vector<uint32_t> source = RandomRows(random, layout.height, layout.stride, sourceKind);
            const std::vector<uint32_t> dest = testsupport::RandomDest(random, size, round % 4 != 0);
            const uint32_t r = random() % 256, g = random() % 256, b = random() % 256;
            const uint32_t grey = random() % 256;
            const bool gray = round % 3 == 0;
            const uint32_t alphas[] = {255, 0, 1, 128, uint32_t(random() % 256)};
            const OverTint tint{gray ? grey : r, gray ? grey : g, gray ? grey : b, alphas[round % 5],
                                gray || (r == g && g == b)};
            const uint32_t fillColour = random();
            const uint32_t fillAlpha = 1 + random() % 255;
            const bool sourceAlpha = round % 2 == 0;
            const uint32_t channelMask = round % 2 == 0 ? 0x00FFFFFFu : 0x00FF00FFu;

            ExpectSame(*set, dest, layout, source, [](const BlitRowKernels& k, const PixelRows& rows) { k.copy(rows); }, round);
            ExpectSame(*set, dest, layout, source, [](const BlitRowKernels& k, const PixelRows& rows) { k.overOpaque(rows); },
                       round);
            ExpectSame(*set, RandomAlphaDest(random, size), layout, source,
                       [](const BlitRowKernels& k, const PixelRows& rows) { k.over(rows); }, round);
            ExpectSame(*set, dest, layout, source, [](const BlitRowKernels& k, const PixelRows& rows) { k.over(rows); },
                       round);
            ExpectSame(*set, dest, layout, source,
                       [&](const BlitRowKernels& k, const PixelRows& rows) { k.overTinted(rows, tint); }, round);
            ExpectSame(*set, dest, layout, source,
                       [&](const BlitRowKernels& k, const PixelRows& rows) { k.addWhite(rows, sourceAlpha); }, round);
            ExpectSame(*set, dest, layout, source,
                       [&](const BlitRowKernels& k, const PixelRows& rows) {
                           k.fillTranslucent(rows, fillColour, fillAlpha);
                       },
                       round);
            ExpectSame(*set, dest, layout, source,
                       [&](const BlitRowKernels& k, const PixelRows& rows) { k.addNative(rows, channelMask); }, round);
            ExpectSame(*set, RandomAlphaDest(random, size), layout, source,
                       [](const BlitRowKernels& k, const PixelRows& rows) { k.overNative(rows); }, round);
            const uint32_t factor = grey * tint.alpha / 255;
            ExpectSame(*set, RandomAlphaDest(random, size), layout, source,
                       [&](const BlitRowKernels& k, const PixelRows& rows) {
                           k.overNativeGrey(rows, factor, tint.alpha);
                       },
                       round);
        }
    }
}

// The lane arithmetic's extremes: every source alpha and channel against destinations of
// 0 and 255, through every routine, with the tints that round hardest.
TEST(BlitRowKernelsTest, ExtremeChannelsMatchTheScalarReference) {
    std::vector<uint32_t> source;
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (uint32_t channel : {0u, 1u, 127u, 128u, 254u, 255u}) source.push_back(alpha << 24 | channel * 0x010101u);
        source.push_back(alpha << 24 | 0x0000FF);  // over 0x01..FF, a word sum whose blue carries into red
    }
    const Layout layout{int(source.size()), 1, int(source.size()), 0, 0};
    const OverTint tints[] = {{255, 255, 255, 255, true}, {255, 255, 255, 1, true},   {1, 1, 1, 255, true},
                              {255, 0, 128, 255, false},  {254, 255, 1, 254, false}, {0, 0, 0, 0, true}};
    for (const BlitRowKernels* set : VectorSets()) {
        for (uint32_t background : {0xFF000000u, 0xFFFFFFFFu, 0xFF80FF01u, 0xFF01FFFFu}) {
            const std::vector<uint32_t> dest(source.size(), background);
            ExpectSame(*set, dest, layout, source, [](const BlitRowKernels& k, const PixelRows& rows) { k.overOpaque(rows); }, 0);
            for (bool sourceAlpha : {false, true}) {
                ExpectSame(*set, dest, layout, source,
                           [&](const BlitRowKernels& k, const PixelRows& rows) { k.addWhite(rows, sourceAlpha); }, 0);
            }
            for (const OverTint& tint : tints) {
                ExpectSame(*set, dest, layout, source,
                           [&](const BlitRowKernels& k, const PixelRows& rows) { k.overTinted(rows, tint); }, 0);
            }
            ExpectSame(*set, dest, layout, source,
                       [](const BlitRowKernels& k, const PixelRows& rows) { k.addNative(rows, 0x00FFFFFF); }, 0);
            for (uint32_t alpha : {0u, 1u, 127u, 128u, 254u, 255u}) {
                const std::vector<uint32_t> translucent(source.size(), alpha << 24 | (background & 0xFFFFFF));
                ExpectSame(*set, translucent, layout, source,
                           [](const BlitRowKernels& k, const PixelRows& rows) { k.over(rows); }, 0);
                ExpectSame(*set, translucent, layout, source,
                           [](const BlitRowKernels& k, const PixelRows& rows) { k.overNative(rows); }, 0);
                for (uint32_t factor : {0u, 1u, 128u, 255u}) {
                    ExpectSame(*set, translucent, layout, source,
                               [&](const BlitRowKernels& k, const PixelRows& rows) {
                                   k.overNativeGrey(rows, factor, alpha == 0 ? 255 : alpha);
                               },
                               0);
                }
            }
            for (uint32_t alpha : {1u, 2u, 127u, 128u, 254u, 255u}) {
                for (uint32_t colour : {0u, 0xFFFFFFu, 0x01FF80u}) {
                    ExpectSame(*set, dest, layout, source,
                               [&](const BlitRowKernels& k, const PixelRows& rows) {
                                   k.fillTranslucent(rows, alpha << 24 | colour, alpha);
                               },
                               0);
                }
            }
        }
    }
}

// The over blend's weights come from a division by the blended alpha: every source alpha
// over every destination alpha, on channels at both ends and between.
TEST(BlitRowKernelsTest, OverTakesEveryPairOfAlphas) {
    std::mt19937 random(2031);
    const Layout layout{256, 256, 256, 0, 0};
    std::vector<uint32_t> source(256 * 256 + 8), dest(256 * 256 + 8);
    for (const BlitRowKernels* set : VectorSets()) {
        for (int colours = 0; colours < 3; ++colours) {
            for (uint32_t destAlpha = 0; destAlpha < 256; ++destAlpha) {
                for (uint32_t alpha = 0; alpha < 256; ++alpha) {
                    const uint32_t s = colours == 0 ? 0xFFFFFF : colours == 1 ? 0x000000 : random() & 0xFFFFFF;
                    const uint32_t d = colours == 0 ? 0x000000 : colours == 1 ? 0xFFFFFF : random() & 0xFFFFFF;
                    source[destAlpha * 256 + alpha] = alpha << 24 | s;
                    dest[destAlpha * 256 + alpha] = destAlpha << 24 | d;
                }
            }
            ExpectSame(*set, dest, layout, source, [](const BlitRowKernels& k, const PixelRows& rows) { k.over(rows); },
                       colours);
        }
    }
}

}  // namespace
