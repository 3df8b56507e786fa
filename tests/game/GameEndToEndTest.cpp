// The real game under a private X server: its window and title, the first frame (tiles,
// position text, walker) read back from screen grabs and compared with the media, then a
// click that starts a walk (path outlines, the walker on its way) which ends with the
// view scrolled to where the same walk, run on the board here, puts the camera; closing
// the window ends the game with exit code 0.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/resources/ImageLib.h"
#include "game/Board.h"
#include "game/GameApp.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCheck.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XServer.h"
#include "tests/support/XToolsTest.h"

using namespace testsupport;
using testsupport::WindowDump;
namespace ImageLib = Orvo::ImageLib;

namespace {

constexpr int TILE = 32;
constexpr const char* TITLE = "Quillmoor: Pathfinding Prototype - v1.0";

std::string Media(const std::string& name) { return std::string(ORVO_MEDIA_DIR) + "/" + name; }

// What the screen should show, worked out from the media files.
class Expected {
public:
    Expected() {
        mLevel.LoadLevel(Media("levels/TestLevel1.FMP"), &mLoader);
        mTileset.reset(ImageLib::LoadImageFile(Media("images/TestTileset"), true));
    }
    bool Ready() const { return mLevel.HasMap() && mTileset != nullptr; }

    // The opaque tile-set pixel at a map position, or -1 where the picture is not opaque.
    int64_t TilePixel(int mapX, int mapY) const {
        const Quillmoor::Tile* tile = mLevel.GetTile(mapX / TILE, mapY / TILE);
        if (tile == nullptr) return 0x000000;
        if (tile->GetCel() < 0) return 0x000000;
        return CelPixel(tile->GetCel() % 2, tile->GetCel() / 2, mapX % TILE, mapY % TILE);
    }
    int64_t CelPixel(int column, int row, int x, int y) const {
        const uint32_t argb = mTileset->GetBits()[size_t((row * TILE + y) * mTileset->GetWidth() + column * TILE + x)];
        return (argb >> 24) == 0xFF ? int64_t(argb & 0xFFFFFF) : -1;
    }

    Quillmoor::Level mLevel;
    Quillmoor::MappyLoader mLoader;
    std::unique_ptr<ImageLib::Image> mTileset;
};

// The client area of one grab.
struct Frame {
    WindowDump screen;
    int originX = 0;
    int originY = 0;
    uint32_t At(int x, int y) const { return screen.At(originX + x, originY + y); }
};

// Share of sampled view pixels that show the map's tiles for that camera; the corner with
// the text and target and the walker's square are left out.
double TileMatch(const Frame& frame, const Expected& expected, int cameraX, int cameraY, int walkerX, int walkerY) {
    int tested = 0, matched = 0;
    for (int y = 5; y < 600; y += 23) {
        for (int x = 7; x < 800; x += 23) {
            if (x < 100 && y < 40) continue;
            if (x >= walkerX - 2 && x < walkerX + TILE + 2 && y >= walkerY - 2 && y < walkerY + TILE + 2) continue;
            const int64_t want = expected.TilePixel(x + cameraX, y + cameraY);
            if (want < 0) continue;
            ++tested;
            matched += frame.At(x, y) == uint32_t(want) ? 1 : 0;
        }
    }
    return tested == 0 ? 0.0 : double(matched) / tested;
}

// Share of the walker cel's opaque pixels shown at that view position.
double WalkerMatch(const Frame& frame, const Expected& expected, int x, int y) {
    int tested = 0, matched = 0;
    for (int dy = 0; dy < TILE; ++dy) {
        for (int dx = 0; dx < TILE; ++dx) {
            const int64_t want = expected.CelPixel(1, 1, dx, dy);
            if (want < 0) continue;
            ++tested;
            matched += frame.At(x + dx, y + dy) == uint32_t(want) ? 1 : 0;
        }
    }
    return tested == 0 ? 0.0 : double(matched) / tested;
}

// Near-white pixels right of the target marker where the position text sits, that the
// tiles there do not have.
int TextPixels(const Frame& frame, const Expected& expected) {
    int count = 0;
    for (int y = 8; y < 24; ++y) {
        for (int x = 33; x < 90; ++x) {
            const uint32_t shown = frame.At(x, y);
            const bool white = (shown >> 16 & 0xFF) >= 0xE0 && (shown >> 8 & 0xFF) >= 0xE0 && (shown & 0xFF) >= 0xE0;
            if (white && int64_t(shown) != expected.TilePixel(x, y)) ++count;
        }
    }
    return count;
}

bool IsRed(uint32_t pixel) { return (pixel >> 16 & 0xFF) >= 0xF0 && (pixel >> 8 & 0xFF) <= 0x20 && (pixel & 0xFF) <= 0x20; }

// A destination near the lower right of the first view that the walker can reach.
bool PickDestination(Expected& expected, int& tileX, int& tileY) {
    Quillmoor::PathFinder finder;
    for (int radius = 0; radius < 6; ++radius) {
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                tileX = 18 + dx;
                tileY = 14 + dy;
                if (finder.FindPath(&expected.mLevel, 2, 2, tileX, tileY)) return true;
            }
        }
    }
    return false;
}

// The camera the same click leaves once the walk is over, run on a board here.
void WalkHere(int clickX, int clickY, int& cameraX, int& cameraY, float& walkerX, float& walkerY) {
    Orvo::GameApp app;
    app.mScene = std::make_unique<Quillmoor::SceneGraph>();
    app.mLevel = new Quillmoor::Level();
    app.mScene->GetRoot()->AddChild(app.mLevel);
    app.mMapLoader = std::make_unique<Quillmoor::MappyLoader>();
    app.mPathFinder = std::make_unique<Quillmoor::PathFinder>();
    app.mLevel->LoadLevel(Media("levels/TestLevel1.FMP"), app.mMapLoader.get());
    Orvo::Board board(&app);
    board.Resize(0, 0, 800, 600);
    board.Update();
    board.MouseDown(clickX, clickY, 1);
    for (int i = 0; i < 100000 && app.mWalking; ++i) board.Update();
    board.Update();
    cameraX = app.mCameraX;
    cameraY = app.mCameraY;
    walkerX = app.mWalkerX;
    walkerY = app.mWalkerY;
}

void SaveScreenshot(const Frame& frame, const std::string& path) {
    auto* bits = new uint32_t[800 * 600];
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) bits[y * 800 + x] = 0xFF000000u | frame.At(x, y);
    ImageLib::Image image(800, 600, bits);
    ImageLib::WritePngImage(path, &image);
}

// The game's window as xdotool prints it.
struct GameWindow {
    std::string id, name, geometry;
};

// The game's window, found by its exact title among visible windows (the hidden helper
// window carries the same title), and its client area's place on the screen, kept in
// `frame`; false when either could not be read. Right after start-up a window found may be
// replaced by the one the display settles on, or its name and place may not be readable
// yet: the search is made again until both read.
bool FindGameWindow(const std::string& xdotool, const std::vector<std::string>& env, GameWindow& window,
                    Frame& frame) {
    for (int attempt = 0;
         attempt < 40 && (window.name.empty() || window.geometry.find("Geometry") == std::string::npos); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        window.id = RunTool(
            {xdotool, "search", "--sync", "--onlyvisible", "--name", "^Quillmoor: Pathfinding Prototype - v1\\.0$"}, env,
            60000);
        if (window.id.find('\n') == std::string::npos) continue;
        window.id.erase(window.id.find('\n'));
        window.name = RunTool({xdotool, "getwindowname", window.id}, env, 10000);
        window.geometry = RunTool({xdotool, "getwindowgeometry", window.id}, env, 10000);
    }
    if (window.id.empty() || window.id.find_first_not_of("0123456789") != std::string::npos) return false;
    const size_t at = window.geometry.find("Position:");
    return at != std::string::npos &&
           std::sscanf(window.geometry.c_str() + at, "Position: %d,%d", &frame.originX, &frame.originY) == 2;
}

// The processor time the process has used so far, in clock ticks.
long CpuTicks(pid_t pid) {
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) return -1;
    std::istringstream fields(stat.substr(name + 2));
    std::string field;
    long user = -1, system = -1;
    // After the name: state is field 3, user time 14 and system time 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) user = std::stol(field);
        if (index == 15) system = std::stol(field);
    }
    return user < 0 || system < 0 ? -1 : user + system;
}

class GameRun {
public:
    GameRun(const std::string& xwd, const std::vector<std::string>& env) : mXwd(xwd), mEnv(env) {}

    // Grabs until the check passes or the time is up; the last grab stays in `frame`.
    bool WaitFor(Frame& frame, int milliseconds, const std::function<bool(const Frame&)>& check) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do {
            if (GrabScreen(mXwd, mEnv, mDir.File("screen.xwd"), &frame.screen) && check(frame)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

private:
    std::string mXwd;
    std::vector<std::string> mEnv;
    TempDir mDir{"game-e2e"};
};

}  // namespace

using GameEndToEndTest = XToolsTest;

TEST_F(GameEndToEndTest, ClickWalksAlongAPathAndTheViewFollows) {
    Expected expected;
    ASSERT_TRUE(expected.Ready()) << "the media did not load";
    int tileX = 0, tileY = 0;
    ASSERT_TRUE(PickDestination(expected, tileX, tileY));
    const int clickX = tileX * TILE + 16, clickY = tileY * TILE + 16;
    int finalCameraX = 0, finalCameraY = 0;
    float finalWalkerX = 0, finalWalkerY = 0;
    WalkHere(clickX, clickY, finalCameraX, finalCameraY, finalWalkerX, finalWalkerY);
    ASSERT_GT(finalCameraX + finalCameraY, 0) << "the walk must scroll the view";

    XServer server(mXvfb);
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    const auto env = XClientEnvironment(server.Display());
    const pid_t game = Spawn({std::string(ORVO_BINARY_DIR) + "/game/quillmoor"}, env, -1);
    ASSERT_GT(game, 0);
    ChildReaper reaper{game};

    GameWindow window;
    Frame frame;
    ASSERT_TRUE(FindGameWindow(mXdotool, env, window, frame)) << "no window with the title: " << window.geometry;
    EXPECT_EQ(window.name, std::string(TITLE) + "\n") << "window " << window.id;
    EXPECT_NE(window.geometry.find("Geometry: 800x600"), std::string::npos) << window.geometry;
    const std::string& id = window.id;

    GameRun run(mXwd, env);
    // The first frame: tiles from the corner of the map, the text, the walker at (64, 64).
    const bool first = run.WaitFor(frame, 60000, [&](const Frame& f) {
        return TileMatch(f, expected, 0, 0, 64, 64) > 0.95 && WalkerMatch(f, expected, 64, 64) > 0.9 &&
               TextPixels(f, expected) >= 8;
    });
    ASSERT_TRUE(first) << "tiles " << TileMatch(frame, expected, 0, 0, 64, 64) << ", walker "
                       << WalkerMatch(frame, expected, 64, 64) << ", text pixels " << TextPixels(frame, expected);

    // A click on the destination: its tile's outline (the right and bottom edges show
    // past the target marker) and the walker leaving its start.
    auto walking = [&](const Frame& f) {
        return IsRed(f.At(clickX + 16, clickY)) && IsRed(f.At(clickX, clickY + 16)) &&
               WalkerMatch(f, expected, 64, 64) < 0.5;
    };
    bool started = false;
    for (int attempt = 0; attempt < 2 && !started; ++attempt) {
        RunTool({mXdotool, "mousemove", "--window", id, std::to_string(clickX), std::to_string(clickY), "click", "1"},
                env, 10000);
        started = run.WaitFor(frame, 10000, walking);
    }
    ASSERT_TRUE(started) << "no path outline or the walker did not move";
    if (const char* screenshot = std::getenv("QUILLMOOR_SCREENSHOT")) SaveScreenshot(frame, screenshot);

    // The walk ends where the board here ends it: the view scrolled, the walker on screen.
    const int walkerX = int(finalWalkerX) - finalCameraX, walkerY = int(finalWalkerY) - finalCameraY;
    const bool arrived = run.WaitFor(frame, 60000, [&](const Frame& f) {
        return TileMatch(f, expected, finalCameraX, finalCameraY, walkerX, walkerY) > 0.95;
    });
    EXPECT_TRUE(arrived) << "the view did not reach camera " << finalCameraX << "," << finalCameraY << ": match "
                         << TileMatch(frame, expected, finalCameraX, finalCameraY, walkerX, walkerY);

    // Closing the window ends the game cleanly.
    RunTool({mXdotool, "windowfocus", "--sync", id, "key", "alt+F4"}, env, 10000);
    int status = -1;
    ASSERT_TRUE(WaitExit(game, 30000, &status)) << "the game did not end";
    reaper.pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The game started on a display that has been idle past the screen saver's time (3 s):
// it shows its game, then rests while the saver is due, using less processor time than
// while it plays; input wakes it, and one end-of-session signal ends it cleanly, with
// its settings saved.
TEST_F(GameEndToEndTest, OnAnIdleDisplayTheGameShowsItselfRestsWakesAndEndsOnOneSignal) {
    const std::string xset = FindProgram("xset");
    ASSERT_FALSE(xset.empty()) << "xset (x11-xserver-utils) is not installed";
    Expected expected;
    ASSERT_TRUE(expected.Ready()) << "the media did not load";
    int tileX = 0, tileY = 0;
    ASSERT_TRUE(PickDestination(expected, tileX, tileY));

    // -noreset: the server keeps the saver's time after xset has gone.
    XServer server(mXvfb, {"-noreset"});
    ASSERT_TRUE(server.Started()) << "Xvfb did not start";
    TempDir home("game-saver");
    // The settings go to the scratch home, whatever the test's own environment says.
    std::vector<std::string> env;
    for (const std::string& entry : XClientEnvironment(server.Display())) {
        if (entry.rfind("ORVO_REGISTRY_ROOT=", 0) != 0 && entry.rfind("XDG_", 0) != 0) env.push_back(entry);
    }
    env.push_back("ORVO_REGISTRY_ROOT=" + home.File("registry"));
    for (const char* name : {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR="}) env.push_back(name + home.Path());
    RunTool({xset, "s", "3"}, env, 10000);
    RunTool({xset, "s", "reset"}, env, 10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));

    const pid_t game = Spawn({std::string(ORVO_BINARY_DIR) + "/game/quillmoor"}, env, -1);
    ASSERT_GT(game, 0);
    ChildReaper reaper{game};
    GameWindow window;
    Frame frame;
    ASSERT_TRUE(FindGameWindow(mXdotool, env, window, frame)) << "no window with the title: " << window.geometry;
    const std::string& id = window.id;
    GameRun run(mXwd, env);
    const bool shown = run.WaitFor(frame, 60000, [&](const Frame& f) {
        return TileMatch(f, expected, 0, 0, 64, 64) > 0.95 && WalkerMatch(f, expected, 64, 64) > 0.9;
    });
    ASSERT_TRUE(shown) << "the game never showed: tiles " << TileMatch(frame, expected, 0, 0, 64, 64);

    // Resting: within two seconds of its first frames the game pauses.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const long restStart = CpuTicks(game);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    const long rested = CpuTicks(game) - restStart;

    // Playing: the mouse keeps moving (the display never idles for the saver's second)
    // and a click sends the walker on its way.
    const auto moveTo = [&](int x, int y) {
        RunTool({mXdotool, "mousemove", "--window", id, std::to_string(x), std::to_string(y)}, env, 10000);
    };
    moveTo(400, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const long playStart = CpuTicks(game);
    const auto playEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    for (int step = 0; std::chrono::steady_clock::now() < playEnd; ++step) {
        moveTo(400 + step % 2 * 20, 300);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const long played = CpuTicks(game) - playStart;
    ASSERT_GE(rested, 0);
    EXPECT_LT(rested, played) << "processor time resting " << rested << " ticks, playing " << played;

    const int clickX = tileX * TILE + 16, clickY = tileY * TILE + 16;
    RunTool({mXdotool, "mousemove", "--window", id, std::to_string(clickX), std::to_string(clickY), "click", "1"}, env,
            10000);
    EXPECT_TRUE(run.WaitFor(frame, 10000, [&](const Frame& f) { return IsRed(f.At(clickX + 16, clickY)); }))
        << "the woken game did not draw the path";

    // Resting again, one SIGTERM ends it: exit 0, and the settings say it ended normally.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    kill(game, SIGTERM);
    int status = -1;
    ASSERT_TRUE(WaitExit(game, 10000, &status)) << "the game did not end on one SIGTERM";
    reaper.pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string settings = ReadAllFilesIn(home.File("registry"));
    EXPECT_NE(settings.find("value \"InProgress\" 4 00000000"), std::string::npos) << settings;
}
