// FontBench.cpp - speed of text: our bitmap font (two layers) measured and drawn into a
// memory image, and a system font measured and drawn through its two renderings.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/display/SysFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/freetype/SystemFont.h"
#include "tools/fontsheet/FontSheet.h"

using namespace Orvo;

namespace {

// TEXT is 39 characters, spaces included, and each bench counts TEXT.size() items per iteration,
// so items per second are characters per second.
const std::string TEXT = "THE QUICK BROWN FOX JUMPS OVER 12 DOGS!";

// The bitmap font written into a scratch folder that goes with it.
class BenchFont {
public:
    // mkdtemp fills in the XXXXXX of pattern in place. If it fails, or the sheet cannot be
    // written, mFolder or mFont stays empty and Get returns null.
    BenchFont() {
        char pattern[] = "/tmp/orvo-fontbench-XXXXXX";
        if (mkdtemp(pattern) != nullptr) mFolder = pattern;
        std::string error;
        if (!mFolder.empty() && FontSheet::Write(mFolder, "Tiny", &error)) {
            // The font is read from the Tiny.txt that FontSheet::Write produced for the name
            // "Tiny", with no image registry.
            mFont = std::make_unique<ImageFont>(static_cast<ImageRegistry*>(nullptr), mFolder + "/Tiny.txt");
        }
    }
    // The font is released before its folder and files are removed.
    ~BenchFont() {
        mFont.reset();
        if (!mFolder.empty()) std::filesystem::remove_all(mFolder);
    }
    ImageFont* Get() { return mFont.get(); }

private:
    std::string mFolder;
    std::unique_ptr<ImageFont> mFont;
};

void BM_ImageFontStringWidth(benchmark::State& state) {
    // The sheet is written and loaded before the loop, so only StringWidth is timed.
    BenchFont font;
    for (auto _ : state) benchmark::DoNotOptimize(font.Get()->StringWidth(TEXT));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(TEXT.size()));
}
BENCHMARK(BM_ImageFontStringWidth);

void BM_ImageFontDrawString(benchmark::State& state) {
    BenchFont font;
    // One 400 x 40 image is drawn over on every iteration. The clip rectangle is the whole image.
    MemoryImage image(nullptr);
    image.Create(400, 40);
    Graphics g(&image);
    for (auto _ : state) font.Get()->DrawString(&g, 2, 20, TEXT, Color::White, Rect(0, 0, 400, 40));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(TEXT.size()));
}
BENCHMARK(BM_ImageFontDrawString);

void BM_SysFontDrawString(benchmark::State& state) {
    // The family name is pinned to a font file path before the SysFont is made from that name.
    platform::PinSystemFontFile("Bench Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    SysFont font("Bench Sans", 12);
    MemoryImage image(nullptr);
    image.Create(400, 40);
    Graphics g(&image);
    for (auto _ : state) font.DrawString(&g, 2, 20, TEXT, Color::White, Rect(0, 0, 400, 40));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(TEXT.size()));
}
BENCHMARK(BM_SysFontDrawString);

}  // namespace

BENCHMARK_MAIN();
