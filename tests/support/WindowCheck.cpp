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

// Writes the reason through `failure` and returns false, so a caller can give up in one statement;
// the pointer must not be null, which is why GrabScreen swaps a null one for a local string before
// any call.
bool Failed(std::string* failure, const std::string& why) {
    *failure = why;
    return false;
}

// Waits for the "ready <x> <y>" line, passing over any report before it; false when the
// program never said it.
bool ReadReady(OutputLines& output, int& originX, int& originY) {
    // WaitFor gives up after 30 seconds, and a "ready" line that does not carry two integers
    // counts as not ready, so both origin values are set only on success.
    std::string line;
    return output.WaitFor("ready", &line, 30000) && std::sscanf(line.c_str(), "ready %d %d", &originX, &originY) == 2;
}

}  // namespace

bool WaitForTopLevelWindow(const std::string& xdotool, const std::vector<std::string>& env, const std::string& title,
                           int milliseconds) {
    // Polls every 250 ms, counting only the sleeps: with 1000 it searches at 0, 250, 500, 750 and
    // 1000, five times, and the tool runs themselves stretch the real wait beyond the limit.
    for (int waited = 0; waited <= milliseconds; waited += 250) {
        // An empty class pattern matches every window, with or without a class.
        std::istringstream ids(RunTool({xdotool, "search", "--onlyvisible", "--maxdepth", "1", "--class", ""}, env, 10000));
        for (std::string id; std::getline(ids, id);) {
            // getwindowname ends its answer with a newline, so the title plus "\n" makes an exact
            // match, not a pattern match.
            if (RunTool({xdotool, "getwindowname", id}, env, 10000) == title + "\n") return true;
        }
        usleep(250 * 1000);
    }
    return false;
}

bool GrabScreen(const std::string& xwd, const std::vector<std::string>& env, const std::string& path,
                WindowDump* screen, std::string* failure) {
    std::string unused;
    // From here on `failure` can always be written, whether or not the caller wants the reason.
    if (failure == nullptr) failure = &unused;
    // The grab goes to `path` through xwd's -out, so no output descriptor is passed (-1).
    const pid_t grabber = Spawn({xwd, "-root", "-silent", "-out", path}, env, -1);
    int status = 0;
    // Any nonzero exit status counts as failure, as does xwd not ending within 20 seconds.
    if (grabber <= 0 || !WaitExit(grabber, 20000, &status) || status != 0) return Failed(failure, "xwd failed");
    if (!screen->Read(path)) return Failed(failure, "unreadable grab: " + screen->Error());
    return true;
}

bool FindVisibleWindow(const std::string& xdotool, const std::vector<std::string>& env, const std::string& namePattern,
                       std::string* id, int* originX, int* originY) {
    // --sync makes xdotool wait until a match appears, and the 60 second limit of RunTool bounds
    // that wait; matching ids come one per line.
    std::string found = RunTool({xdotool, "search", "--sync", "--onlyvisible", "--name", namePattern}, env, 60000);
    // No newline means no id was printed, either because nothing matched or because the time ran
    // out; only the first id is kept.
    if (found.find('\n') == std::string::npos) return false;
    found.erase(found.find('\n'));
    const std::string geometry = RunTool({xdotool, "getwindowgeometry", found}, env, 10000);
    // getwindowgeometry prints a "Position: X,Y" line, and sscanf starts at that label to read
    // both numbers.
    const size_t at = geometry.find("Position:");
    if (at == std::string::npos || std::sscanf(geometry.c_str() + at, "Position: %d,%d", originX, originY) != 2) {
        return false;
    }
    *id = found;
    return true;
}

bool GrabUntilShown(const std::string& xwd, const std::vector<std::string>& env, int originX, int originY,
                    const GrabCheck& check, std::string* failure) {
    // Every attempt reuses one grab file, and the folder goes away with everything in it when the
    // function returns.
    TempDir dir;
    const std::string grab = dir.Path() + "/screen.xwd";
    for (int attempt = 0; attempt < 6; ++attempt) {
        // Sleeps before each grab, the first included: 300, 600, … 1800 ms, 6.3 seconds in all
        // over six attempts.
        usleep(300 * 1000 * (attempt + 1));
        WindowDump screen;
        // A failed grab leaves its reason in `failure`, so when all six fail the last reason is
        // what the caller sees.
        if (!GrabScreen(xwd, env, grab, &screen, failure)) continue;
        const std::vector<std::string> wrong = check(screen, originX, originY);
        if (wrong.empty()) return true;
        // Clearing first keeps only the latest grab's differences, one per line.
        failure->clear();
        for (const std::string& text : wrong) *failure += text + "\n";
    }
    return false;
}

std::vector<std::string> ProbeDifferences(const WindowDump& screen, int originX, int originY,
                                          const std::vector<PixelProbe>& probes) {
    std::vector<std::string> wrong;
    for (const PixelProbe& p : probes) {
        // Probe coordinates are relative to the client area; a point off the screen reads
        // 0xFF000000, which no 0xRRGGBB colour equals.
        const uint32_t shown = screen.At(originX + p.x, originY + p.y);
        if (shown != p.colour) {
            std::ostringstream text;
            // std::hex stays in force for both numbers and adds no leading zeros, e.g. "edge:
            // shows ff0000, wants ff00" for pure red against pure green.
            text << p.what << ": shows " << std::hex << shown << ", wants " << p.colour;
            wrong.push_back(text.str());
        }
    }
    return wrong;
}

bool WindowShows(const std::string& xvfb, const std::string& xwd, const std::vector<std::string>& args,
                 const GrabCheck& check, std::string* failure) {
    // The server outlives the program: StopChild runs first, and Xvfb is stopped by the destructor
    // when the function returns.
    XServer server(xvfb);
    if (!server.Started()) return Failed(failure, "Xvfb did not start");
    const auto env = XClientEnvironment(server.Display());
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return Failed(failure, "no pipe");
    const pid_t pid = Spawn(args, env, pipeFds[1]);
    // The parent's copy of the write end is closed so that, once the program ends, reading from
    // the pipe reaches its end instead of waiting.
    close(pipeFds[1]);
    if (pid <= 0) {
        close(pipeFds[0]);
        return Failed(failure, args[0] + " did not start");
    }
    int originX = -1, originY = -1;
    OutputLines output(pipeFds[0]);
    const bool ready = ReadReady(output, originX, originY);
    // Only the ready line is needed, so the read end is closed before grabbing.
    close(pipeFds[0]);
    const bool shown = ready ? GrabUntilShown(xwd, env, originX, originY, check, failure)
                             : Failed(failure, args[0] + " never said ready: " + output.Text());
    // The program is stopped whether or not a grab passed.
    StopChild(pid);
    return shown;
}

}  // namespace testsupport
