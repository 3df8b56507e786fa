// MusicMixer.h - the voices of one music library, mixed into the audio device: whole
// decoded sounds (with a loop range and playback rate) and tracker modules rendered by
// libopenmpt, each with its own state, volume, pan and group volume.
#pragma once

#include "platform/Backend.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/music/PcmSound.h"
#include "platform/sdl/AudioOutput.h"

struct openmpt_module;

namespace win32 {

class MusicMixer : public AudioSource {
public:
    enum class State { STOPPED, PLAYING, PAUSED };
    static constexpr int GROUP_COUNT = 2;

    MusicMixer() = default;
    ~MusicMixer() override;
    MusicMixer(const MusicMixer&) = delete;
    MusicMixer& operator=(const MusicMixer&) = delete;

    // New voices are stopped at their start, full volume, centred, not looping. Handles
    // count up from 1 and are never 0.
    uint32_t AddSound(std::shared_ptr<const PcmSound> sound, int group);
    // Takes the module over; it is destroyed with its voice.
    uint32_t AddModule(openmpt_module* module, int group);
    bool Remove(uint32_t handle);
    void RemoveAll();
    bool Has(uint32_t handle);
    bool IsModule(uint32_t handle);

    // Play from the current place (restart: from the start); Stop keeps the place.
    bool Play(uint32_t handle, bool restart);
    bool Stop(uint32_t handle);
    bool Pause(uint32_t handle);
    State GetState(uint32_t handle);

    bool SetVolume(uint32_t handle, float gain);
    bool SetPan(uint32_t handle, float pan);  // -1 left .. 1 right
    bool SetAmplify(uint32_t handle, float gain);
    bool SetLooping(uint32_t handle, bool looping);
    // The frames a looping sound repeats, the last one included.
    bool SetLoopRange(uint32_t handle, size_t first, size_t last);
    bool SetFrame(uint32_t handle, size_t frame);
    // A place given in bytes of the sound's 16-bit samples (whole frames are taken).
    bool SetByteOffset(uint32_t handle, uint64_t bytes);
    // A module's place in its order list; false (and no change) for an order it lacks.
    bool SetOrder(uint32_t handle, int order, int row);
    int GetOrder(uint32_t handle);

    void SetGroupGain(int group, float gain);
    // A halted mixer adds nothing and its voices stand still.
    void SetHalted(bool halted);

    void AddFrames(float* mix, size_t frames) override;

private:
    struct Voice {
        std::shared_ptr<const PcmSound> sound;
        openmpt_module* module = nullptr;  // owned
        int group = 0;
        State state = State::STOPPED;
        float gain = 1.0f;
        float pan = 0.0f;
        float amplify = 1.0f;
        bool looping = false;
        uint64_t position = 0;  // sound frames, 32.32 fixed point
        size_t loopFirst = 0;
        size_t loopLast = SIZE_MAX;  // the sound's last frame when beyond it
        std::vector<float> scratch;

        Voice() = default;
        Voice(const Voice&) = delete;
        Voice& operator=(const Voice&) = delete;
        ~Voice();
    };
    Voice* Find(uint32_t handle);
    void MixSound(Voice& voice, float* mix, size_t frames);
    void MixModule(Voice& voice, float* mix, size_t frames);

    std::mutex mLock;
    std::map<uint32_t, std::unique_ptr<Voice>> mVoices;
    uint32_t mNextHandle = 1;
    float mGroupGains[GROUP_COUNT] = {1.0f, 1.0f};
    bool mHalted = false;
};

}  // namespace win32
