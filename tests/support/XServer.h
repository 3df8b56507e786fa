// XServer.h - a private X server (Xvfb) for tests that run programs in real windows, and
// the process helpers those tests use: program lookup, spawning with an environment,
// waiting with a time limit and running a short tool for its output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// The full path of a program found on PATH, empty when there is none.
std::string FindProgram(const char* name);

// Our environment for a child, with DISPLAY set, the real SDL video driver and leak
// checks off (the X libraries keep memory until exit).
std::vector<std::string> XClientEnvironment(const std::string& display);

// Starts the program; its standard output goes to `stdoutFd` (when >= 0), its errors
// are dropped. -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stdoutFd);

// Waits for the child to end; false when it is still running after the time.
bool WaitExit(pid_t pid, int milliseconds, int* status);

// Ends a child that is still running and reaps it.
void StopChild(pid_t pid);

// Stops and reaps the child when it goes out of scope; a test that saw the child end
// sets `pid` to -1.
struct ChildReaper {
    pid_t pid;
    ~ChildReaper() { StopChild(pid); }
};

// Runs a program and returns all it printed by the time it closed its output or the
// time ran out; the program is then given five seconds to end before it is stopped.
std::string RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env, int milliseconds);

// Xvfb on a display number it picks itself, 1024 x 768 x 24, stopped by the destructor.
class XServer {
public:
    // `extraArgs` go to Xvfb after ours (say "-noreset", so that settings made with
    // xset outlive the client that made them).
    explicit XServer(const std::string& xvfbPath, const std::vector<std::string>& extraArgs = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // False when the server did not come up.
    bool Started() const { return !mDisplay.empty(); }
    const std::string& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

}  // namespace testsupport
