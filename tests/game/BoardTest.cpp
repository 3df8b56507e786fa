// The board on a game state built in code: walking along a path, speed by tile cost, the
// camera, clicks and keys, and one drawn frame read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/Board.h"
#include "game/GameApp.h"
#include "tests/game/LevelFixture.h"
#include "tests/support/FakeMonoFont.h"
#include "tests/support/ImagePixels.h"

using namespace Orvo;

namespace {

// A game application with the scene, the level from rows of characters and a path
// finder, as the loading step leaves them, and its board.
class BoardFixture {
public:
    explicit BoardFixture(const std::vector<std::string>& rows) {
        mApp.mScene = std::make_unique<Quillmoor::SceneGraph>();
        mApp.mLevel = gametest::MakeLevel(rows).release();
        mApp.mScene->GetRoot()->AddChild(mApp.mLevel);
        mApp.mPathFinder = std::make_unique<Quillmoor::PathFinder>();
        mBoard = std::make_unique<Board>(&mApp);
        mBoard->Resize(0, 0, mApp.mWidth, mApp.mHeight);
    }
    // A click on the board point that shows the map pixel, wherever the level draws it.
    void ClickMap(int mapX, int mapY, ClickCode code = 1) {
        const Quillmoor::Level& level = *mApp.mLevel;
        mBoard->MouseDown(mapX - mApp.mCameraX + level.DrawShiftX(mApp.mCameraX, mApp.mWidth),
                          mapY - mApp.mCameraY + level.DrawShiftY(mApp.mCameraY, mApp.mHeight), code);
    }
    void PlaceWalker(float x, float y) {
        mApp.mWalkerX = x;
        mApp.mWalkerY = y;
    }

    GameApp mApp;
    std::unique_ptr<Board> mBoard;
};

std::vector<std::string> OpenMap(int width, int height, char ground = '.') {
    return std::vector<std::string>(size_t(height), std::string(size_t(width), ground));
}

}  // namespace

TEST(BoardTest, StartsAtTheSpecifiedState) {
    GameApp app;
    EXPECT_EQ(app.mWindowTitle, "Quillmoor: Pathfinding Prototype - v1.0");
    EXPECT_EQ(app.mProductName, "Quillmoor: Pathfinding Prototype");
    EXPECT_EQ(app.mRegistryKey, "Tarnwick\\OrvoAppFramework\\Quillmoor");
    EXPECT_EQ(app.mWidth, 800);
    EXPECT_EQ(app.mHeight, 600);
    EXPECT_TRUE(app.mNoMusic);
    EXPECT_TRUE(app.mEnable3DWhenRecommended);
    EXPECT_EQ(app.mWalkerX, 64.0f);
    EXPECT_EQ(app.mWalkerY, 64.0f);
    EXPECT_EQ(app.mCameraX, 0);
    EXPECT_FALSE(app.mPathFound);
    EXPECT_FALSE(app.mWalking);
}

TEST(BoardTest, WalksThroughThePathPointsInTurn) {
    // The wall at (1,0) keeps the middle point: the path is (0,0), (1,1), (2,2).
    BoardFixture game({".#.", "...", "..."});
    game.PlaceWalker(0, 0);
    game.ClickMap(2 * 32 + 5, 2 * 32 + 5);
    GameApp& app = game.mApp;
    ASSERT_TRUE(app.mPathFound);
    ASSERT_EQ(app.mLastPathIndex, 2);
    EXPECT_TRUE(app.mWalking);
    EXPECT_EQ(app.mCurrentPathIndex, 0);
    EXPECT_EQ(app.mWaypointX, 32.0f) << "heads for the second point at once";

    // Each change of the index and waypoint, in order, until the walk ends.
    std::vector<std::tuple<int, float, float>> seen{{0, 32.0f, 32.0f}};
    int updates = 0;
    while (app.mWalking && updates < 1000) {
        game.mBoard->Update();
        ++updates;
        if (std::make_tuple(app.mCurrentPathIndex, app.mWaypointX, app.mWaypointY) != seen.back())
            seen.emplace_back(app.mCurrentPathIndex, app.mWaypointX, app.mWaypointY);
    }
    EXPECT_EQ(seen, (std::vector<std::tuple<int, float, float>>{{0, 32, 32}, {1, 64, 64}, {2, 64, 64}}));
    EXPECT_FALSE(app.mWalking);
    EXPECT_TRUE(app.mPathFound) << "the outlines stay after the walk";
    const float left = std::hypot(64.0f - app.mWalkerX, 64.0f - app.mWalkerY);
    EXPECT_LE(left, 2.0f);
    EXPECT_GT(left, 0.0f) << "the walker is not snapped onto the corner";
    // 22 steps to within 2 pixels of (32,32), one to move on, 23 steps to (64,64), one
    // to move on, one to stop.
    EXPECT_EQ(updates, 48);
}

TEST(BoardTest, TileCostSetsTheSpeed) {
    struct Case {
        char ground;
        float step;
    } cases[] = {
        {'.', 2.0f},                            // cost 0: full speed
        {'F', 1.0f},                            // cost 15: half speed
        {'T', 2.0f * Board::MIN_SPEED_FACTOR},  // cost 30 would stand still
        {'H', 2.0f * Board::MIN_SPEED_FACTOR},  // cost 45 would walk backwards
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.ground));
        BoardFixture game(OpenMap(10, 1, c.ground));
        game.PlaceWalker(0, 0);
        game.ClickMap(9 * 32, 0);
        ASSERT_TRUE(game.mApp.mWalking);
        game.mBoard->Update();
        EXPECT_FLOAT_EQ(game.mApp.mWalkerX, c.step);
        EXPECT_NEAR(game.mApp.mWalkerY, 0.0f, 1e-5f);
    }
}

TEST(BoardTest, CameraFollowsTheWalkerWithinTheMap) {
    struct Case {
        int mapWidth, mapHeight;  // tiles of 32 pixels
        float walkerX, walkerY;
        int cameraX, cameraY;
    } cases[] = {
        {60, 45, 64, 64, 0, 0},           // within half a screen of the corner
        {60, 45, 400, 300, 0, 0},         // exactly half a screen: still 0
        {60, 45, 401, 301, 1, 1},         // one past it
        {60, 45, 1000.7f, 700.2f, 600, 400},
        {60, 45, 1519.5f, 1139.5f, 1119, 839},  // just inside the far limit
        {60, 45, 1520, 1140, 1120, 840},        // at the limit (map minus screen)
        {60, 45, 5000, 5000, 1120, 840},        // past it
        {60, 45, -300, -300, 0, 0},             // pushed off the map by the keys
        {10, 10, 300, 300, 0, 0},               // a map smaller than the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.walkerX) + "," + std::to_string(c.walkerY));
        BoardFixture game(OpenMap(c.mapWidth, c.mapHeight));
        game.PlaceWalker(c.walkerX, c.walkerY);
        game.mBoard->Update();
        EXPECT_EQ(game.mApp.mCameraX, c.cameraX);
        EXPECT_EQ(game.mApp.mCameraY, c.cameraY);
    }
}

TEST(BoardTest, ClickFindsTheTileUnderTheCamera) {
    BoardFixture game(OpenMap(60, 45));
    GameApp& app = game.mApp;
    app.mCameraX = 100;
    app.mCameraY = 40;
    game.mBoard->MouseDown(50, 30, 1);  // map pixel (150, 70): tile (4, 2)
    EXPECT_EQ(app.mTargetX, 128);
    EXPECT_EQ(app.mTargetY, 64);
    ASSERT_TRUE(app.mPathFound);
    // The walker's corner (64, 64) puts its centre (80, 80) on tile (2, 2).
    EXPECT_EQ(app.mPathFinder->GetPathPoint(0)->GetTileX(), 2);
    EXPECT_EQ(app.mPathFinder->GetPathPoint(0)->GetTileY(), 2);
    EXPECT_EQ(app.mPathFinder->GetPathPoint(99)->GetTileX(), 4);
}

TEST(BoardTest, OwnTileAndOtherButtonsGiveNoWalk) {
    BoardFixture game(OpenMap(10, 10));
    GameApp& app = game.mApp;
    for (ClickCode code : {2, -1, 3, -2}) {
        game.ClickMap(200, 200, code);
        EXPECT_FALSE(app.mPathFound) << code;
        EXPECT_EQ(app.mTargetX, 0) << code;
        EXPECT_EQ(app.mTargetY, 0) << code;
    }
    game.ClickMap(200, 200);
    ASSERT_TRUE(app.mWalking);
    // A click on the walker's own tile: no path, the walk stops.
    game.ClickMap(2 * 32 + 1, 2 * 32 + 31);
    EXPECT_FALSE(app.mPathFound);
    EXPECT_FALSE(app.mWalking);
    EXPECT_EQ(app.mPathFinder->GetError(), "Start and destination squre are the same!");
}

TEST(BoardTest, ClickDuringAWalkReplacesThePath) {
    BoardFixture game(OpenMap(10, 10));
    GameApp& app = game.mApp;
    game.ClickMap(9 * 32, 2 * 32);
    for (int i = 0; i < 30; ++i) game.mBoard->Update();  // 60 pixels right: centre (140, 80) on tile (4, 2)
    ASSERT_TRUE(app.mWalking);
    game.ClickMap(4 * 32, 9 * 32);
    ASSERT_TRUE(app.mPathFound);
    EXPECT_EQ(app.mCurrentPathIndex, 0);
    EXPECT_EQ(app.mLastPathIndex, app.mPathFinder->GetPathLength() - 1);
    EXPECT_EQ(app.mPathFinder->GetPathPoint(0)->GetTileX(), 4);
    EXPECT_EQ(app.mPathFinder->GetPathPoint(99)->GetTileY(), 9);
    EXPECT_EQ(app.mWaypointX, 128.0f);
    EXPECT_EQ(app.mWaypointY, 288.0f);
}

TEST(BoardTest, ArrowKeysNudgeTheWalkerAnywhere) {
    BoardFixture game(OpenMap(4, 4));
    GameApp& app = game.mApp;
    struct Case {
        KeyCode key;
        float dx, dy;
    } cases[] = {{39, 10, 0}, {37, -10, 0}, {38, 0, -10}, {40, 0, 10}, {32, 0, 0}, {13, 0, 0}};
    for (const Case& c : cases) {
        const float x = app.mWalkerX, y = app.mWalkerY;
        game.mBoard->KeyDown(c.key);
        EXPECT_EQ(app.mWalkerX, x + c.dx) << c.key;
        EXPECT_EQ(app.mWalkerY, y + c.dy) << c.key;
    }
    // Off the map: clicks find no path and walking never looks outside the grid.
    game.ClickMap(10, 10);
    ASSERT_TRUE(app.mWalking);
    for (int i = 0; i < 20; ++i) game.mBoard->KeyDown(37);
    for (int i = 0; i < 10; ++i) game.mBoard->Update();
    EXPECT_LT(app.mWalkerX, 0.0f);
    game.ClickMap(10, 10);
    EXPECT_FALSE(app.mPathFound);
    EXPECT_FALSE(app.mWalking);
    game.ClickMap(700, 500);  // past the 4 x 4 map
    EXPECT_FALSE(app.mPathFound);
}

TEST(BoardTest, PositionTextShowsTheCameraTile) {
    BoardFixture game(OpenMap(60, 45));
    auto font = std::make_unique<FakeMonoFont>();
    FakeMonoFont* fake = font.get();
    game.mApp.mFont = std::move(font);
    game.PlaceWalker(1000, 500);  // camera (600, 200): tile 18, 6
    game.mBoard->Update();
    MemoryImage dest;
    testsupport::Fill(dest, 800, 600, 0xFF808080);
    Graphics g(&dest);
    game.mBoard->Draw(&g);
    ASSERT_EQ(fake->mCalls.size(), 1u);
    EXPECT_EQ(fake->mCalls[0].text, "Pos 18,6");
    EXPECT_EQ(fake->mCalls[0].x, 20);
    EXPECT_EQ(fake->mCalls[0].y, 20);
    EXPECT_EQ(fake->mCalls[0].color, Color(255, 255, 255));
}

namespace {

uint32_t CelColor(int cel) { return 0xFF000000u | uint32_t(cel + 1) * 0x00102030u; }
constexpr uint32_t TARGET = 0xFF00C000;

// A 64 x 96 tile set of six solid 32 x 32 cels.
std::unique_ptr<MemoryImage> MakeTileset() {
    auto image = std::make_unique<MemoryImage>();
    std::vector<uint32_t> pixels(64 * 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 64; ++x) pixels[size_t(y * 64 + x)] = CelColor((y / 32) * 2 + x / 32);
    image->SetBits(pixels.data(), 64, 96);
    image->mCelCols = 2;
    image->mCelRows = 3;
    return image;
}

// The tile set (whose cel (1, 1) is the walker) and a solid target image.
void GiveImages(GameApp& app) {
    app.mTileset = MakeTileset();
    app.mLevel->SetTileset(app.mTileset.get());
    auto target = std::make_unique<MemoryImage>();
    testsupport::Fill(*target, 32, 32, TARGET);
    app.mTargetImage = std::move(target);
}

}  // namespace

TEST(BoardTest, DrawsTilesPathWalkerAndTarget) {
    // Cel 0 for walls, 1 for ground; one tile of cel -1 shows the black background. The
    // map is larger than the view, so it is drawn from the corner.
    std::vector<std::string> rows = OpenMap(30, 20);
    rows[3][2] = '#';
    BoardFixture game(rows);
    GameApp& app = game.mApp;
    GiveImages(app);
    app.mLevel->GetTile(0, 3)->SetCel(-1);
    game.PlaceWalker(32, 0);
    game.mBoard->MouseDown(3 * 32 + 4, 3 * 32 + 4, 1);  // from (1, 0) to (3, 3)
    ASSERT_TRUE(app.mPathFound);
    game.mBoard->Update();  // the walker moves 2 pixels toward its first waypoint

    MemoryImage dest;
    testsupport::Fill(dest, 800, 600, 0xFF808080);
    Graphics g(&dest);
    game.mBoard->Draw(&g);

    // The path's outlines: red edges on each point's tile.
    for (int i = 0; i < app.mPathFinder->GetPathLength(); ++i) {
        Quillmoor::PathTile* point = app.mPathFinder->GetPathPoint(i);
        const int x = point->GetTileX() * 32, y = point->GetTileY() * 32;
        if (point->GetTileX() == 1 && point->GetTileY() == 0) continue;  // under the walker
        EXPECT_EQ(testsupport::At(dest, x + 32, y + 16), 0xFFFF0000u) << i;
        EXPECT_EQ(testsupport::At(dest, x + 16, y + 32), 0xFFFF0000u) << i;
    }
    EXPECT_EQ(testsupport::At(dest, 3 * 32 + 16, 3 * 32 + 16), TARGET) << "the target on the clicked tile";
    const int walkerX = int(app.mWalkerX), walkerY = int(app.mWalkerY);
    EXPECT_EQ(testsupport::At(dest, walkerX + 16, walkerY + 16), CelColor(3)) << "the walker is cel (1,1)";
    EXPECT_EQ(testsupport::At(dest, 2 * 32 + 16, 3 * 32 + 16), CelColor(0)) << "a wall";
    EXPECT_EQ(testsupport::At(dest, 16, 16), CelColor(1)) << "ground";
    EXPECT_EQ(testsupport::At(dest, 16, 3 * 32 + 16), 0xFF000000u) << "a tile without a picture";
    EXPECT_EQ(testsupport::At(dest, 799, 599), CelColor(1)) << "the view's far corner";
}

TEST(BoardTest, AMapSmallerThanTheViewTakesClicksWhereItsTilesAreDrawn) {
    // 4 x 3 tiles of 32 on 800 x 600: 26 columns and 20 rows wanted, so the tiles stand
    // (26 - 4) / 2 = 11 tiles right and (20 - 3) / 2 = 8 tiles down, at (352, 256).
    BoardFixture game(OpenMap(4, 3));
    GameApp& app = game.mApp;
    GiveImages(app);
    game.PlaceWalker(0, 0);

    game.mBoard->MouseDown(10, 10, 1);  // the black margin left of and above the map
    EXPECT_FALSE(app.mPathFound);
    EXPECT_EQ(app.mTargetX, -11 * 32);
    EXPECT_EQ(app.mTargetY, -8 * 32);
    game.mBoard->MouseDown(352 + 3 * 32 + 5, 256 + 2 * 32 + 5, 1);  // on tile (3, 2) as drawn
    EXPECT_EQ(app.mTargetX, 3 * 32);
    EXPECT_EQ(app.mTargetY, 2 * 32);
    ASSERT_TRUE(app.mPathFound);
    EXPECT_EQ(app.mPathFinder->GetPathPoint(99)->GetTileX(), 3);
    EXPECT_EQ(app.mPathFinder->GetPathPoint(99)->GetTileY(), 2);

    MemoryImage dest;
    testsupport::Fill(dest, 800, 600, 0xFF808080);
    Graphics g(&dest);
    game.mBoard->Draw(&g);
    EXPECT_EQ(testsupport::At(dest, 351, 256), 0xFF000000u) << "left of the map";
    EXPECT_EQ(testsupport::At(dest, 352 + 3 * 32 + 16, 256 + 2 * 32 + 16), TARGET) << "the target on its tile";
    EXPECT_EQ(testsupport::At(dest, 352 + 16, 256 + 16), CelColor(3)) << "the walker on tile (0, 0)";
    // The path's outlines: the right and bottom edges of each point's tile.
    for (int i = 1; i < app.mPathFinder->GetPathLength(); ++i) {
        Quillmoor::PathTile* point = app.mPathFinder->GetPathPoint(i);
        const int x = 352 + point->GetTileX() * 32, y = 256 + point->GetTileY() * 32;
        EXPECT_EQ(testsupport::At(dest, x + 32, y + 16), 0xFFFF0000u) << i;
        EXPECT_EQ(testsupport::At(dest, x + 16, y + 32), 0xFFFF0000u) << i;
    }
}

TEST(BoardTest, LevelWithoutAMapDrawsTheBackgroundAndTakesNoClicks) {
    GameApp app;
    app.mScene = std::make_unique<Quillmoor::SceneGraph>();
    app.mLevel = new Quillmoor::Level();
    app.mScene->GetRoot()->AddChild(app.mLevel);
    app.mPathFinder = std::make_unique<Quillmoor::PathFinder>();
    auto font = std::make_unique<FakeMonoFont>();
    FakeMonoFont* fake = font.get();
    app.mFont = std::move(font);
    Board board(&app);
    board.Resize(0, 0, 800, 600);
    board.MouseDown(100, 100, 1);
    EXPECT_FALSE(app.mPathFound);
    EXPECT_EQ(app.mTargetX, 0);
    board.Update();
    MemoryImage dest;
    testsupport::Fill(dest, 800, 600, 0xFF808080);
    Graphics g(&dest);
    board.Draw(&g);
    EXPECT_EQ(testsupport::At(dest, 0, 0), 0xFF000000u);
    EXPECT_EQ(testsupport::At(dest, 799, 599), 0xFF000000u);
    EXPECT_TRUE(fake->mCalls.empty()) << "no tile position without tiles";
}

// A search that needs more expansions than a step allows goes on in the updates: the
// click returns with the walker waiting, and an update later the walk starts along the
// path the whole search finds.
TEST(BoardTest, ASearchOnALargeMapGoesOnInTheUpdates) {
    // A wall down column 100 with a gap at the bottom: the left half floods first.
    std::vector<std::string> rows = OpenMap(200, 200);
    for (int y = 0; y < 199; ++y) rows[size_t(y)][100] = '#';
    BoardFixture game(rows);
    game.PlaceWalker(0, 0);
    GameApp& app = game.mApp;
    game.mBoard->MouseDown(150 * 32 + 5, 5, 1);
    EXPECT_TRUE(app.mPathFinder->IsSearching());
    EXPECT_FALSE(app.mWalking);
    EXPECT_FALSE(app.mPathFound);
    EXPECT_EQ(app.mPathFinder->GetClosedCount(), int(Board::SEARCH_EXPANSIONS_PER_STEP));
    int updates = 0;
    while (app.mPathFinder->IsSearching() && updates < 100) {
        game.mBoard->Update();
        ++updates;
    }
    EXPECT_GT(updates, 1);
    ASSERT_TRUE(app.mPathFound);
    EXPECT_TRUE(app.mWalking);
    Quillmoor::PathFinder whole;
    ASSERT_TRUE(whole.FindPath(app.mLevel, 0, 0, 150, 0));
    ASSERT_EQ(app.mPathFinder->GetPathLength(), whole.GetPathLength());
    EXPECT_EQ(app.mLastPathIndex, whole.GetPathLength() - 1);
    EXPECT_EQ(app.mPathFinder->GetPathPoint(app.mLastPathIndex)->GetTileX(), 150);
}

namespace {

// The frame the board draws onto a destination filled with that pixel first.
std::vector<uint32_t> FrameOver(Board& board, uint32_t former, int drawMode, bool tint) {
    MemoryImage dest;
    testsupport::Fill(dest, 800, 600, former);
    Graphics g(&dest);
    g.SetDrawMode(drawMode);
    g.SetTintImages(tint);
    board.Draw(&g);
    const uint32_t* bits = dest.GetBits();
    return std::vector<uint32_t>(bits, bits + 800 * 600);
}

}  // namespace

// Where opaque tiles cover the board, its clear is left out; every other frame still
// clears first. Either way a frame shows the same pixels whatever the destination held.
TEST(BoardTest, AFrameDoesNotDependOnTheFormerPixels) {
    struct Case {
        const char* name;
        int mapWidth, mapHeight;
        int cameraX, cameraY;
        uint32_t groundPixel;  // put at (40, 5) of the ground cel
        bool tileWithoutPicture;
        int drawMode;
        bool tint;
        bool covered;
    };
    const Case cases[] = {
        {"opaque tiles over the board", 30, 20, 0, 0, CelColor(1), false, DRAW_MODE_NORMAL, false, true},
        {"camera between tiles", 40, 30, 45, 70, CelColor(1), false, DRAW_MODE_NORMAL, false, true},
        {"camera at the map's far corner", 40, 30, 40 * 32 - 800, 30 * 32 - 600, CelColor(1), false,
         DRAW_MODE_NORMAL, false, true},
        {"a clear pixel in a cel", 30, 20, 0, 0, 0x00FFFFFF, false, DRAW_MODE_NORMAL, false, false},
        {"a half-covering pixel in a cel", 30, 20, 0, 0, 0x80FFFFFF, false, DRAW_MODE_NORMAL, false, false},
        {"a tile without a picture", 30, 20, 0, 0, CelColor(1), true, DRAW_MODE_NORMAL, false, false},
        {"a map smaller than the board", 4, 3, 0, 0, CelColor(1), false, DRAW_MODE_NORMAL, false, false},
        {"additive drawing", 30, 20, 0, 0, CelColor(1), false, DRAW_MODE_ADDITIVE, false, true},
        {"tinted drawing", 30, 20, 0, 0, CelColor(1), false, DRAW_MODE_NORMAL, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture game(OpenMap(c.mapWidth, c.mapHeight));
        GameApp& app = game.mApp;
        app.mTileset = MakeTileset();
        auto* tileset = static_cast<MemoryImage*>(app.mTileset.get());
        tileset->GetBits()[5 * 64 + 40] = c.groundPixel;
        tileset->BitsChanged();
        app.mLevel->SetTileset(tileset);
        if (c.tileWithoutPicture) app.mLevel->GetTile(c.cameraX / 32 + 3, c.cameraY / 32 + 2)->SetCel(-1);
        app.mCameraX = c.cameraX;
        app.mCameraY = c.cameraY;
        game.PlaceWalker(float(c.cameraX + 100), float(c.cameraY + 100));

        Quillmoor::DrawContext context{app.mCameraX, app.mCameraY, nullptr, app.mWidth, app.mHeight};
        EXPECT_EQ(app.mLevel->CoversArea(context, 800, 600), c.covered);
        const std::vector<uint32_t> overBlack = FrameOver(*game.mBoard, 0xFF000000, c.drawMode, c.tint);
        const std::vector<uint32_t> overOther = FrameOver(*game.mBoard, 0x80FF8040, c.drawMode, c.tint);
        size_t differ = 0;
        for (size_t i = 0; i < overBlack.size(); ++i) differ += overBlack[i] != overOther[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u);
    }
}

// A cel that loses its opacity after the level has looked at it is seen again.
TEST(BoardTest, ACelThatChangesIsLookedAtAgain) {
    BoardFixture game(OpenMap(30, 20));
    GameApp& app = game.mApp;
    app.mTileset = MakeTileset();
    auto* tileset = static_cast<MemoryImage*>(app.mTileset.get());
    app.mLevel->SetTileset(tileset);
    Quillmoor::DrawContext context{0, 0, nullptr, app.mWidth, app.mHeight};
    EXPECT_TRUE(app.mLevel->CoversArea(context, 800, 600));
    tileset->GetBits()[40 * 64 + 10] = 0x00000000;  // cel 2, which no tile shows
    tileset->BitsChanged();
    EXPECT_TRUE(app.mLevel->CoversArea(context, 800, 600));
    tileset->GetBits()[10 * 64 + 40] = 0x00000000;  // cel 1, the ground
    tileset->BitsChanged();
    EXPECT_FALSE(app.mLevel->CoversArea(context, 800, 600));
}
