// DemoSession.h - a demo's command stream: the headers of long and short commands, the
// results that take part in a demo (their bits and payloads), synchronised values and
// checks, markers, the numbering of tracked handles, and the demo file. It runs over a
// bare stream with no window or widgets: the application dispatches the replayed input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <string>
#include <utility>

#include "framework/core/Buffer.h"
#include "framework/core/DemoResultTap.h"
#include "platform/Win32Types.h"

namespace Orvo {

// Where a result that takes part in a demo comes from in this run.
enum class DemoResultSource {
    Live,        // no demo replays: the call runs, and a recording stores its result
    Stream,      // the demo replays it from the stream
    AfterClose,  // the user closed the window during the replay: the caller's fixed answer
};

// The stream state, under the application's member names. The application inherits it,
// so they stay reachable as its own members.
struct DemoSessionState {
    bool mRecordingDemo = false;
    bool mPlayingDemo = false;
    // The user closed the window during a replay: results are no longer taken from it.
    bool mCloseRequested = false;
    int mLastDemoMouseX = 0;
    int mLastDemoMouseY = 0;
    int mDemoLength = 0;
    int mLastDemoUpdateCnt = 0;
    int mLastRecordedMouseX = 0;
    int mLastRecordedMouseY = 0;
    Buffer mDemoBuffer;
    bool mDemoNeedsCommand = true;
    bool mDemoIsShortCmd = false;
    int mDemoCmdNum = 0;
    bool mDemoLoadingComplete = false;
    // The stream ran out (or broke off inside a command); reported once.
    bool mDemoStreamEnded = false;
    // The update at which the command replayed last was a mouse position (-1: it was
    // not one): a button command right after it at the same update belongs to the same
    // message.
    int mDemoMoveUpdate = -1;
    std::map<win32::HANDLE, int> mHandleToIntMap;
    int mCurHandleNum = 0;
    std::list<std::pair<std::string, int>> mDemoMarkerList;
};

class DemoSession final : public DemoResultTap {
public:
    // The session reads the update count and the main thread's id where they are kept.
    DemoSession(DemoSessionState& state, const int& updateCount, const uint32_t& primaryThreadId)
        : mState(state), mUpdateCount(updateCount), mPrimaryThreadId(primaryThreadId) {}
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    // --- The file: its header, markers and stream.
    // The largest file that can hold the longest stream (whose bit count must stay below
    // 2^31) beside its fixed fields and the longest version text; a larger one is refused
    // before anything is read.
    static constexpr uint64_t MAX_STREAM_BYTES = uint64_t(INT32_MAX) / 8;
    static constexpr uint64_t MAX_FILE_BYTES = MAX_STREAM_BYTES + 4 + 4 + 4 + 2 + 0xFFFF + 4 + 4;
    struct FileHeader {
        uint32_t randSeed = 0;
        std::string productVersion;
    };
    // Writes the file while recording, making its folder when missing; false (with a line
    // in the debug output) when it cannot be written.
    bool Save(const std::string& fileName, const FileHeader& header) const;
    // Before a recording: makes the file's folder and tells whether the file can be
    // written, leaving what is there as it was.
    static bool PrepareFile(const std::string& fileName);
    // A file name as messages show it: in this system's form, one separator throughout.
    static std::string ShownPath(const std::string& fileName);
    // What the debug output and the error box say when the file cannot be written.
    static std::string CannotWriteText(const std::string& fileName);
    // Reads the file for playback; the seed read goes to `randSeed` and the random
    // generator. `productVersion` is the one the file must be for.
    bool Load(const std::string& fileName, const std::string& productVersion, uint32_t* randSeed,
              std::string* errorText);

    // --- Command headers.
    void WriteCommandStart();
    void WriteLongCommand(int code);
    // Reads the next header unless one is waiting; whether the waiting command is due.
    bool ReadCommandStart(bool required);
    // Whether bits more bits remain in the stream; when not, playback of the stream ends.
    bool BitsRemain(int64_t bits);

    // --- The tap for outside results (settings, files, clipboard, handle waits, HTTP,
    // the 3D self-test): is a demo replaying or recording, replay a result, record one,
    // and put or take its payload in the stream.
    bool IsReplaying() const override { return mState.mPlayingDemo; }
    bool IsRecording() const { return mState.mRecordingDemo; }
    // The one playback guard of every result reader.
    DemoResultSource SourceOfResult() const;
    // A one-bit result in playback: the recorded bit in *result, or `closedAnswer` after
    // a close; false when the result is to be had live.
    bool ReplayedBit(int code, const char* codeCheckText, bool closedAnswer, bool* result);
    // Playback: takes the due result command of the code; false when the stream has none.
    bool ReplayResult(int code, const char* codeCheckText);
    // Playback: takes the due result command of the code only when its payload starts
    // with the id and `payloadBits` more bits follow; otherwise it stays waiting.
    bool ReplayResultFor(int code, int32_t id, int64_t payloadBits);
    // Recording: writes the header of a result command; its payload follows.
    void RecordResult(int code) { WriteLongCommand(code); }
    Buffer& Payload() { return mState.mDemoBuffer; }
    // A result that is one success bit.
    bool ReplayResultBit(int code, const char* codeCheckText);
    void RecordResultBit(int code, bool success);

    // --- Values, checks, markers and handles that take part in a demo.
    // SyncString, SyncInt and SyncBool come with the tap.
    void SyncBuffer(Buffer& buffer) override;
    void AssertStringEqual(const std::string& value);
    void AssertIntEqual(int value);
    void AddMarker(const std::string& name) { mState.mDemoMarkerList.emplace_back(name, mUpdateCount); }
    void TrackHandle(win32::HANDLE handle);
    void WaitOnTrackedHandle(win32::HANDLE handle);
    bool WaitOnTrackedHandleTimed(win32::HANDLE handle);

private:
    static FILE* OpenForWriting(const std::string& fileName, const char* mode);

    DemoSessionState& mState;
    const int& mUpdateCount;
    const uint32_t& mPrimaryThreadId;
};

}  // namespace Orvo
