// DemoInput.cpp - the input commands of a demo's stream: the payload fields of each, and
// the recording and replaying of them.
#include "framework/app/DemoInput.h"

#include <cstdlib>

#include "framework/app/MouseMessages.h"
#include "platform/DebugOutput.h"
#include "platform/WindowMessages.h"

namespace Orvo {
namespace {

// A payload field: its width in bits, and whether it reads back sign-extended.
struct Field {
    int bits;
    bool isSigned;
};

// The payload fields of the input commands, for writing and reading alike, in stream order.
constexpr Field MOUSE_STEP{6, true};       // DEMO_SHORT_MOUSE_DELTA: dx, then dy
constexpr Field BUTTON_DOWN{1, false};     // DEMO_SHORT_MOUSE_BUTTON: pressed, then
constexpr Field CLICK_CODE{3, true};       //   the click code
// DEMO_MOUSE_ABSOLUTE: x, then y. Read sign-extended, so that a drag that left the window
// replays at its negative position.
constexpr Field MOUSE_POSITION{12, true};
constexpr Field ACTIVE{1, false};          // DEMO_APP_ACTIVATION
constexpr Field MINIMIZED{8, false};       // DEMO_MINIMIZED, a whole byte
constexpr Field KEY_CODE{8, false};        // DEMO_KEY_PRESSED, DEMO_KEY_RELEASED
constexpr Field CHAR_IS_WIDE{1, false};    // DEMO_CHAR_TYPED: the wide flag (written 0), then
constexpr Field NARROW_CHAR{8, false};     //   the character in 8 bits
constexpr Field WIDE_CHAR{16, false};      //   or in 16
constexpr Field WHEEL_STEPS{8, true};      // DEMO_WHEEL
constexpr Field WINDOWED{8, false};        // DEMO_VIDEO_DATA: the windowed flag, a whole byte,
constexpr Field REFRESH_RATE{8, false};    //   then the refresh rate

// The largest step written as a relative move, on each axis.
constexpr int MAX_MOUSE_STEP = 31;

void Put(Buffer& stream, const Field& field, int value) { stream.PutBits(value, field.bits); }

int Take(Buffer& stream, const Field& field) { return stream.TakeBits(field.bits, field.isSigned); }

}  // namespace

// --- Recording

void DemoInput::RecordMessage(const win32::MSG& msg, win32::HWND mainWindow, win32::HWND invisibleWindow) {
    if (!mState.mRecordingDemo) return;
    Buffer& stream = mState.mDemoBuffer;
    switch (msg.message) {
    case win32::WM_ACTIVATEAPP:
        if (msg.hwnd != mainWindow) return;
        mSession.WriteLongCommand(DEMO_APP_ACTIVATION);
        Put(stream, ACTIVE, msg.wParam != 0 ? 1 : 0);
        return;
    case win32::WM_SIZE:
        mSession.WriteLongCommand(DEMO_MINIMIZED);
        Put(stream, MINIMIZED, msg.wParam == win32::SIZE_MINIMIZED ? 1 : 0);
        return;
    case win32::WM_KEYDOWN:
    case win32::WM_SYSKEYDOWN:
    case win32::WM_KEYUP:
    case win32::WM_SYSKEYUP: {
        const bool down = msg.message == win32::WM_KEYDOWN || msg.message == win32::WM_SYSKEYDOWN;
        mSession.WriteLongCommand(down ? DEMO_KEY_PRESSED : DEMO_KEY_RELEASED);
        Put(stream, KEY_CODE, int(msg.wParam & 0xFF));
        return;
    }
    case win32::WM_CHAR:
        mSession.WriteLongCommand(DEMO_CHAR_TYPED);
        Put(stream, CHAR_IS_WIDE, 0);
        Put(stream, NARROW_CHAR, int(msg.wParam & 0xFF));
        return;
    case win32::WM_MOUSEWHEEL:
        mSession.WriteLongCommand(DEMO_WHEEL);
        Put(stream, WHEEL_STEPS, int16_t((msg.wParam >> 16) & 0xFFFF) / win32::WHEEL_DELTA);
        return;
    case win32::WM_CLOSE:
        if (msg.hwnd == mainWindow || msg.hwnd == invisibleWindow) RecordWindowClosed();
        return;
    default: break;
    }
    if (!IsMouseMessage(msg.message)) return;
    RecordMousePosition(win32::GET_X_LPARAM(msg.lParam), win32::GET_Y_LPARAM(msg.lParam));
    const ClickCode code = ClickCodeOf(msg.message);
    if (code == 0) return;
    mSession.WriteShortCommand(DEMO_SHORT_MOUSE_BUTTON);
    Put(stream, BUTTON_DOWN, IsButtonUp(msg.message) ? 0 : 1);
    Put(stream, CLICK_CODE, code);
}

// A move of up to 31 on both axes is written as a step (none when the mouse stayed),
// a larger one as the position.
void DemoInput::RecordMousePosition(int x, int y) {
    Buffer& stream = mState.mDemoBuffer;
    const int dx = x - mState.mLastDemoMouseX;
    const int dy = y - mState.mLastDemoMouseY;
    if (std::abs(dx) <= MAX_MOUSE_STEP && std::abs(dy) <= MAX_MOUSE_STEP) {
        if (dx != 0 || dy != 0) {
            mSession.WriteShortCommand(DEMO_SHORT_MOUSE_DELTA);
            Put(stream, MOUSE_STEP, dx);
            Put(stream, MOUSE_STEP, dy);
        }
    } else {
        mSession.WriteLongCommand(DEMO_MOUSE_ABSOLUTE);
        Put(stream, MOUSE_POSITION, x);
        Put(stream, MOUSE_POSITION, y);
    }
    mState.mLastDemoMouseX = x;
    mState.mLastDemoMouseY = y;
}

void DemoInput::RecordMouseTransit(bool entered) {
    if (mState.mRecordingDemo) mSession.WriteLongCommand(entered ? DEMO_MOUSE_ENTERED : DEMO_MOUSE_LEFT);
}

void DemoInput::RecordWindowClosed() {
    if (mState.mRecordingDemo) mSession.WriteLongCommand(DEMO_WINDOW_CLOSED);
}

void DemoInput::RecordLoadingDone() {
    if (mState.mRecordingDemo) mSession.WriteLongCommand(DEMO_LOADING_DONE);
}

void DemoInput::RecordVideoData(bool windowed, int refreshRate) {
    if (!mState.mRecordingDemo) return;
    mSession.WriteLongCommand(DEMO_VIDEO_DATA);
    Put(mState.mDemoBuffer, WINDOWED, windowed ? 1 : 0);
    Put(mState.mDemoBuffer, REFRESH_RATE, refreshRate);
}

// --- Playback

std::optional<DemoInputCommand> DemoInput::TakeDue() {
    while (mUpdateCount == mState.mLastDemoUpdateCnt && CommandsLeft()) {
        // Not due: the header read belongs to a later update, or the stream has ended.
        if (!mSession.ReadCommandStart(false)) continue;
        mState.mDemoNeedsCommand = true;
        return mState.mDemoIsShortCmd ? DecodeShort() : DecodeLong();
    }
    return std::nullopt;
}

std::optional<DemoVideoData> DemoInput::TakeStartupVideoData() {
    mSession.ReadCommandStart(true);
    if (mState.mDemoNeedsCommand) return std::nullopt;
    ORVO_ASSERT(!mState.mDemoIsShortCmd, "!mDemoIsShortCmd");
    ORVO_ASSERT(mState.mDemoCmdNum == DEMO_VIDEO_DATA, "mDemoCmdNum == DEMO_VIDEO_DATA");
    if (mState.mDemoIsShortCmd || mState.mDemoCmdNum != DEMO_VIDEO_DATA) return std::nullopt;
    mState.mDemoNeedsCommand = true;
    return ReadVideoData();
}

std::optional<DemoInputCommand> DemoInput::DecodeShort() {
    Buffer& stream = mState.mDemoBuffer;
    const bool afterMove = mMoveUpdate == mUpdateCount;
    mMoveUpdate = -1;
    if (mState.mDemoCmdNum == DEMO_SHORT_MOUSE_DELTA) {
        if (!mSession.BitsRemain(2 * MOUSE_STEP.bits)) return std::nullopt;
        mState.mLastDemoMouseX += Take(stream, MOUSE_STEP);
        mState.mLastDemoMouseY += Take(stream, MOUSE_STEP);
        mMoveUpdate = mUpdateCount;
        return DemoMouseMove{mState.mLastDemoMouseX, mState.mLastDemoMouseY};
    }
    if (!mSession.BitsRemain(BUTTON_DOWN.bits + CLICK_CODE.bits)) return std::nullopt;
    const bool down = Take(stream, BUTTON_DOWN) == 1;
    const ClickCode code = Take(stream, CLICK_CODE);
    return DemoMouseButton{down, code, mState.mLastDemoMouseX, mState.mLastDemoMouseY, afterMove};
}

std::optional<DemoInputCommand> DemoInput::DecodeLong() {
    Buffer& stream = mState.mDemoBuffer;
    mMoveUpdate = -1;
    auto have = [this](int bits) { return mSession.BitsRemain(bits); };
    switch (mState.mDemoCmdNum) {
    case DEMO_MOUSE_ABSOLUTE:
        if (!have(2 * MOUSE_POSITION.bits)) return std::nullopt;
        mState.mLastDemoMouseX = Take(stream, MOUSE_POSITION);
        mState.mLastDemoMouseY = Take(stream, MOUSE_POSITION);
        mMoveUpdate = mUpdateCount;
        return DemoMouseMove{mState.mLastDemoMouseX, mState.mLastDemoMouseY};
    case DEMO_APP_ACTIVATION:
        if (!have(ACTIVE.bits)) return std::nullopt;
        return DemoActivation{Take(stream, ACTIVE) == 1};
    case DEMO_MINIMIZED:
        if (!have(MINIMIZED.bits)) return std::nullopt;
        return DemoMinimize{Take(stream, MINIMIZED) != 0};
    case DEMO_KEY_PRESSED:
    case DEMO_KEY_RELEASED:
        if (!have(KEY_CODE.bits)) return std::nullopt;
        return DemoKey{mState.mDemoCmdNum == DEMO_KEY_PRESSED, Take(stream, KEY_CODE)};
    case DEMO_CHAR_TYPED: {
        if (!have(CHAR_IS_WIDE.bits)) return std::nullopt;
        const Field& character = Take(stream, CHAR_IS_WIDE) == 1 ? WIDE_CHAR : NARROW_CHAR;
        if (!have(character.bits)) return std::nullopt;
        return DemoChar{Take(stream, character)};
    }
    case DEMO_WHEEL:
        if (!have(WHEEL_STEPS.bits)) return std::nullopt;
        return DemoWheel{Take(stream, WHEEL_STEPS)};
    case DEMO_MOUSE_LEFT: return DemoMouseLeft{mState.mLastDemoMouseX, mState.mLastDemoMouseY};
    case DEMO_VIDEO_DATA:
        if (auto video = ReadVideoData()) return *video;
        return std::nullopt;
    case DEMO_WINDOW_CLOSED:
    case DEMO_MOUSE_ENTERED:
    case DEMO_LOADING_DONE:
    case DEMO_PADDING: return DemoSignal{DemoCommand(mState.mDemoCmdNum)};
    default: return DemoNotInput{mState.mDemoCmdNum};
    }
}

std::optional<DemoVideoData> DemoInput::ReadVideoData() {
    if (!mSession.BitsRemain(WINDOWED.bits + REFRESH_RATE.bits)) return std::nullopt;
    const bool windowed = Take(mState.mDemoBuffer, WINDOWED) != 0;
    return DemoVideoData{windowed, Take(mState.mDemoBuffer, REFRESH_RATE)};
}

}  // namespace Orvo
