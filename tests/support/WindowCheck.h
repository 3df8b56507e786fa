// WindowCheck.h - runs a program that opens a real window on a private X server and grabs
// the screen until what it shows passes a check, for tests of what a program presents.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/WindowDump.h"

namespace testsupport {

// One pixel a grab must show exactly, relative to the client area.
struct PixelProbe {
    int x, y;
    uint32_t colour;
    const char* what;
};

// A failure text for each probe the grab does not show.
std::vector<std::string> ProbeDifferences(const WindowDump& screen, int originX, int originY,
                                          const std::vector<PixelProbe>& probes);

// Failure texts for one grab (empty when the grab shows what it must), given the screen
// position of the window's client area.
using GrabCheck = std::function<std::vector<std::string>(const WindowDump& screen, int originX, int originY)>;

// Grabs the whole X screen with xwd into the file at `path` and reads it; false when xwd
// failed or its grab cannot be read, with the reason in `failure` when given.
bool GrabScreen(const std::string& xwd, const std::vector<std::string>& env, const std::string& path,
                WindowDump* screen, std::string* failure = nullptr);

// Waits up to `milliseconds` for a shown top-level window titled exactly `title`. Unlike
// FindVisibleWindow it finds windows whose title only a UTF-8 property carries (SDL's
// message boxes), which a search by name passes over.
bool WaitForTopLevelWindow(const std::string& xdotool, const std::vector<std::string>& env, const std::string& title,
                           int milliseconds);

// Looks once for the visible window whose name matches `namePattern` (a regular
// expression): its id and its client area's screen position. False while there is none
// or its place cannot be read yet.
bool FindVisibleWindow(const std::string& xdotool, const std::vector<std::string>& env, const std::string& namePattern,
                       std::string* id, int* originX, int* originY);

// Grabs the X screen with xwd up to six times, further apart each time, until a grab
// passes the check; false with the last grab's failures otherwise.
bool GrabUntilShown(const std::string& xwd, const std::vector<std::string>& env, int originX, int originY,
                    const GrabCheck& check, std::string* failure);

// Starts Xvfb, then `args` (a program that prints "ready <originX> <originY>" once its
// window is up), and grabs the screen with xwd up to six times, further apart each time,
// since a window can reach the X screen late on a loaded machine. True when a grab passed;
// otherwise false with the reason in `failure`.
bool WindowShows(const std::string& xvfb, const std::string& xwd, const std::vector<std::string>& args,
                 const GrabCheck& check, std::string* failure);

}  // namespace testsupport
