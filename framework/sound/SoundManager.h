// SoundManager.h - the interface through which the application plays sound effects: loaded
// sounds addressed by ids 0..255, and instances handed out in up to 32 channels.
#pragma once

#include <string>

#include "platform/Win32Types.h"

namespace Orvo {

class SoundInstance;

constexpr unsigned int SOUND_ID_COUNT = 256;
constexpr int SOUND_CHANNEL_COUNT = 32;

class SoundManager {
public:
    SoundManager() = default;
    virtual ~SoundManager() = default;

    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // True when a sound device is open.
    virtual bool Initialized() = 0;
    // The id that was loaded from fileName, or the highest free id loaded from it now;
    // -1 when that load fails or every id holds a sound.
    virtual int GetSoundIdFromFile(const std::string& fileName) = 0;
    // Frees the id, then loads the file (named without extension) into it.
    virtual bool LoadSound(unsigned int id, const std::string& fileName) = 0;
    virtual void ReleaseSound(unsigned int id) = 0;
    // The sound-effect volume of all instances, re-applied at once to the live ones.
    virtual void SetVolume(double volume) = 0;
    // The id's base volume and pan, given to instances made afterwards.
    virtual bool SetBaseVolume(unsigned int id, double volume) = 0;
    virtual bool SetBasePan(unsigned int id, int pan) = 0;
    // A new instance in a free channel; null when none is free or the id cannot play.
    virtual SoundInstance* GetSoundInstance(unsigned int id) = 0;
    virtual void ReleaseSounds() = 0;
    virtual void ReleaseChannels() = 0;
    // The system's wave-output volume, 0..1.
    virtual double GetMasterVolume() = 0;
    virtual void SetMasterVolume(double volume) = 0;
    virtual void Flush() = 0;
    virtual void SetCooperativeWindow(win32::HWND hwnd, bool isWindowed) = 0;
    virtual void StopAllSounds() = 0;
    // The lowest id that holds no sound, -1 when all hold one.
    virtual int GetFreeSoundId() = 0;
    virtual int GetNumSounds() = 0;
};

}  // namespace Orvo
