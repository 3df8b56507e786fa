// WaveOut.cpp - the wave-output volume as an in-process master gain behind the mixer calls.
#include "platform/WaveOut.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

namespace win32 {
namespace {

// The line and control ids here are the only ones the mixer functions accept.
constexpr DWORD WAVE_OUT_LINE_ID = 0x00010000u;
constexpr DWORD VOLUME_CONTROL_ID = 1;
constexpr DWORD VOLUME_MAXIMUM = 65535;
constexpr DWORD MIXERCONTROL_CONTROLF_UNIFORM = 0x00000001u;
constexpr DWORD MIXERLINE_LINEF_ACTIVE = 0x00000001u;
constexpr DWORD MIXERLINE_TARGETTYPE_WAVEOUT = 1;

// One volume, from 0 to 65535, is shared by every mixer handle and starts at maximum.
// GetWaveOutGain turns it into a factor from 0 to 1.
std::atomic<DWORD> gVolume{VOLUME_MAXIMUM};

// nextHandle counts up from 1 and is never reused. Because 0 is never a handle, NamesOurMixer can
// read 0 as the device id.
struct OpenMixers {
    std::mutex lock;
    std::set<uintptr_t> handles;
    uintptr_t nextHandle = 1;
};

OpenMixers& Mixers() {
    static OpenMixers mixers;
    return mixers;
}

bool IsOpenHandle(uintptr_t value) {
    OpenMixers& mixers = Mixers();
    std::lock_guard<std::mutex> guard(mixers.lock);
    return mixers.handles.count(value) != 0;
}

// With MIXER_OBJECTF_HANDLE the object must be an open handle; without it, the device id
// 0 or an open handle both name the one mixer.
bool NamesOurMixer(HMIXEROBJ object, DWORD flags) {
    const uintptr_t value = IndexFromHandle(object);
    // mixerGetLineInfoA(0, ...) without MIXER_OBJECTF_HANDLE passes this test. With that flag, 0
    // fails, because it is never in the set.
    if ((flags & MIXER_OBJECTF_HANDLE) == 0 && value == 0) return true;
    return IsOpenHandle(value);
}

// size must be at least 1. Text that is too long is cut, and the last byte is always a terminator.
void CopyName(char* target, size_t size, const char* text) {
    std::strncpy(target, text, size - 1);
    target[size - 1] = '\0';
}

// Keeps the caller's cbStruct and zeroes sizeof(MIXERLINEA) bytes. The result is one active
// wave-out line with one control.
void FillWaveOutLine(MIXERLINEA& line) {
    const DWORD size = line.cbStruct;
    std::memset(&line, 0, sizeof(line));
    line.cbStruct = size;
    line.dwLineID = WAVE_OUT_LINE_ID;
    line.fdwLine = MIXERLINE_LINEF_ACTIVE;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    line.cChannels = 1;
    line.cControls = 1;
    CopyName(line.szShortName, sizeof(line.szShortName), "Wave");
    CopyName(line.szName, sizeof(line.szName), "Wave Output");
    line.Target.dwType = MIXERLINE_TARGETTYPE_WAVEOUT;
    CopyName(line.Target.szPname, sizeof(line.Target.szPname), "Master Gain");
}

void FillVolumeControl(MIXERCONTROLA& control) {
    std::memset(&control, 0, sizeof(control));
    control.cbStruct = sizeof(control);
    control.dwControlID = VOLUME_CONTROL_ID;
    control.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    control.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
    CopyName(control.szShortName, sizeof(control.szShortName), "Volume");
    CopyName(control.szName, sizeof(control.szName), "Wave Volume");
    control.Bounds.dwMinimum = 0;
    control.Bounds.dwMaximum = VOLUME_MAXIMUM;
    // One step for each value from 0 through 65535.
    control.Metrics.cSteps = VOLUME_MAXIMUM + 1;
}

// Checks a details record that addresses the volume as one unsigned value.
MMRESULT CheckVolumeDetails(const MIXERCONTROLDETAILS* details) {
    // The order of the checks decides which error is returned when several apply.
    if (details == nullptr || details->cbStruct < sizeof(MIXERCONTROLDETAILS)) return MMSYSERR_INVALPARAM;
    if (details->dwControlID != VOLUME_CONTROL_ID) return MIXERR_INVALCONTROL;
    if (details->cChannels != 1 || details->cMultipleItems != 0) return MMSYSERR_INVALPARAM;
    // Only the first MIXERCONTROLDETAILS_UNSIGNED of paDetails is read or written.
    if (details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) || details->paDetails == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    return MMSYSERR_NOERROR;
}

}  // namespace

// Only device 0, with no callback and no flags, can be opened. *mixer is cleared first, so every
// failure leaves it null.
MMRESULT mixerOpen(HMIXER* mixer, UINT deviceId, uintptr_t callback, uintptr_t, DWORD flags) {
    if (mixer == nullptr) return MMSYSERR_INVALPARAM;
    *mixer = nullptr;
    if (deviceId != 0) return MMSYSERR_BADDEVICEID;
    if (callback != 0 || flags != 0) return MMSYSERR_INVALFLAG;
    OpenMixers& mixers = Mixers();
    std::lock_guard<std::mutex> guard(mixers.lock);
    const uintptr_t handle = mixers.nextHandle++;
    mixers.handles.insert(handle);
    *mixer = HandleFromIndex<HMIXER>(handle);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
    OpenMixers& mixers = Mixers();
    std::lock_guard<std::mutex> guard(mixers.lock);
    // Closing an unknown or already-closed handle returns MMSYSERR_INVALHANDLE.
    return mixers.handles.erase(IndexFromHandle(mixer)) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
    if (!NamesOurMixer(mixer, flags)) return MMSYSERR_INVALHANDLE;
    if (line == nullptr || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
    // Lines can be found only by component type, and only the wave-out type exists.
    if ((flags & MIXER_GETLINEINFOF_QUERYMASK) != MIXER_GETLINEINFOF_COMPONENTTYPE) return MMSYSERR_INVALFLAG;
    if (line->dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT) return MIXERR_INVALLINE;
    FillWaveOutLine(*line);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
    if (!NamesOurMixer(mixer, flags)) return MMSYSERR_INVALHANDLE;
    if (controls == nullptr || controls->cbStruct < sizeof(MIXERLINECONTROLSA)) return MMSYSERR_INVALPARAM;
    // Controls can be fetched only one at a time, by type, and the volume control is the only one.
    if ((flags & MIXER_GETLINECONTROLSF_QUERYMASK) != MIXER_GETLINECONTROLSF_ONEBYTYPE) return MMSYSERR_INVALFLAG;
    if (controls->dwLineID != WAVE_OUT_LINE_ID) return MIXERR_INVALLINE;
    if (controls->cControls != 1 || controls->cbmxctrl < sizeof(MIXERCONTROLA) || controls->pamxctrl == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    if (controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) return MIXERR_INVALCONTROL;
    FillVolumeControl(*controls->pamxctrl);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
    if (!NamesOurMixer(mixer, flags)) return MMSYSERR_INVALHANDLE;
    if ((flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) != MIXER_GETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
    const MMRESULT check = CheckVolumeDetails(details);
    if (check != MMSYSERR_NOERROR) return check;
    // Writes the current shared volume into the caller's first element.
    static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue = gVolume.load();
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
    if (!NamesOurMixer(mixer, flags)) return MMSYSERR_INVALHANDLE;
    if ((flags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
    const MMRESULT check = CheckVolumeDetails(details);
    if (check != MMSYSERR_NOERROR) return check;
    const DWORD value = static_cast<const MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue;
    // Values above the maximum are clamped; for example 70000 is stored as 65535.
    gVolume.store(value > VOLUME_MAXIMUM ? VOLUME_MAXIMUM : value);
    return MMSYSERR_NOERROR;
}

// For example, a volume of 32768 gives a gain of about 0.5.
double GetWaveOutGain() {
    return double(gVolume.load()) / double(VOLUME_MAXIMUM);
}

}  // namespace win32
