// DemoInput.h - the input commands of a demo's stream, written and read in one place: a
// queued message, a mouse transit, the end of loading or the display's video data is
// recorded, and the next replayed command comes back as a typed value.
#pragma once

#include <optional>
#include <variant>

#include "framework/app/DemoCommand.h"
#include "framework/app/DemoSession.h"
#include "framework/widgets/InputCodes.h"
#include "platform/MessageQueue.h"
#include "platform/Win32Types.h"

namespace Orvo {

// The replayed input commands. A position is where the mouse is after the command.
struct DemoMouseMove {
    int x = 0, y = 0;
    bool operator==(const DemoMouseMove&) const = default;
};
struct DemoMouseButton {
    bool down = false;
    ClickCode code = 0;
    int x = 0, y = 0;
    // A position command of the same update came just before: the mouse is there already.
    bool afterMove = false;
    bool operator==(const DemoMouseButton&) const = default;
};
struct DemoActivation {
    bool active = false;
    bool operator==(const DemoActivation&) const = default;
};
struct DemoMinimize {
    bool minimized = false;
    bool operator==(const DemoMinimize&) const = default;
};
struct DemoKey {
    bool down = false;
    int key = 0;
    bool operator==(const DemoKey&) const = default;
};
// The character as recorded: 8 bits, or 16 in a stream that says it is wide.
struct DemoChar {
    int character = 0;
    bool operator==(const DemoChar&) const = default;
};
struct DemoWheel {
    int steps = 0;
    bool operator==(const DemoWheel&) const = default;
};
struct DemoMouseLeft {
    int x = 0, y = 0;
    bool operator==(const DemoMouseLeft&) const = default;
};
struct DemoVideoData {
    bool windowed = false;
    int refreshRate = 0;
    bool operator==(const DemoVideoData&) const = default;
};
// A command without payload: DEMO_WINDOW_CLOSED, DEMO_MOUSE_ENTERED, DEMO_LOADING_DONE or
// DEMO_PADDING.
struct DemoSignal {
    DemoCommand code = DEMO_PADDING;
    bool operator==(const DemoSignal&) const = default;
};
// A long command that is no input: a result nobody asked for, or an unassigned code.
struct DemoNotInput {
    int code = 0;
    bool operator==(const DemoNotInput&) const = default;
};

using DemoInputCommand = std::variant<DemoMouseMove, DemoMouseButton, DemoActivation, DemoMinimize, DemoKey, DemoChar,
                                      DemoWheel, DemoMouseLeft, DemoVideoData, DemoSignal, DemoNotInput>;

class DemoInput {
public:
    // The codec reads and writes the session's stream at the update count kept there.
    DemoInput(DemoSession& session, DemoSessionState& state, const int& updateCount)
        : mSession(session), mState(state), mUpdateCount(updateCount) {}
    DemoInput(const DemoInput&) = delete;
    DemoInput& operator=(const DemoInput&) = delete;

    // --- Recording: each writes only while a demo is recorded.
    // A message taken from the queue. Activation counts for the main window only, a close
    // for the main or the invisible window.
    void RecordMessage(const win32::MSG& msg, win32::HWND mainWindow, win32::HWND invisibleWindow);
    void RecordMouseTransit(bool entered);
    // The application's window was closed: by the user (a queued close) or by the end of
    // the session, which a playback must meet as the same close.
    void RecordWindowClosed();
    void RecordLoadingDone();
    void RecordVideoData(bool windowed, int refreshRate);

    // --- Playback
    // The next command due at this update, taken off the stream; none when the next one
    // is due later, or the stream is used up or ends inside the command.
    std::optional<DemoInputCommand> TakeDue();
    // The first command of a playback, which must be the video data (asserted); anything
    // else stays waiting for the dispatcher.
    std::optional<DemoVideoData> TakeStartupVideoData();
    // Whether a command may still come: a header read ahead, or bits left to read.
    bool CommandsLeft() const { return !mState.mDemoNeedsCommand || !mState.mDemoBuffer.AtEnd(); }

private:
    void RecordMousePosition(int x, int y);
    std::optional<DemoInputCommand> DecodeShort();
    std::optional<DemoInputCommand> DecodeLong();
    std::optional<DemoVideoData> ReadVideoData();

    DemoSession& mSession;
    DemoSessionState& mState;
    const int& mUpdateCount;
    // The update of the last position command replayed (-1: the last command was no
    // position): a button command right after it at that update belongs to its message.
    int mMoveUpdate = -1;
};

}  // namespace Orvo
