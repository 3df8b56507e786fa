// SoundTestSupport.h - a sound manager on the stand-in device (dummy SDL audio driver,
// mixed only when a test pulls frames) and loaded sounds made from sample vectors.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/sound/DSoundInstance.h"
#include "framework/sound/DSoundManager.h"
#include "platform/DirectSound.h"
#include "platform/Library.h"

// Fixture for tests that drive a DSoundManager whose output is mixed only when a test pulls
// frames. TearDown destroys the manager before freeing the module it was opened against. It then
// clears the global handle, so a later test never sees the freed one.
class SoundDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any manager exists, so every manager in these tests opens with manual mixing
        // already on.
        win32::DirectSoundSetManualMixing(true);
        Orvo::gDSoundModule = win32::LoadLibraryA("dsound.dll");
        ASSERT_NE(Orvo::gDSoundModule, nullptr);
    }
    void TearDown() override {
        mManager.reset();
        win32::FreeLibrary(Orvo::gDSoundModule);
        Orvo::gDSoundModule = nullptr;
    }

    // A fixed handle made from index 7, given to each manager as its window.
    static win32::HWND Window() { return win32::HandleFromIndex<win32::HWND>(7); }

    Orvo::DSoundManager& OpenManager() {
        // Replacing mManager destroys any manager an earlier call in the same test opened.
        mManager = std::make_unique<Orvo::DSoundManager>(Window(), false);
        EXPECT_TRUE(mManager->Initialized());
        return *mManager;
    }

    // Puts a 16-bit mono sound of the samples into the id, as a loader would.
    void PutSound(unsigned int id, const std::vector<int16_t>& samples, win32::DWORD rate = 44100) {
        // The buffer is created straight into mSourceSounds[id], and its size goes into
        // mSourceDataSizes[id]; these are the two places a loader would fill.
        win32::WAVEFORMATEX format = win32::MakePcmFormat(1, rate, 16);
        win32::DSBUFFERDESC desc{};
        desc.dwSize = win32::DSBUFFERDESC_SIZE_WITHOUT_3D;
        desc.dwFlags = 0x80EA;
        // Two bytes per 16-bit mono sample, so 100 samples make a 200-byte buffer.
        desc.dwBufferBytes = win32::DWORD(samples.size() * 2);
        desc.lpwfxFormat = &format;
        ASSERT_EQ(mManager->mDirectSound->CreateSoundBuffer(&desc, &mManager->mSourceSounds[id], nullptr),
                  win32::DS_OK);
        void* data = nullptr;
        win32::DWORD bytes = 0;
        ASSERT_EQ(mManager->mSourceSounds[id]->Lock(0, desc.dwBufferBytes, &data, &bytes, nullptr, nullptr, 0),
                  win32::DS_OK);
        // The byte count that Lock reported is both the amount copied and the size recorded for
        // the sound.
        std::memcpy(data, samples.data(), bytes);
        mManager->mSourceSounds[id]->Unlock(data, bytes, nullptr, 0);
        mManager->mSourceDataSizes[id] = bytes;
    }

    static std::vector<int16_t> Pull(size_t frames) {
        // Two 16-bit values per frame, so pulling 256 frames returns 512 values.
        std::vector<int16_t> out(frames * 2);
        EXPECT_TRUE(win32::DirectSoundPullFrames(out.data(), frames));
        return out;
    }

    // The cast is unchecked, so callers must pass only instances that really are DSoundInstance
    // objects.
    static Orvo::DSoundInstance* AsDSound(Orvo::SoundInstance* instance) {
        return static_cast<Orvo::DSoundInstance*>(instance);
    }

    std::unique_ptr<Orvo::DSoundManager> mManager;
};
