// The message spy under a private X server: real clicks and keys sent with xdotool come
// back as the window messages a Windows game would see.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string FindProgram(const char* name) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// The environment of the children: our own, with the display and a real video driver.
std::vector<std::string> ChildEnvironment(const std::string& display) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        if (strncmp(*entry, "DISPLAY=", 8) == 0 || strncmp(*entry, "SDL_VIDEODRIVER=", 16) == 0 ||
            strncmp(*entry, "ASAN_OPTIONS=", 13) == 0) {
            continue;
        }
        env.push_back(*entry);
    }
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    return env;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stdoutFd) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool WaitExit(pid_t pid, int seconds, int* status) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Reads from the pipe until the text contains `want` or the time is up.
bool ReadUntil(int fd, std::string& text, const std::string& want, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (text.find(want) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got <= 0) return text.find(want) != std::string::npos;
        text.append(buffer, size_t(got));
    }
    return true;
}

// A private X server on a display number it picks itself (-displayfd), so parallel
// runs never share one.
class XServer {
public:
    explicit XServer(const std::string& xvfb) {
        int fds[2];
        if (pipe(fds) != 0) return;
        mPid = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                     ChildEnvironment(""), -1);
        close(fds[1]);
        std::string number;
        if (mPid > 0 && ReadUntil(fds[0], number, "\n", 10000)) mDisplay = ":" + number.substr(0, number.find('\n'));
        close(fds[0]);
    }
    ~XServer() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        int status = 0;
        if (!WaitExit(mPid, 5, &status)) {
            kill(mPid, SIGKILL);
            waitpid(mPid, &status, 0);
        }
    }
    bool Ready() const { return !mDisplay.empty(); }
    const std::string& Display() const { return mDisplay; }

private:
    std::string mDisplay;
    pid_t mPid = -1;
};

// The order of messages that a click, a double click, 'a', Ctrl+C and Alt+F4 produce.
const char* const kExpectedTraffic[] = {
    "WM_CREATE",
    "WM_LBUTTONDOWN wParam=0x1 lParam=0x230019 x=25 y=35",
    "WM_LBUTTONDBLCLK wParam=0x1 lParam=0x230019 x=25 y=35",
    "WM_KEYDOWN wParam=0x41",
    "WM_CHAR wParam=0x61",
    "WM_KEYDOWN wParam=0x11",  // Control
    "WM_CHAR wParam=0x3 ",     // Ctrl+C types character 3
    "WM_SYSKEYDOWN wParam=0x73",
    "WM_CLOSE",
};

// The first expected line missing from the output in order, or null when all are there.
const char* FirstMissing(const std::string& output) {
    size_t from = 0;
    for (const char* line : kExpectedTraffic) {
        const size_t at = output.find(line, from);
        if (at == std::string::npos) return line;
        from = at;
    }
    return nullptr;
}

// Runs the spy once and drives it with xdotool; returns what the spy printed.
std::string RunSpyScenario(const std::vector<std::string>& env, const std::string& xdotool) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "pipe failed";
    const std::string spy = std::string(ORVO_BINARY_DIR) + "/tools/messagespy";
    pid_t spyPid = Spawn({spy, "--seconds", "20"}, env, pipeFds[1]);
    close(pipeFds[1]);
    std::string output;
    if (spyPid <= 0) {
        close(pipeFds[0]);
        return "spy did not start";
    }
    int status = 0;
    if (ReadUntil(pipeFds[0], output, "ready\n", 15000)) {
        pid_t tool = Spawn({xdotool, "search", "--sync", "--name", "Message Spy", "windowfocus", "--sync", "sleep", "0.5",
                            "mousemove", "--window", "%1", "25", "35", "click", "--repeat", "2", "--delay", "80", "1", "key",
                            "a", "key", "ctrl+c", "key", "alt+F4"},
                           env, -1);
        if (tool > 0 && !WaitExit(tool, 20, &status)) {
            kill(tool, SIGKILL);
            waitpid(tool, &status, 0);
        }
        ReadUntil(pipeFds[0], output, "WM_DESTROY", 10000);
    }
    if (!WaitExit(spyPid, 10, &status)) {
        kill(spyPid, SIGKILL);
        waitpid(spyPid, &status, 0);
    }
    close(pipeFds[0]);
    return output;
}

TEST(MessageSpyTest, RealInputArrivesAsWindowMessages) {
    const std::string xvfb = FindProgram("Xvfb");
    const std::string xdotool = FindProgram("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    XServer server(xvfb);
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    const auto env = ChildEnvironment(server.Display());

    // Synthetic input races the window manager-less server and a loaded machine (a
    // double click needs both clicks inside the system's double-click time), so a run
    // that lost input is tried again; every expectation still has to hold in one run.
    std::string output;
    const char* missing = "not run";
    for (int attempt = 0; attempt < 3 && missing != nullptr; ++attempt) {
        output = RunSpyScenario(env, xdotool);
        missing = FirstMissing(output);
    }
    EXPECT_EQ(missing, nullptr) << "missing in order: " << missing << "\n" << output;
}

}  // namespace
