// OutputLines.h - a child program's standard output taken line by line, in order, so
// that a wait for a line never matches one an earlier wait already passed.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

class OutputLines {
public:
    // Reads from the descriptor; it stays the caller's to close.
    explicit OutputLines(int fd) : mFd(fd) {}

    // Waits for the next line whose words start with `words` (the whole line, or the
    // line up to a space), passing over the lines before it. The line, without its
    // newline, goes to `line` when given. False when the time is up or the output ended;
    // a wait that fails passes over nothing, so a retry sees the same lines again.
    bool WaitFor(const std::string& words, std::string* line = nullptr, int milliseconds = 10000);

    // Everything read so far, for failure messages.
    const std::string& Text() const { return mText; }

private:
    // Takes the next complete line not yet passed over; false when there is none yet.
    bool TakeLine(std::string* line);
    // Appends what the descriptor has within the time; false at its end or at the time.
    bool ReadMore(int milliseconds);

    int mFd;
    std::string mText;
    size_t mNext = 0;  // where the first line not yet passed over starts
};

}  // namespace testsupport
