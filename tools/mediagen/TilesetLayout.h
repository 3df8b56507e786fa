// TilesetLayout.h - the tile set's grid and what each of its cels shows; the level's
// blocks and the painters agree on these numbers.
#pragma once

namespace MediaGen {

constexpr int TILE_SIZE = 32;        // pixels per tile side, in the map and in the tile set
constexpr int TILESET_COLUMNS = 2;   // cel n sits at column n % 2, row n / 2
constexpr int TILESET_ROWS = 3;

enum TilesetCel : int {
    CEL_GRASS = 0,   // open ground
    CEL_WALL = 1,    // stone wall, never entered
    CEL_MUD = 2,     // costly ground
    CEL_WALKER = 3,  // the walker, drawn over the map; no map tile shows it
    CEL_WATER = 4,   // shallow water, costlier still
    CEL_FLOOR = 5,   // flagstones of rooms and corridors, open ground
};

constexpr int CelColumn(int cel) { return cel % TILESET_COLUMNS; }
constexpr int CelRow(int cel) { return cel / TILESET_COLUMNS; }

}  // namespace MediaGen
