// OutputLines.cpp - ordered line waits over a child's output pipe.
#include "tests/support/OutputLines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

bool StartsWithWords(const std::string& line, const std::string& words) {
    if (line.compare(0, words.size(), words) != 0) return false;
    return line.size() == words.size() || line[words.size()] == ' ';
}

int MillisecondsLeft(Clock::time_point deadline) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

}  // namespace

bool OutputLines::WaitFor(const std::string& words, std::string* line, int milliseconds) {
    return WaitForLine([&words](const std::string& current) { return StartsWithWords(current, words); }, line,
                       milliseconds);
}

bool OutputLines::WaitForLine(const LineCheck& matches, std::string* line, int milliseconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    const size_t start = mNext;
    while (true) {
        std::string current;
        while (TakeLine(&current)) {
            if (!matches(current)) continue;
            if (line != nullptr) *line = current;
            return true;
        }
        const int left = MillisecondsLeft(deadline);
        if (left <= 0 || !ReadMore(left)) {
            mNext = start;
            return false;
        }
    }
}

bool OutputLines::ReadToEnd(int milliseconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!mEnded) {
        const int left = MillisecondsLeft(deadline);
        if (left <= 0 || !ReadMore(left)) return mEnded;
    }
    return true;
}

bool OutputLines::TakeLine(std::string* line) {
    const size_t end = mText.find('\n', mNext);
    if (end == std::string::npos) return false;
    *line = mText.substr(mNext, end - mNext);
    mNext = end + 1;
    return true;
}

bool OutputLines::ReadMore(int milliseconds) {
    if (mEnded) return false;
    pollfd ready{mFd, POLLIN, 0};
    const int polled = poll(&ready, 1, milliseconds);
    // A signal cut the wait short: the caller waits again for what time is left.
    if (polled < 0) return errno == EINTR;
    if (polled == 0) return false;
    char buffer[4096];
    const ssize_t got = read(mFd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) return true;
    if (got <= 0) {
        mEnded = true;
        return false;
    }
    mText.append(buffer, size_t(got));
    return true;
}

}  // namespace testsupport
