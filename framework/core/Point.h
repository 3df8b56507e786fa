// Point.h - an integer point, the vertex type of filled polygons.
#pragma once

namespace Orvo {

class Point {
public:
    int mX = 0;
    int mY = 0;

    Point() = default;
    Point(int x, int y) : mX(x), mY(y) {}

    Point operator+(const Point& other) const { return Point(mX + other.mX, mY + other.mY); }
    bool operator==(const Point& other) const { return mX == other.mX && mY == other.mY; }
};

}  // namespace Orvo
