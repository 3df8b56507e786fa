// The 16-bit surface row loops: the scalar set's formulas against the mask and table forms
// the surface routes were written in, and the vector sets (SSE2, and AVX2 where this
// processor has it) against the scalar set on random rows of every width up to past two
// groups, at every alignment, with groups wholly clear, wholly opaque or without colour,
// random native values (premultiplied or not), destinations and tints, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/display/Surface16RowKernels.h"
#include "tests/support/VectorKernelSets.h"

namespace {

using namespace Orvo;

struct MaskLayout {
    const char* name;
    uint32_t red, green, blue;
};

// 5-6-5 and 5-5-5 in both orders, and layouts of other whole channels: narrow, of a
// single bit, of eight bits, with unused bits between them.
const MaskLayout LAYOUTS[] = {
    {"565", 0xF800, 0x07E0, 0x001F},   {"555", 0x7C00, 0x03E0, 0x001F},   {"bgr565", 0x001F, 0x07E0, 0xF800},
    {"bgr555", 0x001F, 0x03E0, 0x7C00}, {"444", 0x0F00, 0x00F0, 0x000F},  {"8-4-4", 0xFF00, 0x00F0, 0x000F},
    {"332", 0x00E0, 0x001C, 0x0003},   {"1-8-1 gaps", 0x8000, 0x3FC0, 0x0004},
};

Channels16 ChannelsOf(const MaskLayout& layout) {
    Channels16 channels{};
    EXPECT_TRUE(Channels16::Of(layout.red, layout.green, layout.blue, channels)) << layout.name;
    return channels;
}

TEST(Surface16RowKernelsTest, ChannelsAreWholeRunsOfUpToEightBitsBelowBit16) {
    struct Case {
        uint32_t red, green, blue;
        bool whole;
    } cases[] = {
        {0xF800, 0x07E0, 0x001F, true},    // 5-6-5
        {0x8000, 0x0001, 0x0100, true},    // single bits
        {0xFF00, 0x00F0, 0x000F, true},    // eight bits
        {0x1FF00, 0x00F0, 0x000F, false},  // nine bits, past bit 15
        {0xFF80, 0x0070, 0x000F, false},   // nine bits
        {0xF800, 0x07E0, 0x0000, false},   // no blue
        {0xF800, 0x0FE0, 0x001F, false},   // green overlaps red
        {0xF800, 0x07A0, 0x001F, false},   // green with a hole
        {0x10000, 0x07E0, 0x001F, false},  // red above the low 16 bits
    };
    for (const Case& c : cases) {
        Channels16 channels{};
        EXPECT_EQ(Channels16::Of(c.red, c.green, c.blue, channels), c.whole) << std::hex << c.red << " " << c.green;
    }
    Channels16 channels{};
    ASSERT_TRUE(Channels16::Of(0xF800, 0x07E0, 0x001F, channels));
    EXPECT_EQ(channels.red.shift, 11);
    EXPECT_EQ(channels.red.bits, 5);
    EXPECT_EQ(channels.green.shift, 5);
    EXPECT_EQ(channels.green.bits, 6);
    EXPECT_EQ(channels.blue.shift, 0);
    EXPECT_EQ(channels.blue.bits, 5);
}

// The routes' forms: the fill weighs each masked channel in place and rounds with the
// mask; the additive blit sums the masked channels and saturates through the display's
// table, min(i, maximum).
uint16_t FillMaskForm(uint16_t d, uint32_t part, uint32_t keep, const MaskLayout& m) {
    uint32_t out = part;
    for (uint32_t mask : {m.red, m.green, m.blue}) out += (((d & mask) * keep + mask) >> 8) & mask;
    return uint16_t(out);
}

uint16_t AddTableForm(uint16_t d, uint32_t v, const MaskLayout& m, const Channels16& c) {
    if ((v & 0xFFFFFF) == 0) return d;
    uint32_t out = 0;
    const uint32_t masks[] = {m.red, m.green, m.blue};
    const Channel16 channels[] = {c.red, c.green, c.blue};
    for (int k = 0; k < 3; ++k) {
        const uint32_t sum = ((d & masks[k]) + (v & masks[k])) >> channels[k].shift;
        out |= std::min(sum, channels[k].Max()) << channels[k].shift;
    }
    return uint16_t(out);
}

TEST(Surface16RowKernelsTest, ScalarFormulasMatchTheRoutesMaskAndTableForms) {
    std::mt19937 random(565);
    for (const MaskLayout& layout : LAYOUTS) {
        const Channels16 channels = ChannelsOf(layout);
        for (int round = 0; round < 40000; ++round) {
            const auto d = uint16_t(random());
            const uint32_t v = round % 7 == 0 ? random() & 0xFF000000u : uint32_t(random());
            const uint32_t keep = round % 5 == 0 ? 256 : 1 + random() % 256;
            const uint32_t part = random() & 0xFFFF;
            ASSERT_EQ(FillPixel16(d, part, keep, channels), FillMaskForm(d, part, keep, layout))
                << layout.name << " d " << d << " keep " << keep;
            ASSERT_EQ(AddPixel16(d, v, channels), AddTableForm(d, v, layout, channels))
                << layout.name << " d " << d << " v " << v;
        }
    }
}

std::vector<const Surface16RowKernels*> VectorSets() {
    return testsupport::VectorSets<Surface16RowKernels>({Sse2Surface16Rows(), Avx2Surface16Rows()});
}

// A native value of one kind: 0 opaque, 1 clear, 2 any alpha, 3 without colour (any
// alpha). Clear values sometimes carry colour, as no native value made from a picture
// does, so that the routes' tests of alpha and of colour are told apart.
uint32_t RandomNative(std::mt19937& random, int kind) {
    static const uint32_t alphas[] = {0x00, 0xFF, 0x01, 0x7F, 0x80, 0xFE};
    const uint32_t alpha = kind == 0 ? 0xFFu : kind == 1 ? 0u : (random() % 3 == 0 ? random() % 256 : alphas[random() % 6]);
    const uint32_t colour = kind == 3 || (kind == 1 && random() % 2 == 0) ? 0u : random() & 0xFFFFFF;
    return alpha << 24 | colour;
}

// Rows `stride` apart, in runs of 8 or 16 values of one random kind, so that whole groups
// of either set take the shortcuts.
std::vector<uint32_t> RandomNatives(std::mt19937& random, size_t count) {
    std::vector<uint32_t> values(count);
    int kind = 2;
    size_t run = 8;
    for (size_t i = 0; i < count; ++i) {
        if (i % run == 0) {
            kind = int(random() % 4);
            run = random() % 2 == 0 ? 8 : 16;
        }
        values[i] = RandomNative(random, kind);
    }
    return values;
}

struct RowLayout {
    int width, height, stride, sourceOffset, destOffset;
};

// Widths up to past the widest set's groups: two of 16 pixels, and the opaque fill's
// unrolled step of 64.
RowLayout RandomRowLayout(std::mt19937& random) {
    const int width = int(random() % 81);
    return RowLayout{width, 1 + int(random() % 3), width + int(random() % 5), int(random() % 8), int(random() % 8)};
}

// Runs `draw` with the scalar set and with `set` on the same destination and compares
// every pixel, those around the rows too.
template <typename Draw>
void ExpectSame(const Surface16RowKernels& set, const std::vector<uint16_t>& dest, const RowLayout& layout,
                const std::vector<uint32_t>& source, const Draw& draw, const char* what, int round) {
    std::vector<uint16_t> want = dest, got = dest;
    auto rowsOver = [&](std::vector<uint16_t>& pixels) {
        return SurfaceRows16{pixels.data() + layout.destOffset, size_t(layout.stride), source.data() + layout.sourceOffset,
                             size_t(layout.stride), layout.width, layout.height};
    };
    draw(ScalarSurface16Rows(), rowsOver(want));
    draw(set, rowsOver(got));
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << set.name << " " << what << " round " << round << " index " << i << " width "
                                   << layout.width;
    }
}

SpreadBlend RandomBlend(std::mt19937& random, int round) {
    static const uint32_t alphas[] = {255, 0, 1, 128, 254};
    const bool grey = round % 2 == 0;
    const uint32_t tintAlpha = round % 3 == 0 ? random() % 256 : alphas[random() % 5];
    const uint32_t factor = random() % 4 == 0 ? 31 : random() % 32;
    return SpreadBlend{round % 4 < 2, grey, tintAlpha == 255, factor, tintAlpha};
}

TEST(Surface16RowKernelsTest, VectorSetsMatchTheScalarReference) {
    ASSERT_NE(Sse2Surface16Rows(), nullptr);  // every x86-64 build has the SSE2 set
    std::mt19937 random(2029);
    for (const Surface16RowKernels* set : VectorSets()) {
        for (int round = 0; round < 3000; ++round) {
            const RowLayout layout = RandomRowLayout(random);
            const size_t size = size_t(layout.stride) * size_t(layout.height) + 8;
            const std::vector<uint32_t> source = RandomNatives(random, size);
            std::vector<uint16_t> dest(size);
            for (uint16_t& p : dest) p = uint16_t(random());
            const MaskLayout& masks = LAYOUTS[size_t(round) % std::size(LAYOUTS)];
            const Channels16 channels = ChannelsOf(masks);
            const uint32_t keep = round % 5 == 0 ? 256 : 1 + random() % 256;
            const uint32_t part = random() & 0xFFFF;
            const SpreadBlend blend = RandomBlend(random, round);

            const bool skipClear = round % 2 == 0;
            const auto value = uint16_t(random());
            ExpectSame(*set, dest, layout, source,
                       [&](const Surface16RowKernels& k, const SurfaceRows16& rows) { k.copy(rows, skipClear); },
                       skipClear ? "keyed copy" : "copy", round);
            ExpectSame(*set, dest, layout, source,
                       [&](const Surface16RowKernels& k, const SurfaceRows16& rows) { k.fill(rows, value); }, "fill",
                       round);
            ExpectSame(*set, dest, layout, source,
                       [&](const Surface16RowKernels& k, const SurfaceRows16& rows) { k.add(rows, channels); }, masks.name,
                       round);
            ExpectSame(*set, dest, layout, source,
                       [&](const Surface16RowKernels& k, const SurfaceRows16& rows) {
                           k.fillTranslucent(rows, part, keep, channels);
                       },
                       masks.name, round);
            ExpectSame(*set, dest, layout, source,
                       [&](const Surface16RowKernels& k, const SurfaceRows16& rows) { k.overSpread(rows, blend); },
                       blend.grey ? "grey" : "untinted", round);
        }
    }
}

// The lane arithmetic's extremes: every alpha with channels of 0, 1, half and all ones,
// against destinations of 0, all ones and mixed, with the tints whose sums carry from
// one field of the spread word into the next.
TEST(Surface16RowKernelsTest, ExtremeChannelsMatchTheScalarReference) {
    std::vector<uint32_t> source;
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (uint32_t low : {0x0000u, 0x0821u, 0x7BEFu, 0x8410u, 0xFFFFu}) source.push_back(alpha << 24 | low);
    }
    const RowLayout layout{int(source.size()), 1, int(source.size()), 0, 0};
    const SpreadBlend blends[] = {
        {true, false, true, 0, 255},  {false, false, true, 0, 255}, {true, true, true, 31, 255},
        {false, true, true, 31, 255}, {true, true, false, 31, 254}, {false, true, false, 31, 1},
        {true, true, false, 0, 0},    {false, true, false, 16, 128},
    };
    for (const Surface16RowKernels* set : VectorSets()) {
        for (uint16_t background : {uint16_t(0), uint16_t(0xFFFF), uint16_t(0x8421)}) {
            const std::vector<uint16_t> dest(source.size(), background);
            for (const SpreadBlend& blend : blends) {
                ExpectSame(*set, dest, layout, source,
                           [&](const Surface16RowKernels& k, const SurfaceRows16& rows) { k.overSpread(rows, blend); },
                           "spread", 0);
            }
            for (const MaskLayout& masks : LAYOUTS) {
                const Channels16 channels = ChannelsOf(masks);
                ExpectSame(*set, dest, layout, source,
                           [&](const Surface16RowKernels& k, const SurfaceRows16& rows) { k.add(rows, channels); },
                           masks.name, 0);
                for (uint32_t keep : {1u, 2u, 128u, 255u, 256u}) {
                    ExpectSame(*set, dest, layout, source,
                               [&](const Surface16RowKernels& k, const SurfaceRows16& rows) {
                                   k.fillTranslucent(rows, 0xFFFF, keep, channels);
                               },
                               masks.name, 0);
                }
            }
        }
    }
}

}  // namespace
