// LevelFixture.h - levels built in code from rows of characters, for the path finder
// and board tests: '#' a wall, '.' open ground of cost 0, a digit that cost, 'F' cost 15,
// 'T' cost 30, 'H' cost 45.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/Level.h"

namespace gametest {

inline int CostOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c == 'F') return 15;
    if (c == 'T') return 30;
    if (c == 'H') return 45;
    return 0;
}

inline std::unique_ptr<Quillmoor::Level> MakeLevel(const std::vector<std::string>& rows, int tileSize = 32) {
    auto level = std::make_unique<Quillmoor::Level>();
    const int height = int(rows.size());
    const int width = int(rows[0].size());
    level->SetWidth(width);
    level->SetHeight(height);
    level->SetTileWidth(tileSize);
    level->SetTileHeight(tileSize);
    level->AllocateGrid();
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            auto tile = std::make_unique<Quillmoor::Tile>();
            const char c = rows[size_t(y)][size_t(x)];
            tile->SetPassable(c != '#');
            tile->SetCost(CostOf(c));
            tile->SetCel(c == '#' ? 0 : 1);
            (*level->GetTiles())[size_t(x)][size_t(y)] = std::move(tile);
        }
    }
    return level;
}

}  // namespace gametest
