// SessionSignals.h - the signals that end a session (termination, hang-up, interrupt)
// caught for the event pump, which turns them into the end-of-session message.
#pragma once

namespace platform::detail {

// How long a caught signal may wait for the event pump before a repeat of it ends the
// program at once.
constexpr int SESSION_END_FORCE_AFTER_MS = 3000;

// Installs the handlers once (the first call's time counts). A handler only writes a
// byte to a pipe. A repeated signal ends the program the usual way only when an earlier
// one has waited unanswered for `forceAfterMs`: a program that stopped pumping still
// ends, while a pair sent a moment apart (to a process, then to its group) is one request.
void CatchSessionEndSignals(int forceAfterMs = SESSION_END_FORCE_AFTER_MS);

// Whether one of the signals arrived since the last call (never blocks); the signals
// taken count as answered.
bool TakeSessionEndSignal();

}  // namespace platform::detail
