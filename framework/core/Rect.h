// Rect.h - the integer rectangle every drawing call clips with, and its double form.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/Win32Types.h"

namespace Orvo {

// Covers the pixels mX <= x < mX + mWidth, mY <= y < mY + mHeight; empty when the width
// or height is below 1. Edges are computed in 64 bits so extreme sizes cannot overflow.
class Rect {
public:
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;

    Rect() = default;
    Rect(int x, int y, int width, int height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    bool Intersects(const Rect& other) const {
        return int64_t(mX) < int64_t(other.mX) + other.mWidth && int64_t(mY) < int64_t(other.mY) + other.mHeight &&
               int64_t(other.mX) < int64_t(mX) + mWidth && int64_t(other.mY) < int64_t(mY) + mHeight;
    }

    // Touching rectangles give a zero width or height at the shared edge; rectangles
    // apart give (0, 0, 0, 0).
    Rect Intersection(const Rect& other) const {
        const int64_t left = std::max<int64_t>(mX, other.mX);
        const int64_t top = std::max<int64_t>(mY, other.mY);
        const int64_t right = std::min<int64_t>(int64_t(mX) + mWidth, int64_t(other.mX) + other.mWidth);
        const int64_t bottom = std::min<int64_t>(int64_t(mY) + mHeight, int64_t(other.mY) + other.mHeight);
        if (right - left < 0 || bottom - top < 0) return Rect();
        return Rect(int(left), int(top), int(right - left), int(bottom - top));
    }

    Rect Union(const Rect& other) const {
        const int64_t left = std::min<int64_t>(mX, other.mX);
        const int64_t top = std::min<int64_t>(mY, other.mY);
        const int64_t right = std::max<int64_t>(int64_t(mX) + mWidth, int64_t(other.mX) + other.mWidth);
        const int64_t bottom = std::max<int64_t>(int64_t(mY) + mHeight, int64_t(other.mY) + other.mHeight);
        return Rect(int(left), int(top), int(right - left), int(bottom - top));
    }

    bool Contains(int x, int y) const {
        return x >= mX && y >= mY && int64_t(x) < int64_t(mX) + mWidth && int64_t(y) < int64_t(mY) + mHeight;
    }

    Rect& Offset(int dx, int dy) {
        mX += dx;
        mY += dy;
        return *this;
    }

    bool operator==(const Rect& other) const {
        return mX == other.mX && mY == other.mY && mWidth == other.mWidth && mHeight == other.mHeight;
    }
    bool operator!=(const Rect& other) const { return !(*this == other); }

    win32::RECT ToWinRect() const {
        return win32::RECT{mX, mY, mX + mWidth, mY + mHeight};
    }
};

// The bounds of rotated, stretched and matrix blits.
class DoubleRect {
public:
    double mX = 0;
    double mY = 0;
    double mWidth = 0;
    double mHeight = 0;

    DoubleRect() = default;
    DoubleRect(double x, double y, double width, double height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    DoubleRect Intersection(const DoubleRect& other) const {
        const double left = std::max(mX, other.mX);
        const double top = std::max(mY, other.mY);
        const double right = std::min(mX + mWidth, other.mX + other.mWidth);
        const double bottom = std::min(mY + mHeight, other.mY + other.mHeight);
        if (right - left < 0 || bottom - top < 0) return DoubleRect();
        return DoubleRect(left, top, right - left, bottom - top);
    }
};

}  // namespace Orvo
