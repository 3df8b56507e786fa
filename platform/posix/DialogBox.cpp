// DialogBox.cpp - the template dialogs' stand-in: no dialog is ever made.
#include "platform/DialogBox.h"

#include "platform/Threads.h"

namespace win32 {

INT_PTR DialogBoxIndirectParamA(HINSTANCE, const void*, HWND, DLGPROC, LPARAM) {
    SetLastError(DWORD(ERROR_NOT_SUPPORTED));
    return -1;
}

}  // namespace win32
