// OrvoAppBaseInput.cpp - the queued messages taken between updates and the input a demo
// replays: the live routing to the widgets and the application, and beside it the
// replayed one (the demo stream's side is DemoInput.cpp); URL launching, whose outcome
// the focus and timer messages decide.
#include <variant>

#include "framework/app/DemoCommand.h"
#include "framework/app/MouseMessages.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/widgets/InputCodes.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/DebugOutput.h"
#include "platform/Input.h"
#include "platform/Shell.h"
#include "platform/SystemSound.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace Orvo {
namespace {

// One call for each kind of replayed command, picked by its type.
template <class... Calls>
struct Overloaded : Calls... {
    using Calls::operator()...;
};
// Spelled out because clang 14 does not yet deduce an aggregate's template arguments.
template <class... Calls>
Overloaded(Calls...) -> Overloaded<Calls...>;

}  // namespace

// During recording, each message is written to the demo before it is acted on, so it precedes
// anything its routing records, such as a mouse transit. During playback no message is routed,
// because the input comes from the stream. The one exception is a close of the main or invisible
// window, which still shuts the application down. The return value tells whether messages remain,
// so with onlyOne set a caller can keep draining them one at a time.
bool OrvoAppBase::DrainQueuedMessages(bool onlyOne) {
    while (!mMessageQueue.empty()) {
        const win32::MSG msg = mMessageQueue.front();
        mMessageQueue.pop_front();
        if (mRecordingDemo && !mIsShutDown) mDemoInput.RecordMessage(msg, mMainWindow, mInvisibleWindow);
        if (!mPlayingDemo) {
            RouteMessage(msg);
        } else if (msg.message == win32::WM_CLOSE && (msg.hwnd == mMainWindow || msg.hwnd == mInvisibleWindow)) {
            ShutDownAsClosed();
        }
        if (onlyOne) break;
    }
    return !mMessageQueue.empty();
}

void OrvoAppBase::RouteMessage(const win32::MSG& msg) {
    switch (msg.message) {
    case win32::WM_KEYDOWN:
    case win32::WM_SYSKEYDOWN: RouteKeyDown(msg); return;
    case win32::WM_KEYUP:
    case win32::WM_SYSKEYUP:
        // Input time is stamped with the time of the last timer tick, not read from the clock.
        mLastInputTime = mLastTimerTime;
        if (mWidgetMgr != nullptr) mWidgetMgr->KeyUp(KeyCode(msg.wParam));
        return;
    case win32::WM_CHAR:
        mLastInputTime = mLastTimerTime;
        if (mWidgetMgr != nullptr) mWidgetMgr->CharTyped(char(uint8_t(msg.wParam)));
        return;
    case win32::WM_MOVE:
        // The windowed position is remembered only while the window is shown normally, so a
        // minimised or maximised placement does not overwrite it.
        if (msg.hwnd == mMainWindow && mWindowedWanted) {
            win32::WINDOWPLACEMENT placement{};
            placement.length = sizeof(placement);
            win32::GetWindowPlacement(mMainWindow, &placement);
            if (placement.showCmd == win32::UINT(win32::SW_SHOW) ||
                placement.showCmd == win32::UINT(win32::SW_SHOWNORMAL)) {
                mPreferredX = placement.rcNormalPosition.left;
                mPreferredY = placement.rcNormalPosition.top;
            }
        }
        return;
    case win32::WM_SIZE: RouteSize(msg); return;
    case win32::WM_SYSCOLORCHANGE:
    case win32::WM_DISPLAYCHANGE:
        if (mWidgetMgr != nullptr) {
            mWidgetMgr->SystemColorsChangedAll();
            mWidgetMgr->MarkAllDirty();
        }
        return;
    case win32::WM_ACTIVATEAPP:
        // Only the main window's activation counts. Losing focus while a URL launch is pending is
        // taken as the browser having come up, so it counts as opened.
        if (msg.hwnd != mMainWindow || mCrashed || mIsShutDown) return;
        UpdateActiveState();
        if (mHasFocus && !mWindowedNow && mWidgetMgr != nullptr) mWidgetMgr->MarkAllDirty();
        if (mUrlPending && !mHasFocus) {
            mUrlPending = false;
            OnUrlOpened(mUrlPendingText);
        }
        return;
    case win32::WM_TIMER: RouteTimer(msg); return;
    case win32::WM_MOUSEWHEEL:
        // The signed high word of wParam holds the wheel delta in multiples of 120 per notch: a
        // delta of -240 becomes -2 steps.
        if (mWidgetMgr != nullptr) mWidgetMgr->MouseWheel(int(int8_t(int16_t((msg.wParam >> 16) & 0xFFFF) / 120)));
        return;
    case win32::WM_CLOSE:
        if (msg.hwnd == mMainWindow || msg.hwnd == mInvisibleWindow) ShutDownAsClosed();
        return;
    default:
        if (IsMouseMessage(msg.message)) RouteMouse(msg);
        return;
    }
}

void OrvoAppBase::RouteKeyDown(const win32::MSG& msg) {
    mLastInputTime = mLastTimerTime;
    const int key = int(msg.wParam);
    // Alt+Enter toggles windowed mode unless full screen is forced or the colour depth is a
    // problem. The key states are cleared so that Alt is not left held, and the key is not passed
    // on.
    if (msg.message == win32::WM_SYSKEYDOWN && key == win32::VK_RETURN && !mForcedFullScreen && !mColorDepthProblem) {
        SetWindowedMode(!mWindowedWanted);
        ClearKeyStates();
        return;
    }
    // Ctrl+Alt+D toggles the debug keys and plays a confirmation sound. The D is then still
    // offered to the debug keys and, unless they take it, to the widgets.
    if (key == 'D' && mWidgetMgr != nullptr && mWidgetMgr->IsKeyHeld(win32::VK_CONTROL) &&
        mWidgetMgr->IsKeyHeld(win32::VK_MENU)) {
        win32::PlaySoundA(SYSTEM_CONFIRMATION_SOUND, nullptr, win32::SND_ASYNC);
        mDebugKeysEnabled = !mDebugKeysEnabled;
    }
    if (mDebugKeysEnabled && HandleDebugKey(key)) return;
    if (mWidgetMgr != nullptr) mWidgetMgr->KeyDown(KeyCode(key));
}

void OrvoAppBase::RouteSize(const win32::MSG& msg) {
    const bool minimized = msg.wParam == win32::SIZE_MINIMIZED;
    // Sound is muted or unmuted only when the minimised state actually changes and muting on lost
    // focus is on. Restoring also redraws everything.
    if (msg.hwnd == mMainWindow && !mIsShutDown && minimized != mMinimized) {
        mMinimized = minimized;
        if (minimized) {
            if (mMuteOnLostFocus) MuteSound(true);
        } else {
            if (mMuteOnLostFocus) UnmuteSound(true);
            if (mWidgetMgr != nullptr) mWidgetMgr->MarkAllDirty();
        }
    }
    UpdateActiveState();
    // Maximising the window switches to full screen.
    if (msg.wParam == win32::SIZE_MAXIMIZED) SetWindowedMode(false);
}

bool OrvoAppBase::LaunchUrl(const std::string& url, bool shutdownAfter) {
    // A launch of the URL that is already pending reports success without opening it again.
    if (mUrlPending && mUrlPendingText == url) return true;
    mShutdownAfterUrl = shutdownAfter;
    mUrlPending = true;
    mUrlPendingText = url;
    mUrlLaunchTime = win32::GetTickCount();
    // The shell stand-in refuses anything but http, https and mailto URLs.
    if (win32::ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, win32::SW_SHOWNORMAL) > 32) return true;
    OnUrlOpenFailed(url);
    return false;
}

void OrvoAppBase::OnUrlOpenFailed(const std::string&) { mUrlPending = false; }

void OrvoAppBase::OnUrlOpened(const std::string&) {
    mUrlPending = false;
    // When the launch asked for it, the application shuts down once the URL counts as opened.
    if (mShutdownAfterUrl) PerformShutdown();
}

void OrvoAppBase::RouteTimer(const win32::MSG& msg) {
    if (mCrashed || !mInMainLoop) return;
    const uint32_t now = win32::GetTickCount();
    // A gap of more than 500 ms between ticks starts a new run of ticks. The unsigned subtraction
    // still works when the tick count wraps.
    if (now - mLastTimerTime > 500) mTimerRunStart = now;
    mLastTimerTime = now;

    // A pending URL is judged only after 5 s of unbroken ticks. If more than 8 s have passed since
    // the launch and the application has lost focus, the URL counts as opened. If more than 12 s
    // have passed and it still has focus, the launch counts as failed. Between those times, with
    // focus, nothing changes.
    if (mUrlPending && now - mTimerRunStart > 5000) {
        if (now - mUrlLaunchTime > 8000 && !mHasFocus) {
            mUrlPending = false;
            OnUrlOpened(mUrlPendingText);
        } else if (now - mUrlLaunchTime > 12000 && mHasFocus) {
            mUrlPending = false;
            OnUrlOpenFailed(mUrlPendingText);
        }
    }

    // The mouse test runs only for the main window's timer and only once a display exists.
    if (mDisplayInterface == nullptr || msg.hwnd != mMainWindow) return;
    win32::POINT origin{0, 0};
    win32::ClientToScreen(mMainWindow, &origin);
    win32::POINT corner{mDisplayInterface->mDisplayWidth, mDisplayInterface->mDisplayHeight};
    win32::ClientToScreen(mMainWindow, &corner);
    win32::POINT cursor{};
    win32::GetCursorPos(&cursor);
    // The cursor counts as inside only over the display's client area and only when the main
    // window is the topmost window at that point, so a window covering it counts as outside.
    const bool inside = win32::WindowFromPoint(cursor) == mMainWindow && cursor.x >= origin.x &&
                        cursor.y >= origin.y && cursor.x < corner.x && cursor.y < corner.y;
    if (inside == mMouseIn) return;
    if (mRecordingDemo && !mIsShutDown) mDemoInput.RecordMouseTransit(inside);
    // On leaving, the widgets get the last cursor position in their own coordinates. Entering is
    // handled by RouteMouse on the next mouse message.
    if (!inside && mWidgetMgr != nullptr) {
        int x = cursor.x - origin.x;
        int y = cursor.y - origin.y;
        mWidgetMgr->MapMousePoint(x, y);
        mWidgetMgr->MouseLeftWindow(x, y);
    }
    mMouseIn = inside;
    ApplyCursor();
}

void OrvoAppBase::RouteMouse(const win32::MSG& msg) {
    if (mCrashed || mWidgetMgr == nullptr) return;
    int x = win32::GET_X_LPARAM(msg.lParam);
    int y = win32::GET_Y_LPARAM(msg.lParam);
    mWidgetMgr->MapMousePoint(x, y);
    mLastInputTime = mLastTimerTime;
    // Every mouse message moves the mouse first, so a button is always handled at the message's
    // own point.
    mWidgetMgr->MouseMove(x, y);
    if (!mMouseIn) {
        if (mRecordingDemo && !mIsShutDown) mDemoInput.RecordMouseTransit(true);
        mMouseIn = true;
        ApplyCursor();
    }
    const int code = ClickCodeOf(msg.message);
    if (code == 0) return;
    if (!IsButtonUp(msg.message)) {
        // Capturing on a button down makes the matching button-up arrive even if it happens
        // outside the window.
        win32::SetCapture(msg.hwnd);
        mWidgetMgr->MouseDown(x, y, ClickCode(code));
        return;
    }
    // The capture ends with the last held button.
    if ((mWidgetMgr->mHeldButtons & ~ButtonMaskOfClickCode(code)) == 0) win32::ReleaseCapture();
    mWidgetMgr->MouseUp(x, y, ClickCode(code));
}

// The replayed input, as the dispatcher hands it on. It differs from the live routing:
// no capture, no debug keys, no Alt+Enter; focus and minimising come from the stream,
// not the window, and a button always acts at the last replayed position.
void OrvoAppBase::ApplyReplayedInput(const DemoInputCommand& command) {
    WidgetManager* widgets = mWidgetMgr;
    std::visit(Overloaded{
                   [&](const DemoMouseMove& move) {
                       if (widgets != nullptr) widgets->MouseMove(move.x, move.y);
                   },
                   [&](const DemoMouseButton& button) {
                       if (widgets == nullptr) return;
                       // The live routing moves the mouse to every button message's point
                       // first; the stream leaves out a move that did not change it.
                       if (!button.afterMove) widgets->MouseMove(button.x, button.y);
                       // As in the live routing, the button acts after the mouse has moved to its
                       // point.
                       if (button.down) {
                           widgets->MouseDown(button.x, button.y, button.code);
                       } else {
                           widgets->MouseUp(button.x, button.y, button.code);
                       }
                   },
                   [&](const DemoActivation& activation) { ApplyReplayedActivation(activation.active); },
                   [&](const DemoMinimize& minimize) { ApplyReplayedMinimize(minimize.minimized); },
                   [&](const DemoKey& key) {
                       if (widgets == nullptr) return;
                       if (key.down) {
                           widgets->KeyDown(KeyCode(key.key));
                       } else {
                           widgets->KeyUp(KeyCode(key.key));
                       }
                   },
                   [&](const DemoChar& typed) {
                       if (widgets != nullptr) widgets->CharTyped(char(uint8_t(typed.character & 0xFF)));
                   },
                   [&](const DemoWheel& wheel) {
                       if (widgets != nullptr) widgets->MouseWheel(wheel.steps);
                   },
                   [&](const DemoMouseLeft& left) {
                       if (widgets != nullptr) widgets->MouseLeftWindow(left.x, left.y);
                       // Leaving comes only from the stream here. An entry arrives as the
                       // DEMO_MOUSE_ENTERED signal.
                       mMouseIn = false;
                       ApplyCursor();
                   },
                   [&](const DemoVideoData& video) { ApplyReplayedVideoData(video); },
                   [&](const DemoSignal& signal) { ApplyReplayedSignal(signal.code); },
                   [&](const DemoNotInput&) { ORVO_ASSERT_FAIL("Invalid Demo Command"); },
               },
               command);
}

void OrvoAppBase::ApplyReplayedActivation(bool active) {
    mHasFocus = active;
    UpdateActiveState();
    // Focus is set straight from the stream and not read from the window. The repaint test uses
    // the wanted windowed state rather than the current one.
    if (mHasFocus && !mWindowedWanted && mWidgetMgr != nullptr) mWidgetMgr->MarkAllDirty();
    if (!mHasFocus && mUrlPending) {
        mUrlPending = false;
        OnUrlOpened(mUrlPendingText);
    }
}

// Unlike the live routing, minimising in playback mutes and unmutes whatever the
// mute-on-lost-focus setting is.
void OrvoAppBase::ApplyReplayedMinimize(bool minimized) {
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
}

void OrvoAppBase::ApplyReplayedVideoData(const DemoVideoData& video) {
    // Only the wanted windowed state and the refresh rate are taken from the recorded video data;
    // the display itself is not switched here.
    mWindowedWanted = video.windowed;
    mRefreshRate = video.refreshRate;
}

void OrvoAppBase::ApplyReplayedSignal(DemoCommand code) {
    switch (code) {
    // A recorded window close shuts the application down at the same point in playback.
    case DEMO_WINDOW_CLOSED: PerformShutdown(); return;
    case DEMO_MOUSE_ENTERED:
        mMouseIn = true;
        ApplyCursor();
        return;
    case DEMO_LOADING_DONE: mDemoLoadingComplete = true; return;
    default: return;  // padding
    }
}

bool OrvoAppBase::IsReservedAltKey(int ch) {
    // Upper-case letters are folded to lower case, so 'R' and 'r' are both reserved, as is a
    // carriage return.
    const int lower = (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : ch;
    return lower == '\r' || lower == 'r';
}

// This base version intercepts no key.
bool OrvoAppBase::InterceptKeyDown(int, bool, bool) { return false; }

}  // namespace Orvo
