// WindowCheck.cpp - one run of a windowed program under Xvfb, checked from screen grabs.
#include "tests/support/WindowCheck.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "tests/support/OutputLines.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace testsupport {

namespace {

bool Failed(std::string* failure, const std::string& why) {
    *failure = why;
    return false;
}

// Waits for the "ready <x> <y>" line, passing over any report before it; false when the
// program never said it.
bool ReadReady(OutputLines& output, int& originX, int& originY) {
    std::string line;
    return output.WaitFor("ready", &line, 30000) && std::sscanf(line.c_str(), "ready %d %d", &originX, &originY) == 2;
}

}  // namespace

bool GrabUntilShown(const std::string& xwd, const std::vector<std::string>& env, int originX, int originY,
                    const GrabCheck& check, std::string* failure) {
    TempDir dir;
    const std::string grab = dir.Path() + "/screen.xwd";
    for (int attempt = 0; attempt < 6; ++attempt) {
        usleep(300 * 1000 * (attempt + 1));
        const pid_t grabber = Spawn({xwd, "-root", "-silent", "-out", grab}, env, -1);
        int status = 0;
        if (grabber <= 0 || !WaitExit(grabber, 20000, &status) || status != 0) {
            *failure = "xwd failed";
            continue;
        }
        WindowDump screen;
        if (!screen.Read(grab)) {
            *failure = "unreadable grab: " + screen.Error();
            continue;
        }
        const std::vector<std::string> wrong = check(screen, originX, originY);
        if (wrong.empty()) return true;
        failure->clear();
        for (const std::string& text : wrong) *failure += text + "\n";
    }
    return false;
}

std::vector<std::string> ProbeDifferences(const WindowDump& screen, int originX, int originY,
                                          const std::vector<PixelProbe>& probes) {
    std::vector<std::string> wrong;
    for (const PixelProbe& p : probes) {
        const uint32_t shown = screen.At(originX + p.x, originY + p.y);
        if (shown != p.colour) {
            std::ostringstream text;
            text << p.what << ": shows " << std::hex << shown << ", wants " << p.colour;
            wrong.push_back(text.str());
        }
    }
    return wrong;
}

bool WindowShows(const std::string& xvfb, const std::string& xwd, const std::vector<std::string>& args,
                 const GrabCheck& check, std::string* failure) {
    XServer server(xvfb);
    if (!server.Started()) return Failed(failure, "Xvfb did not start");
    const auto env = XClientEnvironment(server.Display());
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return Failed(failure, "no pipe");
    const pid_t pid = Spawn(args, env, pipeFds[1]);
    close(pipeFds[1]);
    if (pid <= 0) {
        close(pipeFds[0]);
        return Failed(failure, args[0] + " did not start");
    }
    int originX = -1, originY = -1;
    OutputLines output(pipeFds[0]);
    const bool ready = ReadReady(output, originX, originY);
    close(pipeFds[0]);
    const bool shown = ready ? GrabUntilShown(xwd, env, originX, originY, check, failure)
                             : Failed(failure, args[0] + " never said ready: " + output.Text());
    StopChild(pid);
    return shown;
}

}  // namespace testsupport
