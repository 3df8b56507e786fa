/*
 * Runs the BASS and FMOD music players, and the sound manager's FMOD decoding, against the
 * bass.dll and fmod.dll modules registered by the platform layer. The DirectSound mixer is in
 * manual mode, so output only advances when a test pulls frames. Each test builds its sources in a
 * temporary directory: a generated tracker module, a copied Ogg tone, constant-valued WAV files,
 * an MP3 and a pak archive. Pull returns interleaved stereo 16-bit frames and Peak reduces them to
 * the largest magnitude, so most checks ask only whether something sounds or is silent. The FMOD
 * tests set up a DSoundManager with FMOD enabled before they use the global FMOD instance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/core/Common.h"
#include "framework/resources/PakInterface.h"
#include "framework/sound/BassLoader.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/FModLoader.h"
#include "framework/sound/FModMusicInterface.h"
#include "framework/sound/FModSoundInstance.h"
#include "platform/AudioLibraries.h"
#include "platform/DirectSound.h"
#include "platform/Library.h"
#include "tests/framework/sound/ModuleBytes.h"
#include "tests/framework/sound/SoundFileBytes.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Orvo;

// One fixed handle, made from an index, stands for the game window in every player and library
// call.
win32::HWND Window() { return win32::HandleFromIndex<win32::HWND>(7); }

// The real "bass.dll" and "fmod.dll" on SDL's dummy audio device, mixed only when a test
// pulls frames.
class MusicLibrariesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With manual mixing, each Pull below sees exactly the frames that follow the previous
        // one.
        win32::DirectSoundSetManualMixing(true);
        // TearDown unregisters both modules, so each test starts from freshly loaded libraries.
        win32::RegisterAudioLibraryModules();
        gDSoundModule = win32::LoadLibraryA("dsound.dll");
        mModule = mDir.Write("song.mod", SoundBytes::ModuleFile());
        mOgg = mDir.Write("tone.ogg", ReadWholeFile(std::string(ORVO_TEST_DATA_DIR) + "/sound/tone.ogg"));
    }
    void TearDown() override {
        win32::UnregisterModule("bass.dll");
        win32::UnregisterModule("fmod.dll");
        win32::FreeLibrary(gDSoundModule);
        gDSoundModule = nullptr;
        // Cleared so that no data folder chosen during one test carries into the next.
        gSharedDataFolder.clear();
    }

    static std::vector<int16_t> Pull(size_t frames) {
        // Two samples per frame: frame n's left sample is at 2n and its right sample at 2n + 1.
        std::vector<int16_t> out(frames * 2);
        EXPECT_TRUE(win32::DirectSoundPullFrames(out.data(), frames));
        return out;
    }
    // Largest absolute sample in [from, to), with to clamped to the vector's size; 0 means the
    // whole range is silent.
    static int Peak(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX) {
        int peak = 0;
        for (size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::abs(int(samples[i])));
        return peak;
    }

    TempDir mDir{"orvo-music"};
    std::string mModule;
    std::string mOgg;
};

TEST_F(MusicLibrariesTest, BassPlaysAModuleFromItsOrderAndStopsWhenNotLooping) {
    BassMusicInterface player(Window());
    ASSERT_TRUE(gBassInstance->mNewApi);
    player.SetVolume(1.0);
    ASSERT_TRUE(player.LoadMusic(1, mModule));
    EXPECT_FALSE(player.LoadMusic(2, mDir.Write("junk.xm", "not a module at all")));

    player.PlayMusic(1, 0, true);
    EXPECT_TRUE(player.IsPlaying(1));
    // At the 44100 Hz output, 4410 frames are a tenth of a second, enough to hear the note started
    // on the first row.
    EXPECT_GT(Peak(Pull(4410)), 1000) << "the first rows sound";
    EXPECT_EQ(player.GetMusicOrder(1), 0);
    // Restarting at order 1 jumps into the second of the module's two orders; 441 frames later the
    // position still reports it.
    player.PlayMusic(1, 1, true);
    Pull(441);
    EXPECT_EQ(player.GetMusicOrder(1), 1) << "played from the second order";
    // A full second outlasts the roughly half-second song, so with true as the third argument the
    // channel has ended and gives silence.
    Pull(44100);
    EXPECT_FALSE(player.IsPlaying(1)) << "played once, the song ends";
    EXPECT_EQ(Peak(Pull(2205)), 0);

    // With false the song loops, so after the same second it is still playing and still sounds.
    player.PlayMusic(1, 0, false);
    Pull(44100);
    EXPECT_TRUE(player.IsPlaying(1)) << "a looping song goes on past its end";
    EXPECT_GT(Peak(Pull(4410)), 1000);
    player.PauseMusic(1);
    // 3 is the BASS active-state code for a paused channel, read straight from the song's handle.
    EXPECT_EQ(gBassInstance->BASS_ChannelIsActive(player.mMusicMap[1].mHMusic), 3u);
    EXPECT_EQ(Peak(Pull(2205)), 0) << "paused";
    player.ResumeMusic(1);
    EXPECT_TRUE(player.IsPlaying(1));
    // SetVolume scales all music, so the resumed song gives only zero samples at volume 0.
    player.SetVolume(0.0);
    EXPECT_EQ(Peak(Pull(2205)), 0) << "music volume 0";
}

TEST_F(MusicLibrariesTest, BassStreamsAnOggFileAndAFadeOutReachesSilence) {
    BassMusicInterface player(Window());
    player.SetVolume(1.0);
    ASSERT_TRUE(player.LoadMusic(2, mOgg));
    EXPECT_FALSE(player.LoadMusic(3, mDir.File("absent.ogg")));
    player.PlayMusic(2, 0, true);
    const std::vector<int16_t> start = Pull(4410);
    EXPECT_GT(Peak(start), 5000) << "the tone";
    // Halving the song volume lowers the peak but keeps the tone well above 2000.
    player.SetSongVolume(2, 0.5);
    const int half = Peak(Pull(4410));
    EXPECT_GT(half, 2000);
    EXPECT_LT(half, Peak(start));

    // From song volume 0.5, each Update lowers it by 0.25: 0.25 after the first, exactly 0 after
    // the second, and the third stops the song.
    player.FadeOut(2, true, 0.25);
    for (int step = 0; step < 2; ++step) player.Update();
    EXPECT_TRUE(player.IsPlaying(2)) << "the volume is exactly 0: the fade still runs";
    EXPECT_EQ(Peak(Pull(2205)), 0) << "a fade reaches 0";
    player.Update();
    EXPECT_FALSE(player.IsPlaying(2)) << "stopped when faded";

    player.PlayMusic(2, 0, true);
    Pull(4410);
    EXPECT_TRUE(player.IsPlaying(2));
    // The tone lasts half a second, so a further second ends it when it plays once.
    Pull(44100);
    EXPECT_FALSE(player.IsPlaying(2)) << "half a second of sound, played once";
    player.PlayMusic(2, 20000, true);  // byte 20000 of 22050: the last 1025 frames at 22050 Hz
    EXPECT_GT(Peak(Pull(1000)), 2000);
    // 1025 source frames at 22050 Hz last 2050 output frames, so 4410 pulled frames run well past
    // the end.
    Pull(3410);
    EXPECT_FALSE(player.IsPlaying(2)) << "started near its end";
    // Loading a sample through BASS is expected to fail with BASS_ERROR_NOTAVAIL.
    EXPECT_EQ(gBassInstance->BASS_SampleLoad(0, "x", 0, 0, 1, 0), 0u);
    EXPECT_EQ(gBassInstance->BASS_ErrorGetCode(), win32::BASS_ERROR_NOTAVAIL);
}

// A WAV sound of `frames` frames of one value, 44100 Hz mono, so the output is exact.
std::string ConstantWav(size_t frames, int16_t value) {
    using namespace SoundBytes;
    return Riff(Fmt(1, 1, 44100, 16) + Chunk("data", Samples(std::vector<int16_t>(frames, value))));
}

TEST_F(MusicLibrariesTest, FModJoinedSampleLoopsFromItsLoopPoint) {
    DSoundManager sound(Window(), true);
    ASSERT_TRUE(sound.Initialized());
    FModMusicInterface player(Window());
    // Decoded by their content, whatever the extension says.
    mDir.Write("intro.ogg", ConstantWav(1000, 8000));
    mDir.Write("loop.ogg", ConstantWav(3000, -8000));
    // Each pass loads the intro and loop pair under its own id: 1 repeats, 2 plays once.
    for (bool repeat : {true, false}) {
        ASSERT_TRUE(player.LoadSampleWithIntro(repeat ? 1 : 2, mDir.File("intro"), mDir.File("loop"), repeat));
        player.PlayMusic(repeat ? 1 : 2, 0, false);
        const std::vector<int16_t> first = Pull(4000);
        // Frames 0 to 999 come from the intro (8000) and frames 1000 to 3999 from the loop
        // (-8000); these checks sample left and right channels on both sides of the join.
        EXPECT_EQ(first[2 * 10], 8000);
        EXPECT_EQ(first[2 * 998 + 1], 8000);
        EXPECT_EQ(first[2 * 1001], -8000);
        EXPECT_EQ(first[2 * 3990], -8000);
        // Frames 4000 to 4999 follow the end of both parts: a repeating song goes back to the
        // loop's first frame rather than the intro, so every left sample stays -8000.
        const std::vector<int16_t> next = Pull(1000);
        if (repeat) {
            EXPECT_EQ(Peak(next), 8000);
            for (size_t i = 0; i < next.size(); i += 2) ASSERT_EQ(next[i], -8000) << "the loop returns to its loop point";
            EXPECT_TRUE(player.IsPlaying(1));
            player.StopMusic(1);
        } else {
            // Skipping the first four samples, the song that plays once gives only silence after
            // its end.
            EXPECT_EQ(Peak(next, 4), 0) << "played once";
            EXPECT_FALSE(player.IsPlaying(2));
        }
    }
}

TEST_F(MusicLibrariesTest, FModPlaysModulesAndFadesSampleSongs) {
    DSoundManager sound(Window(), true);
    ASSERT_TRUE(sound.Initialized());
    FModMusicInterface player(Window());
    ASSERT_TRUE(player.LoadMusic(1, mModule));
    EXPECT_FALSE(player.LoadMusic(2, mDir.Write("junk.it", "junk")));
    player.PlayMusic(1, 0, true);
    EXPECT_GT(Peak(Pull(4410)), 1000) << "the first rows sound";
    player.PauseMusic(1);
    EXPECT_EQ(Peak(Pull(1000)), 0);
    player.StopMusic(1);
    EXPECT_FALSE(player.IsPlaying(1));

    ASSERT_TRUE(player.LoadSampleMusic(3, mDir.File("tone"), true));
    // The fade-in starts at volume 0, so nothing sounds until Update raises it.
    player.FadeIn(3, 0, 0.5, false);
    EXPECT_EQ(Peak(Pull(1000)), 0) << "a fade-in starts from 0";
    player.Update();
    EXPECT_GT(Peak(Pull(4410)), 2000);
    player.FadeOut(3, true, 0.5);
    player.Update();
    player.Update();
    // Two Updates of the fade-out give silence and a third stops the song, the same order as the
    // BASS fade.
    EXPECT_EQ(Peak(Pull(2000)), 0) << "a fade reaches 0";
    player.Update();
    EXPECT_FALSE(player.IsPlaying(3));
}

// The framework leaves the volume, pan, pitch and volume query of its stream sound to
// the program that derives from it.
class StreamSound : public FModSoundInstance {
public:
    // Empty overrides make the abstract FModSoundInstance concrete without touching the stream.
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(double) override {}
    double GetVolume() override { return 1.0; }
};
static_assert(std::is_abstract_v<FModSoundInstance>, "four operations stay with the deriving program");

TEST_F(MusicLibrariesTest, FModStreamSoundPlaysAStreamOnAFreeChannel) {
    DSoundManager sound(Window(), true);
    ASSERT_TRUE(sound.Initialized());
    // Each FModSoundInstance holds one reference to the shared FMOD library while it lives; the
    // count is compared before and after the scope.
    const win32::LONG references = gFModRefCount;
    {
        StreamSound instance;
        EXPECT_EQ(gFModRefCount, references + 1) << "the instance holds the library";
        EXPECT_EQ(instance.mSample, nullptr);
        // With no stream set, Play fails; the IsPlaying and IsReleased answers below hold whatever
        // state the instance is in.
        EXPECT_FALSE(instance.Play(false, true)) << "nothing to play without a stream";
        EXPECT_TRUE(instance.IsPlaying());
        EXPECT_FALSE(instance.IsReleased());

        FMOD_INSTANCE& fmod = *gFModInstance;
        // The stream is opened straight through the library and handed to the instance, which
        // plays it on a free channel.
        instance.mStream = fmod.FSOUND_Stream_OpenFile(mOgg.c_str(), 0, 0);
        ASSERT_NE(instance.mStream, nullptr);
        EXPECT_TRUE(instance.Play(true, true)) << "the flags change nothing";
        EXPECT_GT(Peak(Pull(4410)), 5000) << "the tone";
        // None of these four calls reaches the stream, so the tone still sounds afterwards.
        instance.SetVolume(0.0);
        instance.SetPan(-10000);
        instance.Stop();
        instance.Release();
        EXPECT_GT(Peak(Pull(2205)), 5000) << "stopping, releasing and volume are left to the program";
        Pull(44100);
        EXPECT_EQ(Peak(Pull(2205)), 0) << "half a second of sound, played once";
        EXPECT_TRUE(instance.IsPlaying()) << "always";
        EXPECT_FALSE(instance.IsReleased()) << "never";

        EXPECT_TRUE(instance.Play(false, false));
        EXPECT_GT(Peak(Pull(2205)), 5000) << "played again from its beginning";
        // Close returns 1 the first time and 0 on a handle already closed, and a closed handle
        // cannot be played again (-1).
        EXPECT_EQ(fmod.FSOUND_Stream_Close(instance.mStream), 1);
        EXPECT_EQ(Peak(Pull(2205)), 0) << "closing the stream silences it";
        EXPECT_EQ(fmod.FSOUND_Stream_Close(instance.mStream), 0);
        EXPECT_EQ(fmod.FSOUND_Stream_Play(-1, instance.mStream), -1);
        // Cleared so the closed stream is not touched when the instance goes out of scope.
        instance.mStream = nullptr;
    }
    EXPECT_EQ(gFModRefCount, references) << "released with the instance";
}

TEST_F(MusicLibrariesTest, FModStreamsLoopByTheirModeAndAnswerForTheirChannel) {
    DSoundManager sound(Window(), true);
    ASSERT_TRUE(sound.Initialized());
    FMOD_INSTANCE& fmod = *gFModInstance;
    const std::string mp3 = mDir.Write("tone.mp3", ReadWholeFile(std::string(ORVO_TEST_DATA_DIR) + "/sound/tone.mp3"));
    FSOUND_STREAM* looping = fmod.FSOUND_Stream_OpenFile(mp3.c_str(), 2, 0);
    ASSERT_NE(looping, nullptr);
    // Channel -1 asks for any free channel; the returned index is then used for the per-channel
    // calls.
    const int channel = fmod.FSOUND_Stream_Play(-1, looping);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(fmod.FSOUND_IsPlaying(channel));
    Pull(44100);
    EXPECT_TRUE(fmod.FSOUND_IsPlaying(channel)) << "the loop mode repeats it";
    EXPECT_GT(Peak(Pull(4410)), 5000);
    fmod.FSOUND_SetVolume(channel, 0);
    EXPECT_EQ(Peak(Pull(2205)), 0) << "its channel takes the channel operations";
    fmod.FSOUND_StopSound(channel);
    EXPECT_FALSE(fmod.FSOUND_IsPlaying(channel));
    // Channels run from 0 to 63, so 64 is refused with -1.
    EXPECT_EQ(fmod.FSOUND_Stream_Play(64, looping), -1) << "beyond the 64 channels";
    // Played again, it leaves the channel it had for the one named.
    ASSERT_EQ(fmod.FSOUND_Stream_Play(channel, looping), channel);
    EXPECT_EQ(fmod.FSOUND_Stream_Play(5, looping), 5);
    EXPECT_TRUE(fmod.FSOUND_IsPlaying(5));
    EXPECT_FALSE(fmod.FSOUND_IsPlaying(channel));
    EXPECT_EQ(fmod.FSOUND_Stream_Close(looping), 1);
    // Closing the stream also stops the channel it was last playing on.
    EXPECT_FALSE(fmod.FSOUND_IsPlaying(5));

    const std::string ogg = ReadWholeFile(mOgg);
    // A missing file, an empty one, the first half of a valid Ogg and an Ogg signature with no
    // decodable data must all fail to open, as must a null path.
    const std::string files[] = {mDir.File("absent.ogg"), mDir.Write("empty.ogg", ""),
                                 mDir.Write("half.ogg", ogg.substr(0, ogg.size() / 2)),
                                 mDir.Write("junk.ogg", "OggS but nothing that decodes")};
    for (const std::string& file : files) {
        EXPECT_EQ(fmod.FSOUND_Stream_OpenFile(file.c_str(), 0, 0), nullptr) << file;
    }
    EXPECT_EQ(fmod.FSOUND_Stream_OpenFile(nullptr, 0, 0), nullptr);
}

// Closing the library frees the streams it opened; their handles then play nowhere.
TEST_F(MusicLibrariesTest, FModStreamsGoWithTheLibrary) {
    FSOUND_STREAM* stream = nullptr;
    {
        DSoundManager sound(Window(), true);
        ASSERT_TRUE(sound.Initialized());
        stream = gFModInstance->FSOUND_Stream_OpenFile(mOgg.c_str(), 0, 0);
        ASSERT_NE(stream, nullptr);
        // The stream is left playing when the manager, and with it the library, goes away at the
        // end of this scope.
        ASSERT_GE(gFModInstance->FSOUND_Stream_Play(-1, stream), 0);
    }
    DSoundManager sound(Window(), true);
    ASSERT_TRUE(sound.Initialized());
    // The new library refuses the old handle for both playing and closing, and none of its sound
    // reaches the output.
    EXPECT_EQ(gFModInstance->FSOUND_Stream_Play(-1, stream), -1);
    EXPECT_EQ(gFModInstance->FSOUND_Stream_Close(stream), 0);
    EXPECT_EQ(Peak(Pull(2205)), 0);
}

TEST_F(MusicLibrariesTest, SoundManagerDecodesMp3ThroughFModAndCachesIt) {
    // The temporary directory becomes the working directory, so the bare name beep and the cached
    // folder both resolve inside it.
    SoundBytes::WorkingDirectory here(mDir.Path());
    mDir.Write("beep.mp3", ReadWholeFile(std::string(ORVO_TEST_DATA_DIR) + "/sound/tone.mp3"));
    DSoundManager sound(Window(), true);
    ASSERT_TRUE(sound.Initialized());
    // The name has no extension; the manager finds beep.mp3 and decodes it with FMOD.
    ASSERT_TRUE(sound.LoadSound(1, "beep"));
    win32::WAVEFORMATEX format{};
    sound.mSourceSounds[1]->GetFormat(&format, sizeof(format), nullptr);
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    // Half a second of 16-bit mono at 22050 Hz is 11025 frames, or 22050 bytes; the upper bound
    // allows up to 8192 bytes more.
    EXPECT_GE(sound.mSourceDataSizes[1], 22050u) << "at least the half second that was encoded";
    EXPECT_LT(sound.mSourceDataSizes[1], 22050u + 8192u);
    // The cached WAV is 71 bytes, plus 8 more, plus the decoded PCM data.
    EXPECT_EQ(mDir.Read("cached/beep.wav").size(), 71u + 8 + sound.mSourceDataSizes[1]);

    DSoundManager withoutFMod(Window(), false);
    ASSERT_TRUE(withoutFMod.LoadSound(1, "beep")) << "the cache serves the decoded MP3, FMOD or not";
    EXPECT_EQ(withoutFMod.mSourceDataSizes[1], sound.mSourceDataSizes[1]);
}

TEST(MusicLibrariesNoDeviceTest, LibrariesLoadAndReportNoDevice) {
    testsupport::InAFreshProcess([] {
        // The test runs in a fresh process, so this driver is what SDL sees when audio is first
        // opened and no library state is left over from other tests.
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        win32::RegisterAudioLibraryModules();
        {
            BassMusicInterface player(Window());
            // Device setup fails with BASS_ERROR_DEVICE; the player built on it then refuses loads
            // and its play and update calls must still return normally.
            EXPECT_EQ(gBassInstance->BASS_Init2(1, 44100, 0, Window(), nullptr), 0);
            EXPECT_EQ(gBassInstance->BASS_ErrorGetCode(), win32::BASS_ERROR_DEVICE);
            EXPECT_FALSE(player.LoadMusic(1, "anything.ogg"));
            player.PlayMusic(1, 0, false);
            player.Update();
        }
        GetFModInstance();
        EXPECT_EQ(gFModInstance->FSOUND_Init(44100, 64, 2), 0);
        EXPECT_EQ(gFModInstance->FMUSIC_LoadSong("anything.mod"), nullptr);
        // Drops the reference taken by GetFModInstance above.
        ReleaseFModInstance();
    });
}

}  // namespace

#include "tools/pakwriter/PakWriter.h"

namespace {

// Sources that live only in the pak archive: the sound cache takes the entry's time, and
// the BASS player loads a module through the pak layer. The archive is added to the
// process's shared pak interface and its records are taken out again at the end.
TEST_F(MusicLibrariesTest, PakOnlySourcesLoadAndCacheWithTheirEntryTime) {
    SoundBytes::WorkingDirectory here(mDir.Path());
    // One arbitrary 64-bit file time, stored on both entries and checked as it comes back through
    // the pak layer.
    const uint64_t entryTime = 0x01D0123456789ABCull;
    std::string archive, error;
    ASSERT_TRUE(BuildPakArchive({{"pakonly\\zap.au", SoundBytes::Au(2, 8000, 1, "\x05\x06\x07\x08", 4), entryTime},
                                 {"pakonly\\song.mod", SoundBytes::ModuleFile(), entryTime}},
                                archive, error))
        << error;
    mDir.Write("sound.pak", archive);
    // The cast below only succeeds if constructing a PakInterface installs it as the shared
    // interface.
    if (GetSharedPakInterface() == nullptr) new PakInterface();
    auto* pak = dynamic_cast<PakInterface*>(GetSharedPakInterface());
    ASSERT_NE(pak, nullptr);
    ASSERT_TRUE(pak->AddPakFile("sound.pak"));

    win32::FILETIME time{};
    // No loose file exists, so the time comes from the archive entry, split by FILETIME into low
    // and high 32-bit halves.
    EXPECT_TRUE(DSoundManager::GetSourceFileTime("pakonly\\zap.au", &time));
    EXPECT_EQ(time.dwLowDateTime, uint32_t(entryTime));
    EXPECT_EQ(time.dwHighDateTime, uint32_t(entryTime >> 32));
    {
        DSoundManager sound(Window(), false);
        ASSERT_TRUE(sound.LoadSound(1, "pakonly\\zap"));
        const std::string cache = mDir.Read("cached/pakonly/zap.wav");
        // The cache is 71 + 14 + 4 bytes long, and the eight bytes at offset 60 must equal the
        // entry time in memory byte order.
        ASSERT_EQ(cache.size(), 71u + 14 + 4);
        EXPECT_EQ(cache.substr(46 + 14, 8), std::string(reinterpret_cast<const char*>(&entryTime), 8));
        EXPECT_TRUE(DSoundManager::IsUnscrambledCacheCurrent(mDir.File("cached/pakonly/zap.wav")) == false)
            << "scrambled: not a plain cache";
        ASSERT_TRUE(sound.LoadWavSound(2, mDir.File("cached/pakonly/zap.wav"))) << "the cache stays trusted";
    }
    {
        BassMusicInterface player(Window());
        player.SetVolume(1.0);
        // The module exists only inside the archive, so this load must go through the pak layer.
        ASSERT_TRUE(player.LoadMusic(1, "pakonly\\song.mod"));
        player.PlayMusic(1, 0, true);
        EXPECT_GT(Peak(Pull(4410)), 1000);
    }
    // Record keys are upper case; erasing every key that starts with PAKONLY removes this
    // archive's entries from the shared interface, so later tests do not see them.
    for (auto it = pak->mPakRecordMap.begin(); it != pak->mPakRecordMap.end();) {
        it = it->first.rfind("PAKONLY", 0) == 0 ? pak->mPakRecordMap.erase(it) : std::next(it);
    }
}

}  // namespace
