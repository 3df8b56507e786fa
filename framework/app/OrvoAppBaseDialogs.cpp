// OrvoAppBaseDialogs.cpp - message boxes and popup mode, the screen-saver error log,
// cursor selection with the application's own cursors, the clipboard, the queue of
// widgets to delete, and the string table.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "framework/display/DDInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Clipboard.h"
#include "platform/Cursor.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace Orvo {
namespace {

// Whether this process has written the screen-saver log yet: the first line starts it afresh.
std::atomic<bool> gScreenSaverLogWritten{false};

constexpr size_t MAX_DEMO_TEXT_LENGTH = 32767;

constexpr int kCursorSize = 32;
constexpr int kCursorRowBytes = kCursorSize / 8;

// 'X' black outline, 'o' white inside, anything else transparent.
constexpr const char* kPointingHandArt[] = {
    "", "", "",
    "...........XX",
    "..........XooX",
    "..........XooX",
    "..........XooX",
    "..........XooX",
    "..........XooXXX",
    "..........XooXooXXX",
    "..........XooXooXooXX",
    ".......XX.XooXooXooXoX",
    ".......XoXXooooooooXoX",
    ".......XooXoooooooooooX",
    "........XoXoooooooooooX",
    "........XooooooooooooX",
    ".........XoooooooooooX",
    ".........XooooooooooX",
    "..........XoooooooooX",
    "..........XoooooooooX",
    "...........XooooooooX",
    "...........XXXXXXXXXX",
};

constexpr const char* kGrabbingHandArt[] = {
    "", "", "", "", "", "", "",
    "...........XX.XX.XX",
    "..........XooXooXooXX",
    "..........XooXooXooXoX",
    "........XXXooooooooooX",
    ".......XooXooooooooooX",
    ".......XoooooooooooooX",
    "........XooooooooooooX",
    ".........XoooooooooooX",
    ".........XooooooooooX",
    "..........XoooooooooX",
    "..........XoooooooooX",
    "...........XXXXXXXXX",
};

// AND and XOR masks of a 32 x 32 monochrome cursor drawn as text.
template <size_t N>
win32::HCURSOR CursorFromArt(const char* const (&art)[N], int hotX, int hotY) {
    uint8_t andMask[kCursorRowBytes * kCursorSize];
    uint8_t xorMask[kCursorRowBytes * kCursorSize];
    memset(andMask, 0xFF, sizeof(andMask));
    memset(xorMask, 0x00, sizeof(xorMask));
    for (size_t y = 0; y < N; ++y) {
        const size_t length = strlen(art[y]);
        for (size_t x = 0; x < length && x < kCursorSize; ++x) {
            const char pixel = art[y][x];
            if (pixel != 'X' && pixel != 'o') continue;
            const size_t byte = y * kCursorRowBytes + x / 8;
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            andMask[byte] &= uint8_t(~bit);
            if (pixel == 'o') xorMask[byte] |= bit;
        }
    }
    return win32::CreateCursor(nullptr, hotX, hotY, kCursorSize, kCursorSize, andMask, xorMask);
}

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

void OrvoAppBase::SelectCursor(AppCursor cursor) {
    mCursor = cursor;
    ApplyCursor();
}

void OrvoAppBase::UseCustomCursors(bool on) {
    mCustomCursors = on;
    ApplyCursor();
}

void OrvoAppBase::AssignCursorImage(int kind, Image* image) {
    if (kind < 0 || kind >= NUM_CURSORS) return;
    mCursorImages[size_t(kind)] = image;
    ApplyCursor();
}

win32::HCURSOR OrvoAppBase::WindowsCursorFor(AppCursor cursor) const {
    switch (cursor) {
    case CURSOR_HAND: return mHandCursor;
    case CURSOR_GRAB: return mGrabCursor;
    case CURSOR_IBEAM: return win32::LoadCursorA(nullptr, win32::IDC_IBEAM);
    case CURSOR_FORBIDDEN: return win32::LoadCursorA(nullptr, win32::IDC_NO);
    case CURSOR_MOVE: return win32::LoadCursorA(nullptr, win32::IDC_SIZEALL);
    case CURSOR_RESIZE_NESW: return win32::LoadCursorA(nullptr, win32::IDC_SIZENESW);
    case CURSOR_RESIZE_NS: return win32::LoadCursorA(nullptr, win32::IDC_SIZENS);
    case CURSOR_RESIZE_NWSE: return win32::LoadCursorA(nullptr, win32::IDC_SIZENWSE);
    case CURSOR_RESIZE_WE: return win32::LoadCursorA(nullptr, win32::IDC_SIZEWE);
    case CURSOR_BUSY: return win32::LoadCursorA(nullptr, win32::IDC_WAIT);
    case CURSOR_HIDDEN:
    case CURSOR_IMAGE: return nullptr;
    default: return win32::LoadCursorA(nullptr, win32::IDC_ARROW);
    }
}

void OrvoAppBase::CreateOwnCursors() {
    if (!mHandCursor) mHandCursor = CursorFromArt(kPointingHandArt, 11, 4);
    if (!mGrabCursor) mGrabCursor = CursorFromArt(kGrabbingHandArt, 15, 10);
}

bool OrvoAppBase::ApplyCursor() {
    // The software cursor lives on the display; before there is one, nothing changes.
    if (!mDisplayInterface) return true;
    Image* image = size_t(mCursor) < mCursorImages.size() ? mCursorImages[size_t(mCursor)] : nullptr;
    bool windowsCursor = true;
    // A change of the software cursor shows at the next presentation, even an idle one.
    auto showSoftwareCursor = [this](Image* shown) {
        if (mDisplayInterface->SetCursorImage(shown)) mForcePresent = true;
    };
    if (mCrashed || !mMouseIn) {
        win32::SetCursor(win32::LoadCursorA(nullptr, win32::IDC_ARROW));
        showSoftwareCursor(nullptr);
    } else if (image && (mPlayingDemo || mCustomCursors || mCursor == CURSOR_IMAGE)) {
        windowsCursor = false;
        showSoftwareCursor(image);
        win32::HCURSOR shown = nullptr;
        if (mPlayingDemo) {
            // The replayed cursor is drawn; the real mouse shows that it has no say.
            win32::POINT point{};
            win32::GetCursorPos(&point);
            win32::ScreenToClient(mMainWindow, &point);
            const bool inside = point.x >= 0 && point.y >= 0 && point.x < mWidth && point.y < mHeight;
            shown = win32::LoadCursorA(nullptr, inside ? win32::IDC_NO : win32::IDC_ARROW);
        }
        win32::SetCursor(shown);
    } else {
        win32::SetCursor(mForcedCursor ? mForcedCursor : WindowsCursorFor(mCursor));
        showSoftwareCursor(nullptr);
    }
    mWindowsCursorShown = windowsCursor;
    return windowsCursor;
}

void OrvoAppBase::SetClipboardText(const std::string& text) {
    if (mPlayingDemo) return;
    if (!win32::OpenClipboard(mMainWindow)) return;
    win32::EmptyClipboard();
    win32::HGLOBAL narrow = win32::GlobalAlloc(win32::GMEM_MOVEABLE | win32::GMEM_DDESHARE, text.size() + 1);
    if (auto* bytes = static_cast<char*>(win32::GlobalLock(narrow))) {
        memcpy(bytes, text.c_str(), text.size() + 1);
        win32::GlobalUnlock(narrow);
        win32::SetClipboardData(win32::CF_TEXT, narrow);
    }
    // Narrow text is Latin-1: each byte widens to the character of the same value.
    win32::HGLOBAL wide =
        win32::GlobalAlloc(win32::GMEM_MOVEABLE | win32::GMEM_DDESHARE, (text.size() + 1) * sizeof(win32::WCHAR));
    if (auto* units = static_cast<win32::WCHAR*>(win32::GlobalLock(wide))) {
        for (size_t i = 0; i < text.size(); ++i) units[i] = win32::WCHAR(uint8_t(text[i]));
        units[text.size()] = 0;
        win32::GlobalUnlock(wide);
        win32::SetClipboardData(win32::CF_UNICODETEXT, wide);
    }
    win32::CloseClipboard();
}

std::string OrvoAppBase::GetClipboardText() {
    std::string text;
    if (!mPlayingDemo && win32::OpenClipboard(mMainWindow)) {
        win32::HANDLE block = win32::GetClipboardData(win32::CF_TEXT);
        if (const auto* bytes = static_cast<const char*>(win32::GlobalLock(block))) {
            text.assign(bytes, strnlen(bytes, win32::GlobalSize(block)));
            win32::GlobalUnlock(block);
        }
        win32::CloseClipboard();
    }
    if (!mRecordingDemo && !mPlayingDemo) return text;
    // A pasted text is part of the demo, so a replay pastes what the recording did. The
    // stream keeps a text's length in 16 signed bits: a longer one is cut there, for
    // the recording run as for its replay.
    if (text.size() > MAX_DEMO_TEXT_LENGTH) text.resize(MAX_DEMO_TEXT_LENGTH);
    SyncDemoString(text);
    return text;
}

void OrvoAppBase::QueueWidgetDelete(Widget* widget) { mSafeDeleteList.push_back({mUpdateDepth, widget}); }

std::string OrvoAppBase::GetStringProperty(const std::string& id, const std::string& defaultText) const {
    auto found = mStringProperties.find(id);
    return found == mStringProperties.end() ? defaultText : WideToAppString(found->second);
}

void OrvoAppBase::SetStringProperty(const std::string& id, const std::wstring& value) { mStringProperties[id] = value; }

}  // namespace Orvo
