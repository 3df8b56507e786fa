// ScreenSaverTest.cpp - the screen-saver answers: an injected state, and the X server's
// own in a private X server, where the saver starts while a program with a window idles
// (SDL must not hold it off) and stops at the next input.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/SystemInfo.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "tests/support/OutputLines.h"
#include "tests/support/XServer.h"

namespace {

using namespace win32;
using namespace testsupport;

ScreenSaverState Answers() {
    ScreenSaverState state{-1, -1, -1};
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &state.active, 0));
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &state.timeoutSeconds, 0));
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &state.running, 0));
    return state;
}

TEST(ScreenSaverTest, InjectedStateIsAnsweredUntilTakenBack) {
    const ScreenSaverState injected{TRUE, 7, TRUE};
    SetScreenSaverStateForTesting(&injected);
    ScreenSaverState answered = Answers();
    EXPECT_EQ(answered.active, TRUE);
    EXPECT_EQ(answered.timeoutSeconds, 7);
    EXPECT_EQ(answered.running, TRUE);
    SetScreenSaverStateForTesting(nullptr);
    // Without an X server (the dummy driver here) the saver is off.
    answered = Answers();
    EXPECT_EQ(answered.active, FALSE);
    EXPECT_EQ(answered.timeoutSeconds, 0);
    EXPECT_EQ(answered.running, FALSE);
    int* nowhere = nullptr;
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, nowhere, 0));
}

constexpr const char* CHILD_ENV = "ORVO_SCREENSAVER_CHILD";

// Pumps the window's messages (where SDL would hold the saver off) until the check
// holds or the time is up.
bool PumpUntil(const std::function<bool()>& check, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

DWORD IdleMs() {
    LASTINPUTINFO info{};
    info.cbSize = sizeof(info);
    GetLastInputInfo(&info);
    return GetTickCount() - info.dwTime;
}

// The child's part: a program with a shown window on the X server, a 3 s saver timeout
// set while it is connected (the server keeps settings only while a client is).
void RunChild() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.lpszClassName = "SaverChild";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "SaverChild", "saver", WS_POPUP | WS_VISIBLE, 10, 10, 60, 40, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> env = XClientEnvironment(std::getenv("DISPLAY"));
    RunTool({FindProgram("xset"), "s", "3"}, env, 10000);
    RunTool({FindProgram("xset"), "s", "reset"}, env, 10000);
    const ScreenSaverState set = Answers();
    EXPECT_EQ(set.active, TRUE);
    EXPECT_EQ(set.timeoutSeconds, 3);

    const auto running = [] { return Answers().running == TRUE; };
    EXPECT_TRUE(PumpUntil(running, 20000)) << "the saver did not start while the program idled";
    EXPECT_GE(IdleMs(), 2900u) << "the last input is the display's";

    RunTool({FindProgram("xdotool"), "mousemove", "30", "30"}, env, 10000);
    EXPECT_TRUE(PumpUntil([&] { return !running(); }, 10000)) << "input did not stop the saver";
    EXPECT_LT(IdleMs(), 2900u);
    DestroyWindow(window);
}

TEST(ScreenSaverXTest, SaverStartsWhileAProgramWithAWindowIdles) {
    if (std::getenv(CHILD_ENV) != nullptr) {
        RunChild();
        return;
    }
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty() || FindProgram("xset").empty() || FindProgram("xdotool").empty()) {
        GTEST_SKIP() << "Xvfb, xset or xdotool is not installed";
    }
    XServer server(xvfb);
    ASSERT_TRUE(server.Started());
    std::vector<std::string> env = XClientEnvironment(server.Display());
    env.push_back(std::string(CHILD_ENV) + "=1");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    const pid_t child =
        Spawn({self, "--gtest_filter=ScreenSaverXTest.SaverStartsWhileAProgramWithAWindowIdles"}, env, fds[1]);
    close(fds[1]);
    ASSERT_GT(child, 0);
    OutputLines output(fds[0]);
    output.ReadToEnd(90000);
    close(fds[0]);
    int status = 0;
    if (!WaitExit(child, 10000, &status)) StopChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output.Text();
}

}  // namespace
