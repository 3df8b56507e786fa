// D3DTesterTest.cpp - the self-test's verdicts: video memory, card lists, texture formats,
// the registry record and its cache rules, demo playback, and the five rendering tests
// on a painting fake device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "D3DTestHost.h"
#include "PaintingD3DDevice.h"
#include "framework/display/D3DTester.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

#include <unistd.h>
#include <utime.h>

#include <climits>

namespace {

using namespace displaytest;
using namespace Orvo;

// The card lists are read from the working directory: this moves into a folder for a scope.
class InFolder {
public:
    // Records the working directory only when getcwd succeeds; a failed chdir is a non-fatal
    // expectation, so the test goes on in whatever folder it was in.
    explicit InFolder(const std::string& path) {
        char old[PATH_MAX] = {};
        if (getcwd(old, sizeof(old)) != nullptr) mOld = old;
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    // Goes back only when a starting folder was recorded; with mOld empty the folder stays as it
    // is.
    ~InFolder() {
        if (!mOld.empty()) {
            EXPECT_EQ(chdir(mOld.c_str()), 0);
        }
    }

private:
    std::string mOld;
};

// A tester on a painting device, a DirectDraw object with chosen memory and adapter, and
// a registry key of the test's own.
struct TesterRig {
    // Members are built in declaration order, so device exists before direct3D takes its address,
    // and direct3D exists before dd takes its; the host, built first, is the current display host
    // for the rig's whole life.
    D3DTestHost host;
    PaintingD3DDevice device;
    FakeDirect3D direct3D{&device};
    FakeDirectDraw7 dd{&direct3D};

    // Deletes SOFTWARE\OrvoTests\<key>\Test3D first, the path StoredFailureReason reads, so every
    // rig starts with no stored verdict.
    explicit TesterRig(const std::string& key) {
        direct3D.targetOut = &device.target;
        host.registryKey = "OrvoTests\\" + key + "\\";
        win32::RegDeleteKeyA(win32::HKEY_CURRENT_USER, ("SOFTWARE\\OrvoTests\\" + key + "\\Test3D").c_str());
        // The default adapter with guid byte 0x11; the cache test's threshold case keeps this
        // byte, so there only the thresholds differ.
        Describe("Radeon 9800", 0x11);
        // An 800 x 600 desktop at 16 bits, the size the video memory cases compute with.
        DirectDrawSetDesktop(DirectDrawDesktop{800, 600, DirectDrawRgbFormat(16)});
    }
    ~TesterRig() { DirectDrawResetDesktop(); }

    // Zeroes the whole identifier first, so no description or driver from an earlier call lingers;
    // snprintf cuts a long description to the buffer and always ends it.
    void Describe(const char* description, uint8_t guidByte) {
        dd.adapter = DDDEVICEIDENTIFIER2{};
        std::snprintf(dd.adapter.szDescription, sizeof(dd.adapter.szDescription), "%s", description);
        // Only Data1 is set; changing this byte is what makes the adapter count as another one.
        dd.adapter.guidDeviceIdentifier.Data1 = guidByte;
    }

    // One start: a fresh tester with the application's default thresholds.
    std::unique_ptr<D3DTester> Run(int minMB = 6, int recMB = 14) {
        // A fresh tester per call, so no object state carries over between runs; only the registry
        // record does.
        auto tester = std::make_unique<D3DTester>();
        tester->SetVidMemoryThresholds(minMB, recMB);
        // Cleared before each run, so Draws and Named counts cover this run only.
        device.recorder.calls.clear();
        tester->RunTest(nullptr, &dd);
        return tester;
    }
    size_t Draws() const { return device.recorder.Named("DrawPrimitive").size(); }
};

// A healthy device: no failure or warning, recommended, new results, and every DirectX object
// released afterwards.
TEST(D3DTesterTest, HealthyDevicePassesAllFiveTests) {
    TesterRig rig("healthy");
    const auto tester = rig.Run();
    EXPECT_EQ(tester->mFailureReason, "");
    EXPECT_EQ(tester->mWarning, "");
    EXPECT_TRUE(tester->IsRecommended());
    EXPECT_TRUE(tester->HasNewResults());
    EXPECT_EQ(rig.Draws(), 9u);  // two quads for each blend test, one for the stripes
    // The last read-back holds the stripes: black, white, black from the left.
    EXPECT_EQ(tester->mTestImage.GetBits()[0] & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(tester->mTestImage.GetBits()[1] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(tester->mDD, nullptr);  // every object was released
    EXPECT_EQ(tester->mD3DDevice, nullptr);
}

// With blending ignored, the first test fails, the run stops after its two quads, and the
// read-back's first pixel holds pure red.
TEST(D3DTesterTest, DeviceThatIgnoresBlendingFailsTheFirstTest) {
    TesterRig rig("noblend");
    rig.device.honourBlending = false;
    const auto tester = rig.Run();
    EXPECT_EQ(tester->mFailureReason, "Alpha blend Not Supported");
    EXPECT_EQ(rig.Draws(), 2u);  // no further test ran
    EXPECT_EQ(tester->mTestImage.GetBits()[0] & 0xFFFFFF, 0xFF0000u);
}

// A stored passing verdict is reused until the thresholds, the adapter or the record's version
// change.
TEST(D3DTesterTest, CachedVerdictSkipsRenderingUntilSomethingChanges) {
    TesterRig rig("cache");
    EXPECT_TRUE(rig.Run()->HasNewResults());
    // Same adapter and thresholds: nothing drawn, the stored texts, not new.
    const auto again = rig.Run();
    // Nothing is drawn on the second run, because the verdict comes from the record the first run
    // wrote.
    EXPECT_EQ(rig.Draws(), 0u);
    EXPECT_FALSE(again->HasNewResults());
    EXPECT_TRUE(again->IsRecommended());
    struct Case {
        const char* what;
        int minMB, recMB;
        uint8_t guidByte;
    } changes[] = {{"threshold", 6, 20, 0x11}, {"adapter", 6, 14, 0x22}};
    // Each case differs from the record the run before it left: the threshold case moves the
    // recommended size from 14 to 20, and the adapter case moves the guid byte from 0x11 to 0x22
    // and the size back to 14.
    for (const Case& c : changes) {
        rig.Describe("Radeon 9800", c.guidByte);
        const auto changed = rig.Run(c.minMB, c.recMB);
        EXPECT_EQ(rig.Draws(), 9u) << c.what;
        EXPECT_TRUE(changed->HasNewResults()) << c.what;
    }
    // A record of another version is not used.
    win32::HKEY key = nullptr;
    // The runs above wrote this key; ASSERT stops the test if it is missing, because the rest
    // writes into it.
    ASSERT_EQ(win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, "SOFTWARE\\OrvoTests\\cache\\Test3D", 0,
                                   win32::KEY_ALL_ACCESS, &key),
              win32::ERROR_SUCCESS);
    const win32::DWORD version = 1;
    // Overwrites the record's Version with 1, as a four-byte REG_DWORD.
    win32::RegSetValueExA(key, "Version", 0, win32::REG_DWORD, reinterpret_cast<const win32::BYTE*>(&version), 4);
    win32::RegCloseKey(key);
    // The adapter (guid 0x22 is still described) and the thresholds are those of the last run, so
    // only the version differs.
    EXPECT_TRUE(rig.Run(6, 14)->HasNewResults());
    EXPECT_EQ(rig.Draws(), 9u);
}

TEST(D3DTesterTest, StoredFailureIsTestedAgainButIsNotNew) {
    TesterRig rig("retest");
    rig.device.honourBlending = false;
    // The first run fails and stores that failure.
    EXPECT_EQ(rig.Run()->mFailureReason, "Alpha blend Not Supported");
    rig.device.honourBlending = true;
    const auto tester = rig.Run();
    // All nine draws: a stored failure leads to a full retest.
    EXPECT_EQ(rig.Draws(), 9u);
    EXPECT_EQ(tester->mFailureReason, "");
    // The device passes now, yet HasNewResults is false.
    EXPECT_FALSE(tester->HasNewResults());
}

// Video memory is judged before any Direct3D object is made: too little fails, a little warns, and
// a read error warns with its text.
TEST(D3DTesterTest, VideoMemoryDecidesFirst) {
    struct Case {
        const char* what;
        win32::DWORD videoMemory;
        win32::HRESULT result;
        const char* failure;
        const char* warning;
    } cases[] = {
        // (2 x 800 x 600 + 4 MB) >> 20 = 4, below the minimum of 6.
        {"4 MB", 4u << 20, DD_OK, "Not enough video memory.", ""},
        {"8 MB", 8u << 20, DD_OK, "", "Low video memory."},
        // Near 4 GB the sum does not wrap to a small number.
        {"almost 4 GB", 0xFFFFFFFFu, DD_OK, "", ""},
        {"unreadable", 0, DDERR_GENERIC, "", "GetAvailableVidMem failed: DSERR_GENERIC"},
    };
    for (const Case& c : cases) {
        // Each case gets a key from the name's first letter (memory4, memory8, memorya, memoryu),
        // so no case reuses another's record.
        TesterRig rig(std::string("memory") + c.what[0]);
        rig.dd.videoMemory = c.videoMemory;
        rig.dd.vidMemResult = c.result;
        const auto tester = rig.Run();
        EXPECT_EQ(tester->mFailureReason, c.failure) << c.what;
        EXPECT_EQ(tester->mWarning, c.warning) << c.what;
        // Passing cases stop here; only the failing ones are checked for having drawn and made
        // nothing.
        if (std::string(c.failure).empty()) continue;
        EXPECT_EQ(rig.Draws(), 0u) << c.what;
        EXPECT_EQ(rig.dd.surfacesMade, 0) << c.what;  // no Direct3D object was made
    }
}

TEST(D3DTesterTest, CardListsAndVendorsDecideSupportedCards) {
    TempDir dir;
    struct Case {
        const char* what;
        const char* refused;   // "vhwb.dat" content, null for no file
        const char* accepted;  // "vhw.dat" content, null for no file
        const char* description;
        bool want;
    } cases[] = {
        {"refused list", "  rage  \n", nullptr, "ATI Rage 128 Pro", false},
        {"not on the accepted list", nullptr, "voodoo\n", "nVidia GeForce", false},
        {"on the accepted list", nullptr, "\n\ngeforce\n", "nVidia GeForce", true},
        {"known vendor", nullptr, nullptr, "ATI RAGE 128", true},
        {"ati needs its blank", nullptr, nullptr, "Matisse Graphics", false},
        {"unknown vendor", nullptr, nullptr, "Acme Frame Buffer", false},
    };
    // InFolder is made after TempDir, so it is destroyed first and steps back out before the
    // folder goes.
    InFolder inside(dir.Path());
    for (const Case& c : cases) {
        // Both lists are removed before each case, so a file written for one case is not seen in
        // the next.
        std::remove("vhwb.dat");
        std::remove("vhw.dat");
        if (c.refused != nullptr) dir.Write("vhwb.dat", c.refused);
        if (c.accepted != nullptr) dir.Write("vhw.dat", c.accepted);
        D3DTester tester;
        EXPECT_EQ(tester.IsSupportedCard(c.description), c.want) << c.what;
        // From here on the driver counts as written in 2002.
        tester.mDriverYear = 2002;
        // A driver written in 2002 or later is supported whoever made the card.
        if (c.refused == nullptr && c.accepted == nullptr) {
            EXPECT_TRUE(tester.IsSupportedCard(c.description)) << c.what;
        }
    }
}

// An unsupported card gives a warning naming its description, and all nine draws still happen.
TEST(D3DTesterTest, UnsupportedCardOnlyWarnsAndTheTestsStillRun) {
    TempDir dir;
    // Written through the TempDir's own path, before the working directory changes.
    dir.Write("vhwb.dat", "rage\n");
    InFolder inside(dir.Path());
    TesterRig rig("rage");
    // A guid byte of its own, unlike the default 0x11.
    rig.Describe("ATI Rage 128 Pro", 0x33);
    const auto tester = rig.Run();
    EXPECT_EQ(tester->mFailureReason, "");
    EXPECT_EQ(tester->mWarning, "Unsupported video card: ATI Rage 128 Pro");
    EXPECT_EQ(rig.Draws(), 9u);
}

TEST(D3DTesterTest, DriverYearIsTheDriverFilesWithBareNamesInTheSystemDirectory) {
    TempDir dir;
    // Write returns the file's full path, which serves as the driver name and which utime dates
    // below.
    const std::string old = dir.Write("old_driver.so", "x");
    utimbuf when{};
    when.actime = when.modtime = 991396800;  // 2001-06-01 12:00 UTC
    ASSERT_EQ(utime(old.c_str(), &when), 0);
    struct Case {
        std::string driver;
        bool dated;
        int year;  // when dated and not 0: the exact year
    } cases[] = {
        {old, true, 2001},
        {"libc.so.6", true, 0},  // bare: found in the system directory
        {"no_such_driver.so", false, 0},
        {dir.Path() + "/missing.so", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        // Every case uses the same key; the rig deletes its record, so each case is tested afresh.
        TesterRig rig("driver");
        // The driver name goes into szDriver, cut to the buffer by snprintf; the empty name is a
        // case of its own.
        std::snprintf(rig.dd.adapter.szDriver, sizeof(rig.dd.adapter.szDriver), "%s", c.driver.c_str());
        const auto tester = rig.Run();
        // Undated drivers give year 0 and the dated file gives its exact year; the system library
        // is held only to a lower bound, since its date is the machine's.
        if (!c.dated) {
            EXPECT_EQ(tester->mDriverYear, 0) << c.driver;
        } else if (c.year != 0) {
            EXPECT_EQ(tester->mDriverYear, c.year) << c.driver;
        } else {
            EXPECT_GE(tester->mDriverYear, 1990) << c.driver;
        }
    }
}

TEST(D3DTesterTest, TextureFormatsChooseTheTestTextures) {
    struct Case {
        std::vector<PixelFormat> formats;
        const char* failure;
        const char* warning;
    } cases[] = {
        {{PIXELFORMAT_R5G6B5}, "A4R4G4B4 and A8R8G8B8 texture formats not supported.",
         "A8R8G8B8 texture format not supported."},
    };
    for (const Case& c : cases) {
        TesterRig rig("formats");
        // The list the fake device reports when its texture formats are enumerated: only R5G6B5,
        // so the failure names both missing formats.
        rig.device.recorder.formats = c.formats;
        const auto tester = rig.Run();
        EXPECT_EQ(tester->mFailureReason, c.failure);
        EXPECT_EQ(tester->mWarning, c.warning);
    }
    // Sets the global to true when the cases are done, so the tests after this one start with it
    // true.
    gTestTexturesA8R8G8B8 = true;
}

TEST(D3DTesterTest, FailedDirectXCallEndsAsItsText) {
    TesterRig rig("dxfail");
    // Makes Clear return DDERR_SURFACELOST; the failure then reads DXError, the call's name and
    // the error's text.
    rig.device.recorder.failures["Clear"] = DDERR_SURFACELOST;
    const auto tester = rig.Run();
    EXPECT_EQ(tester->mFailureReason, "DXError - Clear: DDERR_SURFACELOST");
}

// Reads the FailureReason value stored under a test key, or a marker text when the record or the
// value is missing.
std::string StoredFailureReason(const std::string& key) {
    win32::HKEY handle = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, ("SOFTWARE\\OrvoTests\\" + key + "\\Test3D").c_str(), 0,
                             win32::KEY_ALL_ACCESS, &handle) != win32::ERROR_SUCCESS) {
        return "(no record)";
    }
    char text[256] = {};
    win32::DWORD type = 0;
    // One byte less than the zeroed buffer, so a value that fills it still ends in a zero.
    win32::DWORD size = sizeof(text) - 1;
    const bool read = win32::RegQueryValueExA(handle, "FailureReason", nullptr, &type,
                                              reinterpret_cast<win32::BYTE*>(text), &size) == win32::ERROR_SUCCESS;
    win32::RegCloseKey(handle);
    return read ? std::string(text) : "(no value)";
}

// A device that does not rasterize in hardware (a software GL renderer) fails before any
// rendering test, and the stored reason says why; a card passes.
TEST(D3DTesterTest, SoftwareRasterizerFailsWithItsReasonStored) {
    struct Case {
        const char* what;
        win32::DWORD devCaps;
        win32::HRESULT capsResult;
        const char* failure;
        size_t draws;
    } cases[] = {
        {"software", 0, DD_OK, "Not hardware accelerated: opengl: llvmpipe (LLVM 15.0.6, 256 bits)", 0},
        {"unreadable caps", D3DDEVCAPS_HWRASTERIZATION, DDERR_GENERIC, "DXError - GetCaps: DSERR_GENERIC", 0},
        {"hardware", D3DDEVCAPS_HWRASTERIZATION, DD_OK, "", 9},
    };
    // All cases share the key "software" and each rig deletes the record first, so the stored
    // reason read below is always this run's.
    for (const Case& c : cases) {
        TesterRig rig("software");
        // The description is the text that the software-rasterizer failure quotes.
        rig.Describe("opengl: llvmpipe (LLVM 15.0.6, 256 bits)", 0x44);
        // Without D3DDEVCAPS_HWRASTERIZATION the device counts as a software rasterizer.
        rig.device.recorder.caps.dwDevCaps = c.devCaps;
        // GetCaps is made to fail only in the unreadable case.
        if (c.capsResult != DD_OK) rig.device.recorder.failures["GetCaps"] = c.capsResult;
        const auto tester = rig.Run();
        EXPECT_EQ(tester->mFailureReason, c.failure) << c.what;
        EXPECT_EQ(StoredFailureReason("software"), c.failure) << c.what;
        // IsSupported holds exactly when no failure reason was set.
        EXPECT_EQ(tester->IsSupported(), std::string(c.failure).empty()) << c.what;
        EXPECT_EQ(rig.Draws(), c.draws) << c.what;
        // Texture formats are enumerated once when the rendering tests run, and not at all when
        // the run stops at the caps.
        EXPECT_EQ(rig.device.recorder.Named("EnumTextureFormats").size(), c.draws == 0 ? 0u : 1u) << c.what;
    }
}

TEST(D3DTesterTest, DemoPlaybackTouchesNoHardware) {
    TesterRig rig("demo");
    // Makes the host report a replay through IsReplaying.
    rig.host.playingDemo = true;
    const auto tester = rig.Run();
    EXPECT_EQ(rig.dd.surfacesMade, 0);
    EXPECT_TRUE(rig.device.recorder.calls.empty());
    EXPECT_TRUE(tester->IsRecommended());
}

TEST(D3DTesterTest, ReadBackPlacesChannelBitsAndChecksColours) {
    EXPECT_EQ(HighestBitIndex(0xF800), 15);
    EXPECT_EQ(HighestBitIndex(1), 0);
    // Zero gives 0, the same as 1.
    EXPECT_EQ(HighestBitIndex(0), 0);
    D3DTestImage image(2, 1);
    uint16_t pixels[2] = {0xF800, 0x001F};
    DDSURFACEDESC2 desc{};
    desc.lpSurface = pixels;
    // A pitch of 4 bytes: two 16-bit pixels in the row.
    desc.lPitch = 4;
    desc.ddpfPixelFormat = DirectDrawRgbFormat(16);
    CopySurface16ToImage(&image, desc);
    EXPECT_EQ(image.GetBits()[0], 0xFFF80000u);  // 31 of 5 bits reads as 248
    EXPECT_EQ(image.GetBits()[1], 0xFF0000F8u);
    EXPECT_EQ(ColorDistance(0x7B007B, 0x7F007F), 32);  // 4 levels off in red and blue: no error
    // Only the alpha bytes differ, and the distance counts colour alone.
    EXPECT_EQ(ColorDistance(0xFF102030, 0x00102030), 0);
    D3DTestImage area(3, 3);
    area.FillRect(0, 0, 3, 3, 0xFF7F007F);
    // Index 4 is the middle of the 3 x 3 area.
    area.GetBits()[4] = 0xFF7E007F;  // off by one: not wrong, but not uniform
    // Starts at -1 to show that CheckColor writes the count.
    int count = -1;
    EXPECT_FALSE(area.CheckColor(0x7F007F, count, 3, 3));
    EXPECT_EQ(count, 0);
    // Red checked against the purple 1 x 1 corner returns true with a count of 1.
    EXPECT_TRUE(area.CheckColor(0xFF0000, count, 1, 1));
    EXPECT_EQ(count, 1);
}

}  // namespace
