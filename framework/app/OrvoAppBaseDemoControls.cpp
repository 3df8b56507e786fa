// OrvoAppBaseDemoControls.cpp - the playback controls reached from the playback keys: the
// "Marker List" and "Jump To Time" dialogs and the playback mute.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/DialogTemplateWriter.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "platform/Controls.h"
#include "platform/DialogBox.h"
#include "platform/Gdi.h"
#include "platform/Registry.h"
#include "platform/Window.h"

namespace Orvo {
namespace {

// Room reserved for each in-memory dialog template.
constexpr size_t TEMPLATE_BYTES = 1024;
constexpr uint32_t DIALOG_STYLE = 0x80C800C0;  // pop-up, caption, system menu, modal frame, set-font
// Extended style given to the list box and the edit box.
constexpr uint32_t CLIENT_EDGE = 0x200;
// Ordinals of the predefined window classes, which a dialog template can name instead of a class
// string.
constexpr uint16_t CLASS_BUTTON = 0x0080;
constexpr uint16_t CLASS_EDIT = 0x0081;
constexpr uint16_t CLASS_LIST_BOX = 0x0083;
constexpr uint16_t FONT_POINTS = 8;
// Both ids are 100, since each control lives in its own dialog and its procedure looks it up by
// that id.
constexpr int LIST_ID = 100;
constexpr int EDIT_ID = 100;
// Pixel margin used when the list is resized to the dialog at runtime, replacing the template's
// placement.
constexpr int LIST_INSET = 10;
// The registry read has 1000 bytes of room, while the edit text read on OK is limited to 500
// characters.
constexpr size_t JUMP_TEXT_BYTES = 1000;
constexpr int JUMP_TEXT_MAX = 500;
constexpr char JUMP_VALUE[] = "DemoJumpTime";

// The application's key, as the settings use it.
std::string AppKeyPath(const OrvoAppBase& app) { return "SOFTWARE\\" + StripTrailingSlash(app.mRegistryKey); }

// The widest line's text width plus the font's average character width.
int WidestLine(win32::HWND list, const std::vector<std::pair<std::string, int>>& lines) {
    win32::HDC dc = win32::GetDC(list);
    // The list's own font is selected so the measured widths match what the list draws.
    win32::SelectObject(dc, reinterpret_cast<win32::HGDIOBJ>(win32::SendMessageA(list, win32::WM_GETFONT, 0, 0)));
    win32::TEXTMETRICA metrics{};
    win32::GetTextMetricsA(dc, &metrics);
    int widest = 0;
    for (const auto& line : lines) {
        win32::SIZE size{};
        win32::GetTextExtentPoint32A(dc, line.first.c_str(), int(line.first.size()), &size);
        widest = std::max<int>(widest, size.cx + metrics.tmAveCharWidth);
    }
    win32::ReleaseDC(list, dc);
    return widest;
}

// The list is stretched to the client area less 10 pixels on each side. Each line's update number
// is kept as item data, and the horizontal extent lets a line wider than the list scroll.
void FillMarkerList(win32::HWND dialog, const OrvoAppBase& app) {
    win32::HWND list = win32::GetDlgItem(dialog, LIST_ID);
    win32::RECT client{};
    win32::GetClientRect(dialog, &client);
    win32::MoveWindow(list, LIST_INSET, LIST_INSET, client.right - 2 * LIST_INSET, client.bottom - 2 * LIST_INSET,
                      win32::TRUE);
    const std::vector<std::pair<std::string, int>> lines = app.DemoMarkerListLines();
    for (const auto& line : lines) {
        const win32::LRESULT index =
            win32::SendMessageA(list, win32::LB_ADDSTRING, 0, reinterpret_cast<win32::LPARAM>(line.first.c_str()));
        win32::SendMessageA(list, win32::LB_SETITEMDATA, win32::WPARAM(index), win32::LPARAM(line.second));
    }
    win32::SendMessageA(list, win32::LB_SETHORIZONTALEXTENT, win32::WPARAM(WidestLine(list, lines)), 0);
}

// A double-click on a selected line jumps only to an update still ahead: it sets the fast-forward
// target and closes with 1. Otherwise the dialog stays open, and closing the window gives 0.
win32::INT_PTR MarkerListProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
    OrvoAppBase* app = gAppBase;
    if (app == nullptr) return 0;
    switch (message) {
    case win32::WM_INITDIALOG: FillMarkerList(dialog, *app); return 1;
    case win32::WM_COMMAND: {
        if (win32::LOWORD(wParam) != LIST_ID || win32::HIWORD(wParam) != win32::LBN_DBLCLK) return 0;
        win32::HWND list = win32::GetDlgItem(dialog, LIST_ID);
        const win32::LRESULT index = win32::SendMessageA(list, win32::LB_GETCURSEL, 0, 0);
        if (index == win32::LB_ERR) return 1;
        const int update = int(win32::SendMessageA(list, win32::LB_GETITEMDATA, win32::WPARAM(index), 0));
        if (update > app->mUpdateCount) {
            app->mDemoFastForwardTarget = update;
            win32::EndDialog(dialog, 1);
        }
        return 1;
    }
    case win32::WM_CLOSE: win32::EndDialog(dialog, 0); return 1;
    default: return 0;
    }
}

// The stored text in the edit box, selected whole; nothing when there is none.
void ShowStoredJumpTime(win32::HWND dialog, const OrvoAppBase& app) {
    win32::HWND edit = win32::GetDlgItem(dialog, EDIT_ID);
    win32::SetFocus(edit);
    win32::HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, AppKeyPath(app).c_str(), 0, win32::KEY_READ, &key) !=
        win32::ERROR_SUCCESS) {
        return;
    }
    char text[JUMP_TEXT_BYTES] = {};
    // One byte is held back so the text can always be terminated, and the terminator goes at the
    // returned size, clamped to the buffer.
    win32::DWORD size = sizeof(text) - 1;
    win32::DWORD type = 0;
    if (win32::RegQueryValueExA(key, JUMP_VALUE, nullptr, &type, reinterpret_cast<win32::BYTE*>(text), &size) ==
        win32::ERROR_SUCCESS) {
        text[std::min<size_t>(size, sizeof(text) - 1)] = '\0';
        win32::SetWindowTextA(edit, text);
        // Selecting everything lets typing replace the stored time.
        win32::SendMessageA(edit, win32::EM_SETSEL, 0, -1);
    }
    win32::RegCloseKey(key);
}

// RegOpenKeyExA does not create the key, so the time is stored only when the application key
// already exists. The size written counts the terminator.
void StoreJumpTime(const OrvoAppBase& app, const char* text) {
    win32::HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, AppKeyPath(app).c_str(), 0, win32::KEY_WRITE, &key) !=
        win32::ERROR_SUCCESS) {
        return;
    }
    win32::RegSetValueExA(key, JUMP_VALUE, 0, win32::REG_SZ, reinterpret_cast<const win32::BYTE*>(text),
                          win32::DWORD(std::strlen(text) + 1));
    win32::RegCloseKey(key);
}

win32::INT_PTR JumpToTimeProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
    OrvoAppBase* app = gAppBase;
    if (app == nullptr) return 0;
    switch (message) {
    case win32::WM_INITDIALOG:
        ShowStoredJumpTime(dialog, *app);
        return 0;  // the focus is set
    case win32::WM_COMMAND: {
        // Only button clicks end the dialog. OK (id 1) stores the typed text and sets the
        // fast-forward target, Cancel (id 2) does neither, and the dialog returns the button's id.
        if (win32::HIWORD(wParam) != win32::BN_CLICKED) return 0;
        if (win32::LOWORD(wParam) == win32::IDOK) {
            char text[JUMP_TEXT_MAX + 1] = {};
            // sizeof(text) is 501, so at most 500 characters are read and the text is always
            // terminated.
            win32::GetWindowTextA(win32::GetDlgItem(dialog, EDIT_ID), text, sizeof(text));
            StoreJumpTime(*app, text);
            app->mDemoFastForwardTarget = app->DemoJumpTarget(text);
        }
        win32::EndDialog(dialog, win32::INT_PTR(win32::LOWORD(wParam)));
        return 1;
    }
    case win32::WM_CLOSE: win32::EndDialog(dialog, 0); return 1;
    default: return 0;
    }
}

// Playback waits while a dialog is open, and the time it was open is not owed to updates.
int RunDialog(const std::vector<uint8_t>& dialogTemplate, win32::DLGPROC proc) {
    if (gAppBase == nullptr) return -1;
    // The dialog is modal and owned by the main window, and gAppBase is checked again after it
    // returns.
    const int result =
        int(win32::DialogBoxIndirectParamA(gHInstance, dialogTemplate.data(), gAppBase->mMainWindow, proc, 0));
    if (gAppBase != nullptr) gAppBase->ResetFrameTiming(false);
    return result;
}

}  // namespace

// In dialog units, a 200 by 200 dialog with one list box, in 8-point Tahoma.
std::vector<uint8_t> MarkerListDialogTemplate() {
    DialogTemplateWriter writer(TEMPLATE_BYTES);
    writer.Dialog(DIALOG_STYLE, "Marker List", 10, 10, 200, 200, 1, FONT_POINTS, "Tahoma");
    writer.Control(LIST_ID, CLASS_LIST_BOX, 0x50300001, CLIENT_EDGE, 5, 5, 190, 195, "");
    return writer.Bytes();
}

// Ids 1 and 2 are IDOK and IDCANCEL, the values JumpToTimeProc tells apart.
std::vector<uint8_t> JumpToTimeDialogTemplate() {
    DialogTemplateWriter writer(TEMPLATE_BYTES);
    writer.Dialog(DIALOG_STYLE, "Jump To Time", 10, 10, 200, 50, 3, FONT_POINTS, "Tahoma");
    writer.Control(EDIT_ID, CLASS_EDIT, 0x50000000, CLIENT_EDGE, 5, 5, 190, 15, "");
    writer.Control(1, CLASS_BUTTON, 0x50000001, 0, 30, 25, 60, 15, "Ok");
    writer.Control(2, CLASS_BUTTON, 0x50000000, 0, 100, 25, 60, 15, "Cancel");
    return writer.Bytes();
}

// Only markers after the current update are listed, each with the time from it to the demo's end.
// For example, length 18000, marker 6000 and 10 ms updates give 120 seconds, shown as (00:02:00).
std::vector<std::pair<std::string, int>> OrvoAppBase::DemoMarkerListLines() const {
    std::vector<std::pair<std::string, int>> lines;
    for (const auto& marker : mDemoMarkerList) {
        if (marker.second <= mUpdateCount) continue;
        // A demo file sets both counts: the difference and the product need 64 bits, and
        // the time left is shown between zero and what an int of seconds holds.
        const int64_t updatesLeft = int64_t(mDemoLength) - int64_t(marker.second);
        const int64_t seconds = std::clamp<int64_t>(updatesLeft * mUpdateIntervalMs / 1000, 0, INT_MAX);
        char line[512];
        std::snprintf(line, sizeof(line), "%s (%02d:%02d:%02d)", marker.first.c_str(), int(seconds / 3600),
                      int(seconds / 60 % 60), int(seconds % 60));
        lines.emplace_back(line, marker.second);
    }
    return lines;
}

int OrvoAppBase::DemoJumpTarget(const std::string& typedTime) const {
    // "1:30" is 90 seconds, "2:03:10" 7390; each part reads as its leading digits.
    int64_t total = 0;
    size_t start = 0;
    while (true) {
        const size_t colon = typedTime.find(':', start);
        const std::string part = typedTime.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // atoi gives 0 for an empty or non-numeric part, so "::5" is 5 seconds and "1:x" is 60.
        // The running total is capped at INT32_MAX.
        total = std::min<int64_t>(total * 60 + std::atoi(part.c_str()), INT32_MAX);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // Without a positive update interval the target is the demo's end.
    if (mUpdateIntervalMs <= 0) return mDemoLength;
    // The update at which one more second than the typed time remains.
    const int64_t target = int64_t(mDemoLength) - (total + 1) * 1000 / mUpdateIntervalMs;
    // The result is floored at INT32_MIN so it fits an int.
    return int(std::max<int64_t>(target, INT32_MIN));
}

// Each returns its dialog's end code, or -1 when there is no application.
int ShowMarkerListDialog() { return RunDialog(MarkerListDialogTemplate(), &MarkerListProc); }

int ShowJumpToTimeDialog() { return RunDialog(JumpToTimeDialogTemplate(), &JumpToTimeProc); }

// Music and effects toggle independently: a nonzero volume is saved and set to 0, and a zero one
// is set back to its saved value. With music at 0.8 and effects at 0, music is muted and effects
// return to their last saved level.
void ToggleDemoMute() {
    OrvoAppBase* app = gAppBase;
    if (app == nullptr) return;
    const double music = app->QueryMusicVolume();
    if (music != 0.0) {
        app->mSavedMusicVolume = music;
        app->ApplyMusicVolume(0.0);
    } else {
        app->ApplyMusicVolume(app->mSavedMusicVolume);
    }
    const double effects = app->QuerySfxVolume();
    if (effects != 0.0) {
        app->mSavedSfxVolume = effects;
        app->ApplySfxVolume(0.0);
    } else {
        app->ApplySfxVolume(app->mSavedSfxVolume);
    }
}

}  // namespace Orvo
