/*
 * Drives the FMOD-backed music player against a fake "fmod.dll" whose samples are byte vectors and
 * whose modules are named records. Each test can therefore read both the library calls in gCalls
 * and the sample bytes directly. Sample songs are decoded from Ogg files or read from WAV caches
 * under the shared data folder, intro and loop files are joined into one looping sample, and
 * modules are loaded as songs. Play, fade, volume, pause and stop calls are checked as exact call
 * logs, with fades advanced one step per Update. The fixture gives each test a scratch folder, a
 * fresh fake library and a new player, and its teardown checks that the player gave back the FMOD
 * instance.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/Common.h"
#include "framework/sound/FModLoader.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/FModMusicInterface.h"
#include "platform/Files.h"
#include "platform/Library.h"
#include "tests/framework/sound/SoundFileBytes.h"
#include "tests/support/TempDir.h"

namespace Orvo {
// The fake library's samples and modules.
struct FSOUND_SAMPLE {
    // The fakes only mask this mode: GetLength counts 2 bytes per frame when bit 0x20 is set and 4
    // otherwise.
    unsigned int mode = 0x10 | 0x20;  // 16-bit mono
    int frequency = 22050;
    std::vector<uint8_t> data;
    // -1 marks loop points that were never set.
    int loopStart = -1, loopEnd = -1;
};
struct FMUSIC_MODULE {
    std::string name;
};
}  // namespace Orvo

namespace {

using namespace Orvo;
using Calls = std::vector<std::string>;

std::vector<std::string> gCalls;
std::vector<std::unique_ptr<FSOUND_SAMPLE>> gSamples;
std::vector<std::unique_ptr<FMUSIC_MODULE>> gModules;
// This counts samples made minus samples freed, so a test can see that every intermediate sample
// was freed.
int gLiveSamples = 0;
// Both IsPlaying fakes answer with this, and tests flip it to model a playing channel or song.
signed char gPlaying = 0;

void Log(const std::string& text) { gCalls.push_back(text); }
std::string N(long long value) { return std::to_string(value); }

// gSamples owns every sample until the next SetUp, so freed samples stay readable; only
// gLiveSamples tracks freeing.
FSOUND_SAMPLE* NewSample() {
    gSamples.push_back(std::make_unique<FSOUND_SAMPLE>());
    ++gLiveSamples;
    return gSamples.back().get();
}

// A file "decodes" to its own bytes; a WAV file to its data chunk, and a file whose
// name holds "stereo" or "44k" to a sample of that other format.
FSOUND_SAMPLE* SampleLoad(int index, const char* name, unsigned int mode, int length) {
    // The call is logged before the open, so a failed load still shows which path was tried.
    Log("Sample_Load " + N(index) + " " + name + " " + N(mode) + " " + N(length));
    FILE* file = win32::OpenFile(name, "rb");
    // A missing file yields null, which is how absent sources fail to load.
    if (file == nullptr) return nullptr;
    std::string bytes;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
    FSOUND_SAMPLE* sample = NewSample();
    const size_t data = bytes.find("data");
    // For a WAV cache, skipping the "data" tag and its 4-byte size leaves only the sample bytes.
    if (std::string(name).ends_with(".wav") && data != std::string::npos) bytes = bytes.substr(data + 8);
    if (std::string(name).find("stereo") != std::string::npos) sample->mode = 0x10 | 0x40;
    if (std::string(name).find("44k") != std::string::npos) sample->frequency = 44100;
    sample->data.assign(bytes.begin(), bytes.end());
    return sample;
}
FSOUND_SAMPLE* SampleAlloc(int index, int length, unsigned int mode, int frequency, int volume, int pan, int priority) {
    Log("Sample_Alloc " + N(index) + " " + N(length) + " " + N(mode) + " " + N(frequency) + " " + N(volume) + " " +
        N(pan) + " " + N(priority));
    FSOUND_SAMPLE* sample = NewSample();
    sample->mode = mode;
    sample->frequency = frequency;
    // length counts frames of two bytes. They are filled with 0xEE so that any frame the caller
    // fails to overwrite shows up in the comparison.
    sample->data.assign(size_t(length) * 2, 0xEE);
    return sample;
}
void SampleFree(FSOUND_SAMPLE*) { --gLiveSamples; }
signed char SampleLock(FSOUND_SAMPLE* sample, int offset, int length, void** data1, void** data2, unsigned int* length1,
                       unsigned int* length2) {
    // Only locks that start at 0 and fit in the data succeed, and they always return one region
    // with no second part.
    if (offset != 0 || size_t(length) > sample->data.size()) return 0;
    *data1 = sample->data.data();
    *data2 = nullptr;
    *length1 = unsigned(length);
    *length2 = 0;
    return 1;
}
signed char SampleUnlock(FSOUND_SAMPLE*, void*, void*, unsigned int, unsigned int) { return 1; }
signed char SetLoopPoints(FSOUND_SAMPLE* sample, int start, int end) {
    sample->loopStart = start;
    sample->loopEnd = end;
    return 1;
}
// For example, 2000 bytes of a 0x20 sample are 1000 frames.
unsigned int GetLength(FSOUND_SAMPLE* sample) { return unsigned(sample->data.size() / ((sample->mode & 0x20) ? 2 : 4)); }
signed char GetDefaults(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan, int* priority) {
    // The player is expected to ask only for the frequency.
    EXPECT_TRUE(volume == nullptr && pan == nullptr && priority == nullptr);
    *frequency = sample->frequency;
    return 1;
}
unsigned int GetMode(FSOUND_SAMPLE* sample) { return sample->mode; }
// The requested channel is echoed back, so logs show which channel the player asked for.
int PlaySound(int channel, FSOUND_SAMPLE*) { Log("PlaySound " + N(channel)); return channel; }
signed char StopSound(int channel) { Log("StopSound " + N(channel)); return 1; }
signed char SetVolume(int channel, int volume) { Log("SetVolume " + N(channel) + " " + N(volume)); return 1; }
signed char SetPaused(int channel, signed char paused) { Log("SetPaused " + N(channel) + " " + N(paused)); return 1; }
signed char SetLoopMode(int channel, unsigned int mode) { Log("SetLoopMode " + N(channel) + " " + N(mode)); return 1; }
signed char IsPlaying(int channel) { Log("IsPlaying " + N(channel)); return gPlaying; }
FMUSIC_MODULE* LoadSong(const char* name) {
    Log(std::string("LoadSong ") + name);
    // Any name containing "missing" fails to load.
    if (std::string(name).find("missing") != std::string::npos) return nullptr;
    gModules.push_back(std::make_unique<FMUSIC_MODULE>(FMUSIC_MODULE{name}));
    return gModules.back().get();
}
signed char PlaySong(FMUSIC_MODULE* m) { Log("PlaySong " + m->name); return 1; }
signed char StopSong(FMUSIC_MODULE* m) { Log("StopSong " + m->name); return 1; }
signed char SetLooping(FMUSIC_MODULE* m, unsigned int mode) { Log("SetLooping " + m->name + " " + N(mode)); return 1; }
signed char SetOrder(FMUSIC_MODULE* m, int order) { Log("SetOrder " + m->name + " " + N(order)); return 1; }
signed char SongPaused(FMUSIC_MODULE* m, signed char p) { Log("SongPaused " + m->name + " " + N(p)); return 1; }
signed char MasterVolume(FMUSIC_MODULE* m, int v) { Log("MasterVolume " + m->name + " " + N(v)); return 1; }
signed char SongPlaying(FMUSIC_MODULE* m) { Log("SongPlaying " + m->name); return gPlaying; }
void NeverCalled() { ADD_FAILURE() << "an unexpected library function was called"; }

void RegisterFakeFModLibrary() {
    // Start-up, shutdown and stream functions map to NeverCalled, so the player must work through
    // the sample and music calls without initialising or closing the library.
    const std::pair<const char*, win32::FARPROC> table[] = {
        {"_FSOUND_SetBufferSize@4", win32::ToFarProc(&NeverCalled)},
        {"_FSOUND_SetHWND@4", win32::ToFarProc(&NeverCalled)},
        {"_FSOUND_Init@12", win32::ToFarProc(&NeverCalled)},
        {"_FSOUND_Close@0", win32::ToFarProc(&NeverCalled)},
        {"_FSOUND_Sample_Load@16", win32::ToFarProc(&SampleLoad)},
        {"_FSOUND_Sample_Alloc@28", win32::ToFarProc(&SampleAlloc)},
        {"_FSOUND_Sample_Free@4", win32::ToFarProc(&SampleFree)},
        {"_FSOUND_Sample_Lock@28", win32::ToFarProc(&SampleLock)},
        {"_FSOUND_Sample_Unlock@20", win32::ToFarProc(&SampleUnlock)},
        {"_FSOUND_Sample_SetLoopPoints@12", win32::ToFarProc(&SetLoopPoints)},
        {"_FSOUND_Sample_GetLength@4", win32::ToFarProc(&GetLength)},
        {"_FSOUND_Sample_GetDefaults@20", win32::ToFarProc(&GetDefaults)},
        {"_FSOUND_Sample_GetMode@4", win32::ToFarProc(&GetMode)},
        {"_FSOUND_PlaySound@8", win32::ToFarProc(&PlaySound)},
        {"_FSOUND_StopSound@4", win32::ToFarProc(&StopSound)},
        {"_FSOUND_SetVolume@8", win32::ToFarProc(&SetVolume)},
        {"_FSOUND_SetPaused@8", win32::ToFarProc(&SetPaused)},
        {"_FSOUND_SetLoopMode@8", win32::ToFarProc(&SetLoopMode)},
        {"_FSOUND_IsPlaying@4", win32::ToFarProc(&IsPlaying)},
        {"_FSOUND_Stream_OpenFile@12", win32::ToFarProc(&NeverCalled)},
        {"_FSOUND_Stream_Close@4", win32::ToFarProc(&NeverCalled)},
        {"_FSOUND_Stream_Play@8", win32::ToFarProc(&NeverCalled)},
        {"_FMUSIC_LoadSong@4", win32::ToFarProc(&LoadSong)},
        {"_FMUSIC_PlaySong@4", win32::ToFarProc(&PlaySong)},
        {"_FMUSIC_StopSong@4", win32::ToFarProc(&StopSong)},
        {"_FMUSIC_SetLooping@8", win32::ToFarProc(&SetLooping)},
        {"_FMUSIC_SetOrder@8", win32::ToFarProc(&SetOrder)},
        {"_FMUSIC_SetPaused@8", win32::ToFarProc(&SongPaused)},
        {"_FMUSIC_SetMasterVolume@8", win32::ToFarProc(&MasterVolume)},
        {"_FMUSIC_IsPlaying@4", win32::ToFarProc(&SongPlaying)},
    };
    std::vector<win32::ModuleExport> exports;
    for (const auto& [name, proc] : table) exports.push_back({name, proc});
    win32::RegisterModule("fmod.dll", std::move(exports));
}

class FModPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        gSamples.clear();
        gModules.clear();
        gLiveSamples = 0;
        gPlaying = 0;
        // The shared data folder is pointed at the scratch folder before the player exists, so
        // every cache is written there.
        gSharedDataFolder = mDir.Path() + "/";
        RegisterFakeFModLibrary();
        mPlayer = std::make_unique<FModMusicInterface>(win32::HandleFromIndex<win32::HWND>(5));
    }
    void TearDown() override {
        // The player is destroyed first because the check below expects its destruction to drop
        // the last FMOD reference.
        mPlayer.reset();
        EXPECT_EQ(gFModInstance, nullptr);
        gSharedDataFolder.clear();
        win32::UnregisterModule("fmod.dll");
    }
    // Returns the log so far and leaves it empty, so each comparison sees only the calls made
    // since the last take.
    Calls TakeCalls() {
        Calls calls;
        calls.swap(gCalls);
        return calls;
    }
    // Sets both access and modification time to the given seconds, which is the file time the
    // cache records.
    void SetTime(const std::string& path, time_t seconds) {
        utimbuf times{seconds, seconds};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }

    TempDir mDir{"orvo-fmod"};
    std::unique_ptr<FModMusicInterface> mPlayer;
};

// Loading "a\theme" decodes a\theme.ogg and writes cached\a\theme.wav under the shared folder. The
// cache's "dep " chunk records the source path and its file time, and later loads read the cache
// unless that time changed.
TEST_F(FModPlayerTest, SampleSongsAreCachedPerPathUntilTheSourceChanges) {
    // The relative song paths resolve from the scratch folder while this object lives.
    SoundBytes::WorkingDirectory here(mDir.Path());
    ASSERT_EQ(mkdir("a", 0700), 0);
    ASSERT_EQ(mkdir("b", 0700), 0);
    mDir.Write("a/theme.ogg", "AAAA");
    mDir.Write("b/theme.ogg", "BBBBBB");
    SetTime(mDir.File("a/theme.ogg"), 5000000);
    const std::string cacheA = mDir.Path() + "/cached\\a\\theme.wav";

    ASSERT_TRUE(mPlayer->LoadSampleMusic(1, "a\\theme", true));
    EXPECT_EQ(TakeCalls(), (Calls{"Sample_Load -1 a\\theme.ogg 0 0"})) << "no cache yet";
    const std::string cache = mDir.Read("cached/a/theme.wav");
    win32::FILETIME time{};
    ASSERT_TRUE(DSoundManager::GetSourceFileTime("a\\theme.ogg", &time));
    using namespace SoundBytes;
    // The dep chunk size is 21: a 2-byte length, the 11-byte path and an 8-byte FILETIME. The RIFF
    // size is 69: "WAVE" (4) + fmt chunk (24) + dep chunk (8 + 21) + data chunk (8 + 4), written
    // as 54 + path length + data length.
    EXPECT_EQ(cache, "RIFF" + U32(54 + 11 + 4) + "WAVE" + Fmt(1, 1, 22050, 16) + "dep " + U32(21) + U16(11) +
                         "a\\theme.ogg" + U32(time.dwLowDateTime) + U32(time.dwHighDateTime) + "data" + U32(4) + "AAAA");
    // The third argument is stored as mRepeats.
    EXPECT_TRUE(mPlayer->mMusicMap[1].mRepeats);

    // Same time, changed bytes: the cache is read and the Ogg file is not touched.
    mDir.Write("a/theme.ogg", "ZZZZ");
    SetTime(mDir.File("a/theme.ogg"), 5000000);
    ASSERT_TRUE(mPlayer->LoadSampleMusic(2, "a\\theme", false));
    // The cache file is loaded in place of the Ogg source, so the changed bytes go unseen.
    EXPECT_EQ(TakeCalls(), (Calls{"Sample_Load -1 " + cacheA + " 0 0"}));
    EXPECT_EQ(std::string(mPlayer->mMusicMap[2].mSample->data.begin(), mPlayer->mMusicMap[2].mSample->data.end()),
              "AAAA");

    ASSERT_TRUE(mPlayer->LoadSampleMusic(3, "b\\theme", false));
    EXPECT_EQ(std::string(mPlayer->mMusicMap[3].mSample->data.begin(), mPlayer->mMusicMap[3].mSample->data.end()),
              "BBBBBB")
        << "a same-named song in another folder has its own cache";

    // Changing only the time is enough to decode the source again.
    SetTime(mDir.File("a/theme.ogg"), 6000000);
    TakeCalls();
    ASSERT_TRUE(mPlayer->LoadSampleMusic(4, "a\\theme", false));
    EXPECT_EQ(TakeCalls(), (Calls{"Sample_Load -1 a\\theme.ogg 0 0"})) << "a new source time decodes again";
    // A failed load adds no map entry.
    EXPECT_FALSE(mPlayer->LoadSampleMusic(5, "a\\absent", false));
    EXPECT_EQ(mPlayer->mMusicMap.count(5), 0u);
}

// Intro and loop are loaded, copied into one allocated sample, and both parts are freed. 2000 +
// 6000 bytes at 2 bytes per frame give 1000 + 3000 frames, so the join has 4000 frames and loops
// from frame 1000, the first frame of the loop part.
TEST_F(FModPlayerTest, IntroAndLoopJoinIntoOneLoopingSample) {
    mDir.Write("intro.ogg", std::string(2000, 'I'));
    mDir.Write("loop.ogg", std::string(6000, 'L'));
    ASSERT_TRUE(mPlayer->LoadSampleWithIntro(1, mDir.File("intro"), mDir.File("loop"), false));
    const Calls calls = TakeCalls();
    // The last call is the allocation at the parts' 22050 Hz, with volume 255 and pan 128.
    EXPECT_EQ(calls.back(), "Sample_Alloc -1 4000 50 22050 255 128 0");
    const FSOUND_SAMPLE* joined = mPlayer->mMusicMap[1].mSample;
    EXPECT_EQ(joined->data, [] {
        std::vector<uint8_t> want(2000, 'I');
        want.insert(want.end(), 6000, 'L');
        return want;
    }());
    EXPECT_EQ(joined->loopStart, 1000);
    EXPECT_EQ(joined->loopEnd, 3999) << "the last frame of the loop part";
    EXPECT_EQ(gLiveSamples, 1) << "both parts are freed";
    mPlayer->PlayMusic(1, 5, true);
    // The sample plays on the channel equal to its id and gets loop mode 1 because it was loaded
    // with repeat false. Full volume is sent as 100.
    EXPECT_EQ(TakeCalls(), (Calls{"PlaySound 1", "SetLoopMode 1 1", "SetVolume 1 100"})) << "repeat false plays once";

    mDir.Write("stereo.ogg", std::string(8, 'S'));
    mDir.Write("44k.ogg", std::string(8, 'K'));
    // The parts must match. A stereo loop after a mono intro, a 44100 Hz intro before a 22050 Hz
    // loop, and a missing loop file each refuse the join.
    EXPECT_FALSE(mPlayer->LoadSampleWithIntro(2, mDir.File("intro"), mDir.File("stereo"), true));
    EXPECT_FALSE(mPlayer->LoadSampleWithIntro(2, mDir.File("44k"), mDir.File("loop"), true));
    EXPECT_FALSE(mPlayer->LoadSampleWithIntro(2, mDir.File("intro"), mDir.File("absent"), true));
    EXPECT_EQ(gLiveSamples, 1) << "refused parts are freed";
    EXPECT_EQ(mPlayer->mMusicMap.count(2), 0u);
}

TEST_F(FModPlayerTest, ModulesPlayFadeAndStop) {
    ASSERT_TRUE(mPlayer->LoadMusic(1, "song.xm"));
    EXPECT_FALSE(mPlayer->LoadMusic(2, "missing.xm"));
    EXPECT_TRUE(mPlayer->LoadMusic(1, "other.xm")) << "a taken id keeps its song";
    EXPECT_EQ(mPlayer->mMusicMap[1].mModule->name, "song.xm");
    TakeCalls();
    // PlayMusic sends the volume and a looping value, starts the song, then sets the order to the
    // given offset (-1 here). Its last argument false sent looping value 2.
    mPlayer->PlayMusic(1, -1, false);
    EXPECT_EQ(TakeCalls(), (Calls{"MasterVolume song.xm 100", "SetLooping song.xm 2", "PlaySong song.xm",
                                  "SetOrder song.xm -1"}));
    gPlaying = 1;
    // With gPlaying set, the module is already playing, so FadeIn only asks SongPlaying and
    // neither restarts it nor sets order -1. Its true argument sent looping value 1.
    mPlayer->FadeIn(1, -1, 0.5, true);
    EXPECT_EQ(TakeCalls(), (Calls{"MasterVolume song.xm 100", "SetLooping song.xm 1", "SongPlaying song.xm"}))
        << "a playing module is not restarted and keeps its position";
    // A non-negative offset is still applied to a playing song.
    mPlayer->FadeIn(1, 4, 0.5, false);
    EXPECT_EQ(TakeCalls().back(), "SetOrder song.xm 4");

    mPlayer->SetSongVolume(1, 0.5);
    mPlayer->SetVolume(0.5);
    // Song volume and player volume multiply: 0.5 gives 50, then 0.5 × 0.5 gives 25.
    EXPECT_EQ(TakeCalls(), (Calls{"MasterVolume song.xm 50", "MasterVolume song.xm 25"}));
    mPlayer->SetVolume(1.0);
    mPlayer->StopMusic(1);
    EXPECT_EQ(mPlayer->mMusicMap[1].mVolume, 0.0);
    TakeCalls();
    // Fading out with stop true from volume 0 reaches 0 on the first update, which stops the song
    // and sends volume 0.
    mPlayer->FadeOut(1, true, 0.1);
    mPlayer->Update();
    EXPECT_EQ(TakeCalls(), (Calls{"StopSong song.xm", "MasterVolume song.xm 0"}))
        << "a fade-out from 0 stops on the next update";
    mPlayer->PauseMusic(1);
    mPlayer->ResumeMusic(1);
    EXPECT_TRUE(mPlayer->IsPlaying(1));
    EXPECT_EQ(TakeCalls(), (Calls{"SongPaused song.xm 1", "SongPaused song.xm 0", "SongPlaying song.xm"}));

    // The six silent operations change nothing.
    mPlayer->SetSongMaxVolume(1, 0.2);
    mPlayer->UnloadMusic(1);
    mPlayer->UnloadAllMusic();
    mPlayer->PauseAllMusic();
    mPlayer->ResumeAllMusic();
    mPlayer->SetSongAmplify(1, 2.0);
    EXPECT_EQ(TakeCalls(), Calls{});
    // The cap stays 1.0 although 0.2 was asked for, and the unloads leave the song in the map.
    EXPECT_EQ(mPlayer->mMusicMap[1].mVolumeCap, 1.0);
    EXPECT_EQ(mPlayer->mMusicMap.size(), 1u);
}

TEST_F(FModPlayerTest, SampleSongsPlayOnTheirChannel) {
    mDir.Write("s.ogg", "abcd");
    ASSERT_TRUE(mPlayer->LoadSampleMusic(7, mDir.File("s"), true));
    TakeCalls();
    mPlayer->FadeIn(7, 3, 0.25, true);
    // FadeIn checks the channel first, starts it on channel 7 (its id), uses loop mode 2 because
    // it was loaded with repeat true, and begins at volume 0. The offset 3 sends no further call
    // for a sample.
    EXPECT_EQ(TakeCalls(), (Calls{"IsPlaying 7", "PlaySound 7", "SetLoopMode 7 2", "SetVolume 7 0"}));
    // Each Update adds the 0.25 step, giving 25, 50, 75 and 100. The fifth update stays at 100 but
    // still sends it.
    for (int step = 0; step < 5; ++step) mPlayer->Update();
    EXPECT_EQ(TakeCalls(), (Calls{"SetVolume 7 25", "SetVolume 7 50", "SetVolume 7 75", "SetVolume 7 100",
                                  "SetVolume 7 100"}));
    gPlaying = 1;
    EXPECT_TRUE(mPlayer->IsPlaying(7));
    // Id 8 is answered false without asking the library, since the log holds only the call for 7.
    EXPECT_FALSE(mPlayer->IsPlaying(8));
    // With step 0.6 the volume drops from 100 to 40 and then to 0, clamped at 0. With stop false,
    // no StopSound follows until StopAllMusic.
    mPlayer->FadeOutAll(false, 0.6);
    mPlayer->Update();
    mPlayer->Update();
    mPlayer->PauseMusic(7);
    mPlayer->StopAllMusic();
    EXPECT_EQ(TakeCalls(), (Calls{"IsPlaying 7", "SetVolume 7 40", "SetVolume 7 0", "SetPaused 7 1", "StopSound 7"}));
}

}  // namespace
