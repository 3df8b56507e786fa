// SoundMixerBench.cpp - cost of one device period (1024 frames) with 32 voices at mixed
// rates, the most the sound manager ever plays at once.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/sdl/SoundMixer.h"

// Voice i is mono when i is even and stereo when odd, plays at 11025 + 1500 × i Hz (voice 31:
// 57525), has volume -100 × i and a pan rising from -4800 to 4500 in steps of 300. All voices
// loop, so none runs out however many periods are mixed.
static void BM_MixThirtyTwoVoices(benchmark::State& state) {
    std::vector<uint8_t> samples(44100 * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7);
    std::vector<win32::MixVoice> voices(32);
    std::vector<win32::MixVoice*> pointers;
    for (size_t i = 0; i < voices.size(); ++i) {
        voices[i].samples = samples.data();
        voices[i].byteCount = uint32_t(samples.size());
        voices[i].channels = uint16_t(1 + i % 2);
        voices[i].frequency = 11025 + uint32_t(i) * 1500;
        voices[i].volume = -int32_t(i) * 100;
        voices[i].pan = int32_t(i) * 300 - 4800;
        voices[i].looping = true;
        voices[i].playing = true;
        // These pointers stay valid because voices is never resized after this loop.
        pointers.push_back(&voices[i]);
    }
    std::vector<int16_t> out(1024 * 2);
    for (auto _ : state) {
        win32::MixFrames(pointers.data(), pointers.size(), out.data(), 1024, win32::MIX_OUTPUT_RATE, 0.8);
        benchmark::DoNotOptimize(out.data());
    }
    // One item is one output frame.
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixThirtyTwoVoices);

BENCHMARK_MAIN();
