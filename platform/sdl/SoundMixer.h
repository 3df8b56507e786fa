// SoundMixer.h - the software mixer behind the DirectSound stand-in: a pure function that
// pulls frames of 16-bit stereo out of any number of PCM voices. It touches no device, so
// tests call it directly.
#pragma once

#include "platform/Backend.h"

#include <cstddef>
#include <cstdint>

namespace win32 {

// The one output format of the audio device.
constexpr uint32_t MIX_OUTPUT_RATE = 44100;
constexpr uint32_t MIX_OUTPUT_CHANNELS = 2;

// Attenuations are in hundredths of a decibel; this one and anything below it is silence.
constexpr int32_t MIX_SILENT_ATTENUATION = -10000;

// One playing sound as the mixer sees it. The samples are interleaved PCM: 8-bit unsigned
// or 16-bit signed little-endian, one or two channels.
struct MixVoice {
    const uint8_t* samples = nullptr;
    uint32_t byteCount = 0;
    uint16_t channels = 1;
    uint16_t bitsPerSample = 16;
    uint32_t frequency = MIX_OUTPUT_RATE;  // playback rate in Hz
    int32_t volume = 0;                    // -10000..0, hundredths of a decibel
    int32_t pan = 0;                       // -10000 (left only) .. 10000 (right only)
    bool playing = false;
    bool looping = false;
    uint64_t position = 0;  // in sample frames, 32.32 fixed point
};

// Linear gain of an attenuation in hundredths of a decibel (0 gives 1, -10000 gives 0).
double AttenuationToGain(int32_t hundredthsOfDb);

// Number of whole sample frames in the voice's data.
uint32_t MixVoiceFrameCount(const MixVoice& voice);

// Mixes `frames` stereo frames at outputRate into out (2 * frames values), scaled by
// masterGain (0..1). Every playing voice advances by frequency / outputRate frames per
// output frame; a looping voice wraps to its start, a one-shot voice stops (playing
// becomes false) when it runs past its last frame. Voices that are not playing are skipped.
void MixFrames(MixVoice* const* voices, size_t voiceCount, int16_t* out, size_t frames,
               uint32_t outputRate, double masterGain);

}  // namespace win32
