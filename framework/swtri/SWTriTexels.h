// SWTriTexels.h - how the draw functions read a texture: the nearest texel and the
// bilinear sample, both bounded only by the texel count (no wrap, no clamp per axis).
#pragma once

#include <cstdint>

#include "framework/swtri/SWTri.h"

namespace Orvo::SWTriTexels {

// The texel at a flat index, or transparent black past either end of the texels.
inline uint32_t At(const SWTri_TextureInfo& texture, uint32_t index) {
    return index < uint32_t(texture.texelCount) ? texture.texels[index] : 0u;
}

// The texel whose cell holds (u, v): the integer parts taken as unsigned, so a coordinate
// just below 0 is column 65535.
inline uint32_t Nearest(const SWTri_TextureInfo& texture, int32_t u, int32_t v) {
    const uint32_t column = uint32_t(u) >> 16;
    const uint32_t row = uint32_t(v) >> 16;
    return At(texture, row * uint32_t(texture.width) + column);
}

// The 2 x 2 sample around the point half a texel up and left of (u, v). Each tap is
// weighed by its area and its alpha, so the result comes out premultiplied: alpha is the
// sum of the alpha weights (at most 254) and no colour channel exceeds it.
inline uint32_t Bilinear(const SWTri_TextureInfo& texture, int32_t u, int32_t v) {
    const int32_t su = int32_t(uint32_t(u) - 0x8000u);
    const int32_t sv = int32_t(uint32_t(v) - 0x8000u);
    const int32_t bu = SWTri_FixedFloor(su);
    const int32_t bv = SWTri_FixedFloor(sv);
    const uint32_t width = uint32_t(texture.width);
    // Column and row may be negative (arithmetic shift); the index wraps as unsigned.
    const uint32_t index = uint32_t(bv >> 16) * width + uint32_t(bu >> 16);
    const uint32_t t00 = At(texture, index);
    const uint32_t t10 = At(texture, index + 1);
    const uint32_t t01 = At(texture, index + width);
    const uint32_t t11 = At(texture, index + width + 1);

    const uint32_t fu = ((uint32_t(su) - uint32_t(bu)) & 0xFFFEu) + 1;
    const uint32_t fv = ((uint32_t(sv) - uint32_t(bv)) & 0xFFFEu) + 1;
    const uint32_t gu = 0x10000u - fu;
    const uint32_t gv = 0x10000u - fv;
    const uint32_t w00 = (((gu * gv) >> 16) * (t00 >> 24)) >> 16;
    const uint32_t w10 = (((fu * gv) >> 16) * (t10 >> 24)) >> 16;
    const uint32_t w01 = (((gu * fv) >> 16) * (t01 >> 24)) >> 16;
    const uint32_t w11 = (((fu * fv) >> 16) * (t11 >> 24)) >> 16;

    auto channel = [&](uint32_t mask) {
        return (((t00 & mask) * w00 + (t10 & mask) * w10 + (t01 & mask) * w01 + (t11 & mask) * w11) >> 8) & mask;
    };
    return ((w00 + w10 + w01 + w11) << 24) | channel(0xFF0000u) | channel(0xFF00u) | channel(0xFFu);
}

}  // namespace Orvo::SWTriTexels
