// SWTriFormats.h - the destination pixel formats of the draw functions: how each one
// writes an opaque colour and blends a straight or premultiplied colour by an alpha.
#pragma once

#include <cstdint>

namespace Orvo::SWTriFormats {

// Colours travel as 0x00RRGGBB words; alphas and channels are 0..255.
inline uint32_t Red(uint32_t rgb) { return (rgb >> 16) & 0xFF; }
inline uint32_t Green(uint32_t rgb) { return (rgb >> 8) & 0xFF; }
inline uint32_t Blue(uint32_t rgb) { return rgb & 0xFF; }

// Composition over a destination with its own alpha, colours straight: each channel is
// (256 * source term + (256 - sa) * destination term) / W with W the combined alpha plus
// one, and W - 1 is stored as the alpha. Source terms are already weighed by sa.
// W is 0 only for sa 0 over alpha 0; that pixel becomes transparent black, as its
// neighbours (sa 0 over alpha 1, sa 1 over alpha 0) do. A quotient of 256, which a
// premultiplied source equal to its alpha can give over alpha 0, is kept at 255.
inline uint32_t ComposeOver(uint32_t dest, uint32_t sa, uint32_t sourceRed, uint32_t sourceGreen, uint32_t sourceBlue) {
    const uint32_t da = dest >> 24;
    const uint32_t w = 256 - (((256 - sa) * (256 - da)) >> 8);
    if (w == 0) return 0;
    const uint32_t inverse = 256 - sa;
    auto channel = [&](uint32_t source, uint32_t destChannel) {
        const uint32_t value = (256 * source + inverse * ((destChannel * da) >> 8)) / w;
        return value > 255 ? 255u : value;
    };
    return ((w - 1) << 24) | (channel(sourceRed, Red(dest)) << 16) | (channel(sourceGreen, Green(dest)) << 8) |
           channel(sourceBlue, Blue(dest));
}

// 32-bit ARGB that keeps a real alpha (0x8888 and every unknown format code).
struct Argb8888 {
    using Pixel = uint32_t;
    static constexpr int kPitchShift = 2;
    // The drawing colour is folded into the vertex colours before the walk.
    static constexpr bool kFoldsVertexModulation = true;

    static void Opaque(Pixel* pixel, uint32_t rgb) { *pixel = 0xFF000000u | rgb; }
    static void BlendStraight(Pixel* pixel, uint32_t rgb, uint32_t sa) {
        *pixel = ComposeOver(*pixel, sa, (Red(rgb) * sa) >> 8, (Green(rgb) * sa) >> 8, (Blue(rgb) * sa) >> 8);
    }
    static void BlendPremultiplied(Pixel* pixel, uint32_t rgb, uint32_t sa) {
        *pixel = ComposeOver(*pixel, sa, Red(rgb), Green(rgb), Blue(rgb));
    }
    // Interpolated 16.16 channels (0..0xFFFFFF): red keeps all its fraction bits, green
    // its top eight, blue none.
    static void BlendInterpolated(Pixel* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t sa) {
        *pixel = ComposeOver(*pixel, sa, (red * sa) >> 24, ((green >> 8) * sa) >> 16, ((blue >> 16) * sa) >> 8);
    }
};

// 32-bit RGB: the top byte is never read and always written 0xFF; the destination is
// weighed by 255 - sa.
struct Rgb888 {
    using Pixel = uint32_t;
    static constexpr int kPitchShift = 2;
    static constexpr bool kFoldsVertexModulation = true;

    static uint32_t WeighedDest(uint32_t dest, uint32_t sa) {
        const uint32_t inverse = 255 - sa;
        return ((((dest & 0xFF00FFu) * inverse) >> 8) & 0xFF00FFu) | ((((dest & 0xFF00u) * inverse) >> 8) & 0xFF00u);
    }
    static uint32_t WeighedSource(uint32_t rgb, uint32_t sa) {
        return ((((rgb & 0xFF00FFu) * sa) >> 8) & 0xFF00FFu) | ((((rgb & 0xFF00u) * sa) >> 8) & 0xFF00u);
    }
    static void Opaque(Pixel* pixel, uint32_t rgb) { *pixel = 0xFF000000u | rgb; }
    static void BlendStraight(Pixel* pixel, uint32_t rgb, uint32_t sa) {
        *pixel = (WeighedSource(rgb, sa) + WeighedDest(*pixel, sa)) | 0xFF000000u;
    }
    static void BlendPremultiplied(Pixel* pixel, uint32_t rgb, uint32_t sa) {
        *pixel = (rgb + WeighedDest(*pixel, sa)) | 0xFF000000u;
    }
    static void BlendInterpolated(Pixel* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t sa) {
        BlendStraight(pixel, (red & 0xFF0000u) | ((green >> 8) & 0xFF00u) | (blue >> 16), sa);
    }
};

// 16-bit layouts: truncating packing, destination fields weighed in place by a 5-bit
// weight (255 - alpha) >> 3 out of 32, source and destination added as integers.
template <uint32_t RedMask, uint32_t GreenMask, int RedShift, int GreenShift>
struct Rgb16 {
    using Pixel = uint16_t;
    static constexpr int kPitchShift = 1;
    // The drawing colour enters per pixel, through the vertex-colour factors.
    static constexpr bool kFoldsVertexModulation = false;
    static constexpr uint32_t kRedBlueMask = RedMask | 0x1Fu;

    static uint32_t Pack(uint32_t rgb) {
        return ((rgb >> RedShift) & RedMask) | ((rgb >> GreenShift) & GreenMask) | ((rgb >> 3) & 0x1Fu);
    }
    static uint32_t WeighedDest(uint32_t dest, uint32_t alpha) {
        const uint32_t weight = (255 - alpha) >> 3;
        return ((((dest & kRedBlueMask) * weight) >> 5) & kRedBlueMask) | ((((dest & GreenMask) * weight) >> 5) & GreenMask);
    }
    static void Opaque(Pixel* pixel, uint32_t rgb) { *pixel = Pixel(Pack(rgb)); }
    static void BlendStraight(Pixel* pixel, uint32_t rgb, uint32_t alpha) {
        const uint32_t redBlue = ((((rgb & 0xFF0000u) | (rgb & 0xFFu)) * alpha) >> 8) & 0xFF00FFu;
        const uint32_t green = (((rgb & 0xFF00u) << 8) * alpha >> 16) & 0xFF00u;
        BlendPremultiplied(pixel, redBlue | green, alpha);
    }
    static void BlendPremultiplied(Pixel* pixel, uint32_t rgb, uint32_t alpha) {
        *pixel = Pixel(Pack(rgb) + WeighedDest(*pixel, alpha));
    }
    static void BlendInterpolated(Pixel* pixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
        BlendStraight(pixel, (red & 0xFF0000u) | ((green >> 8) & 0xFF00u) | (blue >> 16), alpha);
    }
};

using Rgb565 = Rgb16<0xF800u, 0x07E0u, 8, 5>;
using Rgb555 = Rgb16<0x7C00u, 0x03E0u, 9, 6>;

}  // namespace Orvo::SWTriFormats
