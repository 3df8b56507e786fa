// RandomDest.h - random destination rows for the row-kernel tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace testsupport {

// A destination: opaque, or (unless opaqueOnly) about one pixel in eight translucent or
// clear.
inline std::vector<uint32_t> RandomDest(std::mt19937& random, size_t count, bool opaqueOnly) {
    std::vector<uint32_t> pixels(count);
    for (uint32_t& p : pixels) {
        const uint32_t alpha = opaqueOnly || random() % 8 != 0 ? 0xFFu : random() % 256;
        p = alpha << 24 | (random() & 0xFFFFFF);
    }
    return pixels;
}

}  // namespace testsupport
