// OutputLines.cpp - ordered line waits over a child's output pipe.
#include "tests/support/OutputLines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace testsupport {

namespace {

// Matches whole words only. For example, "ready" matches "ready" and "ready 5" but not "readyish".
bool StartsWithWords(const std::string& line, const std::string& words) {
    if (line.compare(0, words.size(), words) != 0) return false;
    return line.size() == words.size() || line[words.size()] == ' ';
}

}  // namespace

bool OutputLines::WaitFor(const std::string& words, std::string* line, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Remembered so a failed wait can rewind, leaving the lines it passed over for a retry.
    const size_t start = mNext;
    while (true) {
        std::string current;
        while (TakeLine(&current)) {
            // A non-matching line is still consumed, since TakeLine has moved past it.
            if (!StartsWithWords(current, words)) continue;
            if (line != nullptr) *line = current;
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The remaining time is recomputed each round, so several reads together never run past
        // the deadline. Running out of time, reaching end of output or a read error all fail the
        // wait.
        if (left.count() <= 0 || !ReadMore(int(left.count()))) {
            mNext = start;
            return false;
        }
    }
}

bool OutputLines::TakeLine(std::string* line) {
    // A trailing partial line without its newline stays unread until the newline arrives.
    const size_t end = mText.find('\n', mNext);
    if (end == std::string::npos) return false;
    *line = mText.substr(mNext, end - mNext);
    mNext = end + 1;
    return true;
}

bool OutputLines::ReadMore(int milliseconds) {
    pollfd ready{mFd, POLLIN, 0};
    const int polled = poll(&ready, 1, milliseconds);
    // A signal cut the wait short: the caller waits again for what time is left.
    if (polled < 0) return errno == EINTR;
    if (polled == 0) return false;
    char buffer[4096];
    const ssize_t got = read(mFd, buffer, sizeof(buffer));
    // 0 means the output has ended, and a negative result is a read error; both stop further
    // waiting.
    if (got <= 0) return false;
    mText.append(buffer, size_t(got));
    return true;
}

}  // namespace testsupport
