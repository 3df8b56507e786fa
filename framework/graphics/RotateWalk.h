// RotateWalk.h - the walk of a rotated blit: each destination row of the rotated box mapped
// back into the source in 16.16 steps and cut to the pixels whose 2 x 2 neighbourhood lies
// inside the source. Shared by the memory image's rotated blit and the one written straight
// into a surface; each keeps its own sampling and blending per pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/core/Rect.h"

namespace Orvo {

namespace rotatewalk {

// Positions are held in 64 bits: a start far outside the source, or a source of 32768
// pixels or more, cannot wrap.
inline int64_t ToFixed(double value) {
    constexpr double LIMIT = double(int64_t(1) << 46);
    if (std::isnan(value)) return int64_t(1) << 46;  // no sample lies there
    return int64_t(std::clamp(value * 65536.0, -LIMIT, LIMIT));
}

// Cuts [first, last] for one axis so that each position and its right (or lower) neighbour
// lie inside a source `size` pixels long; false drops the row. A falling position may run
// down to `fallingEnd` (0x7FFF across, 0 down).
inline bool ClipAxis(int64_t pos, int64_t step, int size, int64_t fallingEnd, int64_t& first, int64_t& last) {
    const int64_t span = int64_t(size) << 16;
    if (step < 0) {
        if (pos < 0) return false;
        first = std::max(first, (span - 0x27FFF - pos) / step);
        last = std::min(last, (fallingEnd - pos) / step);
    } else if (step > 0) {
        if ((pos >> 16) >= size - 1) return false;
        first = std::max(first, (0x10000 - pos) / step);
        last = std::min(last, (span - 0x17FFF - pos) / step);
    } else if (pos < 0 || pos >= (int64_t(size - 1) << 16)) {
        return false;
    }
    return true;
}

}  // namespace rotatewalk

// One row's run of destination pixels: x .. x + count - 1 on row y, the first of them
// sampling the source at (u, v) in 16.16.
struct RotatedSpan {
    int y;
    int x;
    int64_t count;
    int64_t u, v;
};

class RotateWalk {
public:
    // box: the clipped destination box of the rotated source (GetRotatedCorners); (x, y)
    // and the centre as the blit was given them; width x height: the source rectangle.
    RotateWalk(const DoubleRect& box, float x, float y, float centreX, float centreY, double angle, int width,
               int height)
        : mBox(box), mX(x), mY(y), mCentreX(centreX), mCentreY(centreY), mCos(std::cos(angle)),
          mSin(std::sin(angle)), mDu(int64_t(mCos * 65536.0)), mDv(int64_t(mSin * 65536.0)), mWidth(width),
          mHeight(height) {}

    // The source steps from one destination pixel to the next along a row.
    int64_t Du() const { return mDu; }
    int64_t Dv() const { return mDv; }

    // Calls span(const RotatedSpan&) for each row that has pixels to draw, top to bottom.
    template <typename Span>
    void ForEachSpan(const Span& span) const {
        const int boxX = int(mBox.mX);
        const int boxY = int(mBox.mY);
        const int64_t lastInBox = int64_t(mBox.mWidth - 1.0);
        for (int i = 0; double(i) < mBox.mHeight; ++i) {
            const int row = boxY + i;
            const float fx = float(boxX) - mCentreX - mX;
            const float fy = float(row) - mCentreY - mY;
            const int64_t u = rotatewalk::ToFixed(fx * mCos - fy * mSin + mCentreX);
            const int64_t v = rotatewalk::ToFixed(fy * mCos + fx * mSin + mCentreY);
            int64_t first = 0, last = lastInBox;
            if (!Narrow(u, v, first, last)) continue;
            span(RotatedSpan{row, int(boxX + first), last - first + 1, u + first * mDu, v + first * mDv});
        }
    }

private:
    bool Narrow(int64_t u, int64_t v, int64_t& first, int64_t& last) const {
        if (!rotatewalk::ClipAxis(u, mDu, mWidth, 0x7FFF, first, last)) return false;
        if (!rotatewalk::ClipAxis(v, mDv, mHeight, 0, first, last)) return false;
        // The margins above settle the span; this only makes sure no position at its ends
        // can fetch outside the source, whatever the rounding of the divisions.
        const auto inside = [&](int64_t k) {
            const int64_t pu = u + k * mDu, pv = v + k * mDv;
            return pu >= 0 && pv >= 0 && (pu >> 16) <= mWidth - 2 && (pv >> 16) <= mHeight - 2;
        };
        while (first <= last && !inside(first)) ++first;
        while (last >= first && !inside(last)) --last;
        return first <= last;
    }

    DoubleRect mBox;
    float mX, mY, mCentreX, mCentreY;
    double mCos, mSin;
    int64_t mDu, mDv;
    int mWidth, mHeight;
};

}  // namespace Orvo
