// One copy at a time: a second copy of the example application, started by the same user
// with the same runtime folder, tells the first one through the notify message and ends
// with code 0; the first one receives the message (and comes to the front).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "tests/support/WindowProgramTest.h"

namespace {

using testsupport::WindowProgramTest;

class ExampleAppSingleCopyTest : public WindowProgramTest {
protected:
    ExampleAppSingleCopyTest() : WindowProgramTest("orvo-singlecopy") {}
};

TEST_F(ExampleAppSingleCopyTest, ASecondCopyTellsTheFirstAndEnds) {
    ASSERT_TRUE(Start("tools/exampleapp")) << "the first copy did not start";
    ASSERT_TRUE(WaitForOrigin("loaded", 20000)) << Output();

    const std::string program = std::string(ORVO_BINARY_DIR) + "/tools/exampleapp";
    for (int copy = 0; copy < 2; ++copy) {
        const pid_t second = testsupport::Spawn({program}, mEnv, -1);
        ASSERT_GT(second, 0);
        int status = -1;
        const bool ended = testsupport::WaitExit(second, 20000, &status);
        if (!ended) testsupport::StopChild(second);
        ASSERT_TRUE(ended) << "the second copy kept running";
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(WaitFor("notify 0 0", nullptr, 20000)) << Output();
    }
}

}  // namespace
