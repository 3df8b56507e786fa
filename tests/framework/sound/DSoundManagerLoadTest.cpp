/*
 * Tests how DSoundManager turns WAV, AU and Ogg files into one source buffer and byte count per
 * id. The Read helper reads results back by locking each buffer over its recorded size. Cases
 * cover well-formed and damaged headers, truncation at every length, random byte flips, mu-law
 * expansion, the scrambled WAV cache written for decoded sources, the cache path rules, and the
 * order in which LoadSound tries the cache, WAV, then other formats. Each failed load is checked
 * to leave the id's buffer null. Later tests load Ogg fixtures, forge the stated sample count,
 * probe the last valid id, and read an AU entry from a pak archive that was cut short.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>

#include <string>
#include <vector>

#include "framework/core/Buffer.h"
#include "framework/core/Common.h"
#include "framework/resources/PakInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/OggPak.h"
#include "tests/framework/sound/SoundFileBytes.h"
#include "tests/framework/sound/SoundTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/pakwriter/PakWriter.h"

namespace {

using namespace SoundBytes;

class SoundLoadTest : public SoundDeviceTest {
protected:
    // Clears the shared data folder so that cache files land under "cached/" in the working
    // directory, where the LoadSound tests look for them.
    void SetUp() override {
        SoundDeviceTest::SetUp();
        Orvo::gSharedDataFolder.clear();
        OpenManager();
    }

    // The id's format and every byte of its buffer.
    struct Loaded {
        win32::WAVEFORMATEX format{};
        std::string bytes;
    };
    // Returns an empty Loaded for an id with no buffer. Otherwise it takes the buffer's format,
    // locks from offset 0 over mSourceDataSizes[id], and copies as many bytes as the lock reports.
    // A buffer holding fewer bytes than its count therefore shows up as a shorter string.
    Loaded Read(unsigned int id) {
        Loaded out;
        win32::LPDIRECTSOUNDBUFFER buffer = mManager->mSourceSounds[id];
        if (buffer == nullptr) return out;
        buffer->GetFormat(&out.format, sizeof(out.format), nullptr);
        void* data = nullptr;
        win32::DWORD bytes = 0;
        const win32::DWORD size = mManager->mSourceDataSizes[id];
        EXPECT_EQ(buffer->Lock(0, size, &data, &bytes, nullptr, nullptr, 0), win32::DS_OK);
        out.bytes.assign(static_cast<const char*>(data), bytes);
        buffer->Unlock(data, bytes, nullptr, 0);
        return out;
    }

    // Every file the tests write goes into this temporary directory.
    TempDir mDir{"orvo-soundload"};
};

// Six 16-bit samples, 12 bytes of little-endian PCM.
const std::string kPcm = Samples({100, -200, 300, -400, 500, -600});

// The table encodes the WAV rules. A missing fmt chunk means mono, 22050 Hz, 16-bit. An xor
// chunk's byte is XORed into every data byte (0x0F ^ 0x0E = 0x01). Odd-length chunks take no pad
// byte. Only format tag 1 with one or two channels loads. A trailing partial frame is dropped, so
// 12 bytes plus one stays 12.
TEST_F(SoundLoadTest, WavFilesLoadTheirDataChunk) {
    struct Case {
        const char* what;
        std::string file;
        bool loads;
        int channels, rate, bits;
        std::string data;
    } cases[] = {
        {"fmt then data", Riff(Fmt(1, 2, 44100, 16) + Chunk("data", kPcm)), true, 2, 44100, 16, kPcm},
        {"no fmt chunk takes the defaults", Riff(Chunk("data", kPcm)), true, 1, 22050, 16, kPcm},
        {"LIST and fact before data", Riff(Chunk("LIST", "INFOabcd") + Fmt(1, 1, 8000, 8) + Chunk("fact", "1234") +
                                           Chunk("data", "\x01\x02\x03\x04")),
         true, 1, 8000, 8, "\x01\x02\x03\x04"},
        {"odd chunk needs no filler", Riff(Chunk("junk", "abc") + Fmt(1, 1, 11025, 16) + Chunk("data", kPcm)), true,
         1, 11025, 16, kPcm},
        {"xor chunk unscrambles", Riff(Chunk("xor ", "\x0F") + Chunk("data", std::string("\x0F\x0E\x0D\x0C", 4))),
         true, 1, 22050, 16, std::string("\x00\x01\x02\x03", 4)},
        {"chunks after data are never read", Riff(Chunk("data", kPcm) + "garbage"), true, 1, 22050, 16, kPcm},
        {"format tag 3", Riff(Fmt(3, 1, 22050, 32) + Chunk("data", kPcm)), false, 0, 0, 0, ""},
        {"data longer than the file", Riff(Fmt(1, 1, 22050, 16)) + "data" + U32(1000) + kPcm, false, 0, 0, 0, ""},
        {"no data chunk", Riff(Fmt(1, 1, 22050, 16)), false, 0, 0, 0, ""},
        {"chunk size past the end", Riff("LIST" + U32(0xFFFFFFF0u) + "x" + Chunk("data", kPcm)), false, 0, 0, 0, ""},
        {"not RIFF", "RIFX" + Riff(Chunk("data", kPcm)).substr(4), false, 0, 0, 0, ""},
        {"not WAVE", "RIFF" + U32(20) + "AVI " + Chunk("data", kPcm), false, 0, 0, 0, ""},
        {"empty data", Riff(Chunk("data", "")), false, 0, 0, 0, ""},
        {"three channels", Riff(Fmt(1, 3, 22050, 16) + Chunk("data", kPcm)), false, 0, 0, 0, ""},
        {"partial last 16-bit frame dropped", Riff(Fmt(1, 1, 8000, 16) + Chunk("data", kPcm + "\x7F")), true, 1,
         8000, 16, kPcm},
        {"partial last stereo frame dropped", Riff(Fmt(1, 2, 8000, 16) + Chunk("data", kPcm + "\x01\x02\x03")), true,
         2, 8000, 16, kPcm},
        {"only a partial frame", Riff(Fmt(1, 2, 8000, 16) + Chunk("data", "\x01\x02\x03")), false, 0, 0, 0, ""},
    };
    // Every case reuses id 3 and releases it afterwards, so each load starts from an empty slot.
    for (const Case& c : cases) {
        const std::string path = mDir.Write("case.wav", c.file);
        EXPECT_EQ(mManager->LoadWavSound(3, path), c.loads) << c.what;
        const Loaded loaded = Read(3);
        if (c.loads) {
            EXPECT_EQ(loaded.format.nChannels, c.channels) << c.what;
            EXPECT_EQ(loaded.format.nSamplesPerSec, uint32_t(c.rate)) << c.what;
            EXPECT_EQ(loaded.format.wBitsPerSample, c.bits) << c.what;
            EXPECT_EQ(loaded.bytes, c.data) << c.what;
            // The recorded size matches the data after any partial frame has been dropped.
            EXPECT_EQ(mManager->mSourceDataSizes[3], c.data.size()) << c.what;
        } else {
            EXPECT_EQ(mManager->mSourceSounds[3], nullptr) << c.what << ": a failed load leaves the id empty";
        }
        mManager->ReleaseSound(3);
    }
}

TEST_F(SoundLoadTest, TruncatedWavAndAuFilesFailAtEveryLength) {
    // The odd-sized LIST chunk puts a chunk boundary on an odd offset. Every proper prefix must
    // fail, including cuts inside the data chunk.
    const std::string wav = Riff(Chunk("LIST", "abc") + Fmt(1, 1, 8000, 16) + Chunk("data", kPcm));
    const std::string au = Au(1, 8000, 1, "\x10\x20\x30\x40", 4);
    for (size_t length = 0; length < wav.size(); ++length) {
        EXPECT_FALSE(mManager->LoadWavSound(1, mDir.Write("cut.wav", wav.substr(0, length)))) << length;
        EXPECT_EQ(mManager->mSourceSounds[1], nullptr) << length;
    }
    // The uncut file loads, so the failures above come from the cuts alone.
    EXPECT_TRUE(mManager->LoadWavSound(1, mDir.Write("whole.wav", wav)));
    // The AU header is needed whole, and a sound of at least 4 bytes; its data is cut
    // to what the file holds.
    for (size_t length = 0; length <= 25; ++length) {
        EXPECT_FALSE(mManager->LoadAuSound(2, mDir.Write("cut.au", au.substr(0, length)))) << length;
        EXPECT_EQ(mManager->mSourceSounds[2], nullptr) << length;
    }
    // The AU header is 24 bytes and each mu-law byte expands to two. Length 26 is the shortest
    // file that yields 4 bytes, and the full 28-byte file gives 8.
    for (size_t length = 26; length <= au.size(); ++length) {
        EXPECT_TRUE(mManager->LoadAuSound(2, mDir.Write("cut.au", au.substr(0, length)))) << length;
        EXPECT_EQ(mManager->mSourceDataSizes[2], 2 * (length - 24)) << length;
    }
}

TEST_F(SoundLoadTest, CorruptBytesNeverCrashTheReaders) {
    // The file carries dep and xor chunks besides fmt and data, so the flips can reach every chunk
    // reader.
    const std::string wav = Riff(Chunk("LIST", "abc") + Fmt(1, 2, 8000, 16) + Chunk("dep ", U16(3) + "abc" + U32(0) +
                                 U32(0)) + Chunk("xor ", "\x11") + Chunk("data", kPcm + kPcm));
    const std::string au = Au(1, 8000, 1, "\x10\x20\x30\x40\x50\x60", 6, 32);
    // A fixed seed makes every run flip the same bytes.
    uint32_t seed = 12345;
    for (int round = 0; round < 150; ++round) {
        std::string badWav = wav, badAu = au;
        for (int flips = 0; flips < 3; ++flips) {
            // A linear congruential step. Its higher bits pick each flipped position and its new
            // value.
            seed = seed * 1103515245u + 12345u;
            badWav[(seed >> 8) % badWav.size()] = char(seed >> 24);
            badAu[(seed >> 4) % badAu.size()] = char(seed >> 16);
        }
        mManager->LoadWavSound(1, mDir.Write("bad.wav", badWav));
        mManager->LoadAuSound(2, mDir.Write("bad.au", badAu));
        // The Ogg loader gets the damaged WAV bytes as well, so it sees input that is not Ogg at
        // all.
        mManager->LoadOggSound(3, mDir.Write("bad.ogg", badWav));
        // Whatever loaded holds exactly as many bytes as its count says.
        for (unsigned int id : {1u, 2u, 3u}) {
            // The counts are checked only for ids that kept a buffer; the result of each load is
            // not checked.
            if (mManager->mSourceSounds[id] != nullptr) {
                EXPECT_EQ(Read(id).bytes.size(), mManager->mSourceDataSizes[id]);
            }
        }
    }
}

TEST(MuLawTest, ExpandsBytesBySegmentAndStep) {
    struct Case { uint8_t byte; int16_t sample; } cases[] = {
        {0xFF, 0}, {0x7F, 0}, {0xEF, 128}, {0x6F, -128}, {0x80, 31616}, {0x00, -31616},
        {0xFE, 8}, {0xDF, 96 * 4}, {0x8F, (4064 + 256 * 0) * 4}, {0x90, 2016 * 4 + 128 * 15 * 4},
    };
    // The top bit gives the sign (set is positive) and the other bits, inverted, give the segment
    // and step. 0xFF and 0x7F both decode to 0, and 0x8F and 0x90 sit on either side of a segment
    // boundary.
    for (const Case& c : cases) EXPECT_EQ(Orvo::MuLawToLinear(c.byte), c.sample) << int(c.byte);
}

// The table encodes the AU rules. Encoding 1 expands mu-law to 16-bit, 2 copies 8-bit linear as
// is, and 3 is refused. A data offset past 24 skips the gap. A size of 0xFFFFFFFF reads to the end
// of the file. A stated size below the file wins. A trailing partial frame is dropped, so 5 stereo
// bytes keep 4.
TEST_F(SoundLoadTest, AuFilesLoadMuLawAndLinear) {
    struct Case {
        const char* what;
        std::string file;
        bool loads;
        int channels, bits;
        std::string data;
    } cases[] = {
        {"mu-law", Au(1, 8000, 1, "\xFF\xEF\x6F\x80", 4), true, 1, 16, Samples({0, 128, -128, 31616})},
        {"8-bit linear", Au(2, 8000, 2, "\x01\x80\xFF\x10", 4), true, 2, 8, "\x01\x80\xFF\x10"},
        {"header gap skipped", Au(2, 8000, 1, "\x05\x06\x07\x08", 4, 40), true, 1, 8, "\x05\x06\x07\x08"},
        {"unknown size reads to the end", Au(2, 8000, 1, "\x05\x06\x07\x08", 0xFFFFFFFFu), true, 1, 8,
         "\x05\x06\x07\x08"},
        {"stated size below the file", Au(2, 8000, 1, "\x05\x06\x07\x08\x09", 4), true, 1, 8, "\x05\x06\x07\x08"},
        {"16-bit linear", Au(3, 8000, 1, "\x05\x06\x07\x08", 4), false, 0, 0, ""},
        {"data offset past the end", Au(2, 8000, 1, "\x05\x06\x07\x08", 4) .substr(0, 4) + U32BE(1000) +
                                         Au(2, 8000, 1, "\x05\x06\x07\x08", 4).substr(8), false, 0, 0, ""},
        {"no channels", Au(2, 8000, 0, "\x05\x06\x07\x08", 4), false, 0, 0, ""},
        {"bad magic", "snd." + Au(2, 8000, 1, "\x05\x06\x07\x08", 4).substr(4), false, 0, 0, ""},
        {"stereo cut inside its last frame", Au(2, 8000, 2, "\x01\x80\xFF\x10\x20", 5), true, 2, 8,
         "\x01\x80\xFF\x10"},
        {"stereo mu-law cut short", Au(1, 8000, 2, "\xFF\xEF\x6F\x80\x11", 0xFFFFFFFFu), true, 2, 16,
         Samples({0, 128, -128, 31616})},
    };
    // Every case reuses id 4. Failed cases skip the release because nothing was stored.
    for (const Case& c : cases) {
        EXPECT_EQ(mManager->LoadAuSound(4, mDir.Write("case.au", c.file)), c.loads) << c.what;
        const Loaded loaded = Read(4);
        if (!c.loads) {
            EXPECT_EQ(mManager->mSourceSounds[4], nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(loaded.format.nChannels, c.channels) << c.what;
        EXPECT_EQ(loaded.format.nSamplesPerSec, 8000u) << c.what;
        EXPECT_EQ(loaded.format.wBitsPerSample, c.bits) << c.what;
        EXPECT_EQ(loaded.bytes, c.data) << c.what;
        mManager->ReleaseSound(4);
    }
}

// A cache file written for a sound and the bytes it must hold, field by field.
TEST_F(SoundLoadTest, CacheFileIsByteExact) {
    // 22050 samples is 44100 bytes. The samples wrap around in int16_t, so the bytes vary across
    // the whole range.
    std::vector<int16_t> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 37);
    PutSound(9, samples, 22050);
    const std::string before = Read(9).bytes;
    // The cache scrambles the data in the loaded buffer itself. The next check shows the buffer is
    // restored afterwards.
    ASSERT_TRUE(mManager->WriteWavCache(9, mDir.File("out.wav"), "sound.ogg"));
    EXPECT_EQ(Read(9).bytes, before) << "the in-place scrambling is undone";

    std::string scrambled = before;
    for (char& c : scrambled) c = char(c ^ Orvo::DSoundManager::CACHE_SCRAMBLE_BYTE);
    // The RIFF size is the 4-byte WAVE tag plus fmt (8+16), dep (8 + 10 + name), xor (8+1) and the
    // data header (8), that is 63 + 9 + 44100. The dep body is a 16-bit name length, the name and
    // two zero 32-bit words. The file adds 8 for the RIFF header itself.
    const std::string expected = "RIFF" + U32(63 + 9 + 44100) + "WAVE" + "fmt " + U32(16) + U16(1) + U16(1) +
                                 U32(22050) + U32(44100) + U16(2) + U16(16) + "dep " + U32(19) + U16(9) + "sound.ogg" +
                                 U32(0) + U32(0) + "xor " + U32(1) +
                                 char(Orvo::DSoundManager::CACHE_SCRAMBLE_BYTE) + "data" + U32(44100) + scrambled;
    const std::string written = mDir.Read("out.wav");
    EXPECT_EQ(written.size(), 71u + 9 + 44100);
    EXPECT_TRUE(written == expected);

    // Loading the cache back undoes the XOR through its xor chunk and gives the original bytes.
    EXPECT_TRUE(mManager->LoadWavSound(10, mDir.File("out.wav")));
    EXPECT_EQ(Read(10).bytes, before);
    // An empty path, an id past the last slot (256), and an id with nothing loaded all fail.
    EXPECT_FALSE(mManager->WriteWavCache(9, "", "sound.ogg"));
    EXPECT_FALSE(mManager->WriteWavCache(256, mDir.File("x.wav"), "sound.ogg"));
    EXPECT_FALSE(mManager->WriteWavCache(11, mDir.File("x.wav"), "sound.ogg")) << "nothing loaded";
}

TEST(SoundCachePathTest, OnlyRelativeNamesInsideTheCacheHaveOne) {
    Orvo::gSharedDataFolder = "/shared/";
    struct Case { const char* name; const char* path; } cases[] = {
        {"sounds\\boom", "/shared/cached\\sounds\\boom.wav"},
        {"abc", "/shared/cached\\abc.wav"},
        {"ab", ""},
        {"\\abs\\boom", ""},
        {"/abs/boom", ""},
        {"c:boom", ""},
        {"..\\boom", ""},
        {"sounds/../../boom", ""},
        {"sounds\\a..b", "/shared/cached\\sounds\\a..b.wav"},
    };
    // Only relative names of at least 3 characters with no ".." component get a path, which is the
    // shared folder plus "cached\" plus the name plus ".wav". "a..b" passes because ".." is
    // refused only as a whole component. Names starting with a slash or backslash, or containing a
    // drive colon, are refused.
    for (const Case& c : cases) EXPECT_EQ(Orvo::DSoundManager::GetCachePath(c.name), c.path) << c.name;
    // Leaves the shared folder empty again for the other tests.
    Orvo::gSharedDataFolder.clear();
}

// Sets both the access and the modification time.
void SetModifiedTime(const std::string& path, time_t seconds) {
    utimbuf times{seconds, seconds};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// The load order: cache, WAV, then the decoded formats, whose result is cached.
TEST_F(SoundLoadTest, LoadSoundCachesDecodedSourcesUntilTheirTimeChanges) {
    WorkingDirectory here(mDir.Path());
    // The second name is 272 characters long, so the cache is also tested for names much longer
    // than "snd/zap".
    const std::string longFolder = std::string(120, 'd') + "/" + std::string(120, 'e');
    ASSERT_EQ(mkdir("snd", 0700), 0);
    ASSERT_EQ(mkdir(std::string(120, 'd').c_str(), 0700), 0);
    ASSERT_EQ(mkdir(longFolder.c_str(), 0700), 0);
    for (const std::string& name : {std::string("snd/zap"), longFolder + "/" + std::string(30, 'z')}) {
        SCOPED_TRACE(name.size());
        mDir.Write(name + ".au", Au(2, 8000, 1, "\x01\x02\x03\x04", 4));
        // The cache is checked against this source time.
        SetModifiedTime(mDir.File(name + ".au"), 1000000);
        ASSERT_TRUE(mManager->LoadSound(5, name));
        EXPECT_EQ(Read(5).bytes, "\x01\x02\x03\x04");
        // Decoding the AU source writes a cache file under cached/.
        EXPECT_FALSE(mDir.Read("cached/" + name + ".wav").empty());

        // Same time, new bytes: the cache is still trusted.
        mDir.Write(name + ".au", Au(2, 8000, 1, "\x09\x09\x09\x09", 4));
        // With the time unchanged, the new source bytes are ignored and the cached bytes load.
        SetModifiedTime(mDir.File(name + ".au"), 1000000);
        ASSERT_TRUE(mManager->LoadSound(5, name));
        EXPECT_EQ(Read(5).bytes, "\x01\x02\x03\x04");

        // A new time: decoded again and cached anew.
        SetModifiedTime(mDir.File(name + ".au"), 2000000);
        // A changed time makes the loader decode the source again and rewrite the cache.
        ASSERT_TRUE(mManager->LoadSound(5, name));
        EXPECT_EQ(Read(5).bytes, "\x09\x09\x09\x09");
        mDir.Write(name + ".au", Au(2, 8000, 1, "\x07\x07\x07\x07", 4));
        SetModifiedTime(mDir.File(name + ".au"), 2000000);
        ASSERT_TRUE(mManager->LoadSound(5, name));
        // The rewritten cache now carries time 2000000, so new bytes under that time are ignored
        // again.
        EXPECT_EQ(Read(5).bytes, "\x09\x09\x09\x09");
    }
}

TEST_F(SoundLoadTest, LoadSoundOrderAndFailures) {
    WorkingDirectory here(mDir.Path());
    ASSERT_EQ(mkdir("snd", 0700), 0);
    mDir.Write("snd/both.wav", Riff(Chunk("data", kPcm)));
    mDir.Write("snd/both.au", Au(2, 8000, 1, "\x01\x02\x03\x04", 4));
    // A name written with backslashes finds the files under snd/.
    EXPECT_TRUE(mManager->LoadSound(1, "snd\\both"));
    EXPECT_EQ(Read(1).bytes, kPcm) << "the WAV file wins";
    EXPECT_TRUE(mDir.Read("cached/snd/both.wav").empty()) << "a WAV source is never cached";

    mDir.Write("snd/tag3.wav", Riff(Fmt(3, 1, 22050, 32) + Chunk("data", kPcm)));
    mDir.Write("snd/tag3.au", Au(2, 8000, 1, "\x01\x02\x03\x04", 4));
    EXPECT_TRUE(mManager->LoadSound(2, "snd\\tag3"));
    EXPECT_EQ(Read(2).format.nSamplesPerSec, 8000u) << "a format tag other than 1 moves on to the next extension";

    // An MP3 file alone is not loaded.
    mDir.Write("snd/only.mp3", "ID3 not read without FMOD");
    EXPECT_FALSE(mManager->LoadSound(3, "snd\\only"));
    EXPECT_EQ(mManager->mSourceSounds[3], nullptr);
    EXPECT_EQ(mManager->mSourceFileNames[3], "snd\\only") << "a failed load keeps the name";
    EXPECT_FALSE(mManager->LoadSound(3, "snd\\both.wav")) << "an extension in the name is not taken away";
    // An id past the last slot fails.
    EXPECT_FALSE(mManager->LoadSound(256, "snd\\both"));

    mDir.Write("ab.au", Au(2, 8000, 1, "\x01\x02\x03\x04", 4));
    EXPECT_TRUE(mManager->LoadSound(4, "ab"));
    EXPECT_TRUE(mDir.Read("cached/ab.wav").empty()) << "a name of 2 characters has no cache";
    // An absolute name still loads from the file itself; it just gets no cache.
    EXPECT_TRUE(mManager->LoadSound(4, mDir.File("ab")));
    EXPECT_TRUE(mDir.Read("cached" + mDir.File("ab") + ".wav").empty()) << "an absolute path has no cache";

    // A manager built with a null device accepts every load and stores no buffer.
    Orvo::DSoundManager silent(nullptr, false);
    EXPECT_TRUE(silent.LoadSound(1, "snd\\both")) << "without a device a load succeeds at once";
    EXPECT_EQ(silent.mSourceSounds[1], nullptr);
}

}  // namespace

namespace {

// Reads a fixture from the test data directory.
std::string OggFixture(const char* name = "tone.ogg") {
    return ReadWholeFile(std::string(ORVO_TEST_DATA_DIR) + "/sound/" + name);
}

// The stream with its last page's granule position (the sample count the stream states)
// moved by `extra`, and that page's checksum made right again, so only the claim lies.
std::string WithStatedLength(const std::string& ogg, int64_t extra) {
    // Finds where the last page starts. Its 64-bit granule position is stored little-endian at
    // offset 6, and its CRC at offset 22.
    const size_t last = ogg.rfind("OggS");
    std::string out = ogg;
    int64_t granule = 0;
    for (int i = 7; i >= 0; --i) granule = granule << 8 | uint8_t(out[last + 6 + size_t(i)]);
    granule += extra;
    for (int i = 0; i < 8; ++i) out[last + 6 + size_t(i)] = char(uint64_t(granule) >> (8 * i));
    // The checksum field must be zero while the CRC is computed over the page, which runs from its
    // start to the end of the stream.
    for (int i = 0; i < 4; ++i) out[last + 22 + size_t(i)] = 0;
    // The page checksum is the same CRC-32 as the buffer's: 0x04C11DB7, no reflection.
    const uint32_t crc = Orvo::Crc32Update(0, reinterpret_cast<const uint8_t*>(out.data()) + last,
                                           int(out.size() - last));
    for (int i = 0; i < 4; ++i) out[last + 22 + size_t(i)] = char(crc >> (8 * i));
    return out;
}

TEST_F(SoundLoadTest, OggFixtureDecodesToItsTone) {
    const std::string ogg = OggFixture();
    ASSERT_FALSE(ogg.empty());
    ASSERT_TRUE(mManager->LoadOggSound(6, mDir.Write("tone.ogg", ogg)));
    const Loaded loaded = Read(6);
    EXPECT_EQ(loaded.format.nChannels, 1);
    EXPECT_EQ(loaded.format.nSamplesPerSec, 22050u);
    EXPECT_EQ(loaded.format.wBitsPerSample, 16);
    // 22050 bytes is 11025 16-bit samples, half a second at 22050 Hz.
    ASSERT_EQ(loaded.bytes.size(), 22050u) << "half a second of 16-bit mono";
    // Lossy, but close to the sine it was made from away from the edges.
    double worst = 0;
    // The comparison covers samples 1000 to 9999, against a 440 Hz sine of amplitude 12000.
    for (size_t i = 1000; i < 10000; ++i) {
        const int16_t got = int16_t(uint8_t(loaded.bytes[2 * i]) | (uint8_t(loaded.bytes[2 * i + 1]) << 8));
        const double want = 12000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 22050.0);
        worst = std::max(worst, std::fabs(got - want));
    }
    EXPECT_LT(worst, 1500.0);
}

TEST_F(SoundLoadTest, DamagedOggStreamsFailAndLeaveTheIdEmpty) {
    const std::string ogg = OggFixture();
    ASSERT_FALSE(ogg.empty());
    struct Case { const char* what; std::string file; } cases[] = {
        {"empty", ""},
        {"headers only", ogg.substr(0, 200)},
        {"cut in the middle", ogg.substr(0, ogg.size() / 2)},
        {"cut near the end", ogg.substr(0, ogg.size() - 10)},
        {"not Ogg", Riff(Chunk("data", kPcm))},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(mManager->LoadOggSound(7, mDir.Write("bad.ogg", c.file))) << c.what;
        EXPECT_EQ(mManager->mSourceSounds[7], nullptr) << c.what;
    }
    // A damaged page in the middle leaves a hole: the decode stops short and fails.
    std::string holed = ogg;
    // Inverting 64 bytes mid-stream breaks that page's checksum.
    for (size_t i = holed.size() / 2; i < holed.size() / 2 + 64; ++i) holed[i] = char(~holed[i]);
    EXPECT_FALSE(mManager->LoadOggSound(7, mDir.Write("holed.ogg", holed)));
    EXPECT_EQ(mManager->mSourceSounds[7], nullptr);
    // Seeking through a null handle returns -1.
    EXPECT_EQ(Orvo::OggPakSeek(nullptr, 0, SEEK_SET), -1);
}

// A stream whose last page states more samples than its pages hold ends its decode short
// and fails, whatever the claim; a claim no buffer can hold is refused before decoding. The
// stream as written (the checksum rebuilt, nothing moved) still loads whole. The stereo
// fixture has several audio pages: with a single one the decoder takes the stream's start
// from that page and the stated length, so a lie there cannot reach the loader.
TEST_F(SoundLoadTest, OggStreamsStatingMoreSamplesThanTheyHoldFail) {
    const std::string ogg = OggFixture("tone-stereo.ogg");
    ASSERT_FALSE(ogg.empty());
    struct Case { const char* what; int64_t extra; bool loads; } cases[] = {
        {"as written", 0, true},
        {"more than the last block's padding", 4096, false},
        {"a second more", 22050, false},
        {"more than a buffer holds", int64_t(1) << 40, false},
        {"the most a buffer holds", int64_t(win32::DSBSIZE_MAX / 4) - 11025, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mManager->LoadOggSound(8, mDir.Write("claims.ogg", WithStatedLength(ogg, c.extra))), c.loads)
            << c.what;
        EXPECT_EQ(mManager->mSourceSounds[8] != nullptr, c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(Read(8).bytes.size(), 44100u) << c.what;
        }
        // Releasing id 8 lets the next case start from an empty slot.
        mManager->ReleaseSound(8);
    }
}

// Stereo: both channels decoded and interleaved, left first, each close to its own wave
// (the right one is the left inverted at half its level).
TEST_F(SoundLoadTest, StereoOggDecodesBothChannelsInterleaved) {
    const std::string ogg = OggFixture("tone-stereo.ogg");
    ASSERT_FALSE(ogg.empty());
    ASSERT_TRUE(mManager->LoadOggSound(9, mDir.Write("stereo.ogg", ogg)));
    const Loaded loaded = Read(9);
    EXPECT_EQ(loaded.format.nChannels, 2);
    EXPECT_EQ(loaded.format.nSamplesPerSec, 22050u);
    EXPECT_EQ(loaded.format.wBitsPerSample, 16);
    EXPECT_EQ(loaded.format.nBlockAlign, 4);
    ASSERT_EQ(loaded.bytes.size(), 44100u) << "half a second of 16-bit stereo";
    // Frames are 4 bytes, and each channel is a little-endian int16 at offset 0 or 2.
    auto sample = [&](size_t frame, int channel) {
        const size_t at = 4 * frame + 2 * size_t(channel);
        return int16_t(uint8_t(loaded.bytes[at]) | (uint8_t(loaded.bytes[at + 1]) << 8));
    };
    double worstLeft = 0, worstRight = 0;
    for (size_t i = 1000; i < 10000; ++i) {
        const double want = 12000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 22050.0);
        worstLeft = std::max(worstLeft, std::fabs(sample(i, 0) - want));
        // The right channel should be -want/2, so adding want/2 gives its error.
        worstRight = std::max(worstRight, std::fabs(sample(i, 1) + want / 2));
    }
    EXPECT_LT(worstLeft, 1500.0);
    EXPECT_LT(worstRight, 1500.0);
}

// Each loader takes the last id and refuses the first one past it, leaving every slot
// as it was.
TEST_F(SoundLoadTest, IdsEndAtTheLastSlot) {
    const std::string au = mDir.Write("id.au", Au(2, 8000, 1, "\x05\x06\x07\x08", 4));
    const std::string wav = mDir.Write("id.wav", Riff(Fmt(1, 1, 8000, 16) + Chunk("data", kPcm)));
    const std::string ogg = mDir.Write("id.ogg", OggFixture());
    struct Case {
        const char* what;
        std::function<bool(unsigned int)> load;
    } cases[] = {
        {"AU", [&](unsigned int id) { return mManager->LoadAuSound(id, au); }},
        {"WAV", [&](unsigned int id) { return mManager->LoadWavSound(id, wav); }},
        {"Ogg", [&](unsigned int id) { return mManager->LoadOggSound(id, ogg); }},
    };
    // The highest valid id.
    const unsigned int last = Orvo::SOUND_ID_COUNT - 1;
    for (const Case& c : cases) {
        EXPECT_FALSE(c.load(last + 1)) << c.what;
        // The largest unsigned id is refused as well.
        EXPECT_FALSE(c.load(0xFFFFFFFFu)) << c.what;
        for (unsigned int id = 0; id <= last; ++id) {
            ASSERT_EQ(mManager->mSourceSounds[id], nullptr) << c.what << " " << id;
            if (id < last) {
                ASSERT_EQ(mManager->mSourceDataSizes[id], 0u) << c.what << " " << id;
            }
        }
        // The last id itself loads.
        EXPECT_TRUE(c.load(last)) << c.what;
        EXPECT_NE(mManager->mSourceSounds[last], nullptr) << c.what;
        mManager->ReleaseSound(last);
    }
}

// An AU entry of a pak archive cut short after the archive was added: the entry still
// states its whole size, but the bytes are gone. The load fails and leaves the id empty,
// wherever the cut falls.
TEST_F(SoundLoadTest, AuEntryOfAnArchiveCutShortFails) {
    WorkingDirectory here(mDir.Path());
    std::string samples;
    // 4000 mu-law bytes expand to 8000 bytes.
    for (int i = 0; i < 4000; ++i) samples += char(0x20 + i % 64);
    const std::string au = Au(1, 8000, 1, samples, 4000);
    std::string archive, error;
    ASSERT_TRUE(Orvo::BuildPakArchive({{"cutshort\\zap.au", au, 0}}, archive, error)) << error;
    const std::string path = mDir.Write("cutshort.pak", archive);
    // Creates the shared pak interface if none exists yet; the cast below reads it back.
    if (Orvo::GetSharedPakInterface() == nullptr) new Orvo::PakInterface();
    auto* pak = dynamic_cast<Orvo::PakInterface*>(Orvo::GetSharedPakInterface());
    ASSERT_NE(pak, nullptr);
    ASSERT_TRUE(pak->AddPakFile("cutshort.pak"));
    // The entry's byte offset inside the archive; each cut below is measured from it.
    const int64_t start = pak->mPakRecordMap.at("CUTSHORT\\ZAP.AU").mStartPos;

    ASSERT_TRUE(mManager->LoadAuSound(5, "cutshort\\zap.au"));
    EXPECT_EQ(mManager->mSourceDataSizes[5], 8000u);
    mManager->ReleaseSound(5);
    struct Case { const char* what; int64_t keep; } cases[] = {
        {"one sample short", 24 + 3999},
        {"inside the samples", 24 + 1000},
        {"right after the header", 24},
        {"inside the header", 10},
        {"before the entry", 0},
    };
    for (const Case& c : cases) {
        // Cuts the archive file to the entry start plus keep bytes, so the AU entry loses its tail
        // or vanishes.
        ASSERT_EQ(truncate(path.c_str(), off_t(start + c.keep)), 0) << c.what;
        EXPECT_FALSE(mManager->LoadAuSound(5, "cutshort\\zap.au")) << c.what;
        EXPECT_EQ(mManager->mSourceSounds[5], nullptr) << c.what;
        EXPECT_EQ(mManager->mSourceDataSizes[5], 0u) << c.what;
    }
    // Drops this archive's records from the shared map, so later tests find no entry for the cut
    // file.
    for (auto it = pak->mPakRecordMap.begin(); it != pak->mPakRecordMap.end();) {
        it = it->first.rfind("CUTSHORT", 0) == 0 ? pak->mPakRecordMap.erase(it) : std::next(it);
    }
}

TEST_F(SoundLoadTest, OggSourcesAreCachedAndTheWavSourceWins) {
    WorkingDirectory here(mDir.Path());
    mDir.Write("tone.ogg", OggFixture());
    ASSERT_TRUE(mManager->LoadSound(1, "tone"));
    const std::string decoded = Read(1).bytes;
    const std::string cache = mDir.Read("cached/tone.wav");
    // The cache is 71 bytes of headers plus the 8-character name "tone.ogg" plus the decoded data.
    ASSERT_EQ(cache.size(), 71u + 8 + decoded.size());
    // 12 bytes of RIFF header, 24 of fmt, 8 of the dep header and its 2-byte length put the name
    // at offset 46.
    EXPECT_EQ(cache.substr(46, 8), "tone.ogg");
    ASSERT_TRUE(mManager->LoadWavSound(2, mDir.File("cached/tone.wav")));
    EXPECT_EQ(Read(2).bytes, decoded);

    mDir.Write("tone.wav", Riff(Chunk("data", kPcm)));
    ASSERT_TRUE(mManager->LoadSound(3, "tone"));
    EXPECT_EQ(Read(3).bytes, decoded) << "a valid cache comes before every source";
    // With the cache removed, LoadSound has to read a source again.
    std::remove(mDir.File("cached/tone.wav").c_str());
    ASSERT_TRUE(mManager->LoadSound(3, "tone"));
    EXPECT_EQ(Read(3).bytes, kPcm) << "without a cache the WAV file wins over the Ogg file";
}

}  // namespace
