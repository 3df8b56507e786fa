// SoundMixer.cpp - pulls stereo frames out of PCM voices: linear interpolation for the
// playback rate, decibel volume and pan, a master gain, and clamping to 16 bits.
#include "platform/sdl/SoundMixer.h"

#include <cmath>

namespace win32 {
namespace {

constexpr uint64_t FRACTION_ONE = uint64_t(1) << 32;

// One input sample of a channel, scaled to the 16-bit range.
float ReadSample(const MixVoice& voice, uint32_t frame, uint32_t channel) {
    const uint32_t index = frame * voice.channels + channel;
    if (voice.bitsPerSample == 8) {
        return float((int(voice.samples[index]) - 128) * 256);
    }
    const uint8_t* bytes = voice.samples + size_t(index) * 2;
    return float(int16_t(uint16_t(bytes[0] | (bytes[1] << 8))));
}

struct ChannelGains {
    float left;
    float right;
};

// DirectSound's pan attenuates only the side away from the pan's direction.
ChannelGains GainsOf(const MixVoice& voice) {
    const double volume = AttenuationToGain(voice.volume);
    const double leftPan = voice.pan > 0 ? AttenuationToGain(-voice.pan) : 1.0;
    const double rightPan = voice.pan < 0 ? AttenuationToGain(voice.pan) : 1.0;
    return {float(volume * leftPan), float(volume * rightPan)};
}

bool IsMixable(const MixVoice& voice) {
    if (!voice.playing || voice.samples == nullptr) return false;
    if (voice.channels < 1 || voice.channels > 2) return false;
    return voice.bitsPerSample == 8 || voice.bitsPerSample == 16;
}

// After a step: wrap a looping voice, stop a one-shot voice that ran past its end.
void WrapOrStop(MixVoice& voice, uint32_t frameCount) {
    const uint64_t end = uint64_t(frameCount) * FRACTION_ONE;
    if (voice.position < end) return;
    if (voice.looping) {
        voice.position %= end;
    } else {
        voice.playing = false;
    }
}

// Adds one voice's contribution for one output frame and advances it.
void MixOneFrame(MixVoice& voice, uint32_t frameCount, const ChannelGains& gains, uint64_t step,
                 float& left, float& right) {
    const uint32_t frame = uint32_t(voice.position >> 32);
    const float fraction = float(double(voice.position & (FRACTION_ONE - 1)) / double(FRACTION_ONE));
    uint32_t next = frame + 1;
    if (next >= frameCount) next = voice.looping ? 0 : frame;

    const uint32_t rightChannel = voice.channels == 2 ? 1 : 0;
    const float l0 = ReadSample(voice, frame, 0);
    const float l1 = ReadSample(voice, next, 0);
    const float r0 = ReadSample(voice, frame, rightChannel);
    const float r1 = ReadSample(voice, next, rightChannel);
    left += (l0 + (l1 - l0) * fraction) * gains.left;
    right += (r0 + (r1 - r0) * fraction) * gains.right;

    voice.position += step;
    WrapOrStop(voice, frameCount);
}

int16_t ClampToSample(float value) {
    const float rounded = std::nearbyint(value);
    if (rounded > 32767.0f) return 32767;
    if (rounded < -32768.0f) return -32768;
    return int16_t(rounded);
}

}  // namespace

double AttenuationToGain(int32_t hundredthsOfDb) {
    if (hundredthsOfDb <= MIX_SILENT_ATTENUATION) return 0.0;
    if (hundredthsOfDb >= 0) return 1.0;
    return std::pow(10.0, double(hundredthsOfDb) / 2000.0);
}

uint32_t MixVoiceFrameCount(const MixVoice& voice) {
    const uint32_t blockAlign = uint32_t(voice.channels) * (voice.bitsPerSample / 8);
    return blockAlign == 0 ? 0 : voice.byteCount / blockAlign;
}

// Mixes one voice into a block of float frames.
static void MixVoiceInto(MixVoice& voice, float* block, size_t frames, uint32_t outputRate) {
    if (!IsMixable(voice)) return;
    const uint32_t frameCount = MixVoiceFrameCount(voice);
    if (frameCount == 0) {
        voice.playing = false;
        return;
    }
    WrapOrStop(voice, frameCount);  // a position set at or past the end
    const ChannelGains gains = GainsOf(voice);
    const uint64_t step = (uint64_t(voice.frequency) << 32) / outputRate;
    for (size_t f = 0; f < frames && voice.playing; ++f) {
        MixOneFrame(voice, frameCount, gains, step, block[f * 2], block[f * 2 + 1]);
    }
}

void MixFrames(MixVoice* const* voices, size_t voiceCount, int16_t* out, size_t frames,
               uint32_t outputRate, double masterGain) {
    const float gain = masterGain <= 0.0 ? 0.0f : masterGain >= 1.0 ? 1.0f : float(masterGain);
    constexpr size_t BLOCK_FRAMES = 256;
    float block[BLOCK_FRAMES * MIX_OUTPUT_CHANNELS];
    for (size_t done = 0; done < frames; done += BLOCK_FRAMES) {
        const size_t count = frames - done < BLOCK_FRAMES ? frames - done : BLOCK_FRAMES;
        for (float& value : block) value = 0.0f;
        if (outputRate != 0) {
            for (size_t v = 0; v < voiceCount; ++v) MixVoiceInto(*voices[v], block, count, outputRate);
        }
        int16_t* target = out + done * MIX_OUTPUT_CHANNELS;
        for (size_t i = 0; i < count * MIX_OUTPUT_CHANNELS; ++i) target[i] = ClampToSample(block[i] * gain);
    }
}

}  // namespace win32
