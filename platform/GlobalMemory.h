// GlobalMemory.h - movable global memory blocks, as the clipboard exchanges them.
// A block is a handle into a table; GlobalLock gives its bytes.
#pragma once

#include "platform/Win32Types.h"

namespace win32 {

using HGLOBAL = HANDLE;
using SIZE_T = size_t;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_SHARE = 0x2000;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Returns null on success and the block itself when it was not a block.
HGLOBAL GlobalFree(HGLOBAL block);

}  // namespace win32
