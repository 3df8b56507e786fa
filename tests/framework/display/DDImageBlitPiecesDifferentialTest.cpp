// Cels drawn many at a time (DrawImageCells, which hands pieces to the surface's own pass)
// against the same cels drawn one by one (DrawImageCell): random cel pictures with wholly
// opaque, wholly clear and mixed rows, random placements over the screen's edges, clip
// rectangles and translations, on every layout and for every kind of source, give the
// same raw pixels bit for bit over a screen of random pixels.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "tests/framework/display/DisplayFixture.h"

namespace {

using namespace displaytest;
using namespace Orvo;

// Wider than the longest run the run table holds.
constexpr int SCREEN_WIDTH = 290;
constexpr int SCREEN_HEIGHT = 23;

// What the cel picture's rows hold, and so which route its single blits take.
enum class Alpha {
    PARTIAL,    // rows opaque, clear, or mixed with partial alpha: the run-length route
    CLEAR,      // rows opaque, clear, or both: the copy route that skips clear pixels
    OPAQUE,     // every pixel opaque: the copy route that copies every row whole
    FORCED,     // clear and opaque pixels, flags forced to neither: copied whole regardless
};

uint32_t Colour(std::mt19937& random, uint32_t alpha) { return alpha << 24 | (uint32_t(random()) & 0xFFFFFF); }

// A row of each kind the pass tells apart, as the picture's alpha allows; the last kind
// is opaque but for a clear tail, a run that stops short of the row's end.
void FillRow(std::mt19937& random, Alpha alpha, uint32_t* row, int width) {
    static constexpr int KINDS[] = {0, 1, 2, 4, 3};
    const int kinds = alpha == Alpha::OPAQUE ? 1 : alpha == Alpha::PARTIAL ? 5 : 4;
    const int kind = KINDS[random() % uint32_t(kinds)];
    const int tail = 1 + int(random() % 3);
    for (int x = 0; x < width; ++x) {
        switch (kind) {
            case 0: row[x] = Colour(random, 255); break;
            case 1: row[x] = Colour(random, 0); break;
            case 2: row[x] = Colour(random, random() % 2 == 0 ? 0 : 255); break;
            case 3: row[x] = Colour(random, random() % 3 == 0 ? uint32_t(random() % 256) : 255); break;
            default: row[x] = Colour(random, x < width - tail ? 255 : 0); break;
        }
    }
}

std::vector<uint32_t> CelPicture(std::mt19937& random, Alpha alpha, int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) FillRow(random, alpha, pixels.data() + size_t(y) * size_t(width), width);
    if (alpha == Alpha::PARTIAL) pixels[0] = Colour(random, 128);
    return pixels;
}

void FillRandom(DDImage& screen, std::mt19937& random) {
    ASSERT_TRUE(screen.LockSurface());
    const DDSURFACEDESC& desc = screen.mLockedSurfaceDesc;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        auto* row = static_cast<uint8_t*>(desc.lpSurface) + size_t(y) * size_t(desc.lPitch);
        for (size_t i = 0; i < desc.dwWidth * (desc.ddpfPixelFormat.dwRGBBitCount / 8); ++i) row[i] = uint8_t(random());
    }
    screen.UnlockSurface();
}

std::vector<uint32_t> RawPixels(DDImage& screen) {
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(screen.LockSurface());
    const DDSURFACEDESC& desc = screen.mLockedSurfaceDesc;
    const size_t bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        const auto* row = static_cast<const uint8_t*>(desc.lpSurface) + size_t(y) * size_t(desc.lPitch);
        for (DWORD x = 0; x < desc.dwWidth; ++x) {
            uint32_t value = 0;
            std::memcpy(&value, row + x * bytes, bytes);
            pixels.push_back(value);
        }
    }
    screen.UnlockSurface();
    return pixels;
}

void CopyRaw(DDImage& from, DDImage& to) {
    ASSERT_TRUE(from.LockSurface());
    ASSERT_TRUE(to.LockSurface());
    const DDSURFACEDESC& a = from.mLockedSurfaceDesc;
    const DDSURFACEDESC& b = to.mLockedSurfaceDesc;
    for (DWORD y = 0; y < a.dwHeight; ++y) {
        std::memcpy(static_cast<uint8_t*>(b.lpSurface) + size_t(y) * size_t(b.lPitch),
                    static_cast<const uint8_t*>(a.lpSurface) + size_t(y) * size_t(a.lPitch),
                    a.dwWidth * (a.ddpfPixelFormat.dwRGBBitCount / 8));
    }
    to.UnlockSurface();
    from.UnlockSurface();
}

// A tile map's block of cels, a few placed anywhere on top (overlaps show the order), and
// cels outside the grid, which draw nothing.
std::vector<CelPlacement> Placements(std::mt19937& random, const Image& picture) {
    const int celWidth = picture.GetCelWidth(), celHeight = picture.GetCelHeight();
    const int cels = picture.mCelCols * picture.mCelRows;
    std::vector<CelPlacement> placements;
    const int left = -int(random() % uint32_t(celWidth + 1)), top = -int(random() % uint32_t(celHeight + 1));
    for (int x = left; x < SCREEN_WIDTH + celWidth; x += celWidth) {
        for (int y = top; y < SCREEN_HEIGHT + celHeight; y += celHeight) {
            placements.push_back(CelPlacement{x, y, int(random() % uint32_t(cels))});
        }
    }
    for (int i = 0; i < 6; ++i) {
        placements.push_back(CelPlacement{int(random() % (SCREEN_WIDTH + 2 * celWidth)) - celWidth,
                                          int(random() % (SCREEN_HEIGHT + 2 * celHeight)) - celHeight,
                                          int(random() % uint32_t(cels))});
    }
    placements.push_back(CelPlacement{0, 0, -1});
    placements.push_back(CelPlacement{0, 0, cels});
    return placements;
}

// The state both contexts draw with: a translation, at times a clip rectangle reaching
// past the screen, a tint or the additive mode (which the single blits take), a scale.
struct DrawState {
    int translateX, translateY;
    bool clip;
    Rect clipRect;
    bool tint;
    bool additive;
    bool scaled;
};

DrawState RandomState(std::mt19937& random, int round) {
    DrawState state{int(random() % 9) - 4, int(random() % 9) - 4, random() % 2 == 0,
                    Rect(int(random() % 30) - 10, int(random() % 12) - 6, 20 + int(random() % 300), 5 + int(random() % 25)),
                    false, false, false};
    state.tint = round % 11 == 5;
    state.additive = round % 11 == 7;
    state.scaled = round % 11 == 9;
    return state;
}

void Apply(Graphics& g, const DrawState& state) {
    g.Translate(state.translateX, state.translateY);
    if (state.clip) g.SetClipRect(state.clipRect);
    if (state.tint) {
        g.SetTintImages(true);
        g.SetColor(Color(200, 100, 50, 180));
    }
    if (state.additive) g.SetDrawMode(DRAW_MODE_ADDITIVE);
    if (state.scaled) g.SetScale(2.0f, 2.0f, 3.0f, 1.0f);
}

struct Source {
    const char* name;
    Alpha alpha;
    int maxCelWidth;  // cels wider than 255 pixels have runs that the table caps
    bool palettized;
    bool withSurface;
};

TEST(DDImageBlitPiecesDifferentialTest, CelsTogetherMatchCelsOneByOne) {
    const Source sources[] = {
        {"partial alpha", Alpha::PARTIAL, 40, false, false},
        {"clear and opaque", Alpha::CLEAR, 40, false, false},
        {"opaque", Alpha::OPAQUE, 40, false, false},
        {"flags forced", Alpha::FORCED, 40, false, false},
        {"wide cels", Alpha::PARTIAL, 300, false, false},
        {"palettized", Alpha::PARTIAL, 40, true, false},
        {"opaque with a surface", Alpha::OPAQUE, 40, false, true},
    };
    std::vector<Layout> layouts = Layouts();
    layouts.push_back({"8888 blue first", DirectDrawRgbFormat(32, true)});
    std::mt19937 random(4310);
    for (const Layout& layout : layouts) {
        TestDisplay t(layout.format);
        auto together = t.Screen(SCREEN_WIDTH, SCREEN_HEIGHT);
        auto oneByOne = t.Screen(SCREEN_WIDTH, SCREEN_HEIGHT);
        for (const Source& source : sources) {
            for (int round = 0; round < 22; ++round) {
                SCOPED_TRACE(std::string(layout.name) + ", " + source.name + ", round " + std::to_string(round));
                const int columns = 1 + int(random() % 3), rows = 1 + int(random() % 3);
                const int celWidth = 1 + int(random() % uint32_t(source.maxCelWidth));
                const int celHeight = 1 + int(random() % 14);
                const int width = columns * celWidth, height = rows * celHeight;
                auto picture = t.Picture(CelPicture(random, source.alpha, width, height), width, height);
                picture->mCelCols = columns;
                picture->mCelRows = rows;
                if (source.alpha == Alpha::FORCED) picture->SetAlphaFlags(false, false);
                if (source.palettized) {
                    // Few enough colours for a palette: alpha 0, 128 or 255, four greys.
                    uint32_t* bits = picture->GetBits();
                    for (size_t i = 0; i < picture->PixelCount(); ++i) {
                        const uint32_t alpha = bits[i] >> 24;
                        bits[i] = (alpha == 0 || alpha == 255 ? alpha : 128) << 24 | (bits[i] & 3) * 0x404040;
                    }
                    picture->BitsChanged();
                    ASSERT_TRUE(picture->Palettize());
                }
                if (source.withSurface) {
                    ASSERT_NE(picture->GetSurface(), nullptr);
                }
                const std::vector<CelPlacement> placements = Placements(random, *picture);
                const DrawState state = RandomState(random, round);

                FillRandom(*together, random);
                CopyRaw(*together, *oneByOne);
                Graphics many(together.get());
                Apply(many, state);
                many.DrawImageCells(picture.get(), placements.data(), int(placements.size()));
                Graphics single(oneByOne.get());
                Apply(single, state);
                for (const CelPlacement& p : placements) single.DrawImageCell(picture.get(), p.x, p.y, p.cel);
                ASSERT_EQ(RawPixels(*together), RawPixels(*oneByOne));
            }
        }
    }
}

// A memory image takes the pieces one blit at a time, and a picture drawn into itself
// is left to the single blits too.
TEST(DDImageBlitPiecesDifferentialTest, OtherDestinationsTakeTheSingleBlits) {
    std::mt19937 random(17);
    TestDisplay t(DirectDrawRgbFormat(32));
    std::vector<uint32_t> background(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
    for (uint32_t& p : background) p = uint32_t(random());
    auto picture = t.Picture(CelPicture(random, Alpha::PARTIAL, 24, 16), 24, 16);
    picture->mCelCols = 2;
    picture->mCelRows = 2;
    const std::vector<CelPlacement> placements = Placements(random, *picture);

    MemoryImage together(nullptr), oneByOne(nullptr);
    together.SetBits(background.data(), SCREEN_WIDTH, SCREEN_HEIGHT);
    oneByOne.SetBits(background.data(), SCREEN_WIDTH, SCREEN_HEIGHT);
    Graphics many(&together);
    many.DrawImageCells(picture.get(), placements.data(), int(placements.size()));
    Graphics single(&oneByOne);
    for (const CelPlacement& p : placements) single.DrawImageCell(picture.get(), p.x, p.y, p.cel);
    EXPECT_EQ(std::vector<uint32_t>(together.GetBits(), together.GetBits() + together.PixelCount()),
              std::vector<uint32_t>(oneByOne.GetBits(), oneByOne.GetBits() + oneByOne.PixelCount()));

    // The picture's own cels drawn over itself, shifted: each piece reads what the one
    // before it wrote.
    const std::vector<uint32_t> pixels = CelPicture(random, Alpha::OPAQUE, 24, 16);
    auto self = t.Picture(pixels, 24, 16);
    auto selfSingle = t.Picture(pixels, 24, 16);
    for (DDImage* image : {self.get(), selfSingle.get()}) {
        image->mCelCols = 4;
        image->mCelRows = 2;
    }
    const CelPlacement shifted[] = {{3, 1, 0}, {9, 5, 5}, {0, 8, 2}};
    Graphics selfMany(self.get());
    selfMany.DrawImageCells(self.get(), shifted, 3);
    Graphics selfOne(selfSingle.get());
    for (const CelPlacement& p : shifted) selfOne.DrawImageCell(selfSingle.get(), p.x, p.y, p.cel);
    ASSERT_NE(self->GetBits(), nullptr);
    ASSERT_NE(selfSingle->GetBits(), nullptr);
    EXPECT_EQ(std::vector<uint32_t>(self->GetBits(), self->GetBits() + self->PixelCount()),
              std::vector<uint32_t>(selfSingle->GetBits(), selfSingle->GetBits() + selfSingle->PixelCount()));
}

}  // namespace
