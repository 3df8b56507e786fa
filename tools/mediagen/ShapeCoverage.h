// ShapeCoverage.h - how much of a pixel a shape covers, by 4 x 4 point samples, so the
// small sprites get smooth edges without any library.
#pragma once

#include <functional>

namespace MediaGen {

// A shape as a point test in pixel coordinates (pixel (x, y) spans x..x+1, y..y+1).
using ShapeTest = std::function<bool(float x, float y)>;

// The share 0..1 of pixel (x, y) inside the shape.
float Coverage(int x, int y, const ShapeTest& inside);

// The inside of an axis-aligned ellipse.
ShapeTest Ellipse(float centreX, float centreY, float radiusX, float radiusY);

// The inside of both shapes.
ShapeTest Both(ShapeTest first, ShapeTest second);

}  // namespace MediaGen
