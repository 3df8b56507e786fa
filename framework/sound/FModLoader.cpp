// FModLoader.cpp - loads "fmod.dll" on first use and looks up its functions by their
// decorated export names. A missing library or function is fatal: the sound code cannot
// run without them, so the process ends after an error box, with a failure exit code.
#include "framework/sound/FModLoader.h"

#include <cstdlib>
#include <string>

#include "framework/core/Common.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"

namespace Orvo {

// The shared instance and its count of users. GetFModInstance and ReleaseFModInstance change them,
// and the loaders and the music player call through gFModInstance.
FMOD_INSTANCE* gFModInstance = nullptr;
win32::LONG gFModRefCount = 0;

namespace {

constexpr int FATAL_EXIT_CODE = 1;

// Shows a modal error box with no owner window, then ends the process through std::exit. Static
// destructors and atexit handlers still run, and the function never returns.
[[noreturn]] void FailFatally(const std::string& text) {
    win32::MessageBoxA(nullptr, text.c_str(), "Error", win32::MB_ICONERROR | win32::MB_OK);
    std::exit(FATAL_EXIT_CODE);
}

// Looks up one export by its decorated name and stores it, cast to the field's own pointer type. A
// missing export ends the process with the quoted name, e.g. "\"_FSOUND_Close@0\" function not
// found in fmod.dll".
template <typename Function>
void Bind(win32::HMODULE module, Function& target, const char* decoratedName) {
    target = reinterpret_cast<Function>(win32::GetProcAddress(module, decoratedName));
    const std::string quoted = std::string("\"") + decoratedName + "\"";
    CheckFModFunction(reinterpret_cast<const void*>(target), quoted.c_str());
}

}  // namespace

void CheckFModFunction(const void* function, const char* name) {
    if (function != nullptr) return;
    FailFatally(FormatString("%s function not found in fmod.dll", name));
}

// A library that fails to load leaves mModule and every function pointer null, and the caller
// decides what follows. Otherwise each function is bound in turn, and the first missing one ends
// the process.
FMOD_INSTANCE::FMOD_INSTANCE(const char* libraryName) {
    mModule = win32::LoadLibraryA(libraryName);
    if (mModule == nullptr) return;
    // The number after "@" is the byte count of the arguments, four per 32-bit argument:
    // FSOUND_Init's three arguments give "@12".
    Bind(mModule, FSOUND_SetBufferSize, "_FSOUND_SetBufferSize@4");
    Bind(mModule, FSOUND_SetHWND, "_FSOUND_SetHWND@4");
    Bind(mModule, FSOUND_Init, "_FSOUND_Init@12");
    Bind(mModule, FSOUND_Close, "_FSOUND_Close@0");
    Bind(mModule, FSOUND_Sample_Load, "_FSOUND_Sample_Load@16");
    Bind(mModule, FSOUND_Sample_Alloc, "_FSOUND_Sample_Alloc@28");
    Bind(mModule, FSOUND_Sample_Free, "_FSOUND_Sample_Free@4");
    Bind(mModule, FSOUND_Sample_Lock, "_FSOUND_Sample_Lock@28");
    Bind(mModule, FSOUND_Sample_Unlock, "_FSOUND_Sample_Unlock@20");
    Bind(mModule, FSOUND_Sample_SetLoopPoints, "_FSOUND_Sample_SetLoopPoints@12");
    Bind(mModule, FSOUND_Sample_GetLength, "_FSOUND_Sample_GetLength@4");
    Bind(mModule, FSOUND_Sample_GetDefaults, "_FSOUND_Sample_GetDefaults@20");
    Bind(mModule, FSOUND_Sample_GetMode, "_FSOUND_Sample_GetMode@4");
    Bind(mModule, FSOUND_PlaySound, "_FSOUND_PlaySound@8");
    Bind(mModule, FSOUND_StopSound, "_FSOUND_StopSound@4");
    Bind(mModule, FSOUND_SetVolume, "_FSOUND_SetVolume@8");
    Bind(mModule, FSOUND_SetPaused, "_FSOUND_SetPaused@8");
    Bind(mModule, FSOUND_SetLoopMode, "_FSOUND_SetLoopMode@8");
    Bind(mModule, FSOUND_IsPlaying, "_FSOUND_IsPlaying@4");
    Bind(mModule, FSOUND_Stream_OpenFile, "_FSOUND_Stream_OpenFile@12");
    Bind(mModule, FSOUND_Stream_Close, "_FSOUND_Stream_Close@4");
    Bind(mModule, FSOUND_Stream_Play, "_FSOUND_Stream_Play@8");
    Bind(mModule, FMUSIC_LoadSong, "_FMUSIC_LoadSong@4");
    Bind(mModule, FMUSIC_PlaySong, "_FMUSIC_PlaySong@4");
    Bind(mModule, FMUSIC_StopSong, "_FMUSIC_StopSong@4");
    Bind(mModule, FMUSIC_SetLooping, "_FMUSIC_SetLooping@8");
    Bind(mModule, FMUSIC_SetOrder, "_FMUSIC_SetOrder@8");
    Bind(mModule, FMUSIC_SetPaused, "_FMUSIC_SetPaused@8");
    Bind(mModule, FMUSIC_SetMasterVolume, "_FMUSIC_SetMasterVolume@8");
    Bind(mModule, FMUSIC_IsPlaying, "_FMUSIC_IsPlaying@4");
}

FMOD_INSTANCE::~FMOD_INSTANCE() {
    if (mModule != nullptr) win32::FreeLibrary(mModule);
}

// The count is raised before the check, so every call, the first included, takes one reference
// that ReleaseFModInstance must give back.
void GetFModInstance() {
    win32::InterlockedIncrement(&gFModRefCount);
    if (gFModInstance != nullptr) return;
    gFModInstance = new FMOD_INSTANCE("fmod.dll");
    // The instance is stored before its module is checked. If the library did not load, the
    // process ends here.
    if (gFModInstance->mModule == nullptr) FailFatally("Can't find fmod.dll.");
}

void ReleaseFModInstance() {
    if (gFModInstance == nullptr) return;
    // The last reference deletes the instance, whose destructor frees the library. A count already
    // at or below zero also leads to deletion.
    if (win32::InterlockedDecrement(&gFModRefCount) <= 0) {
        delete gFModInstance;
        gFModInstance = nullptr;
    }
}

}  // namespace Orvo
