// SessionSignals.cpp - the self-pipe behind the session-end signals: the handler does
// nothing but write one byte, the event pump reads them at its next pass.
#include "platform/posix/SessionSignals.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace platform::detail {
namespace {

constexpr int SESSION_END_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int64_t NANOSECONDS_PER_MS = 1000000;

int gPipe[2] = {-1, -1};
int64_t gForceAfterNs = int64_t(SESSION_END_FORCE_AFTER_MS) * NANOSECONDS_PER_MS;
// When the oldest signal the pump has not taken yet came (monotonic ns); 0 for none.
std::atomic<int64_t> gWaitingSince{0};
static_assert(std::atomic<int64_t>::is_always_lock_free, "read and written by a signal handler");

// clock_gettime is async-signal-safe; never 0, which stands for "no signal waiting".
int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ns = int64_t(now.tv_sec) * 1000 * NANOSECONDS_PER_MS + now.tv_nsec;
    return ns == 0 ? 1 : ns;
}

// The signal's usual effect: it is blocked while its handler runs, so the one raised
// here is delivered, with the default action, as soon as the handler returns.
void EndTheUsualWay(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

void OnSessionEndSignal(int signal) {
    const int savedErrno = errno;
    const int64_t now = MonotonicNs();
    int64_t since = 0;
    if (!gWaitingSince.compare_exchange_strong(since, now) && now - since >= gForceAfterNs) {
        EndTheUsualWay(signal);
    }
    const char byte = char(signal);
    // A full pipe already holds a signal the pump has not read: this one adds nothing.
    [[maybe_unused]] const ssize_t written = write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

void Install(int forceAfterMs) {
    if (pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    gForceAfterNs = int64_t(forceAfterMs) * NANOSECONDS_PER_MS;
    struct sigaction action {};
    action.sa_handler = &OnSessionEndSignal;
    sigemptyset(&action.sa_mask);
    // Each handler blocks the others: the waiting time is read and set by one at a time.
    for (int signal : SESSION_END_SIGNALS) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int signal : SESSION_END_SIGNALS) sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchSessionEndSignals(int forceAfterMs) {
    static std::once_flag once;
    std::call_once(once, Install, forceAfterMs);
}

bool TakeSessionEndSignal() {
    if (gPipe[0] < 0) return false;
    char bytes[16];
    bool any = false;
    while (read(gPipe[0], bytes, sizeof(bytes)) > 0) any = true;
    if (any) gWaitingSince.store(0);
    return any;
}

}  // namespace platform::detail
