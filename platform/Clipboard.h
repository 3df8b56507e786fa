// Clipboard.h - the clipboard calls for CF_TEXT (Latin-1 bytes) and CF_UNICODETEXT
// (16-bit units in WCHARs) over SDL's clipboard, which holds UTF-8. Data set between
// OpenClipboard and CloseClipboard is published when the clipboard is closed.
#pragma once

#include "platform/GlobalMemory.h"
#include "platform/Win32Types.h"

namespace win32 {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard owns the block from now on.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The block stays the clipboard's; it is valid until the clipboard is emptied.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

}  // namespace win32
