// The developer keys: which are consumed and what each does, Control+Alt+D as the switch,
// slow motion and single steps on a fake clock, the FPS overlay key, and the exact text
// of the video statistics box.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include <string>
#include <vector>

#include "framework/app/ModVal.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/app/Profiler.h"
#include "framework/core/Common.h"
#include "framework/display/TexturePieceGrid.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/DirectSound.h"
#include "platform/MessageBox.h"
#include "platform/SystemSound.h"
#include "tests/framework/app/BoxCapture.h"
#include "platform/WindowMessages.h"
#include "tests/framework/app/AppTestClock.h"
#include "tests/framework/app/ProfilerClocks.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Orvo;
using namespace win32;

// The picture tools and the statistics box are recorded as letters instead of running.
class DebugKeyApp : public OrvoAppBase {
public:
    DebugKeyApp() { mWidgetMgr->SetDisplayRects(Rect(0, 0, 640, 480), Rect(0, 0, 640, 480)); }
    void ShowVideoStats() override { mActions += 'V'; }
    void SaveScreenshot() override { mActions += 'S'; }
    void DumpImages() override { mActions += 'I'; }
    bool RedrawIfNeeded() override {
        mLog += 'D';
        mDrawPending = false;
        return true;
    }
    void RunOneUpdate() override {
        ++mUpdateCount;
        mLog += 'U';
    }

    bool FpsRestartPending() const { return mOverlays.FpsRestartPending(); }

    void Hold(bool shift, bool ctrl, bool alt) {
        mWidgetMgr->mKeyDown.fill(false);
        mWidgetMgr->mKeyDown[VK_SHIFT] = shift;
        mWidgetMgr->mKeyDown[VK_CONTROL] = ctrl;
        mWidgetMgr->mKeyDown[VK_MENU] = alt;
    }

    void KeyDownMessage(int key) {
        MSG msg{};
        msg.hwnd = mMainWindow;
        msg.message = WM_KEYDOWN;
        msg.wParam = WPARAM(key);
        mMessageQueue.push_back(msg);
        DrainQueuedMessages(false);
    }

    std::string mActions;
    std::string mLog;  // 'U' an update, 'D' a draw
};

struct SharedFolderScope {
    explicit SharedFolderScope(const std::string& folder) : mSaved(gSharedDataFolder) { gSharedDataFolder = folder; }
    ~SharedFolderScope() { gSharedDataFolder = mSaved; }
    std::string mSaved;
};

TEST(DebugKeysTest, EachKeyIsConsumedOrPassedOnAsItsTableSays) {
    TempDir dir("debug-keys");
    SharedFolderScope folder(dir.Path() + "/");
    struct Case {
        const char* what;
        int key;
        bool shift, ctrl, alt;
        bool consumed;
        const char* actions;
    } cases[] = {
        {"F8", VK_F8, false, false, false, true, "V"},
        {"Shift+F8", VK_F8, true, false, false, true, ""},
        {"F10", VK_F10, false, false, false, true, ""},
        {"Shift+F10", VK_F10, true, false, false, true, ""},
        {"Control+F10", VK_F10, false, true, false, true, ""},
        {"F11", VK_F11, false, false, false, true, "S"},
        {"Shift+F11", VK_F11, true, false, false, true, "I"},
        {"Control+F11", VK_F11, false, true, false, true, "S"},
        {"F3", VK_F3, false, false, false, false, ""},
        {"Shift+F3", VK_F3, true, false, false, false, ""},
        {"F2", VK_F2, false, false, false, false, ""},
        {"Shift+F2", VK_F2, true, false, false, false, ""},
        {"Alt+R", 'R', false, false, true, false, ""},
        {"R alone", 'R', false, false, false, false, ""},
        {"F1", VK_F1, false, false, false, false, ""},
        {"letter", 'Q', true, true, true, false, ""},
    };
    BoxCapture boxes;
    ProfilerClocks clocks;  // the profiler's one calibration must not see the real clock
    for (const Case& c : cases) {
        DebugKeyApp app;
        app.Hold(c.shift, c.ctrl, c.alt);
        EXPECT_EQ(app.HandleDebugKey(c.key), c.consumed) << c.what;
        EXPECT_EQ(app.mActions, c.actions) << c.what;
    }
    if (Profiler::IsRunning()) Profiler::End();
}

// The keys do nothing until Control+Alt+D; that chord still reaches the widgets as 'D',
// and a consumed key then no longer does.
TEST(DebugKeysTest, ControlAltDTurnsTheKeysOnAndOff) {
    DebugKeyApp app;
    app.KeyDownMessage(VK_F11);
    EXPECT_EQ(app.mActions, "");
    EXPECT_TRUE(app.mWidgetMgr->IsKeyHeld(VK_F11));

    app.Hold(false, true, true);
    app.KeyDownMessage('D');
    EXPECT_TRUE(app.mDebugKeysEnabled);
    EXPECT_TRUE(app.mWidgetMgr->IsKeyHeld('D'));

    app.Hold(false, false, false);
    app.KeyDownMessage(VK_F11);
    EXPECT_EQ(app.mActions, "S");
    EXPECT_FALSE(app.mWidgetMgr->IsKeyHeld(VK_F11));
    app.KeyDownMessage(VK_F3);
    EXPECT_TRUE(app.mWidgetMgr->IsKeyHeld(VK_F3));  // shown and passed on

    app.Hold(false, true, true);
    app.KeyDownMessage('D');
    EXPECT_FALSE(app.mDebugKeysEnabled);
    app.Hold(false, false, false);
    app.KeyDownMessage(VK_F11);
    EXPECT_EQ(app.mActions, "S");
}

// Whether the next 50 ms the audio device mixes hold any sound; the test pulls them.
bool SomethingAudible() {
    std::vector<int16_t> frames(2 * 2205);
    if (!DirectSoundPullFrames(frames.data(), 2205)) return false;
    return std::any_of(frames.begin(), frames.end(), [](int16_t sample) { return sample != 0; });
}

// Switching the keys either way sounds the confirmation through the audio device; a
// plain 'D' does not.
TEST(DebugKeysTest, ControlAltDSoundsTheConfirmation) {
    DirectSoundSetManualMixing(true);
    DebugKeyApp app;
    PlaySoundA(nullptr, nullptr, 0);
    app.KeyDownMessage('D');
    EXPECT_FALSE(SomethingAudible());
    for (bool enabled : {true, false}) {
        app.Hold(false, true, true);
        app.KeyDownMessage('D');
        EXPECT_EQ(app.mDebugKeysEnabled, enabled);
        EXPECT_TRUE(SomethingAudible()) << enabled;
        PlaySoundA(nullptr, nullptr, 0);
    }
}

// Alt+R sounds the confirmation when the re-read of the tweakable constants found a
// source newer than any seen; when it found none, a warning box says so and nothing sounds.
TEST(DebugKeysTest, AltRSoundsTheConfirmationWhenASourceChanged) {
    DirectSoundSetManualMixing(true);
    BoxCapture boxes;
    TempDir dir("debug-alt-r");
    const std::string source = dir.Write("tweaks.cpp", "int unused = 0;\n");
    GetModValueRegistry()[source].mUsed = true;
    DebugKeyApp app;
    app.mDebugKeysEnabled = true;
    PlaySoundA(nullptr, nullptr, 0);
    for (bool newer : {false, true}) {
        const int64_t seconds = newer ? std::max<int64_t>(gModValueNewestTime, std::time(nullptr)) + 10 : 1;
        const struct timeval times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
        ASSERT_EQ(utimes(source.c_str(), times), 0);
        boxes.mBoxes.clear();
        app.Hold(false, false, true);
        app.KeyDownMessage('R');
        EXPECT_EQ(SomethingAudible(), newer) << newer;
        EXPECT_EQ(boxes.mBoxes.size(), newer ? 0u : 1u) << newer;
        PlaySoundA(nullptr, nullptr, 0);
    }
    GetModValueRegistry().erase(source);
}

TEST(DebugKeysTest, ControlF10SwitchesSlowMotion) {
    struct Case {
        double before, after;
    } cases[] = {{0.3, 0.25}, {0.25, 1.0}, {1.0, 0.25}, {2.0, 0.25}};
    for (const Case& c : cases) {
        DebugKeyApp app;
        app.Hold(false, true, false);
        app.mSpeedMultiplier = c.before;
        app.HandleDebugKey(VK_F10);
        EXPECT_EQ(app.mSpeedMultiplier, c.after) << c.before;
    }
}

// F10 pauses after one update and each further F10 runs exactly one more; Shift+F10
// resumes from the current time without catching up the paused time.
TEST(DebugKeysTest, SingleStepsRunOneUpdateEachAndResumeWithoutCatchUp) {
    AppTestClock clock;
    DebugKeyApp app;
    app.mLoadingDoneReported = true;
    app.ResetFrameTiming(false);
    auto run = [&](int steps) {
        const int before = app.mUpdateCount;
        for (int step = 0; step < steps; ++step) {
            clock.Advance(10);
            app.StepApp(nullptr);
        }
        return app.mUpdateCount - before;
    };
    EXPECT_GT(run(40), 5);

    app.HandleDebugKey(VK_F10);
    EXPECT_EQ(run(200), 1);
    EXPECT_EQ(app.mSingleStepState, 2);
    app.HandleDebugKey(VK_F10);
    EXPECT_EQ(run(200), 1);
    EXPECT_EQ(run(200), 0);

    clock.Advance(150);
    app.Hold(true, false, false);
    app.HandleDebugKey(VK_F10);
    EXPECT_EQ(app.mSingleStepState, 0);
    app.mLog.clear();
    for (int step = 0; step < 40 && app.mLog.size() < 12; ++step) app.StepApp(nullptr);
    EXPECT_EQ(app.mLog.find("UU"), std::string::npos) << app.mLog << ": the paused time must not be caught up";
    EXPECT_NE(app.mLog.find('U'), std::string::npos) << app.mLog;
}

// F3 toggles the overlay, Shift+F3 turns it on and moves to the next figure; either way
// the whole tree is redrawn and a shown overlay starts again from 0.
TEST(DebugKeysTest, F3TogglesTheOverlayAndShiftF3ChangesItsFigure) {
    struct Step {
        bool shift;
        bool wantShown;
        int wantMode;
    } steps[] = {
        {false, true, 0}, {false, false, 0}, {true, true, 1}, {true, true, 0}, {false, false, 0}, {true, true, 1},
    };
    DebugKeyApp app;
    for (const Step& s : steps) {
        app.Hold(s.shift, false, false);
        app.DrawFpsOverlay();  // a drawn figure ends any restart
        ASSERT_FALSE(app.FpsRestartPending());
        app.mWidgetMgr->mDirty = false;
        EXPECT_FALSE(app.HandleDebugKey(VK_F3));
        EXPECT_EQ(app.mShowFps, s.wantShown) << s.shift;
        EXPECT_EQ(app.mFpsMode, s.wantMode) << s.shift;
        EXPECT_EQ(app.FpsRestartPending(), s.wantShown) << s.shift;
        EXPECT_TRUE(app.mWidgetMgr->mDirty) << s.shift;
    }
}

// F2 starts the profiler; the next F2 ends it and shows the results box.
TEST(DebugKeysTest, F2StartsAndEndsTheProfiler) {
    BoxCapture boxes;
    ProfilerClocks clocks;
    DebugKeyApp app;
    ASSERT_FALSE(Profiler::IsRunning());
    app.HandleDebugKey(VK_F2);
    EXPECT_TRUE(Profiler::IsRunning());
    EXPECT_TRUE(boxes.mBoxes.empty());
    app.HandleDebugKey(VK_F2);
    EXPECT_FALSE(Profiler::IsRunning());
    ASSERT_EQ(boxes.mBoxes.size(), 1u);
    EXPECT_EQ(boxes.mBoxes[0].rfind("Perf Results|", 0), 0u) << boxes.mBoxes[0];
}

TEST(DebugKeysTest, ShiftF8ReportsTheModeItSwitchedTo) {
    BoxCapture boxes;
    OrvoAppBase app;
    app.mWidgetMgr->mKeyDown[VK_SHIFT] = true;
    EXPECT_TRUE(app.HandleDebugKey(VK_F8));
    // Without a display there is nothing to switch: the mode stays off.
    EXPECT_EQ(boxes.mBoxes, std::vector<std::string>{"Mode Switch|3D-Mode: OFF"});
}

// The statistics count the live images and sum their textures by format.
TEST(VideoStatsTest, TextListsImagesAndTexturesByFormat) {
    BoxCapture boxes;
    OrvoAppBase app;
    MemoryImage a(&app), b(&app), c(&app);
    const auto grid = [](int bytes, PixelFormat format) {
        auto made = std::make_unique<TexturePieceGrid>();
        made->mTexMemSize = bytes;
        made->mPixelFormat = format;
        return made;
    };
    const auto big = grid(3 * 1024 * 1024 + 512, PIXELFORMAT_A8R8G8B8);
    const auto small = grid(2048, PIXELFORMAT_A8R8G8B8);
    const auto palette = grid(5000, PIXELFORMAT_PALETTE8);
    a.mTextureData = big.get();
    b.mTextureData = small.get();
    c.mTextureData = palette.get();
    const int images = int(app.mLiveImages.size());
    app.ShowVideoStats();
    a.mTextureData = b.mTextureData = c.mTextureData = nullptr;

    const std::string want = FormatString(
        "Video Stats|3D-Mode is Off (3D is Unsupported on this system)\r\n\r\n"
        "Num Images: %d\r\n"
        "Num Sounds: 0\r\n"
        "Video Memory: 0/0 KB\r\n"
        "Texture Memory: 3,079 KB\r\n"
        "A8R8G8B8: 2 - 3,074 KB\r\n"
        "A4R4G4B4: 0 - 0 KB\r\n"
        "R5G6B5: 0 - 0 KB\r\n"
        "Palette8: 1 - 4 KB\r\n",
        images);
    EXPECT_EQ(boxes.mBoxes, std::vector<std::string>{want});
}

}  // namespace
