/*
 * Tests MixFrames, which fills interleaved left/right 16-bit output frames from a list of MixVoice
 * records and moves each voice's position forward. Pcm16 builds little-endian 16-bit sample bytes,
 * VoiceOver wraps a byte buffer in a playing voice, and Pull mixes a given number of frames at
 * MIX_OUTPUT_RATE into a fresh buffer. The tests cover volume and pan attenuation, 8-bit and
 * stereo decoding, how the playback rate sets length and interpolation, looping against one-shot
 * ends, summing and clamping of several voices, and AttenuationToGain.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/sdl/SoundMixer.h"

namespace {

using win32::MixFrames;
using win32::MixVoice;

// Writes each sample low byte first, going through uint16_t so a negative sample keeps its
// two's-complement bits; for example -2 becomes 0xFE, 0xFF.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) {
        bytes.push_back(uint8_t(uint16_t(s) & 0xFF));
        bytes.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return bytes;
}

// The voice points into the caller's vector and holds no copy, so that vector must outlive every
// mix that reads the voice.
MixVoice VoiceOver(const std::vector<uint8_t>& bytes, uint16_t channels, uint16_t bits) {
    MixVoice voice;
    voice.samples = bytes.data();
    voice.byteCount = uint32_t(bytes.size());
    voice.channels = channels;
    voice.bitsPerSample = bits;
    voice.playing = true;
    return voice;
}

// The output holds frames × 2 samples, left then right, and is pre-filled with 12345 so any sample
// MixFrames leaves unwritten stands out in a comparison.
std::vector<int16_t> Pull(std::vector<MixVoice*> voices, size_t frames, double gain = 1.0) {
    std::vector<int16_t> out(frames * 2, 12345);
    MixFrames(voices.data(), voices.size(), out.data(), frames, win32::MIX_OUTPUT_RATE, gain);
    return out;
}

// Expected level for an attenuation in hundredths of a decibel: value × 10^(attenuation/2000); for
// -600 the factor is about 0.501, so 16000 gives 8019.
int16_t Scaled(double value, int32_t attenuation) {
    return int16_t(std::lround(value * std::pow(10.0, attenuation / 2000.0)));
}

// Pan lowers only the side it points away from, and volume adds to that side's attenuation: volume
// -600 with pan -1500 gives the left -600 and the right -2100; -10000 on a side gives silence.
TEST(SoundMixerTest, VolumeAndPanAttenuateEachSide) {
    struct Case {
        int32_t volume, pan;
        int16_t wantLeft, wantRight;
    } cases[] = {
        {0, 0, 16000, 16000},
        {-1138, 0, Scaled(16000, -1138), Scaled(16000, -1138)},  // 0.5 x 0.5 as the sound manager maps it
        {0, -1500, 16000, Scaled(16000, -1500)},                 // panned left: the right side is quieter
        {0, 1500, Scaled(16000, -1500), 16000},
        {-600, -1500, Scaled(16000, -600), Scaled(16000, -2100)},
        {-10000, 0, 0, 0},
        {0, -10000, 16000, 0},
    };
    // There are 64 input frames but only 16 are pulled, so the voice never reaches its end during
    // a case.
    const std::vector<uint8_t> bytes = Pcm16(std::vector<int16_t>(64, 16000));
    for (const Case& c : cases) {
        MixVoice voice = VoiceOver(bytes, 1, 16);
        voice.volume = c.volume;
        voice.pan = c.pan;
        const std::vector<int16_t> out = Pull({&voice}, 16);
        for (size_t f = 0; f < 16; ++f) {
            ASSERT_NEAR(out[f * 2], c.wantLeft, 1) << c.volume << "/" << c.pan << " frame " << f;
            ASSERT_NEAR(out[f * 2 + 1], c.wantRight, 1) << c.volume << "/" << c.pan << " frame " << f;
        }
    }
}

TEST(SoundMixerTest, ReadsEightBitAndStereoSamples) {
    // 8-bit samples are unsigned around 0x80: the output is (byte - 128) × 256, so 0xC0 gives
    // 16384 and 0xFF gives 127 × 256 = 32512.
    const std::vector<uint8_t> bytes = {0xC0, 0x40, 0x80, 0xFF};  // stereo 8-bit: (+64, -64), (0, +127)
    MixVoice voice = VoiceOver(bytes, 2, 8);
    const std::vector<int16_t> out = Pull({&voice}, 2);
    EXPECT_EQ(out, (std::vector<int16_t>{16384, -16384, 0, 32512}));
}

// The 44100 case lasting exactly 1000 frames puts the output at 44100 Hz, so each input frame
// lasts 44100 / frequency output frames; 22050 gives 2000 and 11025 gives 4000.
TEST(SoundMixerTest, PlaybackRateSetsHowLongAOneShotLasts) {
    struct Case {
        uint32_t frequency;
        size_t outputFrames;  // for 1000 input frames
    } cases[] = {{44100, 1000}, {22050, 2000}, {88200, 500}, {11025, 4000}};
    const std::vector<uint8_t> bytes = Pcm16(std::vector<int16_t>(1000, 100));
    for (const Case& c : cases) {
        MixVoice voice = VoiceOver(bytes, 1, 16);
        voice.frequency = c.frequency;
        // Pulling one frame short of the end leaves the voice still playing. The next pull of two
        // frames then gives the last audible frame followed by silence.
        const std::vector<int16_t> out = Pull({&voice}, c.outputFrames - 1);
        EXPECT_TRUE(voice.playing) << c.frequency;
        EXPECT_EQ(out.back(), 100) << c.frequency;
        const std::vector<int16_t> last = Pull({&voice}, 2);
        EXPECT_EQ(last[0], 100) << c.frequency;
        EXPECT_EQ(last[2], 0) << c.frequency;  // the sound has ended: silence follows
        EXPECT_FALSE(voice.playing) << c.frequency;
    }
}

// Each input step spans two output frames here, so the output runs 0, the midpoint 500, then 1000
// held for two frames, then silence.
TEST(SoundMixerTest, InterpolatesBetweenSamplesAtHalfRate) {
    const std::vector<uint8_t> bytes = Pcm16({0, 1000});
    MixVoice voice = VoiceOver(bytes, 1, 16);
    voice.frequency = 22050;
    const std::vector<int16_t> out = Pull({&voice}, 5);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1000, 1000, 0, 0}));
    EXPECT_FALSE(voice.playing);
}

TEST(SoundMixerTest, LoopingWrapsAndOneShotStopsAtTheEnd) {
    const std::vector<uint8_t> bytes = Pcm16({1000, 2000, 3000, 4000});
    for (bool looping : {true, false}) {
        MixVoice voice = VoiceOver(bytes, 1, 16);
        voice.looping = looping;
        // Frame 3 is the last sample, 4000. Frame 4 then either wraps back to the first sample or
        // is silent.
        const std::vector<int16_t> out = Pull({&voice}, 6);
        const int16_t wantTail = looping ? 1000 : 0;
        EXPECT_EQ(out[6], 4000) << looping;
        EXPECT_EQ(out[8], wantTail) << looping;
        EXPECT_EQ(voice.playing, looping);
        // The upper 32 bits hold the whole frame index. After 6 frames a loop of 4 sits at 6 mod 4
        // = 2, while a one-shot stays at its end, 4.
        EXPECT_EQ(voice.position >> 32, looping ? 2u : 4u);
    }
}

TEST(SoundMixerTest, SumsVoicesBeforeClampingAndAppliesTheMasterGain) {
    const std::vector<uint8_t> loud = Pcm16({30000, 30000});
    const std::vector<uint8_t> inverse = Pcm16({-30000, -30000});
    MixVoice a = VoiceOver(loud, 1, 16);
    MixVoice b = VoiceOver(loud, 1, 16);
    MixVoice c = VoiceOver(inverse, 1, 16);
    // Summing before clamping gives 30000 + 30000 - 30000 = 30000; clamping after each addition
    // would give 32767 - 30000 = 2767.
    EXPECT_EQ(Pull({&a, &b, &c}, 1)[0], 30000);  // no clamp in between
    MixVoice d = VoiceOver(loud, 1, 16);
    MixVoice e = VoiceOver(loud, 1, 16);
    EXPECT_EQ(Pull({&d, &e}, 1)[0], 32767);
    MixVoice f = VoiceOver(loud, 1, 16);
    EXPECT_EQ(Pull({&f}, 1, 0.5)[0], 15000);
    MixVoice stopped = VoiceOver(loud, 1, 16);
    stopped.playing = false;
    // A stopped voice adds nothing to the output, and its position does not move.
    EXPECT_EQ(Pull({&stopped}, 1)[0], 0);
    EXPECT_EQ(stopped.position, 0u);
}

TEST(SoundMixerTest, AttenuationToGain) {
    // The floor attenuation, -10000, maps to exactly zero gain; -600 maps to 10^-0.3.
    EXPECT_EQ(win32::AttenuationToGain(0), 1.0);
    EXPECT_EQ(win32::AttenuationToGain(-10000), 0.0);
    EXPECT_NEAR(win32::AttenuationToGain(-600), 0.501187, 1e-6);
}

}  // namespace
