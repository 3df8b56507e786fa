/*
 * Tests the DirectSound emulation with manual mixing. Each fixture test creates a device and
 * builds 16-bit mono 44100 Hz buffers. It then pulls interleaved stereo frames through
 * DirectSoundPullFrames to check what is heard, the buffer status and the play position. SetUp
 * switches manual mixing on before DirectSoundCreate, and after that the tests drive the output
 * themselves. The free tests at the end cover creating the device without a driver, reaching it
 * through the dsound module, and refused GUIDs and aggregation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DirectSound.h"
#include "platform/Library.h"
#include "platform/WaveOut.h"
#include "platform/sdl/SoundMixer.h"
#include "tests/support/ScopedFault.h"

namespace {

using namespace win32;

// The default for Desc and MakeBuffer; tests that need a buffer with no volume, pan or frequency
// control pass DSBCAPS_STATIC alone.
constexpr DWORD LOADER_FLAGS = 0x80EA;  // static, software, frequency, pan, volume, global focus

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) { return MakePcmFormat(channels, rate, bits); }

DSBUFFERDESC Desc(WAVEFORMATEX* format, DWORD bytes, DWORD flags = LOADER_FLAGS) {
    DSBUFFERDESC desc{};
    // The size without 3D is one of the two accepted dwSize values; the other is the size with 3D,
    // and any other value such as 24 is refused.
    desc.dwSize = DSBUFFERDESC_SIZE_WITHOUT_3D;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = format;
    return desc;
}

class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        DirectSoundSetManualMixing(true);
        ASSERT_EQ(DirectSoundCreate(nullptr, &mDevice, nullptr), DS_OK);
        ASSERT_NE(mDevice, nullptr);
    }
    void TearDown() override {
        // SetUp can fail its ASSERT before mDevice is set, so the release is guarded.
        if (mDevice) mDevice->Release();
    }

    // A 16-bit mono 44100 Hz buffer holding the samples.
    LPDIRECTSOUNDBUFFER MakeBuffer(const std::vector<int16_t>& samples, DWORD flags = LOADER_FLAGS) {
        WAVEFORMATEX format = Pcm(1, 44100, 16);
        // Two bytes per mono 16-bit sample: {0, 0} gives a 4-byte buffer, and four samples give 8.
        DSBUFFERDESC desc = Desc(&format, DWORD(samples.size() * 2), flags);
        LPDIRECTSOUNDBUFFER buffer = nullptr;
        EXPECT_EQ(mDevice->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        void* data = nullptr;
        DWORD bytes = 0;
        // Locking the whole buffer from offset 0 never wraps, so the second region pointers are
        // passed as null.
        EXPECT_EQ(buffer->Lock(0, desc.dwBufferBytes, &data, &bytes, nullptr, nullptr, 0), DS_OK);
        EXPECT_EQ(bytes, desc.dwBufferBytes);
        std::memcpy(data, samples.data(), bytes);
        EXPECT_EQ(buffer->Unlock(data, bytes, nullptr, 0), DS_OK);
        return buffer;
    }

    std::vector<int16_t> Pull(size_t frames) {
        // The mix is stereo and interleaved, so each frame takes two values: Pull(2) returns left,
        // right, left, right.
        std::vector<int16_t> out(frames * 2);
        EXPECT_TRUE(DirectSoundPullFrames(out.data(), frames));
        return out;
    }

    DWORD Status(LPDIRECTSOUNDBUFFER buffer) {
        // 0xFFFF is a sentinel that the expected values 0 and the playing/looping flags do not
        // equal, so a GetStatus that writes nothing fails the check.
        DWORD status = 0xFFFF;
        EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
        return status;
    }

    LPDIRECTSOUND mDevice = nullptr;
};

TEST_F(DirectSoundTest, CreateSoundBufferRefusesWhatTheDeviceCannotPlay) {
    struct Case {
        const char* what;
        WAVEFORMATEX format;
        DWORD bytes;
        HRESULT want;
    } cases[] = {
        {"8-bit mono at the lowest rate", Pcm(1, 100, 8), 4, DS_OK},
        {"16-bit stereo at the highest rate", Pcm(2, 100000, 16), 400, DS_OK},
        {"not PCM", [] { auto f = Pcm(1, 22050, 16); f.wFormatTag = 2; return f; }(), 400, DSERR_BADFORMAT},
        {"three channels", Pcm(3, 22050, 16), 600, DSERR_BADFORMAT},
        {"no channel", Pcm(0, 22050, 16), 400, DSERR_BADFORMAT},
        {"24 bits", Pcm(1, 22050, 24), 300, DSERR_BADFORMAT},
        {"rate below 100", Pcm(1, 99, 16), 400, DSERR_BADFORMAT},
        {"rate above 100000", Pcm(1, 100001, 16), 400, DSERR_BADFORMAT},
        {"wrong block align", [] { auto f = Pcm(2, 22050, 16); f.nBlockAlign = 2; return f; }(), 400, DSERR_BADFORMAT},
        {"size not block-aligned", Pcm(2, 22050, 16), 402, DSERR_INVALIDPARAM},
        {"size below the minimum", Pcm(1, 22050, 8), 3, DSERR_INVALIDPARAM},
        {"size above the maximum", Pcm(1, 22050, 8), DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},
    };
    for (Case& c : cases) {
        DSBUFFERDESC desc = Desc(&c.format, c.bytes);
        LPDIRECTSOUNDBUFFER buffer = reinterpret_cast<LPDIRECTSOUNDBUFFER>(&desc);
        // Size cases, traced: 402 bytes is not a multiple of the stereo 16-bit block align of 4,
        // and 3 bytes is refused while 4 bytes passes in the lowest-rate case.
        EXPECT_EQ(mDevice->CreateSoundBuffer(&desc, &buffer, nullptr), c.want) << c.what;
        EXPECT_EQ(buffer != nullptr, c.want == DS_OK) << c.what;
        if (buffer) buffer->Release();
    }

    WAVEFORMATEX format = Pcm(1, 22050, 16);
    DSBUFFERDESC desc = Desc(&format, 400);
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    desc.dwSize = 24;
    EXPECT_EQ(mDevice->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);
    // The 3D-sized descriptor is accepted, so the null format alone makes this call fail.
    desc.dwSize = DSBUFFERDESC_SIZE_WITH_3D;
    desc.lpwfxFormat = nullptr;
    EXPECT_EQ(mDevice->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);
    desc.lpwfxFormat = &format;
    // A non-null outer unknown is refused, and buffer, still nullptr from the failures above, is
    // left null.
    EXPECT_EQ(mDevice->CreateSoundBuffer(&desc, &buffer, &desc), DSERR_NOAGGREGATION);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(DirectSoundTest, OutOfRangeSettingsAreRefusedAndChangeNothing) {
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer({0, 0});
    // In-range values are set first, so the reads at the end show that each refused call left them
    // as they were.
    ASSERT_EQ(buffer->SetVolume(-1138), DS_OK);
    ASSERT_EQ(buffer->SetPan(-1500), DS_OK);
    ASSERT_EQ(buffer->SetFrequency(22050), DS_OK);
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(100001), DSERR_INVALIDPARAM);
    LONG volume = 0, pan = 0;
    DWORD frequency = 0;
    EXPECT_EQ(buffer->GetVolume(&volume), DS_OK);
    EXPECT_EQ(buffer->GetPan(&pan), DS_OK);
    EXPECT_EQ(buffer->GetFrequency(&frequency), DS_OK);
    EXPECT_EQ(volume, -1138);
    EXPECT_EQ(pan, -1500);
    EXPECT_EQ(frequency, 22050u);
    // DSBFREQUENCY_ORIGINAL returns the rate to the 44100 Hz of the buffer's format.
    EXPECT_EQ(buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    EXPECT_EQ(buffer->GetFrequency(&frequency), DS_OK);
    EXPECT_EQ(frequency, 44100u);
    buffer->Release();

    // Without the control flags of LOADER_FLAGS, each setter answers DSERR_CONTROLUNAVAIL even for
    // an in-range value.
    LPDIRECTSOUNDBUFFER plain = MakeBuffer({0, 0}, DSBCAPS_STATIC);
    EXPECT_EQ(plain->SetVolume(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
    plain->Release();
}

TEST_F(DirectSoundTest, LockGivesTheWholeRegionAndUnlockChecksIt) {
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer({1, 2, 3, 4});
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    // 8 bytes from offset 4 of the 8-byte buffer: the first region is bytes 4 to 7 (samples 3 and
    // 4), and the second wraps to bytes 0 to 3 (samples 1 and 2).
    ASSERT_EQ(buffer->Lock(4, 8, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
    EXPECT_EQ(firstBytes, 4u);  // the rest wraps to the start
    EXPECT_EQ(secondBytes, 4u);
    EXPECT_EQ(static_cast<int16_t*>(second)[0], 1);
    EXPECT_EQ(static_cast<int16_t*>(first)[0], 3);
    EXPECT_EQ(buffer->Unlock(first, firstBytes, second, secondBytes), DS_OK);
    int16_t elsewhere[4] = {};
    // Unlock accepts only the pointers and lengths of the lock; a foreign pointer or a longer
    // length is refused.
    EXPECT_EQ(buffer->Unlock(elsewhere, 8, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Unlock(first, firstBytes + 1, nullptr, 0), DSERR_INVALIDPARAM);
    // 9 bytes exceeds the 8-byte buffer, and offset 8 equals its size, so neither lock fits.
    EXPECT_EQ(buffer->Lock(0, 9, &first, &firstBytes, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(8, 1, &first, &firstBytes, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    buffer->Release();
}

TEST_F(DirectSoundTest, PlayStatusAndPositionFollowTheMixer) {
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer({1000, 2000, 3000, 4000});
    EXPECT_EQ(Status(buffer), 0u);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING);
    std::vector<int16_t> out = Pull(2);
    // Each mono sample is copied to both channels at full volume and centre pan.
    EXPECT_EQ(out, (std::vector<int16_t>{1000, 1000, 2000, 2000}));
    DWORD play = 0;
    EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    // Two frames of 16-bit mono advance the play cursor by 2 × 2 = 4 bytes.
    EXPECT_EQ(play, 4u);
    // These two frames reach the end of the 8-byte one-shot buffer.
    Pull(2);
    EXPECT_EQ(Status(buffer), 0u);  // a one-shot sound clears its status at the end

    ASSERT_EQ(buffer->SetCurrentPosition(0), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    out = Pull(6);
    // The sixth frame follows the fourth sample, so index 8 (frame 4, left) wraps back to the
    // first sample.
    EXPECT_EQ(out[8], 1000);  // wrapped
    EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    ASSERT_EQ(buffer->Stop(), DS_OK);
    EXPECT_EQ(Status(buffer), 0u);
    // A stopped buffer adds nothing, so the mix is zero.
    EXPECT_EQ(Pull(1)[0], 0);
    EXPECT_EQ(buffer->SetCurrentPosition(9), DSERR_INVALIDPARAM);
    buffer->Release();
}

// A crashed program goes quiet: with the flag up the output is silence and the buffers
// stand still, where their lock may be held for good; without it they play on.
TEST_F(DirectSoundTest, TheSilencedOutputPlaysNothingAndMixesNothing) {
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer({1000, 2000, 3000, 4000});
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The flag is raised while a looping buffer plays; the play position is read while it is still
    // up, then the flag is lowered before checking.
    DirectSoundOutputSilenced().store(true);
    const std::vector<int16_t> silent = Pull(2);
    DWORD play = 0;
    EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    DirectSoundOutputSilenced().store(false);
    EXPECT_EQ(silent, (std::vector<int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(play, 0u);
    // Once the flag is lowered, the buffer plays from where it stood, the first sample, because
    // the silenced pull did not move it.
    EXPECT_EQ(Pull(2), (std::vector<int16_t>{1000, 1000, 2000, 2000}));
    buffer->Release();
}

TEST_F(DirectSoundTest, DuplicatesShareSamplesKeepOwnSettingsAndOutliveTheSource) {
    LPDIRECTSOUNDBUFFER source = MakeBuffer({8000, 8000, 8000, 8000});
    ASSERT_EQ(source->SetVolume(-600), DS_OK);
    LPDIRECTSOUNDBUFFER first = nullptr;
    LPDIRECTSOUNDBUFFER second = nullptr;
    ASSERT_EQ(mDevice->DuplicateSoundBuffer(source, &first), DS_OK);
    ASSERT_EQ(mDevice->DuplicateSoundBuffer(source, &second), DS_OK);
    LONG volume = 0;
    EXPECT_EQ(first->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -600);  // starts with the original's settings
    ASSERT_EQ(first->SetVolume(0), DS_OK);
    ASSERT_EQ(second->SetPan(-10000), DS_OK);
    // The source is released before any play, so the duplicates alone keep the shared samples
    // alive.
    source->Release();

    // The shared samples changed through one duplicate are heard through the other.
    void* data = nullptr;
    DWORD bytes = 0;
    ASSERT_EQ(second->Lock(0, 8, &data, &bytes, nullptr, nullptr, 0), DS_OK);
    // Index 3 is the fourth sample; the lock covers the whole 8-byte buffer.
    static_cast<int16_t*>(data)[3] = 4000;
    ASSERT_EQ(second->Unlock(data, bytes, nullptr, 0), DS_OK);

    ASSERT_EQ(first->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(second->Play(0, 0, 0), DS_OK);
    const std::vector<int16_t> out = Pull(4);
    // first plays at volume 0 (gain 1), and second keeps the source's -600 and is panned hard
    // left. Left is therefore 8000 + 8000 × gain, and right holds only first's 8000.
    const double quieter = AttenuationToGain(-600);
    EXPECT_NEAR(out[0], 8000 + 8000 * quieter, 1);
    EXPECT_EQ(out[1], 8000);  // second is panned hard left
    // Index 6 is the left channel of frame 3, which reads the sample written through second, in
    // both duplicates.
    EXPECT_NEAR(out[6], 4000 + 4000 * quieter, 1);
    // Four frames consumed the whole one-shot buffer, so its status cleared.
    EXPECT_EQ(Status(first), 0u);
    first->Release();
    second->Release();
    // A non-null preset, never dereferenced, shows that the null source makes the call write
    // nullptr.
    LPDIRECTSOUNDBUFFER none = source;
    EXPECT_EQ(mDevice->DuplicateSoundBuffer(nullptr, &none), DSERR_INVALIDPARAM);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DirectSoundTest, PrimaryBufferTakesItsFormatOnlyAtPriorityLevel) {
    DSBUFFERDESC desc = Desc(nullptr, 0, DSBCAPS_PRIMARYBUFFER);
    LPDIRECTSOUNDBUFFER primary = nullptr;
    ASSERT_EQ(mDevice->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    WAVEFORMATEX format = Pcm(2, 44100, 16);
    const HWND window = HandleFromIndex<HWND>(1);
    ASSERT_EQ(mDevice->SetCooperativeLevel(window, DSSCL_NORMAL), DS_OK);
    EXPECT_EQ(primary->SetFormat(&format), DSERR_PRIOLEVELNEEDED);
    ASSERT_EQ(mDevice->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
    EXPECT_EQ(primary->SetFormat(&format), DS_OK);
    DWORD size = 0;
    // A null format with a size pointer reports the bytes needed: 18, the size of WAVEFORMATEX.
    ASSERT_EQ(primary->GetFormat(nullptr, 0, &size), DS_OK);
    EXPECT_EQ(size, 18u);
    WAVEFORMATEX read{};
    ASSERT_EQ(primary->GetFormat(&read, size, nullptr), DS_OK);
    EXPECT_EQ(read.nSamplesPerSec, 44100u);
    // Block align is 2 channels × 2 bytes = 4.
    EXPECT_EQ(read.nBlockAlign, 4);
    void* data = nullptr;
    DWORD bytes = 0;
    // The primary buffer cannot be locked or duplicated.
    EXPECT_EQ(primary->Lock(0, 4, &data, &bytes, nullptr, nullptr, 0), DSERR_INVALIDCALL);
    LPDIRECTSOUNDBUFFER copy = nullptr;
    EXPECT_EQ(mDevice->DuplicateSoundBuffer(primary, &copy), DSERR_INVALIDCALL);
    primary->Release();

    desc.dwBufferBytes = 4;
    EXPECT_EQ(mDevice->CreateSoundBuffer(&desc, &primary, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(mDevice->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DSERR_INVALIDPARAM);
    // 5 is not an accepted cooperative level, and a null window is refused too.
    EXPECT_EQ(mDevice->SetCooperativeLevel(window, 5), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, WaveOutVolumeScalesTheDeviceOutput) {
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer({20000, 20000});
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(Pull(1)[0], 20000);
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
    // Half scale out of 65535 for control 1 on the first mixer device.
    MIXERCONTROLDETAILS_UNSIGNED value{16384};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(details);
    details.dwControlID = 1;
    details.cChannels = 1;
    details.cbDetails = sizeof(value);
    details.paDetails = &value;
    ASSERT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &details, 0), MMSYSERR_NOERROR);
    // 20000 × 16384 / 65535 is about 5000, the output scaled by the control value.
    EXPECT_NEAR(Pull(1)[0], 20000 * 16384 / 65535, 1);
    // The full value is put back before the mixer is closed.
    value.dwValue = 65535;
    EXPECT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &details, 0), MMSYSERR_NOERROR);
    mixerClose(mixer);
    buffer->Release();
}

TEST_F(DirectSoundTest, InjectedFaultsFailTheirOperation) {
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer({0, 0});
    LPDIRECTSOUNDBUFFER copy = nullptr;
    {
        // While the fault object is in scope, the named operation returns the given error and
        // writes no copy.
        ScopedDirectSoundFault fault(DirectSoundFault::DuplicateSoundBuffer, DSERR_ALLOCATED);
        EXPECT_EQ(mDevice->DuplicateSoundBuffer(buffer, &copy), DSERR_ALLOCATED);
        EXPECT_EQ(copy, nullptr);
    }
    {
        ScopedDirectSoundFault fault(DirectSoundFault::Play, DSERR_INVALIDCALL);
        EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_INVALIDCALL);
        // A play that failed leaves the buffer stopped.
        EXPECT_EQ(Status(buffer), 0u);
    }
    buffer->Release();
}

TEST(DirectSoundCreateTest, FailsWithoutAnAudioDevice) {
    const char* previous = getenv("SDL_AUDIODRIVER");
    const std::string driver = previous ? previous : "dummy";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LPDIRECTSOUND device = reinterpret_cast<LPDIRECTSOUND>(&device);
    EXPECT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
    int16_t frames[4];
    // With no device created, pulling frames reports failure.
    EXPECT_FALSE(DirectSoundPullFrames(frames, 2));
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
}

TEST(DirectSoundCreateTest, IsReachedThroughTheDsoundModule) {
    const HMODULE module = LoadLibraryA("dsound.dll");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(module, "DirectSoundCreate"));
    // The module's export resolves to this program's DirectSoundCreate itself.
    ASSERT_EQ(create, &DirectSoundCreate);
    LPDIRECTSOUND device = nullptr;
    ASSERT_EQ(create(nullptr, &device, nullptr), DS_OK);
    // A fresh device starts at a reference count of 1, so AddRef gives 2 and two Releases bring it
    // to 0.
    EXPECT_EQ(device->AddRef(), 2u);
    EXPECT_EQ(device->Release(), 1u);
    EXPECT_EQ(device->Release(), 0u);
    RegisterDirectSoundModule();  // once only: the handle stays valid
    // The export lookup still answers after the module is registered.
    EXPECT_EQ(GetProcAddress(module, "DirectSoundCreate"), ToFarProc(&DirectSoundCreate));
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(DirectSoundCreateTest, RefusesOtherDevicesAndAggregation) {
    LPDIRECTSOUND device = nullptr;
    const GUID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // Only the default device (null GUID) is served; any other GUID finds no driver.
    EXPECT_EQ(DirectSoundCreate(&other, &device, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(DirectSoundCreate(nullptr, &device, &device), DSERR_NOAGGREGATION);
    // A null out pointer is refused; device, untouched by all three calls, stays null.
    EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(device, nullptr);
}

}  // namespace
