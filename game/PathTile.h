// PathTile.h - one record of a path search: a tile, its costs and the record it was
// reached from.
#pragma once

#include <cstdint>

namespace Quillmoor {

class PathTile {
public:
    int32_t mF = 0;  // mG + mH, the order of the open list
    int32_t mG = 0;  // cost so far
    int32_t mH = 0;  // 10 x the Manhattan distance to the destination
    int32_t mTileX = 0;
    int32_t mTileY = 0;
    PathTile* mParent = nullptr;  // not owned; null for the start record

    int32_t GetF() const { return mF; }
    int32_t GetG() const { return mG; }
    int32_t GetH() const { return mH; }
    int32_t GetTileX() const { return mTileX; }
    int32_t GetTileY() const { return mTileY; }
    PathTile* GetParent() const { return mParent; }
    void SetTileX(int32_t x) { mTileX = x; }
    void SetTileY(int32_t y) { mTileY = y; }
    void SetParent(PathTile* parent) { mParent = parent; }
};

}  // namespace Quillmoor
