// TileNoise.cpp - integer hashing and wrapped value noise for the media painters.
#include "tools/mediagen/TileNoise.h"

namespace MediaGen {

namespace {

int Wrap(int value, int period) {
    const int rest = value % period;
    return rest < 0 ? rest + period : rest;
}

float SmoothStep(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

uint32_t TileNoise::Hash(int x, int y) const {
    // Integer mixing only, so the art comes out bit for bit the same on every build.
    uint32_t h = mSeed ^ (uint32_t(x) * 0x9E3779B1u) ^ (uint32_t(y) * 0x85EBCA77u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float TileNoise::Unit(int x, int y) const { return float(Hash(x, y) >> 8) / float(1u << 24); }

float TileNoise::Smooth(int x, int y, int cellSize, int period) const {
    const int cells = period / cellSize;
    const int cellX = Wrap(x, period) / cellSize;
    const int cellY = Wrap(y, period) / cellSize;
    const float fracX = SmoothStep(float(Wrap(x, period) % cellSize) / float(cellSize));
    const float fracY = SmoothStep(float(Wrap(y, period) % cellSize) / float(cellSize));
    const int nextX = (cellX + 1) % cells;
    const int nextY = (cellY + 1) % cells;
    const float top = Unit(cellX, cellY) + (Unit(nextX, cellY) - Unit(cellX, cellY)) * fracX;
    const float bottom = Unit(cellX, nextY) + (Unit(nextX, nextY) - Unit(cellX, nextY)) * fracX;
    return top + (bottom - top) * fracY;
}

}  // namespace MediaGen
