// Registry access of the application object and the saved settings.
#include <gtest/gtest.h>

#include "framework/app/OrvoAppBase.h"
#include "platform/Registry.h"

using namespace Orvo;

namespace {

// Settings written by one object must be read back by a fresh object that uses the same key, as a
// restart would do.
TEST(OrvoAppBaseRegistryTest, SettingsSurviveARestart) {
    {
        OrvoAppBase first;
        first.mRegistryKey = "Quillmoor\\Restart\\";  // a trailing slash names the same key
        // Read back as 0.28: the volume is kept in hundredths and rounded down, and 0.29 times 100
        // as a double is just under 29.
        first.mMusicVolume = 0.29;
        first.mSfxVolume = 0.85;
        first.mWindowedWanted = false;
        first.mPreferredX = 100;
        first.mPreferredY = -7;
        first.mCustomCursors = true;
        first.mWaitForVSync = true;
        // The saved mute count is the total less the automatic mutes, so 2 minus 1 reads back as
        // 1.
        first.mMuteCount = 2;
        first.mAutoMuteCount = 1;
        first.SaveSettingsToRegistry();
    }
    OrvoAppBase second;
    second.mRegistryKey = "Quillmoor\\Restart";
    second.LoadSettingsFromRegistry();
    EXPECT_TRUE(second.mSettingsRead);
    EXPECT_DOUBLE_EQ(second.mMusicVolume, 0.28) << "0.29 is stored as 28";
    EXPECT_DOUBLE_EQ(second.mSfxVolume, 0.85);
    EXPECT_FALSE(second.mWindowedWanted);
    EXPECT_EQ(second.mPreferredX, 100);
    EXPECT_EQ(second.mPreferredY, -7);
    EXPECT_TRUE(second.mCustomCursors);
    EXPECT_TRUE(second.mWaitForVSync);
    EXPECT_EQ(second.mMuteCount, 1);
    // The first object saved its settings before it went away, so its shutdown counts as graceful.
    EXPECT_TRUE(second.mLastShutdownWasGraceful);

    // Loading the settings writes InProgress as 1. Saving them puts it back to 0, as the later
    // loop test checks.
    int inProgress = 0;
    ASSERT_TRUE(second.ReadRegistryInt("InProgress", &inProgress));
    EXPECT_EQ(inProgress, 1) << "set while the program runs";

    // The InProgress value of 1 left by the second load is what marks the earlier run as not
    // graceful.
    OrvoAppBase third;  // the second run never saved: it did not end normally
    third.mRegistryKey = "Quillmoor\\Restart";
    third.LoadSettingsFromRegistry();
    EXPECT_FALSE(third.mLastShutdownWasGraceful);
}

TEST(OrvoAppBaseRegistryTest, AutomaticMutesAreNotSaved) {
    OrvoAppBase app;
    app.mRegistryKey = "Quillmoor\\Mutes";
    app.mMuteCount = 1;
    app.mAutoMuteCount = 1;
    app.SaveSettingsToRegistry();
    int muted = -1;
    ASSERT_TRUE(app.ReadRegistryInt("Muted", &muted));
    // One mute that is entirely automatic is stored as 0.
    EXPECT_EQ(muted, 0);
}

TEST(OrvoAppBaseRegistryTest, TypedReadsFailOnOtherTypesAndKeepTheOutput) {
    OrvoAppBase app;
    app.mRegistryKey = "Quillmoor\\Types";
    ASSERT_TRUE(app.WriteRegistryString("Name", "Quill"));
    ASSERT_TRUE(app.WriteRegistryInt("Count", -5));
    const uint8_t blob[3] = {1, 2, 3};
    ASSERT_TRUE(app.WriteRegistryBinary("Blob", blob, 3));

    // Every failed typed read, whether the value is missing or of another type, leaves the output
    // exactly as it was.
    int number = 42;
    EXPECT_FALSE(app.ReadRegistryInt("Name", &number));
    EXPECT_EQ(number, 42);
    bool flag = true;
    EXPECT_FALSE(app.ReadRegistryBool("Missing", &flag));
    EXPECT_TRUE(flag);
    std::string text = "unchanged";
    EXPECT_FALSE(app.ReadRegistryString("Count", &text));
    EXPECT_EQ(text, "unchanged");

    ASSERT_TRUE(app.ReadRegistryString("Name", &text));
    EXPECT_EQ(text, "Quill");
    ASSERT_TRUE(app.ReadRegistryInt("Count", &number));
    EXPECT_EQ(number, -5);
    uint8_t read[8] = {};
    // The length goes in as the buffer's capacity and comes out as the stored size. Two bytes
    // cannot hold the three stored, so the read fails.
    int length = 2;
    EXPECT_FALSE(app.ReadRegistryBinary("Blob", read, &length)) << "buffer too small";
    length = 8;
    ASSERT_TRUE(app.ReadRegistryBinary("Blob", read, &length));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(read[2], 3);

    uint32_t type = 0;
    uint8_t raw[16] = {};
    uint32_t rawLength = sizeof(raw);
    ASSERT_TRUE(app.ReadRegistryValue("Name", &type, raw, &rawLength));
    EXPECT_EQ(type, win32::REG_SZ);
    EXPECT_EQ(rawLength, 5u) << "strings are stored without a terminating zero";
}

// A backslash in a value name puts the value in a subkey of the application key.
TEST(OrvoAppBaseRegistryTest, SubkeysInValueNamesEnumerationAndErasing) {
    OrvoAppBase app;
    app.mRegistryKey = "Quillmoor\\Keys";
    ASSERT_TRUE(app.WriteRegistryString("Test3D\\RuntimeError", "none"));
    ASSERT_TRUE(app.WriteRegistryInt("Other\\Value", 1));
    std::vector<std::string> keys = {"stale"};
    // The listing replaces the vector's contents ("stale" is gone) and comes back as Other,
    // Test3D, although Test3D was written first.
    ASSERT_TRUE(app.GetRegistrySubKeys("", &keys));
    EXPECT_EQ(keys, (std::vector<std::string>{"Other", "Test3D"}));

    std::string text;
    ASSERT_TRUE(app.ReadRegistryString("Test3D\\RuntimeError", &text));
    EXPECT_EQ(text, "none");
    // A name without a subkey is looked up only in the application key itself.
    EXPECT_FALSE(app.ReadRegistryString("RuntimeError", &text)) << "not in the application key itself";

    app.EraseRegistryValue("Test3D\\RuntimeError");
    EXPECT_FALSE(app.ReadRegistryString("Test3D\\RuntimeError", &text));
    EXPECT_TRUE(app.EraseRegistryKey("Test3D"));
    // Listing a key that was erased fails and leaves the vector empty.
    EXPECT_FALSE(app.GetRegistrySubKeys("Test3D", &keys));
    EXPECT_TRUE(keys.empty());
}

// In screen-saver mode, loading the settings writes no InProgress value at all.
TEST(OrvoAppBaseRegistryTest, ScreenSaverModeLeavesInProgressUnset) {
    OrvoAppBase app;
    app.mRegistryKey = "Quillmoor\\Saver";
    app.mScreenSaverMode = true;
    app.LoadSettingsFromRegistry();
    int value = 0;
    EXPECT_FALSE(app.ReadRegistryInt("InProgress", &value));
}

// With mRegistryKey empty, every registry call fails. Loading still marks the settings as read and
// keeps the defaults, such as the music volume of 0.85.
TEST(OrvoAppBaseRegistryTest, WithoutAKeyNothingIsTouched) {
    OrvoAppBase app;
    EXPECT_FALSE(app.WriteRegistryInt("A", 1));
    int value = 0;
    EXPECT_FALSE(app.ReadRegistryInt("A", &value));
    std::vector<std::string> keys;
    EXPECT_FALSE(app.GetRegistrySubKeys("", &keys));
    EXPECT_FALSE(app.EraseRegistryKey("A"));
    app.SaveSettingsToRegistry();
    app.LoadSettingsFromRegistry();
    EXPECT_TRUE(app.mSettingsRead);
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.85);
}

// At load, a RegistryKey string property replaces mRegistryKey, and InProgress is then written
// under the new key.
TEST(OrvoAppBaseRegistryTest, StringPropertyChoosesTheKey) {
    OrvoAppBase app;
    app.mRegistryKey = "Quillmoor\\Default";
    app.SetStringProperty("RegistryKey", L"Quillmoor\\FromProperties");
    app.LoadSettingsFromRegistry();
    EXPECT_EQ(app.mRegistryKey, "Quillmoor\\FromProperties");
    int value = 0;
    EXPECT_TRUE(app.ReadRegistryInt("InProgress", &value));
}

// During demo playback with a close requested, a write reports success but stores nothing. Reads
// fail both during playback and after it ends.
TEST(OrvoAppBaseRegistryTest, PlaybackAfterCloseReportsSuccessAndWritesNothing) {
    OrvoAppBase app;
    app.mRegistryKey = "Quillmoor\\Closed";
    app.mPlayingDemo = true;
    app.mCloseRequested = true;
    EXPECT_TRUE(app.WriteRegistryInt("MusicVolume", 10));
    int value = 0;
    EXPECT_FALSE(app.ReadRegistryInt("MusicVolume", &value));
    app.mPlayingDemo = false;
    EXPECT_FALSE(app.ReadRegistryInt("MusicVolume", &value)) << "nothing reached the registry";
}

// A key path whose ".." parts climb above the starting key is refused, so the write fails.
TEST(OrvoAppBaseRegistryTest, KeyPathsThatClimbOutAreRefused) {
    OrvoAppBase app;
    app.mRegistryKey = "Quillmoor\\..\\..\\Elsewhere";
    EXPECT_FALSE(app.WriteRegistryInt("A", 1));
}

}  // namespace
