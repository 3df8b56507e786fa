/*
 * Exercises the DirectSound-backed sound manager in two settings: without a device, and against
 * the SoundDeviceTest fixture's device. It checks the volume curve, the 256 sound ids, the fixed
 * pool of playing channels, and how volumes, pans and releases reach the mixed output. Deviceless
 * tests build a manager with a null window and need no fixture. Device tests open the manager
 * through OpenManager, place samples with PutSound and read mixed frames back with Pull. Several
 * tests read public members such as mPlayingSounds and mPrimaryBuffer to see channel slots and
 * buffers directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/core/Common.h"
#include "framework/sound/DSoundManager.h"
#include "platform/MessageBox.h"
#include "platform/sdl/SoundMixer.h"
#include "tests/framework/sound/SoundTestSupport.h"
#include "tests/support/ScopedFault.h"
#include "tests/support/TempDir.h"

namespace {

using Orvo::DSoundManager;
using Orvo::SoundInstance;

// The table pins the attenuation in hundredths of a decibel. Full volume gives 0, 0.5 gives -605
// and 0.25 gives -1138. Values down to 0.0432 stay at or above -2000, while 0.043, zero and
// negatives fall to the floor of -10000. 1.5 goes positive to 376 rather than being capped at 0.
TEST(DSoundManagerVolumeTest, VolumeToDBFollowsTheCurve) {
    struct Case {
        double volume;
        int want;
    } cases[] = {
        {1.0, 0},        {0.85, -146},    {0.75, -258},     {0.5, -605},  {0.25, -1138},
        {0.1, -1682},    {0.05, -1956},   {0.0432, -2000},  {0.043, -10000},
        {0.0, -10000},   {1.5, 376},      {-0.5, -10000},   {-1.0, -10000},
    };
    // The volume is streamed into each failure message so a mismatch names its row.
    for (const Case& c : cases) EXPECT_EQ(DSoundManager::VolumeToDB(c.volume), c.want) << c.volume;
}

// Without a device, ids are still range-checked: 4 is accepted, while 256 and above are refused.
// Nothing is stored, so the manager counts no sounds and every name lookup answers 255.
TEST(DSoundManagerDevicelessTest, LoadsNothingAndHandsOutSilentInstances) {
    DSoundManager manager(nullptr, false);
    EXPECT_FALSE(manager.Initialized());
    EXPECT_TRUE(manager.LoadSound(4, "sounds\\boom"));
    EXPECT_FALSE(manager.LoadSound(256, "sounds\\boom"));
    EXPECT_EQ(manager.GetFreeSoundId(), 0);
    EXPECT_EQ(manager.GetNumSounds(), 0);
    EXPECT_EQ(manager.GetSoundIdFromFile("sounds\\boom"), 255);
    EXPECT_EQ(manager.GetSoundIdFromFile("sounds\\other"), 255);
    EXPECT_FALSE(manager.SetBaseVolume(256, 0.5));
    EXPECT_FALSE(manager.SetBasePan(300, 10));
    EXPECT_EQ(manager.GetSoundInstance(256), nullptr);
    manager.ReleaseSound(1000);  // out of range: ignored

    // Here any id gets an instance, loaded or not. The instance keeps the volume it is given but
    // cannot play, and it reports released after its failed Play.
    SoundInstance* instance = manager.GetSoundInstance(17);
    ASSERT_NE(instance, nullptr);
    instance->SetVolume(0.3);
    EXPECT_FALSE(instance->Play(false, true));
    EXPECT_EQ(instance->GetVolume(), 0.3);
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_TRUE(instance->IsReleased());

    // Effects played the application's way free their channels by themselves.
    for (int i = 0; i < 200; ++i) {
        // Ids wrap with i % 256. Because each silent effect played with auto-release reports
        // released, the 200 requests keep finding a channel, whereas unplayed instances run out,
        // as the next test shows.
        SoundInstance* effect = manager.GetSoundInstance(unsigned(i % 256));
        ASSERT_NE(effect, nullptr) << i;
        effect->SetPan(-300);
        effect->Play(false, true);
    }
}

// Instances that are never played are never released, so exactly SOUND_CHANNEL_COUNT requests
// succeed before the next one returns null.
TEST(DSoundManagerDevicelessTest, UnplayedInstancesFillTheChannels) {
    DSoundManager manager(nullptr, false);
    for (int i = 0; i < Orvo::SOUND_CHANNEL_COUNT; ++i) ASSERT_NE(manager.GetSoundInstance(0), nullptr) << i;
    EXPECT_EQ(manager.GetSoundInstance(0), nullptr);
    // Releasing one held instance frees its slot, and the next request lands in that same slot 5.
    manager.mPlayingSounds[5]->Release();
    EXPECT_EQ(manager.GetSoundInstance(0), manager.mPlayingSounds[5]);
}

// At priority level the primary buffer is set to 2 channels, 44100 Hz and 16 bits.
TEST_F(SoundDeviceTest, OpensTheDeviceWithAPrimaryBufferAtPriorityLevel) {
    DSoundManager& manager = OpenManager();
    ASSERT_NE(manager.mPrimaryBuffer, nullptr);
    win32::WAVEFORMATEX format{};
    ASSERT_EQ(manager.mPrimaryBuffer->GetFormat(&format, sizeof(format), nullptr), win32::DS_OK);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.wBitsPerSample, 16);
    // After a move to another window the level is normal: the primary format is locked.
    manager.SetCooperativeWindow(Window(), true);
    EXPECT_EQ(manager.mPrimaryBuffer->SetFormat(&format), win32::DSERR_PRIOLEVELNEEDED);
}

// Each case must still build a deviceless manager that hands out instances.
TEST_F(SoundDeviceTest, RunsWithoutADeviceWhenItCannotOpenOne) {
    struct Case {
        const char* what;
        bool window;
        bool module;
    } cases[] = {{"no window", false, true}, {"no dsound.dll", true, false}};
    for (const Case& c : cases) {
        // The module handle is saved and restored right after construction, so clearing it affects
        // only this manager and later tests keep the library.
        const win32::HMODULE module = Orvo::gDSoundModule;
        if (!c.module) Orvo::gDSoundModule = nullptr;
        DSoundManager manager(c.window ? Window() : nullptr, false);
        Orvo::gDSoundModule = module;
        EXPECT_FALSE(manager.Initialized()) << c.what;
        EXPECT_EQ(manager.mPrimaryBuffer, nullptr) << c.what;
        EXPECT_NE(manager.GetSoundInstance(3), nullptr) << c.what;
    }
}

// With a device, an id that holds no sound yields no instance, unlike the deviceless case, and the
// refusal takes no channel slot.
TEST_F(SoundDeviceTest, InstancesComeOnlyForLoadedIdsAndFreeChannels) {
    DSoundManager& manager = OpenManager();
    EXPECT_EQ(manager.GetSoundInstance(256), nullptr);
    EXPECT_EQ(manager.GetSoundInstance(9), nullptr);  // holds no sound
    for (auto* channel : manager.mPlayingSounds) EXPECT_EQ(channel, nullptr);

    PutSound(9, std::vector<int16_t>(64, 100));
    EXPECT_EQ(manager.GetNumSounds(), 1);
    // GetFreeSoundId answers 0 because id 0 is still empty; the sound sits at 9.
    EXPECT_EQ(manager.GetFreeSoundId(), 0);
    // Looping plays keep every channel busy, so the pool is full after SOUND_CHANNEL_COUNT
    // instances.
    for (int i = 0; i < Orvo::SOUND_CHANNEL_COUNT; ++i) {
        SoundInstance* instance = manager.GetSoundInstance(9);
        ASSERT_NE(instance, nullptr) << i;
        instance->Play(true, true);
    }
    EXPECT_EQ(manager.GetSoundInstance(9), nullptr);  // nothing is stopped to make room
    for (auto* channel : manager.mPlayingSounds) EXPECT_TRUE(channel->IsPlaying());
}

TEST_F(SoundDeviceTest, AFailedDuplicateGivesNoInstanceAfterNamingTheError) {
    DSoundManager& manager = OpenManager();
    PutSound(2, {1, 2, 3, 4});
    std::vector<platform::MessageBoxRequest> boxes;
    // The handler records each box and answers IDOK, so no dialog blocks the test.
    platform::SetMessageBoxHandler([&boxes](const platform::MessageBoxRequest& box) {
        boxes.push_back(box);
        return win32::IDOK;
    });
    // For the five named errors, a failed buffer duplicate shows an OK box captioned "Hey" whose
    // text is the error's name. DSERR_GENERIC fails without a box.
    struct Case {
        win32::HRESULT result;
        const char* text;  // null: no box
    } cases[] = {
        {win32::DSERR_ALLOCATED, "DSERR_ALLOCATED"},     {win32::DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},
        {win32::DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"}, {win32::DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY"},
        {win32::DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED"}, {win32::DSERR_GENERIC, nullptr},
    };
    for (const Case& c : cases) {
        boxes.clear();
        {
            // The fault lives only in this block, so just this one request sees the failed
            // duplicate.
            ScopedDirectSoundFault fault(win32::DirectSoundFault::DuplicateSoundBuffer, c.result);
            EXPECT_EQ(manager.GetSoundInstance(2), nullptr) << c.result;
        }
        if (c.text == nullptr) {
            EXPECT_TRUE(boxes.empty()) << c.result;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "Hey");
        EXPECT_EQ(boxes[0].type, win32::MB_OK);
    }
    platform::SetMessageBoxHandler(nullptr);
    // A failed duplicate leaves its slot empty, and once the fault is gone the same id yields an
    // instance again.
    for (auto* channel : manager.mPlayingSounds) EXPECT_EQ(channel, nullptr);
    EXPECT_NE(manager.GetSoundInstance(2), nullptr);
}

// Volumes multiply and pans add. Base 0.5 times instance 0.5 is 0.25, which the curve maps to
// -1138. Base pan -2000 plus instance pan 500 is -1500, which lowers the right side.
TEST_F(SoundDeviceTest, EffectVolumeAndBaseSettingsReachTheMix) {
    DSoundManager& manager = OpenManager();
    PutSound(1, std::vector<int16_t>(4096, 16000));
    manager.SetBaseVolume(1, 0.5);
    manager.SetBasePan(1, -2000);
    SoundInstance* instance = manager.GetSoundInstance(1);
    ASSERT_NE(instance, nullptr);
    instance->SetVolume(0.5);
    instance->SetPan(500);
    ASSERT_TRUE(instance->Play(true, false));
    // out[0] is checked as the left sample and out[1] as the right one.
    std::vector<int16_t> out = Pull(4);
    const double level = 16000 * win32::AttenuationToGain(-1138);  // 0.5 x 0.5
    EXPECT_NEAR(out[0], level, 1);
    EXPECT_NEAR(out[1], level * win32::AttenuationToGain(-1500), 1);  // pan -1500: right side lower

    manager.SetVolume(0.5);  // heard at once by the live instance
    out = Pull(1);
    // The manager volume multiplies in as well: 0.5 × 0.5 × 0.5 = 0.125, converted with the same
    // curve.
    EXPECT_NEAR(out[0], 16000 * win32::AttenuationToGain(DSoundManager::VolumeToDB(0.125)), 1);

    manager.SetBaseVolume(1, 1.0);  // only for instances made afterwards
    win32::LONG volume = 0;
    // The live buffer still holds the 0.125 setting, so the new base volume was not pushed to it.
    ASSERT_EQ(AsDSound(instance)->mSoundBuffer->GetVolume(&volume), win32::DS_OK);
    EXPECT_EQ(volume, DSoundManager::VolumeToDB(0.125));
}

// Stop() clears the auto-release flag, so a stopped instance stays held. StopAllSounds silences
// everything but leaves the flag, so only stoppedByAll ends up released. looping was never played
// with auto-release.
TEST_F(SoundDeviceTest, StopClearsAutoReleaseButStopAllSoundsKeepsIt) {
    DSoundManager& manager = OpenManager();
    PutSound(0, std::vector<int16_t>(44100, 500));
    SoundInstance* stopped = manager.GetSoundInstance(0);
    SoundInstance* stoppedByAll = manager.GetSoundInstance(0);
    ASSERT_TRUE(stopped->Play(false, true));
    stopped->Stop();
    ASSERT_TRUE(stoppedByAll->Play(false, true));
    SoundInstance* looping = manager.GetSoundInstance(0);
    ASSERT_TRUE(looping->Play(true, false));
    manager.StopAllSounds();

    EXPECT_EQ(Pull(1)[0], 0);  // silent at once
    EXPECT_FALSE(stopped->IsReleased());
    EXPECT_FALSE(looping->IsReleased());
    EXPECT_TRUE(stoppedByAll->IsReleased());
    // The next search for a free channel reaches it first and reuses its channel.
    SoundInstance* next = manager.GetSoundInstance(0);
    EXPECT_EQ(manager.mPlayingSounds[1], next);
}

// A four-sample effect ends once four frames are pulled. It then reports released, but its slot is
// emptied only by ReleaseFreeChannels.
TEST_F(SoundDeviceTest, AFinishedEffectReleasesItsChannel) {
    DSoundManager& manager = OpenManager();
    PutSound(0, {100, 200, 300, 400});
    SoundInstance* effect = manager.GetSoundInstance(0);
    EXPECT_FALSE(effect->IsPlaying());  // new
    ASSERT_TRUE(effect->Play(false, true));
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_FALSE(effect->IsReleased());
    Pull(4);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_TRUE(effect->IsReleased());
    manager.ReleaseFreeChannels();
    EXPECT_EQ(manager.mPlayingSounds[0], nullptr);
}

// ReleaseSound empties an id while its base volume, base pan and file name stay. ReleaseSounds
// drops every sound, yet GetSoundIdFromFile still finds id 3 by name.
TEST_F(SoundDeviceTest, IdsKeepNamesAndBaseSettingsAcrossReleases) {
    DSoundManager& manager = OpenManager();
    PutSound(0, {1, 2});
    PutSound(3, {1, 2});
    manager.mSourceFileNames[3] = "sounds\\boom";
    manager.SetBaseVolume(0, 0.25);
    manager.SetBasePan(0, 40);
    manager.ReleaseSound(0);
    EXPECT_EQ(manager.GetFreeSoundId(), 0);
    EXPECT_EQ(manager.mBaseVolumes[0], 0.25);
    EXPECT_EQ(manager.mBasePans[0], 40);

    manager.ReleaseSounds();
    EXPECT_EQ(manager.GetNumSounds(), 0);
    EXPECT_EQ(manager.GetSoundIdFromFile("sounds\\boom"), 3);

    // With a device the name is stored before loading: a failed load keeps it. Loading
    // makes the cache's folder first, so the shared folder is a scratch one, never the
    // working folder.
    const TempDir shared("orvo-sounds");
    // Setting gSharedDataFolder for this scope and clearing it in the destructor keeps the scratch
    // folder from reaching later tests.
    struct SharedFolder {
        explicit SharedFolder(const std::string& folder) { Orvo::gSharedDataFolder = folder; }
        ~SharedFolder() { Orvo::gSharedDataFolder.clear(); }
    } useShared(shared.Path() + "/");
    EXPECT_FALSE(manager.LoadSound(7, "sounds\\missing"));
    EXPECT_EQ(manager.mSourceFileNames[7], "sounds\\missing");
    EXPECT_EQ(manager.GetSoundIdFromFile("sounds\\missing"), 7);
    // An unknown name is loaded into id 255. With a device the failed load answers -1, while the
    // name stays recorded at 255.
    EXPECT_EQ(manager.GetSoundIdFromFile("sounds\\absent"), -1);  // loads into 255 and fails
    EXPECT_EQ(manager.mSourceFileNames[255], "sounds\\absent");
}

// Master volume starts at 1.0 and scales the mix. It is kept in 16-bit steps, so 0.5 reads back as
// 32767/65535 (0.5 × 65535 = 32767.5, truncated). Values outside 0..1 are clamped.
TEST_F(SoundDeviceTest, MasterVolumeIsTheWaveOutVolume) {
    DSoundManager& manager = OpenManager();
    EXPECT_EQ(manager.GetMasterVolume(), 1.0);
    PutSound(0, std::vector<int16_t>(64, 20000));
    manager.GetSoundInstance(0)->Play(true, false);
    struct Case {
        double set, get;
    } cases[] = {{0.5, 32767 / 65535.0}, {0.0, 0.0}, {2.0, 1.0}, {-1.0, 0.0}, {1.0, 1.0}};
    for (const Case& c : cases) {
        manager.SetMasterVolume(c.set);
        EXPECT_DOUBLE_EQ(manager.GetMasterVolume(), c.get) << c.set;
        // With a constant 20000 sample, the pulled frame follows 20000 times the read-back volume,
        // for example about 10000 at 0.5.
        EXPECT_NEAR(Pull(1)[0], 20000 * c.get, 1) << c.set;
    }
}

}  // namespace
