/*
 * Tests the bass loader and the player built on it against a fake bass.dll registered through
 * win32::RegisterModule. The fake's exports are plain functions that append a text for each call,
 * with its arguments, to one shared log. The tests compare that log, drained by TakeCalls, with
 * the exact call sequence expected. Globals set the handles and activity the fakes return. SetUp
 * resets them, and TearDown releases every instance reference and unregisters the module, so each
 * case can register another generation or leave pieces out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/sound/BassLoader.h"
#include "framework/sound/BassMusicInterface.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Orvo;

// The log every fake writes to. It is cleared in SetUp and drained by TakeCalls.
std::vector<std::string> gCalls;
// What ChannelIsActive returns. Tests set it to steer the pause and resume paths.
uint32_t gActive = 0;
// Handles are given out in order from 100, so the first successful load in a test gets 100. Failed
// loads take none.
uint32_t gNextHandle = 100;
// A copy of the memory a MusicLoad call received, so a test can see that a module file's bytes
// reached the library.
std::vector<uint8_t> gLastModuleBytes;

void Log(const std::string& text) { gCalls.push_back(text); }
// Prints through long long, so signed arguments such as device -1 and unsigned handles both come
// out in decimal.
std::string N(long long value) { return std::to_string(value); }

BASS_BOOL InitOld(int device, uint32_t rate, uint32_t flags, win32::HWND) {
    Log("Init " + N(device) + " " + N(rate) + " " + N(flags));
    return 1;
}
// Logs " 0" for a null class id and " ?" for any other pointer, without reading what it points to.
BASS_BOOL InitNew(int device, uint32_t rate, uint32_t flags, win32::HWND, const void* classId) {
    Log("Init " + N(device) + " " + N(rate) + " " + N(flags) + (classId == nullptr ? " 0" : " ?"));
    return 1;
}
BASS_BOOL Free() { Log("Free"); return 1; }
BASS_BOOL Stop() { Log("Stop"); return 1; }
BASS_BOOL Start() { Log("Start"); return 1; }
BASS_BOOL SetGlobalVolumes(int a, int b, int c) { Log("SetGlobalVolumes " + N(a) + " " + N(b) + " " + N(c)); return 1; }
BASS_BOOL SetVolume(uint32_t v) { Log("SetVolume " + N(v)); return 1; }
uint32_t SetConfig(uint32_t option, uint32_t value) { Log("SetConfig " + N(option) + " " + N(value)); return 1; }
BASS_BOOL ChannelStop(uint32_t h) { Log("ChannelStop " + N(h)); return 1; }
BASS_BOOL ChannelPlay(uint32_t h, BASS_BOOL restart) { Log("ChannelPlay " + N(h) + " " + N(restart)); return 1; }
BASS_BOOL ChannelPause(uint32_t h) { Log("ChannelPause " + N(h)); return 1; }
BASS_BOOL ChannelSetAttributes(uint32_t h, int f, int v, int p) {
    Log("Attributes " + N(h) + " " + N(f) + " " + N(v) + " " + N(p));
    return 1;
}
// Sixteen hex digits keep module order positions readable, e.g. order 3 logs as FFFFFFFF80000003.
BASS_BOOL ChannelSetPosition(uint32_t h, BASS_QWORD pos) {
    char text[64];
    std::snprintf(text, sizeof(text), "SetPosition %u %016llX", h, static_cast<unsigned long long>(pos));
    Log(text);
    return 1;
}
BASS_BOOL ChannelSetFlags(uint32_t h, uint32_t flags) { Log("SetFlags " + N(h) + " " + N(flags)); return 1; }
uint32_t ChannelIsActive(uint32_t h) { Log("IsActive " + N(h)); return gActive; }
// Treats file as memory of length bytes and copies it. A zero length fails with handle 0 without
// taking a handle.
uint32_t MusicLoadOld(BASS_BOOL memory, const void* file, uint32_t offset, uint32_t length, uint32_t flags) {
    gLastModuleBytes.assign(static_cast<const uint8_t*>(file), static_cast<const uint8_t*>(file) + length);
    Log("MusicLoad " + N(memory) + " " + N(offset) + " " + N(length) + " " + N(flags));
    return length == 0 ? 0 : gNextHandle++;
}
uint32_t MusicLoadNew(BASS_BOOL memory, const void* file, BASS_QWORD offset, uint32_t length, uint32_t flags,
                      uint32_t frequency) {
    gLastModuleBytes.assign(static_cast<const uint8_t*>(file), static_cast<const uint8_t*>(file) + length);
    Log("MusicLoad " + N(memory) + " " + N(offset) + " " + N(length) + " " + N(flags) + " " + N(frequency));
    return length == 0 ? 0 : gNextHandle++;
}
BASS_BOOL MusicFree(uint32_t h) { Log("MusicFree " + N(h)); return 1; }
// Treats file as a C string name. Any name containing "missing" fails with 0, which is how the
// tests make a stream load fail.
uint32_t StreamCreateFile(BASS_BOOL memory, const void* file, BASS_QWORD offset, BASS_QWORD length, uint32_t flags) {
    const std::string name = static_cast<const char*>(file);
    Log("StreamCreateFile " + N(memory) + " " + name + " " + N(offset) + " " + N(length) + " " + N(flags));
    return name.find("missing") != std::string::npos ? 0 : gNextHandle++;
}
BASS_BOOL StreamFree(uint32_t h) { Log("StreamFree " + N(h)); return 1; }
uint32_t MusicSetAttribute(uint32_t h, uint32_t a, uint32_t v) { Log("MusicSetAttribute " + N(h) + " " + N(a) + " " + N(v)); return 1; }
uint32_t MusicGetOrderPosition(uint32_t h) { Log("GetOrderPosition " + N(h)); return 7; }
// Every exported name without a dedicated fake points here, so any call to such a function fails
// the test.
void NeverCalled() { ADD_FAILURE() << "an unexpected library function was called"; }

const char* const kBassNames[] = {
    "BASS_Init", "BASS_Free", "BASS_Stop", "BASS_Start", "BASS_SetGlobalVolumes", "BASS_SetVolume",
    "BASS_SetConfig", "BASS_GetConfig", "BASS_GetVolume", "BASS_GetInfo", "BASS_GetVersion", "BASS_ChannelStop",
    "BASS_ChannelPlay", "BASS_ChannelPause", "BASS_ChannelSetAttributes", "BASS_ChannelGetAttributes",
    "BASS_ChannelSetPosition", "BASS_ChannelGetPosition", "BASS_ChannelIsActive", "BASS_ChannelSetFlags",
    "BASS_ChannelSlideAttributes", "BASS_ChannelIsSliding", "BASS_ChannelGetLevel", "BASS_ChannelSetSync",
    "BASS_ChannelRemoveSync", "BASS_ChannelGetData", "BASS_FXSetParameters", "BASS_FXGetParameters",
    "BASS_ChannelSetFX", "BASS_ChannelRemoveFX", "BASS_MusicLoad", "BASS_MusicFree", "BASS_MusicGetAttribute",
    "BASS_MusicSetAttribute", "BASS_StreamCreateFile", "BASS_StreamFree", "BASS_MusicGetOrders",
    "BASS_MusicGetOrderPosition", "BASS_SampleLoad", "BASS_SampleFree", "BASS_SampleSetInfo", "BASS_SampleGetInfo",
    "BASS_SampleGetChannel", "BASS_SampleStop", "BASS_ErrorGetCode", "BASS_PluginLoad", "BASS_ChannelGetLength",
    "BASS_ChannelPreBuf",
};

// A fake "bass.dll" of the newer generation (with BASS_SetConfig) or the older one,
// leaving out the names in `missing`.
void RegisterFakeBass(bool newApi, const std::vector<std::string>& missing = {}) {
    // Walks kBassNames, so every name is exported unless listed in missing or left out for the
    // older generation.
    std::vector<win32::ModuleExport> exports;
    for (const char* name : kBassNames) {
        const std::string text = name;
        if (std::find(missing.begin(), missing.end(), text) != missing.end()) continue;
        if (!newApi && text == "BASS_SetConfig") continue;
        win32::FARPROC proc = win32::ToFarProc(&NeverCalled);
        // BASS_Init and BASS_MusicLoad take different arguments in the two generations, so each
        // gets the fake whose signature matches.
        if (text == "BASS_Init") proc = newApi ? win32::ToFarProc(&InitNew) : win32::ToFarProc(&InitOld);
        if (text == "BASS_MusicLoad") proc = newApi ? win32::ToFarProc(&MusicLoadNew) : win32::ToFarProc(&MusicLoadOld);
        if (text == "BASS_Free") proc = win32::ToFarProc(&Free);
        if (text == "BASS_Stop") proc = win32::ToFarProc(&Stop);
        if (text == "BASS_Start") proc = win32::ToFarProc(&Start);
        if (text == "BASS_SetGlobalVolumes") proc = win32::ToFarProc(&SetGlobalVolumes);
        if (text == "BASS_SetVolume") proc = win32::ToFarProc(&SetVolume);
        if (text == "BASS_SetConfig") proc = win32::ToFarProc(&SetConfig);
        if (text == "BASS_ChannelStop") proc = win32::ToFarProc(&ChannelStop);
        if (text == "BASS_ChannelPlay") proc = win32::ToFarProc(&ChannelPlay);
        if (text == "BASS_ChannelPause") proc = win32::ToFarProc(&ChannelPause);
        if (text == "BASS_ChannelSetAttributes") proc = win32::ToFarProc(&ChannelSetAttributes);
        if (text == "BASS_ChannelSetPosition") proc = win32::ToFarProc(&ChannelSetPosition);
        if (text == "BASS_ChannelSetFlags") proc = win32::ToFarProc(&ChannelSetFlags);
        if (text == "BASS_ChannelIsActive") proc = win32::ToFarProc(&ChannelIsActive);
        if (text == "BASS_MusicFree") proc = win32::ToFarProc(&MusicFree);
        if (text == "BASS_StreamCreateFile") proc = win32::ToFarProc(&StreamCreateFile);
        if (text == "BASS_StreamFree") proc = win32::ToFarProc(&StreamFree);
        if (text == "BASS_MusicSetAttribute") proc = win32::ToFarProc(&MusicSetAttribute);
        if (text == "BASS_MusicGetOrderPosition") proc = win32::ToFarProc(&MusicGetOrderPosition);
        exports.push_back({name, proc});
    }
    win32::RegisterModule("bass.dll", std::move(exports));
}

class BassTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        gActive = 0;
        gNextHandle = 100;
    }
    // Releases until no instance remains, whatever the test left referenced. It then zeroes the
    // count and drops the module, so the next registration starts clean.
    // VolumesAndPausesByGeneration also calls this between its cases.
    void TearDown() override {
        while (gBassInstance != nullptr) ReleaseBassInstance();
        gBassRefCount = 0;
        win32::UnregisterModule("bass.dll");
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls;
        calls.swap(gCalls);
        return calls;
    }
};

using Calls = std::vector<std::string>;

// For each generation: only the matching Init, MusicLoad and newer-only entries are filled, and
// each GetBassInstance adds a reference. The instance is dropped when the count reaches zero. A
// release with no instance leaves the count at 0.
TEST_F(BassTest, GenerationsFileTheirFunctionsApart) {
    for (bool newApi : {false, true}) {
        RegisterFakeBass(newApi);
        GetBassInstance();
        ASSERT_NE(gBassInstance, nullptr);
        const BASS_INSTANCE& bass = *gBassInstance;
        EXPECT_EQ(bass.mNewApi, newApi);
        EXPECT_EQ(bass.BASS_Init != nullptr, !newApi);
        EXPECT_EQ(bass.BASS_Init2 != nullptr, newApi);
        EXPECT_EQ(bass.BASS_MusicLoad != nullptr, !newApi);
        EXPECT_EQ(bass.BASS_MusicLoad2 != nullptr, newApi);
        EXPECT_EQ(bass.BASS_PluginLoad != nullptr, newApi);
        EXPECT_EQ(bass.BASS_ChannelGetLength != nullptr, newApi);
        EXPECT_EQ(bass.BASS_ChannelPreBuf != nullptr, newApi);
        EXPECT_EQ(win32::ModuleNameOf(bass.mModule), "bass.dll");
        GetBassInstance();
        EXPECT_EQ(gBassRefCount, 2);
        ReleaseBassInstance();
        EXPECT_NE(gBassInstance, nullptr);
        ReleaseBassInstance();
        EXPECT_EQ(gBassInstance, nullptr);
        EXPECT_EQ(gBassRefCount, 0);
        ReleaseBassInstance();
        EXPECT_EQ(gBassRefCount, 0) << "no instance: the count stays";
    }
}

// Either volume function alone is accepted. BASS_GetConfig is also left out, and loading still
// succeeds on the older generation.
TEST_F(BassTest, OneVolumeFunctionIsEnough) {
    for (const char* missing : {"BASS_SetGlobalVolumes", "BASS_SetVolume"}) {
        RegisterFakeBass(false, {missing, "BASS_GetConfig"});
        GetBassInstance();
        ASSERT_NE(gBassInstance, nullptr) << missing;
        ReleaseBassInstance();
    }
}

TEST_F(BassTest, MusicPositionOfAnOrderIsSignExtended) {
    // Only the low 16 bits of the order are kept: 0x12345 gives 0x2345 and -1 gives 0xFFFF. Bit 31
    // is set, and the upper 32 bits are all ones.
    EXPECT_EQ(BASS_INSTANCE::OrderPosition(3), 0xFFFFFFFF80000003ull);
    EXPECT_EQ(BASS_INSTANCE::OrderPosition(-1), 0xFFFFFFFF8000FFFFull);
    EXPECT_EQ(BASS_INSTANCE::OrderPosition(0x12345), 0xFFFFFFFF80002345ull);
}

// Prints each message box as [caption|text|type] on stderr and answers IDOK, so the death test can
// match the box's text with a regular expression.
void GetBassShowingBoxes() {
    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& box) {
        fprintf(stderr, "[%s|%s|%u]\n", box.caption.c_str(), box.text.c_str(), box.type);
        return win32::IDOK;
    });
    GetBassInstance();
}

// Each missing piece makes GetBassInstance show an error box naming it, then exit with code 1. The
// patterns escape the brackets, bars and dots.
TEST_F(BassTest, MissingPiecesEndTheProcessWithTheirMessage) {
    struct Case { std::vector<std::string> missing; bool registered; const char* message; } cases[] = {
        {{}, false, "\\[Error\\|Can't find bass\\.dll\\.\\|16\\]"},
        {{"BASS_SetGlobalVolumes", "BASS_SetVolume"}, true,
         "\\[Error\\|Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass\\.dll\\|16\\]"},
        {{"BASS_ErrorGetCode"}, true, "\\[Error\\|BASS_ErrorGetCode function not found in bass\\.dll\\|16\\]"},
        {{"BASS_Init"}, true, "\\[Error\\|BASS_Init function not found in bass\\.dll\\|16\\]"},
    };
    for (const auto& c : cases) {
        // Drops any earlier registration, so the first case finds no bass.dll at all.
        win32::UnregisterModule("bass.dll");
        if (c.registered) RegisterFakeBass(true, c.missing);
        EXPECT_EXIT(GetBassShowingBoxes(), ::testing::ExitedWithCode(1), c.message);
    }
}

class BassPlayerTest : public BassTest {
protected:
    // Registers the chosen generation and builds a player on window handle index 5. It then drains
    // the start-up calls, so a test's log begins empty.
    std::unique_ptr<BassMusicInterface> Open(bool newApi, const std::vector<std::string>& missing = {}) {
        RegisterFakeBass(newApi, missing);
        auto player = std::make_unique<BassMusicInterface>(win32::HandleFromIndex<win32::HWND>(5));
        TakeCalls();
        return player;
    }
    TempDir mDir{"orvo-bass"};
};

// Starting differs by generation: Init with device 1 and a null class id, then SetConfig and Start
// on the newer one; Init with device -1 then Start on the older. Destroying the player logs Stop
// and Free and releases the instance. The newer load flags, 0x204, appear as 516 in later
// MusicLoad logs.
TEST_F(BassPlayerTest, StartsAndEndsTheLibraryByGeneration) {
    for (bool newApi : {true, false}) {
        RegisterFakeBass(newApi);
        {
            BassMusicInterface player(win32::HandleFromIndex<win32::HWND>(5));
            EXPECT_EQ(player.mMusicLoadFlags, newApi ? 0x204 : 4);
            EXPECT_EQ(player.mMaxMusicVolume, 40);
            EXPECT_EQ(TakeCalls(), newApi ? (Calls{"Init 1 44100 0 0", "SetConfig 0 2000", "Start"})
                                          : (Calls{"Init -1 44100 0", "Start"}));
        }
        EXPECT_EQ(TakeCalls(), (Calls{"Stop", "Free"}));
        EXPECT_EQ(gBassInstance, nullptr);
    }
}

// Names ending in .OGG, .wav or .mp3 (the case of the extension does not matter) are passed by
// name to StreamCreateFile. The .mod file and the file with no dot are read and loaded from
// memory. An absent module file fails before any library call, and missing.mp3 fails inside the
// library. Handles run 100 to 103 in load order.
TEST_F(BassPlayerTest, LoadsStreamsByExtensionAndModulesThroughThePakLayer) {
    auto player = Open(true);
    const std::string module = mDir.Write("song.mod", "module bytes");
    const std::string noDot = mDir.Write("song", "other bytes");
    EXPECT_TRUE(player->LoadMusic(1, "music\\theme.OGG"));
    EXPECT_TRUE(player->LoadMusic(2, "theme.wav"));
    EXPECT_TRUE(player->LoadMusic(3, module));
    EXPECT_EQ(std::string(gLastModuleBytes.begin(), gLastModuleBytes.end()), "module bytes");
    // The library is given a pointer to these bytes, so they must live as long as the song does.
    ASSERT_NE(player->mMusicMap[3].mModuleBytes, nullptr) << "the bytes stay with the song";
    EXPECT_EQ(player->mMusicMap[3].mModuleBytes->size(), 12u);
    EXPECT_TRUE(player->LoadMusic(4, noDot));
    EXPECT_FALSE(player->LoadMusic(5, mDir.File("absent.xm")));
    EXPECT_FALSE(player->LoadMusic(6, "missing.mp3"));
    EXPECT_EQ(TakeCalls(), (Calls{"StreamCreateFile 0 music\\theme.OGG 0 0 0", "StreamCreateFile 0 theme.wav 0 0 0",
                                  "MusicLoad 1 0 12 516 0", "MusicLoad 1 0 11 516 0",
                                  "StreamCreateFile 0 missing.mp3 0 0 0"}));
    EXPECT_EQ(player->mMusicMap[1].mHStream, 100u);
    EXPECT_EQ(player->mMusicMap[3].mHMusic, 102u);
    EXPECT_EQ(player->mMusicMap.count(5), 0u);

    // Reloading a taken id still creates a stream (104), then frees it at once, so id 1 keeps
    // handle 100.
    EXPECT_TRUE(player->LoadMusic(1, "other.ogg")) << "a taken id keeps its song";
    EXPECT_EQ(player->mMusicMap[1].mHStream, 100u);
    EXPECT_EQ(TakeCalls(), (Calls{"StreamCreateFile 0 other.ogg 0 0 0", "StreamFree 104"}));

    player->UnloadMusic(3);
    EXPECT_EQ(TakeCalls(), (Calls{"ChannelStop 102", "MusicFree 102"}));
    // All channels are stopped before any is freed, in id order (ids 1, 2 and 4, holding 100, 101
    // and 103).
    player->UnloadAllMusic();
    EXPECT_EQ(TakeCalls(), (Calls{"ChannelStop 100", "ChannelStop 101", "ChannelStop 103", "StreamFree 100",
                                  "StreamFree 101", "MusicFree 103"}));
    EXPECT_TRUE(player->mMusicMap.empty());
}

TEST_F(BassPlayerTest, PlaysModulesAtAnOrderAndStreamsAtAnOffset) {
    auto player = Open(true);
    player->LoadMusic(1, mDir.Write("a.it", "it"));
    player->LoadMusic(2, "s.mp3");
    TakeCalls();
    // Each play first sets the song's attributes and stops the channel. A module is stopped twice,
    // positioned at OrderPosition(offset), given 33284 when looping or 33280 when not, and played
    // without restart. A stream gets flags 4 or 0 and restarts when offset is 0 or more. A
    // positive offset is set after playing (1000 logs as 3E8). An unknown id makes no call.
    struct Case { int id, offset; bool noLoop; Calls calls; } cases[] = {
        {1, 3, false, {"Attributes 100 -1 100 -101", "ChannelStop 100", "ChannelStop 100",
                       "SetPosition 100 FFFFFFFF80000003", "SetFlags 100 33284", "ChannelPlay 100 0"}},
        {1, -1, true, {"Attributes 100 -1 100 -101", "ChannelStop 100", "ChannelStop 100",
                       "SetPosition 100 FFFFFFFF8000FFFF", "SetFlags 100 33280", "ChannelPlay 100 0"}},
        {2, -1, false, {"Attributes 101 -1 100 -101", "ChannelStop 101", "SetFlags 101 4", "ChannelPlay 101 0"}},
        {2, 0, true, {"Attributes 101 -1 100 -101", "ChannelStop 101", "SetFlags 101 0", "ChannelPlay 101 1"}},
        {2, 1000, false, {"Attributes 101 -1 100 -101", "ChannelStop 101", "SetFlags 101 4", "ChannelPlay 101 1",
                          "SetPosition 101 00000000000003E8"}},
        {9, 0, false, {}},
    };
    for (const auto& c : cases) {
        player->PlayMusic(c.id, c.offset, c.noLoop);
        EXPECT_EQ(TakeCalls(), c.calls) << c.id << " " << c.offset;
    }
    EXPECT_TRUE(player->mMusicMap[1].mStopOnFade) << "PlayMusic stores noLoop as the stop-on-fade flag";
    // 7 is the fake's order position. An unknown id returns -1, and IsPlaying(9) returns false
    // without calling the library.
    EXPECT_EQ(player->GetMusicOrder(1), 7);
    EXPECT_EQ(player->GetMusicOrder(9), -1);
    EXPECT_FALSE(player->IsPlaying(9));
    EXPECT_EQ(TakeCalls(), (Calls{"GetOrderPosition 100"}));
}

TEST_F(BassPlayerTest, FadesStepByUpdateAndEndPastTheBound) {
    auto player = Open(true);
    player->LoadMusic(1, "a.ogg");
    TakeCalls();
    // FadeIn stops the channel, sets volume 0, sets the loop flag (noLoop is false), then plays.
    // Each Update then adds 0.25 and writes the volume: 25, 50, 75, 100, then 100 once more,
    // ending the fade. The sixth Update writes nothing.
    player->FadeIn(1, -1, 0.25, false);
    EXPECT_EQ(TakeCalls(), (Calls{"ChannelStop 100", "Attributes 100 -1 0 -101", "SetFlags 100 4", "ChannelPlay 100 0"}));
    std::vector<std::string> volumes;
    for (int step = 0; step < 6; ++step) player->Update();
    EXPECT_EQ(TakeCalls(), (Calls{"Attributes 100 -1 25 -101", "Attributes 100 -1 50 -101", "Attributes 100 -1 75 -101",
                                  "Attributes 100 -1 100 -101", "Attributes 100 -1 100 -101"}))
        << "the fade still runs at exactly 1.0 and ends on the step past it";
    EXPECT_EQ(player->mMusicMap[1].mVolumeAdd, 0.0);

    // With stop-on-fade set, two steps of 0.5 reach 0. The next Update stops the channel and
    // writes 0 again, and the fourth does nothing.
    player->FadeOut(1, true, 0.5);
    for (int step = 0; step < 4; ++step) player->Update();
    EXPECT_EQ(TakeCalls(), (Calls{"Attributes 100 -1 50 -101", "Attributes 100 -1 0 -101", "ChannelStop 100",
                                  "Attributes 100 -1 0 -101"}));

    // At volume 0 FadeOut starts nothing, FadeOutAll does.
    player->FadeOut(1, true, 0.1);
    player->Update();
    EXPECT_EQ(TakeCalls(), Calls{});
    player->FadeOutAll(true, 0.1);
    player->Update();
    EXPECT_EQ(TakeCalls(), (Calls{"ChannelStop 100", "Attributes 100 -1 0 -101"}));

    player->SetSongVolume(1, 0.0);
    TakeCalls();
    player->FadeIn(1, 0, 0.3, true);
    TakeCalls();
    for (int step = 0; step < 3; ++step) player->Update();
    // Adding 0.3 three times in double gives 0.8999999999999999, so converting to an integer
    // percentage gives 89, not 90.
    EXPECT_EQ(TakeCalls().back(), "Attributes 100 -1 89 -101") << "0.3 three times is truncated to 89";
}

TEST_F(BassPlayerTest, VolumesAndPausesByGeneration) {
    // SetVolume(0.5) on the newer generation makes two SetConfig calls with 50. The older one uses
    // SetGlobalVolumes with 20, which equals 0.5 times the mMaxMusicVolume of 40. Without
    // SetGlobalVolumes it falls back to SetVolume 50.
    struct Case { bool newApi; std::vector<std::string> missing; Calls calls; } cases[] = {
        {true, {}, {"SetConfig 6 50", "SetConfig 5 50"}},
        {false, {}, {"SetGlobalVolumes 20 20 20"}},
        {false, {"BASS_SetGlobalVolumes"}, {"SetVolume 50"}},
    };
    for (const auto& c : cases) {
        auto player = Open(c.newApi, c.missing);
        player->SetVolume(0.5);
        EXPECT_EQ(TakeCalls(), c.calls);
        player.reset();
        TearDown();
    }
    auto player = Open(true);
    player->LoadMusic(1, "a.ogg");
    player->LoadMusic(2, "b.ogg");
    // SetSongMaxVolume lowers a song's current volume to the new maximum (0.5 becomes 0.4) but
    // never raises it, so song 2 stays at 0.
    player->SetSongVolume(1, 0.5);
    player->SetSongMaxVolume(1, 0.4);
    player->SetSongMaxVolume(2, 0.4);
    EXPECT_EQ(player->mMusicMap[1].mVolume, 0.4);
    EXPECT_EQ(player->mMusicMap[2].mVolume, 0.0);
    player->SetSongAmplify(1, 0.5);
    TakeCalls();
    // The all-songs calls ask ChannelIsActive for each channel before pausing or playing it. With
    // 1 they pause and with 3 they resume. PauseMusic and ResumeMusic on one song call the library
    // directly, with no check.
    gActive = 1;
    player->PauseAllMusic();
    EXPECT_TRUE(player->IsPlaying(1));
    gActive = 3;
    player->ResumeAllMusic();
    player->PauseMusic(2);
    player->ResumeMusic(2);
    EXPECT_EQ(TakeCalls(), (Calls{"IsActive 100", "ChannelPause 100", "IsActive 101", "ChannelPause 101",
                                  "IsActive 100", "IsActive 100", "ChannelPlay 100 0", "IsActive 101",
                                  "ChannelPlay 101 0", "ChannelPause 101", "ChannelPlay 101 0"}));
    // Stopping all music also sets each song's stored volume back to 0.
    player->StopAllMusic();
    EXPECT_EQ(player->mMusicMap[1].mVolume, 0.0);
}

}  // namespace
