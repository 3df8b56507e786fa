// TilesetPainter.h - paints the game's tile set: five kinds of ground that repeat
// seamlessly from tile to tile, and the walker on a clear background.
#pragma once

#include "tools/mediagen/PixelCanvas.h"

namespace MediaGen {

class TilesetPainter {
public:
    // The whole sheet: TILESET_COLUMNS x TILESET_ROWS cels of TILE_SIZE pixels.
    PixelCanvas Paint() const;

private:
    static Rgba Grass(int x, int y);
    static Rgba Wall(int x, int y);
    static Rgba Mud(int x, int y);
    static Rgba Water(int x, int y);
    static Rgba Floor(int x, int y);
    static void AddGrassBlades(PixelCanvas& canvas, int left, int top);
    static void AddPebbles(PixelCanvas& canvas, int left, int top);
    static void PaintWalker(PixelCanvas& canvas, int left, int top);
};

}  // namespace MediaGen
