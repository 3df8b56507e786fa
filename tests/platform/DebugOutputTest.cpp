/*
 * Checks that a failing ORVO_ASSERT logs its message, raises the assertion count by exactly one
 * and reaches the capture hook, while a holding condition does none of these.
 */
#include <gtest/gtest.h>

#include "platform/DebugOutput.h"
#include "tests/support/DebugCapture.h"

TEST(DebugOutputTest, AssertionIsLoggedCountedAndHooked) {
    DebugCapture capture;
    const int before = win32::DebugAssertCount();
    ORVO_ASSERT(1 + 1 == 3, "arithmetic broke");
    ORVO_ASSERT(true, "never raised");
    EXPECT_EQ(win32::DebugAssertCount(), before + 1);
    ASSERT_EQ(capture.Assertions().size(), 1u);
    EXPECT_EQ(capture.Assertions()[0], "arithmetic broke");
    EXPECT_NE(capture.Output().find("Assertion failed: arithmetic broke"), std::string::npos);
}
