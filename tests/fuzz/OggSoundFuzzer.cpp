// OggSoundFuzzer.cpp - feeds arbitrary bytes to DSoundManager::LoadOggSound.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SoundFuzzSupport.h"

// Loads the file into sound id 1, reads every stored byte, then releases id 1 so the next input
// starts with it empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Fuzz::WriteInput("input.ogg", data, size);
    Fuzz::SoundManager().LoadOggSound(1, path);
    Fuzz::TouchAndRelease(1);
    return 0;
}
