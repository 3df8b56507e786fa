/*
 * Drives a DSoundInstance made from one loaded sound and checks what reaches its device buffer:
 * the frequency after pitch changes, the combined volume and pan, the play position, and the
 * playing and released flags. The fixture helpers read the buffer back through GetVolume, GetPan
 * and GetFrequency, each starting from a value that a successful call must overwrite. A last test
 * builds an instance with no manager device and no buffer, and checks that it still keeps its
 * settings and flags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/sound/DSoundInstance.h"
#include "framework/sound/DSoundManager.h"
#include "tests/framework/sound/SoundTestSupport.h"
#include "tests/support/ScopedFault.h"

namespace {

using Orvo::DSoundInstance;
using Orvo::DSoundManager;

class DSoundInstanceTest : public SoundDeviceTest {
protected:
    // Opens the manager, stores 2048 samples of value 1000 at id 0 at the given rate, and takes an
    // instance of that id; the EXPECT reports a null instance but does not stop the test.
    DSoundInstance* MakeInstance(win32::DWORD rate = 22050) {
        OpenManager();
        PutSound(0, std::vector<int16_t>(2048, 1000), rate);
        DSoundInstance* instance = AsDSound(mManager->GetSoundInstance(0));
        EXPECT_NE(instance, nullptr);
        return instance;
    }
    static win32::LONG Volume(DSoundInstance* instance) {
        // Starts at 1, which lies above the device's volume range (0 at most), so a call that
        // writes nothing cannot pass for a real reading.
        win32::LONG value = 1;
        EXPECT_EQ(instance->mSoundBuffer->GetVolume(&value), win32::DS_OK);
        return value;
    }
    static win32::LONG Pan(DSoundInstance* instance) {
        win32::LONG value = 1;
        EXPECT_EQ(instance->mSoundBuffer->GetPan(&value), win32::DS_OK);
        return value;
    }
    static win32::DWORD Frequency(DSoundInstance* instance) {
        win32::DWORD value = 0;
        EXPECT_EQ(instance->mSoundBuffer->GetFrequency(&value), win32::DS_OK);
        return value;
    }
};

// Each semitone multiplies by 2^(1/12): +12 doubles 22050 to 44100, and -12 halves it to 11025,
// which the truncating conversion leaves at 11024. At ±100 semitones the results show the
// frequency held at 100000 and 100.
TEST_F(DSoundInstanceTest, PitchShiftsFromTheLoadTimeFrequency) {
    DSoundInstance* instance = MakeInstance(22050);
    EXPECT_EQ(instance->mDefaultFrequency, 22050u);
    struct Case {
        double semitones;
        win32::DWORD want;
    } cases[] = {
        {12, 44100}, {-12, 11024},  // just below 11025, truncated
        {100, 100000}, {-100, 100}, {0, 22050},
    };
    for (const Case& c : cases) {
        instance->AdjustPitch(c.semitones);
        EXPECT_EQ(Frequency(instance), c.want) << c.semitones;
    }
    // Pitch is not cumulative; each call starts again from mDefaultFrequency.
    instance->AdjustPitch(5);
    instance->AdjustPitch(2);  // two above the load-time pitch, not seven
    // 1.0594630943592953 is 2^(1/12), one semitone.
    EXPECT_EQ(Frequency(instance), win32::DWORD(22050 * std::pow(1.0594630943592953, 2)));
}

TEST_F(DSoundInstanceTest, VolumeAndPanCombineAndRefusedValuesKeepThePrevious) {
    DSoundInstance* instance = MakeInstance();
    // Base and own volume combine. A base of 0.5 with a volume of 0.5 writes -1138, and a base of
    // 1.0 with 0.25 writes the same value later. GetVolume reports only the instance's own volume.
    instance->SetBaseVolume(0.5);
    instance->SetVolume(0.5);
    EXPECT_EQ(Volume(instance), -1138);
    EXPECT_EQ(instance->GetVolume(), 0.5);
    instance->SetVolume(0.0);
    // A total of zero goes to the device minimum, -10000.
    EXPECT_EQ(Volume(instance), -10000);
    instance->SetBaseVolume(1.0);
    instance->SetVolume(0.25);
    // The device keeps the last accepted value (-1138 from 0.25), while GetVolume still returns
    // the refused 1.5.
    instance->SetVolume(1.5);  // above full: refused by the device
    EXPECT_EQ(Volume(instance), -1138);
    EXPECT_EQ(instance->GetVolume(), 1.5);

    instance->SetBasePan(-2000);
    // Pans add: -2000 + 500 gives -1500.
    instance->SetPan(500);
    EXPECT_EQ(Pan(instance), -1500);
    instance->SetBasePan(-10000);  // -9500
    instance->SetPan(-1);          // -10001: refused
    EXPECT_EQ(Pan(instance), -9500);
    // Both ends of the device's pan range, and one step past each.
    struct Step { int basePan, pan, want; } steps[] = {
        {-10000, 0, -10000}, {-10000, -1, -10000}, {10000, 0, 10000}, {10000, 1, 10000}, {9999, 1, 10000},
        {-9999, -1, -10000},
    };
    // The one-past steps are refused and read back the end value that the step before them left. A
    // sum landing exactly on an end, such as 9999 + 1 or -9999 - 1, is accepted.
    for (const Step& step : steps) {
        instance->SetBasePan(step.basePan);
        instance->SetPan(step.pan);
        EXPECT_EQ(Pan(instance), step.want) << step.basePan << " + " << step.pan;
    }
}

TEST_F(DSoundInstanceTest, PlayRestartsFromTheBeginning) {
    DSoundInstance* instance = MakeInstance(44100);
    ASSERT_TRUE(instance->Play(false, false));
    Pull(10);
    win32::DWORD position = 0;
    ASSERT_EQ(instance->mSoundBuffer->GetCurrentPosition(&position, nullptr), win32::DS_OK);
    // 20 bytes is 10 frames of 16-bit mono.
    EXPECT_EQ(position, 20u);
    // A second Play rewinds the cursor to 0 rather than carrying on.
    ASSERT_TRUE(instance->Play(false, false));
    ASSERT_EQ(instance->mSoundBuffer->GetCurrentPosition(&position, nullptr), win32::DS_OK);
    EXPECT_EQ(position, 0u);
    EXPECT_TRUE(instance->IsPlaying());

    // A one-shot sound without auto-release ends stopped, not released.
    Pull(2048);
    // After 2048 more frames the whole sound has been played.
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_FALSE(instance->IsReleased());
    instance->Release();
    EXPECT_TRUE(instance->IsReleased());
    EXPECT_FALSE(instance->IsPlaying());
}

TEST_F(DSoundInstanceTest, AFailingPlayStillMarksThePlay) {
    DSoundInstance* instance = MakeInstance();
    {
        // Play fails with DSERR_INVALIDCALL only inside this block. The auto-release play still
        // sets mHasPlayed and counts as released.
        ScopedDirectSoundFault fault(win32::DirectSoundFault::Play, win32::DSERR_INVALIDCALL);
        EXPECT_FALSE(instance->Play(false, true));
    }
    EXPECT_TRUE(instance->mHasPlayed);
    EXPECT_TRUE(instance->IsReleased());
}

TEST(DSoundInstanceSilentTest, KeepsItsSettingsAndPlaysNothing) {
    // A manager with a null device and an instance with a null buffer; the instance falls back to
    // 44100 as its default frequency.
    DSoundManager manager(nullptr, false);
    DSoundInstance instance(&manager, nullptr);
    EXPECT_EQ(instance.mDefaultFrequency, 44100u);
    instance.SetVolume(0.7);
    instance.SetPan(300);
    instance.AdjustPitch(3);
    EXPECT_EQ(instance.GetVolume(), 0.7);
    EXPECT_EQ(instance.mPan, 300);
    EXPECT_FALSE(instance.Play(true, false));
    EXPECT_FALSE(instance.IsPlaying());
    EXPECT_FALSE(instance.IsReleased());  // not auto-release: stopped, not finished
    instance.Stop();  // leaves the flags as they are
    EXPECT_TRUE(instance.mHasPlayed);
    // This time Play asks for auto-release, so the stopped instance reports itself released.
    EXPECT_FALSE(instance.Play(false, true));
    instance.Stop();
    EXPECT_TRUE(instance.mAutoRelease);
    EXPECT_TRUE(instance.IsReleased());
}

}  // namespace
