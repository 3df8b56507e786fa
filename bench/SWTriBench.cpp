// SWTriBench.cpp - fill rate of the software triangle rasterizer per family of draw
// functions (untextured, nearest, bilinear, blended, vertex-coloured) in the two 32-bit
// formats and 5-6-5, over meshes of small triangles; pixels per second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SWTriStrip.h"
#include "framework/swtri/SWTri.h"

using namespace Orvo;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A 64 x 64 texture with some transparent and partly transparent texels.
MemoryImage* Texture(bool withAlpha) {
    static MemoryImage opaque, alpha;
    MemoryImage& image = withAlpha ? alpha : opaque;
    if (image.mWidth == 0) {
        std::vector<uint32_t> texels(64 * 64);
        std::mt19937 random(withAlpha ? 7 : 8);
        for (uint32_t& t : texels) t = (random() & 0xFFFFFF) | (withAlpha ? (random() & 0xFF000000) : 0xFF000000);
        image.SetBits(texels.data(), 64, 64);
    }
    return &image;
}

// Triangles of `size` pixels on a side tiling the destination, as a list of strips of three.
std::vector<TriangleVertex> Mesh(int size) {
    std::vector<TriangleVertex> corners;
    std::mt19937 random(1);
    for (int y = 0; y + size <= kHeight; y += size) {
        for (int x = 0; x + size <= kWidth; x += size) {
            const uint32_t color = random() | 0xC0000000;
            const float u = float(x % 64) / 64, v = float(y % 64) / 64, span = float(size) / 64;
            corners.emplace_back(float(x), float(y), u, v, color);
            corners.emplace_back(float(x + size), float(y), u + span, v, color ^ 0x00FF00);
            corners.emplace_back(float(x), float(y + size), u, v + span, color ^ 0xFF0000);
        }
    }
    return corners;
}

enum Family { UNTEXTURED, NEAREST, BILINEAR, BLENDED, VERTEX_COLOURED };
const char* kFamilyNames[] = {"untextured V", "nearest T", "bilinear TBL", "blended TB", "vertex-coloured TV"};

// range(0): family; range(1): pixel format; range(2): triangle size in pixels.
void BM_FillRate(benchmark::State& state) {
    SWTri_AddAllDrawTriFuncs();
    const Family family = Family(state.range(0));
    const int format = int(state.range(1));
    const int size = int(state.range(2));
    const int bytes = format == 0x565 ? 2 : 4;
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * bytes, 0x80);
    const std::vector<TriangleVertex> mesh = Mesh(size);
    MemoryImage* texture = family == UNTEXTURED ? nullptr : Texture(family == BLENDED);
    const bool linear = family == BILINEAR;
    const bool vertexColors = family == UNTEXTURED || family == VERTEX_COLOURED;
    const Rect clip(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        for (size_t k = 0; k + 3 <= mesh.size(); k += 3) {
            SWTri_DrawTriStrip(&mesh[k], 3, texture, Color::White, 0, clip, reinterpret_cast<uint32_t*>(pixels.data()),
                               kWidth * bytes, format, linear, vertexColors);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    // Each triangle covers half its square.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mesh.size() / 3) * size * size / 2);
    state.SetLabel(std::string(kFamilyNames[family]) + (format == 0x8888 ? " 8888" : format == 0x888 ? " 888" : " 565"));
}
BENCHMARK(BM_FillRate)->ArgsProduct({{UNTEXTURED, NEAREST, BILINEAR, BLENDED, VERTEX_COLOURED}, {0x8888, 0x888, 0x565}, {8, 32}});

}  // namespace

BENCHMARK_MAIN();
