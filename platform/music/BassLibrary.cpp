// BassLibrary.cpp - our "bass.dll": every export the framework's binding looks up, in the
// newer interface generation. What the music player calls plays for real through a
// MusicMixer on the audio device; the rest answers BASS_ERROR_NOTAVAIL.
#include <libopenmpt/libopenmpt.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "platform/AudioLibraries.h"
#include "platform/music/AudioLibraryExports.h"
#include "platform/Library.h"
#include "platform/Win32Types.h"
#include "platform/music/MusicMixer.h"

namespace win32 {
namespace {

using BOOL32 = int32_t;
using QWORD = uint64_t;

// Loop bit in the flags given to MusicLoad, StreamCreateFile and ChannelSetFlags; they ignore
// every other bit.
constexpr uint32_t FLAG_LOOP = 4;
// Values ChannelIsActive returns; any mixer state other than playing or paused counts as stopped.
constexpr uint32_t ACTIVE_STOPPED = 0;
constexpr uint32_t ACTIVE_PLAYING = 1;
constexpr uint32_t ACTIVE_PAUSED = 3;
// Option numbers that index BassState::configs; only these two feed the group gains.
constexpr uint32_t CONFIG_STREAM_VOLUME = 5;
constexpr uint32_t CONFIG_MUSIC_VOLUME = 6;
// The only music attribute MusicSetAttribute accepts.
constexpr uint32_t MUSIC_ATTRIBUTE_AMPLIFY = 0;
// Mixer groups with separate gains: modules join the music group and decoded streams the stream
// group.
constexpr int GROUP_MUSIC = 0;
constexpr int GROUP_STREAM = 1;
constexpr uint32_t VERSION = 0x00010000;

// All library state, held once for the process.
struct BassState {
    std::mutex lock;  // guards everything but the mixer, which guards itself
    // Keeps the output from AcquireAudioOutput alive while started; Free releases it.
    std::shared_ptr<void> output;
    // Non-null exactly between a successful Init and Free; every voice handle lives in it.
    std::unique_ptr<MusicMixer> mixer;
    // Overall volume 0..100 from SetVolume; it scales both group gains.
    uint32_t outputVolume = 100;
    // Indexed by option number. The stream and music volume entries start at 100 and outlive Init
    // and Free, so values set before Init take effect once it runs.
    uint32_t configs[8] = {0, 0, 0, 0, 0, 100, 100, 0};
};

BassState& State() {
    static BassState state;
    return state;
}

// Per-thread last error, as ErrorGetCode reports it; every failure sets it and the successful
// exports below reset it to BASS_OK.
thread_local int gError = BASS_OK;

BOOL32 Fail(int code) {
    gError = code;
    return 0;
}

BOOL32 Succeed() {
    gError = BASS_OK;
    return 1;
}

// The mixer while the library is started; null (and BASS_ERROR_INIT) otherwise.
MusicMixer* Mixer() {
    // The lock covers only the read of the pointer; callers then use the mixer unlocked and rely
    // on its own locking.
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().mixer) gError = BASS_ERROR_INIT;
    return State().mixer.get();
}

// Callers hold state.lock. Each group gain is outputVolume/100 times its config/100, so output 50
// and music 80 give the music group 0.4. Without a mixer the values wait in the state.
void ApplyGroupVolumes() {
    BassState& state = State();
    if (!state.mixer) return;
    const float output = float(state.outputVolume) / 100.0f;
    state.mixer->SetGroupGain(GROUP_STREAM, output * float(state.configs[CONFIG_STREAM_VOLUME]) / 100.0f);
    state.mixer->SetGroupGain(GROUP_MUSIC, output * float(state.configs[CONFIG_MUSIC_VOLUME]) / 100.0f);
}

// All five arguments are ignored.
BOOL32 Init(int, uint32_t, uint32_t, HWND, const void*) {
    BassState& state = State();
    std::unique_lock<std::mutex> guard(state.lock);
    // A second Init without Free fails with BASS_ERROR_ALREADY and leaves the running mixer
    // untouched.
    if (state.mixer) return Fail(BASS_ERROR_ALREADY);
    // The lock is dropped while the device is acquired and the mixer built, then taken again to
    // publish both.
    guard.unlock();
    std::shared_ptr<void> output = AcquireAudioOutput();
    if (!output) return Fail(BASS_ERROR_DEVICE);
    auto mixer = std::make_unique<MusicMixer>();
    // The mixer becomes an audio source before it is published in the state.
    AttachAudioSource(mixer.get());
    guard.lock();
    state.output = std::move(output);
    state.mixer = std::move(mixer);
    // Gains stored while the library was stopped are applied to the new mixer.
    ApplyGroupVolumes();
    return Succeed();
}

BOOL32 Free() {
    BassState& state = State();
    std::unique_lock<std::mutex> guard(state.lock);
    // Free without Init fails with BASS_ERROR_INIT.
    if (!state.mixer) return Fail(BASS_ERROR_INIT);
    // Both are moved out under the lock, so Mixer() returns null from here on, and every handle
    // goes with the old mixer.
    std::unique_ptr<MusicMixer> mixer = std::move(state.mixer);
    std::shared_ptr<void> output = std::move(state.output);
    guard.unlock();
    // Detached after unlocking; output and mixer are destroyed only at return, after the mixer has
    // stopped being a source.
    DetachAudioSource(mixer.get());
    return Succeed();
}

// Halts or resumes the whole mixer, not single voices, and fails with BASS_ERROR_INIT when not
// started.
BOOL32 SetHalted(bool halted) {
    MusicMixer* mixer = Mixer();
    if (mixer == nullptr) return 0;
    mixer->SetHalted(halted);
    return Succeed();
}

BOOL32 Stop() { return SetHalted(true); }
BOOL32 Start() { return SetHalted(false); }

BOOL32 SetGlobalVolumes(int, int, int) { return Fail(BASS_ERROR_NOTAVAIL); }

BOOL32 SetVolume(uint32_t volume) {
    std::lock_guard<std::mutex> guard(State().lock);
    // Values above 100 fail and leave the stored volume as it was.
    if (volume > 100) return Fail(BASS_ERROR_NOTAVAIL);
    State().outputVolume = volume;
    ApplyGroupVolumes();
    return Succeed();
}

uint32_t GetVolume() {
    std::lock_guard<std::mutex> guard(State().lock);
    gError = BASS_OK;
    return State().outputVolume;
}

uint32_t SetConfig(uint32_t option, uint32_t value) {
    std::lock_guard<std::mutex> guard(State().lock);
    // Option numbers past the table fail and return 0.
    if (option >= std::size(State().configs)) return Fail(BASS_ERROR_NOTAVAIL);
    // Only the two volume options are clamped, and the clamped value is returned:
    // SetConfig(CONFIG_MUSIC_VOLUME, 150) stores and returns 100.
    if ((option == CONFIG_STREAM_VOLUME || option == CONFIG_MUSIC_VOLUME) && value > 100) value = 100;
    State().configs[option] = value;
    ApplyGroupVolumes();
    gError = BASS_OK;
    return value;
}

uint32_t GetConfig(uint32_t option) {
    std::lock_guard<std::mutex> guard(State().lock);
    // -1 + 0 * Fail(...) calls Fail only to set the error code and yields -1, which converts to
    // all bits set; the same form recurs below.
    if (option >= std::size(State().configs)) return uint32_t(-1 + 0 * Fail(BASS_ERROR_NOTAVAIL));
    gError = BASS_OK;
    return State().configs[option];
}

uint32_t GetVersion() { return VERSION; }
BOOL32 GetInfo(void*) { return Fail(BASS_ERROR_NOTAVAIL); }

// Runs an operation on a voice of the started library: BASS_ERROR_HANDLE for an unknown one.
template <typename Operation>
BOOL32 OnVoice(uint32_t handle, Operation operation) {
    MusicMixer* mixer = Mixer();
    if (mixer == nullptr) return 0;
    if (!mixer->Has(handle)) return Fail(BASS_ERROR_HANDLE);
    operation(*mixer);
    return Succeed();
}

BOOL32 ChannelStop(uint32_t handle) {
    return OnVoice(handle, [&](MusicMixer& mixer) { mixer.Stop(handle); });
}

BOOL32 ChannelPlay(uint32_t handle, BOOL32 restart) {
    // A nonzero restart asks the mixer to play from the start.
    return OnVoice(handle, [&](MusicMixer& mixer) { mixer.Play(handle, restart != 0); });
}

BOOL32 ChannelPause(uint32_t handle) {
    MusicMixer* mixer = Mixer();
    if (mixer == nullptr) return 0;
    if (!mixer->Has(handle)) return Fail(BASS_ERROR_HANDLE);
    // The mixer may decline to pause, which reports BASS_ERROR_NOTAVAIL.
    return mixer->Pause(handle) ? Succeed() : Fail(BASS_ERROR_NOTAVAIL);
}

// Volume 0..100 and pan -100..100; -1 or -101 (anything out of range) leaves a value.
BOOL32 ChannelSetAttributes(uint32_t handle, int, int volume, int pan) {
    return OnVoice(handle, [&](MusicMixer& mixer) {
        // Volume maps to 0..1 and pan to -1..1, so pan -50 gives -0.5; each is checked on its own,
        // so one can change while the other stays.
        if (volume >= 0 && volume <= 100) mixer.SetVolume(handle, float(volume) / 100.0f);
        if (pan >= -100 && pan <= 100) mixer.SetPan(handle, float(pan) / 100.0f);
    });
}

BOOL32 ChannelGetAttributes(uint32_t, uint32_t*, uint32_t*, int*) { return Fail(BASS_ERROR_NOTAVAIL); }

// A module takes an order and row (top bit set: order in bits 0-15, row in 16-30); a
// stream takes a byte place in its decoded 16-bit samples.
BOOL32 ChannelSetPosition(uint32_t handle, QWORD position) {
    MusicMixer* mixer = Mixer();
    if (mixer == nullptr) return 0;
    if (!mixer->Has(handle)) return Fail(BASS_ERROR_HANDLE);
    if (mixer->IsModule(handle)) {
        // A module position without the top bit is refused.
        if (!(position & 0x80000000u)) return Fail(BASS_ERROR_NOTAVAIL);
        const int order = int(position & 0xFFFF);
        // For 0x80030005 the order is 0x0005 = 5 and the row is 0x8003 & 0x7FFF = 3.
        const int row = int((position >> 16) & 0x7FFF);
        return mixer->SetOrder(handle, order, row) ? Succeed() : Fail(BASS_ERROR_NOTAVAIL);
    }
    // The mixer decides whether the byte offset is accepted.
    return mixer->SetByteOffset(handle, position) ? Succeed() : Fail(BASS_ERROR_NOTAVAIL);
}

QWORD ChannelGetPosition(uint32_t) { return QWORD(-1 + 0 * Fail(BASS_ERROR_NOTAVAIL)); }

BOOL32 ChannelSetFlags(uint32_t handle, uint32_t flags) {
    // Only the loop bit is honoured; every other flag is dropped.
    return OnVoice(handle, [&](MusicMixer& mixer) { mixer.SetLooping(handle, (flags & FLAG_LOOP) != 0); });
}

uint32_t ChannelIsActive(uint32_t handle) {
    MusicMixer* mixer = Mixer();
    // Without a mixer every handle reports stopped, with BASS_ERROR_INIT set.
    if (mixer == nullptr) return ACTIVE_STOPPED;
    gError = BASS_OK;
    switch (mixer->GetState(handle)) {
        case MusicMixer::State::PLAYING: return ACTIVE_PLAYING;
        case MusicMixer::State::PAUSED: return ACTIVE_PAUSED;
        default: return ACTIVE_STOPPED;
    }
}

// Stubs: each sets BASS_ERROR_NOTAVAIL and returns 0, or all bits set where the call answers with
// a value.
BOOL32 ChannelSlideAttributes(uint32_t, int, int, int, uint32_t) { return Fail(BASS_ERROR_NOTAVAIL); }
uint32_t ChannelIsSliding(uint32_t) { return uint32_t(Fail(BASS_ERROR_NOTAVAIL)); }
uint32_t ChannelGetLevel(uint32_t) { return uint32_t(-1 + 0 * Fail(BASS_ERROR_NOTAVAIL)); }
uint32_t ChannelSetFX(uint32_t, uint32_t, int) { return uint32_t(Fail(BASS_ERROR_NOTAVAIL)); }
BOOL32 ChannelRemoveFX(uint32_t, uint32_t) { return Fail(BASS_ERROR_NOTAVAIL); }
QWORD ChannelGetLength(uint32_t) { return QWORD(-1 + 0 * Fail(BASS_ERROR_NOTAVAIL)); }
uint32_t ChannelGetData(uint32_t, void*, uint32_t) { return uint32_t(-1 + 0 * Fail(BASS_ERROR_NOTAVAIL)); }
BOOL32 ChannelPreBuf(uint32_t, uint32_t) { return Fail(BASS_ERROR_NOTAVAIL); }
uint32_t ChannelSetSync(uint32_t, uint32_t, QWORD, void*, void*) { return uint32_t(Fail(BASS_ERROR_NOTAVAIL)); }
BOOL32 ChannelRemoveSync(uint32_t, uint32_t) { return Fail(BASS_ERROR_NOTAVAIL); }

// Modules load only from memory (the player reads them through its pak layer); the
// bytes are parsed into the library's own copy, so the caller may free them at once.
uint32_t MusicLoad(BOOL32 memory, const void* file, QWORD offset, uint32_t length, uint32_t flags, uint32_t) {
    MusicMixer* mixer = Mixer();
    if (mixer == nullptr) return 0;
    // Only in-memory loads are served; a file name, a null pointer or a zero length fails with
    // BASS_ERROR_FILEOPEN.
    if (!memory || file == nullptr || length == 0) return uint32_t(Fail(BASS_ERROR_FILEOPEN));
    // offset is counted in bytes from file, and length counts on from there.
    const auto* bytes = static_cast<const uint8_t*>(file) + offset;
    // Logging is silenced and errors are ignored, so any parse failure shows only as a null
    // module.
    openmpt_module* module = openmpt_module_create_from_memory2(bytes, length, &openmpt_log_func_silent, nullptr,
                                                                &openmpt_error_func_ignore, nullptr, nullptr, nullptr,
                                                                nullptr);
    if (module == nullptr) return uint32_t(Fail(BASS_ERROR_FILEFORM));
    // Modules join the music group, so CONFIG_MUSIC_VOLUME governs them; the loop flag is applied
    // at once.
    const uint32_t handle = mixer->AddModule(module, GROUP_MUSIC);
    mixer->SetLooping(handle, (flags & FLAG_LOOP) != 0);
    gError = BASS_OK;
    return handle;
}

BOOL32 MusicFree(uint32_t handle) {
    MusicMixer* mixer = Mixer();
    if (mixer == nullptr) return 0;
    // Only module handles are accepted; a stream handle fails with BASS_ERROR_HANDLE.
    if (!mixer->IsModule(handle)) return Fail(BASS_ERROR_HANDLE);
    mixer->Remove(handle);
    return Succeed();
}

// Streams open by name and are decoded whole before they play.
uint32_t StreamCreateFile(BOOL32 memory, const void* file, QWORD, QWORD, uint32_t flags) {
    MusicMixer* mixer = Mixer();
    if (mixer == nullptr) return 0;
    // Memory streams are not served; file is read as a path, and offset and length are ignored.
    if (memory || file == nullptr) return uint32_t(Fail(BASS_ERROR_NOTAVAIL));
    std::shared_ptr<PcmSound> sound = DecodeSoundFile(static_cast<const char*>(file));
    // A null result from DecodeSoundFile fails with BASS_ERROR_FILEFORM before any handle exists.
    if (!sound) return uint32_t(Fail(BASS_ERROR_FILEFORM));
    // Streams join the stream group, so CONFIG_STREAM_VOLUME governs them.
    const uint32_t handle = mixer->AddSound(std::move(sound), GROUP_STREAM);
    mixer->SetLooping(handle, (flags & FLAG_LOOP) != 0);
    gError = BASS_OK;
    return handle;
}

BOOL32 StreamFree(uint32_t handle) {
    MusicMixer* mixer = Mixer();
    if (mixer == nullptr) return 0;
    // The handle must exist and must not be a module, the mirror of MusicFree's check.
    if (!mixer->Has(handle) || mixer->IsModule(handle)) return Fail(BASS_ERROR_HANDLE);
    mixer->Remove(handle);
    return Succeed();
}

BOOL32 FXSetParameters(uint32_t, const void*) { return Fail(BASS_ERROR_NOTAVAIL); }
BOOL32 FXGetParameters(uint32_t, void*) { return Fail(BASS_ERROR_NOTAVAIL); }
uint32_t MusicGetAttribute(uint32_t, uint32_t) { return uint32_t(-1 + 0 * Fail(BASS_ERROR_NOTAVAIL)); }

// Amplification 100 plays a module as it is.
uint32_t MusicSetAttribute(uint32_t handle, uint32_t attribute, uint32_t value) {
    MusicMixer* mixer = Mixer();
    if (mixer == nullptr) return 0;
    // The attribute is checked before the handle, so an unknown attribute reports
    // BASS_ERROR_NOTAVAIL even for a bad handle. The value is divided by 100, so 200 doubles the
    // level; success returns 1 and failure 0.
    if (attribute != MUSIC_ATTRIBUTE_AMPLIFY) return uint32_t(Fail(BASS_ERROR_NOTAVAIL));
    if (!mixer->IsModule(handle)) return uint32_t(Fail(BASS_ERROR_HANDLE));
    mixer->SetAmplify(handle, float(value) / 100.0f);
    return uint32_t(Succeed());
}

uint32_t MusicGetOrders(uint32_t) { return uint32_t(-1 + 0 * Fail(BASS_ERROR_NOTAVAIL)); }

uint32_t MusicGetOrderPosition(uint32_t handle) {
    MusicMixer* mixer = Mixer();
    // Returns all bits set when not started, with BASS_ERROR_INIT set by Mixer.
    if (mixer == nullptr) return uint32_t(-1);
    if (!mixer->IsModule(handle)) return uint32_t(-1 + 0 * Fail(BASS_ERROR_HANDLE));
    gError = BASS_OK;
    // Returns the order alone, without its row.
    return uint32_t(mixer->GetOrder(handle));
}

uint32_t PluginLoad(const char*, uint32_t) { return uint32_t(Fail(BASS_ERROR_NOTAVAIL)); }
uint32_t SampleLoad(BOOL32, const void*, QWORD, uint32_t, uint32_t, uint32_t) { return uint32_t(Fail(BASS_ERROR_NOTAVAIL)); }
BOOL32 SampleFree(uint32_t) { return Fail(BASS_ERROR_NOTAVAIL); }
BOOL32 SampleSetInfo(uint32_t, const void*) { return Fail(BASS_ERROR_NOTAVAIL); }
BOOL32 SampleGetInfo(uint32_t, void*) { return Fail(BASS_ERROR_NOTAVAIL); }
uint32_t SampleGetChannel(uint32_t, BOOL32) { return uint32_t(Fail(BASS_ERROR_NOTAVAIL)); }
BOOL32 SampleStop(uint32_t) { return Fail(BASS_ERROR_NOTAVAIL); }
// Reports the calling thread's last code.
int ErrorGetCode() { return gError; }

}  // namespace

// Pairs each export name with a function in this file; the unsupported names are listed too, so
// every lookup finds a function and only a call reports BASS_ERROR_NOTAVAIL.
std::vector<ModuleExport> BassLibraryExports() {
    return {
        {"BASS_GetVersion", ToFarProc(&GetVersion)},
        {"BASS_Init", ToFarProc(&Init)},
        {"BASS_Free", ToFarProc(&Free)},
        {"BASS_Stop", ToFarProc(&Stop)},
        {"BASS_Start", ToFarProc(&Start)},
        {"BASS_SetGlobalVolumes", ToFarProc(&SetGlobalVolumes)},
        {"BASS_SetVolume", ToFarProc(&SetVolume)},
        {"BASS_GetVolume", ToFarProc(&GetVolume)},
        {"BASS_GetInfo", ToFarProc(&GetInfo)},
        {"BASS_SetConfig", ToFarProc(&SetConfig)},
        {"BASS_GetConfig", ToFarProc(&GetConfig)},
        {"BASS_ChannelStop", ToFarProc(&ChannelStop)},
        {"BASS_ChannelPlay", ToFarProc(&ChannelPlay)},
        {"BASS_ChannelPause", ToFarProc(&ChannelPause)},
        {"BASS_ChannelSetAttributes", ToFarProc(&ChannelSetAttributes)},
        {"BASS_ChannelGetAttributes", ToFarProc(&ChannelGetAttributes)},
        {"BASS_ChannelSetPosition", ToFarProc(&ChannelSetPosition)},
        {"BASS_ChannelGetPosition", ToFarProc(&ChannelGetPosition)},
        {"BASS_ChannelSetFlags", ToFarProc(&ChannelSetFlags)},
        {"BASS_ChannelIsActive", ToFarProc(&ChannelIsActive)},
        {"BASS_ChannelSlideAttributes", ToFarProc(&ChannelSlideAttributes)},
        {"BASS_ChannelIsSliding", ToFarProc(&ChannelIsSliding)},
        {"BASS_ChannelGetLevel", ToFarProc(&ChannelGetLevel)},
        {"BASS_ChannelSetFX", ToFarProc(&ChannelSetFX)},
        {"BASS_ChannelRemoveFX", ToFarProc(&ChannelRemoveFX)},
        {"BASS_ChannelGetLength", ToFarProc(&ChannelGetLength)},
        {"BASS_ChannelGetData", ToFarProc(&ChannelGetData)},
        {"BASS_ChannelPreBuf", ToFarProc(&ChannelPreBuf)},
        {"BASS_ChannelSetSync", ToFarProc(&ChannelSetSync)},
        {"BASS_ChannelRemoveSync", ToFarProc(&ChannelRemoveSync)},
        {"BASS_MusicLoad", ToFarProc(&MusicLoad)},
        {"BASS_MusicFree", ToFarProc(&MusicFree)},
        {"BASS_StreamCreateFile", ToFarProc(&StreamCreateFile)},
        {"BASS_StreamFree", ToFarProc(&StreamFree)},
        {"BASS_FXSetParameters", ToFarProc(&FXSetParameters)},
        {"BASS_FXGetParameters", ToFarProc(&FXGetParameters)},
        {"BASS_MusicGetAttribute", ToFarProc(&MusicGetAttribute)},
        {"BASS_MusicSetAttribute", ToFarProc(&MusicSetAttribute)},
        {"BASS_MusicGetOrders", ToFarProc(&MusicGetOrders)},
        {"BASS_MusicGetOrderPosition", ToFarProc(&MusicGetOrderPosition)},
        {"BASS_PluginLoad", ToFarProc(&PluginLoad)},
        {"BASS_SampleLoad", ToFarProc(&SampleLoad)},
        {"BASS_SampleFree", ToFarProc(&SampleFree)},
        {"BASS_SampleSetInfo", ToFarProc(&SampleSetInfo)},
        {"BASS_SampleGetInfo", ToFarProc(&SampleGetInfo)},
        {"BASS_SampleGetChannel", ToFarProc(&SampleGetChannel)},
        {"BASS_SampleStop", ToFarProc(&SampleStop)},
        {"BASS_ErrorGetCode", ToFarProc(&ErrorGetCode)},
    };
}

}  // namespace win32
