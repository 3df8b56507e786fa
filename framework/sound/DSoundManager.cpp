// DSoundManager.cpp - device set-up, the id and channel tables, the volume curve and the
// system mixer volume. Loading sounds from files is in DSoundManagerLoad.cpp.
#include "framework/sound/DSoundManager.h"

#include <cmath>

#include "framework/sound/DSoundInstance.h"
#include "framework/sound/FModLoader.h"
#include "platform/ComRef.h"
#include "platform/Library.h"
#include "platform/Time.h"
#include "platform/WaveOut.h"

namespace Orvo {

win32::HMODULE gDSoundModule = nullptr;

namespace {

// Refer to the stand-in's registration so that a program using the manager links it.
[[maybe_unused]] const bool gDirectSoundModuleLinked = (win32::RegisterDirectSoundModule(), true);

// FindFreeChannel sweeps every channel for released instances at most once per this many
// milliseconds.
constexpr win32::DWORD FULL_PASS_INTERVAL_MS = 1000;
constexpr win32::DWORD MIXER_VOLUME_MAXIMUM = 65535;
constexpr int FMOD_BUFFER_SIZE_MS = 200;
constexpr int FMOD_MIX_RATE = 44100;
constexpr int FMOD_CHANNELS = 64;
constexpr unsigned int FMOD_INIT_FLAGS = 2;

// Ids are unsigned, so a negative int passed in wraps to a large value and is rejected here too.
bool IsValidId(unsigned int id) {
    return id < SOUND_ID_COUNT;
}

// The primary buffer is set to 2 channels, 44100 samples per second, 16 bits each.
win32::WAVEFORMATEX PrimaryFormat() { return win32::MakePcmFormat(2, 44100, 16); }

}  // namespace

// The wave-output volume control of mixer 0: open it, find the line and its volume
// control, read or write one uniform unsigned value, close it.
win32::DWORD TransferMixerVolume(win32::DWORD value, bool write) {
    // The mixer is opened and closed on every call, so nothing about it is held between reads and
    // writes.
    win32::HMIXER mixer = nullptr;
    win32::mixerOpen(&mixer, 0, 0, 0, 0);
    const auto object = reinterpret_cast<win32::HMIXEROBJ>(mixer);

    win32::MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = win32::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    win32::mixerGetLineInfoA(object, &line, win32::MIXER_GETLINEINFOF_COMPONENTTYPE);

    win32::MIXERCONTROLA control{};
    win32::MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof(controls);
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = win32::MIXERCONTROL_CONTROLTYPE_VOLUME;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof(control);
    controls.pamxctrl = &control;
    win32::mixerGetLineControlsA(object, &controls, win32::MIXER_GETLINECONTROLSF_ONEBYTYPE);

    // A failed step leaves the value as it came in, so nothing undefined is ever read.
    win32::MIXERCONTROLDETAILS_UNSIGNED item{value};
    win32::MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = control.dwControlID;
    details.cChannels = 1;
    details.cMultipleItems = 0;
    details.cbDetails = sizeof(item);
    details.paDetails = &item;
    if (write) {
        win32::mixerSetControlDetails(object, &details, win32::MIXER_SETCONTROLDETAILSF_VALUE);
    } else {
        win32::mixerGetControlDetailsA(object, &details, win32::MIXER_GETCONTROLDETAILSF_VALUE);
    }
    win32::mixerClose(mixer);
    return item.dwValue;
}

DSoundManager::DSoundManager(win32::HWND hwnd, bool useFMod) : mUseFMod(useFMod) {
    // mBaseVolumes has no initializer, so each id starts at full volume here. A null window leaves
    // the manager without a device, and every instance it then hands out is silent.
    for (double& volume : mBaseVolumes) volume = 1.0;
    if (hwnd != nullptr) OpenDevice(hwnd);
}

void DSoundManager::OpenDevice(win32::HWND hwnd) {
    // When gDSoundModule is null or lacks the export, the lookup yields null and the manager stays
    // uninitialized.
    auto create = reinterpret_cast<win32::LPDIRECTSOUNDCREATE>(win32::GetProcAddress(gDSoundModule, "DirectSoundCreate"));
    if (create == nullptr) return;
    if (create(nullptr, &mDirectSound, nullptr) != win32::DS_OK) {
        mDirectSound = nullptr;
        return;
    }

    // FMod is started only once a device exists, which matches the destructor: it closes FMod only
    // when mDirectSound is set.
    if (mUseFMod) {
        GetFModInstance();
        gFModInstance->FSOUND_SetHWND(hwnd);
        gFModInstance->FSOUND_SetBufferSize(FMOD_BUFFER_SIZE_MS);
        gFModInstance->FSOUND_Init(FMOD_MIX_RATE, FMOD_CHANNELS, FMOD_INIT_FLAGS);
    }

    // If the priority level is refused, the normal level is set and no primary buffer is created,
    // so the output format is left to the system.
    if (win32::FAILED(mDirectSound->SetCooperativeLevel(hwnd, win32::DSSCL_PRIORITY))) {
        mDirectSound->SetCooperativeLevel(hwnd, win32::DSSCL_NORMAL);
        return;
    }

    win32::DSBUFFERDESC desc{};
    desc.dwSize = win32::DSBUFFERDESC_SIZE_WITHOUT_3D;
    desc.dwFlags = win32::DSBCAPS_PRIMARYBUFFER;
    if (win32::FAILED(mDirectSound->CreateSoundBuffer(&desc, &mPrimaryBuffer, nullptr))) {
        mPrimaryBuffer = nullptr;
        return;
    }
    const win32::WAVEFORMATEX format = PrimaryFormat();
    mPrimaryBuffer->SetFormat(&format);
}

DSoundManager::~DSoundManager() {
    // Instances are freed before the source buffers they were duplicated from, the primary buffer
    // before the device, and FMod is closed before the device is released.
    ReleaseChannels();
    ReleaseSounds();
    platform::ReleaseInto(mPrimaryBuffer);
    if (mDirectSound != nullptr) {
        if (mUseFMod) gFModInstance->FSOUND_Close();
        platform::ReleaseInto(mDirectSound);
        if (mUseFMod) ReleaseFModInstance();
    }
}

bool DSoundManager::Initialized() {
    return mDirectSound != nullptr;
}

int DSoundManager::VolumeToDB(double volume) {
    // Examples: 1.0 gives log10(10) - 1 = 0. 0.5 gives (log10(5.5) - 1) * 2333 = -605.6, truncated
    // to -605. 0.0 gives -2333, which falls to DSBVOLUME_MIN.
    const double decibels = (std::log10(9.0 * volume + 1.0) - 1.0) * 2333.0;
    // Negative volumes give NaN or less than -2000; both are silence.
    if (!(decibels > -2001.0)) return win32::DSBVOLUME_MIN;
    // Far above full volume: the device refuses any positive value anyway.
    if (decibels > 1e6) return 1000000;
    const int truncated = int(decibels);
    return truncated < -2000 ? int(win32::DSBVOLUME_MIN) : truncated;
}

int DSoundManager::FindFreeChannel() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const win32::DWORD tick = win32::GetTickCount();
    // Unsigned subtraction stays correct when GetTickCount wraps: a last tick of 0xFFFFFF00 and a
    // current one of 0x100 differ by 512.
    if (tick - mLastReleaseTick > FULL_PASS_INTERVAL_MS) {
        ReleaseFreeChannels();
        mLastReleaseTick = tick;
    }
    // The lowest slot that is empty, or whose instance reports released, wins. A released instance
    // is deleted on the spot, so slots are reclaimed even between full sweeps.
    for (int channel = 0; channel < SOUND_CHANNEL_COUNT; ++channel) {
        DSoundInstance*& instance = mPlayingSounds[channel];
        if (instance == nullptr) return channel;
        if (instance->IsReleased()) {
            delete instance;
            instance = nullptr;
            return channel;
        }
    }
    return -1;
}

void DSoundManager::ReleaseFreeChannels() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (DSoundInstance*& instance : mPlayingSounds) {
        if (instance != nullptr && instance->IsReleased()) {
            delete instance;
            instance = nullptr;
        }
    }
}

void DSoundManager::SetVolume(double volume) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Live instances receive the new master volume at once; instances created later read it when
    // their constructor calls RehupVolume.
    mMasterVolume = volume;
    for (DSoundInstance* instance : mPlayingSounds) {
        if (instance != nullptr) instance->RehupVolume();
    }
}

SoundInstance* DSoundManager::GetSoundInstance(unsigned int id) {
    if (!IsValidId(id)) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    const int channel = FindFreeChannel();
    if (channel < 0) return nullptr;

    DSoundInstance* instance = nullptr;
    if (mDirectSound == nullptr) {
        instance = new DSoundInstance(this, nullptr);
    } else {
        // With a device but nothing loaded under this id, no instance is made and the channel
        // chosen above is left empty.
        if (mSourceSounds[id] == nullptr) return nullptr;
        instance = new DSoundInstance(this, mSourceSounds[id]);
        if (instance->DuplicateFailed()) {
            delete instance;
            return nullptr;
        }
    }
    // The channel table owns the instance from here. It is deleted when found released or by
    // ReleaseChannels, so callers must not delete it.
    mPlayingSounds[channel] = instance;
    // The id's base pan and volume are applied to every new instance, and each setter pushes its
    // value to the buffer.
    instance->SetBasePan(mBasePans[id]);
    instance->SetBaseVolume(mBaseVolumes[id]);
    return instance;
}

int DSoundManager::GetSoundIdFromFile(const std::string& fileName) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // A name that is already loaded returns its id without reloading. The comparison is exact, and
    // ReleaseSound clears the name, so a freed id never matches.
    for (unsigned int id = 0; id < SOUND_ID_COUNT; ++id) {
        if (mSourceFileNames[id] == fileName) return int(id);
    }
    // New files take the highest free id, scanning downward, while GetFreeSoundId hands out ids
    // from the bottom. Both a failed load and a full table give -1.
    for (int id = int(SOUND_ID_COUNT) - 1; id >= 0; --id) {
        if (mSourceSounds[id] == nullptr) return LoadSound(unsigned(id), fileName) ? id : -1;
    }
    return -1;
}

void DSoundManager::ReleaseSound(unsigned int id) {
    if (!IsValidId(id)) return;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mSourceSounds[id] == nullptr) return;
    // Instances already on channels keep their own duplicates and are not touched here.
    platform::ReleaseInto(mSourceSounds[id]);
    mSourceFileNames[id].clear();
}

void DSoundManager::ReleaseSounds() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (win32::LPDIRECTSOUNDBUFFER& sound : mSourceSounds) platform::ReleaseInto(sound);
}

void DSoundManager::ReleaseChannels() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (DSoundInstance*& instance : mPlayingSounds) {
        delete instance;
        instance = nullptr;
    }
}

void DSoundManager::StopAllSounds() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (DSoundInstance* instance : mPlayingSounds) {
        if (instance == nullptr) continue;
        // Stop cancels a pending auto-release; a stopped effect must still be freed later.
        const bool autoRelease = instance->mAutoRelease;
        instance->Stop();
        instance->mAutoRelease = autoRelease;
    }
}

bool DSoundManager::SetBaseVolume(unsigned int id, double volume) {
    if (!IsValidId(id)) return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    // Only instances created after this call get the new base volume; live ones keep theirs.
    mBaseVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(unsigned int id, int pan) {
    if (!IsValidId(id)) return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mBasePans[id] = pan;
    return true;
}

int DSoundManager::GetFreeSoundId() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (unsigned int id = 0; id < SOUND_ID_COUNT; ++id) {
        if (mSourceSounds[id] == nullptr) return int(id);
    }
    return -1;
}

int DSoundManager::GetNumSounds() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    int count = 0;
    for (win32::LPDIRECTSOUNDBUFFER sound : mSourceSounds) {
        if (sound != nullptr) ++count;
    }
    return count;
}

void DSoundManager::Flush() {}

void DSoundManager::SetCooperativeWindow(win32::HWND hwnd, bool) {
    // The windowed flag is ignored: any window change sets the normal cooperative level, and
    // nothing happens without a device.
    if (mDirectSound != nullptr) mDirectSound->SetCooperativeLevel(hwnd, win32::DSSCL_NORMAL);
}

double DSoundManager::GetMasterVolume() {
    // Passing the maximum as the fallback makes a mixer that cannot answer read as full volume
    // 1.0; a value of 32768 reads as about 0.5.
    return double(TransferMixerVolume(MIXER_VOLUME_MAXIMUM, false)) / double(MIXER_VOLUME_MAXIMUM);
}

void DSoundManager::SetMasterVolume(double volume) {
    // Out-of-range volumes are kept within the control's range rather than wrapped.
    const double scaled = volume * double(MIXER_VOLUME_MAXIMUM);
    // Examples: 0.5 scales to 32767.5 and is truncated to 32767; 1.5 gives 65535; a negative
    // volume or NaN gives 0.
    const win32::DWORD value = !(scaled > 0.0) ? 0 : scaled >= MIXER_VOLUME_MAXIMUM ? MIXER_VOLUME_MAXIMUM
                                                                                  : win32::DWORD(scaled);
    TransferMixerVolume(value, true);
}

}  // namespace Orvo
