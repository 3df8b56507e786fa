// OrvoAppBaseDialogs.cpp - message boxes and popup mode, and the screen-saver error log.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "framework/display/DDInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace Orvo {
namespace {

// Whether this process has written the screen-saver log yet: the first line starts it afresh.
std::atomic<bool> gScreenSaverLogWritten{false};

std::string TimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[16];
    std::strftime(text, sizeof(text), "%H:%M:%S", &parts);
    return text;
}

}  // namespace

void OrvoAppBase::EnterPopupMode() {
    // Only a full-screen display hides Windows' own windows: the surface Windows draws on
    // is brought to the front while a box is up.
    if (mWindowedNow || !mDisplayInterface || !mDisplayInterface->mDD) return;
    mDisplayInterface->mDD->FlipToGDISurface();
    mPopupOpen = true;
}

void OrvoAppBase::LeavePopupMode() {
    if (!mWindowedNow) mPopupOpen = false;
    if (!mPopupOpen && mCloseAfterPopup != nullptr) {
        const win32::HWND window = mCloseAfterPopup;
        mCloseAfterPopup = nullptr;
        if (win32::IsWindow(window)) win32::SendMessageA(window, win32::WM_CLOSE, 0, 0);
    }
    // The time the box was up is not caught up with a burst of updates.
    ResetFrameTiming(false);
    ClearKeyStates();
    // Buttons let go while the box had the mouse never reached the widgets.
    if (mWidgetMgr && mWidgetMgr->mHeldButtons != 0) {
        mWidgetMgr->ReleaseHeldButtons();
        win32::ReleaseCapture();
    }
}

int OrvoAppBase::ShowMessageBoxA(const std::string& text, const std::string& caption, uint32_t flags) {
    // A box would end the screen saver: the text goes to the log instead.
    if (mScreenSaverMode) {
        AppendScreenSaverErrorLog(text);
        return win32::IDOK;
    }
    EnterPopupMode();
    const int result = win32::MessageBoxA(mMainWindow, text.c_str(), caption.c_str(), flags);
    LeavePopupMode();
    return result;
}

int OrvoAppBase::ShowMessageBoxW(const std::wstring& text, const std::wstring& caption, uint32_t flags) {
    if (mScreenSaverMode) {
        AppendScreenSaverErrorLog(WideToNarrow(text));
        return win32::IDOK;
    }
    EnterPopupMode();
    const int result = win32::MessageBoxW(mMainWindow, text.c_str(), caption.c_str(), flags);
    LeavePopupMode();
    return result;
}

void OrvoAppBase::ShowErrorBoxA(const std::string& text) {
    if (mScreenSaverMode) {
        AppendScreenSaverErrorLog(text);
        return;
    }
    EnterPopupMode();
    if (!mIsShutDown) {
        const std::string caption = GetStringProperty("FATAL_ERROR", "FATAL ERROR");
        win32::MessageBoxA(mMainWindow, text.c_str(), caption.c_str(), win32::MB_ICONERROR);
    }
    LeavePopupMode();
}

void OrvoAppBase::ShowErrorBoxW(const std::wstring& text) {
    if (mScreenSaverMode) {
        AppendScreenSaverErrorLog(WideToNarrow(text));
        return;
    }
    EnterPopupMode();
    if (!mIsShutDown) {
        const std::wstring caption = AppStringToWide(GetStringProperty("FATAL_ERROR", "FATAL ERROR"));
        win32::MessageBoxW(mMainWindow, text.c_str(), caption.c_str(), win32::MB_ICONERROR);
    }
    LeavePopupMode();
}

int OrvoAppBase::AppendScreenSaverErrorLog(const std::string& text) {
    const bool first = !gScreenSaverLogWritten.load();
    FILE* file = win32::OpenFile("ScrError.txt", first ? "w" : "a+");
    if (!file) return 0;
    gScreenSaverLogWritten.store(true);
    std::fprintf(file, "%s %s %u\n", text.c_str(), TimeOfDay().c_str(), unsigned(win32::GetTickCount()));
    return std::fclose(file);
}

}  // namespace Orvo
