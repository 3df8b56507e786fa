// MessageBox.h - message boxes with the Windows button sets and results. A box never
// blocks a headless run: without a display (or with the dummy driver) the text goes to
// stderr and the default button is the answer. A box raised on another thread while the
// main thread runs its message loop is handed to the main thread, which shows it (SDL's
// windows are the main thread's), and the raising thread waits for the answer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Win32Types.h"

namespace win32 {

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFMASK = 0x00000F00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Narrow text is Latin-1; wide text holds 16-bit units.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);

}  // namespace win32

namespace platform {

struct MessageBoxRequest {
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    win32::UINT type = 0;
    // Buttons with labels of the caller's own (UTF-8) in place of the type's set; the
    // answer is then the index of the pressed one.
    std::vector<std::string> buttons;
    // The index answered to Enter, to closing the box and when nobody can click it.
    int defaultButton = 0;
};

// The answer a box gives when nobody can click it: its default button.
int DefaultMessageBoxResult(win32::UINT type);
// The same for any request: the default button's index for a box with its own labels.
int DefaultAnswer(const MessageBoxRequest& request);

// Whether a user can see and answer a window here: false without a display (or with the
// dummy driver), where boxes log their text and give their default answer.
bool CanAskUser();

// Shows a box without an owner window; the rules of MessageBoxA apply.
int ShowMessageBox(const MessageBoxRequest& request);

// For a forked process whose parent still runs and shares its display connection: from
// now on this process shows its boxes on stderr and keeps the clipboard to itself, so
// the two never talk to the display over the same connection at once.
void DetachFromDisplay();

// Tests answer boxes themselves; an empty handler restores the normal behaviour.
// Returns the previous handler.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform
