// SoundFuzzSupport.h - one sound manager on the stand-in device (SDL's dummy audio driver,
// never mixed) for the sound loaders' fuzz targets, and a walk over what a load stored.
#pragma once

#include <cstdlib>
#include <memory>

#include "framework/sound/DSoundManager.h"
#include "platform/DirectSound.h"
#include "platform/Library.h"

namespace Fuzz {

inline Orvo::DSoundManager& SoundManager() {
    static Orvo::DSoundManager* manager = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        win32::DirectSoundSetManualMixing(true);
        Orvo::gDSoundModule = win32::LoadLibraryA("dsound.dll");
        auto* made = new Orvo::DSoundManager(win32::HandleFromIndex<win32::HWND>(7), false);
        if (!made->Initialized()) std::abort();
        return made;
    }();
    return *manager;
}

// Reads every byte of the id's buffer, so a short one shows, then empties the id.
inline void TouchAndRelease(unsigned int id) {
    Orvo::DSoundManager& manager = SoundManager();
    win32::LPDIRECTSOUNDBUFFER buffer = manager.mSourceSounds[id];
    if (buffer != nullptr) {
        void* data = nullptr;
        win32::DWORD bytes = 0;
        if (buffer->Lock(0, manager.mSourceDataSizes[id], &data, &bytes, nullptr, nullptr, 0) == win32::DS_OK) {
            volatile uint8_t sum = 0;
            for (win32::DWORD i = 0; i < bytes; ++i) sum = sum + static_cast<uint8_t*>(data)[i];
            buffer->Unlock(data, bytes, nullptr, 0);
        }
    }
    manager.ReleaseSound(id);
}

}  // namespace Fuzz
