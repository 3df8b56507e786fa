// EventPump.h - the SDL event pump: SDL's pending events become window messages.
#pragma once

#include "platform/Backend.h"
#include "platform/Win32Types.h"

namespace platform::detail {

// Turns pending SDL events into messages (main thread only): window events go to the
// window procedure at once, input is queued.
void PumpSdlEvents();

// Whether a window whose client area was asked to stand at `asked` and came to `placed`
// was placed by its frame: moved right and down by exactly the frame's left and top
// extents, not both zero (a window manager that drew no frame moved nothing).
bool PlacedByFrame(win32::POINT asked, win32::POINT placed, int frameLeft, int frameTop);

// Shows the message boxes other threads have handed to the main thread, whose message
// pump calls it (elsewhere it does nothing); the boxes' own code is in MessageBox.cpp.
void ShowHandedMessageBoxes();

}  // namespace platform::detail
