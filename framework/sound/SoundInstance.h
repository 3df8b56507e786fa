// SoundInstance.h - one playing of one loaded sound, with a volume, pan and pitch of its
// own. The sound manager that hands it out owns it; callers never delete it.
#pragma once

namespace Orvo {

class SoundInstance {
public:
    SoundInstance() = default;
    virtual ~SoundInstance() = default;

    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    // Stops the sound and marks the instance released; the manager then deletes it.
    virtual void Release() = 0;
    // Base factor of the effective volume (linear, 1.0 full), applied at once.
    virtual void SetBaseVolume(double volume) = 0;
    // Base part of the effective pan (hundredths of a decibel), applied at once.
    virtual void SetBasePan(int pan) = 0;
    // Plays at the load-time frequency shifted by this many semitones.
    virtual void AdjustPitch(double semitones) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual void SetPan(int pan) = 0;
    // Restarts from the beginning; with autoRelease the instance releases itself once it
    // has finished. False when it cannot play.
    virtual bool Play(bool looping, bool autoRelease) = 0;
    // Stops and rewinds; cancels a pending auto-release.
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    // A finished auto-release instance becomes released by this very query.
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
};

}  // namespace Orvo
