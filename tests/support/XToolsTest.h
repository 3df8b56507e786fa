// XToolsTest.h - a fixture for tests that drive a real window on a private X server with
// xdotool and read it back with xwd: skipped where there is no Xvfb, failed where there is
// one but the other tools are missing.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/XServer.h"

namespace testsupport {

class XToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mXvfb = FindProgram("Xvfb");
        mXdotool = FindProgram("xdotool");
        mXwd = FindProgram("xwd");
        if (mXvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(mXdotool.empty()) << "xdotool is not installed";
        ASSERT_FALSE(mXwd.empty()) << "xwd (x11-apps) is not installed";
    }

    std::string mXvfb, mXdotool, mXwd;
};

}  // namespace testsupport
