// D3DSelfTestTest.cpp - the Direct3D self-test on the renderer-backed device in a private
// X server (Mesa's OpenGL): all five rendering tests pass, with the read-back colours
// correct hardware gives.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/OutputLines.h"
#include "tests/support/XServer.h"

namespace {

using namespace testsupport;

TEST(D3DSelfTestTest, AllFiveRenderingTestsPassOnTheRenderer) {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    XServer server(xvfb);
    ASSERT_TRUE(server.Started());
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = Spawn({std::string(ORVO_BINARY_DIR) + "/tools/d3dselftest"},
                              XClientEnvironment(server.Display()), pipeFds[1]);
    close(pipeFds[1]);
    ASSERT_GT(child, 0);
    // The self-test prints its lines as it ends: all of them, however the pipe splits them.
    OutputLines lines(pipeFds[0]);
    lines.ReadToEnd(60000);
    close(pipeFds[0]);
    const std::string& output = lines.Text();
    int status = 0;
    if (!WaitExit(child, 30000, &status)) StopChild(child);
    // Each blend scene's expected colour, within the self-test's own tolerance (the
    // renderer's rounding may differ from the reference by a level).
    for (const char* line : {"alpha: pass", "additive: pass pixel 808080", "alphaadd: pass pixel 808080",
                             "alphamodulated: pass", "clipping: pass pixel FFFFFF next 000000 warning ''"}) {
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    }
    EXPECT_NE(output.find("adapter: opengl"), std::string::npos) << output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

}  // namespace
