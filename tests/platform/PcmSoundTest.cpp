// The whole-file decoder of the music libraries holds sounds to its 30-minute cap: what
// is over it is refused by the length the file gives, before anything is decoded, and
// what is within it is decoded into one allocation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/music/PcmSound.h"
#include "tests/support/TempDir.h"

namespace {

using win32::MAX_DECODED_FRAMES;

std::string LittleEndian(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// A PCM WAVE file of the format with `dataBytes` bytes of samples.
std::string Wav(int channels, int bits, size_t dataBytes) {
    const int blockAlign = channels * bits / 8;
    std::string fmt = LittleEndian(1, 2) + LittleEndian(uint32_t(channels), 2) + LittleEndian(44100, 4) +
                      LittleEndian(44100 * uint32_t(blockAlign), 4) + LittleEndian(uint32_t(blockAlign), 2) +
                      LittleEndian(uint32_t(bits), 2);
    std::string file = "RIFF" + LittleEndian(uint32_t(36 + dataBytes), 4) + "WAVEfmt " + LittleEndian(16, 4) + fmt +
                       "data" + LittleEndian(uint32_t(dataBytes), 4);
    file.append(dataBytes, char(0x90));
    return file;
}

std::shared_ptr<win32::PcmSound> Decode(const std::string& bytes) {
    return win32::DecodeSoundBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(PcmSoundTest, WavesAreHeldToTheCapOnBothSides) {
    struct Case {
        const char* what;
        int channels, bits;
        size_t dataBytes;
        size_t wantSamples;  // 0: refused
    } cases[] = {
        {"8-bit mono at the cap", 1, 8, MAX_DECODED_FRAMES, MAX_DECODED_FRAMES},
        {"8-bit mono a frame over", 1, 8, MAX_DECODED_FRAMES + 1, 0},
        {"16-bit stereo with a partial frame", 2, 16, 4 * 1000 + 3, 2 * 1000},
        {"8-bit stereo over by half", 2, 8, 3 * MAX_DECODED_FRAMES, 0},
    };
    for (const Case& c : cases) {
        const auto sound = Decode(Wav(c.channels, c.bits, c.dataBytes));
        if (c.wantSamples == 0) {
            EXPECT_EQ(sound, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(sound, nullptr) << c.what;
        EXPECT_EQ(sound->samples.size(), c.wantSamples) << c.what;
        EXPECT_EQ(sound->samples.capacity(), c.wantSamples) << c.what << ": one allocation";
        EXPECT_EQ(sound->samples.front(), c.bits == 8 ? int16_t((0x90 - 128) * 256) : int16_t(0x9090)) << c.what;
    }
}

// The Ogg reader's length comes from its last page, which the decoder library checks
// against the packets; the MP3 reader's from the file's size and its first frame.
TEST(PcmSoundTest, CompressedSoundsOverTheCapAreRefusedBeforeDecoding) {
    const std::string ogg = ReadWholeFile(std::string(ORVO_TEST_DATA_DIR) + "/sound/tone.ogg");
    const auto tone = Decode(ogg);
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->samples.capacity(), tone->samples.size()) << "reserved once by the stream's length";

    const std::string mp3 = ReadWholeFile(std::string(ORVO_TEST_DATA_DIR) + "/sound/tone.mp3");
    ASSERT_NE(Decode(mp3), nullptr);
    // Half a second a copy: enough copies for a little over half an hour.
    std::string longMp3;
    for (size_t i = 0; i < MAX_DECODED_FRAMES / 22050 * 2 + 50; ++i) longMp3 += mp3;
    EXPECT_EQ(Decode(longMp3), nullptr);
}
