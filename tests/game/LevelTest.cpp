// The level's drawing read back from a memory image (which tile shows where for a camera,
// narrow maps, empty cels, levels without a map) and the scene nodes' ownership and walks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/Level.h"
#include "game/SceneGraph.h"
#include "tests/support/ImagePixels.h"

using namespace Quillmoor;

namespace {

constexpr uint32_t BACKGROUND = 0xFF204060;
constexpr int TILE = 4;

uint32_t CelColor(int cel) { return 0xFF000000u | uint32_t(cel + 1) * 0x00231709u; }

// 2 columns x 3 rows of 4 x 4 cels, each one solid colour.
std::unique_ptr<Orvo::MemoryImage> MakeTileset() {
    auto image = std::make_unique<Orvo::MemoryImage>();
    std::vector<uint32_t> pixels(size_t(2 * TILE) * size_t(3 * TILE));
    for (int y = 0; y < 3 * TILE; ++y) {
        for (int x = 0; x < 2 * TILE; ++x) pixels[size_t(y * 2 * TILE + x)] = CelColor((y / TILE) * 2 + x / TILE);
    }
    image->SetBits(pixels.data(), 2 * TILE, 3 * TILE);
    image->mCelCols = 2;
    image->mCelRows = 3;
    return image;
}

// Tile (x, y) shows cel (x + 2y) mod 6.
int CelAt(int x, int y) { return (x + 2 * y) % 6; }

std::unique_ptr<Level> MakeLevel(int width, int height, int tileSize = TILE) {
    auto level = std::make_unique<Level>();
    level->SetWidth(width);
    level->SetHeight(height);
    level->SetTileWidth(tileSize);
    level->SetTileHeight(tileSize);
    level->AllocateGrid();
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            auto tile = std::make_unique<Tile>();
            tile->SetCel(CelAt(x, y));
            (*level->GetTiles())[size_t(x)][size_t(y)] = std::move(tile);
        }
    }
    return level;
}

// Draws the level into a 20 x 12 view over the background and checks every pixel against
// the colour `want` gives for it.
void ExpectFrame(Level& level, int cameraX, int cameraY, const std::function<uint32_t(int, int)>& want) {
    Orvo::MemoryImage dest;
    testsupport::Fill(dest, 20, 12, BACKGROUND);
    Orvo::Graphics g(&dest);
    DrawContext context{cameraX, cameraY, &g, 20, 12};
    level.Draw(&context);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(testsupport::At(dest, x, y), want(x, y)) << "pixel " << x << "," << y;
        }
    }
}

}  // namespace

TEST(LevelTest, DrawsTheTilesTheCameraSees) {
    auto tileset = MakeTileset();
    auto level = MakeLevel(10, 10);
    level->SetTileset(tileset.get());
    {
        SCOPED_TRACE("camera at the corner: tile (0,0) at (0,0)");
        ExpectFrame(*level, 0, 0, [](int x, int y) { return CelColor(CelAt(x / TILE, y / TILE)); });
    }
    {
        SCOPED_TRACE("camera off the grid: shifted by the remainder");
        ExpectFrame(*level, 6, 9, [](int x, int y) { return CelColor(CelAt((x + 6) / TILE, (y + 9) / TILE)); });
    }
    {
        SCOPED_TRACE("camera at the far corner: the last tiles end at the view's edge");
        ExpectFrame(*level, 20, 28, [](int x, int y) { return CelColor(CelAt((x + 20) / TILE, (y + 28) / TILE)); });
    }
}

TEST(LevelTest, NarrowMapMovesRightByHalfTheMissingTiles) {
    auto tileset = MakeTileset();
    // 6 columns are wanted (20 / 4 + 1); 2 exist, so they move right by 2 whole tiles.
    // 4 rows are wanted; 3 exist, so they stay (half of 1 is 0).
    auto level = MakeLevel(2, 3);
    level->SetTileset(tileset.get());
    ExpectFrame(*level, 0, 0, [](int x, int y) {
        if (x < 8 || x >= 16) return BACKGROUND;
        return CelColor(CelAt((x - 8) / TILE, y / TILE));
    });
}

// 4-pixel cels on 3-pixel tiles overlap their right and lower neighbours: the later
// column covers the earlier one, and within a column the lower tile the upper one. An
// empty tile lets a pixel show which of its two other neighbours came last.
TEST(LevelTest, OverlappingCelsAreDrawnColumnByColumn) {
    auto tileset = MakeTileset();
    auto level = MakeLevel(10, 10, 3);
    level->SetTileset(tileset.get());
    level->GetTile(2, 2)->SetCel(-1);
    ExpectFrame(*level, 0, 0, [&](int x, int y) {
        uint32_t colour = BACKGROUND;
        for (int column = 0; column < 8; ++column) {
            for (int row = 0; row < 5; ++row) {
                const int cel = level->GetTile(column, row)->GetCel();
                const bool covers = x >= column * 3 && x < column * 3 + TILE && y >= row * 3 && y < row * 3 + TILE;
                if (cel >= 0 && covers) colour = CelColor(cel);
            }
        }
        return colour;
    });
    EXPECT_NE(CelAt(2, 1), CelAt(1, 2));  // pixel (6, 6) tells the two orders apart
}

TEST(LevelTest, EmptyCelsAndMissingMapsDrawNothing) {
    auto tileset = MakeTileset();
    auto level = MakeLevel(10, 10);
    level->SetTileset(tileset.get());
    level->GetTile(1, 0)->SetCel(-1);
    level->GetTile(0, 1)->SetCel(6);
    ExpectFrame(*level, 0, 0, [](int x, int y) {
        if ((x / TILE == 1 && y / TILE == 0) || (x / TILE == 0 && y / TILE == 1)) return BACKGROUND;
        return CelColor(CelAt(x / TILE, y / TILE));
    });

    auto background = [](int, int) { return BACKGROUND; };
    Level neverLoaded;
    neverLoaded.SetTileset(tileset.get());
    ExpectFrame(neverLoaded, 0, 0, background);
    auto zeroTiles = MakeLevel(3, 3, 0);
    zeroTiles->SetTileset(tileset.get());
    ExpectFrame(*zeroTiles, 0, 0, background);
    auto noTileset = MakeLevel(3, 3);
    ExpectFrame(*noTileset, 0, 0, background);
}

TEST(LevelTest, GridStaysAndTileLookupsStayInside) {
    auto level = MakeLevel(3, 2);
    Tile* kept = level->GetTile(2, 1);
    level->SetWidth(5);
    level->SetWidth(3);
    level->AllocateGrid();
    EXPECT_EQ(level->GetTile(2, 1), kept) << "an existing grid is kept";
    EXPECT_EQ(level->GetTile(3, 0), nullptr);
    EXPECT_EQ(level->GetTile(0, 2), nullptr);
    EXPECT_EQ(level->GetTile(-1, 0), nullptr);
    Level fresh;
    EXPECT_EQ(fresh.GetName(), " ");
    EXPECT_EQ(fresh.GetTiles(), nullptr);
    EXPECT_FALSE(fresh.HasMap());
}

namespace {

// Notes its updates, draws and destruction in a shared log.
class LoggingNode : public Node {
public:
    LoggingNode(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    ~LoggingNode() override { mLog.push_back("delete " + mName); }
    void Update() override {
        mLog.push_back("update " + mName);
        Node::Update();
    }
    void Draw(DrawContext* context) override {
        mLog.push_back("draw " + mName + " " + std::to_string(context->mCameraX));
        Node::Draw(context);
    }

private:
    std::vector<std::string>& mLog;
    std::string mName;
};

}  // namespace

TEST(SceneGraphTest, RootOwnsAndWalksItsChildrenInOrder) {
    std::vector<std::string> log;
    {
        SceneGraph scene;
        auto* first = new LoggingNode(log, "a");
        first->AddChild(new LoggingNode(log, "a1"));
        scene.GetRoot()->AddChild(first);
        scene.GetRoot()->AddChild(new LoggingNode(log, "b"));
        scene.GetRoot()->AddChild(new LoggingNode(log, "c"));
        EXPECT_EQ(scene.GetRoot()->GetChildCount(), 3);
        scene.GetRoot()->RemoveChild(2);
        scene.GetRoot()->RemoveChild(7);
        EXPECT_FALSE(scene.GetRoot()->IsEmpty());
        scene.Update();
        DrawContext context{5, 0, nullptr, 0, 0};
        scene.Draw(&context);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"delete c", "update a", "update a1", "update b", "draw a 5", "draw a1 5",
                                             "draw b 5", "delete a", "delete a1", "delete b"}));
}
