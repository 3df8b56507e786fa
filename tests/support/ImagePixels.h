// ImagePixels.h - filling a MemoryImage with one colour and reading its pixels back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/graphics/MemoryImage.h"

namespace testsupport {

inline void Fill(Orvo::MemoryImage& image, int width, int height, uint32_t pixel) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), pixel);
    image.SetBits(pixels.data(), width, height);
}

inline uint32_t At(Orvo::MemoryImage& image, int x, int y) {
    return image.GetBits()[size_t(y) * size_t(image.mWidth) + size_t(x)];
}

inline std::vector<uint32_t> Pixels(Orvo::MemoryImage& image) {
    return std::vector<uint32_t>(image.GetBits(), image.GetBits() + size_t(image.mWidth) * size_t(image.mHeight));
}

}  // namespace testsupport
