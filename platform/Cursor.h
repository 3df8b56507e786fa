// Cursor.h - mouse cursors: the system kinds (IDC_), monochrome cursors made from AND
// and XOR masks, the current cursor and the show count. Handles index a table; SDL
// cursors are made on the main thread when a cursor is first set.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Win32Types.h"

namespace win32 {

// A resource id passed where a name is expected.
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(uintptr_t(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

inline const LPCSTR IDC_ARROW = MAKEINTRESOURCEA(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCEA(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCEA(32514);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCEA(32515);
inline const LPCSTR IDC_UPARROW = MAKEINTRESOURCEA(32516);
inline const LPCSTR IDC_SIZENWSE = MAKEINTRESOURCEA(32642);
inline const LPCSTR IDC_SIZENESW = MAKEINTRESOURCEA(32643);
inline const LPCSTR IDC_SIZEWE = MAKEINTRESOURCEA(32644);
inline const LPCSTR IDC_SIZENS = MAKEINTRESOURCEA(32645);
inline const LPCSTR IDC_SIZEALL = MAKEINTRESOURCEA(32646);
inline const LPCSTR IDC_NO = MAKEINTRESOURCEA(32648);
inline const LPCSTR IDC_HAND = MAKEINTRESOURCEA(32649);
inline const LPCSTR IDC_APPSTARTING = MAKEINTRESOURCEA(32650);
inline const LPCSTR IDC_HELP = MAKEINTRESOURCEA(32651);

// Only the system cursors (instance null, an IDC_ id) exist; a named cursor is null.
// The same kind always gives the same handle.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Masks are rows of bits, most significant first, each row padded to 16 bits.
// AND 0/XOR 0 black, 0/1 white, 1/0 transparent, 1/1 inverted.
HCURSOR CreateCursor(HINSTANCE instance, int xHotSpot, int yHotSpot, int width, int height,
                     const void* andPlane, const void* xorPlane);
BOOL DestroyCursor(HCURSOR cursor);
// Null hides the cursor while the mouse is over our windows.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The cursor shows while the count is 0 or more; returns the new count.
int ShowCursor(BOOL show);

}  // namespace win32

namespace platform {

// What a cursor handle stands for, for the display's software cursor and for tests.
struct CursorShape {
    int systemId = 0;  // the IDC_ number of a system cursor, else 0
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint8_t> andMask;  // as given to CreateCursor
    std::vector<uint8_t> xorMask;
};
bool GetCursorShape(win32::HCURSOR cursor, CursorShape& out);
// True when a cursor is set and the show count allows it.
bool IsCursorVisible();

}  // namespace platform
