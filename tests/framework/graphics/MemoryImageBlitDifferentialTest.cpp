// The plain blit, whose rows go through the vector row kernels, against its per-pixel
// formulas written out here: random destinations (opaque, or with translucent pixels),
// random sources (mixed alpha, wholly opaque, flags forced to opaque over partial pixels,
// palettized), random source rectangles and places, white, tinted, gray and
// alpha-modulated colours, in the normal and the additive mode, give the same pixels bit
// for bit. Blits of an image onto itself take the pixels as they are when read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelBlend.h"

namespace {

using namespace Orvo;

// ---- the formulas, one pixel at a time

uint32_t Channel(uint32_t p, int shift) { return p >> shift & 0xFF; }

// White over an opaque destination (as the run-length table classes pixels): clear
// leaves, opaque replaces, others blend with each weighted term of red and blue, and the
// green term as a whole, shifted.
uint32_t OverOpaque(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    return 0xFF000000 | (((((d & 0x00FF00FF) * (256 - a)) >> 8) + (((s & 0x00FF00FF) * a) >> 8)) & 0x00FF00FF) |
           (((((d & 0x0000FF00) * (256 - a)) >> 8) + (((s & 0x0000FF00) * a) >> 8)) & 0x0000FF00);
}

// White over a destination that may be translucent.
uint32_t Over(uint32_t d, uint32_t s) {
    const uint32_t sa = s >> 24;
    if (sa == 0) return d;
    if (sa == 255) return s;
    const OverWeights w = OverBlendWeights(sa, d >> 24);
    return (w.na << 24) | (((((d & 0x00FF00FF) * w.m) >> 8) + (((s & 0x00FF00FF) * w.f) >> 8)) & 0x00FF00FF) |
           (((((d & 0x0000FF00) * w.m) >> 8) + (((s & 0x0000FF00) * w.f) >> 8)) & 0x0000FF00);
}

uint32_t Tinted(uint32_t dp, uint32_t sp, const Color& color) {
    const uint32_t cr = uint32_t(color.mRed), cg = uint32_t(color.mGreen), cb = uint32_t(color.mBlue);
    const uint32_t a = ((sp >> 24) * uint32_t(color.mAlpha)) / 255;
    if (a == 0) return dp;
    const OverWeights w = OverBlendWeights(a, dp >> 24);
    if (cr == cg && cg == cb) {
        return (w.na << 24) |
               (((((dp & 0x00FF00FF) * w.m) >> 8) + (((((sp & 0x00FF00FF) * cr) >> 8) & 0x00FF00FF) * w.f >> 8)) &
                0x00FF00FF) |
               (((((dp & 0x0000FF00) * w.m) >> 8) + (((sp & 0x0000FF00) * cr * w.f) >> 16)) & 0x0000FF00);
    }
    const uint32_t blue = ((((dp & 0xFF) * w.m) >> 8) + (((sp & 0xFF) * w.f * cb) >> 16)) & 0xFF;
    const uint32_t green = ((((dp & 0xFF00) * w.m) >> 8) + (((sp & 0xFF00) * w.f * cg) >> 16)) & 0xFF00;
    const uint32_t red = ((((dp & 0xFF0000) * w.m) >> 8) + (((((sp & 0xFF0000) * w.f) >> 8) * cr) >> 8)) & 0xFF0000;
    return (w.na << 24) | red | green | blue;
}

uint32_t Additive(uint32_t dp, uint32_t sp, const Color& color, bool sourceAlpha) {
    const bool white = color == Color::White;
    const uint32_t ca = uint32_t(color.mAlpha);
    const uint32_t tint[] = {uint32_t(color.mBlue) * ca / 255, uint32_t(color.mGreen) * ca / 255,
                             uint32_t(color.mRed) * ca / 255};
    const uint32_t sa = sp >> 24;
    uint32_t out = dp & 0xFF000000;
    for (int c = 0; c < 3; ++c) {
        const uint32_t s = Channel(sp, 8 * c);
        uint32_t add = s;
        if (white && sourceAlpha) add = (s * sa) >> 8;
        if (!white && !sourceAlpha) add = (s * tint[c]) >> 8;
        // Tinted and weighted by alpha: blue shifts after each product, red and green once
        // after both.
        if (!white && sourceAlpha) add = c == 0 ? (((s * tint[c]) >> 8) * sa) >> 8 : (s * tint[c] * sa) >> 16;
        out |= std::min(Channel(dp, 8 * c) + add, 255u) << (8 * c);
    }
    return out;
}

// ---- random pictures

enum SourceKind { MIXED, OPAQUE, FORCED_OPAQUE, PALETTIZED, SOURCE_KINDS };

std::vector<uint32_t> RandomSource(std::mt19937& random, size_t count, SourceKind kind) {
    static const uint32_t alphas[] = {0x00, 0xFF, 0x01, 0x80, 0xFE};
    std::vector<uint32_t> pixels(count);
    uint32_t runAlpha = 0xFF;
    for (size_t i = 0; i < count; ++i) {
        if (i % 6 == 0) runAlpha = alphas[random() % 5];  // runs, so that whole groups are alike
        const uint32_t alpha = kind == OPAQUE ? 0xFFu : (random() % 4 == 0 ? random() % 256 : runAlpha);
        const uint32_t colour = kind == PALETTIZED ? (random() % 40) * 0x030507u : random() & 0xFFFFFF;
        pixels[i] = alpha << 24 | colour;
    }
    return pixels;
}

// A destination that may hold alpha takes, in runs of eight, pixels wholly opaque, wholly
// clear, or of any alpha.
std::vector<uint32_t> RandomDest(std::mt19937& random, size_t count, bool opaque) {
    std::vector<uint32_t> pixels(count);
    int kind = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i % 8 == 0) kind = int(random() % 3);
        const uint32_t alpha = opaque || kind == 0 ? 0xFFu : (kind == 1 ? 0u : random() % 256);
        pixels[i] = alpha << 24 | (random() & 0xFFFFFF);
    }
    return pixels;
}

Color RandomColor(std::mt19937& random, int round) {
    const int grey = int(random() % 256);
    switch (round % 5) {
        case 0: return Color::White;
        case 1: return Color(int(random() % 256), int(random() % 256), int(random() % 256), 255);  // tinted
        case 2: return Color(255, 255, 255, int(random() % 256));                                  // alpha-modulated
        case 3: return Color(grey, grey, grey, int(random() % 256));                               // gray
        default: return Color(int(random() % 256), int(random() % 256), int(random() % 256), int(random() % 256));
    }
}

TEST(MemoryImageBlitDifferentialTest, BlitMatchesThePerPixelFormulas) {
    constexpr int WIDTH = 45, HEIGHT = 13;
    std::mt19937 random(2029);
    for (int round = 0; round < 1200; ++round) {
        const auto kind = SourceKind(random() % SOURCE_KINDS);
        const int srcWidth = 1 + int(random() % 40), srcHeight = 1 + int(random() % 9);
        const std::vector<uint32_t> source = RandomSource(random, size_t(srcWidth) * size_t(srcHeight), kind);
        const int rectX = int(random() % uint32_t(srcWidth)), rectY = int(random() % uint32_t(srcHeight));
        const Rect srcRect(rectX, rectY, 1 + int(random() % uint32_t(srcWidth - rectX)),
                           1 + int(random() % uint32_t(srcHeight - rectY)));
        const int x = int(random() % uint32_t(WIDTH - srcRect.mWidth + 1));
        const int y = int(random() % uint32_t(HEIGHT - srcRect.mHeight + 1));
        const bool opaqueDest = random() % 4 != 0;
        const std::vector<uint32_t> dest = RandomDest(random, size_t(WIDTH) * HEIGHT, opaqueDest);
        const Color color = RandomColor(random, round);
        const int mode = round % 7 < 5 ? DRAW_MODE_NORMAL : DRAW_MODE_ADDITIVE;

        MemoryImage src(nullptr);
        src.SetBits(source.data(), srcWidth, srcHeight, true);
        if (kind == FORCED_OPAQUE) src.SetAlphaFlags(false, false);
        if (kind == PALETTIZED) {
            ASSERT_TRUE(src.Palettize()) << round;
        }
        MemoryImage image(nullptr);
        image.SetBits(dest.data(), WIDTH, HEIGHT, true);
        const bool runLengthRoute = !image.mHasAlpha && !image.mHasTrans;

        std::vector<uint32_t> want = dest;
        for (int row = 0; row < srcRect.mHeight; ++row) {
            for (int col = 0; col < srcRect.mWidth; ++col) {
                uint32_t& d = want[size_t(y + row) * WIDTH + size_t(x + col)];
                const uint32_t s = source[size_t(srcRect.mY + row) * size_t(srcWidth) + size_t(srcRect.mX + col)];
                if (mode == DRAW_MODE_ADDITIVE) d = Additive(d, s, color, src.mHasAlpha);
                else if (!(color == Color::White)) d = Tinted(d, s, color);
                else d = runLengthRoute ? OverOpaque(d, s) : Over(d, s);
            }
        }
        image.Blit(&src, x, y, srcRect, color, mode);
        const uint32_t* got = image.GetBits();
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i], want[i]) << "round " << round << " kind " << kind << " mode " << mode << " pixel "
                                       << i % WIDTH << "," << i / WIDTH << " colour " << std::hex << color.ToARGB();
        }
    }
}

// An image blitted onto itself: rows that share memory with their destination read the
// pixels as they are when read (an opaque row moves as a whole, like memmove; a row of an
// image with alpha is blended pixel by pixel in order), and rows further down read what
// the rows above them already became.
TEST(MemoryImageBlitDifferentialTest, BlitOntoItselfReadsPixelsAsTheyAre) {
    constexpr int WIDTH = 30, HEIGHT = 6;
    std::mt19937 random(2030);
    struct Case {
        int dx, dy;
        Color color;
        bool withAlpha;
    } cases[] = {
        {1, 0, Color::White, false},  {3, 0, Color::White, false},  {0, 1, Color::White, false},
        {2, 1, Color::White, false},  {0, 1, Color(200, 100, 50, 255), false},
        {5, 2, Color(128, 128, 128, 90), false},
        {1, 0, Color::White, true},   {9, 0, Color::White, true},   {0, 1, Color::White, true},
        {3, 2, Color::White, true},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(size_t(WIDTH) * HEIGHT);
        for (uint32_t& p : pixels) {
            const uint32_t alpha = !c.withAlpha ? 0xFFu : (random() % 2 == 0 ? 0x80u : random() % 256);
            p = alpha << 24 | (random() & 0xFFFFFF);
        }
        MemoryImage image(nullptr);
        image.SetBits(pixels.data(), WIDTH, HEIGHT, true);
        const Rect area(0, 0, WIDTH - c.dx, HEIGHT - c.dy);

        std::vector<uint32_t> want = pixels;
        for (int row = 0; row < area.mHeight; ++row) {
            uint32_t* d = want.data() + size_t(row + c.dy) * WIDTH + size_t(c.dx);
            const uint32_t* live = want.data() + size_t(row) * WIDTH;
            if (c.dy == 0 && !c.withAlpha) {
                std::memmove(d, live, size_t(area.mWidth) * sizeof(uint32_t));  // opaque: one copied run
                continue;
            }
            if (c.dy == 0) {
                for (int i = 0; i < area.mWidth; ++i) d[i] = Over(d[i], live[i]);
                continue;
            }
            std::vector<uint32_t> s(live, live + area.mWidth);
            for (size_t i = 0; i < s.size(); ++i) {
                if (!(c.color == Color::White)) d[i] = Tinted(d[i], s[i], c.color);
                else d[i] = c.withAlpha ? Over(d[i], s[i]) : OverOpaque(d[i], s[i]);
            }
        }
        image.Blit(&image, c.dx, c.dy, area, c.color, DRAW_MODE_NORMAL);
        const uint32_t* got = image.GetBits();
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i], want[i]) << "shift " << c.dx << "," << c.dy << " alpha " << c.withAlpha << " pixel " << i;
        }
    }
}

}  // namespace
