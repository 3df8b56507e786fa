// Tile.h - one square of the level: the cel it shows, its movement cost and whether the
// walker may enter it.
#pragma once

namespace Quillmoor {

class Tile {
public:
    int mCel = 0;
    float mCost = 0.0f;  // set from an int and read back truncated toward zero
    bool mPassable = true;

    void SetCel(int cel) { mCel = cel; }
    int GetCel() const { return mCel; }
    void SetCost(int cost) { mCost = float(cost); }
    int GetCost() const { return int(mCost); }
    void SetPassable(bool passable) { mPassable = passable; }
    bool IsPassable() const { return mPassable; }
};

}  // namespace Quillmoor
