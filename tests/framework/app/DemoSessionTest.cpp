// The demo session alone, over a bare stream with no window: every command kind and
// result written while recording reads back the same in playback, and a stream cut short
// anywhere ends the playback once, with no read past its end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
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

// A recording into a folder that is not there yet (a fresh home has no shared data folder)
// makes the folders; a file that still cannot be written is said so in the debug output,
// with the path in one separator style, and leaves nothing behind.
TEST(DemoSessionTest, SavingMakesMissingFoldersOrSaysWhyItCannot) {
    TempDir dir;
    const std::string plainFile = dir.Write("plain", "x");
    struct Case {
        const char* what;
        std::string name;    // as the application holds it, '\' and '/' mixed
        std::string shown;   // as messages show it
        bool writable;
    } cases[] = {
        {"two missing folders", dir.Path() + "\\share\\Product\\s.dmo", dir.File("share/Product/s.dmo"), true},
        {"a file where a folder should be", plainFile + "\\s.dmo", plainFile + "/s.dmo", false},
        {"a folder where the file should be", dir.Path() + "\\share", dir.File("share"), false},
    };
    for (const Case& c : cases) {
        DebugCapture capture;
        EXPECT_EQ(DemoSession::PrepareFile(c.name), c.writable) << c.what;
        if (c.writable) {
            EXPECT_NE(access(c.shown.c_str(), F_OK), 0) << c.what << ": the check leaves no file";
        }
        Session recorder;
        recorder.state.mRecordingDemo = true;
        recorder.state.mDemoBuffer.PutBits(0x2A5, 10);
        EXPECT_EQ(recorder.demo.Save(c.name, {1, "1.0"}), c.writable) << c.what;
        const std::string message = "Demo file cannot be written: " + c.shown + "\r\n";
        EXPECT_EQ(capture.Output(), c.writable ? "" : message + message) << c.what;
        if (!c.writable) continue;
        Session player;
        uint32_t seed = 0;
        std::string error;
        EXPECT_TRUE(player.demo.Load(c.shown, "1.0", &seed, &error)) << c.what << ": " << error;
    }
    // A file that is there keeps its bytes through the check.
    EXPECT_TRUE(DemoSession::PrepareFile(plainFile));
    EXPECT_EQ(ReadWholeFile(plainFile), "x");
}

// A file is measured before it is read: one byte over the largest file that can hold a
// stream is refused unread (a sparse file of 64 GB too); one of exactly that size is read
// and then refused for its contents.
TEST(DemoSessionTest, AFileLargerThanAnyStreamIsRefusedBeforeItIsRead) {
    TempDir dir;
    struct Case {
        uint64_t size;
        bool refusedUnread;
    } cases[] = {
        {DemoSession::MAX_FILE_BYTES, false},
        {DemoSession::MAX_FILE_BYTES + 1, true},
        {uint64_t(64) << 30, true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("big.dmo", "");
        FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(ftruncate(fileno(file), off_t(c.size)), 0) << c.size;
        std::fclose(file);
        DebugCapture capture;
        Session player;
        uint32_t seed = 0;
        std::string error;
        EXPECT_FALSE(player.demo.Load(path, "1.0", &seed, &error)) << c.size;
        EXPECT_EQ(error, "Invalid demo file.") << c.size;
        EXPECT_EQ(capture.Output().find("Demo file is larger than") != std::string::npos, c.refusedUnread) << c.size;
        std::remove(path.c_str());
    }
}
