// The application object's start-up order, its shutdown (once, and only asked for from
// other threads) and its construction defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "framework/sound/MusicInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/DirectDraw.h"
#include "platform/Files.h"
#include "platform/SystemInfo.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "tests/framework/app/BoxCapture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Orvo;

// Records the steps of Initialize that a game can see, in order.
class StartupRecorder : public OrvoAppBase {
public:
    // The product name becomes the last folder of the default demo path, which the recording test
    // expects as "<data>/DemoFolderTest/StartupRecorderTest/orvoapp.dmo".
    StartupRecorder() { mProductName = "StartupRecorderTest"; }
    using OrvoAppBase::MakeDemoNameAbsolute;
    // The derived body runs before the base destructor, so whatever the test set with
    // DirectDrawSetDesktop is reset before the next test builds its own app.
    ~StartupRecorder() override { win32::DirectDrawResetDesktop(); }

    void OnInitStart() override { mSteps.push_back("OnInitStart"); }
    void LoadSettingsFromRegistry() override { mSteps.push_back("LoadSettingsFromRegistry"); }
    void ReadCommandLine() override {
        mSteps.push_back("ReadCommandLine");
        // The override replaces the base reading, so the flag is set here, as a real reading would
        // leave it.
        mCommandLineParsed = true;
    }
    bool InterceptChangeDirectory(const std::string&) override {
        mSteps.push_back("InterceptChangeDirectory");
        return true;  // the test keeps its working folder
    }
    void OnBeforeWindowCreate() override { mSteps.push_back("OnBeforeWindowCreate"); }
    void CreateMainWindow() override {
        mSteps.push_back("CreateMainWindow");
        // The base call makes the real windows that the order test later finds non-null in
        // mMainWindow and mInvisibleWindow.
        OrvoAppBase::CreateMainWindow();
    }
    void OnBeforeDisplayInit() override { mSteps.push_back("OnBeforeDisplayInit"); }
    void OnAfterDisplayInit() override { mSteps.push_back("OnAfterDisplayInit"); }
    MusicInterface* CreateMusicPlayer(win32::HWND window) override {
        // The label records whether mSoundMgr already exists, so the expected step list proves
        // that the music player is made after the sound manager.
        mSteps.push_back(mSoundMgr != nullptr ? "CreateMusicPlayer after sound" : "CreateMusicPlayer");
        return OrvoAppBase::CreateMusicPlayer(window);
    }
    // "OnInitDone late" would show that mInitialized was set before the hook; the expected plain
    // "OnInitDone" shows the hook runs first.
    void OnInitDone() override { mSteps.push_back(mInitialized ? "OnInitDone late" : "OnInitDone"); }
    void OnShutdownStart() override { mSteps.push_back("OnShutdownStart"); }

    // Filled in call order by the overrides; the tests compare it whole, so a missing, extra or
    // swapped step fails.
    std::vector<std::string> mSteps;
};

// The 1024 x 768, 32-bit desktop is set before the app exists so that the display can start
// windowed, as mWindowedNow then confirms.
TEST(StartupTest, InitializeRunsItsStepsInOrder) {
    win32::DirectDrawSetDesktop(win32::DirectDrawDesktop{1024, 768, win32::DirectDrawRgbFormat(32)});
    StartupRecorder app;
    app.Initialize();
    const std::vector<std::string> want = {
        "OnInitStart",          "LoadSettingsFromRegistry", "ReadCommandLine",     "InterceptChangeDirectory",
        "OnBeforeWindowCreate", "CreateMainWindow",         "OnBeforeDisplayInit", "OnAfterDisplayInit",
        "CreateMusicPlayer after sound", "OnInitDone",
    };
    EXPECT_EQ(app.mSteps, want);
    EXPECT_TRUE(app.mInitialized);
    EXPECT_EQ(app.mPrimaryThreadId, win32::GetCurrentThreadId());
    EXPECT_NE(app.mMainWindow, nullptr);
    EXPECT_NE(app.mInvisibleWindow, nullptr);
    EXPECT_TRUE(app.mWindowedNow);
    EXPECT_NE(app.mSoundMgr, nullptr);  // runs without a device when there is none
    EXPECT_NE(app.mMusicPlayer, nullptr);
    EXPECT_NE(app.mWidgetMgr->mScreenImage, nullptr);
    EXPECT_NE(app.mHandCursor, nullptr);
    EXPECT_NE(app.mGrabCursor, nullptr);
}

// With mIsShutDown already set, Initialize still stores the calling thread but runs no hook, sets
// no mInitialized and makes no window.
TEST(StartupTest, InitializeAfterShutdownOnlyStoresTheThread) {
    StartupRecorder app;
    app.mIsShutDown = true;
    app.Initialize();
    EXPECT_TRUE(app.mSteps.empty());
    EXPECT_EQ(app.mPrimaryThreadId, win32::GetCurrentThreadId());
    EXPECT_FALSE(app.mInitialized);
    EXPECT_EQ(app.mMainWindow, nullptr);
}

// SM_CXSCREEN reads 1024 on this desktop, so the game area is exactly as wide as the screen; that
// alone forces full screen, although a plain start is windowed.
TEST(StartupTest, GameAreaAsLargeAsTheScreenStartsFullScreen) {
    win32::DirectDrawSetDesktop(win32::DirectDrawDesktop{1024, 768, win32::DirectDrawRgbFormat(32)});
    StartupRecorder app;
    app.mWidth = win32::GetSystemMetrics(win32::SM_CXSCREEN);
    app.mHeight = 600;
    app.mFullScreenDepth = 32;
    app.Initialize();
    EXPECT_TRUE(app.mForcedFullScreen);
    EXPECT_FALSE(app.mWindowedWanted);
    EXPECT_FALSE(app.mWindowedNow);
}

// The stored "Is3D" choice: "on" asks for the 3D test, "off" alone does not, and either
// replaces switching on by recommendation with the test.
TEST(StartupTest, TheStoredDirect3DChoiceDecidesTheTest) {
    // Each case gives the stored "Is3D" value, mEnable3DWhenRecommended before Initialize, and the
    // expected mRun3DTest; only stored off without the recommendation runs no test.
    struct Case {
        bool stored;
        bool enableWhenRecommended;
        bool runTest;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    win32::DirectDrawSetDesktop(win32::DirectDrawDesktop{1024, 768, win32::DirectDrawRgbFormat(32)});
    for (const Case& c : cases) {
        StartupRecorder app;
        // Names the registry key that WriteRegistryBool writes and Initialize reads back; every
        // case writes the key again before its Initialize.
        app.mRegistryKey = "Quillmoor\\Stored3D";
        ASSERT_TRUE(app.WriteRegistryBool("Is3D", c.stored));
        app.mEnable3DWhenRecommended = c.enableWhenRecommended;
        app.Initialize();
        EXPECT_EQ(app.mRun3DTest, c.runTest) << c.stored << c.enableWhenRecommended;
        // Every case finds mEnable3DWhenRecommended cleared after Initialize.
        EXPECT_FALSE(app.mEnable3DWhenRecommended) << c.stored << c.enableWhenRecommended;
    }
}

// "-record" as the command line gives it: the default demo name, or the one named.
class RecordingStartup : public StartupRecorder {
public:
    // The company name is the folder that SharedCompanyFolder removes; an empty demo name keeps
    // the constructor's default file name.
    explicit RecordingStartup(const std::string& demoName) : mDemoName(demoName) { mCompanyName = "DemoFolderTest"; }
    void ReadCommandLine() override {
        StartupRecorder::ReadCommandLine();
        // Set as the "-record" switch would set it; a non-empty name then replaces mDemoFileName
        // before start-up makes it absolute.
        mRecordingDemo = true;
        if (!mDemoName.empty()) mDemoFileName = mDemoName;
    }
    std::string mDemoName;
};

// Removes the company folder of the shared data folder, also when a test fails.
struct SharedCompanyFolder {
    // Removes the whole company folder from its destructor, so a failed assertion cannot leave the
    // folder for the next run.
    ~SharedCompanyFolder() { RemoveFolderTree(std::string(std::getenv("XDG_DATA_HOME")) + "/DemoFolderTest"); }
};

// A recording on a fresh home, whose shared data folder nothing made before, is saved
// into it at the end of the session.
TEST(StartupTest, ARecordingWithTheDefaultNameIsSavedIntoAFreshDataFolder) {
    win32::DirectDrawSetDesktop(win32::DirectDrawDesktop{1024, 768, win32::DirectDrawRgbFormat(32)});
    SharedCompanyFolder cleanup;
    // The default "orvoapp.dmo" must end up under the data home, then the company name, then the
    // product name.
    const std::string demoFile =
        std::string(std::getenv("XDG_DATA_HOME")) + "/DemoFolderTest/StartupRecorderTest/orvoapp.dmo";
    BoxCapture boxes;
    {
        // The inner scope ends the session at its closing brace, where the demo is written, before
        // the file is read.
        RecordingStartup app("");
        app.Initialize();
        EXPECT_EQ(win32::ToNativePath(app.mDemoFileName), demoFile);
    }
    EXPECT_TRUE(boxes.mBoxes.empty()) << boxes.mBoxes.front();
    // The saved file must begin with the fixed four-byte header that this line compares.
    EXPECT_EQ(ReadWholeFile(demoFile).substr(0, 4), "\x78\xEF\xBE\x42");
}

// A demo file that cannot be written is told at the start, in one separator style.
TEST(StartupTest, ARecordingThatCannotBeSavedIsToldAtTheStart) {
    win32::DirectDrawSetDesktop(win32::DirectDrawDesktop{1024, 768, win32::DirectDrawRgbFormat(32)});
    TempDir dir;
    const std::string plainFile = dir.Write("plain", "x");
    BoxCapture boxes;
    {
        // The folder part is a plain file, so nothing can be written there; the name mixes a
        // backslash into a slash path.
        RecordingStartup app(plainFile + "\\session.dmo");
        app.Initialize();
        // Clearing the flag keeps the session end from saving the demo, so the one box counted is
        // the one raised at start-up.
        app.mRecordingDemo = false;
    }
    ASSERT_EQ(boxes.mBoxes.size(), 1u);
    // The backslash of the given name is shown as a slash, so the message uses a single separator
    // style.
    EXPECT_NE(boxes.mBoxes[0].find("|Demo file cannot be written: " + plainFile + "/session.dmo"), std::string::npos)
        << boxes.mBoxes[0];
}

// The second call adds no step, so the shutdown body, with its OnShutdownStart hook, runs only
// once; it also sets mExitNestedLoop.
TEST(ShutdownTest, RunsItsBodyOnce) {
    StartupRecorder app;
    app.mPrimaryThreadId = win32::GetCurrentThreadId();
    app.PerformShutdown();
    app.PerformShutdown();
    EXPECT_EQ(app.mSteps, std::vector<std::string>{"OnShutdownStart"});
    EXPECT_TRUE(app.mIsShutDown);
    EXPECT_TRUE(app.mExitNestedLoop);
}

// Called from a thread other than mPrimaryThreadId, PerformShutdown only sets mShutdownRequested
// and runs no hook.
TEST(ShutdownTest, AnotherThreadOnlyAsksTheLoop) {
    StartupRecorder app;
    app.mPrimaryThreadId = win32::GetCurrentThreadId();
    std::thread other([&app] { app.PerformShutdown(); });
    other.join();
    EXPECT_TRUE(app.mShutdownRequested);
    EXPECT_FALSE(app.mIsShutDown);
    EXPECT_TRUE(app.mSteps.empty());

    app.ProcessFrameTiming(false);  // the next timing step carries it out
    EXPECT_TRUE(app.mIsShutDown);
    EXPECT_EQ(app.mSteps, std::vector<std::string>{"OnShutdownStart"});
}

// Construction registers the object as gAppBase and fills the default strings and demo name; the
// saturate table clamps, 100 staying 100 and 300 becoming 255, and mPrimaryThreadId stays 0 until
// Initialize.
TEST(ConstructionTest, FillsTheDefaults) {
    OrvoAppBase app;
    EXPECT_EQ(gAppBase, &app);
    EXPECT_NE(app.mWidgetMgr, nullptr);
    EXPECT_EQ(app.GetStringProperty("DIALOG_BUTTON_OK", ""), "OK");
    EXPECT_EQ(app.GetStringProperty("UP_TO_DATE_TITLE", ""), "Up to Date");
    EXPECT_EQ(app.mDemoFileName, "orvoapp.dmo");
    EXPECT_FALSE(app.mChangeDirTo.empty());
    EXPECT_EQ(app.mSaturateTable[100], 100);
    EXPECT_EQ(app.mSaturateTable[300], 255);
    EXPECT_EQ(app.mPrimaryThreadId, 0u);
}

// A name with a drive, a backslash or a leading slash is kept; only a bare name gets the folder
// put in front, so "demo.dmo" becomes "shared\demo.dmo".
TEST(ConstructionTest, DemoNamesAreAbsoluteWithADriveARootOrASlash) {
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {
        {"c:\\demo.dmo", "c:\\demo.dmo"},
        {"ab\\demo.dmo", "ab\\demo.dmo"},
        {"/tmp/demo.dmo", "/tmp/demo.dmo"},
        {"demo.dmo", "shared\\demo.dmo"},
    };
    for (const Case& c : cases) EXPECT_EQ(StartupRecorder::MakeDemoNameAbsolute(c.name, "shared\\"), c.want) << c.name;
}

// The second launch must not start the body again; after the wait, progress is 2 of 4 tasks, 0.5,
// and TryRunUpdate on a finished thread makes it read 1.0.
TEST(LoadingThreadTest, RunsTheBodyOnceAndReportsProgress) {
    struct Loader : OrvoAppBase {
        void LoadingThreadBody() override {
            mLoadingTaskCount = 4;
            mLoadingTasksDone = 2;
            ++mBodies;
        }
        std::atomic<int> mBodies{0};
    } app;
    EXPECT_EQ(app.GetLoadingProgress(), 0.0);
    app.AwaitLoadingThread();  // nothing started: returns at once
    app.LaunchLoadingThread();
    app.LaunchLoadingThread();
    app.AwaitLoadingThread();
    EXPECT_EQ(app.mBodies, 1);
    EXPECT_TRUE(app.mLoadingThreadDone);
    EXPECT_EQ(app.GetLoadingProgress(), 0.5);
    app.TryRunUpdate();
    EXPECT_EQ(app.GetLoadingProgress(), 1.0);
}

}  // namespace
