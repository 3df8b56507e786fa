// DemoCommand.h - the command codes of a demo's bit stream and the fixed values of the
// demo file that holds it.
#pragma once

#include <cstdint>

namespace Orvo {

// Long commands carry a 5-bit code, short ones a 1-bit code; the two short codes share
// their numbers with long ones and are told apart by the short flag of the header.
enum DemoCommand : int {
    DEMO_MOUSE_ABSOLUTE = 0,
    DEMO_APP_ACTIVATION = 1,
    DEMO_MINIMIZED = 2,
    DEMO_KEY_PRESSED = 3,
    DEMO_KEY_RELEASED = 4,
    DEMO_CHAR_TYPED = 5,
    DEMO_WINDOW_CLOSED = 6,
    DEMO_MOUSE_ENTERED = 7,
    DEMO_MOUSE_LEFT = 8,
    DEMO_LOADING_DONE = 9,
    DEMO_REGISTRY_GETSUBKEYS = 10,
    DEMO_REGISTRY_READ = 11,
    DEMO_REGISTRY_WRITE = 12,
    DEMO_REGISTRY_ERASE = 13,
    DEMO_FILE_EXISTS = 14,
    DEMO_FILE_READ = 15,
    DEMO_FILE_WRITE = 16,
    DEMO_HTTP_DONE = 17,
    DEMO_SYNC = 18,
    DEMO_ASSERT_STRING_EQUAL = 19,
    DEMO_ASSERT_INT_EQUAL = 20,
    DEMO_WHEEL = 21,
    DEMO_HANDLE_SIGNALED = 22,
    DEMO_VIDEO_DATA = 23,
    DEMO_PADDING = 31,
    DEMO_SHORT_MOUSE_DELTA = 0,
    DEMO_SHORT_MOUSE_BUTTON = 1,
};

constexpr uint32_t DEMO_FILE_ID = 0x42BEEF78;
constexpr int DEMO_FILE_VERSION = 2;

// Bits of a command header: the update delta, the short flag and the code.
constexpr int DEMO_DELTA_BITS = 4;
constexpr int DEMO_LONG_CODE_BITS = 5;
constexpr int DEMO_SHORT_CODE_BITS = 1;
// The shortest whole command: a long command without payload, or a short button one.
constexpr int DEMO_SHORTEST_COMMAND_BITS = DEMO_DELTA_BITS + 1 + DEMO_LONG_CODE_BITS;

}  // namespace Orvo
