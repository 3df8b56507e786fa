// SessionSignals.h - the signals that end a session (termination, hang-up, interrupt)
// caught for the event pump, which turns them into the end-of-session message.
#pragma once

namespace platform::detail {

// Installs the handlers once. A handler only writes a byte to a pipe; a second signal
// of the same kind has its usual effect, so a program that stopped pumping still ends.
void CatchSessionEndSignals();

// Whether one of the signals arrived since the last call (never blocks).
bool TakeSessionEndSignal();

}  // namespace platform::detail
