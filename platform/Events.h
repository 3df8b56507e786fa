// Events.h - waitable event objects and the wait on a handle, as the Windows calls offer
// them. CloseHandle (Files.h) closes an event too.
#pragma once

#include "platform/Win32Types.h"

namespace win32 {

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// A manual-reset event stays signalled until reset; an automatic one lets one wait
// through and resets itself. Names are not shared between processes here.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Waits up to the time (INFINITE: without limit); WAIT_FAILED for a handle that is not
// an event.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

}  // namespace win32
