// TilesetPainter.cpp - the ground textures (grass, stone wall, mud, shallow water,
// flagstones) and the walker sprite, all from fixed-seed noise and simple shapes.
#include "tools/mediagen/TilesetPainter.h"

#include <cmath>
#include <functional>

#include "tools/mediagen/ShapeCoverage.h"
#include "tools/mediagen/TileNoise.h"
#include "tools/mediagen/TilesetLayout.h"

namespace MediaGen {

namespace {

// Used by Water so that the ripple phase runs through whole sine periods across one tile.
constexpr float TWO_PI = 6.28318530718f;

// Maps any int, negatives included, into 0..TILE_SIZE - 1; the added TILE_SIZE turns a negative
// remainder positive, so -1 gives ((-1 % 32) + 32) % 32 = 31. AddGrassBlades relies on this when a
// blade climbs above row 0.
int WrapTile(int value) { return ((value % TILE_SIZE) + TILE_SIZE) % TILE_SIZE; }

// Fills one cel from a colour function of the cel's own coordinates.
void FillCel(PixelCanvas& canvas, int cel, const std::function<Rgba(int, int)>& colourAt) {
    // Cel origin from the grid: cel 5 (flagstones) sits at column 5 % 2 = 1, row 5 / 2 = 2, so its
    // top-left pixel is (32, 64).
    const int left = CelColumn(cel) * TILE_SIZE;
    const int top = CelRow(cel) * TILE_SIZE;
    for (int y = 0; y < TILE_SIZE; ++y) {
        // colourAt gets cel-local coordinates 0..31, so the colour functions never see the cel's
        // place in the sheet and their noise, wrapped at TILE_SIZE, lines up with the tile edges.
        for (int x = 0; x < TILE_SIZE; ++x) canvas.Set(left + x, top + y, colourAt(x, y));
    }
}

// Lays a colour over a shape inside one cel.
void DrawShape(PixelCanvas& canvas, int left, int top, const ShapeTest& shape, const Rgba& colour) {
    for (int y = 0; y < TILE_SIZE; ++y) {
        for (int x = 0; x < TILE_SIZE; ++x) {
            // Pixels the shape does not touch are skipped and keep what is under them; partly
            // covered pixels blend with the covered fraction as weight, which softens the edges.
            const float covered = Coverage(x, y, shape);
            if (covered > 0.0f) canvas.Blend(left + x, top + y, colour, covered);
        }
    }
}

// Bricks or slabs in rows, every other row shifted by half a block: the block a pixel
// belongs to and where inside it the pixel lies.
struct Masonry {
    int mColumn;  // block index along the row
    // Block row, not wrapped: 0..TILE_SIZE / blockHeight - 1 for a y inside the cel.
    int mRow;
    // Pixel offset inside the block; the painters treat the last column and row of a block as
    // mortar or joint.
    int mInnerX;
    int mInnerY;
};

// Odd rows shift right by half a block before wrapping. With 16 x 8 bricks, pixel (0, 8) is row 1,
// shifted x 8: column 0, inner x 8. Pixel (24, 8) shifts to 32 and wraps to column 0, inner x 0,
// so the brick cut by the right edge goes on in the next tile. blockWidth must divide TILE_SIZE
// and y must lie inside the cel.
Masonry LayBlocks(int x, int y, int blockWidth, int blockHeight) {
    const int row = y / blockHeight;
    const int shifted = x + (row % 2) * (blockWidth / 2);
    return Masonry{WrapTile(shifted) / blockWidth, row, WrapTile(shifted) % blockWidth, y % blockHeight};
}

}  // namespace

// The detail passes run after their fills because they draw over the filled pixels. The walker cel
// gets no fill, so the walker is painted onto the canvas's starting pixels.
PixelCanvas TilesetPainter::Paint() const {
    PixelCanvas canvas(TILESET_COLUMNS * TILE_SIZE, TILESET_ROWS * TILE_SIZE);
    FillCel(canvas, CEL_GRASS, Grass);
    AddGrassBlades(canvas, CelColumn(CEL_GRASS) * TILE_SIZE, CelRow(CEL_GRASS) * TILE_SIZE);
    FillCel(canvas, CEL_WALL, Wall);
    FillCel(canvas, CEL_MUD, Mud);
    AddPebbles(canvas, CelColumn(CEL_MUD) * TILE_SIZE, CelRow(CEL_MUD) * TILE_SIZE);
    FillCel(canvas, CEL_WATER, Water);
    FillCel(canvas, CEL_FLOOR, Floor);
    PaintWalker(canvas, CelColumn(CEL_WALKER) * TILE_SIZE, CelRow(CEL_WALKER) * TILE_SIZE);
    return canvas;
}

// Two octaves of wrapped noise, on 8- and 4-pixel lattices, set the tone; their weights sum to 1,
// so tone stays in 0..1. Per-pixel grain then scales brightness from 0.94 up to just under 1.06.
Rgba TilesetPainter::Grass(int x, int y) {
    const TileNoise broad(11), fine(12), grain(13);
    const float tone = 0.55f * broad.Smooth(x, y, 8, TILE_SIZE) + 0.45f * fine.Smooth(x, y, 4, TILE_SIZE);
    const Rgba base = Mix(FromBytes(60, 114, 48), FromBytes(104, 162, 72), tone);
    return Shade(base, 0.94f + 0.12f * grain.Unit(x, y));
}

void TilesetPainter::AddGrassBlades(PixelCanvas& canvas, int left, int top) {
    const TileNoise blades(14);
    const Rgba light = FromBytes(136, 192, 92);
    const Rgba dark = FromBytes(42, 90, 36);
    // Each blade's position hash is taken mod TILE_SIZE, so every blade starts inside the cel;
    // blade and axis index pick independent hashes.
    for (int blade = 0; blade < 30; ++blade) {
        const int x = int(blades.Hash(blade, 0) % TILE_SIZE);
        const int y = int(blades.Hash(blade, 1) % TILE_SIZE);
        const int length = 2 + int(blades.Hash(blade, 2) % 2);
        for (int step = 0; step < length; ++step) {
            // Blades grow 2 or 3 pixels upward, and a blade starting near row 0 wraps to the
            // bottom rows, so when tiles stack it carries on in the tile above. Even blades are
            // dark, odd ones light.
            canvas.Blend(left + x, top + WrapTile(y - step), blade % 2 ? light : dark, 0.8f);
        }
    }
    // A few small flowers: a yellow heart with pale petals around it.
    for (int flower = 0; flower < 2; ++flower) {
        // 3 + hash % 26 puts the centre in 3..28, so the petals one pixel out (2..29) stay inside
        // the cel without wrapping.
        const int x = 3 + int(blades.Hash(flower, 7) % (TILE_SIZE - 6));
        const int y = 3 + int(blades.Hash(flower, 8) % (TILE_SIZE - 6));
        const Rgba petal = FromBytes(240, 236, 222);
        canvas.Set(left + x - 1, top + y, petal);
        canvas.Set(left + x + 1, top + y, petal);
        canvas.Set(left + x, top + y - 1, petal);
        canvas.Set(left + x, top + y + 1, petal);
        canvas.Set(left + x, top + y, FromBytes(246, 206, 70));
    }
}

Rgba TilesetPainter::Wall(int x, int y) {
    const TileNoise stones(21), grain(22);
    const Masonry brick = LayBlocks(x, y, 16, 8);
    // Mortar is the last column and row of each 16 x 8 brick, 2 bricks across and 4 rows per tile;
    // it gets only grain, no brick tone.
    if (brick.mInnerX == 15 || brick.mInnerY == 7) return Shade(FromBytes(58, 54, 58), 0.9f + 0.2f * grain.Unit(x, y));
    // Shade and tone are hashed from the brick's indices, not the pixel, so each brick is evenly
    // coloured; the +9 column offset draws a second value unrelated to the shade.
    const float shade = 0.84f + 0.24f * stones.Unit(brick.mColumn, brick.mRow);
    Rgba tone = Mix(FromBytes(128, 126, 124), FromBytes(142, 128, 112), stones.Unit(brick.mColumn + 9, brick.mRow));
    // Light from the top left: bright upper and left edges, dark lower and right ones.
    if (brick.mInnerY == 0 || brick.mInnerX == 0) tone = Shade(tone, 1.22f);
    // Offsets 6 and 14 are the last brick pixels before the mortar. A pixel at inner (0, 6) gets
    // both steps: 1.22 then 0.74.
    if (brick.mInnerY == 6 || brick.mInnerX == 14) tone = Shade(tone, 0.74f);
    return Shade(tone, shade * (0.92f + 0.16f * grain.Unit(x, y)));
}

Rgba TilesetPainter::Mud(int x, int y) {
    const TileNoise broad(31), fine(32), grain(33);
    const float wetness = 0.6f * broad.Smooth(x, y, 8, TILE_SIZE) + 0.4f * fine.Smooth(x, y, 4, TILE_SIZE);
    Rgba tone = Mix(FromBytes(84, 58, 36), FromBytes(138, 100, 62), wetness);
    // The lowest parts hold puddles: greyer, with the odd glint.
    if (wetness < 0.32f) {
        tone = Mix(tone, FromBytes(92, 84, 74), 0.65f);
        if (grain.Unit(x, y) > 0.93f) return FromBytes(176, 160, 132);
    }
    // Sampling grain at x + 40 keeps this brightness jitter from matching the glint test made at
    // (x, y).
    return Shade(tone, 0.93f + 0.14f * grain.Unit(x + 40, y));
}

void TilesetPainter::AddPebbles(PixelCanvas& canvas, int left, int top) {
    const TileNoise pebbles(34);
    for (int pebble = 0; pebble < 5; ++pebble) {
        // Mod TILE_SIZE - 2 keeps x and y in 0..29, so each 2 x 2 pebble, pale on top and dark
        // below, stays inside the cel.
        const int x = int(pebbles.Hash(pebble, 0) % (TILE_SIZE - 2));
        const int y = int(pebbles.Hash(pebble, 1) % (TILE_SIZE - 2));
        canvas.Set(left + x, top + y, FromBytes(164, 154, 140));
        canvas.Set(left + x + 1, top + y, FromBytes(140, 130, 118));
        canvas.Set(left + x, top + y + 1, FromBytes(62, 44, 28));
        canvas.Set(left + x + 1, top + y + 1, FromBytes(62, 44, 28));
    }
}

Rgba TilesetPainter::Water(int x, int y) {
    const TileNoise depth(41), swirl(42), grain(43);
    const Rgba tone = Mix(FromBytes(42, 100, 156), FromBytes(78, 152, 188), depth.Smooth(x, y, 8, TILE_SIZE));
    // Ripples: a slanted wave with whole periods across the tile, bent by noise.
    const float phase = TWO_PI * float(x + 3 * y) / float(TILE_SIZE) + 3.0f * swirl.Smooth(x, y, 8, TILE_SIZE);
    const float wave = std::sin(phase);
    Rgba colour = Shade(tone, 0.96f + 0.08f * grain.Unit(x, y));
    // Crests above 0.8 fade towards a pale highlight, weight rising to 0.8 at wave 1; wave 0.9
    // gives (0.1 / 0.2) * 0.8 = 0.4. Troughs below -0.9 are darkened.
    if (wave > 0.8f) colour = Mix(colour, FromBytes(176, 218, 236), (wave - 0.8f) / 0.2f * 0.8f);
    if (wave < -0.9f) colour = Shade(colour, 0.9f);
    return colour;
}

Rgba TilesetPainter::Floor(int x, int y) {
    const TileNoise slabs(51), grain(52);
    // 16 x 16 slabs: two per row and two rows per tile, odd rows offset half a slab; the last
    // column and row of each slab is the joint.
    const Masonry slab = LayBlocks(x, y, 16, 16);
    if (slab.mInnerX == 15 || slab.mInnerY == 15) return Shade(FromBytes(112, 98, 78), 0.92f + 0.16f * grain.Unit(x, y));
    // The +5 column offset takes the slab colour from a different hash than the brightness on the
    // next line.
    Rgba tone = Mix(FromBytes(190, 172, 136), FromBytes(172, 164, 150), slabs.Unit(slab.mColumn + 5, slab.mRow));
    tone = Shade(tone, 0.9f + 0.16f * slabs.Unit(slab.mColumn, slab.mRow));
    if (slab.mInnerY == 0 || slab.mInnerX == 0) tone = Shade(tone, 1.1f);
    if (slab.mInnerY == 14 || slab.mInnerX == 14) tone = Shade(tone, 0.84f);
    return Shade(tone, 0.95f + 0.1f * grain.Unit(x, y));
}

// Each shape blends over the ones before it, so the order matters: every outline is a slightly
// larger shape drawn first, and the part drawn inside it leaves only a ring of outline showing.
void TilesetPainter::PaintWalker(PixelCanvas& canvas, int left, int top) {
    const Rgba outline = FromBytes(36, 22, 22);
    const Rgba tunic = FromBytes(200, 50, 40);
    const Rgba skin = FromBytes(246, 206, 166);
    // Back to front: shadow, feet, arms, body, belt, head, hair, eyes.
    DrawShape(canvas, left, top, Ellipse(16.0f, 28.6f, 9.5f, 2.8f), FromBytes(0, 0, 0, 0.38f));
    DrawShape(canvas, left, top, Ellipse(12.5f, 27.2f, 2.8f, 2.0f), outline);
    DrawShape(canvas, left, top, Ellipse(19.5f, 27.2f, 2.8f, 2.0f), outline);
    // The two arms: each gets an outline, a darker sleeve and a hand at its lower end.
    for (const float side : {8.6f, 23.4f}) {
        DrawShape(canvas, left, top, Ellipse(side, 20.0f, 2.9f, 4.2f), outline);
        DrawShape(canvas, left, top, Ellipse(side, 19.6f, 1.8f, 3.0f), Shade(tunic, 0.8f));
        DrawShape(canvas, left, top, Ellipse(side, 23.2f, 1.6f, 1.4f), skin);
    }
    const ShapeTest body = Ellipse(16.0f, 20.5f, 6.8f, 6.3f);
    DrawShape(canvas, left, top, Ellipse(16.0f, 20.5f, 8.0f, 7.5f), outline);
    DrawShape(canvas, left, top, body, tunic);
    // Both limits the highlight, and the belt below, to the body's area so neither spills over the
    // outline.
    DrawShape(canvas, left, top, Both(body, Ellipse(13.5f, 18.0f, 3.2f, 2.6f)), FromBytes(236, 108, 86, 0.7f));
    DrawShape(canvas, left, top, Both(body, [](float, float y) { return y >= 22.0f && y < 24.0f; }),
              FromBytes(226, 186, 64));
    const ShapeTest head = Ellipse(16.0f, 10.5f, 5.8f, 5.8f);
    DrawShape(canvas, left, top, Ellipse(16.0f, 10.5f, 7.0f, 7.0f), outline);
    DrawShape(canvas, left, top, head, skin);
    // The hair is cut to the head's shape, so only its upper part shows.
    DrawShape(canvas, left, top, Both(head, Ellipse(16.0f, 7.2f, 6.6f, 4.0f)), FromBytes(112, 66, 34));
    DrawShape(canvas, left, top, Ellipse(13.6f, 11.6f, 0.9f, 1.3f), outline);
    DrawShape(canvas, left, top, Ellipse(18.4f, 11.6f, 0.9f, 1.3f), outline);
}

}  // namespace MediaGen
