// Test entry point: every test process gets its own scratch folder for the settings
// store, the shared data folder and the runtime folder (lock files, message sockets), so
// no test touches the user's real files or leaves any behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

int main(int argc, char** argv) {
    static TempDir scratch("orvo-test-home");
    const std::string home = scratch.Path();
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("ORVO_REGISTRY_ROOT", (home + "/registry").c_str(), 1);
    if (mkdir((home + "/run").c_str(), 0700) == 0) setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
