// D3DSelfTestTest.cpp - the Direct3D self-test on the renderer-backed device in a private
// X server (Mesa's OpenGL, drawn by the processor): the set-up refuses the software
// rasterizer, and with it accepted for the test all five rendering tests pass, with the
// read-back colours correct hardware gives.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/OutputLines.h"
#include "tests/support/XServer.h"

namespace {

using namespace testsupport;

struct SelfTestRun {
    std::string output;
    int status = 0;
};

SelfTestRun RunSelfTest(const std::vector<std::string>& env) {
    SelfTestRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    const pid_t child = Spawn({std::string(ORVO_BINARY_DIR) + "/tools/d3dselftest"}, env, pipeFds[1]);
    close(pipeFds[1]);
    if (child <= 0) {
        close(pipeFds[0]);
        return run;
    }
    // The self-test prints its lines as it ends: all of them, however the pipe splits them.
    OutputLines lines(pipeFds[0]);
    lines.ReadToEnd(60000);
    close(pipeFds[0]);
    run.output = lines.Text();
    if (!WaitExit(child, 30000, &run.status)) StopChild(child);
    return run;
}

class D3DSelfTestTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
        mServer = std::make_unique<XServer>(xvfb);
        ASSERT_TRUE(mServer->Started());
    }
    std::unique_ptr<XServer> mServer;
};

TEST_F(D3DSelfTestTest, SoftwareRasterizerFailsTheSetup) {
    const SelfTestRun run = RunSelfTest(XClientEnvironment(mServer->Display()));
    EXPECT_NE(run.output.find("setup failed: Not hardware accelerated: opengl"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("alpha:"), std::string::npos) << run.output;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.output;
}

TEST_F(D3DSelfTestTest, AllFiveRenderingTestsPassOnTheRenderer) {
    std::vector<std::string> env = XClientEnvironment(mServer->Display());
    env.push_back("ORVO_ACCEPT_SOFTWARE_RENDERER=1");
    const SelfTestRun run = RunSelfTest(env);
    // Each blend scene's expected colour, within the self-test's own tolerance (the
    // renderer's rounding may differ from the reference by a level).
    for (const char* line : {"alpha: pass", "additive: pass pixel 808080", "alphaadd: pass pixel 808080",
                             "alphamodulated: pass", "clipping: pass pixel FFFFFF next 000000 warning ''"}) {
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
    EXPECT_NE(run.output.find("adapter: opengl"), std::string::npos) << run.output;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
}

}  // namespace
