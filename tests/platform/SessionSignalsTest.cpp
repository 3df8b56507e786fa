// The session-end signals: a signal repeated while the first waits for the event pump is
// one request (as `timeout` sends it to the program and then to its group), and only a
// signal that has waited unanswered past the limit lets a repeat end the program at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/posix/SessionSignals.h"
#include "tests/support/FreshProcess.h"

namespace {

using platform::detail::CatchSessionEndSignals;
using platform::detail::TakeSessionEndSignal;

constexpr int SURVIVED = 7;

// Runs the steps in a child of this process: its exit status. The handlers are
// installed once per process, so each child installs its own with its own limit.
int StatusOfChild(int forceAfterMs, const std::function<void()>& steps) {
    const pid_t child = fork();
    if (child == 0) {
        CatchSessionEndSignals(forceAfterMs);
        steps();
        _exit(SURVIVED);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

bool Survived(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == SURVIVED; }
bool EndedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

// Sleeps well past a limit of LIMIT_MS.
constexpr int LIMIT_MS = 100;
void SleepPastTheLimit() { usleep(3 * LIMIT_MS * 1000); }

void ExitUnlessTaken(int code) {
    if (!TakeSessionEndSignal()) _exit(code);
}

TEST(SessionSignalsTest, ARepeatEndsTheProgramOnlyAfterTheFirstWaitedUnanswered) {
    // The children are forked from a fresh copy of the test program, in which nothing has
    // installed the handlers yet.
    testsupport::InAFreshProcess([] {
        // A pair a moment apart, of one kind or of several, is one request the pump takes.
        for (int second : {SIGTERM, SIGINT, SIGHUP}) {
            const int status = StatusOfChild(60000, [second] {
                raise(SIGTERM);
                raise(second);
                ExitUnlessTaken(2);
                if (TakeSessionEndSignal()) _exit(3);
            });
            EXPECT_TRUE(Survived(status)) << "second signal " << second << ", status " << status;
        }

        // A repeat after the first waited past the limit has the signal's usual effect.
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            const int status = StatusOfChild(LIMIT_MS, [signal] {
                raise(signal);
                SleepPastTheLimit();
                raise(signal);
            });
            EXPECT_TRUE(EndedBy(status, signal)) << "signal " << signal << ", status " << status;
        }

        // A signal the pump took is answered: a later one starts a new wait.
        int status = StatusOfChild(LIMIT_MS, [] {
            raise(SIGTERM);
            ExitUnlessTaken(2);
            SleepPastTheLimit();
            raise(SIGTERM);
            ExitUnlessTaken(3);
            SleepPastTheLimit();
            raise(SIGTERM);
            ExitUnlessTaken(4);
        });
        EXPECT_TRUE(Survived(status)) << status;

        // A program that never pumps still ends: the third signal, past the limit, ends it.
        status = StatusOfChild(LIMIT_MS, [] {
            raise(SIGTERM);
            raise(SIGTERM);
            SleepPastTheLimit();
            raise(SIGTERM);
        });
        EXPECT_TRUE(EndedBy(status, SIGTERM)) << status;
    });
}

}  // namespace
