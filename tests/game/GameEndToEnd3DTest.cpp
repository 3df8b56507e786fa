// GameEndToEnd3DTest.cpp - the real game on its Direct3D route under a private X server
// (Mesa's OpenGL, accepted as hardware for the test): a first start in 2D stores the
// self-test's verdict, the saved "Is3D" choice then puts the next start on the
// renderer, and its first frame equals the 2D one pixel for pixel on the tiles and the
// text (the walker and the target, which blend, within the self-test's colour
// tolerance); F11 saves what the window shows, and Shift+F8 switches to 2D and back with
// the picture staying the same, also while the box that reports the switch is up.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/resources/ImageLib.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCheck.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XServer.h"
#include "tests/support/XToolsTest.h"

using namespace testsupport;
namespace ImageLib = Orvo::ImageLib;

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

// The walker (its first place on the map) and the target (the map's corner) blend their
// edges; everything else is tiles, the black background and text.
bool BlendedSprite(int x, int y) {
    const bool walker = x >= 64 && x < 96 && y >= 64 && y < 96;
    const bool target = x < 32 && y < 32;
    return walker || target;
}

// The position text at the top left: its glyphs' edges blend too.
bool PositionText(int x, int y) { return x >= 16 && x < 100 && y >= 8 && y < 36; }

// The box that reports a switch: 200 x 100 from client (412, 230), with a margin.
bool SwitchBox(int x, int y) { return x >= 400 && x < 624 && y >= 218 && y < 342; }

bool Failed(std::string* why, const char* text) {
    *why = text;
    return false;
}

// What the running game is asked to do once its first frame settled: the window's id and
// the client area's screen position; false with a reason ends the start.
using WhileShown = std::function<bool(const std::string& id, int x, int y, std::string* why)>;

// One start of the game: its first settled frame, then Alt+F4; false when it did not show.
class GameStart {
public:
    GameStart(const std::vector<std::string>& env, const std::string& xdotool, const std::string& xwd)
        : mEnv(env), mXdotool(xdotool), mXwd(xwd) {}

    bool Run(Shot* shot, std::string* why, const WhileShown& whileShown = nullptr) {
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
        std::string failure;
        const bool asked = !settled || whileShown == nullptr || whileShown(id, x, y, &failure);
        RunTool({mXdotool, "windowfocus", "--sync", id, "key", "alt+F4"}, mEnv, 10000);
        int status = -1;
        if (!WaitExit(game, 30000, &status)) StopChild(game);
        if (!settled) return Fail(why, "the frame did not settle");
        if (!asked) {
            *why = failure;
            return false;
        }
        *shot = std::move(previous);
        return true;
    }

    // The client area at (x, y) once two grabs a moment apart agree.
    bool Settled(int x, int y, Shot* shot) {
        Shot previous;
        for (int attempt = 0; attempt < 40; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            Shot current;
            if (!Grab(x, y, &current)) continue;
            if (current.pixels == previous.pixels) {
                *shot = std::move(current);
                return true;
            }
            previous = std::move(current);
        }
        return false;
    }

    const std::vector<std::string>& Env() const { return mEnv; }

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
    TempDir data("game-e2e-3d-data");
    auto env = XClientEnvironment(server.Display());
    std::erase_if(env, [](const std::string& entry) { return entry.rfind("XDG_DATA_HOME=", 0) == 0; });
    env.push_back("XDG_DATA_HOME=" + data.Path());
    // The X server's GL is drawn by the processor, which the self-test refuses: accepted
    // here, so that the renderer's route can be run at all.
    env.push_back("ORVO_ACCEPT_SOFTWARE_RENDERER=1");
    GameStart start(env, mXdotool, mXwd);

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

    // On the renderer: F11 saves what the window shows (once the debug keys are on), and
    // Shift+F8 goes to 2D and back (each switch answered in a box) with the same picture.
    std::unique_ptr<ImageLib::Image> saved;
    Shot switchedTo2D, switchedBack, boxUpTo2D, boxUpBack;
    const std::string xdotool = mXdotool;
    const WhileShown onRenderer = [&](const std::string& shownId, int x, int y, std::string* failure) {
        std::string id = shownId;
        const auto keys = [&](const char* keys) {
            RunTool({xdotool, "windowfocus", "--sync", id, "key", keys}, start.Env(), 10000);
        };
        keys("ctrl+alt+d");
        std::string shot;
        for (int attempt = 0; attempt < 4 && shot.empty(); ++attempt) {
            keys("F11");
            for (int wait = 0; wait < 12 && shot.empty(); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                shot = FindFileBelow(data.Path(), "image1.png");
            }
        }
        if (shot.empty()) return Failed(failure, "F11 saved no screenshot");
        // The writer may still be finishing the file on a busy machine: read until it decodes.
        for (int attempt = 0; attempt < 60 && saved == nullptr; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            saved.reset(ImageLib::ReadPngImage(shot));
        }
        for (const auto& [switched, boxUp] : {std::pair{&switchedTo2D, &boxUpTo2D}, {&switchedBack, &boxUpBack}}) {
            keys("shift+F8");
            // The box stands over the game's window (200 x 100 from client (412, 230)), its one
            // button below the text. The window beside it shows the game meanwhile. A busy
            // machine may take seconds to switch: the box is waited for, not a fixed time.
            if (!WaitForTopLevelWindow(xdotool, start.Env(), "Mode Switch", 60000)) {
                return Failed(failure, "the mode box did not show after Shift+F8");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!FindVisibleWindow(xdotool, start.Env(), "^Quillmoor: Pathfinding Prototype - v1\\.0$", &id, &x, &y)) {
                return Failed(failure, "the game window went away while the box was up");
            }
            if (!start.Settled(x, y, boxUp)) return Failed(failure, "the frame did not settle while the box was up");
            RunTool({xdotool, "mousemove", std::to_string(x + 511), std::to_string(y + 302), "sleep", "0.3", "click",
                     "1"},
                    start.Env(), 10000);
            // The display set up anew may stand in a new window; the area the box covered
            // shows the game again once the next frame went out (at least once a second).
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            if (!FindVisibleWindow(xdotool, start.Env(), "^Quillmoor: Pathfinding Prototype - v1\\.0$", &id, &x, &y)) {
                return Failed(failure, "the game window went away after Shift+F8");
            }
            if (!start.Settled(x, y, switched)) return Failed(failure, "the frame did not settle after Shift+F8");
        }
        return true;
    };
    Shot rendered;
    ASSERT_TRUE(start.Run(&rendered, &why, onRenderer)) << why;
    win32::DWORD stored = 0;
    ASSERT_TRUE(ReadGameDword(GAME_KEY, "Is3D", &stored)) << "the choice gave way to a new self-test";
    EXPECT_EQ(stored, 1u);

    int beyond = 0, differing = 0;
    std::string first, firstExact;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const uint32_t a = flat.pixels[size_t(y * WIDTH + x)];
            const uint32_t b = rendered.pixels[size_t(y * WIDTH + x)];
            const std::string where = std::to_string(x) + "," + std::to_string(y) + ": 2D " + std::to_string(a) +
                                      " 3D " + std::to_string(b);
            if (a != b && !BlendedSprite(x, y) && ++differing == 1) firstExact = where;
            if (Distance(a, b) > TOLERANCE && ++beyond == 1) first = where;
        }
    }
    EXPECT_EQ(differing, 0) << "tiles and text differ first at " << firstExact;
    EXPECT_EQ(beyond, 0) << "first at " << first;

    ASSERT_NE(saved, nullptr) << "the screenshot cannot be read";
    ASSERT_EQ(saved->mWidth, WIDTH);
    ASSERT_EQ(saved->mHeight, HEIGHT);
    int savedWrong = 0;
    for (size_t i = 0; i < rendered.pixels.size(); ++i) {
        if ((saved->mBits[i] & 0xFFFFFFu) != rendered.pixels[i]) ++savedWrong;
    }
    EXPECT_EQ(savedWrong, 0) << "the screenshot differs from the window";
    // After a switch the blended edges of the sprites and the text's glyphs may round
    // differently (the images were read back and cached anew); the tiles stay exact.
    for (const auto& [switched, what] : {std::pair{&switchedTo2D, "Shift+F8 to 2D"}, {&switchedBack, "back to 3D"}}) {
        ASSERT_EQ(switched->pixels.size(), rendered.pixels.size()) << what;
        int exactWrong = 0, farWrong = 0;
        std::string firstWrong;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                const uint32_t a = rendered.pixels[size_t(y * WIDTH + x)];
                const uint32_t b = switched->pixels[size_t(y * WIDTH + x)];
                if (a != b && !BlendedSprite(x, y) && !PositionText(x, y) && ++exactWrong == 1) {
                    firstWrong = std::to_string(x) + "," + std::to_string(y);
                }
                if (Distance(a, b) > TOLERANCE) ++farWrong;
            }
        }
        EXPECT_EQ(exactWrong, 0) << what << " changed the tiles, first at " << firstWrong;
        EXPECT_EQ(farWrong, 0) << what << " changed the picture beyond the tolerance";
    }
    // While the box is up the window shows the game as it was, beside the box.
    for (const auto& [boxUp, what] : {std::pair{&boxUpTo2D, "the box after Shift+F8 to 2D"}, {&boxUpBack, "the box after the switch back to 3D"}}) {
        ASSERT_EQ(boxUp->pixels.size(), rendered.pixels.size()) << what;
        int exactWrong = 0;
        std::string firstWrong;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                if (SwitchBox(x, y) || BlendedSprite(x, y) || PositionText(x, y)) continue;
                if (rendered.pixels[size_t(y * WIDTH + x)] != boxUp->pixels[size_t(y * WIDTH + x)] && ++exactWrong == 1) {
                    firstWrong = std::to_string(x) + "," + std::to_string(y) + ": " +
                                 std::to_string(boxUp->pixels[size_t(y * WIDTH + x)]);
                }
            }
        }
        EXPECT_EQ(exactWrong, 0) << "beside " << what << " the tiles differ, first at " << firstWrong;
    }
}
