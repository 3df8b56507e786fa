// MusicFileFuzzer.cpp - feeds arbitrary bytes to the music libraries' whole-file decoder
// (WAV, Ogg Vorbis, MP3 by content).
#include <cstdint>

#include "platform/music/PcmSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto sound = win32::DecodeSoundBytes(data, size);
    if (sound != nullptr) {
        // Touch every sample so a short vector shows; the sum wraps, as unsigned sums do.
        volatile uint32_t sum = 0;
        for (int16_t sample : sound->samples) sum = sum + uint32_t(sample);
        if (sound->samples.size() != sound->FrameCount() * sound->channels) __builtin_trap();
    }
    return 0;
}
