// AudioOutput.h - lets other sound producers of the platform (the music libraries) mix
// into the DirectSound stand-in's one SDL audio device alongside its buffers.
#pragma once

#include "platform/Backend.h"

#include <cstddef>
#include <memory>

namespace win32 {

// Something that adds its sound to the device's output. AddFrames runs on the audio
// thread (or a test pulling frames) with the device's lock held: it must not call back
// into Attach or Detach, and it guards its own state with a lock of its own.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Adds `frames` stereo frames at 44100 Hz, on the scale of 16-bit samples, into mix.
    virtual void AddFrames(float* mix, size_t frames) = 0;
};

// Opens the audio device (or shares the open one) and keeps it open while the handle
// lives; null when no audio device can be opened.
std::shared_ptr<void> AcquireAudioOutput();
// Adds a source to, or takes it off, the open device; nothing happens without one.
void AttachAudioSource(AudioSource* source);
void DetachAudioSource(AudioSource* source);

}  // namespace win32
