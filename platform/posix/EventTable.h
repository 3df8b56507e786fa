// EventTable.h - the backend's own link between CloseHandle and the event objects.
#pragma once

#include "platform/Win32Types.h"

namespace win32 {

// Closes the event behind the handle; false when the handle is not an event.
bool CloseEventHandle(HANDLE handle);

}  // namespace win32
