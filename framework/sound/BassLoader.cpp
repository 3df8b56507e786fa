// BassLoader.cpp - loads ".\bass.dll" on first use and looks its functions up by plain
// name. The presence of BASS_SetConfig tells the newer interface from the older; a
// missing library or required function is fatal and ends the process after an error
// box, with a failure exit code.
#include "framework/sound/BassLoader.h"

#include <cstdlib>
#include <string>

#include "framework/core/Common.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"

namespace Orvo {

// Created by the first GetBassInstance, shared by every user, and deleted when gBassRefCount falls
// to zero.
BASS_INSTANCE* gBassInstance = nullptr;
win32::LONG gBassRefCount = 0;

namespace {

constexpr int FATAL_EXIT_CODE = 1;
constexpr uint32_t MUSIC_ATTRIBUTE_AMPLIFY = 0;

// Shows a modal error box, then exits with code 1. It never returns, so callers need no failure
// path.
[[noreturn]] void FailFatally(const std::string& text) {
    win32::MessageBoxA(nullptr, text.c_str(), "Error", win32::MB_ICONERROR | win32::MB_OK);
    std::exit(FATAL_EXIT_CODE);
}

enum class Presence { REQUIRED, OPTIONAL };

// Looks the export up by name. A missing required one ends the process here; an optional one is
// left null for callers to test.
template <typename Function>
void Bind(win32::HMODULE module, Function& target, const char* name, Presence presence) {
    target = reinterpret_cast<Function>(win32::GetProcAddress(module, name));
    if (presence == Presence::REQUIRED) CheckBassFunction(reinterpret_cast<const void*>(target), name);
}

// The older form's pointer type re-read as the newer form: the export found is the
// newer generation's function, filed where the callers of that generation look.
template <typename To, typename From>
To Refile(From& from) {
    // The pointer goes through FARPROC to the newer type. The source is then nulled, so the older
    // field can't be called by mistake.
    To to = reinterpret_cast<To>(reinterpret_cast<win32::FARPROC>(from));
    from = nullptr;
    return to;
}

}  // namespace

// A found function passes silently; only null reaches the error box.
void CheckBassFunction(const void* function, const char* name) {
    if (function != nullptr) return;
    FailFatally(FormatString("%s function not found in bass.dll", name));
}

BASS_INSTANCE::BASS_INSTANCE(const char* libraryName) {
    mModule = win32::LoadLibraryA(libraryName);
    // With no library, every pointer stays null. GetBassInstance tests mModule and ends the
    // process.
    if (mModule == nullptr) return;
    constexpr Presence R = Presence::REQUIRED;
    Bind(mModule, BASS_Init, "BASS_Init", R);
    Bind(mModule, BASS_Free, "BASS_Free", R);
    Bind(mModule, BASS_Stop, "BASS_Stop", R);
    Bind(mModule, BASS_Start, "BASS_Start", R);
    Bind(mModule, BASS_SetGlobalVolumes, "BASS_SetGlobalVolumes", Presence::OPTIONAL);
    Bind(mModule, BASS_SetVolume, "BASS_SetVolume", Presence::OPTIONAL);
    // Both volume exports are optional alone, but one must exist. BassMusicInterface::SetVolume
    // uses whichever is bound.
    if (BASS_SetGlobalVolumes == nullptr && BASS_SetVolume == nullptr) {
        FailFatally("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");
    }
    Bind(mModule, BASS_SetConfig, "BASS_SetConfig", Presence::OPTIONAL);
    Bind(mModule, BASS_GetConfig, "BASS_GetConfig", Presence::OPTIONAL);
    Bind(mModule, BASS_GetVolume, "BASS_GetVolume", R);
    Bind(mModule, BASS_GetInfo, "BASS_GetInfo", R);
    Bind(mModule, BASS_GetVersion, "BASS_GetVersion", R);
    Bind(mModule, BASS_ChannelStop, "BASS_ChannelStop", R);
    Bind(mModule, BASS_ChannelPlay, "BASS_ChannelPlay", R);
    Bind(mModule, BASS_ChannelPause, "BASS_ChannelPause", R);
    Bind(mModule, BASS_ChannelSetAttributes, "BASS_ChannelSetAttributes", R);
    Bind(mModule, BASS_ChannelGetAttributes, "BASS_ChannelGetAttributes", R);
    Bind(mModule, BASS_ChannelSetPosition, "BASS_ChannelSetPosition", R);
    Bind(mModule, BASS_ChannelGetPosition, "BASS_ChannelGetPosition", R);
    Bind(mModule, BASS_ChannelIsActive, "BASS_ChannelIsActive", R);
    Bind(mModule, BASS_ChannelSetFlags, "BASS_ChannelSetFlags", R);
    Bind(mModule, BASS_ChannelSlideAttributes, "BASS_ChannelSlideAttributes", R);
    Bind(mModule, BASS_ChannelIsSliding, "BASS_ChannelIsSliding", R);
    Bind(mModule, BASS_ChannelGetLevel, "BASS_ChannelGetLevel", R);
    Bind(mModule, BASS_ChannelSetSync, "BASS_ChannelSetSync", R);
    Bind(mModule, BASS_ChannelRemoveSync, "BASS_ChannelRemoveSync", R);
    Bind(mModule, BASS_ChannelGetData, "BASS_ChannelGetData", R);
    Bind(mModule, BASS_FXSetParameters, "BASS_FXSetParameters", R);
    Bind(mModule, BASS_FXGetParameters, "BASS_FXGetParameters", R);
    Bind(mModule, BASS_ChannelSetFX, "BASS_ChannelSetFX", R);
    Bind(mModule, BASS_ChannelRemoveFX, "BASS_ChannelRemoveFX", R);
    Bind(mModule, BASS_MusicLoad, "BASS_MusicLoad", R);
    Bind(mModule, BASS_MusicFree, "BASS_MusicFree", R);
    Bind(mModule, BASS_MusicGetAttribute, "BASS_MusicGetAttribute", R);
    Bind(mModule, BASS_MusicSetAttribute, "BASS_MusicSetAttribute", R);
    Bind(mModule, BASS_StreamCreateFile, "BASS_StreamCreateFile", R);
    Bind(mModule, BASS_StreamFree, "BASS_StreamFree", R);
    Bind(mModule, BASS_MusicGetOrders, "BASS_MusicGetOrders", R);
    Bind(mModule, BASS_MusicGetOrderPosition, "BASS_MusicGetOrderPosition", R);
    Bind(mModule, BASS_SampleLoad, "BASS_SampleLoad", R);
    Bind(mModule, BASS_SampleFree, "BASS_SampleFree", R);
    Bind(mModule, BASS_SampleSetInfo, "BASS_SampleSetInfo", R);
    Bind(mModule, BASS_SampleGetInfo, "BASS_SampleGetInfo", R);
    Bind(mModule, BASS_SampleGetChannel, "BASS_SampleGetChannel", R);
    Bind(mModule, BASS_SampleStop, "BASS_SampleStop", R);
    Bind(mModule, BASS_ErrorGetCode, "BASS_ErrorGetCode", R);

    // The BASS_SetConfig export alone decides which interface generation is in use.
    mNewApi = BASS_SetConfig != nullptr;
    if (!mNewApi) return;
    // Under the newer interface, BASS_Init and BASS_MusicLoad become null. Callers must choose
    // BASS_Init2 or BASS_MusicLoad2 by mNewApi.
    BASS_Init2 = Refile<decltype(BASS_Init2)>(BASS_Init);
    BASS_MusicLoad2 = Refile<decltype(BASS_MusicLoad2)>(BASS_MusicLoad);
    // These three are bound only for the newer interface, and only if the export exists.
    Bind(mModule, BASS_PluginLoad, "BASS_PluginLoad", Presence::OPTIONAL);
    Bind(mModule, BASS_ChannelGetLength, "BASS_ChannelGetLength", Presence::OPTIONAL);
    Bind(mModule, BASS_ChannelPreBuf, "BASS_ChannelPreBuf", Presence::OPTIONAL);
}

BASS_INSTANCE::~BASS_INSTANCE() {
    // Every function pointer dangles once the module is freed.
    if (mModule != nullptr) win32::FreeLibrary(mModule);
}

BASS_QWORD BASS_INSTANCE::OrderPosition(int order) {
    // Only the low 16 bits of order are kept. Order 3 gives 0x80000003, a negative int32, which
    // widens to 0xFFFFFFFF80000003.
    const uint32_t position = 0x80000000u | (uint32_t(order) & 0xFFFFu);
    return BASS_QWORD(int64_t(int32_t(position)));
}

BASS_BOOL BASS_INSTANCE::SetMusicAmplify(uint32_t handle, int amplify) {
    // The library's return value is ignored, and success is always reported.
    BASS_MusicSetAttribute(handle, MUSIC_ATTRIBUTE_AMPLIFY, uint32_t(amplify));
    return 1;
}

BASS_BOOL BASS_INSTANCE::RestartMusic(uint32_t handle) { return BASS_ChannelPlay(handle, 1); }

// The channel is stopped, seeked and given its flags, then played without restart so the seek
// holds. The bool parameter is unused.
BASS_BOOL BASS_INSTANCE::PlayMusicAtOrder(uint32_t handle, int order, uint32_t flags, bool) {
    BASS_ChannelStop(handle);
    BASS_ChannelSetPosition(handle, OrderPosition(order));
    BASS_ChannelSetFlags(handle, flags);
    return BASS_ChannelPlay(handle, 0);
}

BASS_BOOL BASS_INSTANCE::ResumeChannel(uint32_t handle) { return BASS_ChannelPlay(handle, 0); }

BASS_BOOL BASS_INSTANCE::PlayStream(uint32_t handle, bool restart, uint32_t flags) {
    BASS_ChannelSetFlags(handle, flags);
    return BASS_ChannelPlay(handle, restart ? 1 : 0);
}

// Every call adds a reference, even the one that creates the instance, so each call needs one
// ReleaseBassInstance.
void GetBassInstance() {
    win32::InterlockedIncrement(&gBassRefCount);
    if (gBassInstance != nullptr) return;
    gBassInstance = new BASS_INSTANCE(".\\bass.dll");
    if (gBassInstance->mModule == nullptr) FailFatally("Can't find bass.dll.");
}

void ReleaseBassInstance() {
    if (gBassInstance == nullptr) return;
    // The count is only lowered while an instance exists. Reaching zero or below deletes the
    // instance and frees the library.
    if (win32::InterlockedDecrement(&gBassRefCount) <= 0) {
        delete gBassInstance;
        gBassInstance = nullptr;
    }
}

}  // namespace Orvo
