// EventPump.h - the SDL event pump: SDL's pending events become window messages.
#pragma once

#include "platform/Backend.h"

namespace platform::detail {

// Turns pending SDL events into messages (main thread only): window events go to the
// window procedure at once, input is queued.
void PumpSdlEvents();

// Shows the message boxes other threads have handed to the main thread, whose message
// pump calls it (elsewhere it does nothing); the boxes' own code is in MessageBox.cpp.
void ShowHandedMessageBoxes();

}  // namespace platform::detail
