// TileNoise.h - fixed-seed noise for the procedural art: a hash of integer positions
// and a smooth value noise that wraps with a period, so a painted tile repeats seamlessly.
#pragma once

#include <cstdint>

namespace MediaGen {

class TileNoise {
public:
    explicit TileNoise(uint32_t seed) : mSeed(seed) {}

    // A well-mixed 32-bit value for (x, y); the same inputs always give the same value.
    uint32_t Hash(int x, int y) const;
    // Hash scaled into 0..1 (1 excluded).
    float Unit(int x, int y) const;
    // Smooth noise 0..1 at pixel (x, y): random values on a lattice of cellSize pixels,
    // blended with a smoothstep; the lattice wraps every period pixels (a multiple of
    // cellSize), so the pattern of a 32-pixel tile meets itself at the edges.
    float Smooth(int x, int y, int cellSize, int period) const;

private:
    uint32_t mSeed;
};

}  // namespace MediaGen
