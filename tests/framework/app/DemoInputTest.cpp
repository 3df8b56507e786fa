// The demo's input codec over a bare stream: every input command kind, recorded through
// the codec from the message (or call) that makes it, comes back from the stream as the
// same typed command, with each field at its limits and the stream as many bits long as
// the file format has it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/app/DemoCommand.h"
#include "framework/app/DemoInput.h"
#include "framework/app/DemoSession.h"
#include "platform/MessageQueue.h"
#include "platform/WindowMessages.h"
#include "tests/framework/app/DemoStream.h"
#include "tests/support/DebugCapture.h"

namespace {

using namespace Orvo;
using namespace win32;

// Three distinct handles used only as identities: MAIN and INVISIBLE are the two windows Codec
// names, and OTHER is neither, so its activation and close messages are expected to record
// nothing.
const HWND MAIN_WINDOW = HWND(uintptr_t(7));
const HWND INVISIBLE_WINDOW = HWND(uintptr_t(8));
const HWND OTHER_WINDOW = HWND(uintptr_t(9));

// The codec of a stream with its two windows named.
struct Codec : testsupport::DemoStream {
    // Fills the two window fields DemoStream leaves null, so a Message call with no window goes to
    // MAIN_WINDOW.
    Codec() {
        mainWindow = MAIN_WINDOW;
        invisibleWindow = INVISIBLE_WINDOW;
    }
};

// Puts steps * WHEEL_DELTA in the high word of a wParam as a 16-bit signed value; going through
// uint16_t keeps the sign bits inside that word. For example, Wheel(-1) gives -120, which is
// 0xFF88 as 16 bits and 0xFF880000 once shifted.
WPARAM Wheel(int steps) { return WPARAM(uint32_t(uint16_t(int16_t(steps * WHEEL_DELTA))) << 16); }

// Every command of the stream with the update it came due at, as the dispatcher takes them.
struct Due {
    // The updateCount at which TakeDue handed the command out, not one read from the stream.
    int update;
    DemoInputCommand command;
    bool operator==(const Due&) const = default;
};

// Replays a recorded buffer in a fresh codec: the read position is rewound to the start, and then
// every update from 0 to lastUpdate inclusive drains all commands due. A command recorded at
// update n can only appear with update n, so the stamps check the recorded timing.
std::vector<Due> ReplayAll(const Buffer& recorded, int lastUpdate) {
    Codec player;
    player.state.mPlayingDemo = true;
    player.state.mDemoBuffer = recorded;
    player.state.mDemoBuffer.RewindRead();
    std::vector<Due> replayed;
    for (; player.updateCount <= lastUpdate; ++player.updateCount) {
        while (auto command = player.input.TakeDue()) replayed.push_back({player.updateCount, *command});
    }
    return replayed;
}

// Builds the failure text as "update:index" pairs, such as "0:0 2:1 ", so a mismatch shows which
// kinds came out at which updates.
std::string Describe(const std::vector<Due>& list) {
    std::string text;
    for (const Due& due : list) text += std::to_string(due.update) + ":" + std::to_string(due.command.index()) + " ";
    return text;
}

TEST(DemoInputTest, EveryCommandKindRoundTripsWithItsFieldsAtTheirLimits) {
    struct Case {
        const char* what;
        std::function<void(Codec&)> record;
        std::vector<Due> want;
        // Derived from the cases below: a long command alone takes 10 bits, so a key is 10 + 8 =
        // 18 and a close is 10.
        int bits;  // the stream's length
    } cases[] = {
        {"a step of +31, -31", [](Codec& c) { c.Message(WM_MOUSEMOVE, 0, 31, -31); }, {{0, DemoMouseMove{31, -31}}}, 18},
        {"a step of 32 is a position", [](Codec& c) { c.Message(WM_MOUSEMOVE, 0, 32, 0); }, {{0, DemoMouseMove{32, 0}}}, 34},
        {"positions at the ends of 12 signed bits", [](Codec& c) { c.Message(WM_MOUSEMOVE, 0, -2048, 2047); },
         {{0, DemoMouseMove{-2048, 2047}}}, 34},
        {"positions past 12 bits wrap", [](Codec& c) { c.Message(WM_MOUSEMOVE, 0, 2048, 4095); },
         {{0, DemoMouseMove{-2048, -1}}}, 34},
        {"a move that stays writes nothing", [](Codec& c) { c.Message(WM_MOUSEMOVE, 0, 0, 0); }, {}, 0},
        {"a button without a move", [](Codec& c) { c.Message(WM_LBUTTONDOWN, MK_LBUTTON, 0, 0); },
         {{0, DemoMouseButton{true, CLICK_LEFT, 0, 0, false}}}, 10},
        {"a step, then a double click of the right button",
         [](Codec& c) { c.Message(WM_RBUTTONDBLCLK, MK_RBUTTON, 5, 6); },
         {{0, DemoMouseMove{5, 6}}, {0, DemoMouseButton{true, CLICK_RIGHT_DOUBLE, 5, 6, true}}}, 28},
        {"a position, then the middle button let go", [](Codec& c) { c.Message(WM_MBUTTONUP, 0, 40, 0); },
         {{0, DemoMouseMove{40, 0}}, {0, DemoMouseButton{false, CLICK_MIDDLE, 40, 0, true}}}, 44},
        {"a button at a later update than its move",
         [](Codec& c) {
             // A step of (3,3) from the start position (0,0) is short, so it takes 18 bits and
             // comes due at update 0.
             c.Message(WM_MOUSEMOVE, 0, 3, 3);
             // The buttons are stamped at update 2 while the move stays due at 0; they sit at the
             // last position, so no new move is written and each adds only 10 bits.
             c.updateCount = 2;
             c.Message(WM_RBUTTONUP, 0, 3, 3);
             // The double click with MK_LBUTTON becomes CLICK_LEFT_DOUBLE, and the up message
             // before it becomes plain CLICK_RIGHT.
             c.Message(WM_LBUTTONDBLCLK, MK_LBUTTON, 3, 3);
         },
         {{0, DemoMouseMove{3, 3}},
          {2, DemoMouseButton{false, CLICK_RIGHT, 3, 3, false}},
          {2, DemoMouseButton{true, CLICK_LEFT_DOUBLE, 3, 3, false}}},
         18 + 10 + 10},
        {"activation of the main window only",
         [](Codec& c) {
             // A wParam of 1 or 0 becomes activation true or false, at 11 bits each.
             c.Message(WM_ACTIVATEAPP, 1);
             c.Message(WM_ACTIVATEAPP, 0);
             // Sent to OTHER_WINDOW, so nothing is recorded and the total stays at 2 * 11.
             c.Message(WM_ACTIVATEAPP, 1, 0, 0, OTHER_WINDOW);
         },
         {{0, DemoActivation{true}}, {0, DemoActivation{false}}}, 2 * 11},
        {"minimised and back",
         [](Codec& c) {
             c.Message(WM_SIZE, SIZE_MINIMIZED);
             // Any size type other than minimised, here maximised, records DemoMinimize{false}.
             c.Message(WM_SIZE, SIZE_MAXIMIZED);
         },
         {{0, DemoMinimize{true}}, {0, DemoMinimize{false}}}, 2 * 18},
        {"keys keep their low 8 bits",
         [](Codec& c) {
             // 0x1FF keeps its low 8 bits, so it comes back as 0xFF.
             c.Message(WM_KEYDOWN, 0x1FF);
             // The system key messages are recorded as key down and key up, just as the plain ones
             // are.
             c.Message(WM_SYSKEYDOWN, VK_MENU);
             c.Message(WM_KEYUP, 0);
             c.Message(WM_SYSKEYUP, 0xFF);
         },
         {{0, DemoKey{true, 0xFF}}, {0, DemoKey{true, VK_MENU}}, {0, DemoKey{false, 0}}, {0, DemoKey{false, 0xFF}}},
         4 * 18},
        {"characters in 8 bits",
         [](Codec& c) {
             c.Message(WM_CHAR, 0xE9);
             // 0x100 has nothing in its low 8 bits and comes back as 0.
             c.Message(WM_CHAR, 0x100);
         },
         {{0, DemoChar{0xE9}}, {0, DemoChar{0}}}, 2 * 19},
        {"wheel steps at the ends of 8 signed bits, and past them",
         [](Codec& c) {
             c.Message(WM_MOUSEWHEEL, Wheel(127));
             c.Message(WM_MOUSEWHEEL, Wheel(-128));
             // Wheel(128) is 15360, which still fits in the 16-bit word, but the 8-bit step wraps
             // it to -128.
             c.Message(WM_MOUSEWHEEL, Wheel(128));
         },
         {{0, DemoWheel{127}}, {0, DemoWheel{-128}}, {0, DemoWheel{-128}}}, 3 * 18},
        {"a close of the main or the invisible window only",
         [](Codec& c) {
             c.Message(WM_CLOSE, 0);
             c.Message(WM_CLOSE, 0, 0, 0, INVISIBLE_WINDOW);
             // Only this close to OTHER_WINDOW is dropped, so there are two signals of 10 bits
             // each.
             c.Message(WM_CLOSE, 0, 0, 0, OTHER_WINDOW);
         },
         {{0, DemoSignal{DEMO_WINDOW_CLOSED}}, {0, DemoSignal{DEMO_WINDOW_CLOSED}}}, 2 * 10},
        {"the mouse entering and leaving where it was",
         [](Codec& c) {
             c.Message(WM_MOUSEMOVE, 0, 9, 4);
             // The leave carries the last recorded position (9,4) without writing a new move, and
             // the enter is a bare signal.
             c.input.RecordMouseTransit(false);
             c.input.RecordMouseTransit(true);
         },
         {{0, DemoMouseMove{9, 4}}, {0, DemoMouseLeft{9, 4}}, {0, DemoSignal{DEMO_MOUSE_ENTERED}}}, 18 + 2 * 10},
        {"loading done after a gap of 16, with a padding",
         [](Codec& c) {
             // The jump from update 0 to 16 puts a padding due at 15 ahead of the loading command
             // at 16, each taking 10 bits.
             c.updateCount = 16;
             c.input.RecordLoadingDone();
         },
         {{15, DemoSignal{DEMO_PADDING}}, {16, DemoSignal{DEMO_LOADING_DONE}}}, 2 * 10},
        {"video data at the ends of a byte, and past it",
         [](Codec& c) {
             c.input.RecordVideoData(true, 255);
             // 255 fits in the byte and 256 wraps to 0; each command is 26 bits.
             c.input.RecordVideoData(false, 256);
         },
         {{0, DemoVideoData{true, 255}}, {0, DemoVideoData{false, 0}}}, 2 * 26},
        {"a result is no input", [](Codec& c) { c.demo.RecordResultBit(DEMO_FILE_EXISTS, false); },
         {{0, DemoNotInput{DEMO_FILE_EXISTS}}}, 11},
    };
    // Each case gets a fresh recorder, so no last position or update count carries over from one
    // case to the next.
    for (const Case& c : cases) {
        Codec recorder;
        recorder.state.mRecordingDemo = true;
        c.record(recorder);
        EXPECT_EQ(recorder.state.mDemoBuffer.BitLength(), c.bits) << c.what;
        // Collects any assertion raised while replaying, so that a stream the reader misparses
        // fails the case.
        DebugCapture capture;
        // Replaying up to 20 reaches past the latest stamp in the table, which is 16.
        const std::vector<Due> replayed = ReplayAll(recorder.state.mDemoBuffer, 20);
        EXPECT_EQ(replayed, c.want) << c.what << ": " << Describe(replayed);
        EXPECT_TRUE(capture.Assertions().empty()) << c.what;
    }
}

TEST(DemoInputTest, NothingIsRecordedUnlessRecording) {
    Codec idle;
    idle.Message(WM_KEYDOWN, 'A');
    idle.Message(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    idle.input.RecordMouseTransit(true);
    idle.input.RecordLoadingDone();
    idle.input.RecordVideoData(true, 60);
    EXPECT_EQ(idle.state.mDemoBuffer.BitLength(), 0);
    // The click at (100,100) also leaves the stored last mouse position untouched while not
    // recording.
    EXPECT_EQ(idle.state.mLastDemoMouseX, 0);
}

// The start-up takes the video data as the stream's first command; anything else is
// reported and stays waiting for the dispatcher.
TEST(DemoInputTest, TheStartupTakesTheVideoDataFirst) {
    struct Case {
        const char* what;
        bool videoFirst;
        std::vector<std::string> assertions;
    } cases[] = {
        {"video data first", true, {}},
        {"a key first", false, {"mDemoCmdNum == DEMO_VIDEO_DATA"}},
    };
    for (const Case& c : cases) {
        Codec recorder;
        recorder.state.mRecordingDemo = true;
        // Only the first case puts the video data ahead of the key.
        if (c.videoFirst) recorder.input.RecordVideoData(false, 75);
        recorder.Message(WM_KEYDOWN, 'K');

        Codec player;
        player.state.mPlayingDemo = true;
        player.state.mDemoBuffer = recorder.state.mDemoBuffer;
        DebugCapture capture;
        const std::optional<DemoVideoData> video = player.input.TakeStartupVideoData();
        EXPECT_EQ(video.has_value(), c.videoFirst) << c.what;
        if (video) {
            EXPECT_EQ(*video, (DemoVideoData{false, 75})) << c.what;
        }
        // A stream that starts with a key raises exactly this assertion and gives no video data.
        EXPECT_EQ(capture.Assertions(), c.assertions) << c.what;
        // In both cases the key is still the next due command, so a failed start-up read leaves it
        // in the stream.
        const std::optional<DemoInputCommand> next = player.input.TakeDue();
        ASSERT_TRUE(next.has_value()) << c.what;
        EXPECT_EQ(*next, DemoInputCommand(DemoKey{true, 'K'})) << c.what;
    }
}

}  // namespace
