// LineWalk.h - the Bresenham walk of a one-pixel line between double end points, shared
// by the memory image's lines and the lines written straight into a surface.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

namespace Orvo {

namespace linewalk {

template <bool XMajor, typename Plot>
inline void Put(const Plot& plot, int a, int b) {
    if constexpr (XMajor) {
        plot(a, b);
    } else {
        plot(b, a);
    }
}

// One walk along the major axis a, stepping the minor axis b; the end points are
// (a1, b1) and (a2, b2) and the line's box is given on both axes. XMajor tells whether a
// is x, so plot always receives (x, y). correctStart takes the fraction of the start
// position into the error term.
template <bool XMajor, typename Plot>
void WalkMajorAxis(double a1, double b1, double a2, double b2, double minA, double maxA, double minB, double maxB,
                   bool correctStart, const Plot& plot) {
    double da = a2 - a1;
    double db = b2 - b1;
    if (da < 0) {
        std::swap(a1, a2);
        std::swap(b1, b2);
        da = -da;
        db = -db;
    }
    int bStep = 1;
    if (db < 0) {
        db = -db;
        bStep = -1;
    }
    Put<XMajor>(plot, int(a1), int(b1));
    int a = int(a1 + 1.0);
    int b = int(b1);
    int e = int(2.0 * db - da);
    const int incDiagonal = int((db - da) * 2.0);
    const int incStraight = int(2.0 * db);
    if (correctStart) e = int(incStraight * (b1 - int(b1)) + e);
    while (double(a) <= a2) {
        if (e > 0) {
            e += incDiagonal;
            b += bStep;
            if (a < minA || b < minB || a > maxA || b > maxB) break;
        } else {
            e += incStraight;
        }
        Put<XMajor>(plot, a, b);
        ++a;
    }
}

}  // namespace linewalk

// The Bresenham walk on double end points, along x when the line is wider than high
// (a tie walks along y); plot(x, y) writes one pixel. The walk never leaves the box of
// the two end points.
template <typename Plot>
void WalkLine(double x1, double y1, double x2, double y2, bool correctStart, Plot plot) {
    const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (std::fabs(x2 - x1) > std::fabs(y2 - y1)) {
        linewalk::WalkMajorAxis<true>(x1, y1, x2, y2, minX, maxX, minY, maxY, correctStart, plot);
    } else {
        linewalk::WalkMajorAxis<false>(y1, x1, y2, x2, minY, maxY, minX, maxX, correctStart, plot);
    }
}

}  // namespace Orvo
