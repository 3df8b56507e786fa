// WindowProgramTest.cpp - the private X server, scratch home and output pipe of a window
// program under test.
#include "tests/support/WindowProgramTest.h"

#include <unistd.h>

#include <cstdio>

namespace testsupport {

void WindowProgramTest::SetUp() {
    const std::string xvfb = FindProgram("Xvfb");
    mXdotool = FindProgram("xdotool");
    // GTEST_SKIP leaves SetUp at once, so mServer stays null for a skipped test.
    if (xvfb.empty() || mXdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    mServer = std::make_unique<XServer>(xvfb);
    ASSERT_TRUE(mServer->Started()) << "Xvfb did not start";
    // Settings go to the scratch home, never to the user's own.
    for (const std::string& entry : XClientEnvironment(mServer->Display())) {
        // rfind at position 0 tests for a prefix; inherited XDG_ and registry entries are dropped
        // so the entries pushed below are the only ones.
        if (entry.rfind("ORVO_REGISTRY_ROOT=", 0) == 0 || entry.rfind("XDG_", 0) == 0) continue;
        mEnv.push_back(entry);
    }
    mEnv.push_back("ORVO_REGISTRY_ROOT=" + mHome.File("registry"));
    // All three XDG folders are the scratch home itself.
    mEnv.push_back("XDG_CONFIG_HOME=" + mHome.Path());
    mEnv.push_back("XDG_DATA_HOME=" + mHome.Path());
    mEnv.push_back("XDG_RUNTIME_DIR=" + mHome.Path());
}

void WindowProgramTest::TearDown() {
    // A program still running is stopped before its pipe is closed.
    if (mPid > 0) StopChild(mPid);
    ForgetRun();
}

bool WindowProgramTest::Start(const std::string& program, const std::vector<std::string>& options) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> args = {std::string(ORVO_BINARY_DIR) + "/" + program};
    args.insert(args.end(), options.begin(), options.end());
    mPid = Spawn(args, mEnv, fds[1]);
    // The parent's write end is closed so reading sees the end once the program closes its output.
    close(fds[1]);
    // Start overwrites mOut and mOutput, so a second run in one test calls ForgetRun first.
    mOut = fds[0];
    mOutput = std::make_unique<OutputLines>(mOut);
    return mPid > 0;
}

bool WindowProgramTest::WaitForOrigin(const std::string& word, int milliseconds) {
    std::string line;
    if (!WaitFor(word, &line, milliseconds)) return false;
    // Parses what follows the word: with word "origin" and line "origin 40 60", mOriginX is 40 and
    // mOriginY 60.
    return std::sscanf(line.c_str() + word.size(), "%d %d", &mOriginX, &mOriginY) == 2;
}

void WindowProgramTest::ForgetRun() {
    // The guard and the reset to -1 make a second call harmless.
    if (mOut >= 0) close(mOut);
    mOut = -1;
    mOutput.reset();
}

std::string WindowProgramTest::Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> command = {mXdotool};
    command.insert(command.end(), args.begin(), args.end());
    return RunTool(command, mEnv, 15000);
}

}  // namespace testsupport
