// FModSoundInstance.h - a playing sound on a stream of the FMOD library. The framework
// makes none itself: a program derives from it, supplies the volume, pan, pitch and
// volume-query operations and opens the stream it plays. Playing starts the stream on
// any free channel of the library; the instance never counts as finished or released.
#pragma once

#include "framework/sound/FModLoader.h"
#include "framework/sound/SoundInstance.h"

namespace Orvo {

class FModSoundInstance : public SoundInstance {
public:
    // Takes a reference on the shared library binding, which Play calls through.
    FModSoundInstance();
    ~FModSoundInstance() override;

    void Release() override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    // False without a stream; otherwise starts it on a free channel. Both flags are
    // ignored: the stream's own mode says whether it loops.
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;

    FSOUND_SAMPLE* mSample = nullptr;  // stays null: the instance plays streams only
    FSOUND_STREAM* mStream = nullptr;  // set by the deriving program
};

}  // namespace Orvo
