// MemoryImageSource.h - read access to a source image's pixels for the transformed blits:
// 32-bit pixels, or palette indices through their colour table, so that a palettized
// source is never expanded just to be drawn.
#pragma once

#include <algorithm>
#include <cstdint>

#include "framework/core/Color.h"
#include "framework/core/Rect.h"

namespace Orvo {

// Pixels of 32-bit ARGB, rows `stride` apart, offsets counted from `origin`.
struct BitsSource {
    const uint32_t* origin;
    int64_t stride;
    uint32_t At(int64_t offset) const { return origin[offset]; }
};

// One byte per pixel indexing a 256-entry colour table.
struct PaletteSource {
    const uint8_t* origin;
    const uint32_t* colors;
    int64_t stride;
    uint32_t At(int64_t offset) const { return colors[origin[offset]]; }
};

// A tint whose channels lie outside 0..255 would index past the saturate table; the
// blits take each channel clamped into range.
inline Color ClampedColor(const Color& color) {
    return Color(std::clamp(color.mRed, 0, 255), std::clamp(color.mGreen, 0, 255),
                 std::clamp(color.mBlue, 0, 255), std::clamp(color.mAlpha, 0, 255));
}

// True when the rectangle lies wholly inside an image of the given size and is not empty.
inline bool SourceRectInside(const Rect& src, int width, int height) {
    return src.mWidth > 0 && src.mHeight > 0 && src.mX >= 0 && src.mY >= 0 &&
           int64_t(src.mX) + src.mWidth <= width && int64_t(src.mY) + src.mHeight <= height;
}

}  // namespace Orvo
