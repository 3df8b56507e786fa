// Tile.h - one square of the level: the cel it shows, its movement cost and whether the
// walker may enter it.
#pragma once

namespace Quillmoor {

// A cost comes from the map file as any int; the float keeps it exact only up to 2^24,
// and 2^31 would not even convert back, so a cost is held within these bounds.
constexpr int MAX_TILE_COST = 1 << 24;
constexpr int MIN_TILE_COST = -MAX_TILE_COST;

class Tile {
public:
    int mCel = 0;
    float mCost = 0.0f;  // set from an int (clamped to the bounds above) and read back as it was
    bool mPassable = true;

    void SetCel(int cel) { mCel = cel; }
    int GetCel() const { return mCel; }
    void SetCost(int cost) {
        mCost = float(cost < MIN_TILE_COST ? MIN_TILE_COST : (cost > MAX_TILE_COST ? MAX_TILE_COST : cost));
    }
    int GetCost() const { return int(mCost); }
    void SetPassable(bool passable) { mPassable = passable; }
    bool IsPassable() const { return mPassable; }
};

}  // namespace Quillmoor
