// XServer.cpp - Xvfb with -displayfd, so parallel tests never fight over a display number.
#include "tests/support/XServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/OutputLines.h"

// The process's own environment, copied by XClientEnvironment.
extern char** environ;

namespace testsupport {

std::string FindProgram(const char* name) {
    const char* path = getenv("PATH");
    // Used when PATH is unset.
    const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // `<=` lets the segment after the last colon be tried; an empty segment gives "/name", e.g.
    // "a::b" tries "a/Xvfb", "/Xvfb", "b/Xvfb".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        // The first executable match wins, in PATH order.
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

std::vector<std::string> XClientEnvironment(const std::string& display) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Drops the inherited entries that are set below, so each appears once.
        if (strncmp(*entry, "DISPLAY=", 8) == 0 || strncmp(*entry, "SDL_VIDEODRIVER=", 16) == 0 ||
            strncmp(*entry, "ASAN_OPTIONS=", 13) == 0) {
            continue;
        }
        env.push_back(*entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    return env;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stdoutFd) {
    std::vector<char*> argv, envp;
    // posix_spawn takes char*; the strings stay alive until it has returned.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 and the open take effect only in the child.
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so args[0] must be a path, as FindProgram gives.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool WaitExit(pid_t pid, int milliseconds, int* status) {
    // Polls every 20 ms; `status` is filled only when the child is reaped.
    for (int waited = 0; waited <= milliseconds; waited += 20) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void StopChild(pid_t pid) {
    if (pid <= 0) return;
    int status = 0;
    // A child that has already ended is only reaped, never signalled.
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    kill(pid, SIGTERM);
    // SIGTERM gets five seconds; after that SIGKILL and a blocking wait.
    if (!WaitExit(pid, 5000, &status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

std::string RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env, int milliseconds) {
    int fds[2];
    // A pipe failure returns empty, the same as a tool that printed nothing.
    if (pipe(fds) != 0) return "";
    const pid_t pid = Spawn(args, env, fds[1]);
    close(fds[1]);
    OutputLines output(fds[0]);
    if (pid > 0) output.ReadToEnd(milliseconds);
    close(fds[0]);
    int status = 0;
    // After its output closes or time runs out, the tool gets five seconds to exit before
    // StopChild ends it.
    if (pid > 0 && !WaitExit(pid, 5000, &status)) StopChild(pid);
    return output.Text();
}

XServer::XServer(const std::string& xvfbPath, const std::vector<std::string>& extraArgs) {
    int fds[2];
    // On failure mDisplay stays empty, so Started() is false.
    if (pipe(fds) != 0) return;
    // Xvfb writes the display number it chose, then a newline, to this descriptor.
    const std::string fdText = std::to_string(fds[1]);
    // -nolisten tcp keeps the server to local connections.
    std::vector<std::string> args = {xvfbPath, "-displayfd", fdText, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // Spawn leaves other descriptors open, so Xvfb inherits fds[1] under the number given to
    // -displayfd; the client environment also turns its leak checks off.
    mPid = Spawn(args, XClientEnvironment(":0"), -1);
    // With the parent's write end closed, reading ends if Xvfb exits without writing a number.
    close(fds[1]);
    OutputLines output(fds[0]);
    std::string number;
    const auto anyLine = [](const std::string&) { return true; };
    // The first line is the number, e.g. "99" becomes ":99"; a timeout or an empty line leaves the
    // server not started.
    if (mPid > 0 && output.WaitForLine(anyLine, &number, 15000) && !number.empty()) mDisplay = ":" + number;
    close(fds[0]);
}

// StopChild ignores a pid <= 0, so a server that never spawned needs no stopping.
XServer::~XServer() { StopChild(mPid); }

}  // namespace testsupport
