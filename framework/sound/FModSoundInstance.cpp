// FModSoundInstance.cpp - a sound instance that plays an FMOD stream.
#include "framework/sound/FModSoundInstance.h"

namespace Orvo {

FModSoundInstance::FModSoundInstance() { GetFModInstance(); }

FModSoundInstance::~FModSoundInstance() {
    // Qualified, so this class's own Release runs; only after it is the constructor's reference on
    // the library binding given back.
    FModSoundInstance::Release();
    ReleaseFModInstance();
}

void FModSoundInstance::Release() {}

void FModSoundInstance::SetVolume(double) {}

void FModSoundInstance::SetPan(int) {}

bool FModSoundInstance::Play(bool, bool) {
    if (mStream == nullptr) return false;
    // Channel -1 asks FMOD for any free channel; the channel number it returns is not kept.
    gFModInstance->FSOUND_Stream_Play(-1, mStream);
    return true;
}

void FModSoundInstance::Stop() {}

bool FModSoundInstance::IsPlaying() { return true; }

bool FModSoundInstance::IsReleased() { return false; }

}  // namespace Orvo
