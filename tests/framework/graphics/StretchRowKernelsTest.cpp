// The vector sets of the stretches' rows (SSE2, and AVX2 where this processor has it)
// against the scalar set, bit for bit, on rows of every width up to past two groups. The
// nearest rows: columns that double, halve, repeat or jump about (each group loaded,
// permuted or gathered), sources with groups wholly clear, wholly opaque and mixed, over
// opaque and translucent destinations. The filtered rows: partial sums of random rows and
// weights, fresh and added to, and column plans of one to three pairs a cell, neighbouring
// or scattered, with sums below 2^24 and sums that pass it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/graphics/StretchRowKernels.h"
#include "tests/support/RandomDest.h"
#include "tests/support/VectorKernelSets.h"

namespace {

using namespace Orvo;

std::vector<const StretchRowKernels*> VectorSets() {
    return testsupport::VectorSets<StretchRowKernels>({Sse2StretchRows(), Avx2StretchRows()});
}

// Runs of eight source pixels of one kind: opaque, clear, or any alpha.
std::vector<uint32_t> RandomSource(std::mt19937& random, size_t count) {
    static const uint32_t alphas[] = {0x00, 0xFF, 0x01, 0x7F, 0x80, 0xFE};
    std::vector<uint32_t> pixels(count);
    uint32_t kind = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i % 8 == 0) kind = random() % 3;
        const uint32_t alpha = kind == 0 ? 0xFFu : kind == 1 ? 0u : (random() % 2 ? random() % 256 : alphas[random() % 6]);
        pixels[i] = alpha << 24 | (random() & 0xFFFFFF);
    }
    return pixels;
}

enum ColumnKind { DOUBLING, HALVING, SCALED, SCATTERED, KINDS };

// The source column of each of `count` destination pixels in a row `srcWidth` long.
std::vector<int> RandomColumns(std::mt19937& random, ColumnKind kind, int count, int srcWidth) {
    std::vector<int> columns(static_cast<size_t>(count));
    const int start = int(random() % 4);
    const double scale = 0.25 + (random() % 100) / 25.0;
    for (int i = 0; i < count; ++i) {
        int column = 0;
        switch (kind) {
            case DOUBLING: column = start + (i + int(random() % 64 == 0)) / 2; break;
            case HALVING: column = start + 2 * i; break;
            case SCALED: column = start + int(i * scale); break;
            default: column = int(random() % uint32_t(srcWidth)); break;
        }
        columns[size_t(i)] = std::min(column, srcWidth - 1);
    }
    return columns;
}

void ExpectSame(const StretchRowKernels& set, const std::vector<uint32_t>& dest, const std::vector<uint32_t>& source,
                const std::vector<int>& columns, int destOffset, int round) {
    const int count = int(columns.size());
    std::vector<uint32_t> want = dest, got = dest;
    ScalarStretchRows().nearestOver(want.data() + destOffset, source.data(), columns.data(), count);
    set.nearestOver(got.data() + destOffset, source.data(), columns.data(), count);
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << set.name << " round " << round << " index " << i << " count " << count;
    }
}

TEST(StretchRowKernelsTest, VectorSetsMatchTheScalarReference) {
    ASSERT_NE(Sse2StretchRows(), nullptr);  // every x86-64 build has the SSE2 set
    std::mt19937 random(4242);
    for (const StretchRowKernels* set : VectorSets()) {
        for (int round = 0; round < 3000; ++round) {
            const int count = int(random() % 41);
            const auto kind = ColumnKind(round % KINDS);
            // Sized to the columns' reach, so a load past the last column runs off the
            // buffer and the address checker sees it.
            const int srcWidth = 1 + int(random() % 90);
            const std::vector<int> columns = RandomColumns(random, kind, count, srcWidth);
            const int reach = columns.empty() ? 1 : *std::max_element(columns.begin(), columns.end()) + 1;
            const std::vector<uint32_t> source = RandomSource(random, size_t(reach));
            const int destOffset = int(random() % 8);
            const std::vector<uint32_t> dest = testsupport::RandomDest(random, size_t(destOffset + count + 8), round % 4 != 0);
            ExpectSame(*set, dest, source, columns, destOffset, round);
        }
    }
}

// The lane arithmetic's extremes: every source alpha with channels 0, 1, 127, 128, 254
// and 255 over opaque and translucent destinations of those channels.
TEST(StretchRowKernelsTest, ExtremeChannelsMatchTheScalarReference) {
    std::vector<uint32_t> source;
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (uint32_t channel : {0u, 1u, 127u, 128u, 254u, 255u}) source.push_back(alpha << 24 | channel * 0x010101u);
    }
    for (const StretchRowKernels* set : VectorSets()) {
        // Doubled, and halved from the even and from the odd pixels.
        for (int pattern = 0; pattern < 3; ++pattern) {
            std::vector<int> columns;
            for (int i = 0;; ++i) {
                const int column = pattern == 0 ? i / 2 : 2 * i + pattern - 1;
                if (column >= int(source.size())) break;
                columns.push_back(column);
            }
            for (uint32_t background : {0xFF000000u, 0xFFFFFFFFu, 0xFF80FF01u, 0x80FF00FFu, 0x00000000u}) {
                const std::vector<uint32_t> dest(columns.size(), background);
                ExpectSame(*set, dest, source, columns, 0, 0);
            }
        }
    }
}

// ---- the filtered stretch

std::vector<uint32_t> AnyPixels(std::mt19937& random, size_t count) {
    std::vector<uint32_t> pixels(count);
    for (uint32_t& p : pixels) p = random();
    return pixels;
}

TEST(StretchRowKernelsTest, AccumulatedSumsMatchTheScalarReference) {
    std::mt19937 random(77);
    for (const StretchRowKernels* set : VectorSets()) {
        for (int round = 0; round < 1500; ++round) {
            const int width = int(random() % 41);
            const std::vector<uint32_t> first = AnyPixels(random, size_t(width)), second = AnyPixels(random, size_t(width));
            const uint32_t firstWeight = random() % 257, secondWeight = 256 - firstWeight;
            const bool pair = round % 2 == 0, fresh = round % 3 == 0;
            std::vector<uint16_t> want(size_t(width) * 4 + 4);
            for (uint16_t& lane : want) lane = uint16_t(random() % (255 * 256 + 1));
            std::vector<uint16_t> got = want;
            ScalarStretchRows().accumulate16(want.data(), first.data(), firstWeight, pair ? second.data() : nullptr,
                                             secondWeight, width, fresh);
            set->accumulate16(got.data(), first.data(), firstWeight, pair ? second.data() : nullptr, secondWeight,
                              width, fresh);
            ASSERT_EQ(got, want) << set->name << " round " << round << " width " << width;
        }
    }
}

// A column plan of `pairs` pairs a cell over `columns` partial-sum columns: neighbouring
// pairs, or two columns anywhere; weights that keep every sum below 2^24, or any.
struct RandomPlan {
    std::vector<int32_t> index;
    std::vector<uint16_t> weight;

    RandomPlan(std::mt19937& random, int cells, int pairs, int columns, bool contiguous, bool bounded) {
        for (int k = 0; k < cells * pairs; ++k) {
            const int32_t left = int32_t(random() % uint32_t(columns - 1));
            index.push_back(left);
            index.push_back(contiguous ? left + 1 : int32_t(random() % uint32_t(columns)));
            for (int side = 0; side < 2; ++side) {
                // Bounded, a cell's 2 x pairs weights add up to at most 257.
                const uint16_t w = uint16_t(bounded ? random() % (257 / (2 * pairs) + 1) : random() % 65536);
                for (int lane = 0; lane < 4; ++lane) weight.push_back(w);
            }
        }
    }
};

TEST(StretchRowKernelsTest, FilteredRowsMatchTheScalarReference) {
    std::mt19937 random(99);
    for (const StretchRowKernels* set : VectorSets()) {
        for (int round = 0; round < 2000; ++round) {
            const int width = int(random() % 41);
            const int pairs = 1 + int(random() % 3);
            const bool contiguous = round % 2 == 0;
            const bool bounded = round % 5 != 0;
            const int columns = 2 + int(random() % 60);
            const RandomPlan plan(random, width, pairs, columns, contiguous, bounded);
            std::vector<uint16_t> partial(size_t(columns) * 4);
            for (uint16_t& lane : partial) {
                // Lanes at the extremes as well as anywhere between.
                const uint32_t roll = random() % 4;
                lane = uint16_t(roll == 0 ? 0 : roll == 1 ? 255 * 256 : random() % (255 * 256 + 1));
            }
            const FilterColumns plan16{plan.index.data(), plan.weight.data(), pairs, contiguous, bounded};
            const int destOffset = int(random() % 8);
            const std::vector<uint32_t> dest = testsupport::RandomDest(random, size_t(destOffset + width + 8), round % 4 != 0);
            std::vector<uint32_t> want = dest, got = dest;
            ScalarStretchRows().filteredRow16(want.data() + destOffset, partial.data(), plan16, width);
            set->filteredRow16(got.data() + destOffset, partial.data(), plan16, width);
            ASSERT_EQ(got, want) << set->name << " round " << round << " width " << width << " pairs " << pairs;
        }
    }
}

}  // namespace
