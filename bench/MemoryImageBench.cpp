// MemoryImageBench.cpp - speed of the software drawing routines of memory images, in
// pixels per second (items per second in the report).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

using namespace Orvo;

namespace {

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;
constexpr int TILE = 32;

void MakeScreen(MemoryImage& screen) {
    std::vector<uint32_t> pixels(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
    std::mt19937 random(1);
    for (uint32_t& p : pixels) p = 0xFF000000 | (random() & 0xFFFFFF);
    screen.SetBits(pixels.data(), SCREEN_WIDTH, SCREEN_HEIGHT, true);
}

// A sprite-like tile: a transparent border, a soft edge and an opaque middle.
void MakeTile(MemoryImage& tile, bool fewColours) {
    std::vector<uint32_t> pixels(TILE * TILE);
    std::mt19937 random(2);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            const int edge = std::min(std::min(x, y), std::min(TILE - 1 - x, TILE - 1 - y));
            const uint32_t alpha = edge < 3 ? 0 : (edge < 5 ? 0x80 : 0xFF);
            const uint32_t colour = fewColours ? (random() % 64) * 0x040404u : random() & 0xFFFFFF;
            pixels[size_t(y) * TILE + size_t(x)] = (alpha << 24) | colour;
        }
    }
    tile.SetBits(pixels.data(), TILE, TILE, true);
}

void FillRectOpaque(benchmark::State& state) {
    MemoryImage screen(nullptr);
    MakeScreen(screen);
    const Color colour = state.range(0) ? Color(40, 80, 120, 255) : Color(40, 80, 120, 128);
    for (auto _ : state) {
        screen.FillRect(Rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), colour, DRAW_MODE_NORMAL);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SCREEN_WIDTH * SCREEN_HEIGHT);
}
BENCHMARK(FillRectOpaque)->Arg(1)->Arg(0)->ArgName("opaque");

enum TileCase { RUN_LENGTH, OVER_BLEND, PALETTIZED, COLOURISED, ADDITIVE };

// 32 x 32 tiles blitted edge to edge across the whole screen.
void TileBlits(benchmark::State& state) {
    const TileCase which = TileCase(state.range(0));
    MemoryImage screen(nullptr);
    MakeScreen(screen);
    // The over-blend path is taken when the screen may hold transparency.
    if (which == OVER_BLEND) screen.SetAlphaFlags(false, true);
    MemoryImage tile(nullptr);
    MakeTile(tile, which == PALETTIZED);
    if (which == PALETTIZED) tile.Palettize();
    const Color colour = which == COLOURISED ? Color(255, 200, 100, 255) : Color::White;
    const int mode = which == ADDITIVE ? DRAW_MODE_ADDITIVE : DRAW_MODE_NORMAL;
    for (auto _ : state) {
        for (int y = 0; y + TILE <= SCREEN_HEIGHT; y += TILE) {
            for (int x = 0; x + TILE <= SCREEN_WIDTH; x += TILE) {
                screen.Blit(&tile, x, y, Rect(0, 0, TILE, TILE), colour, mode);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (SCREEN_WIDTH / TILE) * (SCREEN_HEIGHT / TILE) * TILE * TILE);
}
BENCHMARK(TileBlits)
    ->Arg(RUN_LENGTH)
    ->Arg(OVER_BLEND)
    ->Arg(PALETTIZED)
    ->Arg(COLOURISED)
    ->Arg(ADDITIVE)
    ->ArgName("case(0=runlength,1=over,2=palette,3=colour,4=additive)");

// One whole-screen additive blit of a full-screen source with partial alpha.
void AdditiveBlit(benchmark::State& state) {
    MemoryImage screen(nullptr);
    MakeScreen(screen);
    MemoryImage source(nullptr);
    MakeScreen(source);
    source.SetAlphaFlags(false, true);
    for (auto _ : state) {
        screen.Blit(&source, 0, 0, Rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), Color(200, 100, 50, 200),
                    DRAW_MODE_ADDITIVE);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SCREEN_WIDTH * SCREEN_HEIGHT);
}
BENCHMARK(AdditiveBlit);

// Anti-aliased lines fanning across the screen; pixels are the lines' major lengths.
void AntiAliasedLines(benchmark::State& state) {
    MemoryImage screen(nullptr);
    MakeScreen(screen);
    int64_t pixels = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const double y = i * 5.99 + 0.3;
            screen.DrawLineAA(0.5, y, 799.5, 599.0 - y, Color(255, 255, 255, 200), DRAW_MODE_NORMAL);
            pixels += 800;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(pixels);
}
BENCHMARK(AntiAliasedLines);

// Straight lines fanning across the screen, half of them x-major and half y-major;
// pixels are the lines' major lengths.
void StraightLines(benchmark::State& state) {
    MemoryImage screen(nullptr);
    MakeScreen(screen);
    const Color colour = state.range(0) ? Color(255, 255, 255, 255) : Color(255, 255, 255, 200);
    int64_t pixels = 0;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const double y = i * 11.9 + 0.3;
            screen.DrawLine(0.5, y, 799.5, 599.0 - y, colour, DRAW_MODE_NORMAL);
            const double x = i * 11.9 + 100.3;
            screen.DrawLine(x, 0.5, 799.0 - x, 599.5, colour, DRAW_MODE_NORMAL);
            pixels += 800 + 600;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(pixels);
}
BENCHMARK(StraightLines)->Arg(1)->Arg(0)->ArgName("opaque");

// A concave polygon filled through a drawing context, plain or anti-aliased.
void PolygonFill(benchmark::State& state) {
    MemoryImage screen(nullptr);
    MakeScreen(screen);
    Graphics g(&screen);
    g.SetColor(Color(30, 160, 90, 180));
    const Point star[] = {{400, 20}, {480, 230}, {780, 240}, {540, 380}, {640, 580},
                          {400, 460}, {160, 580}, {260, 380}, {20, 240}, {320, 230}};
    const bool antiAliased = state.range(0) != 0;
    for (auto _ : state) {
        if (antiAliased) g.FillPolygonAA(star, 10, false);
        else g.FillPolygon(star, 10, false);
        benchmark::ClobberMemory();
    }
    // The star's bounding box, as an upper bound of the pixels touched.
    state.SetItemsProcessed(state.iterations() * 760 * 560);
}
BENCHMARK(PolygonFill)->Arg(0)->Arg(1)->ArgName("aa");

void BuildPalette(benchmark::State& state) {
    constexpr int SIZE = 1024;
    std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
    std::mt19937 random(3);
    std::vector<uint32_t> colours(256);
    for (uint32_t& c : colours) c = random();
    // Short runs of one colour, as in drawn artwork.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const uint32_t c = colours[random() % 256];
        for (size_t k = i; k < i + 4; ++k) pixels[k] = c;
    }
    std::vector<uint8_t> indices(pixels.size());
    uint32_t palette[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildExactPalette(pixels.data(), SIZE, SIZE, indices.data(), palette));
    }
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}
BENCHMARK(BuildPalette);

}  // namespace

BENCHMARK_MAIN();
