// FModLoader.h - the run-time binding of the FMOD audio library ("fmod.dll"): one shared,
// reference-counted instance holding the module and a pointer to each function it uses.
#pragma once

#include "platform/Win32Types.h"

namespace Orvo {

// Handles the library gives out; the framework never looks inside them.
struct FSOUND_SAMPLE;
struct FSOUND_STREAM;
struct FMUSIC_MODULE;

struct FMOD_INSTANCE {
    explicit FMOD_INSTANCE(const char* libraryName);
    virtual ~FMOD_INSTANCE();

    FMOD_INSTANCE(const FMOD_INSTANCE&) = delete;
    FMOD_INSTANCE& operator=(const FMOD_INSTANCE&) = delete;

    win32::HMODULE mModule = nullptr;

    // In lookup order. Every argument of the library is a 32-bit value; flags-like
    // results are signed chars, non-zero for success.
    signed char (*FSOUND_SetBufferSize)(int lengthMs) = nullptr;
    signed char (*FSOUND_SetHWND)(void* window) = nullptr;
    signed char (*FSOUND_Init)(int mixRate, int maxChannels, unsigned int flags) = nullptr;
    void (*FSOUND_Close)() = nullptr;
    FSOUND_SAMPLE* (*FSOUND_Sample_Load)(int index, const char* name, unsigned int mode, int length) = nullptr;
    FSOUND_SAMPLE* (*FSOUND_Sample_Alloc)(int index, int length, unsigned int mode, int frequency, int volume,
                                          int pan, int priority) = nullptr;
    void (*FSOUND_Sample_Free)(FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_Sample_Lock)(FSOUND_SAMPLE* sample, int offset, int length, void** data1, void** data2,
                                      unsigned int* length1, unsigned int* length2) = nullptr;
    signed char (*FSOUND_Sample_Unlock)(FSOUND_SAMPLE* sample, void* data1, void* data2, unsigned int length1,
                                        unsigned int length2) = nullptr;
    signed char (*FSOUND_Sample_SetLoopPoints)(FSOUND_SAMPLE* sample, int loopStart, int loopEnd) = nullptr;
    unsigned int (*FSOUND_Sample_GetLength)(FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_Sample_GetDefaults)(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan,
                                             int* priority) = nullptr;
    unsigned int (*FSOUND_Sample_GetMode)(FSOUND_SAMPLE* sample) = nullptr;
    int (*FSOUND_PlaySound)(int channel, FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_StopSound)(int channel) = nullptr;
    signed char (*FSOUND_SetVolume)(int channel, int volume) = nullptr;
    signed char (*FSOUND_SetPaused)(int channel, signed char paused) = nullptr;
    signed char (*FSOUND_SetLoopMode)(int channel, unsigned int loopMode) = nullptr;
    signed char (*FSOUND_IsPlaying)(int channel) = nullptr;
    FSOUND_STREAM* (*FSOUND_Stream_OpenFile)(const char* name, unsigned int mode, int length) = nullptr;
    signed char (*FSOUND_Stream_Close)(FSOUND_STREAM* stream) = nullptr;
    int (*FSOUND_Stream_Play)(int channel, FSOUND_STREAM* stream) = nullptr;
    FMUSIC_MODULE* (*FMUSIC_LoadSong)(const char* name) = nullptr;
    signed char (*FMUSIC_PlaySong)(FMUSIC_MODULE* module) = nullptr;
    signed char (*FMUSIC_StopSong)(FMUSIC_MODULE* module) = nullptr;
    signed char (*FMUSIC_SetLooping)(FMUSIC_MODULE* module, unsigned int loopMode) = nullptr;
    signed char (*FMUSIC_SetOrder)(FMUSIC_MODULE* module, int order) = nullptr;
    signed char (*FMUSIC_SetPaused)(FMUSIC_MODULE* module, signed char paused) = nullptr;
    signed char (*FMUSIC_SetMasterVolume)(FMUSIC_MODULE* module, int volume) = nullptr;
    signed char (*FMUSIC_IsPlaying)(FMUSIC_MODULE* module) = nullptr;
};

extern FMOD_INSTANCE* gFModInstance;
extern win32::LONG gFModRefCount;

// A missing function ends the process after an error box naming it.
void CheckFModFunction(const void* function, const char* name);
// Takes a reference, loading the library on first use; a missing library ends the
// process after an error box.
void GetFModInstance();
// Drops a reference; the last one frees the library. Without an instance it does nothing.
void ReleaseFModInstance();

}  // namespace Orvo
