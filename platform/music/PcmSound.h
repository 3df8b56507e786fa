// PcmSound.h - a whole sound decoded into 16-bit PCM, and the decoder that makes one from
// a WAV, Ogg Vorbis or MP3 file (or bytes in memory) for the music libraries.
#pragma once

#include "platform/Backend.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace win32 {

struct PcmSound {
    uint32_t channels = 1;  // 1 or 2
    uint32_t rate = 44100;  // frames per second
    std::vector<int16_t> samples;  // interleaved

    size_t FrameCount() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// Decodes by the content (RIFF WAVE, Ogg, otherwise MP3); null when it is none of them
// or is damaged. Sounds longer than MAX_DECODED_FRAMES are refused, by the length the file
// gives before anything is decoded, and while decoding when that length was wrong.
std::shared_ptr<PcmSound> DecodeSoundFile(const std::string& windowsPath);
std::shared_ptr<PcmSound> DecodeSoundBytes(const uint8_t* data, size_t size);

constexpr size_t MAX_DECODED_FRAMES = size_t(44100) * 60 * 30;

}  // namespace win32
