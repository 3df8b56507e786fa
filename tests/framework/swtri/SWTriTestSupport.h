// SWTriTestSupport.h - draws one triangle with constant corner values through a draw
// function and reads back the pixel it covers, for the worked pixel examples.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/swtri/SWTri.h"

namespace SWTriTest {

using Orvo::SWTri_ColorInfo;
using Orvo::SWTri_DrawTriFunc;
using Orvo::SWTri_TextureInfo;
using Orvo::SWTri_Vertex;

// Corner values in 16.16: colour channels as given (raw), texel coordinates u, v.
struct Values {
    int32_t a = 255 << 16, r = 255 << 16, g = 255 << 16, b = 255 << 16;
    int32_t u = 0, v = 0;
};

// Whole channels of a packed 0xAARRGGBB colour.
inline Values Argb(uint32_t argb, int32_t u = 0, int32_t v = 0) {
    Values values;
    values.a = int32_t(((argb >> 24) & 0xFF) << 16);
    values.r = int32_t(((argb >> 16) & 0xFF) << 16);
    values.g = int32_t(((argb >> 8) & 0xFF) << 16);
    values.b = int32_t((argb & 0xFF) << 16);
    values.u = u;
    values.v = v;
    return values;
}

// A texture of 4 x 4 texels, all `texel` unless given one by one.
struct Texture {
    explicit Texture(uint32_t texel) : texels(16, texel) { Fill(); }
    explicit Texture(std::vector<uint32_t> all, int width = 4) : texels(std::move(all)) { Fill(width); }
    void Fill(int width = 4) {
        info = SWTri_TextureInfo{texels.data(), 14, (width - 1) << 16, 0, width, int(texels.size()), 0};
        info.height = int(texels.size()) / width;
        info.maxV = (info.height - 1) << 16;
    }
    std::vector<uint32_t> texels;
    SWTri_TextureInfo info;
};

// The triangle (0, 0), (4, 0), (0, 4) over a 4 x 4 destination filled with `dest`; every
// corner carries the same values, so every covered pixel sees exactly those values.
// Returns the destination's pixel (1, 1).
template <typename Pixel>
Pixel DrawOne(SWTri_DrawTriFunc func, Pixel dest, const Values& values, const SWTri_TextureInfo* texture,
              const SWTri_ColorInfo& color) {
    std::vector<Pixel> pixels(16, dest);
    SWTri_Vertex corners[3];
    const int32_t xs[3] = {0, 4 << 16, 0};
    const int32_t ys[3] = {0, 0, 4 << 16};
    for (int k = 0; k < 3; ++k) {
        corners[k] = SWTri_Vertex{xs[k], ys[k], values.a, values.r, values.g, values.b, values.u, values.v};
    }
    SWTri_TextureInfo unused{};
    func(corners, pixels.data(), 4 * int(sizeof(Pixel)), texture != nullptr ? texture : &unused, &color);
    return pixels[1 * 4 + 1];
}

// 16.16 texel coordinate of a texel's centre and of the corner between four centres.
constexpr int32_t Centre(int texel) { return (texel << 16) + 0x8000; }
constexpr int32_t Between(int texel) { return texel << 16; }

constexpr uint32_t Argb32(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
constexpr uint16_t Rgb565(uint32_t r, uint32_t g, uint32_t b) { return uint16_t(r << 11 | g << 5 | b); }
constexpr uint16_t Rgb555(uint32_t r, uint32_t g, uint32_t b) { return uint16_t(r << 10 | g << 5 | b); }

}  // namespace SWTriTest
