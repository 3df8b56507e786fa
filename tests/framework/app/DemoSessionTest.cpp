// The demo session alone, over a bare stream with no window: every command kind and
// result written while recording reads back the same in playback, and a stream cut short
// anywhere ends the playback once, with no read past its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/DemoCommand.h"
#include "framework/app/DemoSession.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Orvo;

struct Session {
    DemoSessionState state;
    int updateCount = 0;
    uint32_t primaryThread = 0;
    DemoSession demo{state, updateCount, primaryThread};
};

// One of each kind, at updates with gaps of 0, 3 and 37 (two paddings).
void RecordEveryKind(Session& s, win32::HANDLE handle) {
    s.state.mRecordingDemo = true;
    s.demo.TrackHandle(handle);
    s.demo.WriteLongCommand(DEMO_KEY_PRESSED);
    s.state.mDemoBuffer.PutBits('A', 8);
    s.updateCount = 3;
    s.demo.WriteCommandStart();  // a short mouse move
    s.state.mDemoBuffer.PutBits(1, 1);
    s.state.mDemoBuffer.PutBits(DEMO_SHORT_MOUSE_DELTA, 1);
    s.state.mDemoBuffer.PutBits(-5, 6);
    s.state.mDemoBuffer.PutBits(31, 6);
    s.updateCount = 40;
    s.demo.RecordResultBit(DEMO_FILE_EXISTS, true);
    s.demo.RecordResultBit(DEMO_REGISTRY_ERASE, false);
    std::string text = "Caf\xE9";
    int number = -7;
    bool flag = true;
    s.demo.SyncString(text);
    s.demo.SyncInt(number);
    s.demo.SyncBool(flag);
    s.demo.AssertStringEqual("checked");
    s.demo.AssertIntEqual(42);
    s.demo.RecordResult(DEMO_HTTP_DONE);
    s.demo.Payload().PutLong(9);
    s.demo.Payload().PutByte(2);
    s.demo.Payload().PutString("body");
    s.updateCount = 41;
    win32::SetEvent(handle);
    EXPECT_TRUE(s.demo.WaitOnTrackedHandleTimed(handle));
    s.demo.AddMarker("end");
    s.state.mRecordingDemo = false;
}

struct Replayed {
    int key = -1, dx = 0, dy = 0;
    bool exists = false, erased = true;
    std::string text;
    int number = 0;
    bool flag = false;
    bool http = false;
    int httpResult = -1;
    std::string body;
    bool signalled = false;
};

// Reads the stream back as the application's readers do, each at its update.
Replayed ReplayEveryKind(Session& s, win32::HANDLE handle) {
    Replayed r;
    s.state.mPlayingDemo = true;
    s.state.mDemoBuffer.RewindRead();
    s.demo.TrackHandle(handle);
    Buffer& stream = s.state.mDemoBuffer;
    if (s.demo.ReadCommandStart(false) && s.state.mDemoCmdNum == DEMO_KEY_PRESSED && s.demo.BitsRemain(8)) {
        s.state.mDemoNeedsCommand = true;
        r.key = stream.TakeBits(8, false);
    }
    s.updateCount = 3;
    if (s.demo.ReadCommandStart(false) && s.state.mDemoIsShortCmd && s.demo.BitsRemain(12)) {
        s.state.mDemoNeedsCommand = true;
        r.dx = stream.TakeBits(6, true);
        r.dy = stream.TakeBits(6, true);
    }
    // The paddings of the gap come due on the way and are passed over.
    for (s.updateCount = 4; s.updateCount < 40; ++s.updateCount) {
        while (s.demo.ReadCommandStart(false)) {
            EXPECT_EQ(s.state.mDemoCmdNum, DEMO_PADDING) << s.updateCount;
            s.state.mDemoNeedsCommand = true;
        }
    }
    r.exists = s.demo.ReplayResultBit(DEMO_FILE_EXISTS, "exists");
    r.erased = s.demo.ReplayResultBit(DEMO_REGISTRY_ERASE, "erase");
    s.demo.SyncString(r.text);
    s.demo.SyncInt(r.number);
    s.demo.SyncBool(r.flag);
    s.demo.AssertStringEqual("checked");
    s.demo.AssertIntEqual(42);
    // A result for another transfer waits for its own poll.
    EXPECT_FALSE(s.demo.ReplayResultFor(DEMO_HTTP_DONE, 8, 8 + 16));
    r.http = s.demo.ReplayResultFor(DEMO_HTTP_DONE, 9, 8 + 16);
    if (r.http) {
        r.httpResult = s.demo.Payload().TakeByte();
        r.body = s.demo.Payload().TakeString();
    }
    EXPECT_FALSE(s.demo.WaitOnTrackedHandleTimed(handle)) << "the signal is recorded for the next update";
    s.updateCount = 41;
    r.signalled = s.demo.WaitOnTrackedHandleTimed(handle);
    s.state.mPlayingDemo = false;
    return r;
}

TEST(DemoSessionTest, EveryCommandKindRoundTrips) {
    win32::HANDLE handle = win32::CreateEventA(nullptr, win32::TRUE, win32::FALSE, nullptr);
    Session recorder;
    RecordEveryKind(recorder, handle);
    EXPECT_EQ(recorder.state.mDemoMarkerList.size(), 1u);
    EXPECT_EQ(recorder.state.mDemoMarkerList.front().second, 41);

    DebugCapture capture;
    Session player;
    player.state.mDemoBuffer = recorder.state.mDemoBuffer;
    const Replayed r = ReplayEveryKind(player, handle);
    EXPECT_EQ(r.key, 'A');
    EXPECT_EQ(r.dx, -5);
    EXPECT_EQ(r.dy, 31);
    EXPECT_TRUE(r.exists);
    EXPECT_FALSE(r.erased);
    EXPECT_EQ(r.text, "Caf\xE9");
    EXPECT_EQ(r.number, -7);
    EXPECT_TRUE(r.flag);
    EXPECT_TRUE(r.http);
    EXPECT_EQ(r.httpResult, 2);
    EXPECT_EQ(r.body, "body");
    EXPECT_TRUE(r.signalled);
    EXPECT_TRUE(player.state.mDemoBuffer.AtEnd());
    EXPECT_FALSE(player.state.mDemoStreamEnded);
    EXPECT_TRUE(capture.Assertions().empty()) << capture.Assertions().front();
    win32::CloseHandle(handle);
}

TEST(DemoSessionTest, AStreamCutAnywhereEndsPlaybackOnce) {
    win32::HANDLE handle = win32::CreateEventA(nullptr, win32::TRUE, win32::FALSE, nullptr);
    Session recorder;
    RecordEveryKind(recorder, handle);
    const Buffer& whole = recorder.state.mDemoBuffer;
    // A stream comes from a file in whole bytes: every cut short of the last byte.
    for (int bytes = 0; bytes < whole.ByteLength() - 1; ++bytes) {
        Session player;
        player.state.mDemoBuffer.PutBytes(whole.mData.data(), bytes);
        DebugCapture capture;
        ReplayEveryKind(player, handle);
        EXPECT_TRUE(player.state.mDemoStreamEnded) << bytes;
        EXPECT_LE(player.state.mDemoBuffer.mReadBitPos, player.state.mDemoBuffer.mDataBitSize) << bytes;
        size_t reports = 0;
        for (size_t at = capture.Output().find("has ended"); at != std::string::npos;
             at = capture.Output().find("has ended", at + 1)) {
            ++reports;
        }
        EXPECT_EQ(reports, 1u) << bytes;
    }
    win32::CloseHandle(handle);
}

// The one playback guard: live without a replay, from the stream while replaying, and
// the caller's own answer (reading nothing) once the user closed the window.
TEST(DemoSessionTest, ResultsComeLiveFromTheStreamOrAfterACloseFromTheCaller) {
    Session recorder;
    recorder.state.mRecordingDemo = true;
    recorder.demo.RecordResultBit(DEMO_FILE_WRITE, false);
    struct Case {
        bool playing, closed;
        DemoResultSource source;
        bool replayed, result;
        int bitsRead;
    } cases[] = {
        {false, false, DemoResultSource::Live, false, true, 0},
        {true, false, DemoResultSource::Stream, true, false, 11},
        {true, true, DemoResultSource::AfterClose, true, true, 0},
    };
    for (const Case& c : cases) {
        Session player;
        player.state.mDemoBuffer = recorder.state.mDemoBuffer;
        player.state.mPlayingDemo = c.playing;
        player.state.mCloseRequested = c.closed;
        EXPECT_EQ(player.demo.SourceOfResult(), c.source);
        bool result = true;
        EXPECT_EQ(player.demo.ReplayedBit(DEMO_FILE_WRITE, "write", true, &result), c.replayed);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(player.state.mDemoBuffer.mReadBitPos, c.bitsRead);
    }
}

TEST(DemoSessionTest, TheFileKeepsSeedVersionMarkersAndStream) {
    TempDir dir;
    win32::HANDLE handle = win32::CreateEventA(nullptr, win32::TRUE, win32::FALSE, nullptr);
    Session recorder;
    RecordEveryKind(recorder, handle);
    recorder.state.mRecordingDemo = true;
    recorder.demo.Save(dir.File("s.dmo"), {4321, "1.0"});

    Session player;
    uint32_t seed = 0;
    std::string error;
    {
        DebugCapture capture;
        EXPECT_FALSE(player.demo.Load(dir.File("s.dmo"), "2.0", &seed, &error));
        EXPECT_EQ(capture.Assertions(), std::vector<std::string>{"mProductVersion == aStr"});
    }
    EXPECT_EQ(error, "This demo file appears to be for '1.0'");
    Session good;
    ASSERT_TRUE(good.demo.Load(dir.File("s.dmo"), "1.0", &seed, &error)) << error;
    EXPECT_EQ(seed, 4321u);
    EXPECT_EQ(good.state.mDemoLength, 41);
    EXPECT_EQ(good.state.mDemoMarkerList, recorder.state.mDemoMarkerList);
    EXPECT_EQ(good.state.mDemoBuffer.mData, recorder.state.mDemoBuffer.mData);
    win32::CloseHandle(handle);
}

}  // namespace
