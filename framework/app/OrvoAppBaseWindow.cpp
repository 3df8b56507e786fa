// OrvoAppBaseWindow.cpp - the main window: creation and placement, the answers to the
// display's start-up results, the window procedure that queues input for the loop, the
// screen-saver filter, the notify message and the focus bookkeeping.
#include <strings.h>

#include "framework/core/Debug.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/display/D3DTester.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Cursor.h"
#include "platform/DebugOutput.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/SystemInfo.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace Orvo {
namespace {

// Timer that ticks at the update period on the main window.
constexpr win32::UINT_PTR UPDATE_TIMER_ID = 100;
// Margin kept between a remembered window position and the work area's edge.
constexpr int WORK_AREA_MARGIN = 4;

// The screen-saver filter's state and the last monitor power-down request.
struct ScreenSaverFilterState {
    bool started = false;
    bool closing = false;
    win32::POINT lastMouse{};
    int mouseMoves = 0;
};
ScreenSaverFilterState gScreenSaverFilter;
uint32_t gLastMonitorPowerTime = 0;

bool IsQueuedMessage(win32::UINT message) {
    switch (message) {
    case win32::WM_MOVE:
    case win32::WM_SIZE:
    case win32::WM_CLOSE:
    case win32::WM_SYSCOLORCHANGE:
    case win32::WM_DISPLAYCHANGE:
    case win32::WM_ACTIVATEAPP:
    case win32::WM_KEYDOWN:
    case win32::WM_KEYUP:
    case win32::WM_CHAR:
    case win32::WM_SYSKEYDOWN:
    case win32::WM_SYSKEYUP:
    case win32::WM_TIMER:
    case win32::WM_MOUSEWHEEL: return true;
    default: return message >= win32::WM_MOUSEMOVE && message <= win32::WM_MBUTTONUP;
    }
}

bool IsColorOrDisplayChange(win32::UINT message) {
    return message == win32::WM_SYSCOLORCHANGE || message == win32::WM_DISPLAYCHANGE;
}

// The host window of an embedded web browser, and the browser's own view inside it.
constexpr const char* BROWSER_HOST_CLASS = "AmWBC_WClass";
constexpr const char* BROWSER_VIEW_CLASS = "Internet Explorer_Server";
constexpr int CLASS_NAME_CAPACITY = 256;

bool HasClass(win32::HWND window, const char* className) {
    char name[CLASS_NAME_CAPACITY] = {};
    if (win32::GetClassNameA(window, name, sizeof(name)) == 0) return false;
    // Class names are compared as the window system does, without regard to case.
    return strcasecmp(name, className) == 0;
}

// Child enumeration already descends into every level, so each descendant is seen once.
win32::BOOL DestroyBrowserView(win32::HWND child, win32::LPARAM) {
    if (HasClass(child, BROWSER_VIEW_CLASS)) win32::DestroyWindow(child);
    return win32::TRUE;
}

}  // namespace

win32::BOOL OrvoAppBase::DestroyEmbeddedBrowserWindows(win32::HWND window, win32::LPARAM) {
    if (HasClass(window, BROWSER_HOST_CLASS)) win32::EnumChildWindows(window, DestroyBrowserView, 0);
    return win32::TRUE;
}

bool OrvoAppBase::ShouldQueueMessage(win32::UINT message) const {
    if (mMessageQueue.empty()) return true;
    const win32::UINT last = mMessageQueue.back().message;
    if (last == win32::WM_CLOSE) return false;
    if (message == win32::WM_TIMER && last == win32::WM_TIMER) return false;
    if (IsColorOrDisplayChange(message)) {
        for (const win32::MSG& queued : mMessageQueue) {
            if (IsColorOrDisplayChange(queued.message)) return false;
        }
    }
    return true;
}

win32::POINT OrvoAppBase::WindowedPosition(const win32::RECT& work, int outerWidth, int outerHeight) const {
    if (mPreferredX == -1) {
        // 0.382 of the free height: the window sits a little above centre.
        return win32::POINT{work.left + (work.right - work.left - outerWidth) / 2,
                            work.top + int((work.bottom - work.top - outerHeight) * 0.382)};
    }
    win32::POINT at{std::max<int>(mPreferredX, work.left + WORK_AREA_MARGIN),
                    std::max<int>(mPreferredY, work.top + WORK_AREA_MARGIN)};
    if (at.x + outerWidth >= work.right - WORK_AREA_MARGIN) at.x = work.right - outerWidth - WORK_AREA_MARGIN;
    if (at.y + outerHeight >= work.bottom - WORK_AREA_MARGIN) at.y = work.bottom - outerHeight - WORK_AREA_MARGIN;
    return at;
}

void OrvoAppBase::CreateMainWindow() {
    if (mMainWindow != nullptr) {
        win32::HWND old = mMainWindow;
        win32::SetWindowLongPtrA(old, win32::GWLP_USERDATA, 0);
        mMainWindow = nullptr;
        win32::DestroyWindow(old);
        if (mWidgetMgr != nullptr) mWidgetMgr->mScreenImage = nullptr;
    }

    if (mPlayingDemo || (mWindowedWanted && !mSwitchDesktopMode)) {
        win32::DWORD style = win32::WS_POPUP | win32::WS_CLIPCHILDREN | win32::WS_CAPTION | win32::WS_SYSMENU |
                             win32::WS_MINIMIZEBOX;
        if (mAllowMaximize) style |= win32::WS_MAXIMIZEBOX;
        win32::RECT outer{0, 0, mWidth, mHeight};
        win32::AdjustWindowRect(&outer, style, win32::FALSE);
        const int width = outer.right - outer.left;
        const int height = outer.bottom - outer.top;
        win32::RECT work{};
        win32::SystemParametersInfoA(win32::SPI_GETWORKAREA, 0, &work, 0);
        const win32::POINT at = mPreferredX != -1 ? WindowedPosition(work, width, height) : win32::POINT{64, 64};
        mMainWindow = win32::CreateWindowExA(0, "MainWindow", mWindowTitle.c_str(), style, at.x, at.y, width, height,
                                             nullptr, nullptr, gHInstance, nullptr);
        if (mPreferredX == -1 && mMainWindow != nullptr) {
            const win32::POINT centred = WindowedPosition(work, width, height);
            win32::MoveWindow(mMainWindow, centred.x, centred.y, width, height, win32::FALSE);
        }
        mWindowedNow = true;
    } else {
        mMainWindow = win32::CreateWindowExA(win32::WS_EX_TOPMOST, "MainWindow", mWindowTitle.c_str(),
                                             win32::WS_POPUP | win32::WS_VISIBLE, 0, 0, mWidth, mHeight, nullptr,
                                             nullptr, gHInstance, nullptr);
        mWindowedNow = false;
    }
    if (mMainWindow == nullptr) {
        ShowErrorBoxA(GetStringProperty("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                      "the main window could not be created");
        ExitApp(1);
    }
    win32::SetWindowLongPtrA(mMainWindow, win32::GWLP_USERDATA, reinterpret_cast<win32::LONG_PTR>(this));
    // A crash report's helper hides the window by the window system's id.
    if (mInitialized) CrashInfoChanged();

    if (mDisplayInterface == nullptr) {
        mDisplayInterface = new DDInterface(this);
        bool is3D = false;
        if (ReadRegistryBool("Is3D", &is3D)) {
            // A stored choice replaces switching on by recommendation with a plain test;
            // a stored "off" alone asks for no test.
            if (mEnable3DWhenRecommended) {
                mEnable3DWhenRecommended = false;
                mRun3DTest = true;
            }
            if (is3D) mRun3DTest = true;
            mDisplayInterface->mIs3D = is3D;
        }
    }
    const int result = InitDisplayInterface();
    if (mDisplayInterface->mD3DTester != nullptr && mDisplayInterface->mD3DTester->HasNewResults()) {
        EraseRegistryValue("Is3D");
    }
    if (!HandleDisplayResult(result)) return;
    FinishMainWindow();
}

bool OrvoAppBase::HandleDisplayResult(int result) {
    if (result == RESULT_OK) return true;
    const std::string depthText =
        GetStringProperty("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit.");
    if (mWindowedWanted && result == RESULT_INVALID_COLORDEPTH) {
        if (mColorDepthProblem) {
            ShowErrorBoxA(depthText);
            ExitApp(1);
        }
        mForcedFullScreen = true;
        mWindowedDepthRefused = true;
        SetWindowedMode(false);
        return false;
    }
    if (!mWindowedWanted && (result == RESULT_EXCLUSIVE_FAIL || result == RESULT_DISPCHANGE_FAIL)) {
        // Windowed mode was refused for its colour depth and full screen fails as well:
        // no mode is left to try.
        if (mWindowedDepthRefused) {
            ShowErrorBoxA(depthText);
            ExitApp(1);
        }
        mColorDepthProblem = true;
        SetWindowedMode(true);
        return true;
    }
    if (result == RESULT_3D_FAIL || Is3DMode()) {
        Set3DMode(false, true);
        return false;
    }
    ShowErrorBoxA(GetStringProperty("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                  DDInterface::GetResultName(result) + " " + mDisplayInterface->mErrorString);
    ExitApp(1);
}

// Focus, timer and the images' storage once the display runs on the new window.
void OrvoAppBase::FinishMainWindow() {
    const bool hadFocus = mHasFocus;
    mHasFocus = win32::GetActiveWindow() == mMainWindow;
    mSizeMinimized = false;
    if (mMinimized) {
        if (mMuteOnLostFocus) UnmuteSound(true);
        mMinimized = false;
        UpdateActiveState();
    }
    if (mHasFocus != hadFocus) UpdateActiveState();
    ReapplyImageStates();
    if (mWidgetMgr != nullptr && mDisplayInterface != nullptr) {
        mWidgetMgr->mScreenImage = mDisplayInterface->GetScreenImage();
        mWidgetMgr->MarkAllDirty();
    }
    win32::SetTimer(mMainWindow, UPDATE_TIMER_ID, win32::UINT(mUpdateIntervalMs), nullptr);
}

void OrvoAppBase::UpdateActiveState() {
    const bool active = mHasFocus && !mMinimized;
    if (active == mIsAppActive) return;
    mIsAppActive = active;
    if (active) {
        if (mMuteOnLostFocus) UnmuteSound(true);
        if (mWidgetMgr != nullptr) mWidgetMgr->AppGotFocus();
        OnFocusGained();
    } else {
        if (mMuteOnLostFocus) MuteSound(true);
        if (mWidgetMgr != nullptr) mWidgetMgr->AppLostFocus();
        OnFocusLost();
        win32::ReleaseCapture();
        if (mWidgetMgr != nullptr) mWidgetMgr->ReleaseHeldButtons();
    }
}

void OrvoAppBase::OnNotifyMessage(win32::WPARAM wParam, win32::LPARAM) {
    if (wParam != 0) return;
    win32::WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    win32::GetWindowPlacement(mMainWindow, &placement);
    if (placement.showCmd == win32::UINT(win32::SW_SHOWMINIMIZED)) win32::ShowWindow(mMainWindow, win32::SW_RESTORE);
    win32::SetForegroundWindow(mMainWindow);
}

win32::LRESULT OrvoAppBase::MainWindowProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                           win32::LPARAM lParam) {
    auto* app = reinterpret_cast<OrvoAppBase*>(win32::GetWindowLongPtrA(window, win32::GWLP_USERDATA));
    if (gAppBase != nullptr && gAppBase->mScreenSaverMode) {
        win32::LRESULT result = 0;
        if (gAppBase->ScreenSaverMessageFilter(window, message, wParam, lParam, &result)) return result;
    }
    if (app == nullptr) {
        // Before the application owns the window (or after it let go), a close must not
        // reach the default procedure, which would destroy the window under it.
        if (message == win32::WM_CLOSE) return 0;
        return win32::DefWindowProcA(window, message, wParam, lParam);
    }
    return app->HandleWindowMessage(window, message, wParam, lParam);
}

win32::LRESULT OrvoAppBase::HandleWindowMessage(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                                win32::LPARAM lParam) {
    if (IsQueuedMessage(message)) {
        if (message == win32::WM_ACTIVATEAPP && !mPlayingDemo && window == mMainWindow) mHasFocus = wParam != 0;
        if (mPopupOpen) {
            // A box owns the input; a close waits until the box is gone instead of
            // destroying the window under it, and is carried out then.
            if (message == win32::WM_CLOSE) {
                mCloseAfterPopup = window;
                return 0;
            }
            return win32::DefWindowProcA(window, message, wParam, lParam);
        }
        const bool keyDown = message == win32::WM_KEYDOWN || message == win32::WM_SYSKEYDOWN;
        if (keyDown || message == win32::WM_KEYUP || message == win32::WM_SYSKEYUP) {
            if (wParam == win32::WPARAM(win32::VK_CONTROL)) mCtrlDown = keyDown;
            if (wParam == win32::WPARAM(win32::VK_MENU)) mAltDown = keyDown;
        }
        if (keyDown && InterceptKeyDown(int(wParam), mCtrlDown, mAltDown)) return 0;
        if (mPlayingDemo) {
            if (message == win32::WM_CHAR) HandlePlaybackKey(int(uint8_t(wParam)));
            if (message == win32::WM_KEYDOWN) HandleDebugKey(int(wParam));
        }
        if (ShouldQueueMessage(message)) {
            win32::MSG msg{};
            msg.hwnd = window;
            msg.message = message;
            msg.wParam = wParam;
            msg.lParam = lParam;
            msg.time = win32::GetTickCount();
            mMessageQueue.push_back(msg);
        }
        if (message == win32::WM_SIZE) mSizeMinimized = wParam == win32::SIZE_MINIMIZED;
        if (message == win32::WM_SYSKEYDOWN && wParam != win32::WPARAM(win32::VK_F4)) return 0;
        if (message == win32::WM_CLOSE) {
            OnCloseRequested();
            return 0;
        }
        return win32::DefWindowProcA(window, message, wParam, lParam);
    }
    return HandleImmediateMessage(window, message, wParam, lParam);
}

// The close goes into a recording before the shutdown's settings writes, whose results
// follow it in the stream: a playback meets the close at the same update and shuts down,
// and those writes then take their results in order. Only the first window told records
// it; the shutdown is done by then. A playback ended this way closes as at a close of its
// window: the writes take nothing of the stream's rest.
void OrvoAppBase::EndSession() {
    if (mRecordingDemo && !mIsShutDown) mDemoInput.RecordWindowClosed();
    ShutDownAsClosed();
}

// From here on a playback's results are not in its stream: the recording had ended.
void OrvoAppBase::ShutDownAsClosed() {
    mCloseRequested = true;
    PerformShutdown();
}

win32::LRESULT OrvoAppBase::HandleImmediateMessage(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                                   win32::LPARAM lParam) {
    switch (message) {
    case win32::WM_DESTROY: DebugPrintf("DESTROYED HWND: %d\r\n", int(reinterpret_cast<intptr_t>(window))); break;
    case win32::WM_ENABLE: mIsDisabled = wParam == 0; break;
    case win32::WM_PAINT:
        if (mInitialized && !mCrashed) {
            win32::PAINTSTRUCT paint{};
            win32::BeginPaint(window, &paint);
            if (mInMainLoop) PresentScreen(nullptr);
            win32::EndPaint(window, &paint);
            return 0;
        }
        break;
    case win32::WM_QUERYOPEN:
        if (!CanRestoreWindow()) return 0;
        break;
    case win32::WM_ERASEBKGND: return 1;
    case win32::WM_ENDSESSION: EndSession(); break;
    case win32::WM_SETCURSOR:
        if (!mCrashed) ApplyCursor();
        return 1;
    case win32::WM_NCLBUTTONDOWN: {
        // Dragging the window runs a loop inside the default procedure; the time it took
        // is not owed to updates.
        const win32::LRESULT result = win32::DefWindowProcA(window, message, wParam, lParam);
        ResetFrameTiming(false);
        return result;
    }
    case win32::WM_SYSCHAR:
        if (IsReservedAltKey(int(wParam))) return 0;
        break;
    case win32::WM_SYSCOMMAND: {
        const win32::WPARAM command = wParam & 0xFFF0;
        if (command == win32::SC_MONITORPOWER) {
            gLastMonitorPowerTime = win32::GetTickCount();
            if (!mAllowMonitorPowerOff || !mLoadingDoneReported) return 0;
        } else if (command == win32::SC_SCREENSAVE) {
            if (!mLoadingDoneReported || !mWindowedNow) return 0;
        }
        break;
    }
    default:
        if (mNotifyMessage != 0 && message == mNotifyMessage && window == mMainWindow) {
            OnNotifyMessage(wParam, lParam);
            return 0;
        }
        break;
    }
    return win32::DefWindowProcA(window, message, wParam, lParam);
}

void OrvoAppBase::HandlePlaybackKey(int ch) {
    static const struct {
        char key;
        int msBeforeEnd;
    } kJumps[] = {{'4', 120000}, {'5', 90000}, {'6', 60000}, {'7', 30000}, {'8', 10000}, {'9', 5000}};
    switch (ch) {
    case '+': mSpeedMultiplier *= 1.5; return;
    case '-': mSpeedMultiplier /= 1.5; return;
    case '=': mSpeedMultiplier = 1.0; return;
    case '0': mDemoFastForwardToEnd = true; return;
    case 'J':
    case 'j': ShowJumpToTimeDialog(); return;
    case 'L':
    case 'l': ShowMarkerListDialog(); return;
    case 'M':
    case 'm': mDemoFastForwardToEnd = true; return;
    case 'S':
    case 's': ToggleDemoMute(); return;
    case 'N':
    case 'n':
        mDemoFastForwardTarget = mUpdateCount + 1;
        mDemoRedrawNow = true;
        return;
    case 'P':
    case 'p':
        mUpdatesPaused = !mUpdatesPaused;
        mLastAccumulateTime = win32::timeGetTime();
        mUpdateTimeAcc = 0.0;
        return;
    default: break;
    }
    for (const auto& jump : kJumps) {
        if (ch == jump.key && mUpdateIntervalMs > 0) mDemoFastForwardTarget = mDemoLength - jump.msBeforeEnd / mUpdateIntervalMs;
    }
}

bool OrvoAppBase::ScreenSaverMessageFilter(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                           win32::LPARAM lParam, win32::LRESULT* result) {
    ScreenSaverFilterState& state = gScreenSaverFilter;
    if (state.closing) return false;
    *result = 0;
    bool activity = false;
    switch (message) {
    case win32::WM_CREATE:
        if (!state.started) {
            state.started = true;
            win32::GetCursorPos(&state.lastMouse);
        }
        return false;
    case win32::WM_SYSCOMMAND: {
        const win32::WPARAM command = wParam & 0xFFF0;
        return command == win32::SC_SCREENSAVE || command == win32::SC_CLOSE || command == win32::SC_NEXTWINDOW ||
               command == win32::SC_PREVWINDOW;
    }
    case win32::WM_MOUSEMOVE: {
        const win32::POINT at{int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)};
        if (at.x != state.lastMouse.x || at.y != state.lastMouse.y) {
            state.lastMouse = at;
            ++state.mouseMoves;
        }
        if (state.mouseMoves < 4) return true;
        activity = true;
        break;
    }
    case win32::WM_LBUTTONDOWN:
    case win32::WM_RBUTTONDOWN:
    case win32::WM_MBUTTONDOWN:
    case win32::WM_KEYDOWN:
    case win32::WM_SYSKEYDOWN:
    case win32::WM_CLOSE: activity = true; break;
    case win32::WM_ACTIVATEAPP:
    case win32::WM_ACTIVATE:
    case win32::WM_NCACTIVATE: activity = wParam == 0; break;
    default: break;
    }
    if (!activity || window != mMainWindow) return false;
    const bool justPoweredDown = win32::GetTickCount() - gLastMonitorPowerTime < 1000;
    const bool ignoredAfterPowerDown = message == win32::WM_ACTIVATEAPP || message == win32::WM_ACTIVATE ||
                                       message == win32::WM_CLOSE || message == win32::WM_NCACTIVATE ||
                                       message == win32::WM_MOUSEMOVE;
    if (justPoweredDown && ignoredAfterPowerDown) return false;
    // No password check exists on this system: any activity ends the screen saver.
    state.closing = true;
    win32::PostMessageA(window, win32::WM_CLOSE, 0, 0);
    return false;
}

}  // namespace Orvo
