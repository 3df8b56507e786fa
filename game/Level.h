// Level.h - the tile map: its size, tile size and grid of tiles (indexed [column][row]),
// loaded through a map loader and drawn as the part the camera sees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "game/Node.h"
#include "game/Tile.h"

namespace Quillmoor {

class MapLoader;

// Columns of tiles; each entry owns its tile (null until the loader fills it).
using TileGrid = std::vector<std::vector<std::unique_ptr<Tile>>>;

class Level : public Node {
public:
    Level();
    ~Level() override;

    void Update() override;
    void Draw(DrawContext* context) override;

    // Stores the name, has the loader read it and shows the loader's error in a box when
    // it fails; the level keeps whatever the loader built.
    void LoadLevel(const std::string& fileName, MapLoader* loader);
    // Creates width x height empty entries; keeps a grid that exists already.
    void AllocateGrid();

    void SetWidth(int width) { mWidth = width; }
    void SetHeight(int height) { mHeight = height; }
    void SetTileWidth(int width) { mTileWidth = width; }
    void SetTileHeight(int height) { mTileHeight = height; }
    void SetTileset(Orvo::Image* tileset) {
        mTileset = tileset;
        mOpaqueTileset = nullptr;
    }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetTileWidth() const { return mTileWidth; }
    int GetTileHeight() const { return mTileHeight; }
    TileGrid* GetTiles() { return mTiles.get(); }
    std::string GetName() const { return mName; }

    // The tile at (column, row); null outside the map or before the grid exists. Inline:
    // the path search asks for every neighbour of every tile it takes.
    Tile* GetTile(int column, int row) const {
        if (mTiles == nullptr) return nullptr;
        if (column < 0 || row < 0 || column >= mWidth || row >= mHeight) return nullptr;
        return (*mTiles)[size_t(column)][size_t(row)].get();
    }
    // A grid with tiles of a usable size: what drawing, clicks and searches need.
    bool HasMap() const { return mTiles != nullptr && mTileWidth > 0 && mTileHeight > 0; }
    // How far right of (and down from) the camera's place the tiles are drawn: where the
    // view reaches past the map's right or bottom edge, by half the missing whole tiles.
    // Clicks, path outlines, walker and target take the same shift as the tiles; 0
    // without a map.
    int DrawShiftX(int cameraX, int viewWidth) const;
    int DrawShiftY(int cameraY, int viewHeight) const;
    // True when Draw with this context puts an opaque tile pixel on every point of the
    // area from (0, 0) to (width, height), so that nothing drawn before shows through.
    bool CoversArea(const DrawContext& context, int width, int height);

private:
    // Fills mOpaqueCels (whether every pixel of each of the tileset's cels is opaque)
    // when the tileset or its pixels have changed since; false when the tileset's pixels
    // cannot be read.
    bool RefreshOpaqueCels();

    std::vector<Orvo::CelPlacement> mPlacements;  // the tiles of the frame being drawn
    std::vector<uint8_t> mOpaqueCels;  // per cel of mOpaqueTileset: 1 when opaque
    const Orvo::Image* mOpaqueTileset = nullptr;
    int32_t mOpaqueChangeCount = -1;
    int mOpaqueCelCount = 0;

    Orvo::Image* mTileset = nullptr;  // not owned
    std::string mName = " ";
    std::unique_ptr<TileGrid> mTiles;
    int mWidth = 0;
    int mHeight = 0;
    int mTileWidth = 0;
    int mTileHeight = 0;
};

}  // namespace Quillmoor
