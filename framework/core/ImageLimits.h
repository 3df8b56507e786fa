// ImageLimits.h - the one bound on image memory: what the file readers, the memory images
// and every scratch buffer of the drawing code may hold for one image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orvo {

// The largest pixel count of one image (width x height).
constexpr size_t MAX_IMAGE_PIXELS = size_t(1) << 26;
// All a reader may allocate for one image, decoder work space included, and the most
// any one scratch buffer may take: the bytes of the largest image.
constexpr size_t MAX_IMAGE_BYTES = MAX_IMAGE_PIXELS * sizeof(uint32_t);

}  // namespace Orvo
