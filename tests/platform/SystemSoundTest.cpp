// SystemSoundTest.cpp - PlaySoundA through the audio device (dummy driver, frames pulled
// by the test): a file plays once and then stops, a newer call replaces it, the system's
// media paths play the confirmation sound, and unreadable files play nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DirectSound.h"
#include "platform/SystemSound.h"
#include "platform/WaveOut.h"
#include "tests/support/TempDir.h"

namespace {

using namespace win32;

// A PCM WAV file of 16-bit mono samples at 44100 Hz.
std::string WavBytes(const std::vector<int16_t>& samples) {
    // Builds a 44-byte header before the data. The RIFF size counts what follows its first 8
    // bytes, 36 + data bytes, so 100 samples give 200 data bytes and a RIFF size of 236. The
    // format chunk is PCM, mono, 44100 Hz, 88200 bytes per second (44100 × 2), 2-byte blocks and
    // 16 bits.
    std::string bytes;
    const auto u32 = [&](uint32_t v) {
        // Appends the value low byte first.
        for (int i = 0; i < 4; ++i) bytes += char(v >> (8 * i) & 0xFF);
    };
    const auto u16 = [&](uint16_t v) {
        bytes += char(v & 0xFF);
        bytes += char(v >> 8);
    };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    bytes += "RIFF";
    u32(36 + dataBytes);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    bytes += "data";
    u32(dataBytes);
    for (int16_t sample : samples) u16(uint16_t(sample));
    return bytes;
}

class SystemSoundTest : public ::testing::Test {
protected:
    // Manual mixing makes the device wait for the test to pull frames instead of playing them
    // itself.
    void SetUp() override { DirectSoundSetManualMixing(true); }
    // A null name stops any sound, so no playback carries over into the next test.
    void TearDown() override { PlaySoundA(nullptr, nullptr, 0); }

    // Pulls frames from the device; empty when no device is open.
    static std::vector<int16_t> Pull(size_t frames) {
        std::vector<int16_t> out(frames * 2);
        if (!DirectSoundPullFrames(out.data(), frames)) out.clear();
        return out;
    }
    // Counts nonzero samples over both channels.
    static size_t Audible(const std::vector<int16_t>& samples) {
        size_t count = 0;
        for (int16_t sample : samples) count += sample != 0 ? 1 : 0;
        return count;
    }
};

TEST_F(SystemSoundTest, FilePlaysOnceAndANewCallReplacesIt) {
    TempDir dir;
    const std::string first = dir.Write("first.wav", WavBytes(std::vector<int16_t>(100, 1000)));
    const std::string second = dir.Write("second.wav", WavBytes(std::vector<int16_t>(50, -2000)));
    // The expected levels are the file samples scaled by the wave-out master gain and rounded. A
    // zero first level would make the sound and silence checks indistinguishable.
    const int16_t firstLevel = int16_t(std::nearbyint(1000 * GetWaveOutGain()));
    const int16_t secondLevel = int16_t(std::nearbyint(-2000 * GetWaveOutGain()));
    ASSERT_NE(firstLevel, 0);

    ASSERT_TRUE(PlaySoundA(first.c_str(), nullptr, SND_ASYNC | SND_FILENAME));
    // 60 frames are 120 samples, all from the 100-frame file.
    std::vector<int16_t> out = Pull(60);
    ASSERT_EQ(out.size(), 120u) << "the call opened the device";
    EXPECT_EQ(out[0], firstLevel);
    EXPECT_EQ(out[119], firstLevel);
    // 40 frames remain, which are samples 0 through 79; sample 80 is the first silent one.
    out = Pull(60);  // 40 frames left, then silence
    EXPECT_EQ(out[79], firstLevel);
    EXPECT_EQ(out[80], 0);
    EXPECT_EQ(Audible(Pull(200)), 0u) << "played once";

    ASSERT_TRUE(PlaySoundA(first.c_str(), nullptr, SND_ASYNC | SND_FILENAME));
    Pull(10);
    // The newer call cuts in after 10 frames of the first file, and the output holds the second
    // file's level alone. Its 50 frames are 100 samples, so index 100 is silent.
    ASSERT_TRUE(PlaySoundA(second.c_str(), nullptr, SND_ASYNC | SND_FILENAME));
    out = Pull(60);
    EXPECT_EQ(out[0], secondLevel) << "the first sound was replaced, not mixed";
    EXPECT_EQ(out[99], secondLevel);
    EXPECT_EQ(out[100], 0);

    // A null name stops the sound and lets the device go.
    ASSERT_TRUE(PlaySoundA(first.c_str(), nullptr, SND_ASYNC | SND_FILENAME));
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
    // Pull returns empty once the device has been let go.
    EXPECT_TRUE(Pull(10).empty());
}

TEST_F(SystemSoundTest, MediaPathsPlayTheConfirmationSound) {
    ASSERT_TRUE(PlaySoundA("c:\\windows\\media\\Windows XP Menu Command.wav", nullptr, SND_ASYNC));
    // A short sound: audible at once, silent well within half a second.
    const std::vector<int16_t> start = Pull(2205);
    ASSERT_FALSE(start.empty());
    EXPECT_GT(Audible(start), 2000u);
    Pull(44100 / 2);
    EXPECT_EQ(Audible(Pull(1000)), 0u);

    struct Case {
        const char* path;
        bool media;
    } cases[] = {
        {"c:\\windows\\media\\Windows XP Menu Command.wav", true},
        {"C:\\WINDOWS\\Media\\ding.wav", true},
        {"d:/Windows/media/chimes.wav", true},
        {"c:\\windows\\media\\", false},
        {"c:\\windows\\media\\sub\\ding.wav", false},
        {"c:\\windows\\mediaplayer\\ding.wav", false},
        {"media\\ding.wav", false},
        {"/usr/share/sounds/ding.wav", false},
        {"", false},
    };
    // The cases accept any case, either slash and any drive letter, but only a file directly
    // inside windows\media: a subfolder, a longer folder name, a relative path or the bare folder
    // do not count.
    for (const Case& c : cases) EXPECT_EQ(IsSystemMediaPath(c.path), c.media) << c.path;
}

TEST_F(SystemSoundTest, UnreadableFilesPlayNothing) {
    TempDir dir;
    const std::string whole = WavBytes(std::vector<int16_t>(100, 1000));
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing", dir.File("missing.wav")},
        {"truncated header", dir.Write("short.wav", whole.substr(0, 30))},
        {"not a sound", dir.Write("text.wav", "this is no sound file at all, only some text")},
        {"folder", dir.Path()},
    };
    // Each unreadable file must make PlaySoundA fail and leave no audible samples. An empty pull
    // with no device open also counts as zero.
    for (const Case& c : cases) {
        EXPECT_FALSE(PlaySoundA(c.path.c_str(), nullptr, SND_ASYNC | SND_FILENAME)) << c.what;
        EXPECT_EQ(Audible(Pull(200)), 0u) << c.what;
    }
}

}  // namespace
