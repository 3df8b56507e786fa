// ShapeCoverage.cpp - supersampled coverage and the few shapes the sprites are made of.
#include "tools/mediagen/ShapeCoverage.h"

#include <utility>

namespace MediaGen {

namespace {

constexpr int SAMPLES = 4;  // per axis

}  // namespace

// Sixteen sample points sit at offsets 0.125, 0.375, 0.625 and 0.875 in each axis; 6 hits give a
// coverage of 0.375.
float Coverage(int x, int y, const ShapeTest& inside) {
    int hits = 0;
    for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
            const float px = float(x) + (float(sx) + 0.5f) / float(SAMPLES);
            const float py = float(y) + (float(sy) + 0.5f) / float(SAMPLES);
            if (inside(px, py)) ++hits;
        }
    }
    return float(hits) / float(SAMPLES * SAMPLES);
}

ShapeTest Ellipse(float centreX, float centreY, float radiusX, float radiusY) {
    return [=](float x, float y) {
        // The point is scaled to the unit circle; points on the edge, at a distance of exactly 1,
        // count as inside.
        const float dx = (x - centreX) / radiusX;
        const float dy = (y - centreY) / radiusY;
        return dx * dx + dy * dy <= 1.0f;
    };
}

// The two tests are moved into the closure, and the second runs only when the first passes.
ShapeTest Both(ShapeTest first, ShapeTest second) {
    return [first = std::move(first), second = std::move(second)](float x, float y) { return first(x, y) && second(x, y); };
}

}  // namespace MediaGen
