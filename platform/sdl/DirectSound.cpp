// DirectSound.cpp - the DirectSound device and buffers over one SDL2 audio device. Every
// buffer's play state lives in a MixVoice guarded by the engine's lock, which the audio
// callback holds while it mixes, so a buffer never changes under the mixer.
#include "platform/DirectSound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/Library.h"
#include "platform/WaveOut.h"
#include "platform/sdl/AudioOutput.h"
#include "platform/sdl/SoundMixer.h"

namespace win32 {
namespace {

// Sample frames per SDL request, passed as the wanted buffer size in Open; SDL may hand back a
// different size, and the callback works from the byte length it is given.
constexpr int DEVICE_BUFFER_FRAMES = 1024;

// When set, the SDL callback writes silence and mixes nothing, so the buffers advance only when
// DirectSoundPullFrames renders them.
std::atomic<bool> gManualMixing{false};
// Set once the process has crashed (from its fault handler): the output goes silent.
std::atomic<bool> gOutputSilenced{false};
// Results that DirectSoundDuplicateSoundBuffer and Play return before doing any work while they
// are not DS_OK; DirectSoundSetFault sets them, and storing DS_OK clears them.
std::atomic<HRESULT> gDuplicateFault{DS_OK};
std::atomic<HRESULT> gPlayFault{DS_OK};

class SoundBuffer;

// The one SDL audio device shared by every DirectSound object of the process. It lives as
// long as a device or a buffer holds it.
class AudioEngine {
public:
    // The engine is kept only through a weak pointer, so every device and buffer shares one open
    // SDL device, and it closes when the last shared pointer goes. A later call then opens a fresh
    // one.
    static std::shared_ptr<AudioEngine> Acquire() {
        std::lock_guard<std::mutex> guard(InstanceLock());
        std::shared_ptr<AudioEngine> engine = Instance().lock();
        if (engine) return engine;
        // When Open fails, the shared pointer is dropped on return and the destructor undoes
        // whatever Open had started, so a failed attempt leaves nothing open.
        engine.reset(new AudioEngine());
        if (!engine->Open()) return nullptr;
        Instance() = engine;
        return engine;
    }

    // Unlike Acquire, this never opens a device; it is null while no device or buffer holds the
    // engine.
    static std::shared_ptr<AudioEngine> Current() {
        std::lock_guard<std::mutex> guard(InstanceLock());
        return Instance().lock();
    }

    // Closing the device before quitting the subsystem stops the callback, which holds a raw
    // pointer to this engine, before the memory goes away.
    ~AudioEngine() {
        if (mDevice != 0) SDL_CloseAudioDevice(mDevice);
        if (mSubsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Guards the voice and source lists and every MixVoice field. The audio callback holds it for
    // a whole render.
    std::mutex& Lock() { return mLock; }

    // Both called with the lock held.
    void Attach(MixVoice* voice) { mVoices.push_back(voice); }
    // Removes every entry equal to the pointer; a pointer that was never attached leaves the list
    // as it was.
    void Detach(MixVoice* voice) { mVoices.erase(std::remove(mVoices.begin(), mVoices.end(), voice), mVoices.end()); }

    void AttachSource(AudioSource* source) { mSources.push_back(source); }
    void DetachSource(AudioSource* source) {
        mSources.erase(std::remove(mSources.begin(), mSources.end(), source), mSources.end());
    }

    // Fills `frames` interleaved frames of MIX_OUTPUT_CHANNELS samples each. It is used both by
    // the SDL callback and by DirectSoundPullFrames, so the two paths mix the same way.
    void Render(int16_t* out, size_t frames) {
        // Looked at before the lock: a crashed thread may hold it for good.
        if (gOutputSilenced.load()) {
            std::memset(out, 0, frames * MIX_OUTPUT_CHANNELS * sizeof(int16_t));
            return;
        }
        std::lock_guard<std::mutex> guard(mLock);
        const double gain = GetWaveOutGain();
        MixFrames(mVoices.data(), mVoices.size(), out, frames, MIX_OUTPUT_RATE, gain);
        // Without extra sources, the buffers' mix from MixFrames is the whole output.
        if (mSources.empty()) return;
        // The other producers are summed apart and added with the buffers' mix, clamped.
        mSourceMix.assign(frames * MIX_OUTPUT_CHANNELS, 0.0f);
        for (AudioSource* source : mSources) source->AddFrames(mSourceMix.data(), frames);
        for (size_t i = 0; i < mSourceMix.size(); ++i) {
            // Sources are scaled by the same wave-out gain as the buffers, then rounded and
            // clamped. For example, 32000 from the buffers plus a source value of 2000 at gain 1.0
            // gives 34000, which is clamped to 32767.
            const float value = std::nearbyint(float(out[i]) + mSourceMix[i] * float(gain));
            out[i] = int16_t(std::clamp(value, -32768.0f, 32767.0f));
        }
    }

private:
    AudioEngine() = default;

    // Function-local statics are built on first use, so Acquire works even when it is reached
    // during static initialisation, as the registration at start-up can do.
    static std::mutex& InstanceLock() {
        static std::mutex lock;
        return lock;
    }
    static std::weak_ptr<AudioEngine>& Instance() {
        static std::weak_ptr<AudioEngine> instance;
        return instance;
    }

    // Runs on SDL's audio thread. `length` is in bytes: 4096 bytes of 16-bit samples over two
    // channels come to 1024 frames.
    static void Callback(void* user, Uint8* stream, int length) {
        auto* engine = static_cast<AudioEngine*>(user);
        const size_t frames = size_t(length) / (sizeof(int16_t) * MIX_OUTPUT_CHANNELS);
        if (gManualMixing.load()) {
            std::memset(stream, 0, size_t(length));
            return;
        }
        engine->Render(reinterpret_cast<int16_t*>(stream), frames);
    }

    bool Open() {
        // mSubsystemStarted is set as soon as the init succeeds, so a device that then fails to
        // open still has its subsystem quit by the destructor.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        mSubsystemStarted = true;
        SDL_AudioSpec wanted{};
        wanted.freq = int(MIX_OUTPUT_RATE);
        wanted.format = AUDIO_S16SYS;
        wanted.channels = Uint8(MIX_OUTPUT_CHANNELS);
        wanted.samples = DEVICE_BUFFER_FRAMES;
        wanted.callback = &AudioEngine::Callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // Passing no allowed changes makes SDL convert to the wanted 16-bit format, rate and
        // channel count. The mixer can therefore assume MIX_OUTPUT_RATE and MIX_OUTPUT_CHANNELS.
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (mDevice == 0) return false;
        // Unpauses the device so the callback starts pulling frames straight away. It plays
        // silence until a voice is attached and playing.
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }

    std::mutex mLock;
    std::vector<MixVoice*> mVoices;
    std::vector<AudioSource*> mSources;
    std::vector<float> mSourceMix;
    SDL_AudioDeviceID mDevice = 0;
    bool mSubsystemStarted = false;
};

// What a device and its buffers share: the cooperative level.
struct DeviceState {
    // Written by SetCooperativeLevel and read by SetFormat on a primary buffer. Zero means no
    // level has been set, so SetFormat fails until one is.
    std::atomic<DWORD> level{0};
};

// Accepts only mono or stereo, 8- or 16-bit PCM within the DirectSound rate range, whose block
// size matches. For stereo 16-bit, nBlockAlign must be 2*16/8 = 4.
bool IsPcmFormatSupported(const WAVEFORMATEX& format) {
    if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (format.nChannels < 1 || format.nChannels > 2) return false;
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
    if (format.nSamplesPerSec < DSBFREQUENCY_MIN || format.nSamplesPerSec > DSBFREQUENCY_MAX) return false;
    return format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
}

// The format a new primary buffer reports until SetFormat changes it.
WAVEFORMATEX DefaultPrimaryFormat() { return MakePcmFormat(2, 22050, 8); }

using SampleData = std::shared_ptr<std::vector<uint8_t>>;

// A secondary buffer owns a shared sample vector and a MixVoice that is attached to the engine for
// as long as the buffer lives. The primary buffer carries only a format.
class SoundBuffer final : public IDirectSoundBuffer {
public:
    // A primary buffer has no samples and is never mixed.
    SoundBuffer(std::shared_ptr<AudioEngine> engine, std::shared_ptr<DeviceState> device, DWORD flags,
                const WAVEFORMATEX& format, SampleData data)
        : mEngine(std::move(engine)), mDevice(std::move(device)), mFlags(flags), mFormat(format),
          mData(std::move(data)), mOriginalFrequency(format.nSamplesPerSec) {
        // Only the WAVEFORMATEX part is kept, so no extra format bytes are recorded.
        mFormat.cbSize = 0;
        mVoice.channels = format.nChannels;
        mVoice.bitsPerSample = format.wBitsPerSample;
        mVoice.frequency = format.nSamplesPerSec;
        if (mData) {
            mVoice.samples = mData->data();
            mVoice.byteCount = DWORD(mData->size());
            std::lock_guard<std::mutex> guard(mEngine->Lock());
            // The voice becomes visible to the mixer here, under the lock, before the constructor
            // returns.
            mEngine->Attach(&mVoice);
        }
    }

    // A duplicate shares the samples and starts with the original's settings, stopped.
    SoundBuffer* Duplicate() {
        // The copy shares the same sample vector, so writes through either buffer's Lock are heard
        // in both. Its voice is already attached, so the settings below are copied under the lock
        // the mixer takes.
        auto* copy = new SoundBuffer(mEngine, mDevice, mFlags, mFormat, mData);
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        copy->mOriginalFrequency = mOriginalFrequency;
        copy->mVoice.volume = mVoice.volume;
        copy->mVoice.pan = mVoice.pan;
        copy->mVoice.frequency = mVoice.frequency;
        return copy;
    }

    // The flag is fixed at creation and decides which calls are refused with DSERR_INVALIDCALL.
    bool IsPrimary() const { return (mFlags & DSBCAPS_PRIMARYBUFFER) != 0; }

    ULONG AddRef() override { return ++mRefs; }

    ULONG Release() override {
        // The count is decremented atomically, and only the caller that brings it to zero deletes.
        // The voice is detached first, so the callback never reads a freed MixVoice.
        const ULONG left = --mRefs;
        if (left == 0) {
            if (mData) {
                std::lock_guard<std::mutex> guard(mEngine->Lock());
                mEngine->Detach(&mVoice);
            }
            delete this;
        }
        return left;
    }

    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override {
        if (playCursor == nullptr && writeCursor == nullptr) return DSERR_INVALIDPARAM;
        if (IsPrimary()) return DSERR_INVALIDCALL;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        // The position is 32.32 fixed point in frames. A whole part of 100 frames with nBlockAlign
        // 4 gives byte 400, which is capped at the buffer size. Play and write cursors are
        // reported the same.
        const DWORD bytes = DWORD(mVoice.position >> 32) * mFormat.nBlockAlign;
        const DWORD cursor = std::min<DWORD>(bytes, mVoice.byteCount);
        if (playCursor) *playCursor = cursor;
        if (writeCursor) *writeCursor = cursor;
        return DS_OK;
    }

    HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* sizeWritten) override {
        // A null format asks only for the size needed.
        if (format == nullptr) {
            if (sizeWritten == nullptr) return DSERR_INVALIDPARAM;
            *sizeWritten = sizeof(WAVEFORMATEX);
            return DS_OK;
        }
        if (sizeAllocated < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        *format = mFormat;
        if (sizeWritten) *sizeWritten = sizeof(WAVEFORMATEX);
        return DS_OK;
    }

    HRESULT GetVolume(LONG* volume) override {
        if (volume == nullptr) return DSERR_INVALIDPARAM;
        if (!(mFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        *volume = mVoice.volume;
        return DS_OK;
    }

    HRESULT GetPan(LONG* pan) override {
        if (pan == nullptr) return DSERR_INVALIDPARAM;
        if (!(mFlags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        *pan = mVoice.pan;
        return DS_OK;
    }

    HRESULT GetFrequency(DWORD* frequency) override {
        if (frequency == nullptr) return DSERR_INVALIDPARAM;
        if (!(mFlags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        *frequency = mVoice.frequency;
        return DS_OK;
    }

    HRESULT GetStatus(DWORD* status) override {
        if (status == nullptr) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        *status = 0;
        // Looping is reported only together with playing; a stopped buffer reports 0 whatever its
        // last play flags were.
        if (mVoice.playing) *status = DSBSTATUS_PLAYING | (mVoice.looping ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }

    HRESULT Lock(DWORD offset, DWORD bytes, void** audio1, DWORD* bytes1, void** audio2, DWORD* bytes2,
                 DWORD flags) override {
        if (audio1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
        if (IsPrimary()) return DSERR_INVALIDCALL;
        // Only secondary buffers reach this point, so mData is not null.
        const DWORD size = DWORD(mData->size());
        if (flags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            bytes = size;
        }
        // Besides the bounds, a zero-byte request is refused. The whole buffer may be asked for
        // from offset 0.
        if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
        // A region that runs past the end continues at the start, as in a ring.
        const DWORD first = std::min(bytes, size - offset);
        const DWORD rest = bytes - first;
        *audio1 = mData->data() + offset;
        *bytes1 = first;
        if (audio2) *audio2 = rest ? mData->data() : nullptr;
        if (bytes2) *bytes2 = audio2 ? rest : 0;
        return DS_OK;
    }

    // Samples are written straight into the shared vector, so unlocking only checks that each
    // pointer and size lie inside it.
    HRESULT Unlock(void* audio1, DWORD bytes1, void* audio2, DWORD bytes2) override {
        if (IsPrimary()) return DSERR_INVALIDCALL;
        // audio1 is always checked, but a null audio2 skips its check.
        if (!Covers(audio1, bytes1)) return DSERR_INVALIDPARAM;
        if (audio2 != nullptr && !Covers(audio2, bytes2)) return DSERR_INVALIDPARAM;
        return DS_OK;
    }

    // The second argument is ignored. A primary buffer accepts the call but has no attached voice,
    // so nothing is heard. Play does not rewind, so playback resumes where Stop left it.
    HRESULT Play(DWORD reserved, DWORD, DWORD flags) override {
        if (reserved != 0) return DSERR_INVALIDPARAM;
        const HRESULT fault = gPlayFault.load();
        if (fault != DS_OK) return fault;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        mVoice.playing = true;
        mVoice.looping = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD position) override {
        if (IsPrimary()) return DSERR_INVALIDCALL;
        if (position > mData->size()) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        // Rounds down to a whole frame and clears the fraction: with nBlockAlign 4, position 403
        // becomes frame 100.
        mVoice.position = uint64_t(position / mFormat.nBlockAlign) << 32;
        return DS_OK;
    }

    HRESULT SetFormat(const WAVEFORMATEX* format) override {
        if (!IsPrimary()) return DSERR_INVALIDCALL;
        if (format == nullptr) return DSERR_INVALIDPARAM;
        // Compared as a number, so any level from DSSCL_PRIORITY upward passes.
        if (mDevice->level.load() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
        if (!IsPcmFormatSupported(*format)) return DSERR_BADFORMAT;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        // Only the reported format changes; the SDL device keeps the rate and channel count it was
        // opened with.
        mFormat = *format;
        mFormat.cbSize = 0;
        return DS_OK;
    }

    HRESULT SetVolume(LONG volume) override {
        if (!(mFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        mVoice.volume = volume;
        return DS_OK;
    }

    HRESULT SetPan(LONG pan) override {
        if (!(mFlags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        mVoice.pan = pan;
        return DS_OK;
    }

    HRESULT SetFrequency(DWORD frequency) override {
        if (!(mFlags & DSBCAPS_CTRLFREQUENCY) || IsPrimary()) return DSERR_CONTROLUNAVAIL;
        // DSBFREQUENCY_ORIGINAL stands for the rate the buffer was created with (or the original's
        // rate for a duplicate), and it is range-checked like any other value.
        if (frequency == DSBFREQUENCY_ORIGINAL) frequency = mOriginalFrequency;
        if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        mVoice.frequency = frequency;
        return DS_OK;
    }

    // Only clears playing; the position stays, and primary buffers accept the call too.
    HRESULT Stop() override {
        std::lock_guard<std::mutex> guard(mEngine->Lock());
        mVoice.playing = false;
        return DS_OK;
    }

private:
    ~SoundBuffer() override = default;

    // A pointer exactly at the end passes with zero bytes. Otherwise the size must fit in what
    // lies between the pointer and the end.
    bool Covers(const void* pointer, DWORD bytes) const {
        const auto* begin = mData->data();
        const auto* at = static_cast<const uint8_t*>(pointer);
        if (at < begin || at > begin + mData->size()) return false;
        return bytes <= size_t(begin + mData->size() - at);
    }

    std::atomic<ULONG> mRefs{1};
    std::shared_ptr<AudioEngine> mEngine;
    std::shared_ptr<DeviceState> mDevice;
    const DWORD mFlags;
    WAVEFORMATEX mFormat;
    SampleData mData;
    DWORD mOriginalFrequency;
    MixVoice mVoice;
};

class SoundDevice final : public IDirectSound {
public:
    explicit SoundDevice(std::shared_ptr<AudioEngine> engine)
        : mEngine(std::move(engine)), mState(std::make_shared<DeviceState>()) {}

    ULONG AddRef() override { return ++mRefs; }

    ULONG Release() override {
        const ULONG left = --mRefs;
        if (left == 0) delete this;
        return left;
    }

    // The level lands in the DeviceState shared with every buffer of this device, so buffers made
    // earlier see it too.
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
        if (window == nullptr) return DSERR_INVALIDPARAM;
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        mState->level.store(level);
        return DS_OK;
    }

    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, LPDIRECTSOUNDBUFFER* buffer, void* outer) override {
        if (buffer == nullptr) return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (outer != nullptr) return DSERR_NOAGGREGATION;
        if (desc == nullptr || desc->dwReserved != 0) return DSERR_INVALIDPARAM;
        // Both description sizes are accepted; fields beyond the smaller one are not read.
        if (desc->dwSize != DSBUFFERDESC_SIZE_WITHOUT_3D && desc->dwSize != DSBUFFERDESC_SIZE_WITH_3D) {
            return DSERR_INVALIDPARAM;
        }
        if ((desc->dwFlags & DSBCAPS_LOCHARDWARE) && (desc->dwFlags & DSBCAPS_LOCSOFTWARE)) {
            return DSERR_INVALIDPARAM;
        }
        if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) return CreatePrimary(*desc, buffer);
        return CreateSecondary(*desc, buffer);
    }

    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate) override {
        if (duplicate == nullptr) return DSERR_INVALIDPARAM;
        *duplicate = nullptr;
        if (original == nullptr) return DSERR_INVALIDPARAM;
        const HRESULT fault = gDuplicateFault.load();
        if (fault != DS_OK) return fault;
        // Only buffers made by this code pass the cast; any other implementation is refused.
        auto* source = dynamic_cast<SoundBuffer*>(original);
        if (source == nullptr) return DSERR_INVALIDPARAM;
        if (source->IsPrimary()) return DSERR_INVALIDCALL;
        *duplicate = source->Duplicate();
        return DS_OK;
    }

private:
    ~SoundDevice() override = default;

    HRESULT CreatePrimary(const DSBUFFERDESC& desc, LPDIRECTSOUNDBUFFER* buffer) {
        // A primary buffer gets its size and format from the device, so any supplied in the
        // description are refused.
        if (desc.dwBufferBytes != 0 || desc.lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
        *buffer = new SoundBuffer(mEngine, mState, desc.dwFlags, DefaultPrimaryFormat(), nullptr);
        return DS_OK;
    }

    HRESULT CreateSecondary(const DSBUFFERDESC& desc, LPDIRECTSOUNDBUFFER* buffer) {
        if (desc.lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
        const WAVEFORMATEX& format = *desc.lpwfxFormat;
        if (!IsPcmFormatSupported(format)) return DSERR_BADFORMAT;
        if (desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
        // The size must hold whole frames: with nBlockAlign 4, 1000 bytes pass and 1002 are
        // refused.
        if (desc.dwBufferBytes % format.nBlockAlign != 0) return DSERR_INVALIDPARAM;
        SampleData data;
        try {
            // 8-bit samples are unsigned: a fresh buffer holds silence in either width.
            const uint8_t silence = format.wBitsPerSample == 8 ? 0x80 : 0x00;
            // The allocation is the one step that can fail for lack of memory, and that failure is
            // turned into DSERR_OUTOFMEMORY instead of an exception.
            data = std::make_shared<std::vector<uint8_t>>(desc.dwBufferBytes, silence);
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
        *buffer = new SoundBuffer(mEngine, mState, desc.dwFlags, format, std::move(data));
        return DS_OK;
    }

    std::atomic<ULONG> mRefs{1};
    std::shared_ptr<AudioEngine> mEngine;
    std::shared_ptr<DeviceState> mState;
};

// Only null or a value-initialised GUID selects the one device. Any other GUID makes
// DirectSoundCreate fail with DSERR_NODRIVER.
bool IsDefaultDevice(const GUID* device) {
    if (device == nullptr) return true;
    const GUID none{};
    return *device == none;
}

std::once_flag gModuleRegistered;

}  // namespace

// Each call returns a new device object with its own cooperative level, and all of them share the
// one engine.
HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound, void* outer) {
    if (directSound == nullptr) return DSERR_INVALIDPARAM;
    *directSound = nullptr;
    if (outer != nullptr) return DSERR_NOAGGREGATION;
    if (!IsDefaultDevice(device)) return DSERR_NODRIVER;
    std::shared_ptr<AudioEngine> engine = AudioEngine::Acquire();
    if (!engine) return DSERR_NODRIVER;
    *directSound = new SoundDevice(std::move(engine));
    return DS_OK;
}

// call_once makes repeated calls, including the one at start-up, register the module just once.
void RegisterDirectSoundModule() {
    std::call_once(gModuleRegistered, [] {
        RegisterModule("dsound.dll", {{"DirectSoundCreate", ToFarProc(&DirectSoundCreate)}});
    });
}

namespace {
// Registers at static initialisation, so the export is available before any explicit call.
[[maybe_unused]] const bool gModuleRegisteredAtStart = (RegisterDirectSoundModule(), true);
}  // namespace

// The engine is returned type-erased; holding the pointer keeps the SDL device open.
std::shared_ptr<void> AcquireAudioOutput() { return AudioEngine::Acquire(); }

// Does nothing when no engine is alive; the source is not remembered for a later engine.
void AttachAudioSource(AudioSource* source) {
    std::shared_ptr<AudioEngine> engine = AudioEngine::Current();
    if (!engine) return;
    std::lock_guard<std::mutex> guard(engine->Lock());
    engine->AttachSource(source);
}

void DetachAudioSource(AudioSource* source) {
    std::shared_ptr<AudioEngine> engine = AudioEngine::Current();
    if (!engine) return;
    std::lock_guard<std::mutex> guard(engine->Lock());
    engine->DetachSource(source);
}

// A reference, so a fault handler can store true without a call that could take a lock; Render
// checks it before locking.
std::atomic<bool>& DirectSoundOutputSilenced() { return gOutputSilenced; }

// Turns the SDL callback's own mixing off or on; while it is off, frames come only from
// DirectSoundPullFrames.
void DirectSoundSetManualMixing(bool manual) {
    gManualMixing.store(manual);
}

// Renders just as the callback would, on the caller's thread. It returns false only when no engine
// is alive, and then `out` is left untouched.
bool DirectSoundPullFrames(int16_t* out, size_t frames) {
    std::shared_ptr<AudioEngine> engine = AudioEngine::Current();
    if (!engine) return false;
    engine->Render(out, frames);
    return true;
}

// Any operation other than DuplicateSoundBuffer sets the Play result.
void DirectSoundSetFault(DirectSoundFault operation, HRESULT result) {
    (operation == DirectSoundFault::DuplicateSoundBuffer ? gDuplicateFault : gPlayFault).store(result);
}

}  // namespace win32
