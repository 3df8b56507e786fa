// XScreenSaver.h - what the X server says of its screen saver: the timeout, whether it
// runs now, and how long the display has had no input. Internal to platform/.
#pragma once

#include "platform/Backend.h"

#include <cstdint>

namespace platform::detail {

struct XScreenSaverAnswers {
    int timeoutSeconds = 0;  // 0: the saver never starts
    bool running = false;
    bool idleKnown = false;  // the server has the screen-saver extension
    uint32_t idleMs = 0;     // since the last input from any client or device
};

// Asks the X server of the display SDL shows its windows on; false without one (no X
// display, or a headless run), the answers then left as they were.
bool QueryXScreenSaver(XScreenSaverAnswers* answers);

}  // namespace platform::detail
