/*
 * Checks how the FMOD library is loaded, shared and released. GetFModInstance loads a registered
 * fake "fmod.dll", resolves every decorated export into one FMOD_INSTANCE and counts users in
 * gFModRefCount. ReleaseFModInstance drops a reference and frees the library at zero. A missing
 * library or export ends the process after an error box. A DSoundManager with FMOD enabled and a
 * device starts FMOD with a fixed call sequence and closes it on destruction, which the recording
 * fakes log for comparison.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/sound/DSoundManager.h"
#include "framework/sound/FModLoader.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "tests/framework/sound/SoundTestSupport.h"

namespace {

using namespace Orvo;

// Each recording fake appends one line here, and a test clears it before the sequence it compares.
std::vector<std::string> gCalls;

signed char FakeSetBufferSize(int length) {
    gCalls.push_back("SetBufferSize " + std::to_string(length));
    return 1;
}
signed char FakeSetHWND(void* window) {
    gCalls.push_back("SetHWND " + std::to_string(reinterpret_cast<uintptr_t>(window)));
    return 1;
}
signed char FakeInit(int rate, int channels, unsigned int flags) {
    gCalls.push_back("Init " + std::to_string(rate) + " " + std::to_string(channels) + " " + std::to_string(flags));
    return 1;
}
void FakeClose() { gCalls.push_back("Close"); }
void NeverCalled() { ADD_FAILURE() << "an unexpected library function was called"; }

// The names carry stdcall decoration, where the number after @ is the byte size of the arguments
// (three 4-byte arguments give _FSOUND_Init@12). Lookups must use these exact strings.
const char* const kDecoratedNames[] = {
    "_FSOUND_SetBufferSize@4", "_FSOUND_SetHWND@4", "_FSOUND_Init@12", "_FSOUND_Close@0",
    "_FSOUND_Sample_Load@16", "_FSOUND_Sample_Alloc@28", "_FSOUND_Sample_Free@4", "_FSOUND_Sample_Lock@28",
    "_FSOUND_Sample_Unlock@20", "_FSOUND_Sample_SetLoopPoints@12", "_FSOUND_Sample_GetLength@4",
    "_FSOUND_Sample_GetDefaults@20", "_FSOUND_Sample_GetMode@4", "_FSOUND_PlaySound@8", "_FSOUND_StopSound@4",
    "_FSOUND_SetVolume@8", "_FSOUND_SetPaused@8", "_FSOUND_SetLoopMode@8", "_FSOUND_IsPlaying@4",
    "_FSOUND_Stream_OpenFile@12", "_FSOUND_Stream_Close@4", "_FSOUND_Stream_Play@8", "_FMUSIC_LoadSong@4",
    "_FMUSIC_PlaySong@4", "_FMUSIC_StopSong@4", "_FMUSIC_SetLooping@8", "_FMUSIC_SetOrder@8",
    "_FMUSIC_SetPaused@8", "_FMUSIC_SetMasterVolume@8", "_FMUSIC_IsPlaying@4",
};

// A fake "fmod.dll" exporting every function but the one named `missing`.
void RegisterFakeFMod(const std::string& missing = "") {
    // Every export defaults to NeverCalled; only the four start-up and shutdown functions get
    // recording fakes.
    std::vector<win32::ModuleExport> exports;
    for (const char* name : kDecoratedNames) {
        // This compares by content because missing is a std::string, and the default empty name
        // matches no export.
        if (name == missing) continue;
        win32::FARPROC proc = win32::ToFarProc(&NeverCalled);
        const std::string text = name;
        if (text == "_FSOUND_SetBufferSize@4") proc = win32::ToFarProc(&FakeSetBufferSize);
        if (text == "_FSOUND_SetHWND@4") proc = win32::ToFarProc(&FakeSetHWND);
        if (text == "_FSOUND_Init@12") proc = win32::ToFarProc(&FakeInit);
        if (text == "_FSOUND_Close@0") proc = win32::ToFarProc(&FakeClose);
        exports.push_back({name, proc});
    }
    win32::RegisterModule("fmod.dll", std::move(exports));
}

class FModLoaderTest : public ::testing::Test {
protected:
    // Releasing until the instance is gone and then zeroing the count undoes any references a test
    // left, so each test starts with no instance.
    void TearDown() override {
        while (gFModInstance != nullptr) ReleaseFModInstance();
        gFModRefCount = 0;
        win32::UnregisterModule("fmod.dll");
    }
};

TEST_F(FModLoaderTest, SharesOneCountedInstance) {
    RegisterFakeFMod();
    GetFModInstance();
    ASSERT_NE(gFModInstance, nullptr);
    EXPECT_EQ(gFModRefCount, 1);
    EXPECT_EQ(win32::ModuleNameOf(gFModInstance->mModule), "fmod.dll");
    EXPECT_EQ(gFModInstance->FSOUND_Init, &FakeInit);
    EXPECT_NE(gFModInstance->FMUSIC_IsPlaying, nullptr);
    FMOD_INSTANCE* first = gFModInstance;
    GetFModInstance();
    EXPECT_EQ(gFModInstance, first);
    EXPECT_EQ(gFModRefCount, 2);

    // The first release only drops the count to 1 and keeps the instance. The second release frees
    // it, after which the module handle names no loaded library.
    ReleaseFModInstance();
    EXPECT_EQ(gFModInstance, first);
    const win32::HMODULE module = first->mModule;
    ReleaseFModInstance();
    EXPECT_EQ(gFModInstance, nullptr);
    EXPECT_EQ(gFModRefCount, 0);
    EXPECT_EQ(win32::ModuleNameOf(module), "");  // the library was freed

    ReleaseFModInstance();  // no instance: the count stays
    EXPECT_EQ(gFModRefCount, 0);
    // Loading again after a full release starts a fresh count at 1.
    GetFModInstance();
    EXPECT_EQ(gFModRefCount, 1);
}

// Shows the box as "[caption|text|type]" on stderr, where the death test reads it.
void GetFModInstanceShowingBoxes() {
    // EXPECT_EXIT runs this in a child process and matches its stderr, so the box is printed
    // rather than kept in memory.
    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& box) {
        fprintf(stderr, "[%s|%s|%u]\n", box.caption.c_str(), box.text.c_str(), box.type);
        return win32::IDOK;
    });
    GetFModInstance();
}

// The box is captioned "Error", names the decorated export and fmod.dll, and has type 16. The
// process then exits with code 1.
TEST_F(FModLoaderTest, AMissingFunctionEndsTheProcessNamingIt) {
    RegisterFakeFMod("_FMUSIC_IsPlaying@4");
    EXPECT_EXIT(GetFModInstanceShowingBoxes(), ::testing::ExitedWithCode(1),
                "\\[Error\\|\"_FMUSIC_IsPlaying@4\" function not found in fmod\\.dll\\|16\\]");
}

TEST_F(FModLoaderTest, AMissingLibraryEndsTheProcess) {
    win32::UnregisterModule("fmod.dll");  // the platform offers ours: withdrawn here
    EXPECT_EXIT(GetFModInstanceShowingBoxes(), ::testing::ExitedWithCode(1),
                "\\[Error\\|Can't find fmod\\.dll\\.\\|16\\]");
}

// FMOD starts only when the manager opens a device. With a window it calls SetHWND with the window
// handle (7 here), then SetBufferSize 200, then Init with 44100 Hz, 64 channels and flags 2.
// Destruction calls Close and drops the only reference.
TEST_F(SoundDeviceTest, FModStartsAndClosesWithTheDevice) {
    RegisterFakeFMod();
    gCalls.clear();
    {
        DSoundManager manager(nullptr, true);  // no device: FMOD is not started
        EXPECT_EQ(gFModInstance, nullptr);
    }
    {
        DSoundManager manager(Window(), true);
        ASSERT_TRUE(manager.Initialized());
        EXPECT_EQ(gFModRefCount, 1);
        EXPECT_EQ(gCalls, (std::vector<std::string>{"SetHWND 7", "SetBufferSize 200", "Init 44100 64 2"}));
    }
    EXPECT_EQ(gCalls.back(), "Close");
    EXPECT_EQ(gFModInstance, nullptr);
    EXPECT_EQ(gFModRefCount, 0);
    // The module is withdrawn here because the SoundDeviceTest fixture does not run this file's
    // TearDown.
    win32::UnregisterModule("fmod.dll");
}

}  // namespace
