// TrackerModuleFuzzer.cpp - arbitrary bytes as a tracker module, loaded through the music
// stand-ins' module path (the player library into the music mixer) and rendered for a
// while with a jump, a loop and a change of order on the way.
#include <libopenmpt/libopenmpt.h>

#include <vector>

#include "platform/music/MusicMixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    openmpt_module* module = openmpt_module_create_from_memory2(data, size, &openmpt_log_func_silent, nullptr,
                                                                &openmpt_error_func_ignore, nullptr, nullptr, nullptr,
                                                                nullptr);
    if (module == nullptr) return 0;
    win32::MusicMixer mixer;
    const uint32_t voice = mixer.AddModule(module, 0);
    mixer.SetLooping(voice, true);
    mixer.Play(voice, true);
    std::vector<float> mix(2 * 1024);
    for (int block = 0; block < 8; ++block) {
        if (block == 3) mixer.SetOrder(voice, size > 0 ? data[0] % 4 : 0, size > 1 ? data[1] % 64 : 0);
        std::fill(mix.begin(), mix.end(), 0.0f);
        mixer.AddFrames(mix.data(), 1024);
    }
    mixer.GetOrder(voice);
    mixer.Remove(voice);
    return 0;
}
