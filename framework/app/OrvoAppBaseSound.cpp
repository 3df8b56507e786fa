// OrvoAppBaseSound.cpp - the application's sound-effect and music volume slots, with the
// mute count that nests automatic mutes (focus loss, minimising) and the user's.
#include "framework/app/OrvoAppBase.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundInstance.h"
#include "framework/sound/SoundManager.h"

namespace Orvo {

// A negative id is turned away before the cast to unsigned, so -1 can never become a very large
// id; an id the manager does not know yields no instance and nothing plays.
void OrvoAppBase::PlaySoundEffectPanned(int soundId, int pan) {
    if (mSoundMgr == nullptr || soundId < 0) return;
    SoundInstance* instance = mSoundMgr->GetSoundInstance(unsigned(soundId));
    if (instance == nullptr) return;
    instance->SetPan(pan);
    instance->Play(false, true);
}

void OrvoAppBase::PlaySoundEffect(int soundId) {
    if (mSoundMgr == nullptr || soundId < 0) return;
    SoundInstance* instance = mSoundMgr->GetSoundInstance(unsigned(soundId));
    if (instance == nullptr) return;
    instance->Play(false, true);
}

double OrvoAppBase::QueryMixerVolume() { return mSoundMgr != nullptr ? mSoundMgr->GetMasterVolume() : 0.0; }

// Sets the manager's master volume directly, so the mute count does not zero it as it does in
// ApplySfxVolume.
void OrvoAppBase::ApplyMixerVolume(double volume) {
    mSfxVolume = volume;
    if (mSoundMgr != nullptr) mSoundMgr->SetMasterVolume(volume);
}

void OrvoAppBase::ApplyMusicVolume(double volume) {
    mMusicVolume = volume;
    // The stored volume is kept while muted, so the first apply after the count reaches 0 brings
    // back the level that was set.
    if (mMusicPlayer != nullptr) mMusicPlayer->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void OrvoAppBase::ApplySfxVolume(double volume) {
    mSfxVolume = volume;
    if (mSoundMgr != nullptr) mSoundMgr->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

// Mutes nest: focus loss then the user's mute gives a count of 2, and one unmute leaves 1, so
// sound stays silent.
void OrvoAppBase::MuteSound(bool automatic) {
    ++mMuteCount;
    if (automatic) ++mAutoMuteCount;
    ApplyMusicVolume(mMusicVolume);
    ApplySfxVolume(mSfxVolume);
}

void OrvoAppBase::UnmuteSound(bool automatic) {
    // An unmute without a matching mute leaves the counts at 0 instead of going negative.
    if (mMuteCount > 0) {
        --mMuteCount;
        if (automatic) --mAutoMuteCount;
    }
    ApplyMusicVolume(mMusicVolume);
    ApplySfxVolume(mSfxVolume);
}

}  // namespace Orvo
