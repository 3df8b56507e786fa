// DSoundInstance.cpp - volume, pan and pitch pushed to the duplicate buffer, and the
// play / stop / release life of one instance.
#include "framework/sound/DSoundInstance.h"

#include <cmath>

#include "framework/core/Common.h"
#include "framework/sound/DSoundManager.h"
#include "platform/ComRef.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

namespace Orvo {
namespace {

// One equal-tempered semitone.
constexpr double SEMITONE_RATIO = 1.0594630943592953;

// The failures of a duplication that are told to the user by name; any other failure has
// no box and only leaves a line in the debug output.
const char* DuplicateErrorName(win32::HRESULT result) {
    switch (result) {
        case win32::DSERR_ALLOCATED: return "DSERR_ALLOCATED";
        case win32::DSERR_INVALIDCALL: return "DSERR_INVALIDCALL";
        case win32::DSERR_INVALIDPARAM: return "DSERR_INVALIDPARAM";
        case win32::DSERR_OUTOFMEMORY: return "DSERR_OUTOFMEMORY";
        case win32::DSERR_UNINITIALIZED: return "DSERR_UNINITIALIZED";
        default: return nullptr;
    }
}

void ReportDuplicateFailure(win32::HRESULT result) {
    const char* name = DuplicateErrorName(result);
    if (name != nullptr) {
        win32::MessageBoxA(nullptr, name, "Hey", win32::MB_OK);
        return;
    }
    win32::OutputDebugStringA(FormatString("Sound buffer duplication failed: 0x%08X\n", unsigned(result)).c_str());
}

}  // namespace

// With a null source (the manager has no device) no duplicate is made and the instance stays
// silent. With a source, the duplicate's own frequency replaces the 44100 default only when
// GetFrequency succeeds, and AdjustPitch scales from that value.
DSoundInstance::DSoundInstance(DSoundManager* manager, win32::LPDIRECTSOUNDBUFFER source)
    : mSoundManager(manager), mSourceSoundBuffer(source) {
    if (source != nullptr) {
        const win32::HRESULT result = manager->mDirectSound->DuplicateSoundBuffer(source, &mSoundBuffer);
        if (result != win32::DS_OK) {
            // The manager hands out no instance then; the game plays on without this effect.
            platform::ReleaseInto(mSoundBuffer);
            ReportDuplicateFailure(result);
            return;
        }
        win32::DWORD frequency = 0;
        if (mSoundBuffer->GetFrequency(&frequency) == win32::DS_OK) mDefaultFrequency = frequency;
    }
    RehupVolume();
}

DSoundInstance::~DSoundInstance() { platform::ReleaseInto(mSoundBuffer); }

void DSoundInstance::RehupVolume() {
    if (mSoundBuffer == nullptr) return;
    // The three factors multiply before the curve is applied: base 0.5, volume 1.0 and master 1.0
    // give 0.5, which VolumeToDB turns into -605 hundredths of a decibel.
    const double volume = mBaseVolume * mVolume * mSoundManager->mMasterVolume;
    mSoundBuffer->SetVolume(DSoundManager::VolumeToDB(volume));
}

void DSoundInstance::RehupPan() {
    if (mSoundBuffer == nullptr) return;
    // The base and per-play pans are summed and passed on without clamping.
    mSoundBuffer->SetPan(mBasePan + mPan);
}

void DSoundInstance::SetBaseVolume(double volume) {
    mBaseVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetVolume(double volume) {
    mVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetBasePan(int pan) {
    mBasePan = pan;
    RehupPan();
}

void DSoundInstance::SetPan(int pan) {
    mPan = pan;
    RehupPan();
}

double DSoundInstance::GetVolume() {
    return mVolume;
}

void DSoundInstance::AdjustPitch(double semitones) {
    if (mSoundBuffer == nullptr) return;
    // Each semitone multiplies the frequency by the ratio, so +12 doubles 44100 to 88200 and -12
    // halves it to 22050. Results outside the device's range are pinned to its bounds.
    double frequency = double(mDefaultFrequency) * std::pow(SEMITONE_RATIO, semitones);
    if (!(frequency >= double(win32::DSBFREQUENCY_MIN))) frequency = win32::DSBFREQUENCY_MIN;  // also NaN
    if (frequency > double(win32::DSBFREQUENCY_MAX)) frequency = win32::DSBFREQUENCY_MAX;
    mSoundBuffer->SetFrequency(win32::DWORD(frequency));
}

bool DSoundInstance::Play(bool looping, bool autoRelease) {
    // Stopping first rewinds the buffer, so a replay starts from the beginning. mHasPlayed is set
    // even with no buffer, so IsReleased can still free a silent auto-release instance.
    Stop();
    mHasPlayed = true;
    mAutoRelease = autoRelease;
    if (mSoundBuffer == nullptr) return false;
    return win32::SUCCEEDED(mSoundBuffer->Play(0, 0, looping ? win32::DSBPLAY_LOOPING : 0));
}

void DSoundInstance::Stop() {
    if (mSoundBuffer == nullptr) return;
    mSoundBuffer->Stop();
    mSoundBuffer->SetCurrentPosition(0);
    // Stop also cancels auto-release, so a stopped instance stays on its channel until Release is
    // called.
    mAutoRelease = false;
}

bool DSoundInstance::IsPlaying() {
    // Before the first Play an instance never counts as playing, and neither does one whose status
    // cannot be read.
    if (!mHasPlayed || mSoundBuffer == nullptr) return false;
    win32::DWORD status = 0;
    if (mSoundBuffer->GetStatus(&status) != win32::DS_OK) return false;
    return (status & win32::DSBSTATUS_PLAYING) != 0;
}

bool DSoundInstance::IsReleased() {
    // Release happens lazily here: an auto-release instance that has played and stopped playing is
    // released on the first query after it ends, and the manager then deletes it.
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying()) Release();
    return mReleased;
}

void DSoundInstance::Release() {
    Stop();
    mReleased = true;
}

}  // namespace Orvo
