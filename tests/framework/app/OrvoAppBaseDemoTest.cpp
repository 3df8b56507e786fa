// The demo file and its command stream: record -> save -> load -> replay gives the same
// widget calls at the same update counts; the header's gaps, bad and hostile files, and
// streams that end inside or after a command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/DemoCommand.h"
#include "framework/app/MTRand.h"
#include "tests/framework/app/DemoTestSupport.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Orvo;
using namespace win32;
using DemoTest::DemoApp;
using DemoTest::Step;

std::string U32(uint32_t value) {
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}
std::string U16(uint32_t value) { return std::string{char(value), char(value >> 8)}; }

// A file of the given version with a marker block (version 2 and up) and a stream.
std::string DemoFile(uint32_t version, const std::string& product, const std::string& markers,
                     uint32_t totalUpdates, const std::string& stream, uint32_t seed = 1234) {
    std::string file = U32(DEMO_FILE_ID) + U32(version) + U32(seed) + U16(uint32_t(product.size())) + product;
    if (version >= 2) file += U32(uint32_t(markers.size())) + markers;
    return file + U32(totalUpdates) + stream;
}

// A marker block: the count, then each name and update count.
std::string Markers(const std::vector<std::pair<std::string, int>>& list, uint32_t count) {
    std::string block = U32(count);
    for (const auto& marker : list) block += U16(uint32_t(marker.first.size())) + marker.first + U32(uint32_t(marker.second));
    return block;
}

// Plays a stream of raw bytes in a fresh application.
void PlayStream(DemoApp& app, const Buffer& stream, int limit = 100000) {
    app.mPlayingDemo = true;
    app.mDemoBuffer = stream;
    app.mDemoBuffer.RewindRead();
    app.PlayToEnd(limit);
}

TEST(DemoReplayTest, RecordedInputReplaysAsTheSameCallsAtTheSameUpdates) {
    TempDir dir;
    const std::vector<Step> script = {
        {0, WM_MOUSEMOVE, 0, 100, 100},                 // absolute
        {3, WM_MOUSEMOVE, 0, 120, 90},                  // relative
        {3, WM_LBUTTONDOWN, MK_LBUTTON, 120, 90},       // button only
        {18, WM_MOUSEMOVE, MK_LBUTTON, 60, 40},         // a gap of 15
        {34, WM_MOUSEMOVE, MK_LBUTTON, -20, -45},       // gap 16; the drag leaves the window
        {65, WM_LBUTTONUP, 0, -20, -45},                // gap 31, released outside
        {70, WM_RBUTTONDOWN, MK_RBUTTON, 5, 6},
        {70, WM_RBUTTONUP, 0, 5, 6},
        {71, WM_KEYDOWN, 'Q', 0, 0},
        {71, WM_CHAR, 'q', 0, 0},
        {72, WM_KEYUP, 'Q', 0, 0},
        {72, WM_CHAR, 0xE9, 0, 0},                      // a Latin-1 character
        {80, WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(-240)) << 16), 5, 6},
        {95, WM_LBUTTONDBLCLK, MK_LBUTTON, 5, 6},
        {95, WM_LBUTTONUP, 0, 5, 6},
    };
    std::vector<std::string> recordedLog;
    {
        DemoApp recorder;
        recorder.mRecordingDemo = true;
        recorder.mProductVersion = "1.2";
        recorder.mDemoFileName = dir.File("session.dmo");
        recorder.mRandSeed = 777;
        DemoTest::RecordScript(recorder, script);
        recorder.RunUpdatesTo(100);
        recordedLog = recorder.mLog;
        recorder.SaveDemoFile();
        recorder.mRecordingDemo = false;
    }
    // The release outside the window and the buttons without a move reach the pressed
    // widget as drags at the same point first.
    ASSERT_EQ(recordedLog.size(), 20u);
    EXPECT_EQ(recordedLog[4], "34 drag -20,-45");
    EXPECT_EQ(recordedLog[6], "65 drag -20,-45");

    DemoApp player;
    player.mPlayingDemo = true;
    player.mProductVersion = "1.2";
    player.mDemoFileName = dir.File("session.dmo");
    std::string error;
    ASSERT_TRUE(player.LoadDemoFile(&error)) << error;
    EXPECT_EQ(player.mRandSeed, 777u);
    EXPECT_EQ(player.mDemoLength, 100);
    player.PlayToEnd();
    EXPECT_EQ(player.mLog, recordedLog);
    EXPECT_EQ(player.mUpdateCount, 95) << "updates stop at the last recorded command";
}

// A button without a move of its own moves the mouse first, live and in the replay; a
// move recorded at an earlier update does not stand for it.
TEST(DemoReplayTest, AButtonAfterAnEarlierUpdatesMoveStillMovesTheMouseFirst) {
    const std::vector<Step> script = {
        {1, WM_MOUSEMOVE, 0, 10, 10},
        {1, WM_LBUTTONDOWN, MK_LBUTTON, 10, 10},
        {3, WM_MOUSEMOVE, MK_LBUTTON, 20, 20},
        {6, WM_LBUTTONUP, 0, 20, 20},
        {9, WM_MOUSEMOVE, 0, 40, 40},
        {12, WM_RBUTTONDOWN, MK_RBUTTON, 40, 40},
    };
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    DemoTest::RecordScript(recorder, script);
    recorder.mRecordingDemo = false;
    const std::vector<std::string> want = {"1 move 10,10", "1 down 10,10 b0 n1", "3 drag 20,20",      "6 drag 20,20",
                                           "6 up 20,20 b0 n1",   "9 move 40,40",       "12 down 40,40 b1 n1"};
    ASSERT_EQ(recorder.mLog, want);

    DemoApp player;
    PlayStream(player, recorder.mDemoBuffer);
    EXPECT_EQ(player.mLog, recorder.mLog);
}

TEST(DemoReplayTest, GapsAreWrittenInFifteensAndReadBackAtTheirUpdates) {
    struct Case {
        int gap;
        int paddings;
    } cases[] = {{15, 0}, {16, 1}, {31, 2}};
    for (const Case& c : cases) {
        DemoApp recorder;
        recorder.mRecordingDemo = true;
        DemoTest::RecordScript(recorder, {{c.gap, WM_KEYDOWN, 'K', 0, 0}});
        recorder.mRecordingDemo = false;
        EXPECT_EQ(recorder.mDemoBuffer.BitLength(), c.paddings * 10 + 18) << c.gap;

        DemoApp player;
        PlayStream(player, recorder.mDemoBuffer);
        EXPECT_EQ(player.mLog, std::vector<std::string>{std::to_string(c.gap) + " keydown 75"}) << c.gap;
    }
}

TEST(DemoReplayTest, AnUnassignedCodeIsReportedAndSkipped) {
    DebugCapture capture;
    Buffer stream;
    stream.PutBits(2, 4);
    stream.PutBits(0, 1);
    stream.PutBits(27, 5);  // codes 24 to 30 are not assigned
    stream.PutBits(0, 4);
    stream.PutBits(0, 1);
    stream.PutBits(DEMO_KEY_PRESSED, 5);
    stream.PutBits('A', 8);
    DemoApp player;
    PlayStream(player, stream);
    EXPECT_EQ(player.mLog, std::vector<std::string>{"2 keydown 65"});
    EXPECT_EQ(capture.Assertions(), std::vector<std::string>{"Invalid Demo Command"});
}

TEST(DemoReplayTest, PadBitsAndCutCommandsEndThePlaybackWithoutPhantomInput) {
    struct Case {
        const char* what;
        int cutBits;  // bits kept of the last command
        std::vector<std::string> want;
    } cases[] = {
        {"whole command, 6 pad bits", 34, {"1 keydown 65", "4 move 300,200"}},
        {"payload cut after x", 10 + 12, {"1 keydown 65"}},
        {"header cut", 6, {"1 keydown 65"}},
    };
    for (const Case& c : cases) {
        Buffer whole;
        whole.PutBits(1, 4);
        whole.PutBits(0, 1);
        whole.PutBits(DEMO_KEY_PRESSED, 5);
        whole.PutBits('A', 8);
        const int start = whole.BitLength();
        whole.PutBits(3, 4);
        whole.PutBits(0, 1);
        whole.PutBits(DEMO_MOUSE_ABSOLUTE, 5);
        whole.PutBits(300, 12);
        whole.PutBits(200, 12);
        Buffer stream;
        stream.AssignBytes(whole.mData);
        // Bits past the cut are cleared: the file is cut there and padded with zeros.
        const int keep = start + c.cutBits;
        stream.mData.resize(size_t((keep + 7) / 8));
        if (keep % 8 != 0) stream.mData.back() &= uint8_t((1u << (keep % 8)) - 1);
        stream.mDataBitSize = int32_t(stream.mData.size() * 8);

        DemoApp player;
        PlayStream(player, stream);
        EXPECT_EQ(player.mLog, c.want) << c.what;
        EXPECT_TRUE(player.mDemoStreamEnded) << c.what;
        EXPECT_TRUE(player.mDemoBuffer.AtEnd()) << c.what;
    }
}

TEST(DemoReplayTest, AStreamOfOnlyTheVideoDataPlaysNothingFurther) {
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    recorder.mWindowedWanted = false;
    recorder.mRefreshRate = 75;
    recorder.RecordVideoData();
    recorder.mRecordingDemo = false;

    DemoApp player;
    player.mPlayingDemo = true;
    player.mDemoBuffer = recorder.mDemoBuffer;
    player.mDemoBuffer.RewindRead();
    player.ReadDemoVideoData();
    EXPECT_FALSE(player.mWindowedWanted);
    EXPECT_EQ(player.mRefreshRate, 75);
    player.PlayToEnd();
    EXPECT_TRUE(player.mLog.empty());
    EXPECT_EQ(player.mUpdateCount, 0);
}

TEST(DemoReplayTest, ActivationMinimisingCloseAndLoadingDoneReplay) {
    DemoApp recorder;
    recorder.mRecordingDemo = true;
    DemoTest::RecordScript(recorder, {{2, WM_SIZE, SIZE_MINIMIZED, 0, 0}, {4, WM_SIZE, 0, 0, 0}});
    recorder.RunUpdatesTo(6);
    recorder.mLoadingThreadDone = true;  // the next update writes the loading-done command
    recorder.RunUpdatesTo(9);
    recorder.Queue(WM_CLOSE, 0);
    recorder.mRecordingDemo = false;

    DemoApp player;
    player.mPlayingDemo = true;
    player.mDemoBuffer = recorder.mDemoBuffer;
    player.mDemoBuffer.RewindRead();
    player.mLoadingThreadDone = true;  // loading ends sooner than in the recorded run
    player.PlayToEnd(2);
    player.FeedDemoPlayback();
    EXPECT_EQ(player.mUpdateCount, 2);
    EXPECT_TRUE(player.mMinimized);
    EXPECT_TRUE(player.IsSoundMuted());
    player.PlayToEnd(4);
    EXPECT_FALSE(player.mMinimized);
    EXPECT_EQ(player.mUpdateCount, 6);
    EXPECT_FALSE(player.mLoadingDoneReported) << "the recording saw loading end only at update 6";
    player.PlayToEnd();
    EXPECT_TRUE(player.mDemoLoadingComplete);
    EXPECT_TRUE(player.mLoadingDoneReported);
    EXPECT_TRUE(player.mIsShutDown) << "the close is the stream's last bits, read ahead of its update";
    EXPECT_EQ(player.mUpdateCount, 9);
}

// Gives the application an invisible window beside its main one, and lets the window
// procedure find the application on both, as start-up does.
void OwnWindows(DemoApp& app) {
    app.mInvisibleWindow = CreateWindowExA(0, "AppDemoTest", "invisible", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                           nullptr, nullptr);
    for (HWND window : {app.mMainWindow, app.mInvisibleWindow}) {
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&app));
    }
}

// A session that ends (a termination signal or a logout) while it is recorded: input, then
// every window is told of the end at update 40, and the shutdown writes the settings, whose
// results the stream keeps. An earlier build ran the shutdown alone. The recorder's stream
// and widget calls are returned.
constexpr int SESSION_END_UPDATE = 40;
constexpr char SESSION_END_SETTINGS[] = "Quillmoor\\DemoSessionEnd";

Buffer RecordSessionEnd(bool toldToWindows, std::vector<std::string>* log) {
    DemoApp recorder;
    OwnWindows(recorder);
    recorder.mRecordingDemo = true;
    recorder.mRegistryKey = SESSION_END_SETTINGS;
    recorder.mSettingsRead = true;  // the shutdown writes the settings
    DemoTest::RecordScript(recorder, {{2, WM_MOUSEMOVE, 0, 200, 150},
                                      {3, WM_LBUTTONDOWN, MK_LBUTTON, 200, 150},
                                      {4, WM_LBUTTONUP, 0, 200, 150},
                                      {9, WM_KEYDOWN, 'K', 0, 0}});
    recorder.RunUpdatesTo(SESSION_END_UPDATE);
    if (toldToWindows) {
        OrvoAppBase::MainWindowProc(recorder.mMainWindow, WM_ENDSESSION, TRUE, 0);
        const int bitsAfterFirst = recorder.mDemoBuffer.BitLength();
        OrvoAppBase::MainWindowProc(recorder.mInvisibleWindow, WM_ENDSESSION, TRUE, 0);
        EXPECT_EQ(recorder.mDemoBuffer.BitLength(), bitsAfterFirst) << "the second window records nothing more";
    } else {
        recorder.PerformShutdown();
    }
    EXPECT_TRUE(recorder.mIsShutDown);
    recorder.mRecordingDemo = false;
    *log = recorder.mLog;
    return recorder.mDemoBuffer;
}

// Plays a session's stream with the settings read, so that its shutdown writes them.
void PlaySessionEnd(DemoApp& player, const Buffer& stream) {
    player.mRegistryKey = SESSION_END_SETTINGS;
    player.mSettingsRead = true;
    PlayStream(player, stream);
    player.mPlayingDemo = false;
}

// The recording keeps the end as the window's close, once and ahead of the settings'
// results, so the replay closes at the same update and the writes take their results.
TEST(DemoReplayTest, ARecordingEndedWithTheSessionReplaysToItsClose) {
    std::vector<std::string> recordedLog;
    const Buffer stream = RecordSessionEnd(true, &recordedLog);
    DemoApp player;
    DebugCapture capture;
    PlaySessionEnd(player, stream);
    EXPECT_EQ(player.mLog, recordedLog);
    EXPECT_TRUE(player.mIsShutDown) << "the replay ends as the recording did";
    EXPECT_EQ(player.mUpdateCount, SESSION_END_UPDATE);
    EXPECT_TRUE(player.mDemoBuffer.AtEnd()) << "the settings writes take their recorded results";
    EXPECT_EQ(capture.Assertions(), std::vector<std::string>{});
}

// An earlier build's recording of such a session has no close: it replays as it always
// did, its input at the recorded updates, then the results nobody asked for reported at
// its end, and it stays open.
TEST(DemoReplayTest, ASessionEndRecordedWithoutTheCloseReplaysAsBefore) {
    std::vector<std::string> recordedLog;
    const Buffer stream = RecordSessionEnd(false, &recordedLog);
    DemoApp player;
    DebugCapture capture;
    PlaySessionEnd(player, stream);
    ASSERT_GE(player.mLog.size(), recordedLog.size());
    player.mLog.resize(recordedLog.size());  // what follows is the misread end
    EXPECT_EQ(player.mLog, recordedLog);
    EXPECT_FALSE(player.mIsShutDown);
    ASSERT_FALSE(capture.Assertions().empty());
    EXPECT_EQ(capture.Assertions().front(), "Invalid Demo Command");
}

// A playback ended by the end of the session shuts down as at a close of its window:
// the shutdown's settings writes take nothing from the rest of the stream.
TEST(DemoReplayTest, APlaybackEndedWithTheSessionShutsDownQuietly) {
    std::vector<std::string> recordedLog;
    const Buffer stream = RecordSessionEnd(true, &recordedLog);
    DemoApp player;
    OwnWindows(player);
    DebugCapture capture;
    player.mRegistryKey = SESSION_END_SETTINGS;
    player.mSettingsRead = true;
    PlayStream(player, stream, 20);
    const int32_t readAt = player.mDemoBuffer.mReadBitPos;
    OrvoAppBase::MainWindowProc(player.mMainWindow, WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(player.mIsShutDown);
    EXPECT_EQ(player.mDemoBuffer.mReadBitPos, readAt) << "the settings writes read nothing of the stream";
    EXPECT_EQ(capture.Assertions(), std::vector<std::string>{});
    player.mPlayingDemo = false;
}

TEST(DemoFileTest, SavedFileHoldsTheFieldsAtTheirOffsets) {
    TempDir dir;
    DemoApp app;
    app.mRecordingDemo = true;
    app.mDemoFileName = dir.File("fields.dmo");
    app.mRandSeed = 0x01020304;
    app.mProductVersion = "v9";
    app.mUpdateCount = 40;
    app.MarkDemoPosition("Go");
    app.mUpdateCount = 513;
    app.mDemoBuffer.PutBits(0x2A5, 10);
    app.SaveDemoFile();
    app.mRecordingDemo = false;

    const std::string want = DemoFile(2, "v9", Markers({{"Go", 40}}, 1), 513, std::string{char(0xA5), char(0x02)},
                                       0x01020304);
    EXPECT_EQ(ReadWholeFile(dir.File("fields.dmo")), want);
}

TEST(DemoFileTest, GoodFilesLoadWithSeedMarkersAndStream) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string file;
        size_t markers;
    } cases[] = {
        {"version 2", DemoFile(2, "v1", Markers({{"a", 5}, {"b", 9}}, 2), 77, "\x11\x22"), 2},
        {"version 1 has no marker block", DemoFile(1, "v1", "", 77, "\x11\x22"), 0},
    };
    for (const Case& c : cases) {
        DemoApp app;
        app.mProductVersion = "v1";
        app.mDemoFileName = dir.Write("good.dmo", c.file);
        std::string error;
        ASSERT_TRUE(app.LoadDemoFile(&error)) << c.what << ": " << error;
        EXPECT_EQ(app.mRandSeed, 1234u) << c.what;
        EXPECT_EQ(app.mDemoLength, 77) << c.what;
        EXPECT_EQ(app.mDemoMarkerList.size(), c.markers) << c.what;
        EXPECT_EQ(app.mDemoBuffer.mData, (std::vector<uint8_t>{0x11, 0x22})) << c.what;
        EXPECT_EQ(app.mDemoBuffer.BitLength(), 16) << c.what;
        EXPECT_EQ(app.mDemoBuffer.mReadBitPos, 0) << c.what;
    }
    MTRand reference(1234);
    const uint32_t want = reference.GenerateUnchecked();
    SeedRandom(1234);
    EXPECT_EQ(gRandomGenerator.GenerateUnchecked(), want);
}

TEST(DemoFileTest, BadFilesAreRefusedWithTheirMessages) {
    TempDir dir;
    const std::string invalid = "Invalid demo file.";
    const std::string good = DemoFile(2, "v1", Markers({{"a", 5}}, 1), 77, "\x11");
    struct Case {
        const char* what;
        std::string file;
        std::string wantError;
    } cases[] = {
        {"wrong id", U32(0x42BEEF79) + good.substr(4), invalid},
        {"other product", DemoFile(2, "v2", Markers({}, 0), 77, "\x11"), "This demo file appears to be for 'v2'"},
        {"product text over 255 bytes", DemoFile(2, std::string(300, 'x'), "", 1, "\x11"),
         "This demo file appears to be for '" + std::string(255, 'x') + "'"},
        {"marker block reaching the end", DemoFile(2, "v1", Markers({}, 0) + std::string(5, '\0'), 77, "").substr(0, 28),
         invalid},
        {"marker count above the markers", DemoFile(2, "v1", Markers({{"a", 5}}, 2), 77, "\x11"), invalid},
        {"marker count of 2^32 - 1", DemoFile(2, "v1", Markers({}, 0xFFFFFFFFu), 77, "\x11"), invalid},
        {"marker block length of 2^32 - 16", good.substr(0, 16) + U32(0xFFFFFFF0u) + good.substr(20), invalid},
        {"file ends after the total count", DemoFile(2, "v1", Markers({}, 0), 77, ""), invalid},
        {"version 1 ends after the total count", DemoFile(1, "v1", "", 77, ""), invalid},
        {"empty file", "", invalid},
    };
    for (const Case& c : cases) {
        DemoApp app;
        app.mProductVersion = "v1";
        app.mDemoFileName = dir.Write("bad.dmo", c.file);
        std::string error;
        EXPECT_FALSE(app.LoadDemoFile(&error)) << c.what;
        EXPECT_EQ(error, c.wantError) << c.what;
    }
}

// The total update count is read before the stream is looked at, so a file with no
// stream is refused with the count already taken.
TEST(DemoFileTest, TheTotalCountIsTakenBeforeTheStreamIsChecked) {
    TempDir dir;
    for (uint32_t version : {1u, 2u}) {
        DemoApp app;
        app.mProductVersion = "v1";
        app.mDemoFileName = dir.Write("nostream.dmo", DemoFile(version, "v1", Markers({}, 0), 77, ""));
        std::string error;
        EXPECT_FALSE(app.LoadDemoFile(&error)) << version;
        EXPECT_EQ(error, "Invalid demo file.") << version;
        EXPECT_EQ(app.mDemoLength, 77) << version;
    }
}

TEST(DemoFileTest, EveryTruncationOfAGoodFileIsRefused) {
    TempDir dir;
    const std::string good = DemoFile(2, "v1", Markers({{"mark", 5}}, 1), 77, "\x11\x22");
    for (size_t length = 0; length < good.size() - 2; ++length) {
        DemoApp app;
        app.mProductVersion = "v1";
        app.mDemoFileName = dir.Write("cut.dmo", good.substr(0, length));
        std::string error;
        EXPECT_FALSE(app.LoadDemoFile(&error)) << length;
        EXPECT_FALSE(error.empty()) << length;
    }
}

TEST(DemoFileTest, MissingFileAndFolderAreNotFound) {
    TempDir dir;
    for (const std::string& name : {dir.File("none.dmo"), dir.Path()}) {
        DemoApp app;
        app.mDemoFileName = name;
        std::string error;
        EXPECT_FALSE(app.LoadDemoFile(&error)) << name;
        EXPECT_EQ(error, "Demo file not found: " + name);
    }
}

TEST(DemoFileTest, NothingIsWrittenUnlessRecording) {
    TempDir dir;
    DemoApp app;
    app.mDemoFileName = dir.File("never.dmo");
    app.SaveDemoFile();
    EXPECT_EQ(ReadWholeFile(dir.File("never.dmo")), "");
}

// Keys at the given updates, recorded through the real queue and update paths.
void RecordKeys(DemoApp& recorder, const std::vector<int>& updates) {
    std::vector<Step> script;
    for (int update : updates) script.push_back({update, WM_KEYDOWN, 'K', 0, 0});
    recorder.mRecordingDemo = true;
    DemoTest::RecordScript(recorder, script);
    recorder.mRecordingDemo = false;
}

// A player of the recorder's stream, driven by the real loop steps.
void StartPlayer(DemoApp& player, const DemoApp& recorder, int demoLength) {
    player.mPlayingDemo = true;
    player.mDemoBuffer = recorder.mDemoBuffer;
    player.mDemoBuffer.RewindRead();
    player.mDemoLength = demoLength;
    player.mUpdateIntervalMs = 10;
}

void StepUntil(DemoApp& player, int updateCount) {
    for (int step = 0; step < 20000 && player.mUpdateCount < updateCount; ++step) player.StepApp(nullptr);
}

// A fast-forward stops at each update that has a recorded command; the loop then takes
// messages, feeds the command and goes on, to the end or to the jump's target.
TEST(DemoFastForwardTest, AFastForwardRunsThroughARecordedSessionInTheLoop) {
    DemoApp recorder;
    RecordKeys(recorder, {2, 9, 30, 31, 60, 95, 140});
    for (char key : {'0', '9'}) {
        DemoApp player;
        StartPlayer(player, recorder, 640);  // '9': 5 s before the end, update 140
        player.HandlePlaybackKey(key);
        StepUntil(player, 140);
        for (int step = 0; step < 5; ++step) player.StepApp(nullptr);  // the last command's own pass
        EXPECT_EQ(player.mUpdateCount, 140) << key;
        EXPECT_EQ(player.mLog, recorder.mLog) << key;
        player.mPlayingDemo = false;
    }
}

// A step forward (N) during a fast-forward ends it in the pass that redraws: the sound the
// fast-forward muted comes back all the same.
TEST(DemoFastForwardTest, SoundComesBackWhenAStepForwardEndsAFastForward) {
    DemoApp recorder;
    RecordKeys(recorder, {5, 20, 35, 50, 65, 80, 95});
    DemoApp player;
    StartPlayer(player, recorder, 600);
    player.HandlePlaybackKey('9');  // to update 100
    StepUntil(player, 40);
    EXPECT_TRUE(player.IsSoundMuted());
    player.HandlePlaybackKey('n');
    const int target = player.mDemoFastForwardTarget;
    StepUntil(player, target);
    for (int step = 0; step < 10; ++step) player.StepApp(nullptr);
    EXPECT_GE(player.mUpdateCount, target);
    EXPECT_FALSE(player.IsSoundMuted());
    EXPECT_EQ(player.mMuteCount, 0);
    player.mPlayingDemo = false;
}

}  // namespace

// One application object that loads a second demo file (after the first was only loaded,
// played partway, or played to its end) replays the second one as a fresh object would:
// the stream, the waiting header, the update of the last command, the last mouse position
// of relative moves and the markers all come from the second file alone.
TEST(DemoFileTest, ASecondFileReplaysAsInAFreshApplication) {
    TempDir dir;
    struct Session {
        const char* file;
        uint32_t seed;
        std::vector<Step> script;
        const char* marker;
        int length;
    } sessions[] = {
        {"first.dmo", 11,
         {{0, WM_MOUSEMOVE, 0, 200, 150}, {2, WM_KEYDOWN, 'A', 0, 0}, {6, WM_KEYDOWN, 'C', 0, 0},
          {20, WM_MOUSEMOVE, 0, 210, 160},
          {30, WM_LBUTTONDOWN, MK_LBUTTON, 210, 160}, {40, WM_LBUTTONUP, 0, 210, 160}},
         "one", 45},
        {"second.dmo", 22,
         {{1, WM_MOUSEMOVE, 0, 10, 12}, {3, WM_LBUTTONDOWN, MK_LBUTTON, 10, 12}, {5, WM_LBUTTONUP, 0, 10, 12},
          {9, WM_KEYDOWN, 'B', 0, 0}},
         "two", 12},
    };
    std::vector<std::string> logs[2];
    for (int i = 0; i < 2; ++i) {
        DemoApp recorder;
        recorder.mRecordingDemo = true;
        recorder.mDemoFileName = dir.File(sessions[i].file);
        recorder.mRandSeed = sessions[i].seed;
        recorder.MarkDemoPosition(sessions[i].marker);
        DemoTest::RecordScript(recorder, sessions[i].script);
        recorder.RunUpdatesTo(sessions[i].length);
        logs[i] = recorder.mLog;
        recorder.SaveDemoFile();
        recorder.mRecordingDemo = false;
    }
    struct Case {
        const char* what;
        int firstUpdates;  // updates of the first file played before the second is loaded
    } cases[] = {{"first only loaded", 0},
                 {"first played partway, a header waiting", 5},
                 {"first played to its end", 100000}};
    for (const Case& c : cases) {
        DemoApp player;
        player.mPlayingDemo = true;
        player.mDemoFileName = dir.File("first.dmo");
        std::string error;
        ASSERT_TRUE(player.LoadDemoFile(&error)) << c.what << ": " << error;
        player.PlayToEnd(c.firstUpdates);

        player.mUpdateCount = 0;
        player.mLog.clear();
        player.mDemoFileName = dir.File("second.dmo");
        DebugCapture capture;
        ASSERT_TRUE(player.LoadDemoFile(&error)) << c.what << ": " << error;
        EXPECT_EQ(player.mRandSeed, 22u) << c.what;
        EXPECT_EQ(player.mDemoLength, 12) << c.what;
        EXPECT_EQ(player.mDemoMarkerList, (std::list<std::pair<std::string, int>>{{"two", 0}})) << c.what;
        player.PlayToEnd();
        EXPECT_EQ(player.mLog, logs[1]) << c.what;
        EXPECT_EQ(player.mUpdateCount, 9) << c.what;
        EXPECT_TRUE(capture.Assertions().empty()) << c.what;
    }
}
