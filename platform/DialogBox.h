// DialogBox.h - modal dialogs made from an in-memory dialog template. This system runs no
// such dialog: the call answers -1 (as Windows does when it cannot make the dialog), so a
// caller goes on as if the dialog could not be shown.
#pragma once

#include "platform/Win32Types.h"

namespace win32 {

using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);


// Always -1 with the last error ERROR_NOT_SUPPORTED; the procedure is never called.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const void* dialogTemplate, HWND parent, DLGPROC dialogProc,
                                LPARAM initParam);

}  // namespace win32
