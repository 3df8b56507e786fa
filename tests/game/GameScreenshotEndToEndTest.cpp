// The real game under a private X server: Control+Alt+D turns the debug keys on, F11
// then writes "_screenshots/image1.png" below the shared data folder, and that picture
// equals, pixel for pixel, the game's client area in a screen grab.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/resources/ImageLib.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCheck.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XServer.h"
#include "tests/support/XToolsTest.h"

using namespace testsupport;
namespace ImageLib = Orvo::ImageLib;

namespace {

std::string ListBelow(const std::string& folder) {
    std::string list;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        list += "\n  " + it->path().string();
    }
    return list;
}

// Pixels of the grab's client area that differ from the saved picture.
int Differences(const WindowDump& grab, int originX, int originY, const ImageLib::Image& saved) {
    int count = 0;
    for (int y = 0; y < saved.mHeight; ++y) {
        for (int x = 0; x < saved.mWidth; ++x) {
            if (grab.At(originX + x, originY + y) != (saved.mBits[y * saved.mWidth + x] & 0xFFFFFFu)) ++count;
        }
    }
    return count;
}

}  // namespace

using GameScreenshotEndToEndTest = XToolsTest;

TEST_F(GameScreenshotEndToEndTest, F11SavesWhatTheWindowShows) {
    TempDir home("game-shot");
    XServer server(mXvfb);
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    // The game's shared data folder and settings in a folder of this test's own.
    auto env = XClientEnvironment(server.Display());
    std::erase_if(env, [](const std::string& entry) {
        return entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
               entry.rfind("ORVO_REGISTRY_ROOT=", 0) == 0;
    });
    env.push_back("XDG_DATA_HOME=" + home.Path());
    env.push_back("XDG_CONFIG_HOME=" + home.Path());
    const pid_t game = Spawn({std::string(ORVO_BINARY_DIR) + "/game/quillmoor"}, env, -1);
    ASSERT_GT(game, 0);
    ChildReaper reaper{game};

    // The window with its client area on the screen. Right after start-up the window found
    // may be replaced by the one the display settles on: it is looked up again once the
    // first frame shows.
    std::string id;
    int originX = 0, originY = 0;
    auto findWindow = [&] {
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (FindVisibleWindow(mXdotool, env, "^Quillmoor: Pathfinding Prototype - v1\\.0$", &id, &originX, &originY)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(findWindow()) << "no game window";

    const std::string grabPath = home.File("screen.xwd");
    auto grab = [&](WindowDump& screen) { return GrabScreen(mXwd, env, grabPath, &screen); };
    // The first frame is up once the centre of the client area is no longer black.
    WindowDump screen;
    bool shown = false;
    for (int attempt = 0; attempt < 120 && !shown; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        shown = grab(screen) && screen.At(originX + 400, originY + 300) != 0;
    }
    ASSERT_TRUE(shown) << "the game drew nothing";
    ASSERT_TRUE(findWindow()) << "the game window went away";

    // F11 alone works once the keys are on; otherwise Control+Alt+D first. A key sent
    // to a window the display has just replaced is lost: the window is looked up again.
    std::string shot;
    auto press = [&](const char* keys) {
        RunTool({mXdotool, "windowfocus", "--sync", id, "key", keys}, env, 10000);
        for (int wait = 0; wait < 12 && shot.empty(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            shot = FindFileBelow(home.Path(), "image1.png");
        }
    };
    for (int attempt = 0; attempt < 4 && shot.empty(); ++attempt) {
        if (attempt > 0) {
            ASSERT_TRUE(findWindow()) << "the game window went away";
        }
        press("F11");
        if (shot.empty()) {
            RunTool({mXdotool, "windowfocus", "--sync", id, "key", "ctrl+alt+d"}, env, 10000);
            press("F11");
        }
    }
    ASSERT_FALSE(shot.empty()) << "no screenshot below " << home.Path() << ListBelow(home.Path());
    EXPECT_NE(shot.find("/_screenshots/image1.png"), std::string::npos) << shot;
    // The writer may still be finishing the file on a busy machine: read until it decodes.
    std::unique_ptr<ImageLib::Image> saved;
    for (int attempt = 0; attempt < 60 && saved == nullptr; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        saved.reset(ImageLib::ReadPngImage(shot));
    }
    ASSERT_NE(saved, nullptr) << shot;
    ASSERT_EQ(saved->mWidth, 800);
    ASSERT_EQ(saved->mHeight, 600);

    // The board draws the same frame while nothing moves: a grab shows the saved picture.
    int differences = -1;
    for (int attempt = 0; attempt < 20 && differences != 0; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (grab(screen)) differences = Differences(screen, originX, originY, *saved);
    }
    EXPECT_EQ(differences, 0) << "pixels of the window that differ from " << shot;

    RunTool({mXdotool, "windowfocus", "--sync", id, "key", "alt+F4"}, env, 10000);
    int status = -1;
    ASSERT_TRUE(WaitExit(game, 30000, &status)) << "the game did not end";
    reaper.pid = -1;
}
