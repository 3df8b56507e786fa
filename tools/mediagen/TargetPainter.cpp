// TargetPainter.cpp - the bullseye: discs from the outside in, each one laid over the
// last, with a soft dark halo so it stands out on light ground too.
#include "tools/mediagen/TargetPainter.h"

#include "tools/mediagen/ShapeCoverage.h"
#include "tools/mediagen/TilesetLayout.h"

namespace MediaGen {

namespace {

struct Disc {
    float mRadius;
    Rgba mColour;
};

}  // namespace

PixelCanvas TargetPainter::Paint() const {
    const Rgba red = FromBytes(214, 36, 36);
    const Rgba white = FromBytes(250, 246, 240);
    const Disc discs[] = {
        {15.0f, FromBytes(0, 0, 0, 0.4f)}, {14.0f, white}, {12.4f, red}, {9.6f, white},
        {7.2f, red},                       {4.2f, white},  {2.4f, red},
    };
    PixelCanvas canvas(TILE_SIZE, TILE_SIZE);
    const float centre = TILE_SIZE / 2.0f;
    for (const Disc& disc : discs) {
        const ShapeTest inside = Ellipse(centre, centre, disc.mRadius, disc.mRadius);
        for (int y = 0; y < TILE_SIZE; ++y) {
            for (int x = 0; x < TILE_SIZE; ++x) {
                const float covered = Coverage(x, y, inside);
                if (covered > 0.0f) canvas.Blend(x, y, disc.mColour, covered);
            }
        }
    }
    return canvas;
}

}  // namespace MediaGen
