// PeerPictures.h - the pictures the peer table draws, made from the game's own media so
// that every side draws what the game draws: tiles from an atlas of many different 32 x 32
// cels (the game's tileset is such a grid), sprites whose alpha is laid out as in the
// game's sprites (mostly clear or opaque, a rim of partial alpha), and larger pictures for
// the stretches and the rotation made of the same sprites. All pixels are straight
// 0xAARRGGBB; the peers that want another form convert them once, outside the timing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/core/Rect.h"
#include "framework/resources/ImageLib.h"

namespace peerpictures {

constexpr int CEL = 32;
// 256 cels, 1 MB at 32 bits: an atlas that no longer sits in the first-level cache, as a
// game's tileset does not.
constexpr int ATLAS_COLUMNS = 16;
constexpr int ATLAS_ROWS = 16;
constexpr int ATLAS_CELS = ATLAS_COLUMNS * ATLAS_ROWS;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline Picture Blank(int width, int height) { return Picture{width, height, std::vector<uint32_t>(size_t(width) * height)}; }

// A picture of the game's media folder by its name without extension; empty when missing.
inline Picture LoadMedia(const std::string& sourceDir, const std::string& name) {
    std::unique_ptr<Orvo::ImageLib::Image> file(Orvo::ImageLib::LoadImageFile(sourceDir + "/media/images/" + name, true));
    if (file == nullptr || file->GetBits() == nullptr) return Picture{};
    Picture picture = Blank(file->GetWidth(), file->GetHeight());
    std::copy_n(file->GetBits(), picture.pixels.size(), picture.pixels.begin());
    return picture;
}

// The 32 x 32 cels of a picture laid out as a tileset grid, row by row.
inline std::vector<Picture> Cels(const Picture& sheet) {
    std::vector<Picture> cels;
    for (int top = 0; top + CEL <= sheet.height; top += CEL) {
        for (int left = 0; left + CEL <= sheet.width; left += CEL) {
            Picture cel = Blank(CEL, CEL);
            for (int y = 0; y < CEL; ++y)
                for (int x = 0; x < CEL; ++x) cel.At(x, y) = sheet.At(left + x, top + y);
            cels.push_back(std::move(cel));
        }
    }
    return cels;
}

inline bool Opaque(const Picture& picture) {
    return std::all_of(picture.pixels.begin(), picture.pixels.end(), [](uint32_t p) { return p >> 24 == 255; });
}

// Each colour channel scaled by its own factor (in 256ths), the alpha kept: another cel of
// the same layout with other bytes.
inline uint32_t Recolour(uint32_t p, const int factor[3]) {
    uint32_t out = p & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        out |= uint32_t(std::min(255, int(p >> shift & 0xFF) * factor[c] / 256)) << shift;
    }
    return out;
}

inline void ColourFactors(int index, int factor[3]) {
    for (int c = 0; c < 3; ++c) factor[c] = 176 + (index * (37 + 24 * c) + 11 * c) % 144;
}

// One of the eight mirror and quarter-turn images of a square cel.
inline Picture Turned(const Picture& cel, int symmetry) {
    Picture out = Blank(CEL, CEL);
    for (int y = 0; y < CEL; ++y) {
        for (int x = 0; x < CEL; ++x) {
            int sx = (symmetry & 1) ? CEL - 1 - x : x;
            int sy = (symmetry & 2) ? CEL - 1 - y : y;
            if (symmetry & 4) std::swap(sx, sy);
            out.At(x, y) = cel.At(sx, sy);
        }
    }
    return out;
}

// An atlas of ATLAS_CELS cels made from the given cels: cel k is made from cel
// k % count, changed by make(cel, k) so that no two cels of the atlas are alike.
template <typename Make>
Picture Atlas(const std::vector<Picture>& from, const Make& make) {
    Picture atlas = Blank(ATLAS_COLUMNS * CEL, ATLAS_ROWS * CEL);
    for (int k = 0; k < ATLAS_CELS; ++k) {
        const Picture cel = make(from[size_t(k) % from.size()], k);
        const int left = (k % ATLAS_COLUMNS) * CEL, top = (k / ATLAS_COLUMNS) * CEL;
        for (int y = 0; y < CEL; ++y)
            for (int x = 0; x < CEL; ++x) atlas.At(left + x, top + y) = cel.At(x, y);
    }
    return atlas;
}

// Ground cels: the game's opaque tiles, each shifted round by its own offset and recoloured.
inline Picture GroundAtlas(const std::vector<Picture>& ground) {
    return Atlas(ground, [count = int(ground.size())](const Picture& tile, int k) {
        const int variant = k / count;
        const int dx = (variant * 7) % CEL, dy = (variant * 13) % CEL;
        int factor[3];
        ColourFactors(k, factor);
        Picture out = Blank(CEL, CEL);
        for (int y = 0; y < CEL; ++y)
            for (int x = 0; x < CEL; ++x) out.At(x, y) = Recolour(tile.At((x + dx) % CEL, (y + dy) % CEL), factor);
        return out;
    });
}

// Sprite cels: the game's sprites in their eight mirror and quarter-turn images, recoloured.
inline Picture SpriteAtlas(const std::vector<Picture>& sprites) {
    return Atlas(sprites, [count = int(sprites.size())](const Picture& sprite, int k) {
        int factor[3];
        ColourFactors(k, factor);
        Picture out = Turned(sprite, (k / count) % 8);
        for (uint32_t& p : out.pixels) p = Recolour(p, factor);
        return out;
    });
}

// A picture of the given size covered edge to edge with the atlas's cels in order: a sheet
// of sprites, as a stretched or layered picture of sprites is.
inline Picture Sheet(const Picture& atlas, int width, int height) {
    Picture sheet = Blank(width, height);
    int k = 0;
    for (int top = 0; top < height; top += CEL) {
        for (int left = 0; left < width; left += CEL, ++k) {
            const int cx = (k % ATLAS_CELS) % ATLAS_COLUMNS * CEL, cy = (k % ATLAS_CELS) / ATLAS_COLUMNS * CEL;
            for (int y = top; y < std::min(height, top + CEL); ++y)
                for (int x = left; x < std::min(width, left + CEL); ++x)
                    sheet.At(x, y) = atlas.At(cx + x - left, cy + y - top);
        }
    }
    return sheet;
}

// A sprite enlarged by a whole factor: alpha filtered bilinearly, so that its partial rim
// keeps the share of the picture it has at its own size, the colour of the nearest pixel.
inline Picture Enlarged(const Picture& sprite, int factor) {
    Picture out = Blank(sprite.width * factor, sprite.height * factor);
    auto alphaAt = [&](int x, int y) {
        x = std::clamp(x, 0, sprite.width - 1);
        y = std::clamp(y, 0, sprite.height - 1);
        return double(sprite.At(x, y) >> 24);
    };
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const double u = (x + 0.5) / factor - 0.5, v = (y + 0.5) / factor - 0.5;
            const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
            const double fu = u - x0, fv = v - y0;
            const double alpha = (alphaAt(x0, y0) * (1 - fu) + alphaAt(x0 + 1, y0) * fu) * (1 - fv) +
                                 (alphaAt(x0, y0 + 1) * (1 - fu) + alphaAt(x0 + 1, y0 + 1) * fu) * fv;
            out.At(x, y) = uint32_t(alpha + 0.5) << 24 | (sprite.At(x / factor, y / factor) & 0xFFFFFF);
        }
    }
    return out;
}

// Which cel of the atlas each tile of the screen shows: the same walk for every side.
inline std::vector<int> TileMap(int count) {
    std::vector<int> map(static_cast<size_t>(count));
    std::mt19937 random(5);
    for (int& cel : map) cel = int(random() % ATLAS_CELS);
    return map;
}

inline Orvo::Rect CelRect(int cel) {
    return Orvo::Rect((cel % ATLAS_COLUMNS) * CEL, (cel / ATLAS_COLUMNS) * CEL, CEL, CEL);
}

// The share of clear, opaque and partial pixels, for the table's heading.
inline void PrintAlphaLayout(const char* name, const Picture& picture) {
    size_t clear = 0, opaque = 0;
    for (uint32_t p : picture.pixels) {
        clear += p >> 24 == 0;
        opaque += p >> 24 == 255;
    }
    const double total = double(picture.pixels.size());
    std::printf("%-34s %4d x %-4d %5.1f%% clear %5.1f%% opaque %5.1f%% partial\n", name, picture.width,
                picture.height, 100.0 * clear / total, 100.0 * opaque / total,
                100.0 * (total - clear - opaque) / total);
}

// Premultiplied pixels, as pixman reads them.
inline std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> out(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t a = pixels[i] >> 24;
        auto channel = [&](int shift) { return ((pixels[i] >> shift & 0xFF) * a + 127) / 255 << shift; };
        out[i] = a << 24 | channel(16) | channel(8) | channel(0);
    }
    return out;
}

// The same opaque pixels as 5-6-5 values, the form a 16-bit peer keeps a tileset in.
inline std::vector<uint16_t> As565(const std::vector<uint32_t>& pixels) {
    std::vector<uint16_t> out(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        out[i] = uint16_t((p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x001F));
    }
    return out;
}

}  // namespace peerpictures
