// A fault on a thread other than the window thread, in a copy of this program with a real
// display: the window thread of the faulting process may still be using the display, so
// the report helper shows its crash window on stderr instead of on the shared display,
// and the process still ends by its signal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/XServer.h"

namespace {

constexpr char GIVEN_DISPLAY[] = "ORVO_CRASH_TEST_DISPLAY";

TEST(CrashReporterThreadTest, AFaultOffTheWindowThreadLeavesTheSharedDisplayAlone) {
    const std::string xvfb = testsupport::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    // The copy that runs the fault is this test started again: it finds the display the
    // first run made in its environment instead of starting a server of its own.
    std::unique_ptr<testsupport::XServer> server;
    if (std::getenv(GIVEN_DISPLAY) == nullptr) {
        server = std::make_unique<testsupport::XServer>(xvfb);
        ASSERT_TRUE(server->Started()) << "Xvfb did not start";
        setenv(GIVEN_DISPLAY, server->Display().c_str(), 1);
    }
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A crash window that did come up on the display would wait for ever.
            alarm(60);
            setenv("DISPLAY", std::getenv(GIVEN_DISPLAY), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            std::thread([] { raise(SIGSEGV); }).join();
        },
        ::testing::KilledBySignal(SIGSEGV), "\\[message box\\] Fatal Error!: An unexpected error has occured!");
    GTEST_FLAG_SET(death_test_style, style);
    unsetenv(GIVEN_DISPLAY);
}

}  // namespace
