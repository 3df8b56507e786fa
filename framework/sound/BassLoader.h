// BassLoader.h - the run-time binding of the BASS audio library (".\bass.dll"): one
// shared, reference-counted instance holding the module, the interface generation and a
// pointer to each function, plus the small play operations the music player builds on.
#pragma once

#include <cstdint>

#include "platform/Win32Types.h"

namespace Orvo {

using BASS_BOOL = int32_t;
using BASS_QWORD = uint64_t;

struct BASS_INSTANCE {
    explicit BASS_INSTANCE(const char* libraryName);
    virtual ~BASS_INSTANCE();

    BASS_INSTANCE(const BASS_INSTANCE&) = delete;
    BASS_INSTANCE& operator=(const BASS_INSTANCE&) = delete;

    // The play operations, the same with either generation.
    BASS_BOOL SetMusicAmplify(uint32_t handle, int amplify);
    BASS_BOOL RestartMusic(uint32_t handle);
    BASS_BOOL PlayMusicAtOrder(uint32_t handle, int order, uint32_t flags, bool reset);
    BASS_BOOL ResumeChannel(uint32_t handle);
    BASS_BOOL PlayStream(uint32_t handle, bool restart, uint32_t flags);
    // The music position that starts an order at row 0 (top bit set, sign-extended).
    static BASS_QWORD OrderPosition(int order);

    win32::HMODULE mModule = nullptr;
    bool mNewApi = false;

    // Field order as the binding fills them; every value is 32 bits wide unless a
    // BASS_QWORD. BASS_Init2 and BASS_MusicLoad2 are the newer forms.
    uint32_t (*BASS_GetVersion)() = nullptr;
    BASS_BOOL (*BASS_Init)(int device, uint32_t frequency, uint32_t flags, win32::HWND window) = nullptr;
    BASS_BOOL (*BASS_Init2)(int device, uint32_t frequency, uint32_t flags, win32::HWND window,
                            const void* classId) = nullptr;
    BASS_BOOL (*BASS_Free)() = nullptr;
    BASS_BOOL (*BASS_Stop)() = nullptr;
    BASS_BOOL (*BASS_Start)() = nullptr;
    BASS_BOOL (*BASS_SetGlobalVolumes)(int music, int sample, int stream) = nullptr;
    BASS_BOOL (*BASS_SetVolume)(uint32_t volume) = nullptr;
    uint32_t (*BASS_GetVolume)() = nullptr;
    BASS_BOOL (*BASS_GetInfo)(void* info) = nullptr;
    uint32_t (*BASS_SetConfig)(uint32_t option, uint32_t value) = nullptr;
    uint32_t (*BASS_GetConfig)(uint32_t option) = nullptr;
    BASS_BOOL (*BASS_ChannelStop)(uint32_t handle) = nullptr;
    BASS_BOOL (*BASS_ChannelPlay)(uint32_t handle, BASS_BOOL restart) = nullptr;
    BASS_BOOL (*BASS_ChannelPause)(uint32_t handle) = nullptr;
    BASS_BOOL (*BASS_ChannelSetAttributes)(uint32_t handle, int frequency, int volume, int pan) = nullptr;
    BASS_BOOL (*BASS_ChannelGetAttributes)(uint32_t handle, uint32_t* frequency, uint32_t* volume, int* pan) = nullptr;
    BASS_BOOL (*BASS_ChannelSetPosition)(uint32_t handle, BASS_QWORD position) = nullptr;
    BASS_QWORD (*BASS_ChannelGetPosition)(uint32_t handle) = nullptr;
    BASS_BOOL (*BASS_ChannelSetFlags)(uint32_t handle, uint32_t flags) = nullptr;
    uint32_t (*BASS_ChannelIsActive)(uint32_t handle) = nullptr;
    BASS_BOOL (*BASS_ChannelSlideAttributes)(uint32_t handle, int frequency, int volume, int pan,
                                             uint32_t time) = nullptr;
    uint32_t (*BASS_ChannelIsSliding)(uint32_t handle) = nullptr;
    uint32_t (*BASS_ChannelGetLevel)(uint32_t handle) = nullptr;
    uint32_t (*BASS_ChannelSetFX)(uint32_t handle, uint32_t type, int priority) = nullptr;
    BASS_BOOL (*BASS_ChannelRemoveFX)(uint32_t handle, uint32_t effect) = nullptr;
    BASS_QWORD (*BASS_ChannelGetLength)(uint32_t handle) = nullptr;
    uint32_t (*BASS_ChannelGetData)(uint32_t handle, void* buffer, uint32_t length) = nullptr;
    BASS_BOOL (*BASS_ChannelPreBuf)(uint32_t handle, uint32_t length) = nullptr;
    uint32_t (*BASS_ChannelSetSync)(uint32_t handle, uint32_t type, BASS_QWORD parameter, void* procedure,
                                    void* user) = nullptr;
    BASS_BOOL (*BASS_ChannelRemoveSync)(uint32_t handle, uint32_t sync) = nullptr;
    uint32_t (*BASS_MusicLoad)(BASS_BOOL memory, const void* file, uint32_t offset, uint32_t length,
                               uint32_t flags) = nullptr;
    uint32_t (*BASS_MusicLoad2)(BASS_BOOL memory, const void* file, BASS_QWORD offset, uint32_t length,
                                uint32_t flags, uint32_t frequency) = nullptr;
    BASS_BOOL (*BASS_MusicFree)(uint32_t handle) = nullptr;
    uint32_t (*BASS_StreamCreateFile)(BASS_BOOL memory, const void* file, BASS_QWORD offset, BASS_QWORD length,
                                      uint32_t flags) = nullptr;
    BASS_BOOL (*BASS_StreamFree)(uint32_t handle) = nullptr;
    BASS_BOOL (*BASS_FXSetParameters)(uint32_t effect, const void* parameters) = nullptr;
    BASS_BOOL (*BASS_FXGetParameters)(uint32_t effect, void* parameters) = nullptr;
    uint32_t (*BASS_MusicGetAttribute)(uint32_t handle, uint32_t attribute) = nullptr;
    uint32_t (*BASS_MusicSetAttribute)(uint32_t handle, uint32_t attribute, uint32_t value) = nullptr;
    uint32_t (*BASS_MusicGetOrders)(uint32_t handle) = nullptr;
    uint32_t (*BASS_MusicGetOrderPosition)(uint32_t handle) = nullptr;
    uint32_t (*BASS_PluginLoad)(const char* file, uint32_t flags) = nullptr;
    uint32_t (*BASS_SampleLoad)(BASS_BOOL memory, const void* file, BASS_QWORD offset, uint32_t length,
                                uint32_t maximum, uint32_t flags) = nullptr;
    BASS_BOOL (*BASS_SampleFree)(uint32_t handle) = nullptr;
    BASS_BOOL (*BASS_SampleSetInfo)(uint32_t handle, const void* info) = nullptr;
    BASS_BOOL (*BASS_SampleGetInfo)(uint32_t handle, void* info) = nullptr;
    uint32_t (*BASS_SampleGetChannel)(uint32_t handle, BASS_BOOL onlyNew) = nullptr;
    BASS_BOOL (*BASS_SampleStop)(uint32_t handle) = nullptr;
    int (*BASS_ErrorGetCode)() = nullptr;
};

extern BASS_INSTANCE* gBassInstance;
extern win32::LONG gBassRefCount;

// A missing function ends the process after an error box naming it.
void CheckBassFunction(const void* function, const char* name);
// Takes a reference, loading ".\bass.dll" on first use; a missing library ends the
// process after an error box.
void GetBassInstance();
// Drops a reference; the last one frees the library. Without an instance it does nothing.
void ReleaseBassInstance();

}  // namespace Orvo
