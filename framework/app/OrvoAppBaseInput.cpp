// OrvoAppBaseInput.cpp - the queued messages taken between updates: their recording into
// the demo stream and their routing to the widgets and the application; URL launching,
// whose outcome the focus and timer messages decide.
#include <cstdlib>

#include "framework/app/DemoCommand.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/widgets/InputCodes.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Input.h"
#include "platform/Shell.h"
#include "platform/SystemSound.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace Orvo {
namespace {

// The largest move written as a relative one, on each axis.
constexpr int MAX_RELATIVE_MOVE = 31;

bool IsMouseMessage(win32::UINT message) {
    return message >= win32::WM_MOUSEMOVE && message <= win32::WM_MBUTTONUP;
}

// The click code of a button message, 0 for a move.
int ClickCodeOf(win32::UINT message) {
    switch (message) {
    case win32::WM_LBUTTONDOWN:
    case win32::WM_LBUTTONUP: return CLICK_LEFT;
    case win32::WM_LBUTTONDBLCLK: return CLICK_LEFT_DOUBLE;
    case win32::WM_RBUTTONDOWN:
    case win32::WM_RBUTTONUP: return CLICK_RIGHT;
    case win32::WM_RBUTTONDBLCLK: return CLICK_RIGHT_DOUBLE;
    case win32::WM_MBUTTONDOWN:
    case win32::WM_MBUTTONUP: return CLICK_MIDDLE;
    default: return 0;
    }
}

bool IsButtonUp(win32::UINT message) {
    return message == win32::WM_LBUTTONUP || message == win32::WM_RBUTTONUP || message == win32::WM_MBUTTONUP;
}

}  // namespace

bool OrvoAppBase::DrainQueuedMessages(bool onlyOne) {
    while (!mMessageQueue.empty()) {
        const win32::MSG msg = mMessageQueue.front();
        mMessageQueue.pop_front();
        if (mRecordingDemo && !mIsShutDown) RecordQueuedMessage(msg);
        if (!mPlayingDemo) {
            RouteMessage(msg);
        } else if (msg.message == win32::WM_CLOSE && (msg.hwnd == mMainWindow || msg.hwnd == mInvisibleWindow)) {
            mCloseRequested = true;
            PerformShutdown();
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
        mLastInputTime = mLastTimerTime;
        if (mWidgetMgr != nullptr) mWidgetMgr->KeyUp(KeyCode(msg.wParam));
        return;
    case win32::WM_CHAR:
        mLastInputTime = mLastTimerTime;
        if (mWidgetMgr != nullptr) mWidgetMgr->CharTyped(char(uint8_t(msg.wParam)));
        return;
    case win32::WM_MOVE:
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
        if (mWidgetMgr != nullptr) mWidgetMgr->MouseWheel(int(int8_t(int16_t((msg.wParam >> 16) & 0xFFFF) / 120)));
        return;
    case win32::WM_CLOSE:
        if (msg.hwnd == mMainWindow || msg.hwnd == mInvisibleWindow) {
            mCloseRequested = true;
            PerformShutdown();
        }
        return;
    default:
        if (IsMouseMessage(msg.message)) RouteMouse(msg);
        return;
    }
}

void OrvoAppBase::RouteKeyDown(const win32::MSG& msg) {
    mLastInputTime = mLastTimerTime;
    const int key = int(msg.wParam);
    if (msg.message == win32::WM_SYSKEYDOWN && key == win32::VK_RETURN && !mForcedFullScreen && !mColorDepthProblem) {
        SetWindowedMode(!mWindowedWanted);
        ClearKeyStates();
        return;
    }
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
    if (msg.wParam == win32::SIZE_MAXIMIZED) SetWindowedMode(false);
}

bool OrvoAppBase::LaunchUrl(const std::string& url, bool shutdownAfter) {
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
    if (mShutdownAfterUrl) PerformShutdown();
}

void OrvoAppBase::RouteTimer(const win32::MSG& msg) {
    if (mCrashed || !mInMainLoop) return;
    const uint32_t now = win32::GetTickCount();
    if (now - mLastTimerTime > 500) mTimerRunStart = now;
    mLastTimerTime = now;

    if (mUrlPending && now - mTimerRunStart > 5000) {
        if (now - mUrlLaunchTime > 8000 && !mHasFocus) {
            mUrlPending = false;
            OnUrlOpened(mUrlPendingText);
        } else if (now - mUrlLaunchTime > 12000 && mHasFocus) {
            mUrlPending = false;
            OnUrlOpenFailed(mUrlPendingText);
        }
    }

    if (mDisplayInterface == nullptr || msg.hwnd != mMainWindow) return;
    win32::POINT origin{0, 0};
    win32::ClientToScreen(mMainWindow, &origin);
    win32::POINT corner{mDisplayInterface->mDisplayWidth, mDisplayInterface->mDisplayHeight};
    win32::ClientToScreen(mMainWindow, &corner);
    win32::POINT cursor{};
    win32::GetCursorPos(&cursor);
    const bool inside = win32::WindowFromPoint(cursor) == mMainWindow && cursor.x >= origin.x &&
                        cursor.y >= origin.y && cursor.x < corner.x && cursor.y < corner.y;
    if (inside == mMouseIn) return;
    if (mRecordingDemo && !mIsShutDown) RecordMouseTransit(inside);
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
    mWidgetMgr->MouseMove(x, y);
    if (!mMouseIn) {
        if (mRecordingDemo && !mIsShutDown) RecordMouseTransit(true);
        mMouseIn = true;
        ApplyCursor();
    }
    const int code = ClickCodeOf(msg.message);
    if (code == 0) return;
    if (!IsButtonUp(msg.message)) {
        win32::SetCapture(msg.hwnd);
        mWidgetMgr->MouseDown(x, y, ClickCode(code));
        return;
    }
    // The capture ends with the last held button.
    if ((mWidgetMgr->mHeldButtons & ~ButtonMaskOfClickCode(code)) == 0) win32::ReleaseCapture();
    mWidgetMgr->MouseUp(x, y, ClickCode(code));
}

bool OrvoAppBase::IsReservedAltKey(int ch) {
    const int lower = (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : ch;
    return lower == '\r' || lower == 'r';
}

bool OrvoAppBase::InterceptKeyDown(int, bool, bool) { return false; }

// --- Demo recording of the input

void OrvoAppBase::RecordQueuedMessage(const win32::MSG& msg) {
    switch (msg.message) {
    case win32::WM_ACTIVATEAPP:
        if (msg.hwnd != mMainWindow) return;
        WriteLongDemoCommand(DEMO_APP_ACTIVATION);
        mDemoBuffer.PutBits(msg.wParam != 0 ? 1 : 0, 1);
        return;
    case win32::WM_SIZE:
        WriteLongDemoCommand(DEMO_MINIMIZED);
        mDemoBuffer.PutBool(msg.wParam == win32::SIZE_MINIMIZED);
        return;
    case win32::WM_KEYDOWN:
    case win32::WM_SYSKEYDOWN:
        WriteLongDemoCommand(DEMO_KEY_PRESSED);
        mDemoBuffer.PutBits(int(msg.wParam & 0xFF), 8);
        return;
    case win32::WM_KEYUP:
    case win32::WM_SYSKEYUP:
        WriteLongDemoCommand(DEMO_KEY_RELEASED);
        mDemoBuffer.PutBits(int(msg.wParam & 0xFF), 8);
        return;
    case win32::WM_CHAR:
        WriteLongDemoCommand(DEMO_CHAR_TYPED);
        mDemoBuffer.PutBits(0, 1);
        mDemoBuffer.PutBits(int(msg.wParam & 0xFF), 8);
        return;
    case win32::WM_MOUSEWHEEL:
        WriteLongDemoCommand(DEMO_WHEEL);
        mDemoBuffer.PutBits(int16_t((msg.wParam >> 16) & 0xFFFF) / win32::WHEEL_DELTA, 8);
        return;
    case win32::WM_CLOSE:
        if (msg.hwnd == mMainWindow || msg.hwnd == mInvisibleWindow) WriteLongDemoCommand(DEMO_WINDOW_CLOSED);
        return;
    default: break;
    }
    if (!IsMouseMessage(msg.message)) return;
    RecordMousePosition(win32::GET_X_LPARAM(msg.lParam), win32::GET_Y_LPARAM(msg.lParam));
    const int code = ClickCodeOf(msg.message);
    if (code != 0) {
        WriteDemoCommandStart();
        mDemoBuffer.PutBits(1, 1);
        mDemoBuffer.PutBits(DEMO_SHORT_MOUSE_BUTTON, 1);
        mDemoBuffer.PutBits(IsButtonUp(msg.message) ? 0 : 1, 1);
        mDemoBuffer.PutBits(code, 3);
    }
}

// A move of up to 31 on both axes is written as a relative one, a larger one with the
// absolute position.
void OrvoAppBase::RecordMousePosition(int x, int y) {
    const int dx = x - mLastDemoMouseX;
    const int dy = y - mLastDemoMouseY;
    if (std::abs(dx) <= MAX_RELATIVE_MOVE && std::abs(dy) <= MAX_RELATIVE_MOVE) {
        if (dx != 0 || dy != 0) {
            WriteDemoCommandStart();
            mDemoBuffer.PutBits(1, 1);
            mDemoBuffer.PutBits(DEMO_SHORT_MOUSE_DELTA, 1);
            mDemoBuffer.PutBits(dx, 6);
            mDemoBuffer.PutBits(dy, 6);
        }
    } else {
        WriteLongDemoCommand(DEMO_MOUSE_ABSOLUTE);
        mDemoBuffer.PutBits(x, 12);
        mDemoBuffer.PutBits(y, 12);
    }
    mLastDemoMouseX = x;
    mLastDemoMouseY = y;
}

void OrvoAppBase::RecordLoadingDone() { WriteLongDemoCommand(DEMO_LOADING_DONE); }

void OrvoAppBase::RecordMouseTransit(bool entered) { WriteLongDemoCommand(entered ? DEMO_MOUSE_ENTERED : DEMO_MOUSE_LEFT); }

}  // namespace Orvo
