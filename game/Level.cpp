// Level.cpp - loading the level through its map loader and drawing the tiles in view.
#include "game/Level.h"

#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/MapLoader.h"
#include "platform/MessageBox.h"

namespace Quillmoor {

namespace {

// The tiles wanted on one axis are those the view spans plus one; where the map has fewer
// left past the camera's first tile, the drawn block moves by half the missing ones.
int WantedTiles(int view, int tileSize) { return int(std::ceil(double(view) / double(tileSize))) + 1; }

int DrawnTiles(int camera, int view, int tileSize, int mapTiles) {
    const int wanted = WantedTiles(view, tileSize);
    const int left = mapTiles - camera / tileSize;
    return wanted < left ? wanted : left;
}

int DrawShift(int camera, int view, int tileSize, int mapTiles) {
    return ((WantedTiles(view, tileSize) - DrawnTiles(camera, view, tileSize, mapTiles)) / 2) * tileSize;
}

}  // namespace

Level::Level() = default;

Level::~Level() = default;

void Level::Update() {}

void Level::LoadLevel(const std::string& fileName, MapLoader* loader) {
    mName = fileName;
    if (loader->LoadMap(this)) return;
    // The file is named: a player must be told which one is missing or broken.
    const std::string text = loader->GetError() + ": " + fileName;
    win32::MessageBoxA(nullptr, text.c_str(), "Error", win32::MB_OK);
}

void Level::AllocateGrid() {
    if (mTiles != nullptr) return;
    if (mWidth <= 0 || mHeight <= 0) return;
    mTiles = std::make_unique<TileGrid>(size_t(mWidth));
    for (std::vector<std::unique_ptr<Tile>>& column : *mTiles) column.resize(size_t(mHeight));
}

// Draws the tiles the camera sees; where the view reaches past the right or bottom edge,
// the drawn block moves right or down by half the missing whole tiles.
void Level::Draw(DrawContext* context) {
    if (!HasMap() || mTileset == nullptr) return;
    const int tileWidth = mTileWidth;
    const int tileHeight = mTileHeight;
    const int firstColumn = context->mCameraX / tileWidth;
    const int firstRow = context->mCameraY / tileHeight;
    const int offsetX = context->mCameraX - firstColumn * tileWidth;
    const int offsetY = context->mCameraY - firstRow * tileHeight;
    const int columns = DrawnTiles(context->mCameraX, context->mViewWidth, tileWidth, mWidth);
    const int rows = DrawnTiles(context->mCameraY, context->mViewHeight, tileHeight, mHeight);
    const int shiftX = DrawShiftX(context->mCameraX, context->mViewWidth);
    const int shiftY = DrawShiftY(context->mCameraY, context->mViewHeight);
    // The tiles go to the drawing context together, column by column. Cels that fit their
    // cells cannot overlap, so their order changes no pixel: they go row by row instead,
    // which writes the screen in the order its memory is laid out.
    const bool rowByRow = mTileset->GetCelWidth() <= tileWidth && mTileset->GetCelHeight() <= tileHeight;
    const int outer = rowByRow ? rows : columns;
    const int inner = rowByRow ? columns : rows;
    mPlacements.clear();
    for (int a = 0; a < outer; ++a) {
        for (int b = 0; b < inner; ++b) {
            const int i = rowByRow ? b : a;
            const int j = rowByRow ? a : b;
            Tile* tile = GetTile(firstColumn + i, firstRow + j);
            if (tile == nullptr) continue;
            mPlacements.push_back(Orvo::CelPlacement{i * tileWidth - offsetX + shiftX, j * tileHeight - offsetY + shiftY,
                                                     tile->GetCel()});
        }
    }
    context->mGraphics->DrawImageCells(mTileset, mPlacements.data(), int(mPlacements.size()));
}

// The drawn block is the one Draw lays out: every tile in it must be there and show an
// opaque cel at least a tile in size, and the block must reach past the area's edges.
bool Level::CoversArea(const DrawContext& context, int width, int height) {
    if (!HasMap() || mTileset == nullptr) return false;
    if (mTileset->GetCelWidth() < mTileWidth || mTileset->GetCelHeight() < mTileHeight) return false;
    const int firstColumn = context.mCameraX / mTileWidth;
    const int firstRow = context.mCameraY / mTileHeight;
    const int left = DrawShiftX(context.mCameraX, context.mViewWidth) - (context.mCameraX - firstColumn * mTileWidth);
    const int top = DrawShiftY(context.mCameraY, context.mViewHeight) - (context.mCameraY - firstRow * mTileHeight);
    const int columns = DrawnTiles(context.mCameraX, context.mViewWidth, mTileWidth, mWidth);
    const int rows = DrawnTiles(context.mCameraY, context.mViewHeight, mTileHeight, mHeight);
    if (left > 0 || top > 0 || columns <= 0 || rows <= 0) return false;
    if (left + (columns - 1) * mTileWidth + mTileset->GetCelWidth() < width) return false;
    if (top + (rows - 1) * mTileHeight + mTileset->GetCelHeight() < height) return false;
    if (!RefreshOpaqueCels()) return false;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const Tile* tile = GetTile(firstColumn + i, firstRow + j);
            if (tile == nullptr) return false;
            const int cel = tile->GetCel();
            if (cel < 0 || cel >= mOpaqueCelCount || mOpaqueCels[size_t(cel)] == 0) return false;
        }
    }
    return true;
}

bool Level::RefreshOpaqueCels() {
    auto* image = dynamic_cast<Orvo::MemoryImage*>(mTileset);
    if (image == nullptr) return false;
    const int celCount = image->mCelCols * image->mCelRows;
    if (image != mOpaqueTileset || image->mChangeCount != mOpaqueChangeCount || celCount != mOpaqueCelCount) {
        mOpaqueTileset = image;
        mOpaqueChangeCount = image->mChangeCount;
        mOpaqueCelCount = celCount;
        mOpaqueCels.assign(size_t(celCount > 0 ? celCount : 0), 0);
        const uint32_t* bits = image->GetBits();
        for (int index = 0; bits != nullptr && index < celCount; ++index) {
            const Orvo::Rect rect = image->GetCelRect(index);
            bool opaque = rect.mX >= 0 && rect.mY >= 0 && rect.mX + rect.mWidth <= image->GetWidth() &&
                          rect.mY + rect.mHeight <= image->GetHeight();
            for (int y = rect.mY; opaque && y < rect.mY + rect.mHeight; ++y) {
                const uint32_t* row = bits + size_t(y) * size_t(image->GetWidth()) + size_t(rect.mX);
                for (int x = 0; x < rect.mWidth; ++x) opaque = opaque && (row[x] >> 24) == 0xFF;
            }
            mOpaqueCels[size_t(index)] = opaque ? 1 : 0;
        }
    }
    return true;
}

int Level::DrawShiftX(int cameraX, int viewWidth) const {
    return HasMap() ? DrawShift(cameraX, viewWidth, mTileWidth, mWidth) : 0;
}

int Level::DrawShiftY(int cameraY, int viewHeight) const {
    return HasMap() ? DrawShift(cameraY, viewHeight, mTileHeight, mHeight) : 0;
}

}  // namespace Quillmoor
