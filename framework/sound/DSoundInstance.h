// DSoundInstance.h - one playing of a loaded sound on its own duplicate of the sound's
// DirectSound buffer. Without a device it has no buffer: a silent instance that keeps its
// settings and flags and plays nothing.
#pragma once

#include "framework/sound/SoundInstance.h"
#include "platform/DirectSound.h"

namespace Orvo {

class DSoundManager;

class DSoundInstance : public SoundInstance {
public:
    DSoundInstance(DSoundManager* manager, win32::LPDIRECTSOUNDBUFFER source);
    ~DSoundInstance() override;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;

    // Push the settings to the duplicate.
    void RehupVolume();
    void RehupPan();

    // True when the instance was given a sound but could not duplicate its buffer; such
    // an instance must not be handed out.
    bool DuplicateFailed() const { return mSourceSoundBuffer != nullptr && mSoundBuffer == nullptr; }

    DSoundManager* mSoundManager;
    win32::LPDIRECTSOUNDBUFFER mSourceSoundBuffer;
    win32::LPDIRECTSOUNDBUFFER mSoundBuffer = nullptr;
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    win32::DWORD mDefaultFrequency = 44100;
};

}  // namespace Orvo
