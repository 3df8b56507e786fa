// OrvoAppBaseDemo.cpp - the playback dispatcher that feeds recorded input back, and the
// application's calls into its demo session (DemoSession.cpp: the file and the stream).
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "framework/app/DemoCommand.h"
#include "framework/app/MTRand.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/core/Debug.h"
#include "framework/widgets/InputCodes.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/Threads.h"

namespace Orvo {
namespace {

// Payload widths of the fixed-size commands.
constexpr int MOUSE_DELTA_BITS = 6;
// Absolute positions are read sign-extended, so each coordinate spans -2048 to 2047.
constexpr int MOUSE_ABSOLUTE_BITS = 12;
// The click code is read sign-extended from these 3 bits.
constexpr int CLICK_CODE_BITS = 3;

}  // namespace

// --- The file

void OrvoAppBase::SaveDemoFile() { mDemoSession.Save(mDemoFileName, {mRandSeed, mProductVersion}); }

// Told at the start, while the user can still do something about it: the session is
// recorded all the same, and its save says so again when it fails.
void OrvoAppBase::CheckDemoFileWritable() {
    if (!DemoSession::PrepareFile(mDemoFileName)) ShowErrorBoxA(DemoSession::CannotWriteText(mDemoFileName));
}

bool OrvoAppBase::LoadDemoFile(std::string* errorText) {
    return mDemoSession.Load(mDemoFileName, mProductVersion, &mRandSeed, errorText);
}

// --- Command headers

void OrvoAppBase::WriteDemoCommandStart() { mDemoSession.WriteCommandStart(); }

void OrvoAppBase::WriteLongDemoCommand(int code) { mDemoSession.WriteLongCommand(code); }

bool OrvoAppBase::DemoBitsRemain(int64_t bits) { return mDemoSession.BitsRemain(bits); }

bool OrvoAppBase::ReadDemoCommandStart(bool required) { return mDemoSession.ReadCommandStart(required); }

bool OrvoAppBase::TakeDemoResultCommand(int code, const char* codeCheckText) {
    return mDemoSession.ReplayResult(code, codeCheckText);
}

void OrvoAppBase::ReadDemoVideoData() {
    // A header is required here; when none is read, mDemoNeedsCommand stays set and nothing is
    // taken.
    ReadDemoCommandStart(true);
    if (mDemoNeedsCommand) return;
    ORVO_ASSERT(!mDemoIsShortCmd, "!mDemoIsShortCmd");
    ORVO_ASSERT(mDemoCmdNum == DEMO_VIDEO_DATA, "mDemoCmdNum == DEMO_VIDEO_DATA");
    // Anything else stays waiting for the dispatcher.
    if (mDemoIsShortCmd || mDemoCmdNum != DEMO_VIDEO_DATA) return;
    // The header is marked consumed before its payload is checked. A stream too short for the
    // payload therefore drops the command rather than leaving it for the dispatcher.
    mDemoNeedsCommand = true;
    // The 16 bits are the windowed flag, taken as a full 8-bit bool, followed by the refresh rate
    // as a byte.
    if (!DemoBitsRemain(16)) return;
    mWindowedWanted = mDemoBuffer.TakeBool();
    mRefreshRate = mDemoBuffer.TakeByte();
}

// --- Playback

void OrvoAppBase::FeedDemoPlayback() {
    if (!mPlayingDemo) return;
    // A header read ahead may be the stream's last bits: its command is still to come.
    auto commandsLeft = [this] { return !mDemoNeedsCommand || !mDemoBuffer.AtEnd(); };
    ORVO_ASSERT(commandsLeft() || mDemoStreamEnded, "!mDemoBuffer.AtEnd()");
    // Commands are taken only while the update count still equals mLastDemoUpdateCnt. The loop
    // stops at shutdown or when the stream has nothing left, and a header that does not read
    // simply rechecks these conditions.
    while (!mIsShutDown && mUpdateCount == mLastDemoUpdateCnt && commandsLeft()) {
        if (!ReadDemoCommandStart(false)) continue;
        // Each header is marked consumed before it is dispatched, so a payload that runs short
        // loses only that command.
        mDemoNeedsCommand = true;
        DispatchDemoCommand();
    }
}

void OrvoAppBase::DispatchDemoCommand() {
    // afterMove is true only when a move command was dispatched earlier in this same update, and
    // resetting to -1 lets only the very next command see it.
    const bool afterMove = mDemoMoveUpdate == mUpdateCount;
    mDemoMoveUpdate = -1;
    Buffer& stream = mDemoBuffer;
    if (mDemoIsShortCmd) {
        if (mDemoCmdNum == DEMO_SHORT_MOUSE_DELTA) {
            // Two signed 6-bit deltas of -32 to 31 each are added to the last position: from (100,
            // 50), deltas -3 and 7 give (97, 57).
            if (!DemoBitsRemain(2 * MOUSE_DELTA_BITS)) return;
            mLastDemoMouseX += stream.TakeBits(MOUSE_DELTA_BITS, true);
            mLastDemoMouseY += stream.TakeBits(MOUSE_DELTA_BITS, true);
            mDemoMoveUpdate = mUpdateCount;
            if (mWidgetMgr != nullptr) mWidgetMgr->MouseMove(mLastDemoMouseX, mLastDemoMouseY);
            return;
        }
        // Any other short command is a click, made of one direction bit and then the 3-bit code, 4
        // bits in all.
        if (!DemoBitsRemain(1 + CLICK_CODE_BITS)) return;
        const bool down = stream.TakeBits(1, false) == 1;
        const ClickCode code = ClickCode(stream.TakeBits(CLICK_CODE_BITS, true));
        if (mWidgetMgr == nullptr) return;
        // The live routing moves the mouse to every button message's point first; the
        // stream leaves out a move that did not change the position.
        if (!afterMove) mWidgetMgr->MouseMove(mLastDemoMouseX, mLastDemoMouseY);
        if (down) {
            mWidgetMgr->MouseDown(mLastDemoMouseX, mLastDemoMouseY, code);
        } else {
            mWidgetMgr->MouseUp(mLastDemoMouseX, mLastDemoMouseY, code);
        }
        return;
    }
    switch (mDemoCmdNum) {
    case DEMO_MOUSE_ABSOLUTE:
        if (!DemoBitsRemain(2 * MOUSE_ABSOLUTE_BITS)) return;
        // Sign-extended, so a drag that left the window replays at its negative position.
        mLastDemoMouseX = stream.TakeBits(MOUSE_ABSOLUTE_BITS, true);
        mLastDemoMouseY = stream.TakeBits(MOUSE_ABSOLUTE_BITS, true);
        mDemoMoveUpdate = mUpdateCount;
        if (mWidgetMgr != nullptr) mWidgetMgr->MouseMove(mLastDemoMouseX, mLastDemoMouseY);
        return;
    case DEMO_APP_ACTIVATION:
        if (!DemoBitsRemain(1)) return;
        // Regaining focus in full screen redraws every widget, and losing it opens a waiting URL
        // once.
        mHasFocus = stream.TakeBits(1, false) == 1;
        UpdateActiveState();
        if (mHasFocus && !mWindowedWanted && mWidgetMgr != nullptr) mWidgetMgr->MarkAllDirty();
        if (!mHasFocus && mUrlPending) {
            mUrlPending = false;
            OnUrlOpened(mUrlPendingText);
        }
        return;
    case DEMO_MINIMIZED: {
        // The flag is an 8-bit bool. Sound is muted or unmuted only when the state really changes
        // and no shutdown is under way, but the active state is updated in every case.
        if (!DemoBitsRemain(8)) return;
        const bool minimized = stream.TakeBool();
        if (!mIsShutDown && minimized != mMinimized) {
            mMinimized = minimized;
            if (minimized) {
                MuteSound(true);
            } else {
                UnmuteSound(true);
                if (mWidgetMgr != nullptr) mWidgetMgr->MarkAllDirty();
            }
        }
        UpdateActiveState();
        return;
    }
    case DEMO_KEY_PRESSED:
    case DEMO_KEY_RELEASED: {
        // The key code is 8 unsigned bits, 0 to 255.
        if (!DemoBitsRemain(8)) return;
        const KeyCode key = KeyCode(stream.TakeBits(8, false));
        if (mWidgetMgr == nullptr) return;
        if (mDemoCmdNum == DEMO_KEY_PRESSED) {
            mWidgetMgr->KeyDown(key);
        } else {
            mWidgetMgr->KeyUp(key);
        }
        return;
    }
    case DEMO_CHAR_TYPED: {
        if (!DemoBitsRemain(1)) return;
        // One width bit picks 16 or 8 bits. Only the low byte reaches the widgets, so 0x0141
        // arrives as 0x41.
        const int width = stream.TakeBits(1, false) == 1 ? 16 : 8;
        if (!DemoBitsRemain(width)) return;
        const int ch = stream.TakeBits(width, false);
        if (mWidgetMgr != nullptr) mWidgetMgr->CharTyped(char(uint8_t(ch & 0xFF)));
        return;
    }
    // Closing, entering and leaving carry no payload.
    case DEMO_WINDOW_CLOSED: PerformShutdown(); return;
    case DEMO_MOUSE_ENTERED:
        mMouseIn = true;
        ApplyCursor();
        return;
    case DEMO_MOUSE_LEFT:
        if (mWidgetMgr != nullptr) mWidgetMgr->MouseLeftWindow(mLastDemoMouseX, mLastDemoMouseY);
        mMouseIn = false;
        ApplyCursor();
        return;
    case DEMO_LOADING_DONE: mDemoLoadingComplete = true; return;
    case DEMO_WHEEL:
    {
        if (!DemoBitsRemain(8)) return;
        // Wheel steps are signed 8 bits, -128 to 127.
        const int steps = stream.TakeBits(8, true);
        if (mWidgetMgr != nullptr) mWidgetMgr->MouseWheel(steps);
        return;
    }
    case DEMO_VIDEO_DATA:
        // A video-data command that reaches the dispatcher reads the same 16 bits as
        // ReadDemoVideoData.
        if (!DemoBitsRemain(16)) return;
        mWindowedWanted = stream.TakeBool();
        mRefreshRate = stream.TakeByte();
        return;
    case DEMO_PADDING: return;
    // An unknown code asserts and takes no payload bits.
    default: ORVO_ASSERT_FAIL("Invalid Demo Command"); return;
    }
}

}  // namespace Orvo
