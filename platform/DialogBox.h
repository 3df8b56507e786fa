// DialogBox.h - modal dialogs made from an in-memory dialog template: the dialog is a
// top-level window of its own above its owner, which takes no input while it is open;
// its controls are the standard ones, sized from the template's dialog units by its font.
#pragma once

#include "platform/Win32Types.h"

namespace win32 {

using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Makes the dialog, sends WM_INITDIALOG with initParam, and runs a message loop for every
// window until EndDialog; the result given to EndDialog. -1 (last error
// ERROR_INVALID_PARAMETER) when the template cannot be read or a window cannot be made;
// the procedure is then never called. Tab moves the focus among the controls, Enter
// presses the default button (IDOK when there is none), Escape IDCANCEL, and closing the
// dialog's window sends WM_COMMAND IDCANCEL unless the procedure handles WM_CLOSE. The end
// of the session (WM_ENDSESSION) sends WM_COMMAND IDCANCEL too, and ends the dialog with
// IDCANCEL when the procedure did not end it.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const void* dialogTemplate, HWND parent, DLGPROC dialogProc,
                                LPARAM initParam);
// Ends the dialog's loop with the result; FALSE for a window that is no running dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);

}  // namespace win32
