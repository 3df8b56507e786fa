// DialogBox.cpp - template dialogs: the dialog window and its controls made from a read
// template, the owner disabled and the modal loop with the dialog keys (Tab, Enter,
// Escape) until EndDialog or the end of the session.
#include "platform/DialogBox.h"

#include <SDL2/SDL.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/DialogTemplate.h"
#include "platform/Gdi.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "platform/sdl/ControlLook.h"
#include "platform/sdl/WindowSystem.h"

namespace win32 {
namespace {

// Registered for template dialogs and used when the template names no class.
constexpr char DIALOG_CLASS[] = "#32770";
// With this style bit, the template position is in screen coordinates; without it, the position is
// relative to the owner's client area.
constexpr DWORD DS_ABSALIGN = 0x01;

// Per-dialog record keyed by handle index: the procedure, the font answered for WM_GETFONT, and
// the result. ended stops the modal loop.
struct DialogRecord {
    DLGPROC proc = nullptr;
    HFONT font = nullptr;
    INT_PTR result = 0;
    bool ended = false;
};

// Main thread only, as the windows are.
std::map<uintptr_t, DialogRecord>& Dialogs() {
    // Never deleted and not locked; shared by every dialog open at once.
    static auto* dialogs = new std::map<uintptr_t, DialogRecord>();
    return *dialogs;
}

DLGPROC ProcOf(HWND dialog) {
    auto found = Dialogs().find(IndexFromHandle(dialog));
    return found == Dialogs().end() ? nullptr : found->second.proc;
}

// A dialog runs until EndDialog marks it or its window is destroyed some other way.
bool DialogRunning(HWND dialog) {
    auto found = Dialogs().find(IndexFromHandle(dialog));
    return found != Dialogs().end() && !found->second.ended && IsWindow(dialog);
}

// The end of the session ends the dialog as its Cancel button would, and by force when
// the procedure ignores that: the modal loop must return for the application to end.
void EndAsCancelled(HWND dialog) {
    // The procedure first gets a Cancel click it may act on. The second check forces IDCANCEL if
    // the dialog still runs after that.
    if (DialogRunning(dialog)) {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     LPARAM(IndexFromHandle(GetDlgItem(dialog, IDCANCEL))));
    }
    if (DialogRunning(dialog)) EndDialog(dialog, IDCANCEL);
}

// WM_GETFONT is answered before the procedure sees it. For other messages the procedure runs
// first, and a nonzero return means handled. The exceptions: WM_INITDIALOG returns the procedure's
// value unchanged for RunDialog, and a session end is always handled here.
LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETFONT) {
        auto found = Dialogs().find(IndexFromHandle(dialog));
        return found == Dialogs().end() ? 0 : reinterpret_cast<LRESULT>(found->second.font);
    }
    // Only WM_ENDSESSION with a nonzero wParam, meaning the session really ends.
    const bool sessionEnds = message == WM_ENDSESSION && wParam;
    if (DLGPROC proc = ProcOf(dialog)) {
        const INT_PTR handled = proc(dialog, message, wParam, lParam);
        if (message == WM_INITDIALOG) return handled;
        if (handled && !sessionEnds) return 0;
    }
    if (sessionEnds) {
        EndAsCancelled(dialog);
        return 0;
    }
    if (message == WM_CLOSE) {
        // The close box of a dialog stands for its Cancel button.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     LPARAM(IndexFromHandle(GetDlgItem(dialog, IDCANCEL))));
        return 0;
    }
    return DefWindowProcA(dialog, message, wParam, lParam);
}

// call_once registers the class once even when first calls race; the background is the cached
// button-face brush.
void RegisterDialogClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DialogWindowProc;
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = DIALOG_CLASS;
        RegisterClassA(&windowClass);
    });
}

// Dialog units to pixels by the font: a quarter of the mean character width across, an
// eighth of the character height down.
struct Units {
    // Both bases start at 1; RunDialog also clamps them to 1.
    int baseX = 1;
    int baseY = 1;
    // MulDiv rounds. With averageWidth 6, a 50-unit width is 75 pixels. With height 13, 14 units
    // down is 22.75, rounded to 23.
    int X(int units) const { return MulDiv(units, baseX, 4); }
    int Y(int units) const { return MulDiv(units, baseY, 8); }
};

// Returns null when the template gives no positive point size; measurement then falls back to the
// default control font.
HFONT MakeDialogFont(const platform::DialogTemplate& form) {
    if (form.fontPoints <= 0) return nullptr;
    // Points to pixels at 96 DPI, negated for a character height: 9 points gives -12.
    return CreateFontA(-MulDiv(form.fontPoints, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                       form.fontFace.c_str());
}

HWND MakeDialogWindow(const platform::DialogTemplate& form, const Units& units, HWND owner, HINSTANCE instance) {
    POINT at{units.X(form.x), units.Y(form.y)};
    if (owner && !(form.style & DS_ABSALIGN)) ClientToScreen(owner, &at);
    const std::string className = form.className.text.empty() ? DIALOG_CLASS : form.className.text;
    // WS_VISIBLE and WS_CHILD are cleared and WS_POPUP set, so the dialog stays hidden until
    // RunDialog shows it after WM_INITDIALOG.
    const DWORD style = (form.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    return CreateWindowExA(form.exStyle, className.c_str(), form.caption.c_str(), style, at.x, at.y,
                           units.X(form.width), units.Y(form.height), owner, nullptr, instance, nullptr);
}

bool MakeControls(HWND dialog, const platform::DialogTemplate& form, const Units& units, HFONT font,
                  HINSTANCE instance) {
    for (const platform::DialogControlTemplate& control : form.controls) {
        // Classes given as atoms resolve through ControlClassOfAtom; named classes pass through as
        // text.
        const char* className = control.className.atom ? platform::ControlClassOfAtom(control.className.atom)
                                                       : control.className.text.c_str();
        // The control id travels in the menu parameter, and WS_CHILD is always added.
        HWND made = CreateWindowExA(control.exStyle, className, control.text.c_str(), control.style | WS_CHILD,
                                    units.X(control.x), units.Y(control.y), units.X(control.width),
                                    units.Y(control.height), dialog, HandleFromIndex<HMENU>(control.id), instance,
                                    nullptr);
        // Stops at the first control that fails; RunDialog then destroys the dialog.
        if (!made) return false;
        // FALSE asks for no redraw, since the dialog is not shown yet.
        if (font) SendMessageA(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return true;
}

// A control takes the focus only if it is shown, enabled, and does not report itself as static.
bool CanTakeFocus(HWND control) {
    const LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
    // The control's own visibility: the dialog itself may not be shown yet.
    const bool visible = (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0;
    return visible && IsWindowEnabled(control) && !(code & DLGC_STATIC);
}

// The controls Tab visits: those with WS_TABSTOP, or every control that can take the
// focus when none has it.
std::vector<HWND> TabOrder(HWND dialog) {
    std::vector<HWND> all, stops;
    for (HWND control : platform::detail::WindowSystem::Get().Children(dialog)) {
        if (!CanTakeFocus(control)) continue;
        all.push_back(control);
        if (GetWindowLongA(control, GWL_STYLE) & WS_TABSTOP) stops.push_back(control);
    }
    // When no control has WS_TABSTOP, Tab visits every control that can take the focus.
    return stops.empty() ? all : stops;
}

void FocusControl(HWND control) {
    SetFocus(control);
    // Controls that report DLGC_HASSETSEL get their whole text selected (0 to -1).
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
}

void MoveTab(HWND dialog, bool backwards) {
    const std::vector<HWND> order = TabOrder(dialog);
    if (order.empty()) return;
    size_t at = 0;
    while (at < order.size() && order[at] != GetFocus()) ++at;
    const size_t count = order.size();
    // Focus outside the order goes to the first control in either direction. Otherwise the step
    // wraps: with 3 stops and focus on index 0, Shift+Tab gives (0 + 3 - 1) % 3 = 2.
    const size_t next = at == count ? 0 : backwards ? (at + count - 1) % count : (at + 1) % count;
    FocusControl(order[next]);
}

void PressButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // A disabled button swallows the key. A missing button still sends the id, so IDOK and
    // IDCANCEL reach the procedure without buttons.
    if (button && !IsWindowEnabled(button)) return;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(IndexFromHandle(button)));
}

// Enter: the focused push button, else the default button, else IDOK.
int EnterCommand(HWND dialog) {
    HWND focus = GetFocus();
    // A focused child that reports itself as a button wins over the default button.
    if (GetParent(focus) == dialog && (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) return GetDlgCtrlID(focus);
    for (HWND control : platform::detail::WindowSystem::Get().Children(dialog)) {
        if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return GetDlgCtrlID(control);
    }
    return IDOK;
}

// The keys a dialog takes for itself; true when the message was one of them.
bool HandleDialogKey(HWND dialog, const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    // Only keys aimed at the dialog or a window under it; others go to normal dispatch.
    if (msg.hwnd != dialog && platform::detail::WindowSystem::Get().TopLevelOf(msg.hwnd) != dialog) return false;
    // The control is asked with the key in wParam; keys sent to the dialog itself ask nothing.
    const LRESULT wants = msg.hwnd != dialog ? SendMessageA(msg.hwnd, WM_GETDLGCODE, msg.wParam, 0) : 0;
    switch (int(msg.wParam)) {
    case VK_TAB:
        // Controls asking for Tab or for all keys keep it.
        if (wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
        MoveTab(dialog, GetKeyState(VK_SHIFT) < 0);
        return true;
    case VK_RETURN:
        if (wants & DLGC_WANTALLKEYS) return false;
        PressButton(dialog, EnterCommand(dialog));
        return true;
    // Escape is always taken, even from controls asking for all keys.
    case VK_ESCAPE:
        PressButton(dialog, IDCANCEL);
        return true;
    default: return false;
    }
}

void RunModalLoop(HWND dialog) {
    MSG msg{};
    // Checked before each message, so an EndDialog inside a dispatched message ends the loop once
    // that dispatch returns.
    while (DialogRunning(dialog)) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Blocks until a message arrives instead of spinning.
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            // The quit is for the application's own loop: hand it back and stop.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (HandleDialogKey(dialog, msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void KeepAboveOwner(HWND dialog, HWND owner) {
    auto* dialogWindow = static_cast<SDL_Window*>(platform::SdlWindowOf(dialog));
    auto* ownerWindow = static_cast<SDL_Window*>(platform::SdlWindowOf(owner));
    // Only when both windows have SDL windows.
    if (dialogWindow && ownerWindow) SDL_SetWindowModalFor(dialogWindow, ownerWindow);
}

// Every failure before the dialog runs returns -1 with ERROR_INVALID_PARAMETER set.
INT_PTR Fail() {
    SetLastError(DWORD(ERROR_INVALID_PARAMETER));
    return -1;
}

// Order: measure the font for units, make the window and controls, record the dialog, disable the
// owner, WM_INITDIALOG, show and focus, loop. Teardown re-enables the owner before destroying the
// dialog, then brings the owner forward.
INT_PTR RunDialog(const platform::DialogTemplate& form, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM initParam,
                  HFONT font) {
    const platform::detail::FontMeasure& measure = platform::detail::MeasureFont(font);
    const Units units{std::max(measure.averageWidth, 1), std::max(measure.height, 1)};
    HWND dialog = MakeDialogWindow(form, units, owner, instance);
    if (!dialog) return Fail();
    if (!MakeControls(dialog, form, units, font, instance)) {
        DestroyWindow(dialog);
        return Fail();
    }
    // Recorded only after the controls exist. Messages during creation find no procedure, and
    // WM_GETFONT answers 0 until then.
    Dialogs()[IndexFromHandle(dialog)] = DialogRecord{proc, font};
    // Only an owner that was enabled gets disabled and later re-enabled; one disabled beforehand
    // stays so.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    const std::vector<HWND> order = TabOrder(dialog);
    HWND first = order.empty() ? nullptr : order.front();
    // wParam names the first tab-order control. A nonzero return asks for it to get the focus;
    // zero leaves the focus the procedure chose.
    const LRESULT setFocus = SendMessageA(dialog, WM_INITDIALOG, WPARAM(IndexFromHandle(first)), initParam);
    // If the procedure calls EndDialog during WM_INITDIALOG, the dialog is never shown and its
    // result returns at once.
    if (DialogRunning(dialog)) {
        // Read before showing, since showing and bringing the window forward may move the focus.
        HWND chosen = GetFocus();
        ShowWindow(dialog, SW_SHOW);
        KeepAboveOwner(dialog, owner);
        SetForegroundWindow(dialog);
        if (setFocus && first) FocusControl(first);
        else if (chosen && GetParent(chosen) == dialog) SetFocus(chosen);
        RunModalLoop(dialog);
    }
    // The result stays 0 when the loop ended by WM_QUIT or by the window being destroyed without
    // EndDialog.
    const INT_PTR result = Dialogs()[IndexFromHandle(dialog)].result;
    Dialogs().erase(IndexFromHandle(dialog));
    if (disableOwner) EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    if (owner && IsWindow(owner)) SetForegroundWindow(owner);
    return result;
}

}  // namespace

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const void* dialogTemplate, HWND parent, DLGPROC dialogProc,
                                LPARAM initParam) {
    platform::DialogTemplate form;
    // The template is read with DIALOG_TEMPLATE_MAX_BYTES as the upper bound on its size.
    if (!dialogTemplate || !platform::ReadDialogTemplate(dialogTemplate, platform::DIALOG_TEMPLATE_MAX_BYTES, form, nullptr)) {
        return Fail();
    }
    if (parent && !IsWindow(parent)) return Fail();
    RegisterDialogClass();
    // A child given as parent is replaced by its top-level window, which becomes the owner.
    HWND owner = parent ? platform::detail::WindowSystem::Get().TopLevelOf(parent) : nullptr;
    HFONT font = MakeDialogFont(form);
    const INT_PTR result = RunDialog(form, instance, owner, dialogProc, initParam, font);
    // Deleted only after the dialog and its controls are gone.
    if (font) DeleteObject(font);
    return result;
}

// Only marks the record. The window is destroyed by RunDialog once the modal loop sees the mark. A
// dialog not in the table gives FALSE.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    auto found = Dialogs().find(IndexFromHandle(dialog));
    if (found == Dialogs().end()) return FALSE;
    found->second.result = result;
    found->second.ended = true;
    return TRUE;
}

}  // namespace win32
