// Scan conversion: which pixels a triangle covers (fill rule, halves, corner order,
// shared edges of meshes), the values it hands each pixel, and the bounding-box limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "framework/swtri/SWTriDrawFuncs.h"
#include "framework/swtri/SWTriScan.h"

using namespace Orvo;

namespace {

// Drives SWTriScan::Walk over a 32 x 32 int buffer with a shader that records, for each pixel, how
// often it was visited and the last value handed to it, then checks those records against
// hand-traced triangles. At turns pixel coordinates into 16.16 fixed point. Walk gives each call a
// fresh buffer and shader bound to one Coverage, so several triangles can add up in it. Total
// counts the pixels visited exactly once. The expected counts follow one rule: a pixel is sampled
// at its integer coordinate, left and top edges include that point, and right and bottom edges
// leave it out.
constexpr int kSize = 32;
using Corners = SWTriScan::Corner<1>[3];

// Counts visits per pixel and remembers the value handed to each.
struct Coverage {
    // Both vectors are indexed row-major as y * kSize + x, matching the buffer's layout in Walk.
    std::vector<int> count = std::vector<int>(kSize * kSize, 0);
    std::vector<int32_t> value = std::vector<int32_t>(kSize * kSize, 0);
};

struct CountingShader {
    Coverage* coverage;
    int* base;
    void operator()(int* pixel, const int32_t* values) const {
        // Subtracting the buffer start gives the row-major index, since Walk hands the shader the
        // same buffer it scans with rows kSize elements apart.
        const ptrdiff_t at = pixel - base;
        ++coverage->count[at];
        coverage->value[at] = values[0];
    }
};

void Walk(const Corners& corners, Coverage& coverage) {
    // The contents are never read; only the element addresses matter, as the shader turns them
    // back into indices.
    std::vector<int> pixels(kSize * kSize);
    CountingShader shader{&coverage, pixels.data()};
    SWTriScan::Walk(corners, pixels.data(), kSize, shader);
}

SWTriScan::Corner<1> At(double x, double y, int32_t value = 0) {
    // Scaling by 65536 truncates toward zero, so any fraction finer than 1/65536 of a pixel is
    // dropped.
    return SWTriScan::Corner<1>{int32_t(x * 65536), int32_t(y * 65536), {value}};
}

// A pixel visited twice does not count here, so an overlap lowers the total as well as failing the
// per-pixel checks.
int Total(const Coverage& coverage) { return std::count(coverage.count.begin(), coverage.count.end(), 1); }

}  // namespace

// The diagonal x + y = 4 splits the 4 x 4 square: the first triangle keeps x + y < 4, giving rows
// of 4, 3, 2 and 1 (10). The diagonal pixels (1,3), (2,2) and (3,1) go to the second triangle with
// the three pixels beyond them (6).
TEST(SWTriScanTest, TopLeftFillRuleSplitsASquareExactly) {
    Coverage upper, lower, both;
    const Corners first = {At(0, 0), At(4, 0), At(0, 4)};
    const Corners second = {At(4, 0), At(4, 4), At(0, 4)};
    Walk(first, upper);
    Walk(second, lower);
    // Both triangles land in one Coverage, so every pixel of the square must be visited exactly
    // once and nothing outside it.
    Walk(first, both);
    Walk(second, both);
    EXPECT_EQ(Total(upper), 10);
    EXPECT_EQ(Total(lower), 6);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const int at = y * kSize + x;
            EXPECT_EQ(upper.count[at], x + y < 4 && x < 4 && y < 4 ? 1 : 0) << x << "," << y;
            EXPECT_EQ(both.count[at], x < 4 && y < 4 ? 1 : 0) << x << "," << y;
        }
    }
}

TEST(SWTriScanTest, HalvesAndDegenerateTriangles) {
    // Worked counts: rows are taken from the ceiling of the top y up to, but not including, the
    // bottom y, so heights 9.25 to 10 yield no row. For the flat top, the edge x = 6 - 2y gives
    // rows 0, 1 and 2 spans of 6, 4 and 2 pixels (12), and row 3 is the excluded bottom. For the
    // flat bottom, x < 2y gives 0, 2 and 4 pixels (6). In the 2.5 case, row 0 covers columns 3 to
    // 5 and row 1 stops before 4.25 (3 + 2 = 5).
    struct Case { const char* what; Corners corners; int pixels; } cases[] = {
        {"heights 9.25, 9.5, 10 share one ceiling", {At(0, 9.25), At(8, 9.5), At(3, 10)}, 0},
        {"middle corner on the long edge", {At(0, 0), At(2, 2), At(4, 4)}, 0},
        {"long edge on the right", {At(4, 0), At(0, 2), At(4, 4)}, 8},
        {"flat top", {At(0, 0), At(6, 0), At(0, 3)}, 12},
        {"flat bottom", {At(0, 0), At(0, 3), At(6, 3)}, 6},
        {"left x 2.5 starts at 3, right x 6 ends at 5", {At(2.5, 0), At(6, 0), At(2.5, 2)}, 5},
    };
    for (const Case& c : cases) {
        Coverage coverage;
        Walk(c.corners, coverage);
        EXPECT_EQ(Total(coverage), c.pixels) << c.what;
    }
    Coverage right;
    const Corners longOnRight = {At(4, 0), At(0, 2), At(4, 4)};
    Walk(longOnRight, right);
    // Row 0 is empty because the right edge x = 4 is excluded. Row 1 starts where the left edge x
    // = 4 - 2y crosses (2). Row 2 starts at the corner (0). Row 3 starts at x = 2(y - 2) = 2.
    const int rowStart[4] = {4, 2, 0, 2};  // row 0 is empty
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(right.count[y * kSize + x], x >= rowStart[y] ? 1 : 0) << x << "," << y;
    }
}

TEST(SWTriScanTest, ValuesAreLinearAtThePixelPoints) {
    // Value c * 65536 at column c, whichever side the long edge is on.
    for (bool longOnRight : {false, true}) {
        // Both triangles lie on the plane value = x * 65536: here 0 at x = 0 and 8 << 16 at x = 8.
        const Corners leftLong = {At(0, 0, 0), At(8, 0, 8 << 16), At(0, 8, 0)};
        // The corners are 8 at x = 8 and 0 at x = 0, the same plane reached with the long edge on
        // the other side.
        const Corners rightLong = {At(8, 0, 8 << 16), At(0, 4, 0), At(8, 8, 8 << 16)};
        const Corners& corners = longOnRight ? rightLong : leftLong;
        Coverage coverage;
        Walk(corners, coverage);
        int visited = 0;
        for (int at = 0; at < kSize * kSize; ++at) {
            if (coverage.count[at] == 0) continue;
            ++visited;
            EXPECT_EQ(coverage.value[at], (at % kSize) << 16) << "pixel " << at << " long on right " << longOnRight;
        }
        // Keeps the test from passing with almost nothing drawn; the left-long triangle alone
        // covers 8 + 7 + ... + 1 = 36 pixels.
        EXPECT_GT(visited, 20);
    }
}

TEST(SWTriScanTest, EveryCornerOrderDrawsTheSamePixels) {
    // A textured, vertex-coloured, filtered, blended member carries all six values.
    std::vector<uint32_t> texels(16 * 16);
    for (size_t k = 0; k < texels.size(); ++k) texels[k] = 0x80000000u | uint32_t(k * 0x010305u);
    const SWTri_TextureInfo texture{texels.data(), 12, 15 << 16, 15 << 16, 16, 256, 16};
    const SWTri_ColorInfo color{200, 180, 160, 140};
    const SWTri_Vertex corners[3] = {
        {2 << 16, 1 << 16, 255 << 16, 10 << 16, 200 << 16, 30 << 16, 0, 0},
        {27 << 16, 9 << 16, 128 << 16, 250 << 16, 0, 90 << 16, 16 << 16, 4 << 16},
        {9 << 16, 29 << 16, 40 << 16, 70 << 16, 20 << 16, 255 << 16, 3 << 16, 16 << 16},
    };
    std::array<int, 3> order = {0, 1, 2};
    std::vector<uint32_t> first;
    // Starting from the sorted order, next_permutation visits all six orders and then returns
    // false.
    do {
        // Every order starts from the same background, so pixels left undrawn compare equal as
        // well.
        std::vector<uint32_t> pixels(kSize * kSize, 0x40302010);
        const SWTri_Vertex ordered[3] = {corners[order[0]], corners[order[1]], corners[order[2]]};
        SWTri_DrawTri_8888_TBVML(ordered, pixels.data(), kSize * 4, &texture, &color);
        if (first.empty()) {
            first = pixels;
            // Without this, an order that drew nothing would make every later comparison pass
            // trivially.
            EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0x40302010; }), 200);
        } else {
            EXPECT_EQ(pixels, first) << order[0] << order[1] << order[2];
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(SWTriScanTest, RandomIntegerMeshesCoverEachPixelOnce) {
    // The fixed seed makes every round, and any failure message, reproducible.
    std::mt19937 random(1234);
    constexpr int kCells = 3;
    constexpr int kStep = 8;
    for (int round = 0; round < 40; ++round) {
        // A grid whose inner points are nudged, each cell cut along a random diagonal,
        // each triangle's corners given in a random order.
        SWTriScan::Corner<1> grid[kCells + 1][kCells + 1];
        for (int gy = 0; gy <= kCells; ++gy) {
            for (int gx = 0; gx <= kCells; ++gx) {
                const bool inner = gx > 0 && gx < kCells && gy > 0 && gy < kCells;
                const int dx = inner ? int(random() % 5) - 2 : 0;
                const int dy = inner ? int(random() % 5) - 2 : 0;
                grid[gy][gx] = At(gx * kStep + dx, gy * kStep + dy);
            }
        }
        Coverage coverage;
        for (int gy = 0; gy < kCells; ++gy) {
            for (int gx = 0; gx < kCells; ++gx) {
                const auto& a = grid[gy][gx];
                const auto& b = grid[gy][gx + 1];
                const auto& c = grid[gy + 1][gx];
                const auto& d = grid[gy + 1][gx + 1];
                Corners halves[2];
                // Chooses the diagonal a-d or the diagonal b-c, so shared edges run both ways
                // across the mesh.
                if (random() % 2) {
                    halves[0][0] = a, halves[0][1] = b, halves[0][2] = d;
                    halves[1][0] = a, halves[1][1] = d, halves[1][2] = c;
                } else {
                    halves[0][0] = a, halves[0][1] = b, halves[0][2] = c;
                    halves[1][0] = b, halves[1][1] = d, halves[1][2] = c;
                }
                for (Corners& half : halves) {
                    // Shuffling the corners checks that the result does not depend on the order in
                    // which corners arrive, on top of the edge sharing.
                    std::shuffle(std::begin(half), std::end(half), random);
                    Walk(half, coverage);
                }
            }
        }
        const int edge = kCells * kStep;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // ASSERT ends the test at the first bad pixel, so a broken round does not flood
                // the output.
                ASSERT_EQ(coverage.count[y * kSize + x], x < edge && y < edge ? 1 : 0)
                    << "round " << round << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(SWTriScanTest, SliversStayInsideTheirBoundingBox) {
    // Edges that move tens of thousands of pixels per row overflow the 16.16 steps; the
    // spans are still held to the corners' columns and rows.
    struct Case { Corners corners; } cases[] = {
        {{At(0, 5), At(30, 5.00001), At(1, 5.00002)}},
        {{SWTriScan::Corner<1>{0, 5 << 16, {0}}, SWTriScan::Corner<1>{31 << 16, (5 << 16) + 1, {0}},
          SWTriScan::Corner<1>{2 << 16, (6 << 16) + 1, {0}}}},
        {{At(3, 2), At(3.00001, 30), At(3.00002, 2.00001)}},
    };
    for (const Case& c : cases) {
        Coverage coverage;
        Walk(c.corners, coverage);
        for (int at = 0; at < kSize * kSize; ++at) {
            if (coverage.count[at] == 0) continue;
            const int x = at % kSize, y = at / kSize;
            // The corners' half-open bounding box in 16.16 is recomputed from the same values the
            // walk was given.
            int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
            for (const auto& corner : c.corners) {
                minX = std::min(minX, corner.x), maxX = std::max(maxX, corner.x);
                minY = std::min(minY, corner.y), maxY = std::max(maxY, corner.y);
            }
            // Each covered pixel's integer point must lie in [min, max) on both axes. In the
            // second case, for example, only rows 5 and 6 fit between 5 << 16 and (6 << 16) + 1.
            EXPECT_GE(int64_t(x) << 16, minX);
            EXPECT_LT(int64_t(x) << 16, maxX);
            EXPECT_GE(int64_t(y) << 16, minY);
            EXPECT_LT(int64_t(y) << 16, maxY);
            EXPECT_EQ(coverage.count[at], 1);
        }
    }
}
