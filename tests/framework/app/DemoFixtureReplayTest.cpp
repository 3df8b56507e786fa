// A demo file recorded by an earlier build replays update for update: every input command
// kind, read from tests/data/demo/input-session.dmo, reaches the widgets and the
// application's state at the updates that tests/data/demo/input-session.txt lists.
// With ORVO_WRITE_DEMO_FIXTURE=1 in the environment the test records the session afresh
// and writes both files instead (see tests/data/demo/README).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/app/DemoTestSupport.h"
#include "tests/support/DebugCapture.h"

namespace {

using namespace win32;
using DemoTest::DemoApp;
using DemoTest::Step;

const std::string FIXTURE_DEMO = std::string(ORVO_TEST_DATA_DIR) + "/demo/input-session.dmo";
const std::string FIXTURE_LOG = std::string(ORVO_TEST_DATA_DIR) + "/demo/input-session.txt";
constexpr const char* FIXTURE_PRODUCT = "fixture 1";
constexpr int SESSION_UPDATES = 120;

// The application's input state after an update, as one line.
std::string StateLine(const DemoApp& app) {
    std::ostringstream line;
    line << app.mUpdateCount << " state mouse=" << app.mLastDemoMouseX << "," << app.mLastDemoMouseY
         << " focus=" << app.mHasFocus << " minimized=" << app.mMinimized
         << " mouseIn=" << app.mMouseIn << " loading=" << app.mDemoLoadingComplete
         << " windowed=" << app.mWindowedWanted << " refresh=" << app.mRefreshRate
         << " shutdown=" << app.mIsShutDown.load();
    return line.str();
}

// Plays the fixture as the loop does, with a state line after each update.
std::vector<std::string> ReplayFixture(std::string* error) {
    DemoApp player;
    player.mPlayingDemo = true;
    player.mProductVersion = FIXTURE_PRODUCT;
    player.mDemoFileName = FIXTURE_DEMO;
    player.mWindowedWanted = true;
    player.mRefreshRate = 0;
    player.mMouseIn = false;          // the recording has the mouse enter
    player.mLoadingThreadDone = true;  // loading ends sooner than in the recorded run
    if (!player.LoadDemoFile(error)) return {};
    player.ReadDemoVideoData();
    player.mLog.push_back(StateLine(player));
    for (int guard = 0; guard < 10000 && !player.mIsShutDown; ++guard) {
        player.FeedDemoPlayback();
        const bool ran = player.TryRunUpdate();
        player.mLog.push_back(StateLine(player));
        if (!ran) break;
    }
    player.mPlayingDemo = false;
    return player.mLog;
}

// Every input command kind at least once: positions far and near (and outside the window),
// each button and a double click, the wheel both ways, keys, characters (one above 127),
// focus, minimising, the mouse entering, a gap that needs padding, loading done and the
// close that ends it.
void RecordFixture() {
    const std::vector<Step> script = {
        {1, WM_MOUSEMOVE, 0, 300, 200},
        {2, WM_MOUSEMOVE, 0, 331, 169},
        {2, WM_LBUTTONDOWN, MK_LBUTTON, 331, 169},
        {4, WM_MOUSEMOVE, MK_LBUTTON, -12, -40},
        {5, WM_LBUTTONUP, 0, -12, -40},
        {7, WM_RBUTTONDOWN, MK_RBUTTON, 20, 30},
        {7, WM_RBUTTONUP, 0, 20, 30},
        {8, WM_RBUTTONDBLCLK, MK_RBUTTON, 20, 30},
        {8, WM_RBUTTONUP, 0, 20, 30},
        {9, WM_MBUTTONDOWN, MK_MBUTTON, 21, 30},
        {9, WM_MBUTTONUP, 0, 21, 30},
        {10, WM_LBUTTONDBLCLK, MK_LBUTTON, 21, 30},
        {10, WM_LBUTTONUP, 0, 21, 30},
        {12, WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(-360)) << 16), 21, 30},
        {12, WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(240)) << 16), 21, 30},
        {14, WM_KEYDOWN, 'Q', 0, 0},
        {14, WM_CHAR, 'q', 0, 0},
        {15, WM_KEYUP, 'Q', 0, 0},
        {15, WM_SYSKEYDOWN, VK_MENU, 0, 0},
        {16, WM_SYSKEYUP, VK_MENU, 0, 0},
        {16, WM_CHAR, 0xE9, 0, 0},
        {20, WM_ACTIVATEAPP, 0, 0, 0},
        {22, WM_ACTIVATEAPP, 1, 0, 0},
        {24, WM_SIZE, SIZE_MINIMIZED, 0, 0},
        {27, WM_SIZE, SIZE_RESTORED, 0, 0},
        {60, WM_MOUSEMOVE, 0, 640, 480},
        {61, WM_MOUSEMOVE, 0, 4095, 0},
    };
    std::vector<std::string> recordedLog;
    {
        DemoApp recorder;
        recorder.mRecordingDemo = true;
        recorder.mProductVersion = FIXTURE_PRODUCT;
        recorder.mDemoFileName = FIXTURE_DEMO;
        recorder.mRandSeed = 20261213;
        recorder.mWindowedWanted = false;
        recorder.mRefreshRate = 72;
        recorder.RecordVideoData();
        recorder.MarkDemoPosition("start");
        DemoTest::RecordScript(recorder, script);
        recorder.RunUpdatesTo(70);
        recorder.mMouseIn = false;  // the next mouse message enters
        recorder.Queue(WM_MOUSEMOVE, 0, 100, 100);
        recorder.RunUpdatesTo(80);
        recorder.mLoadingThreadDone = true;
        recorder.RunUpdatesTo(SESSION_UPDATES);
        recorder.MarkDemoPosition("end");
        recorder.Queue(WM_CLOSE, 0);
        recordedLog = recorder.mLog;
        recorder.SaveDemoFile();
        recorder.mRecordingDemo = false;
    }
    std::string error;
    const std::vector<std::string> replayed = ReplayFixture(&error);
    ASSERT_TRUE(error.empty()) << error;
    std::vector<std::string> replayedCalls;
    for (const std::string& line : replayed) {
        if (line.find(" state ") == std::string::npos) replayedCalls.push_back(line);
    }
    ASSERT_EQ(replayedCalls, recordedLog) << "the replay must make the recorded widget calls";
    std::ofstream out(FIXTURE_LOG, std::ios::binary);
    for (const std::string& line : replayed) out << line << '\n';
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DemoFixtureReplayTest, AnEarlierBuildsRecordingReplaysUpdateForUpdate) {
    const char* rewrite = std::getenv("ORVO_WRITE_DEMO_FIXTURE");
    if (rewrite != nullptr && std::string(rewrite) == "1") RecordFixture();

    const std::vector<std::string> want = ReadLines(FIXTURE_LOG);
    ASSERT_GT(want.size(), 30u) << "missing fixture " << FIXTURE_LOG;
    DebugCapture capture;
    std::string error;
    const std::vector<std::string> got = ReplayFixture(&error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(got, want);
    EXPECT_TRUE(capture.Assertions().empty()) << capture.Assertions().front();
}

}  // namespace
