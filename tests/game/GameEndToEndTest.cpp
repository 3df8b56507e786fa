// The real game under a private X server: its window and title, the first frame (tiles,
// position text, walker) read back from screen grabs and compared with the media, then a
// click that starts a walk (path outlines, the walker on its way) which ends with the
// view scrolled to where the same walk, run on the board here, puts the camera; closing
// the window ends the game with exit code 0.
#include <gtest/gtest.h>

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
    struct Reaper {
        pid_t pid;
        ~Reaper() { StopChild(pid); }
    } reaper{game};

    // The window, found by its exact title among visible windows (the hidden helper window
    // carries the same title), and its client area on the screen. Right after start-up a
    // window found may be replaced by the one the display settles on, or its name and place
    // may not be readable yet: the search is made again until both read.
    std::string id, name, geometry;
    for (int attempt = 0; attempt < 40 && (name.empty() || geometry.find("Geometry") == std::string::npos); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        id = RunTool({mXdotool, "search", "--sync", "--onlyvisible", "--name", "^Quillmoor: Pathfinding Prototype - v1\\.0$"},
                     env, 60000);
        if (id.find('\n') == std::string::npos) continue;
        id.erase(id.find('\n'));
        name = RunTool({mXdotool, "getwindowname", id}, env, 10000);
        geometry = RunTool({mXdotool, "getwindowgeometry", id}, env, 10000);
    }
    ASSERT_FALSE(id.empty()) << "no window with the title";
    EXPECT_EQ(name, std::string(TITLE) + "\n") << "window " << id;
    ASSERT_NE(geometry.find("Position:"), std::string::npos) << geometry;
    Frame frame;
    ASSERT_EQ(std::sscanf(geometry.substr(geometry.find("Position:")).c_str(), "Position: %d,%d", &frame.originX,
                          &frame.originY),
              2)
        << geometry;
    EXPECT_NE(geometry.find("Geometry: 800x600"), std::string::npos) << geometry;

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
