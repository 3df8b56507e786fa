// SessionSignals.cpp - the self-pipe behind the session-end signals: the handler does
// nothing but write one byte, the event pump reads them at its next pass.
#include "platform/posix/SessionSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

namespace platform::detail {
namespace {

constexpr int SESSION_END_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

int gPipe[2] = {-1, -1};

void OnSessionEndSignal(int signal) {
    const int savedErrno = errno;
    const char byte = char(signal);
    // A full pipe already holds a signal the pump has not read: this one adds nothing.
    [[maybe_unused]] const ssize_t written = write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

void Install() {
    if (pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    struct sigaction action {};
    action.sa_handler = &OnSessionEndSignal;
    sigemptyset(&action.sa_mask);
    // One catch each: a repeated signal ends the program the usual way.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : SESSION_END_SIGNALS) sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchSessionEndSignals() {
    static std::once_flag once;
    std::call_once(once, Install);
}

bool TakeSessionEndSignal() {
    if (gPipe[0] < 0) return false;
    char bytes[16];
    bool any = false;
    while (read(gPipe[0], bytes, sizeof(bytes)) > 0) any = true;
    return any;
}

}  // namespace platform::detail
