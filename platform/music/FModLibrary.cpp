// FModLibrary.cpp - our "fmod.dll": every decorated export the framework's binding looks
// up. Samples are whole decoded sounds (WAV, Ogg Vorbis, MP3) that play on numbered
// channels; songs are tracker modules rendered by libopenmpt. Both play through a
// MusicMixer on the audio device once FSOUND_Init has opened it. Volumes run 0..100,
// the scale the framework hands over. Streams are sound files decoded whole when they
// open, played on a channel like a sample.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/Files.h"
#include "platform/music/AudioLibraryExports.h"
#include "platform/music/MusicMixer.h"

namespace win32 {

// Owned through the raw pointer handed to the framework. It lives until SampleFree or Close
// deletes it, and each export checks the pointer against FModState::samples before using it.
struct FModSample {
    std::shared_ptr<PcmSound> sound;
    // Bits from the MODE_ constants. PlaySound reads only MODE_LOOP_NORMAL from it.
    unsigned int mode = 0;
    // Inclusive frame range passed to the mixer on each play. SIZE_MAX reaches the sound's last
    // frame, because MixSound clamps it to the frame count minus one.
    size_t loopFirst = 0;
    size_t loopLast = SIZE_MAX;
};

// A song's only state is its mixer voice, added once at load. Play and Stop reuse that voice
// rather than adding a new one.
struct FModModule {
    uint32_t voice = 0;
};

// Unlike a sample, a stream remembers the voice it started, so a second play or a close can remove
// it.
struct FModStream {
    std::shared_ptr<PcmSound> sound;
    bool looping = false;
    uint32_t voice = 0;  // the voice it last started, 0 before its first play
};

namespace {

constexpr unsigned int MODE_LOOP_OFF = 0x01;
constexpr unsigned int MODE_LOOP_NORMAL = 0x02;
constexpr unsigned int MODE_8BITS = 0x08;
constexpr unsigned int MODE_16BITS = 0x10;
constexpr unsigned int MODE_MONO = 0x20;
constexpr unsigned int MODE_STEREO = 0x40;
// Channel argument that asks StartOnChannel to pick the first channel that is not sounding.
constexpr int FREE_CHANNEL = -1;
// Upper bound on the channel count Init accepts.
constexpr int MAX_CHANNELS = 256;
// ReadSongFile refuses song files larger than this, 64 MiB.
constexpr size_t MAX_SONG_BYTES = size_t(64) << 20;

struct FModState {
    std::mutex lock;  // guards everything but the mixer, which guards itself
    // Keeps the audio device open while held; Close drops it.
    std::shared_ptr<void> output;
    std::unique_ptr<MusicMixer> mixer;
    std::vector<uint32_t> channels;  // mixer voice per channel, 0 when none
    // Every live handle handed out. Looking pointers up here keeps stale or foreign pointers from
    // being dereferenced, and Close deletes whatever is left.
    std::set<FModSample*> samples;
    std::set<FModModule*> modules;
    std::set<FModStream*> streams;
};

// Function-local static, so the state is built on first use and shared by every export.
FModState& State() {
    static FModState state;
    return state;
}

// Accepted and ignored; returning 1 reports success.
signed char SetBufferSize(int) { return 1; }
signed char SetHWND(void*) { return 1; }

// Fails when already initialised or when the channel count is outside 1..256. The device is
// acquired and the mixer attached outside the lock, then both are published under it. Channels
// start at zero, meaning no voice on any channel.
signed char Init(int, int maxChannels, unsigned int) {
    FModState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.mixer || maxChannels < 1 || maxChannels > MAX_CHANNELS) return 0;
    }
    std::shared_ptr<void> output = AcquireAudioOutput();
    if (!output) return 0;  // no audio device
    auto mixer = std::make_unique<MusicMixer>();
    AttachAudioSource(mixer.get());
    std::lock_guard<std::mutex> guard(state.lock);
    state.output = std::move(output);
    state.mixer = std::move(mixer);
    state.channels.assign(size_t(maxChannels), 0);
    return 1;
}

// Frees every sample and song along with the device.
void Close() {
    FModState& state = State();
    std::unique_lock<std::mutex> guard(state.lock);
    // The mixer and device are moved out under the lock. The mixer is detached only after the lock
    // is released, and both are destroyed when this function returns.
    std::unique_ptr<MusicMixer> mixer = std::move(state.mixer);
    std::shared_ptr<void> output = std::move(state.output);
    // Handles the framework still holds dangle after this. Any later call fails its set lookup
    // because the sets are cleared below.
    for (FModSample* sample : state.samples) delete sample;
    for (FModModule* module : state.modules) delete module;
    for (FModStream* stream : state.streams) delete stream;
    state.samples.clear();
    state.modules.clear();
    state.streams.clear();
    state.channels.clear();
    guard.unlock();
    if (mixer) DetachAudioSource(mixer.get());
}

// Records the pointer before releasing ownership to the caller, so the set holds every sample
// handed out.
FModSample* Register(std::unique_ptr<FModSample> sample) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().samples.insert(sample.get());
    return sample.release();
}

// Reads the set without locking; every caller already holds the lock.
bool IsSample(FModSample* sample) { return sample != nullptr && State().samples.count(sample) > 0; }

// Decoding needs no device, so sounds load before FSOUND_Init as well.
FModSample* SampleLoad(int, const char* name, unsigned int, int) {
    if (name == nullptr) return nullptr;
    std::shared_ptr<PcmSound> sound = DecodeSoundFile(name);
    if (!sound) return nullptr;
    auto sample = std::make_unique<FModSample>();
    // For a mono sound this gives 0x10 | 0x20 | 0x01 = 0x31. With no MODE_LOOP_NORMAL bit,
    // PlaySound starts it without looping.
    sample->mode = MODE_16BITS | (sound->channels == 1 ? MODE_MONO : MODE_STEREO) | MODE_LOOP_OFF;
    sample->sound = std::move(sound);
    return Register(std::move(sample));
}

// Only 16-bit samples: what the decoders make.
FModSample* SampleAlloc(int, int length, unsigned int mode, int frequency, int, int, int) {
    // length counts frames. 8-bit data is refused because the buffer holds int16_t samples.
    if (length <= 0 || size_t(length) > MAX_DECODED_FRAMES || (mode & MODE_8BITS)) return nullptr;
    // Rates are limited to 1000..200000 Hz.
    if (frequency < 1000 || frequency > 200000) return nullptr;
    auto sample = std::make_unique<FModSample>();
    sample->sound = std::make_shared<PcmSound>();
    // Anything without MODE_MONO is treated as stereo.
    sample->sound->channels = (mode & MODE_MONO) ? 1 : 2;
    sample->sound->rate = uint32_t(frequency);
    // The buffer starts silent, and the caller fills it through SampleLock. Example: 1000 stereo
    // frames give 2000 zero samples.
    sample->sound->samples.assign(size_t(length) * sample->sound->channels, 0);
    sample->mode = mode | MODE_16BITS;
    return Register(std::move(sample));
}

void SampleFree(FModSample* sample) {
    std::lock_guard<std::mutex> guard(State().lock);
    // Deletes only a registered pointer, so a second free or an unknown pointer does nothing.
    if (State().samples.erase(sample) > 0) delete sample;
}

signed char SampleLock(FModSample* sample, int offset, int length, void** data1, void** data2, unsigned int* length1,
                       unsigned int* length2) {
    std::lock_guard<std::mutex> guard(State().lock);
    if (!IsSample(sample) || data1 == nullptr || length1 == nullptr || offset < 0 || length < 0) return 0;
    const size_t bytes = sample->sound->samples.size() * sizeof(int16_t);
    // offset and length are bytes into the int16_t buffer, handed back as one region with data2
    // cleared. Example: a 100-frame stereo sample holds 400 bytes, so offset 100 with length 300
    // passes and offset 101 with length 300 is refused.
    if (size_t(offset) + size_t(length) > bytes) return 0;
    *data1 = reinterpret_cast<uint8_t*>(sample->sound->samples.data()) + offset;
    *length1 = unsigned(length);
    if (data2 != nullptr) *data2 = nullptr;
    if (length2 != nullptr) *length2 = 0;
    return 1;
}

// Writes go straight into the buffer, so unlocking only confirms the sample is live.
signed char SampleUnlock(FModSample* sample, void*, void*, unsigned int, unsigned int) {
    std::lock_guard<std::mutex> guard(State().lock);
    return IsSample(sample) ? 1 : 0;
}

// The loop runs from its first frame to its last one, both included.
signed char SampleSetLoopPoints(FModSample* sample, int first, int last) {
    std::lock_guard<std::mutex> guard(State().lock);
    if (!IsSample(sample) || first < 0 || last < first) return 0;
    sample->loopFirst = size_t(first);
    // Not checked against the sample's length here; MixSound clamps it to the sound's last frame
    // on each mix.
    sample->loopLast = size_t(last);
    return 1;
}

unsigned int SampleGetLength(FModSample* sample) {
    std::lock_guard<std::mutex> guard(State().lock);
    // Length in frames, not bytes.
    return IsSample(sample) ? unsigned(sample->sound->FrameCount()) : 0;
}

signed char SampleGetDefaults(FModSample* sample, int* frequency, int* volume, int* pan, int* priority) {
    std::lock_guard<std::mutex> guard(State().lock);
    if (!IsSample(sample)) return 0;
    if (frequency != nullptr) *frequency = int(sample->sound->rate);
    // Fixed values, not read from any playing voice.
    if (volume != nullptr) *volume = 255;
    if (pan != nullptr) *pan = 128;
    if (priority != nullptr) *priority = 0;
    return 1;
}

unsigned int SampleGetMode(FModSample* sample) {
    std::lock_guard<std::mutex> guard(State().lock);
    return IsSample(sample) ? sample->mode : 0;
}

// The voice on a channel, 0 when the channel is out of range or empty. Callers hold the lock.
uint32_t ChannelVoice(int channel) {
    const FModState& state = State();
    if (channel < 0 || size_t(channel) >= state.channels.size()) return 0;
    return state.channels[size_t(channel)];
}

// Starts a sound from its beginning on the channel (FREE_CHANNEL: the first one that
// is not sounding), replacing what that channel played; the channel, or -1. Callers
// hold the lock and have a mixer.
int StartOnChannel(int channel, const std::shared_ptr<PcmSound>& sound, size_t loopFirst, size_t loopLast,
                   bool looping, uint32_t* started) {
    FModState& state = State();
    if (channel == FREE_CHANNEL) {
        // A channel counts as free when its voice has stopped or the mixer no longer knows it,
        // since GetState reports STOPPED for unknown handles. The loop ends at the first such
        // channel.
        for (size_t i = 0; i < state.channels.size() && channel == FREE_CHANNEL; ++i) {
            if (state.mixer->GetState(state.channels[i]) == MusicMixer::State::STOPPED) channel = int(i);
        }
    }
    // Also reached when every channel is sounding or the channel given is out of range.
    if (channel < 0 || size_t(channel) >= state.channels.size()) return -1;
    uint32_t& voice = state.channels[size_t(channel)];
    // The old voice is removed, not just stopped, so the mixer keeps no dead voice per play.
    if (voice != 0) state.mixer->Remove(voice);
    // Each play adds a new voice in group 0 that shares the decoded samples. The shared_ptr keeps
    // them alive even if the sample is freed while it sounds.
    voice = state.mixer->AddSound(sound, 0);
    state.mixer->SetLoopRange(voice, loopFirst, loopLast);
    state.mixer->SetLooping(voice, looping);
    // restart true starts from frame 0.
    state.mixer->Play(voice, true);
    if (started != nullptr) *started = voice;
    return channel;
}

int PlaySound(int channel, FModSample* sample) {
    std::lock_guard<std::mutex> guard(State().lock);
    // Samples load without a device but can only play after Init.
    if (!State().mixer || !IsSample(sample)) return -1;
    return StartOnChannel(channel, sample->sound, sample->loopFirst, sample->loopLast,
                          (sample->mode & MODE_LOOP_NORMAL) != 0, nullptr);
}

// Runs the operation under the lock on the channel's current voice. Returns 0 with no mixer or an
// empty channel, otherwise 1 whatever the mixer call returned.
template <typename Operation>
signed char OnChannel(int channel, Operation operation) {
    std::lock_guard<std::mutex> guard(State().lock);
    const uint32_t voice = ChannelVoice(channel);
    if (!State().mixer || voice == 0) return 0;
    operation(*State().mixer, voice);
    return 1;
}

signed char StopSound(int channel) {
    return OnChannel(channel, [](MusicMixer& mixer, uint32_t voice) { mixer.Stop(voice); });
}

signed char SetVolume(int channel, int volume) {
    return OnChannel(channel, [&](MusicMixer& mixer, uint32_t voice) {
        // Volume 0..100 maps to gain 0..1 after clamping, so 50 becomes 0.5.
        mixer.SetVolume(voice, float(std::clamp(volume, 0, 100)) / 100.0f);
    });
}

signed char SetPaused(int channel, signed char paused) {
    return OnChannel(channel, [&](MusicMixer& mixer, uint32_t voice) {
        if (paused) {
            mixer.Pause(voice);
        } else if (mixer.GetState(voice) == MusicMixer::State::PAUSED) {
            mixer.Play(voice, false);
        }
    });
}

signed char SetLoopMode(int channel, unsigned int loopMode) {
    return OnChannel(channel, [&](MusicMixer& mixer, uint32_t voice) {
        mixer.SetLooping(voice, (loopMode & MODE_LOOP_NORMAL) != 0);
    });
}

// A paused channel still counts as playing.
signed char IsPlaying(int channel) {
    std::lock_guard<std::mutex> guard(State().lock);
    const uint32_t voice = ChannelVoice(channel);
    if (!State().mixer || voice == 0) return 0;
    return State().mixer->GetState(voice) != MusicMixer::State::STOPPED ? 1 : 0;
}

// Opens a sound file by name, decoded by its content as samples are; it loops when the
// mode asks for the normal loop. The length argument is not used. Needs no device.
FModStream* StreamOpenFile(const char* name, unsigned int mode, int) {
    if (name == nullptr) return nullptr;
    std::shared_ptr<PcmSound> sound = DecodeSoundFile(name);
    if (!sound) return nullptr;
    auto stream = std::make_unique<FModStream>();
    stream->sound = std::move(sound);
    stream->looping = (mode & MODE_LOOP_NORMAL) != 0;
    // Decoding happens before the lock is taken, so a slow decode does not block other exports.
    std::lock_guard<std::mutex> guard(State().lock);
    State().streams.insert(stream.get());
    return stream.release();
}

// Takes the stream's last voice off the mixer and off the channel that held it. Callers
// hold the lock.
void StopStreamVoice(FModStream* stream) {
    FModState& state = State();
    if (stream->voice == 0) return;
    if (state.mixer) state.mixer->Remove(stream->voice);
    // Clears whichever channel entry still holds that voice, so no channel points at a removed
    // voice.
    std::replace(state.channels.begin(), state.channels.end(), stream->voice, uint32_t(0));
    stream->voice = 0;
}

signed char StreamClose(FModStream* stream) {
    std::lock_guard<std::mutex> guard(State().lock);
    // An unregistered pointer is refused before anything is stopped or deleted.
    if (State().streams.erase(stream) == 0) return 0;
    StopStreamVoice(stream);
    delete stream;
    return 1;
}

// A stream sounds on one channel at a time: playing it again restarts it from its
// beginning on the new channel. Returns the channel, or -1.
int StreamPlay(int channel, FModStream* stream) {
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().mixer || State().streams.count(stream) == 0) return -1;
    // Removing the previous voice first keeps a stream on one channel at a time.
    StopStreamVoice(stream);
    // StartOnChannel writes the new voice into stream->voice. On -1 the voice stays 0, because
    // StopStreamVoice already reset it.
    return StartOnChannel(channel, stream->sound, 0, SIZE_MAX, stream->looping, &stream->voice);
}

// Reads the whole file in 64 KiB blocks and stops once more than MAX_SONG_BYTES are gathered, then
// empties the result. An oversized, missing or empty file all give an empty vector.
std::vector<uint8_t> ReadSongFile(const char* name) {
    std::vector<uint8_t> bytes;
    FILE* file = OpenFile(name, "rb");
    if (file == nullptr) return bytes;
    uint8_t buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && bytes.size() <= MAX_SONG_BYTES) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    if (bytes.size() > MAX_SONG_BYTES) bytes.clear();
    return bytes;
}

// Unlike samples, songs need Init first because the module goes straight into the mixer. The log
// and error callbacks keep libopenmpt quiet, and a file it cannot parse gives nullptr.
FModModule* LoadSong(const char* name) {
    if (name == nullptr) return nullptr;
    const std::vector<uint8_t> bytes = ReadSongFile(name);
    if (bytes.empty()) return nullptr;
    FModState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.mixer) return nullptr;
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), &openmpt_log_func_silent,
                                                                nullptr, &openmpt_error_func_ignore, nullptr, nullptr,
                                                                nullptr, nullptr);
    if (module == nullptr) return nullptr;
    auto song = std::make_unique<FModModule>();
    // The mixer owns the module from here and destroys it with the voice; AddModule also sets it
    // to play once.
    song->voice = state.mixer->AddModule(module, 0);
    state.modules.insert(song.get());
    return song.release();
}

// Passes the mixer call's own result through, so a failed mixer call also returns 0.
template <typename Operation>
signed char OnSong(FModModule* song, Operation operation) {
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().mixer || State().modules.count(song) == 0) return 0;
    return operation(*State().mixer, song->voice) ? 1 : 0;
}

signed char PlaySong(FModModule* song) {
    return OnSong(song, [](MusicMixer& mixer, uint32_t voice) { return mixer.Play(voice, true); });
}

signed char StopSong(FModModule* song) {
    return OnSong(song, [](MusicMixer& mixer, uint32_t voice) { return mixer.Stop(voice); });
}

signed char SetLooping(FModModule* song, unsigned int loopMode) {
    return OnSong(song, [&](MusicMixer& mixer, uint32_t voice) {
        return mixer.SetLooping(voice, (loopMode & MODE_LOOP_NORMAL) != 0);
    });
}

signed char SetOrder(FModModule* song, int order) {
    // Starts at row 0 of the order. The mixer refuses an order outside the module's order list.
    return OnSong(song, [&](MusicMixer& mixer, uint32_t voice) { return mixer.SetOrder(voice, order, 0); });
}

signed char SetSongPaused(FModModule* song, signed char paused) {
    return OnSong(song, [&](MusicMixer& mixer, uint32_t voice) {
        if (paused) return mixer.Pause(voice);
        // Resuming succeeds only for a paused song. A stopped one returns 0 and is not restarted.
        return mixer.GetState(voice) == MusicMixer::State::PAUSED && mixer.Play(voice, false);
    });
}

// Same 0..100 to 0..1 mapping as SetVolume.
signed char SetMasterVolume(FModModule* song, int volume) {
    return OnSong(song, [&](MusicMixer& mixer, uint32_t voice) {
        return mixer.SetVolume(voice, float(std::clamp(volume, 0, 100)) / 100.0f);
    });
}

signed char SongIsPlaying(FModModule* song) {
    return OnSong(song, [](MusicMixer& mixer, uint32_t voice) {
        return mixer.GetState(voice) != MusicMixer::State::STOPPED;
    });
}

}  // namespace

// Maps each decorated export name to its function. The number after @ is the argument size in
// bytes, four per argument here, as stdcall decoration gives.
std::vector<ModuleExport> FModLibraryExports() {
    return {
        {"_FSOUND_SetBufferSize@4", ToFarProc(&SetBufferSize)},
        {"_FSOUND_SetHWND@4", ToFarProc(&SetHWND)},
        {"_FSOUND_Init@12", ToFarProc(&Init)},
        {"_FSOUND_Close@0", ToFarProc(&Close)},
        {"_FSOUND_Sample_Load@16", ToFarProc(&SampleLoad)},
        {"_FSOUND_Sample_Alloc@28", ToFarProc(&SampleAlloc)},
        {"_FSOUND_Sample_Free@4", ToFarProc(&SampleFree)},
        {"_FSOUND_Sample_Lock@28", ToFarProc(&SampleLock)},
        {"_FSOUND_Sample_Unlock@20", ToFarProc(&SampleUnlock)},
        {"_FSOUND_Sample_SetLoopPoints@12", ToFarProc(&SampleSetLoopPoints)},
        {"_FSOUND_Sample_GetLength@4", ToFarProc(&SampleGetLength)},
        {"_FSOUND_Sample_GetDefaults@20", ToFarProc(&SampleGetDefaults)},
        {"_FSOUND_Sample_GetMode@4", ToFarProc(&SampleGetMode)},
        {"_FSOUND_PlaySound@8", ToFarProc(&PlaySound)},
        {"_FSOUND_StopSound@4", ToFarProc(&StopSound)},
        {"_FSOUND_SetVolume@8", ToFarProc(&SetVolume)},
        {"_FSOUND_SetPaused@8", ToFarProc(&SetPaused)},
        {"_FSOUND_SetLoopMode@8", ToFarProc(&SetLoopMode)},
        {"_FSOUND_IsPlaying@4", ToFarProc(&IsPlaying)},
        {"_FSOUND_Stream_OpenFile@12", ToFarProc(&StreamOpenFile)},
        {"_FSOUND_Stream_Close@4", ToFarProc(&StreamClose)},
        {"_FSOUND_Stream_Play@8", ToFarProc(&StreamPlay)},
        {"_FMUSIC_LoadSong@4", ToFarProc(&LoadSong)},
        {"_FMUSIC_PlaySong@4", ToFarProc(&PlaySong)},
        {"_FMUSIC_StopSong@4", ToFarProc(&StopSong)},
        {"_FMUSIC_SetLooping@8", ToFarProc(&SetLooping)},
        {"_FMUSIC_SetOrder@8", ToFarProc(&SetOrder)},
        {"_FMUSIC_SetPaused@8", ToFarProc(&SetSongPaused)},
        {"_FMUSIC_SetMasterVolume@8", ToFarProc(&SetMasterVolume)},
        {"_FMUSIC_IsPlaying@4", ToFarProc(&SongIsPlaying)},
    };
}

}  // namespace win32
