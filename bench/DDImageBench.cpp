// DDImageBench.cpp - speed of the blits and fills that write straight into a surface, the
// path every frame takes, and of the rotated and stretched surface blits, in pixels per
// second (items per second in the report). Each case runs on a 32-bit (8-8-8) and a
// 16-bit (5-6-5) display; the screen is held locked for the whole run, as the widget
// manager holds it for a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchScreen.h"
#include "framework/display/DDImage.h"

using namespace Orvo;
using namespace win32;

namespace {

using benchsupport::SCREEN_HEIGHT;
using benchsupport::SCREEN_WIDTH;
constexpr int TILE = 32;

// The screen and the pictures drawn onto it.
class BenchDisplay : public benchsupport::BenchScreen {
public:
    explicit BenchDisplay(int bits) : BenchScreen(bits) {}
    ~BenchDisplay() { images.clear(); }

    // A picture of the display, its tables built before timing starts.
    DDImage* Picture(const std::vector<uint32_t>& pixels, int width, int height) {
        images.push_back(std::make_unique<DDImage>(&display));
        DDImage* image = images.back().get();
        image->SetBits(pixels.data(), width, height);
        image->GetNativeAlphaData(&display);
        image->GetRLAlphaData();
        image->GetRLAdditiveData(&display);
        return image;
    }

    std::vector<std::unique_ptr<DDImage>> images;
};

// A tile whose pixels are all opaque (ground), or a sprite-like one with a transparent
// border, a soft edge and an opaque middle.
std::vector<uint32_t> TilePixels(bool sprite) {
    std::vector<uint32_t> pixels(TILE * TILE);
    std::mt19937 random(2);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            const int edge = std::min(std::min(x, y), std::min(TILE - 1 - x, TILE - 1 - y));
            const uint32_t alpha = !sprite ? 0xFF : (edge < 3 ? 0 : (edge < 5 ? 0x80 : 0xFF));
            pixels[size_t(y) * TILE + size_t(x)] = (alpha << 24) | (random() & 0xFFFFFF);
        }
    }
    return pixels;
}

// A 9 x 14 glyph: anti-aliased strokes over a transparent cell.
std::vector<uint32_t> GlyphPixels() {
    std::vector<uint32_t> pixels(9 * 14);
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool stroke = x == 2 || x == 6 || y == 7;
            const bool edge = x == 1 || x == 3 || x == 5 || x == 7 || y == 6 || y == 8;
            const uint32_t alpha = stroke ? 0xFF : (edge ? 0x60 : 0);
            pixels[size_t(y) * 9 + size_t(x)] = (alpha << 24) | 0xFFFFFF;
        }
    }
    return pixels;
}

void SurfaceFill(benchmark::State& state) {
    BenchDisplay bench(int(state.range(0)));
    const Color colour = state.range(1) ? Color(40, 80, 120, 255) : Color(40, 80, 120, 128);
    for (auto _ : state) {
        bench.screen->FillRect(Rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), colour, DRAW_MODE_NORMAL);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SCREEN_WIDTH * SCREEN_HEIGHT);
}
BENCHMARK(SurfaceFill)->ArgsProduct({{32, 16}, {1, 0}})->ArgNames({"bits", "opaque"});

enum TileRoute { COPY, RUN_LENGTH, TINTED, ADDITIVE };

// A frame of 32 x 32 tiles edge to edge over the 800 x 600 screen (25 x 19 tiles, the
// last row cut), as the map is drawn.
void TileFrame(benchmark::State& state) {
    BenchDisplay bench(int(state.range(0)));
    const auto route = TileRoute(state.range(1));
    DDImage* tile = bench.Picture(TilePixels(route != COPY), TILE, TILE);
    const Color colour = route == TINTED ? Color(200, 160, 120, 255) : Color::White;
    const int mode = route == ADDITIVE ? DRAW_MODE_ADDITIVE : DRAW_MODE_NORMAL;
    int64_t pixels = 0;
    for (auto _ : state) {
        for (int y = 0; y < SCREEN_HEIGHT; y += TILE) {
            const int height = std::min(TILE, SCREEN_HEIGHT - y);
            for (int x = 0; x < SCREEN_WIDTH; x += TILE) {
                bench.screen->Blit(tile, x, y, Rect(0, 0, TILE, height), colour, mode);
                pixels += int64_t(TILE) * height;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(pixels);
}
BENCHMARK(TileFrame)
    ->ArgsProduct({{32, 16}, {COPY, RUN_LENGTH, TINTED, ADDITIVE}})
    ->ArgNames({"bits", "route"});

// An 80-glyph line of text, tinted, glyph by glyph.
void TintedGlyphs(benchmark::State& state) {
    BenchDisplay bench(int(state.range(0)));
    DDImage* glyph = bench.Picture(GlyphPixels(), 9, 14);
    const Color colour(255, 220, 40, 255);
    for (auto _ : state) {
        for (int i = 0; i < 80; ++i) bench.screen->Blit(glyph, 10 + i * 9, 300, Rect(0, 0, 9, 14), colour, DRAW_MODE_NORMAL);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 80 * 9 * 14);
}
BENCHMARK(TintedGlyphs)->Arg(32)->Arg(16)->ArgName("bits");

// A size x size picture: opaque noise, or a sprite whose border is transparent.
std::vector<uint32_t> SpritePixels(int size, bool sprite) {
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    std::mt19937 random(3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int edge = std::min(std::min(x, y), std::min(size - 1 - x, size - 1 - y));
            const uint32_t alpha = sprite && edge < size / 8 ? 0 : 0xFF;
            pixels[size_t(y) * size_t(size) + size_t(x)] = (alpha << 24) | (random() & 0xFFFFFF);
        }
    }
    return pixels;
}

enum RotateBlend { PLAIN, TINT, ADD };

// A 256 x 256 picture turned by 30 degrees about its centre, in the middle of the screen:
// the per-row inverse mapping, the bilinear sample and the blend of each kind.
void SurfaceRotated(benchmark::State& state) {
    BenchDisplay bench(int(state.range(0)));
    const auto blend = RotateBlend(state.range(1));
    DDImage* picture = bench.Picture(SpritePixels(256, false), 256, 256);
    const Color colour = blend == TINT ? Color(200, 160, 120, 255) : Color::White;
    const int mode = blend == ADD ? DRAW_MODE_ADDITIVE : DRAW_MODE_NORMAL;
    const double angle = 30.0 * 3.14159265358979 / 180.0;
    const Rect screen(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    for (auto _ : state) {
        bench.screen->BlitRotated(picture, 272, 172, Rect(0, 0, 256, 256), screen, colour, mode, angle, 128, 128);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(SurfaceRotated)->ArgsProduct({{32, 16}, {PLAIN, TINT, ADD}})->ArgNames({"bits", "blend"});

enum StretchRoute { BLT, LOOPS, LOOPS_TINTED, LOOPS_ADDITIVE, MIRRORED, FILTERED };

// A 64 x 64 picture enlarged to 200 x 150 (items: destination pixels) through each route
// of the stretched blits: DirectDraw's Blt between surfaces, the nearest-pixel loops
// (plain, tinted, additive, mirrored) and the filtered stretch through a temporary image.
void SurfaceStretched(benchmark::State& state) {
    BenchDisplay bench(int(state.range(0)));
    const auto route = StretchRoute(state.range(1));
    // A surface picture without partial alpha takes the Blt when drawn plainly; one with
    // a soft edge takes the loops.
    std::vector<uint32_t> pixels = SpritePixels(64, route != BLT && route != FILTERED);
    if (route == LOOPS) pixels[0] = 0x80FFFFFF;
    DDImage* picture = bench.Picture(pixels, 64, 64);
    const Color colour = route == LOOPS_TINTED ? Color(200, 160, 120, 255) : Color::White;
    const int mode = route == LOOPS_ADDITIVE ? DRAW_MODE_ADDITIVE : DRAW_MODE_NORMAL;
    const Rect dest(300, 200, 200, 150);
    const Rect screen(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    for (auto _ : state) {
        if (route == MIRRORED) {
            bench.screen->BlitStretchedMirrored(picture, dest, Rect(0, 0, 64, 64), screen, colour, mode, true);
        } else {
            bench.screen->BlitStretched(picture, dest, Rect(0, 0, 64, 64), screen, colour, mode, route != FILTERED);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * dest.mWidth * dest.mHeight);
}
BENCHMARK(SurfaceStretched)
    ->ArgsProduct({{32, 16}, {BLT, LOOPS, LOOPS_TINTED, LOOPS_ADDITIVE, MIRRORED, FILTERED}})
    ->ArgNames({"bits", "route"});

}  // namespace

BENCHMARK_MAIN();
