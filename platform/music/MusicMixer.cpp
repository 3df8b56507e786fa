// MusicMixer.cpp - mixes decoded sounds (linear interpolation to the device rate, loop
// ranges) and libopenmpt modules into the device's float mix.
#include "platform/music/MusicMixer.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <vector>

namespace win32 {

namespace {
// Rate every sound is resampled to and every module renders at.
constexpr uint32_t OUTPUT_RATE = 44100;
// Sound positions are 32.32 fixed point. The high 32 bits are the frame, and the low 32 bits are
// the fraction toward the next frame.
constexpr uint64_t FRACTION_ONE = uint64_t(1) << 32;
// libopenmpt renders floats in -1..1. This brings them to the int16 range that MixSound adds, so
// both kinds share one mix scale.
constexpr float MODULE_SCALE = 32767.0f;
}  // namespace

// A voice owns its module and frees it when removed, cleared by RemoveAll or destroyed with the
// mixer.
MusicMixer::Voice::~Voice() {
    if (module != nullptr) openmpt_module_destroy(module);
}

MusicMixer::~MusicMixer() = default;

// Callers hold mLock.
MusicMixer::Voice* MusicMixer::Find(uint32_t handle) {
    const auto found = mVoices.find(handle);
    return found == mVoices.end() ? nullptr : found->second.get();
}

uint32_t MusicMixer::AddSound(std::shared_ptr<const PcmSound> sound, int group) {
    std::lock_guard<std::mutex> guard(mLock);
    auto voice = std::make_unique<Voice>();
    voice->sound = std::move(sound);
    // Out-of-range groups fall into the nearest valid one.
    voice->group = std::clamp(group, 0, GROUP_COUNT - 1);
    const uint32_t handle = mNextHandle++;
    mVoices[handle] = std::move(voice);
    return handle;
}

uint32_t MusicMixer::AddModule(openmpt_module* module, int group) {
    std::lock_guard<std::mutex> guard(mLock);
    auto voice = std::make_unique<Voice>();
    voice->module = module;
    voice->group = std::clamp(group, 0, GROUP_COUNT - 1);
    // Repeat count 0 makes the module play once. SetLooping switches it to -1 for endless repeats.
    openmpt_module_set_repeat_count(module, 0);
    const uint32_t handle = mNextHandle++;
    mVoices[handle] = std::move(voice);
    return handle;
}

bool MusicMixer::Remove(uint32_t handle) {
    std::lock_guard<std::mutex> guard(mLock);
    return mVoices.erase(handle) > 0;
}

void MusicMixer::RemoveAll() {
    std::lock_guard<std::mutex> guard(mLock);
    mVoices.clear();
}

bool MusicMixer::Has(uint32_t handle) {
    std::lock_guard<std::mutex> guard(mLock);
    return Find(handle) != nullptr;
}

bool MusicMixer::IsModule(uint32_t handle) {
    std::lock_guard<std::mutex> guard(mLock);
    const Voice* voice = Find(handle);
    return voice != nullptr && voice->module != nullptr;
}

bool MusicMixer::Play(uint32_t handle, bool restart) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    if (voice == nullptr) return false;
    // restart rewinds a sound to frame 0 and a module to order 0, row 0. Without it, playback
    // resumes where it stood.
    if (restart) {
        voice->position = 0;
        if (voice->module != nullptr) openmpt_module_set_position_order_row(voice->module, 0, 0);
    }
    voice->state = State::PLAYING;
    return true;
}

bool MusicMixer::Stop(uint32_t handle) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    if (voice == nullptr) return false;
    voice->state = State::STOPPED;
    return true;
}

bool MusicMixer::Pause(uint32_t handle) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    // A stopped voice cannot be paused, so pausing never turns a stopped voice into one that
    // resumes.
    if (voice == nullptr || voice->state == State::STOPPED) return false;
    voice->state = State::PAUSED;
    return true;
}

MusicMixer::State MusicMixer::GetState(uint32_t handle) {
    std::lock_guard<std::mutex> guard(mLock);
    const Voice* voice = Find(handle);
    // Unknown handles read as STOPPED, which FModLibrary relies on when it looks for a free
    // channel.
    return voice == nullptr ? State::STOPPED : voice->state;
}

bool MusicMixer::SetVolume(uint32_t handle, float gain) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    if (voice == nullptr) return false;
    voice->gain = std::clamp(gain, 0.0f, 1.0f);
    return true;
}

bool MusicMixer::SetPan(uint32_t handle, float pan) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    if (voice == nullptr) return false;
    // -1 is full left and 1 is full right; MixSound cuts only the far side.
    voice->pan = std::clamp(pan, -1.0f, 1.0f);
    return true;
}

bool MusicMixer::SetAmplify(uint32_t handle, float gain) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    if (voice == nullptr) return false;
    // Only MixModule applies amplify.
    voice->amplify = std::clamp(gain, 0.0f, 4.0f);
    return true;
}

bool MusicMixer::SetLooping(uint32_t handle, bool looping) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    if (voice == nullptr) return false;
    voice->looping = looping;
    if (voice->module != nullptr) openmpt_module_set_repeat_count(voice->module, looping ? -1 : 0);
    return true;
}

bool MusicMixer::SetLoopRange(uint32_t handle, size_t first, size_t last) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    // Only sounds take a range. It is kept as given and clamped to the sound's length each time
    // the voice is mixed.
    if (voice == nullptr || voice->sound == nullptr || first > last) return false;
    voice->loopFirst = first;
    voice->loopLast = last;
    return true;
}

bool MusicMixer::SetFrame(uint32_t handle, size_t frame) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    if (voice == nullptr || voice->sound == nullptr) return false;
    // Clamping to FrameCount lets a seek land just past the end. A non-looping voice then treats
    // itself as finished on its next mix.
    voice->position = uint64_t(std::min(frame, voice->sound->FrameCount())) << 32;
    return true;
}

bool MusicMixer::SetByteOffset(uint32_t handle, uint64_t bytes) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    if (voice == nullptr || voice->sound == nullptr || voice->sound->channels == 0) return false;
    // Example: byte 1000 of a stereo sound is frame 1000 / (2 * 2) = 250. A remainder inside a
    // frame is dropped.
    const uint64_t frame = bytes / (uint64_t(voice->sound->channels) * sizeof(int16_t));
    if (frame > voice->sound->FrameCount()) return false;
    voice->position = frame << 32;
    return true;
}

bool MusicMixer::SetOrder(uint32_t handle, int order, int row) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    if (voice == nullptr || voice->module == nullptr) return false;
    if (order < 0 || order >= openmpt_module_get_num_orders(voice->module)) return false;
    openmpt_module_set_position_order_row(voice->module, order, row);
    return true;
}

int MusicMixer::GetOrder(uint32_t handle) {
    std::lock_guard<std::mutex> guard(mLock);
    Voice* voice = Find(handle);
    if (voice == nullptr || voice->module == nullptr) return -1;
    return openmpt_module_get_current_order(voice->module);
}

void MusicMixer::SetGroupGain(int group, float gain) {
    std::lock_guard<std::mutex> guard(mLock);
    // Groups outside 0..GROUP_COUNT-1 are ignored.
    if (group >= 0 && group < GROUP_COUNT) mGroupGains[group] = std::clamp(gain, 0.0f, 1.0f);
}

void MusicMixer::SetHalted(bool halted) {
    std::lock_guard<std::mutex> guard(mLock);
    mHalted = halted;
}

// mix is interleaved stereo, two floats per frame. Voices add onto its contents rather than
// overwrite them. While halted, no voice is mixed and no position moves.
void MusicMixer::AddFrames(float* mix, size_t frames) {
    std::lock_guard<std::mutex> guard(mLock);
    if (mHalted) return;
    for (auto& [handle, voice] : mVoices) {
        if (voice->state != State::PLAYING) continue;
        if (voice->module != nullptr) {
            MixModule(*voice, mix, frames);
        } else if (voice->sound != nullptr) {
            MixSound(*voice, mix, frames);
        }
    }
}

void MusicMixer::MixSound(Voice& voice, float* mix, size_t frames) {
    const PcmSound& sound = *voice.sound;
    const size_t frameCount = sound.FrameCount();
    if (frameCount == 0 || sound.channels == 0) {
        voice.state = State::STOPPED;
        return;
    }
    // The loop range is clamped on each call. The default loopLast of SIZE_MAX becomes the last
    // frame, and a first beyond last becomes last.
    const size_t last = std::min(voice.loopLast, frameCount - 1);
    const size_t first = std::min(voice.loopFirst, last);
    // Source frames per output frame, in 32.32 fixed point. Example: a 22050 Hz sound gives 0.5 <<
    // 32, so it advances half a frame per output frame.
    const uint64_t step = (uint64_t(sound.rate) << 32) / OUTPUT_RATE;
    const float gain = voice.gain * mGroupGains[voice.group];
    // Pan reduces only the far side: pan 0.5 keeps right at full gain and halves left.
    const float leftGain = gain * (voice.pan > 0 ? 1.0f - voice.pan : 1.0f);
    const float rightGain = gain * (voice.pan < 0 ? 1.0f + voice.pan : 1.0f);
    // Mono sounds read channel 0 for both sides.
    const size_t rightChannel = sound.channels == 2 ? 1 : 0;
    for (size_t out = 0; out < frames; ++out) {
        size_t frame = size_t(voice.position >> 32);
        if (voice.looping) {
            // Wraps back by the loop length and keeps the fraction. Example: with first 10 and
            // last 19, frame 21 goes back 10 frames to 11.
            while (frame > last) {
                voice.position -= uint64_t(last + 1 - first) << 32;
                frame = size_t(voice.position >> 32);
            }
        } else if (frame >= frameCount) {
            // A finished one-shot voice stops and rewinds, so a later Play without restart begins
            // at the start.
            voice.state = State::STOPPED;
            voice.position = 0;
            return;
        }
        size_t next = frame + 1;
        // At the loop's last frame, interpolation heads toward the loop's first frame, smoothing
        // the seam.
        if (voice.looping && frame == last) next = first;
        // At the sound's end there is no next frame, so the last frame is held.
        if (next >= frameCount) next = frame;
        const float fraction = float(double(voice.position & (FRACTION_ONE - 1)) / double(FRACTION_ONE));
        const int16_t* now = &sound.samples[frame * sound.channels];
        const int16_t* then = &sound.samples[next * sound.channels];
        const float left = float(now[0]) + (float(then[0]) - float(now[0])) * fraction;
        const float right = float(now[rightChannel]) + (float(then[rightChannel]) - float(now[rightChannel])) * fraction;
        mix[2 * out] += left * leftGain;
        mix[2 * out + 1] += right * rightGain;
        voice.position += step;
    }
}

void MusicMixer::MixModule(Voice& voice, float* mix, size_t frames) {
    // scratch is reused for each voice and zeroed, so frames libopenmpt does not write stay
    // silent.
    voice.scratch.assign(frames * 2, 0.0f);
    const size_t rendered =
        openmpt_module_read_interleaved_float_stereo(voice.module, int32_t(OUTPUT_RATE), frames, voice.scratch.data());
    const float gain = voice.gain * voice.amplify * mGroupGains[voice.group] * MODULE_SCALE;
    const float leftGain = gain * (voice.pan > 0 ? 1.0f - voice.pan : 1.0f);
    const float rightGain = gain * (voice.pan < 0 ? 1.0f + voice.pan : 1.0f);
    for (size_t i = 0; i < rendered; ++i) {
        mix[2 * i] += voice.scratch[2 * i] * leftGain;
        mix[2 * i + 1] += voice.scratch[2 * i + 1] * rightGain;
    }
    // A module that plays once ends when it renders short.
    if (rendered < frames) {
        voice.state = State::STOPPED;
        // Rewinding lets a later Play start the song again even without restart.
        openmpt_module_set_position_order_row(voice.module, 0, 0);
    }
}

}  // namespace win32
