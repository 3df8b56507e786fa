// SWTriMember.h - the one template every draw function is made from: the per-pixel chain
// (fetch, skip test, modulation, opaque write or blend) fixed at compile time by the
// option bits, over a destination format of SWTriFormats.h.
#pragma once

#include <cstdint>

#include "framework/swtri/SWTri.h"
#include "framework/swtri/SWTriFormats.h"
#include "framework/swtri/SWTriScan.h"
#include "framework/swtri/SWTriTexels.h"

namespace Orvo::SWTriMember {

// An interpolated colour channel in 16.16, held to 0..255.999. Rounding of the walk can
// carry a channel that is 0 (or 255) at a corner a hair past it; unclamped, only bits
// 16..23 would count and a speck of the opposite brightness would appear.
inline uint32_t Channel(int32_t value) {
    if (value < 0) return 0;
    return value > 0xFFFFFF ? 0xFFFFFFu : uint32_t(value);
}

// (c * f) >> 8 for each byte of an 0x00RRGGBB word, each kept to its byte.
inline uint32_t Modulate(uint32_t rgb, uint32_t fr, uint32_t fg, uint32_t fb) {
    return ((((rgb & 0xFF0000u) * fr) >> 8) & 0xFF0000u) | ((((rgb & 0xFF00u) * fg) >> 8) & 0xFF00u) |
           ((((rgb & 0xFFu) * fb) >> 8) & 0xFFu);
}

template <typename Format, int Options>
struct Chain {
    static constexpr bool kTextured = (Options & SWTRI_TEXTURED) != 0;
    static constexpr bool kBlend = (Options & SWTRI_BLEND) != 0;
    static constexpr bool kVertexColor = (Options & SWTRI_VERTEX_COLOR) != 0;
    static constexpr bool kModulate = (Options & SWTRI_MODULATE_COLOR) != 0;
    static constexpr bool kLinear = (Options & SWTRI_LINEAR_FILTER) != 0;
    // Untextured vertex colours and, in the formats that fold, textured ones take the
    // drawing colour into their own copies of the corners once per triangle.
    static constexpr bool kFold = kVertexColor && kModulate && (!kTextured || Format::kFoldsVertexModulation);
    static constexpr bool kColorFactors = kTextured && (kVertexColor || kModulate);

    // Interpolants, in this order: a, r, g, b (vertex colour), u, v (textured).
    static constexpr int kColorBase = 0;
    static constexpr int kTexBase = kVertexColor ? 4 : 0;
    static constexpr int kCount = kTexBase + (kTextured ? 2 : 0);
    using Pixel = typename Format::Pixel;

    const SWTri_TextureInfo* texture;
    const SWTri_ColorInfo* color;

    static SWTriScan::Corner<kCount> Load(const SWTri_Vertex& vertex, const SWTri_ColorInfo& color) {
        SWTriScan::Corner<kCount> corner{};
        corner.x = vertex.x;
        corner.y = vertex.y;
        if constexpr (kVertexColor) {
            const int32_t channels[4] = {vertex.a, vertex.r, vertex.g, vertex.b};
            for (int k = 0; k < 4; ++k) corner.value[kColorBase + k] = channels[k];
            if constexpr (kFold) {
                const int modulators[4] = {color.a, color.r, color.g, color.b};
                for (int k = 0; k < 4; ++k) {
                    corner.value[kColorBase + k] = int32_t((uint32_t(channels[k]) * uint32_t(modulators[k])) >> 8);
                }
            }
        }
        if constexpr (kTextured) {
            corner.value[kTexBase] = vertex.u;
            corner.value[kTexBase + 1] = vertex.v;
        }
        return corner;
    }

    // The modulation factors fa, fr, fg, fb at a pixel.
    void Factors(const int32_t* values, uint32_t (&factor)[4]) const {
        if constexpr (kVertexColor) {
            const int modulators[4] = {color->a, color->r, color->g, color->b};
            for (int k = 0; k < 4; ++k) {
                const uint32_t channel = Channel(values[kColorBase + k]);
                factor[k] = kModulate && !kFold ? (uint32_t(modulators[k]) * channel) >> 24 : channel >> 16;
            }
        } else {
            factor[0] = uint32_t(color->a);
            factor[1] = uint32_t(color->r);
            factor[2] = uint32_t(color->g);
            factor[3] = uint32_t(color->b);
        }
    }

    void operator()(Pixel* pixel, const int32_t* values) const {
        if constexpr (kTextured) {
            Textured(pixel, values);
        } else if constexpr (kVertexColor) {
            Untextured(pixel, values);
        }
        // Neither texture nor vertex colour: no colour source, nothing is written.
    }

    // Vertex colour alone: written above alpha 240.0, blended above 8.0, else left.
    static void Untextured(Pixel* pixel, const int32_t* values) {
        const uint32_t alpha = Channel(values[kColorBase]);
        const uint32_t red = Channel(values[kColorBase + 1]);
        const uint32_t green = Channel(values[kColorBase + 2]);
        const uint32_t blue = Channel(values[kColorBase + 3]);
        if (alpha > 0xF00000u) {
            Format::Opaque(pixel, (red & 0xFF0000u) | ((green >> 8) & 0xFF00u) | (blue >> 16));
        } else if (alpha > 0x80000u) {
            Format::BlendInterpolated(pixel, red, green, blue, alpha >> 16);
        }
    }

    void Textured(Pixel* pixel, const int32_t* values) const {
        const int32_t u = values[kTexBase];
        const int32_t v = values[kTexBase + 1];
        const uint32_t texel = kLinear ? SWTriTexels::Bilinear(*texture, u, v) : SWTriTexels::Nearest(*texture, u, v);
        // Without the blend option the texture's alpha is not looked at (255).
        const uint32_t start = kBlend ? texel >> 24 : 255u;
        if (kBlend && start <= 8) return;

        uint32_t rgb = texel & 0xFFFFFFu;
        uint32_t alpha = start;
        if constexpr (kColorFactors) {
            uint32_t factor[4];
            Factors(values, factor);
            alpha = (start * factor[0]) >> 8;
            rgb = Modulate(rgb, factor[1], factor[2], factor[3]);
            // A filtered colour stays premultiplied: weighed once more by the alpha factor.
            if constexpr (kLinear) rgb = Modulate(rgb, factor[0], factor[0], factor[0]);
        } else if constexpr (!kBlend) {
            Format::Opaque(pixel, rgb);
            return;
        }
        if (alpha >= 240) {
            Format::Opaque(pixel, rgb);
        } else if constexpr (kLinear) {
            Format::BlendPremultiplied(pixel, rgb, alpha);
        } else {
            Format::BlendStraight(pixel, rgb, alpha);
        }
    }
};

// One draw function: the corners loaded (and folded) into local copies, then the walk.
template <typename Format, int Options>
void DrawTriangle(const SWTri_Vertex* vertices, void* pixels, int pitch, const SWTri_TextureInfo* texture,
                  const SWTri_ColorInfo* color) {
    using Member = Chain<Format, Options>;
    const SWTriScan::Corner<Member::kCount> corners[3] = {
        Member::Load(vertices[0], *color), Member::Load(vertices[1], *color), Member::Load(vertices[2], *color)};
    Member shader{texture, color};
    const ptrdiff_t stride = ptrdiff_t(uint32_t(pitch) >> Format::kPitchShift);
    SWTriScan::Walk(corners, static_cast<typename Format::Pixel*>(pixels), stride, shader);
}

}  // namespace Orvo::SWTriMember
