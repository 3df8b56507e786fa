// Tile.h - one square of the level: the cel it shows, its movement cost and whether the
// walker may enter it.
#pragma once

#include <climits>

namespace Quillmoor {

// 2^31: the first float past the int range at either end (-2^31 is INT_MIN itself).
constexpr float INT_RANGE_END = 2147483648.0f;

class Tile {
public:
    int mCel = 0;
    float mCost = 0.0f;  // set from an int (rounded to the nearest float) and read back truncated
    bool mPassable = true;

    void SetCel(int cel) { mCel = cel; }
    int GetCel() const { return mCel; }
    void SetCost(int cost) { mCost = float(cost); }
    // A cost near INT_MAX rounds up to 2^31, which no int holds: the conversion back is
    // clamped to the int range, and every cost inside it is truncated as it is.
    int GetCost() const {
        if (mCost >= INT_RANGE_END) return INT_MAX;
        if (mCost < -INT_RANGE_END) return INT_MIN;
        return int(mCost);
    }
    void SetPassable(bool passable) { mPassable = passable; }
    bool IsPassable() const { return mPassable; }
};

}  // namespace Quillmoor
