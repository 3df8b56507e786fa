// TransformBlitBench.cpp - speed of the transformed blits of memory images (rotated,
// filtered and nearest-pixel stretches) and of one line of text through Graphics, in
// pixels (or characters) per second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

using namespace Orvo;

namespace {

void MakeRandom(MemoryImage& image, int width, int height, uint32_t alphaMask, unsigned seed) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    std::mt19937 random(seed);
    // Masking alpha and then OR-ing in 0x80000000 keeps the top alpha bit set, so with mask
    // 0xFF000000 alpha falls in 0x80..0xFF. The fixed seed gives the same content on every run.
    for (uint32_t& p : pixels) p = (random() & 0xFFFFFF) | (random() & alphaMask) | 0x80000000;
    image.SetBits(pixels.data(), width, height, true);
}

void BM_Rotated128At30Degrees(benchmark::State& state) {
    MemoryImage screen, sprite;
    MakeRandom(screen, 320, 240, 0xFF000000, 1);
    MakeRandom(sprite, 128, 128, 0xFF000000, 2);
    // 30 degrees in radians, about 0.5236.
    const double angle = 30.0 * 3.14159265358979 / 180.0;
    for (auto _ : state) {
        // At 96, 56 the 128 x 128 sprite's box is centred on the 320 x 240 screen (96 + 64 = 160,
        // 56 + 64 = 120), and the last two arguments are 64, 64, the middle of the source.
        screen.BlitRotated(&sprite, 96, 56, Rect(0, 0, 128, 128), Rect(0, 0, 320, 240), Color::White, 0, angle, 64, 64);
    }
    // Items are source pixels, 16384 per blit, not the destination pixels the rotated sprite
    // covers.
    state.SetItemsProcessed(int64_t(state.iterations()) * 128 * 128);
}
BENCHMARK(BM_Rotated128At30Degrees);

// The filtered stretch, enlarging 64 x 64 to 200 x 150 and shrinking 256 x 256 to 100 x 80.
void BM_SlowStretch(benchmark::State& state) {
    // Arg(1) selects the enlarging case and Arg(0) the shrinking one.
    const bool up = state.range(0) == 1;
    MemoryImage screen, sprite;
    MakeRandom(screen, 320, 240, 0xFF000000, 3);
    const int size = up ? 64 : 256;
    MakeRandom(sprite, size, size, 0xFF000000, 4);
    const Rect dest = up ? Rect(10, 10, 200, 150) : Rect(10, 10, 100, 80);
    for (auto _ : state) {
        screen.BlitStretched(&sprite, dest, Rect(0, 0, size, size), Rect(0, 0, 320, 240), Color::White, 0, false);
    }
    // Items are destination pixels: 200 × 150 = 30000 when enlarging, 100 × 80 = 8000 when
    // shrinking.
    state.SetItemsProcessed(int64_t(state.iterations()) * dest.mWidth * dest.mHeight);
    state.SetLabel(up ? "64x64 up to 200x150" : "256x256 down to 100x80");
}
BENCHMARK(BM_SlowStretch)->Arg(1)->Arg(0);

void BM_FastStretch(benchmark::State& state) {
    MemoryImage screen, sprite;
    MakeRandom(screen, 320, 240, 0xFF000000, 5);
    MakeRandom(sprite, 64, 64, 0xFF000000, 6);
    const Rect dest(10, 10, 200, 150);
    for (auto _ : state) {
        // The sizes match the enlarging case of BM_SlowStretch and only the last argument differs,
        // so the two results compare directly.
        screen.BlitStretched(&sprite, dest, Rect(0, 0, 64, 64), Rect(0, 0, 320, 240), Color::White, 0, true);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * dest.mWidth * dest.mHeight);
}
BENCHMARK(BM_FastStretch);

// A monospace font that fills a small box per character, so the text path does real
// drawing work without a font file.
class BoxFont : public Font {
public:
    BoxFont() {
        mAscent = 10;
        mHeight = 12;
    }
    // Every character advances 7 pixels, spaces included.
    int StringWidth(const std::string& text) override { return int(text.size()) * 7; }
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect&) override {
        g->SetColor(color);
        for (size_t i = 0; i < text.size(); ++i) {
            // Each box is 5 x 8, starts 1 pixel into its 7-pixel cell and ends at the baseline y.
            // A space draws nothing.
            if (text[i] != ' ') g->FillRect(x + int(i) * 7 + 1, y - 8, 5, 8);
        }
    }
    Font* Duplicate() override { return new BoxFont(*this); }
};

void BM_TextLine80Characters(benchmark::State& state) {
    MemoryImage screen;
    MakeRandom(screen, 640, 60, 0xFF000000, 7);
    BoxFont font;
    Graphics g(&screen);
    g.SetFont(&font);
    std::string line;
    while (line.size() < 80) line += "^FF8000^Quillmoor path ^oldclr^";
    // The 80 characters counted as items are those of the coded text, colour codes included.
    line.resize(80);
    for (auto _ : state) {
        // Setting the colour every iteration makes each draw start from the same state, whatever
        // the previous draw left.
        g.SetColor(Color::White);
        benchmark::DoNotOptimize(g.DrawCodedString(line, 4, 30));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 80);
}
BENCHMARK(BM_TextLine80Characters);

}  // namespace

BENCHMARK_MAIN();
