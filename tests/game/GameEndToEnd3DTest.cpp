// GameEndToEnd3DTest.cpp - the real game on its Direct3D route under a private X server
// (Mesa's OpenGL): a first start in 2D stores the self-test's verdict, the saved "Is3D"
// choice then puts the next start on the renderer, and its first frame matches the 2D
// one within the self-test's colour tolerance, pixel by pixel.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Registry.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCheck.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XServer.h"
#include "tests/support/XToolsTest.h"

using namespace testsupport;

namespace {

constexpr const char* GAME_KEY = "SOFTWARE\\Tarnwick\\OrvoAppFramework\\Quillmoor";
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
// The self-test's own limit: up to 16 levels off in every channel still passes.
constexpr int TOLERANCE = 768;

int Distance(uint32_t a, uint32_t b) {
    const int dr = int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF);
    const int dg = int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

struct Shot {
    std::vector<uint32_t> pixels;  // the client area, row by row
};

// One start of the game: its first settled frame, then Alt+F4; false when it did not show.
class GameStart {
public:
    GameStart(const std::vector<std::string>& env, const std::string& xdotool, const std::string& xwd)
        : mEnv(env), mXdotool(xdotool), mXwd(xwd) {}

    bool Run(Shot* shot, std::string* why) {
        const pid_t game = Spawn({std::string(ORVO_BINARY_DIR) + "/game/quillmoor"}, mEnv, -1);
        if (game <= 0) return Fail(why, "the game did not start");
        std::string id;
        int x = 0, y = 0;
        for (int attempt = 0; attempt < 40 && id.empty(); ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
            FindVisibleWindow(mXdotool, mEnv, "^Quillmoor: Pathfinding Prototype - v1\\.0$", &id, &x, &y);
        }
        if (id.empty()) {
            StopChild(game);
            return Fail(why, "no game window");
        }
        // The frame settles once the board is up: two grabs a moment apart that agree and
        // are not black.
        Shot previous;
        bool settled = false;
        for (int attempt = 0; attempt < 60 && !settled; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Shot current;
            if (!Grab(x, y, &current)) continue;
            settled = current.pixels == previous.pixels && current.pixels[size_t(300 * WIDTH + 400)] != 0;
            previous = std::move(current);
        }
        RunTool({mXdotool, "windowfocus", "--sync", id, "key", "alt+F4"}, mEnv, 10000);
        int status = -1;
        if (!WaitExit(game, 30000, &status)) StopChild(game);
        if (!settled) return Fail(why, "the frame did not settle");
        *shot = std::move(previous);
        return true;
    }

private:
    static bool Fail(std::string* why, const char* text) {
        *why = text;
        return false;
    }

    bool Grab(int originX, int originY, Shot* shot) {
        WindowDump screen;
        if (!GrabScreen(mXwd, mEnv, mDir.File("screen.xwd"), &screen)) return false;
        shot->pixels.resize(size_t(WIDTH) * HEIGHT);
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) shot->pixels[size_t(y * WIDTH + x)] = screen.At(originX + x, originY + y);
        }
        return true;
    }

    std::vector<std::string> mEnv;
    std::string mXdotool;
    std::string mXwd;
    TempDir mDir{"game-e2e-3d"};
};

bool ReadGameDword(const char* path, const char* name, win32::DWORD* value) {
    win32::HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, path, 0, win32::KEY_ALL_ACCESS, &key) != win32::ERROR_SUCCESS) {
        return false;
    }
    win32::DWORD type = 0, size = sizeof(*value);
    const bool read = win32::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<win32::BYTE*>(value),
                                              &size) == win32::ERROR_SUCCESS;
    win32::RegCloseKey(key);
    return read;
}

}  // namespace

using GameEndToEnd3DTest = XToolsTest;

TEST_F(GameEndToEnd3DTest, SavedChoiceRunsTheGameOnTheRendererWithTheSamePicture) {
    win32::RegDeleteKeyA(win32::HKEY_CURRENT_USER, (std::string(GAME_KEY) + "\\Test3D").c_str());
    XServer server(mXvfb);
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    GameStart start(XClientEnvironment(server.Display()), mXdotool, mXwd);

    // First start: the self-test runs for real and its verdict is stored. Mesa's renderer
    // is not a card the self-test knows, so it is not recommended and the game stays 2D.
    Shot flat;
    std::string why;
    ASSERT_TRUE(start.Run(&flat, &why)) << why;
    win32::DWORD version = 0;
    ASSERT_TRUE(ReadGameDword((std::string(GAME_KEY) + "\\Test3D").c_str(), "Version", &version));
    EXPECT_EQ(version, 2u);

    // The saved choice: Direct3D on.
    win32::HKEY key = nullptr;
    ASSERT_EQ(win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, GAME_KEY, 0, "", win32::REG_OPTION_NON_VOLATILE,
                                     win32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              win32::ERROR_SUCCESS);
    const win32::DWORD on = 1;
    win32::RegSetValueExA(key, "Is3D", 0, win32::REG_DWORD, reinterpret_cast<const win32::BYTE*>(&on), sizeof(on));
    win32::RegCloseKey(key);

    Shot rendered;
    ASSERT_TRUE(start.Run(&rendered, &why)) << why;
    win32::DWORD stored = 0;
    ASSERT_TRUE(ReadGameDword(GAME_KEY, "Is3D", &stored)) << "the choice gave way to a new self-test";
    EXPECT_EQ(stored, 1u);

    int beyond = 0, differing = 0;
    std::string first;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const uint32_t a = flat.pixels[size_t(y * WIDTH + x)];
            const uint32_t b = rendered.pixels[size_t(y * WIDTH + x)];
            if (a != b) ++differing;
            if (Distance(a, b) > TOLERANCE && ++beyond == 1) {
                first = std::to_string(x) + "," + std::to_string(y) + ": 2D " + std::to_string(a) + " 3D " +
                        std::to_string(b);
            }
        }
    }
    EXPECT_EQ(beyond, 0) << "first at " << first;
    // The tiles went through 16-bit textures on the renderer: many pixels differ a little.
    EXPECT_GT(differing, 0);
}
