// WindowProgramTest.h - a test fixture that runs one of our programs in a real window on
// a private X server, with its settings in a scratch home, and reads its report lines.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/OutputLines.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace testsupport {

class WindowProgramTest : public ::testing::Test {
protected:
    // `homePrefix` names the scratch folder that holds the program's settings.
    explicit WindowProgramTest(const char* homePrefix) : mHome(homePrefix) {}

    // Skips the test when Xvfb or xdotool is missing.
    void SetUp() override;
    void TearDown() override;

    // Starts the program (a path below the build folder) with the options; its output
    // is read from then on through the waits below.
    bool Start(const std::string& program, const std::vector<std::string>& options = {});

    // The program's next report line starting with `words` after the last one taken.
    bool WaitFor(const std::string& words, std::string* line = nullptr, int milliseconds = 10000) {
        return mOutput->WaitFor(words, line, milliseconds);
    }

    // Waits for the "<word> <x> <y>" report that tells where the client area lies on the
    // screen, and keeps it for At().
    bool WaitForOrigin(const std::string& word, int milliseconds);

    // Client-area coordinates to screen coordinates, as xdotool arguments.
    std::vector<std::string> At(int x, int y) const {
        return {std::to_string(mOriginX + x), std::to_string(mOriginY + y)};
    }

    // Everything the current run printed so far, for failure messages.
    std::string Output() const { return mOutput != nullptr ? mOutput->Text() : std::string(); }

    // Ends the current run's output, so that the next run starts afresh.
    void ForgetRun();

    // Runs xdotool with the arguments on the test's server; what it printed.
    std::string Xdotool(const std::vector<std::string>& args);

    TempDir mHome;
    std::unique_ptr<XServer> mServer;
    std::string mXdotool;
    std::vector<std::string> mEnv;
    pid_t mPid = -1;
    int mOut = -1;
    std::unique_ptr<OutputLines> mOutput;
    int mOriginX = 0, mOriginY = 0;
};

}  // namespace testsupport
