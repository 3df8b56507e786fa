// BoardFrameBench.cpp - one full frame of the game board (clear, visible tiles, position
// text, path outlines, walker, target) drawn at 800 x 600 onto the 32-bit screen surface
// and onto a 5-6-5 screen, each beside a plain copy of a frame of its own depth; prints the
// ratio of each frame to the copy of its depth and both frames' pixels per second at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGame.h"
#include "bench/BenchScreen.h"
#include "framework/graphics/Graphics.h"

using namespace Orvo;

namespace {

using benchsupport::SCREEN_HEIGHT;
using benchsupport::SCREEN_WIDTH;

// The game as it loads itself, on a screen of the given depth, the walker part-way along a
// path to a far tile. The display is made first and goes last: the game's images belong
// to it.
struct Game {
    int bits;
    benchsupport::BenchScreen bench;
    GameApp app;
    std::unique_ptr<Board> board;

    explicit Game(int depth) : bits(depth), bench(depth) {
        app.mDisplayInterface = &bench.display;
        board = benchsupport::LoadGame(app);
        for (int i = 0; i < 60; ++i) board->Update();
    }
    ~Game() {
        board.reset();
        app.mDisplayInterface = nullptr;
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
};

std::unique_ptr<Game> gGame;

// One game at a time: the desktop depth a display is made on is set for the whole process.
Game& TheGame(int bits) {
    if (gGame != nullptr && gGame->bits != bits) gGame.reset();
    if (gGame == nullptr) gGame = std::make_unique<Game>(bits);
    return *gGame;
}

void DrawFrames(benchmark::State& state, int bits) {
    Game& game = TheGame(bits);
    if (!game.app.mPathFound || game.app.mTileset == nullptr) {
        state.SkipWithError("the media did not load or no path was found");
        return;
    }
    Graphics g(game.bench.screen.get());
    for (auto _ : state) {
        game.board->Draw(&g);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SCREEN_WIDTH * SCREEN_HEIGHT);
}

void BM_BoardFrame(benchmark::State& state) { DrawFrames(state, 32); }

void BM_BoardFrame565(benchmark::State& state) { DrawFrames(state, 16); }

// A copy of a whole frame of the given pixel type: the least a frame of that depth costs.
template <typename Pixel>
void CopyFrames(benchmark::State& state, Pixel value) {
    std::vector<Pixel> from(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, value);
    std::vector<Pixel> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(Pixel));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SCREEN_WIDTH * SCREEN_HEIGHT);
}

void BM_FrameCopy(benchmark::State& state) { CopyFrames<uint32_t>(state, 0xFF336699u); }

void BM_FrameCopy565(benchmark::State& state) { CopyFrames<uint16_t>(state, uint16_t(0x334D)); }

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
            auto items = run.counters.find("items_per_second");
            if (items != run.counters.end()) mPixelRates[run.benchmark_name()] = items->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        PrintRatio("BM_BoardFrame", "BM_FrameCopy", "32-bit board frame / 32-bit frame copy");
        PrintRatio("BM_BoardFrame565", "BM_FrameCopy565", "5-6-5 board frame / 5-6-5 frame copy");
    }
    void PrintPixelRates() const {
        auto rate32 = mPixelRates.find("BM_BoardFrame");
        auto rate16 = mPixelRates.find("BM_BoardFrame565");
        if (rate32 == mPixelRates.end() || rate16 == mPixelRates.end()) return;
        std::printf("board frame pixels per second: 32-bit %.0f M, 5-6-5 %.0f M\n", rate32->second / 1e6,
                    rate16->second / 1e6);
    }

private:
    void PrintRatio(const char* frameName, const char* copyName, const char* label) const {
        auto frame = mTimes.find(frameName);
        auto copy = mTimes.find(copyName);
        if (frame == mTimes.end() || copy == mTimes.end()) return;
        std::printf("%s = %.2f\n", label, frame->second / copy->second);
    }

    std::map<std::string, double> mTimes;
    std::map<std::string, double> mPixelRates;
};

}  // namespace

BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardFrame565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCopy565)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    reporter.PrintPixelRates();
    std::fflush(stdout);
    gGame.reset();
    benchmark::Shutdown();
    return 0;
}
