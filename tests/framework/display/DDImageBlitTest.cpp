/*
 * Checks a DirectDraw surface image's blits and rectangle fills pixel by pixel against formulas
 * written out here, on every layout the display fixture offers and on a few blue-high ones
 * besides. Native puts a source pixel into the display layout premultiplied, and RunLengthPixel,
 * AdditivePixel and VolatilePixel build on it (and on SpreadOut and FoldIn for the packed 16-bit
 * maths) to give each route's expected pixel. A test makes a TestDisplay of one layout, takes
 * pictures and screens from it, fills the destination with ColouredRow or random bytes, blits, and
 * reads back with Raw. Besides the formulas, the tests check that pixels outside the blit stay,
 * that mirrored rows reverse, that other depths and foreign layouts are left untouched, and that a
 * 32-bit surface agrees with a MemoryImage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "tests/framework/display/DisplayFixture.h"

namespace {

using namespace displaytest;
using Orvo::Color;
using Orvo::DDImage;
using Orvo::DRAW_MODE_ADDITIVE;
using Orvo::DRAW_MODE_NORMAL;
using Orvo::Rect;

// The fields an 8-bit channel keeps in a layout (its top bits).
Fields Truncated(const DDPIXELFORMAT& format, uint32_t red, uint32_t green, uint32_t blue) {
    // Maximum gives each field's largest value, and bitsOf turns it into a width (31 gives 5, 63
    // gives 6, 255 gives 8); the channel keeps that many top bits, so red 0xA0 in a 5-bit field is
    // 160 >> 3 = 20.
    const Fields top = Maximum(format);
    auto bitsOf = [](uint32_t maximum) {
        int bits = 0;
        while (maximum >> bits) ++bits;
        return bits;
    };
    return Fields{red >> (8 - bitsOf(top.red)), green >> (8 - bitsOf(top.green)), blue >> (8 - bitsOf(top.blue))};
}

// Reads row y, x from 0 to width - 1, as fields of the given layout.
std::vector<Fields> Row(DDImage& screen, int y, int width, const DDPIXELFORMAT& format) {
    std::vector<Fields> row;
    for (int x = 0; x < width; ++x) row.push_back(FieldsOf(Raw(screen, x, y), format));
    return row;
}

// ---- the surface blit formulas, written out independently of the blitters

int ShiftOf(uint32_t mask) {
    // The position of the mask's lowest set bit: 0xF800 gives 11, and a zero mask gives 0 instead
    // of looping forever.
    int shift = 0;
    while (mask != 0 && ((mask >> shift) & 1) == 0) ++shift;
    return shift;
}

// Counts the set bits: 0x7E0 gives 6, 0xFF0000 gives 8.
int BitsOf(uint32_t mask) {
    int bits = 0;
    for (; mask != 0; mask >>= 1) bits += int(mask & 1);
    return bits;
}

// A source pixel in the display's layout, premultiplied by (A + 1) / 256, alpha on top.
uint32_t Native(uint32_t p, const DDPIXELFORMAT& display) {
    // Alpha stays unchanged in the top byte; the 16-bit callers cut it off with & 0xFFFF.
    const uint32_t a = p >> 24;
    uint32_t v = a << 24;
    const uint32_t channels[3][2] = {{(p >> 16) & 0xFF, display.dwRBitMask},
                                     {(p >> 8) & 0xFF, display.dwGBitMask},
                                     {p & 0xFF, display.dwBBitMask}};
    // c * (a + 1) fits in 16 bits and the channel keeps its top bits: 255 at alpha 255 is 65280,
    // which is 31 in 5 bits and 255 in 8; 255 at alpha 128 is 32895, which is 128 in 8 bits.
    for (const auto& [c, mask] : channels) v |= (((c * (a + 1)) >> (16 - BitsOf(mask))) << ShiftOf(mask)) & mask;
    return v;
}

// Copies a 16-bit pixel into both halves and masks it with K, which keeps red and blue in the low
// half and green in the high one with gaps between them. Each field can then be multiplied by a
// 5-bit factor without spilling into the next; 0x07E0F81F is K for 5-6-5 and 0x03E07C1F for 5-5-5.
uint32_t SpreadOut(uint32_t p, uint32_t k) { return (p | p << 16) & k; }
// Folds the spread halves back into one 16-bit pixel.
uint32_t FoldIn(uint32_t q) { return (q >> 16) | (q & 0xFFFF); }

// The run-length alpha route (and the mirrored normal blit) for destination d, on a
// surface of the display's own layout.
uint32_t RunLengthPixel(uint32_t d, uint32_t p, const DDPIXELFORMAT& f, const Color& colour) {
    // v is the source premultiplied in the display's layout; A is the source's own alpha.
    const uint32_t v = Native(p, f), A = p >> 24;
    const bool deep = f.dwRGBBitCount == 32;
    const uint32_t masks[3] = {f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
    // A green mask of 0x7E0 means 5-6-5; every other layout takes the 5-5-5 spread mask, which
    // only the 16-bit paths use.
    const uint32_t K = f.dwGBitMask == 0x7E0 ? 0x07E0F81Fu : 0x03E07C1Fu;
    const uint32_t sc = v & 0xFFFF;
    // A clear source pixel leaves the destination, whatever the tint.
    if (A == 0) return d;
    if (colour == Color::White) {
        // Opaque and untinted: the premultiplied source replaces the destination, whole at 32 bits
        // (alpha byte included) and its low 16 bits at 16.
        if (A == 255) return deep ? v : sc;
        // The destination is scaled by a 5-bit factor and the premultiplied source is added; at
        // alpha 128 the factor is 128 >> 3 = 16, half of 32.
        if (!deep) return (FoldIn(((SpreadOut(d, K) * ((256 - A) >> 3)) >> 5) & K) + sc) & 0xFFFF;
        // At 32 bits red and blue are scaled together in 0xFF00FF and green alone, each by (256 -
        // A) / 256, and v is added with its alpha byte.
        return ((((d & 0xFF00FF) * (256 - A)) >> 8) & 0xFF00FF) + ((((d & 0xFF00) * (256 - A)) >> 8) & 0xFF00) + v;
    }
    // The tint's channels premultiplied by its alpha: 200 at alpha 170 is 200 * 170 / 255 = 133.
    const uint32_t ca = uint32_t(colour.mAlpha);
    const uint32_t cm[3] = {uint32_t(colour.mRed) * ca / 255, uint32_t(colour.mGreen) * ca / 255,
                            uint32_t(colour.mBlue) * ca / 255};
    // Opaque only when both the pixel and the tint are at 255; then the destination plays no part.
    const bool opaque = A == 255 && ca == 255;
    // The pixel's alpha scaled by the tint's: 128 at a tint alpha of 200 is 100.
    const uint32_t a = A * ca / 255;
    // A grey tint (all three channels alike after premultiplying) scales every field by one
    // factor, in the packed form at 16 bits.
    if (cm[0] == cm[1] && cm[1] == cm[2]) {
        if (!deep) {
            // The grey reduced to a 5-bit factor: 128 gives 16, half of 32.
            const uint32_t g = cm[0] >> 3;
            if (opaque) return FoldIn(((SpreadOut(sc, K) * g) >> 5) & K);
            return FoldIn(((SpreadOut(d, K) * ((256 - a) >> 3) + SpreadOut(sc, K) * g) >> 5) & K);
        }
        // At 32 bits the grey stays an 8-bit factor over 256.
        const uint32_t g = cm[0];
        if (opaque) return (((v & 0xFF00FF) * g) >> 8 & 0xFF00FF) + (((v & 0xFF00) * g) >> 8 & 0xFF00);
        return (((d & 0xFF00FF) * (256 - a) + (v & 0xFF00FF) * g) >> 8 & 0xFF00FF) +
               (((d & 0xFF00) * (256 - a) + (v & 0xFF00) * g) >> 8 & 0xFF00);
    }
    // A tint whose channels differ is applied channel by channel, each field masked alone, so no
    // packing is needed.
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t M = masks[i];
        out += opaque ? (((v & M) * cm[i]) >> 8 & M) : ((((d & M) * (256 - a)) + (v & M) * cm[i]) >> 8 & M);
    }
    return out;
}

// The additive route: masks from the surface, shifts and saturation from the display.
uint32_t AdditivePixel(uint32_t d, uint32_t p, const DDPIXELFORMAT& display, const DDPIXELFORMAT& surface,
                       const Color& colour) {
    // Starts from the premultiplied pixel, so a faint one can become black: 0x01FFFFFF gives 255 *
    // 2 = 510, which is 0 in 5 bits but 1 in 8.
    const uint32_t v = Native(p, display);
    // A pixel black after premultiplying adds nothing, and the destination stays as read, its top
    // byte included.
    if ((v & 0xFFFFFF) == 0) return d;
    const uint32_t ca = uint32_t(colour.mAlpha);
    const uint32_t cm[3] = {uint32_t(colour.mRed) * ca / 255, uint32_t(colour.mGreen) * ca / 255,
                            uint32_t(colour.mBlue) * ca / 255};
    // Fields are taken with the surface's masks but shifted and capped with the display's; the two
    // agree when both layouts are the same, as in every call here.
    const uint32_t surfaceMasks[3] = {surface.dwRBitMask, surface.dwGBitMask, surface.dwBBitMask};
    const uint32_t displayMasks[3] = {display.dwRBitMask, display.dwGBitMask, display.dwBBitMask};
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t M = surfaceMasks[i];
        const int s = ShiftOf(displayMasks[i]);
        const uint32_t top = displayMasks[i] >> s;
        // Untinted, the two masked fields are summed before shifting down; tinted, the source
        // field is scaled by the tint channel over 256 and then added to the destination field.
        const uint32_t index = colour == Color::White ? ((d & M) + (v & M)) >> s
                                                      : ((d & M) >> s) + ((((v & M) >> s) * cm[i]) >> 8);
        // Saturates at the field's maximum: red 20 + 20 in a 5-bit field is 40, stored as 31; the
        // result carries no alpha byte.
        out |= std::min(index, top) << s;
    }
    return out;
}

// A destination row that tells right from wrong: every pixel its own colour, no field at
// 0 or at its maximum.
std::vector<uint32_t> ColouredRow(const DDPIXELFORMAT& f, int width) {
    // A different colour for each pixel, with every field between 1 and its maximum minus 1, so a
    // wrongly written 0 or a saturated field always shows.
    const Fields top = Maximum(f);
    std::vector<uint32_t> row;
    for (int i = 0; i < width; ++i) {
        // The fields step by 5, 7 and -3 per pixel: in a 5-bit red field pixel 0 gets 1 + 3 % 30 =
        // 4 and pixel 1 gets 9; unsigned wrap of the blue term still leaves it in range after the
        // %.
        row.push_back(Pack(f, 1 + (3 + 5 * uint32_t(i)) % (top.red - 1), 1 + (top.green / 2 + 7 * uint32_t(i)) % (top.green - 1),
                           1 + (top.blue - 4 - 3 * uint32_t(i)) % (top.blue - 1)));
    }
    return row;
}

void SetRow(DDImage& screen, const std::vector<uint32_t>& row) {
    // Writes row 0 only, copying from each value as many bytes as a surface pixel holds.
    ASSERT_TRUE(screen.LockSurface());
    const DDSURFACEDESC& desc = screen.mLockedSurfaceDesc;
    const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
    for (size_t x = 0; x < row.size(); ++x) {
        std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + x * size_t(bytes), &row[x], size_t(bytes));
    }
    screen.UnlockSurface();
}

// One row with a transparent pixel, an opaque run, a partial run of different alphas and
// a black pixel (the additive route skips it).
const std::vector<uint32_t> kMixedRow = {0x00FFFFFF, 0xFF3C78B4, 0xFF5A1E96, 0x80C86432, 0x40FF8000,
                                         0x01FFFFFF, 0xFE123456, 0x7F808080, 0xFF000000, 0xFF00FF00};

// Made on each call: Color::White, defined in another file, may not be set up yet while
// this file's globals are.
std::vector<Color> Tints() {
    // White with alpha 128 has equal channels and so takes RunLengthPixel's grey path; the last
    // three tints take the per-channel path.
    return {
        Color::White,
        Color(128, 128, 128, 255),  // grey
        Color(100, 100, 100, 200),  // grey with alpha
        Color(255, 255, 255, 128),  // white with alpha tints too
        Color(200, 120, 40, 255),   // per channel
        Color(200, 120, 40, 170),   // per channel with alpha
        Color(120, 120, 40, 255),   // red and green alike, blue not: per channel
        Color(40, 120, 120, 200),   // green and blue alike, red not: per channel
    };
}

// The volatile route's blend of a raw ARGB pixel p by its own alpha over d.
uint32_t VolatilePixel(uint32_t d, uint32_t p, const DDPIXELFORMAT& f) {
    // A comes from the unpremultiplied pixel, because this route blends the raw bytes.
    const uint32_t A = p >> 24;
    const uint32_t masks[3] = {f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
    const uint32_t bytes[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
    // Red highest and blue lowest; only that order takes the packed paths.
    const bool rgbOrder = f.dwBBitMask < f.dwGBitMask && f.dwGBitMask < f.dwRBitMask;
    if (f.dwRGBBitCount == 16 && rgbOrder && (f.dwGBitMask == 0x7E0 || f.dwGBitMask == 0x3E0)) {
        const bool is565 = f.dwGBitMask == 0x7E0;
        const uint32_t K = is565 ? 0x07E0F81Fu : 0x03E07C1Fu;
        // Puts the source's top bits straight into the spread layout: for 5-6-5 its top 6 green
        // bits go to bits 21 to 26, its top 5 red bits to bits 11 to 15, and its top 5 blue bits
        // to bits 0 to 4.
        const uint32_t S = is565 ? ((p & 0xFC00) << 11) + ((p >> 8) & 0xF800) + ((p >> 3) & 0x1F)
                                 : ((p & 0xF800) << 10) + ((p >> 9) & 0x7C00) + ((p >> 3) & 0x1F);
        const uint32_t D = SpreadOut(d, K);
        // The factor is alpha's top 5 bits, 0 to 31. Opaque white over black gives 31 * 31 >> 5 =
        // 30 in red and blue and 63 * 31 >> 5 = 61 in green, the figures the white test expects.
        return FoldIn(((((S - D) * (p >> 27)) >> 5) + D) & K);
    }
    if (f.dwRGBBitCount == 32 && rgbOrder) {
        // Interpolates by A / 256 with red and blue packed together: opaque white over black gives
        // 255 * 255 >> 8 = 254.
        const uint32_t rb = (((((p & 0xFF00FF) - (d & 0xFF00FF)) * A) >> 8) + (d & 0xFF00FF)) & 0xFF00FF;
        const uint32_t gg = (((((p & 0xFF00) - (d & 0xFF00)) * A) >> 8) + (d & 0xFF00)) & 0xFF00;
        return gg | rb;
    }
    // Blue-high layouts, and any layout not matched above, fall to a per-channel blend rounded
    // with half the mask.
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t M = masks[i], c = bytes[i];
        // At 16 bits the mask is multiplied in before the shift and at 32 bits after it, so the
        // two depths truncate at different points.
        const uint32_t scaled = f.dwRGBBitCount == 16 ? (c * A * M) >> 8 : ((c * A) >> 8) * M;
        out += ((scaled + (d & M) * (256 - A) + (M >> 1)) >> 8) & M;
    }
    return out;
}

// An opaque white 1 x 1 volatile source over black and over white, in five layouts, with the exact
// fields each gives.
TEST(DDImageBlitTest, VolatileWhiteOverBlackAndWhite) {
    struct Case {
        DDPIXELFORMAT format;
        Fields overBlack, overWhite;
    } cases[] = {
        // The 5-bit factor of alpha 255 is 31 of 32.
        {DirectDrawRgbFormat(16), {30, 61, 30}, {31, 63, 31}},
        {DirectDrawRgbFormat(16, false, true), {30, 30, 30}, {31, 31, 31}},
        {DirectDrawRgbFormat(32), {254, 254, 254}, {255, 255, 255}},
        // Blue-high layouts take the per-channel blend with its own rounding.
        {DirectDrawRgbFormat(32, true), {253, 253, 253}, {254, 254, 254}},
        {DirectDrawRgbFormat(16, true), {30, 62, 30}, {30, 62, 30}},
    };
    for (const Case& c : cases) {
        TestDisplay t(c.format);
        auto source = t.Picture({0xFFFFFFFF}, 1, 1);
        source->SetVolatile(true);
        auto screen = t.Screen(2, 1);
        // Only pixel 0 is drawn; pixel 1 stays as filled.
        FillRaw(*screen, Pack(c.format, 0, 0, 0));
        screen->Blit(source.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, DRAW_MODE_NORMAL);
        // The red mask is streamed to tell the cases apart.
        EXPECT_EQ(FieldsOf(Raw(*screen, 0, 0), c.format), c.overBlack) << c.format.dwRBitMask;
        EXPECT_EQ(source->mNativeAlphaData, nullptr);  // a volatile source builds no tables

        const Fields top = Maximum(c.format);
        // White in each layout is every field at its maximum.
        FillRaw(*screen, Pack(c.format, top.red, top.green, top.blue));
        screen->Blit(source.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, DRAW_MODE_NORMAL);
        EXPECT_EQ(FieldsOf(Raw(*screen, 0, 0), c.format), c.overWhite);
    }
}

// The volatile route with partial alpha over a coloured destination, in every layout,
// the blue-high ones included (their own per-channel blend, each channel from its byte).
TEST(DDImageBlitTest, VolatilePartialAlphaInEveryLayout) {
    // Every fixture layout plus both blue-high ones, each compared raw with VolatilePixel.
    std::vector<Layout> layouts = Layouts();
    layouts.push_back({"565 blue high", DirectDrawRgbFormat(16, true)});
    layouts.push_back({"8888 blue high", DirectDrawRgbFormat(32, true)});
    const int width = int(kMixedRow.size());
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        auto source = t.Picture(kMixedRow, width, 1);
        source->SetVolatile(true);
        // Two pixels more than the source, one on each side of a blit at x = 1, to catch writes
        // past either end.
        const std::vector<uint32_t> before = ColouredRow(f, width + 2);
        auto screen = t.Screen(width + 2, 1);
        SetRow(*screen, before);
        screen->Blit(source.get(), 1, 0, Rect(0, 0, width, 1), Color::White, DRAW_MODE_NORMAL);
        EXPECT_EQ(Raw(*screen, 0, 0), before[0]);
        EXPECT_EQ(Raw(*screen, width + 1, 0), before[size_t(width) + 1]);
        for (int i = 0; i < width; ++i) {
            // Screen column i + 1 must hold the blend of source pixel i over what was there.
            const uint32_t want = VolatilePixel(before[size_t(i) + 1], kMixedRow[size_t(i)], f);
            EXPECT_EQ(Raw(*screen, i + 1, 0), want) << std::hex << "source " << kMixedRow[size_t(i)];
        }
    }
}

// The blue-high 5-6-5 blend rounds with a nudge of its mask, a sixteenth of a step or so:
// a channel that lands just below a step takes it, one halfway stays down. Exact fields,
// over a destination that is none of the answers.
TEST(DDImageBlitTest, VolatileBlueHighSixteenBitsNudgesPartialAlphaUpAStep) {
    const DDPIXELFORMAT f = DirectDrawRgbFormat(16, true);
    struct Case {
        uint32_t source;
        Fields dest, want;
    } cases[] = {
        // Half of 16/255 of a red step of 31 over red 10 is 5.97: 6 (truncated, 5); green
        // 20.99 and blue 10.97 likewise.
        {0x80100810, {10, 40, 20}, {6, 21, 11}},
        // Black at half over odd fields: 5.5, 20.5 and 10.5 stay down.
        {0x80000000, {11, 41, 21}, {5, 20, 10}},
    };
    for (const Case& c : cases) {
        TestDisplay t(f);
        // A one-pixel volatile source; screen pixel 1 is the control, and it must keep the
        // destination.
        auto source = t.Picture({c.source}, 1, 1);
        source->SetVolatile(true);
        auto screen = t.Screen(2, 1);
        FillRaw(*screen, Pack(f, c.dest.red, c.dest.green, c.dest.blue));
        screen->Blit(source.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, DRAW_MODE_NORMAL);
        EXPECT_EQ(FieldsOf(Raw(*screen, 0, 0), f), c.want) << std::hex << c.source;
        EXPECT_EQ(FieldsOf(Raw(*screen, 1, 0), f), c.dest) << std::hex << c.source;
    }
}

// Additive runs whose first pixel has a colour in only one channel, pure blue above all:
// the run is drawn, not taken for black.
TEST(DDImageBlitTest, AdditiveRunsStartingWithOneChannel) {
    // Most rows start with colour in only one channel, and the fourth ends in pure blue; blue 1 at
    // the start of the second row premultiplies to 0 in a 5-bit field but to 1 in an 8-bit one.
    const std::vector<std::vector<uint32_t>> rows = {
        {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF102030},
        {0xFF000001, 0xFF000008, 0xFF000000, 0xFF000000},
        {0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFF000000},
        {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF},
        {0x800000FF, 0x800000FF, 0x80000000, 0x80000010},
    };
    for (const Layout& layout : Layouts()) {
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        for (const std::vector<uint32_t>& row : rows) {
            // Every row is drawn untinted and with one per-channel tint.
            for (const Color& colour : {Color::White, Color(200, 120, 90, 255)}) {
                SCOPED_TRACE(std::string(layout.name) + " row starting " + std::to_string(row[0]) + " colour " +
                             std::to_string(colour.ToARGB()));
                const int width = int(row.size());
                auto source = t.Picture(row, width, 1);
                const std::vector<uint32_t> before = ColouredRow(f, width);
                auto screen = t.Screen(width, 1);
                SetRow(*screen, before);
                screen->Blit(source.get(), 0, 0, Rect(0, 0, width, 1), colour, DRAW_MODE_ADDITIVE);
                for (int i = 0; i < width; ++i) {
                    // Display and surface share the layout here, so AdditivePixel's two sets of
                    // masks agree.
                    EXPECT_EQ(Raw(*screen, i, 0), AdditivePixel(before[size_t(i)], row[size_t(i)], f, f, colour)) << i;
                }
            }
        }
    }
}

TEST(DDImageBlitTest, RunLengthRouteEdgeCases) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        const Fields black{0, 0, 0};

        // White at alpha 128 over black leaves the premultiplied colour; a transparent pixel
        // leaves the destination; opaque pixels keep their top bits.
        auto mixed = t.Picture({0x00FFFFFF, 0xFF408020, 0xFF408020, 0xFF408020, 0x80FFFFFF, 0x80FFFFFF}, 6, 1);
        auto screen = t.Screen(8, 1);
        screen->Blit(mixed.get(), 0, 0, Rect(0, 0, 6, 1), Color::White, DRAW_MODE_NORMAL);
        // White at alpha 128 premultiplies to 255 * 129 >> 8 = 128 per channel, so half is 128 cut
        // to each layout's field width.
        const Fields half = Truncated(f, 128, 128, 128);
        const Fields colour = Truncated(f, 0x40, 0x80, 0x20);
        // Black is expected where the clear pixel was.
        EXPECT_EQ(Row(*screen, 0, 6, f), (std::vector<Fields>{black, colour, colour, colour, half, half}));

        // A rectangle starting inside a run is drawn as that part of the row.
        FillRaw(*screen, 0);
        // Source x 2 to 5 is drawn at x 1, starting in the middle of the three-pixel opaque run:
        // two opaque pixels, then two half ones, with pixels 0 and 5 left black.
        screen->Blit(mixed.get(), 1, 0, Rect(2, 0, 4, 1), Color::White, DRAW_MODE_NORMAL);
        EXPECT_EQ(Row(*screen, 0, 6, f), (std::vector<Fields>{black, colour, colour, half, half, black}));

        // A one-pixel-wide source: every run is one pixel long.
        auto column = t.Picture({0xFF408020, 0x00FFFFFF, 0x80FFFFFF, 0xFF408020}, 1, 4);
        auto tall = t.Screen(1, 4);
        tall->Blit(column.get(), 0, 0, Rect(0, 0, 1, 4), Color::White, DRAW_MODE_NORMAL);
        const Fields want[] = {colour, black, half, colour};
        for (int y = 0; y < 4; ++y) EXPECT_EQ(FieldsOf(Raw(*tall, 0, y), f), want[y]) << y;
    }
}

TEST(DDImageBlitTest, RunsLongerThan255) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        std::vector<uint32_t> pixels(600);
        // 599 opaque pixels with red x % 256 and blue 255 - x % 256, so a pixel drawn in the wrong
        // place shows.
        for (int x = 0; x < 599; ++x) pixels[size_t(x)] = 0xFF000000u | uint32_t(x % 256) << 16 | uint32_t(255 - x % 256);
        pixels[599] = 0x40FFFFFF;  // one partial pixel sends the blit down the run-length route
        auto source = t.Picture(pixels, 600, 1);
        // Asserts that the first run-length entry is 255 for this 599-pixel opaque stretch before
        // the blit is checked.
        ASSERT_EQ(source->GetRLAlphaData()[0], 255);
        auto screen = t.Screen(600, 1);
        screen->Blit(source.get(), 0, 0, Rect(0, 0, 600, 1), Color::White, DRAW_MODE_NORMAL);
        for (int x = 0; x < 599; ++x) {
            // The partial pixel at 599 is not checked; every opaque one must carry its own colour.
            ASSERT_EQ(FieldsOf(Raw(*screen, x, 0), f), Truncated(f, uint32_t(x % 256), 0, uint32_t(255 - x % 256)))
                << x;
        }
    }
}

TEST(DDImageBlitTest, GreyTints) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        auto white = t.Picture({0xFFFFFFFF, 0xFFFFFFFF}, 2, 1);
        auto screen = t.Screen(2, 1);
        // Small odd fields, so a blit that changes nothing shows as exactly this raw value.
        const uint32_t before = Pack(f, 3, 5, 7);
        FillRaw(*screen, before);

        // Alpha 0 scales the source to nothing and keeps all of the destination.
        screen->Blit(white.get(), 0, 0, Rect(0, 0, 2, 1), Color(128, 128, 128, 0), DRAW_MODE_NORMAL);
        EXPECT_EQ(Raw(*screen, 0, 0), before);
        EXPECT_EQ(Raw(*screen, 1, 0), before);

        // Grey 128 halves an opaque source, truncating.
        screen->Blit(white.get(), 0, 0, Rect(0, 0, 2, 1), Color(128, 128, 128, 255), DRAW_MODE_NORMAL);
        const Fields top = Maximum(f);
        // Grey 128 over opaque white: at 16 bits the factor is 16, so 31 becomes 31 * 16 >> 5 = 15
        // and 63 becomes 31; at 32 bits 255 * 128 >> 8 = 127.
        const Fields halved = f.dwRGBBitCount == 16 ? Fields{top.red / 2, top.green / 2, top.blue / 2}
                                                    : Fields{127, 127, 127};
        EXPECT_EQ(FieldsOf(Raw(*screen, 1, 0), f), halved);
    }
}

TEST(DDImageBlitTest, MirroredRowsRunRightToLeft) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        // The fourth pixel, white, lies outside the 3-wide rectangle and must not be drawn.
        auto abc = t.Picture({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 4, 1);
        const Fields a = Truncated(f, 255, 0, 0), b = Truncated(f, 0, 255, 0), c = Truncated(f, 0, 0, 255);
        const Fields none{0, 0, 0};
        // From a zero screen the additive mode gives the same colours, so one expectation serves
        // both modes.
        for (int mode : {DRAW_MODE_NORMAL, DRAW_MODE_ADDITIVE}) {
            auto screen = t.Screen(5, 1);
            screen->BlitMirrored(abc.get(), 1, 0, Rect(0, 0, 3, 1), Color::White, mode);
            // Drawn reversed from x 1 (blue, green, red), with pixels 0 and 4 untouched.
            EXPECT_EQ(Row(*screen, 0, 5, f), (std::vector<Fields>{none, c, b, a, none})) << mode;
        }
    }
}

TEST(DDImageBlitTest, AdditiveSaturatesAndSkipsBlack) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        // Red 160 is 20 in a 5-bit field; 20 + 20 saturates there at 31.
        auto source = t.Picture({0xFFA00000, 0xFF000000, 0xFF101010}, 3, 1);
        auto screen = t.Screen(3, 1);
        // The destination starts at the source's own red, so the sum doubles it.
        const Fields start = Truncated(f, 0xA0, 0x40, 0x40);
        FillRaw(*screen, Pack(f, start.red, start.green, start.blue));
        screen->Blit(source.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, DRAW_MODE_ADDITIVE);
        const Fields top = Maximum(f);
        // Red is doubled and capped (20 + 20 gives 31 in 5 bits, 160 + 160 gives 255 in 8), and a
        // pure red source adds nothing to green or blue.
        EXPECT_EQ(FieldsOf(Raw(*screen, 0, 0), f), (Fields{std::min(2 * start.red, top.red), start.green, start.blue}));
        EXPECT_EQ(FieldsOf(Raw(*screen, 1, 0), f), start);  // black adds nothing
        if (f.dwRGBBitCount == 16) {
            EXPECT_EQ(FieldsOf(Raw(*screen, 0, 0), f).red, 31u);
        }
    }
}

// Only opaque and clear pixels, with no partial alpha: the copy route.
TEST(DDImageBlitTest, CopyRouteSkipsTransparentPixels) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        auto source = t.Picture({0xFFFF0000, 0x0000FF00}, 2, 1);
        auto screen = t.Screen(2, 1);
        const uint32_t before = Pack(f, 1, 2, 3);
        FillRaw(*screen, before);
        screen->Blit(source.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, DRAW_MODE_NORMAL);
        EXPECT_EQ(FieldsOf(Raw(*screen, 0, 0), f), Truncated(f, 255, 0, 0));
        // The clear pixel keeps the whole raw destination.
        EXPECT_EQ(Raw(*screen, 1, 0), before);
        // At 32 bits the copy carries the source's alpha byte into the unused top byte.
        if (f.dwRGBBitCount == 32) {
            EXPECT_EQ(Raw(*screen, 0, 0) >> 24, 0xFFu);
        }
    }
}

TEST(DDImageBlitTest, SurfaceToSurfaceGoesThroughBltWithTheColourKey) {
    TestDisplay t(DirectDrawRgbFormat(16));
    // The clear middle pixel is the one the colour key skips.
    auto source = t.Picture({0xFF00FF00, 0x00000000, 0xFF0000FF}, 3, 1);
    ASSERT_TRUE(source->BuildDDSurface());
    auto screen = t.Screen(3, 1);
    // A raw value that no source pixel produces.
    FillRaw(*screen, 0x1234);
    ASSERT_TRUE(screen->LockSurface());  // an outer holder, as during a frame
    screen->Blit(source.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, DRAW_MODE_NORMAL);
    // The blit left the outer lock in place.
    EXPECT_NE(screen->mLockedSurfaceDesc.lpSurface, nullptr);
    screen->UnlockSurface();
    // Opaque green and blue in 5-6-5, with the keyed pixel between them still holding 0x1234.
    EXPECT_EQ(Raw(*screen, 0, 0), 0x07E0u);
    EXPECT_EQ(Raw(*screen, 1, 0), 0x1234u);
    EXPECT_EQ(Raw(*screen, 2, 0), 0x001Fu);
    EXPECT_TRUE(source->mDrawn);
}

TEST(DDImageBlitTest, OtherDepthsAreLeftAlone) {
    TestDisplay t(DirectDrawRgbFormat(32));
    const DDPIXELFORMAT deep = DirectDrawRgbFormat(24);
    // A 24-bit screen on a 32-bit display, made through Screen's third argument.
    auto screen = t.Screen(3, 2, &deep);
    FillRaw(*screen, 0x5A5A5A);
    auto source = t.Picture({0xFFFFFFFF, 0x80FFFFFF, 0xFF000000}, 3, 1);
    auto keyed = t.Picture({0xFFFFFFFF, 0x00FFFFFF, 0xFF00FF00}, 3, 1);
    const Rect all(0, 0, 3, 1);
    // Fills, then plain, keyed, tinted, additive and mirrored blits, each of which would change
    // pixels at a handled depth.
    screen->FillRect(Rect(0, 0, 3, 2), Color(255, 0, 0), DRAW_MODE_NORMAL);
    screen->FillRect(Rect(0, 0, 3, 2), Color(255, 0, 0), DRAW_MODE_ADDITIVE);
    screen->Blit(source.get(), 0, 0, all, Color::White, DRAW_MODE_NORMAL);
    screen->Blit(keyed.get(), 0, 0, all, Color::White, DRAW_MODE_NORMAL);
    screen->Blit(source.get(), 0, 0, all, Color(10, 20, 30), DRAW_MODE_NORMAL);
    screen->Blit(source.get(), 0, 1, all, Color::White, DRAW_MODE_ADDITIVE);
    screen->BlitMirrored(source.get(), 0, 1, all, Color::White, DRAW_MODE_NORMAL);
    // Every pixel of both rows must still read 0x5A5A5A.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Raw(*screen, x, y), 0x5A5A5Au) << x << "," << y;
    }
}

TEST(DDImageBlitTest, RectangleFills) {
    struct Case {
        DDPIXELFORMAT format;
        Fields opaqueWhite, halfWhiteOverBlack;
    } cases[] = {
        {DirectDrawRgbFormat(16), {31, 63, 31}, {15, 31, 15}},
        {DirectDrawRgbFormat(16, false, true), {31, 31, 31}, {15, 15, 15}},
        {DirectDrawRgbFormat(32), {254, 254, 254}, {127, 127, 127}},
        {DirectDrawRgbFormat(32, true), {254, 254, 254}, {127, 127, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.dwGBitMask);
        const DDPIXELFORMAT& f = c.format;
        TestDisplay t(f);
        auto screen = t.Screen(4, 2);
        const Fields top = Maximum(f);
        const uint32_t white = Pack(f, top.red, top.green, top.blue);

        // Columns 1 and 2 only; the pixels outside stay zero.
        screen->FillRect(Rect(1, 0, 2, 2), Color(255, 255, 255), DRAW_MODE_NORMAL);
        EXPECT_EQ(FieldsOf(Raw(*screen, 1, 1), f), c.opaqueWhite);
        EXPECT_EQ(Raw(*screen, 0, 0), 0u);
        EXPECT_EQ(Raw(*screen, 3, 1), 0u);

        FillRaw(*screen, 0);
        // Half white over black gives 15 of 31 at 16 bits and 127 at 32.
        screen->FillRect(Rect(0, 0, 4, 2), Color(255, 255, 255, 128), DRAW_MODE_NORMAL);
        EXPECT_EQ(FieldsOf(Raw(*screen, 2, 1), f), c.halfWhiteOverBlack);
        FillRaw(*screen, white);
        // Half black over white must land on the same fields as half white over black.
        screen->FillRect(Rect(0, 0, 4, 2), Color(0, 0, 0, 128), DRAW_MODE_NORMAL);
        EXPECT_EQ(FieldsOf(Raw(*screen, 2, 1), f), c.halfWhiteOverBlack);

        const uint32_t some = Pack(f, 3, 9, 6);
        FillRaw(*screen, some);
        // Alpha 0 leaves the destination in either mode.
        screen->FillRect(Rect(0, 0, 4, 2), Color(200, 100, 50, 0), DRAW_MODE_NORMAL);
        EXPECT_EQ(Raw(*screen, 0, 0), some);
        screen->FillRect(Rect(0, 0, 4, 2), Color(200, 100, 50, 0), DRAW_MODE_ADDITIVE);
        EXPECT_EQ(Raw(*screen, 0, 0), some);
        // Opaque additive red fills the red field to its maximum and leaves green at 9 and blue at
        // 6.
        screen->FillRect(Rect(0, 0, 4, 2), Color(255, 0, 0, 255), DRAW_MODE_ADDITIVE);
        EXPECT_EQ(FieldsOf(Raw(*screen, 3, 1), f), (Fields{top.red, 9, 6}));
    }
}

// On opaque pictures the surface blit and the memory blit agree pixel for pixel (the
// surface's unused top byte aside).
TEST(DDImageBlitTest, MatchesMemoryImageOnThirtyTwoBits) {
    TestDisplay t(DirectDrawRgbFormat(32));
    std::mt19937 random(7);
    constexpr int W = 37, H = 23;
    // An opaque background, so the memory image and the surface start from the same colours.
    std::vector<uint32_t> background(size_t(W * H));
    for (uint32_t& p : background) p = 0xFF000000u | (random() & 0xFFFFFF);
    for (int variant = 0; variant < 2; ++variant) {
        std::vector<uint32_t> tile(size_t(17 * 9));
        for (uint32_t& p : tile) {
            // The second variant has holes: alpha 0 beside 255, the copy route's case.
            const bool hole = variant == 1 && (random() % 3) == 0;
            // Holes keep their colour bytes but have alpha 0.
            p = (hole ? 0u : 0xFF000000u) | (random() & 0xFFFFFF);
        }
        auto source = t.Picture(tile, 17, 9);
        // The same tile as a memory image, drawn into a memory copy of the background.
        Orvo::MemoryImage memorySource(nullptr);
        memorySource.SetBits(tile.data(), 17, 9);

        auto screen = t.Screen(W, H);
        // Copied row by row, because the surface's pitch can exceed W * 4.
        ASSERT_TRUE(screen->LockSurface());
        uint8_t* base = static_cast<uint8_t*>(screen->mLockedSurfaceDesc.lpSurface);
        for (int y = 0; y < H; ++y) {
            std::memcpy(base + y * screen->mLockedSurfaceDesc.lPitch, &background[size_t(y * W)], W * 4);
        }
        screen->UnlockSurface();
        Orvo::MemoryImage memory(nullptr);
        memory.SetBits(background.data(), W, H);

        // A whole tile at the corner, an inner part at (20, 14), and the source's last column at x
        // 36, the screen's last column, over rows 3 to 11.
        const Rect parts[] = {Rect(0, 0, 17, 9), Rect(3, 2, 10, 5), Rect(16, 0, 1, 9)};
        const int spots[][2] = {{0, 0}, {20, 14}, {36, 3}};
        for (int i = 0; i < 3; ++i) {
            screen->Blit(source.get(), spots[i][0], spots[i][1], parts[i], Color::White, DRAW_MODE_NORMAL);
            memory.Blit(&memorySource, spots[i][0], spots[i][1], parts[i], Color::White, DRAW_MODE_NORMAL);
        }
        const uint32_t* want = memory.GetBits();
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Only the 24 colour bits are compared.
                ASSERT_EQ(Raw(*screen, x, y) & 0xFFFFFF, want[y * W + x] & 0xFFFFFF) << variant << ": " << x << "," << y;
            }
        }
    }
}

// Every tint and alpha of the run-length route, plain and mirrored, from a plain, a
// palettized and a volatile source, over a coloured destination, against the formulas.
TEST(DDImageBlitTest, RunLengthRouteFollowsItsFormulas) {
    const int width = int(kMixedRow.size());
    for (const Layout& layout : Layouts()) {
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        // The same row as a plain, a palettized and a volatile source.
        for (const char* form : {"plain", "palettized", "volatile"}) {
            auto source = t.Picture(kMixedRow, width, 1);
            if (std::string(form) == "palettized") {
                ASSERT_TRUE(source->Palettize());
            }
            if (std::string(form) == "volatile") source->SetVolatile(true);
            for (const Color& colour : Tints()) {
                // A volatile source goes its own way when untinted (tested above).
                if (std::string(form) == "volatile" && colour == Color::White) continue;
                for (bool mirrored : {false, true}) {
                    SCOPED_TRACE(std::string(layout.name) + " " + form + (mirrored ? " mirrored" : "") + " colour " +
                                 std::to_string(colour.ToARGB()));
                    const std::vector<uint32_t> before = ColouredRow(f, width + 2);
                    auto screen = t.Screen(width + 2, 1);
                    SetRow(*screen, before);
                    if (mirrored) {
                        screen->BlitMirrored(source.get(), 1, 0, Rect(0, 0, width, 1), colour, DRAW_MODE_NORMAL);
                    } else {
                        screen->Blit(source.get(), 1, 0, Rect(0, 0, width, 1), colour, DRAW_MODE_NORMAL);
                    }
                    // Columns 0 and width + 1 lie outside the blit and keep their values.
                    EXPECT_EQ(Raw(*screen, 0, 0), before[0]);
                    EXPECT_EQ(Raw(*screen, width + 1, 0), before[size_t(width) + 1]);
                    for (int i = 0; i < width; ++i) {
                        // Mirrored, source pixel i lands at width - i: with a width of 10, pixel 0
                        // goes to column 10 and pixel 9 to column 1.
                        const int column = mirrored ? width - i : 1 + i;
                        const uint32_t want = RunLengthPixel(before[size_t(column)], kMixedRow[size_t(i)], f, colour);
                        EXPECT_EQ(Raw(*screen, column, 0), want) << std::hex << "source " << kMixedRow[size_t(i)];
                    }
                }
            }
        }
    }
}

// The additive route, plain and mirrored, untinted and tinted, from a source with partial
// alpha (added premultiplied) and from a palettized one, over a coloured destination.
TEST(DDImageBlitTest, AdditiveRouteFollowsItsFormulas) {
    const int width = int(kMixedRow.size());
    for (const Layout& layout : Layouts()) {
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        for (bool palettized : {false, true}) {
            auto source = t.Picture(kMixedRow, width, 1);
            if (palettized) {
                ASSERT_TRUE(source->Palettize());
            }
            for (const Color& colour : Tints()) {
                for (bool mirrored : {false, true}) {
                    SCOPED_TRACE(std::string(layout.name) + (palettized ? " palettized" : "") +
                                 (mirrored ? " mirrored" : "") + " colour " + std::to_string(colour.ToARGB()));
                    const std::vector<uint32_t> before = ColouredRow(f, width + 2);
                    auto screen = t.Screen(width + 2, 1);
                    SetRow(*screen, before);
                    if (mirrored) {
                        screen->BlitMirrored(source.get(), 1, 0, Rect(0, 0, width, 1), colour, DRAW_MODE_ADDITIVE);
                    } else {
                        screen->Blit(source.get(), 1, 0, Rect(0, 0, width, 1), colour, DRAW_MODE_ADDITIVE);
                    }
                    EXPECT_EQ(Raw(*screen, 0, 0), before[0]);
                    EXPECT_EQ(Raw(*screen, width + 1, 0), before[size_t(width) + 1]);
                    for (int i = 0; i < width; ++i) {
                        const int column = mirrored ? width - i : 1 + i;
                        // Display and surface layouts match, so one format serves for both.
                        const uint32_t want = AdditivePixel(before[size_t(column)], kMixedRow[size_t(i)], f, f, colour);
                        EXPECT_EQ(Raw(*screen, column, 0), want) << std::hex << "source " << kMixedRow[size_t(i)];
                    }
                }
            }
        }
    }
}

// An additive blit onto a surface of another layout than the display's: the display's
// saturate tables and shifts do not fit its fields (a 32-bit sum would index far past a
// 5-6-5 display's tables), so the surface is left as it was, tinted or not.
TEST(DDImageBlitTest, AdditiveOntoASurfaceOfAnotherLayoutLeavesIt) {
    struct Case { const char* name; DDPIXELFORMAT display, surface; } cases[] = {
        {"565 display, 8888 surface", DirectDrawRgbFormat(16), DirectDrawRgbFormat(32)},
        {"8888 display, 565 surface", DirectDrawRgbFormat(32), DirectDrawRgbFormat(16)},
        {"565 display, 555 surface", DirectDrawRgbFormat(16), DirectDrawRgbFormat(16, false, true)},
    };
    const int width = int(kMixedRow.size());
    for (const Case& c : cases) {
        TestDisplay t(c.display);
        auto source = t.Picture(kMixedRow, width, 1);
        for (const Color& colour : {Color::White, Color(200, 120, 40, 170)}) {
            for (bool mirrored : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (mirrored ? " mirrored" : "") + " colour " +
                             std::to_string(colour.ToARGB()));
                // The screen is in the surface's layout, not the display's.
                auto screen = t.Screen(width, 1, &c.surface);
                // The coloured row is built in the surface's layout, so its raw values are valid
                // there.
                const std::vector<uint32_t> before = ColouredRow(c.surface, width);
                SetRow(*screen, before);
                if (mirrored) {
                    screen->BlitMirrored(source.get(), 0, 0, Rect(0, 0, width, 1), colour, DRAW_MODE_ADDITIVE);
                } else {
                    screen->Blit(source.get(), 0, 0, Rect(0, 0, width, 1), colour, DRAW_MODE_ADDITIVE);
                }
                // Every pixel keeps its raw value, tinted or not, plain or mirrored.
                for (int i = 0; i < width; ++i) EXPECT_EQ(Raw(*screen, i, 0), before[size_t(i)]) << i;
                // mDrawn is set even though nothing changed.
                EXPECT_TRUE(source->mDrawn);
            }
        }
    }
}

// The copy route from a palettized source: opaque pixels are stored, transparent ones
// leave the destination.
TEST(DDImageBlitTest, CopyRouteFromAPalettizedSource) {
    // Alpha is only 0 or 255, so the palettized source has transparency but no partial alpha, as
    // checked next.
    const std::vector<uint32_t> keyed = {0x00FFFFFF, 0xFF3C78B4, 0xFF5A1E96, 0x00000000, 0xFF808080, 0x00123456, 0xFF00FF00};
    const int width = int(keyed.size());
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const DDPIXELFORMAT& f = layout.format;
        TestDisplay t(f);
        auto source = t.Picture(keyed, width, 1);
        ASSERT_TRUE(source->Palettize());
        ASSERT_TRUE(source->mHasTrans);
        ASSERT_FALSE(source->mHasAlpha);
        const std::vector<uint32_t> before = ColouredRow(f, width);
        auto screen = t.Screen(width, 1);
        SetRow(*screen, before);
        screen->Blit(source.get(), 0, 0, Rect(0, 0, width, 1), Color::White, DRAW_MODE_NORMAL);
        // 16-bit pixels are compared in their low 16 bits.
        const uint32_t cut = f.dwRGBBitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        for (int i = 0; i < width; ++i) {
            const uint32_t p = keyed[size_t(i)];
            // An opaque pixel is stored as its native value, alpha byte included at 32 bits.
            EXPECT_EQ(Raw(*screen, i, 0), (p >> 24) == 0 ? before[size_t(i)] : Native(p, f) & cut) << std::hex << p;
        }
    }
}


// A display picture and a plain memory image go through the same formulas, plain and
// mirrored; an image without pixels of its own draws nothing in any mode.
TEST(DDImageBlitTest, SourcesOfEveryKind) {
    const DDPIXELFORMAT f = DirectDrawRgbFormat(32);
    TestDisplay t(f);
    const int width = int(kMixedRow.size());
    auto picture = t.Picture(kMixedRow, width, 1);
    Orvo::MemoryImage memory(nullptr);
    memory.SetBits(kMixedRow.data(), width, 1);
    // An Image with a size but no pixels of its own.
    Orvo::Image bare;
    bare.mWidth = width;
    bare.mHeight = 1;
    const std::vector<uint32_t> before = ColouredRow(f, width);
    struct Case {
        const char* name;
        Orvo::Image* source;
        bool mirrored;
        int mode;
    } cases[] = {
        {"picture", picture.get(), false, DRAW_MODE_NORMAL},
        {"memory", &memory, false, DRAW_MODE_NORMAL},
        {"picture mirrored", picture.get(), true, DRAW_MODE_NORMAL},
        {"memory mirrored", &memory, true, DRAW_MODE_NORMAL},
        {"bare", &bare, false, DRAW_MODE_NORMAL},
        {"bare mirrored", &bare, true, DRAW_MODE_NORMAL},
        {"bare additive", &bare, false, DRAW_MODE_ADDITIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = t.Screen(width, 1);
        SetRow(*screen, before);
        if (c.mirrored) {
            screen->BlitMirrored(c.source, 0, 0, Rect(0, 0, width, 1), Color::White, c.mode);
        } else {
            screen->Blit(c.source, 0, 0, Rect(0, 0, width, 1), Color::White, c.mode);
        }
        for (int i = 0; i < width; ++i) {
            // Drawn at x 0, so mirrored pixel i goes to column width - 1 - i.
            const int column = c.mirrored ? width - 1 - i : i;
            // The bare image leaves every pixel; the other sources follow the untinted run-length
            // formula.
            const uint32_t want = c.source == &bare ? before[size_t(column)]
                                                    : RunLengthPixel(before[size_t(column)], kMixedRow[size_t(i)], f,
                                                                     Color::White);
            EXPECT_EQ(Raw(*screen, column, 0), want) << i;
        }
    }
}

// Untinted rows onto a 32-bit surface of either channel order, from random rectangles of
// a picture whose pixels come in runs wholly clear, wholly opaque or of any alpha, at
// random places over a destination whose every byte is random (the byte outside the
// channels too), follow the route's formula; the pixels around the rectangle stay.
TEST(DDImageBlitTest, UntintedRowsOnThirtyTwoBitsFollowTheFormula) {
    // A 40 x 5 source placed inside a 48 x 7 destination.
    constexpr int SOURCE_WIDTH = 40, SOURCE_HEIGHT = 5, WIDTH = 48, HEIGHT = 7;
    std::mt19937 random(2032);
    for (bool bgr : {false, true}) {
        const DDPIXELFORMAT f = DirectDrawRgbFormat(32, bgr);
        TestDisplay t(f);
        for (int round = 0; round < 60; ++round) {
            std::vector<uint32_t> pixels(size_t(SOURCE_WIDTH) * SOURCE_HEIGHT);
            uint32_t runAlpha = 0;
            for (size_t i = 0; i < pixels.size(); ++i) {
                // Every eighth pixel starts a run of alpha 0, 255 or 128, with 255 twice as likely
                // as either of the others.
                if (i % 8 == 0) runAlpha = std::vector<uint32_t>{0x00, 0xFF, 0x80, 0xFF}[random() % 4];
                // About one pixel in five takes any alpha, breaking the run.
                const uint32_t alpha = random() % 5 == 0 ? random() % 256 : runAlpha;
                pixels[i] = alpha << 24 | (random() & 0xFFFFFF);
            }
            auto source = t.Picture(pixels, SOURCE_WIDTH, SOURCE_HEIGHT);
            const int rectX = int(random() % SOURCE_WIDTH), rectY = int(random() % SOURCE_HEIGHT);
            // The rectangle always lies inside the source and is at least 1 x 1.
            const Rect rect(rectX, rectY, 1 + int(random() % uint32_t(SOURCE_WIDTH - rectX)),
                            1 + int(random() % uint32_t(SOURCE_HEIGHT - rectY)));
            // The placement keeps the rectangle wholly on the screen.
            const int x = int(random() % uint32_t(WIDTH - rect.mWidth + 1));
            const int y = int(random() % uint32_t(HEIGHT - rect.mHeight + 1));
            auto screen = t.Screen(WIDTH, HEIGHT);
            std::vector<uint32_t> before(size_t(WIDTH) * HEIGHT);
            // Full 32-bit random values, so the byte outside the channels is random too.
            for (uint32_t& p : before) p = uint32_t(random());
            ASSERT_TRUE(screen->LockSurface());
            for (int row = 0; row < HEIGHT; ++row) {
                std::memcpy(static_cast<uint8_t*>(screen->mLockedSurfaceDesc.lpSurface) +
                                row * screen->mLockedSurfaceDesc.lPitch,
                            &before[size_t(row) * WIDTH], WIDTH * sizeof(uint32_t));
            }
            screen->UnlockSurface();
            screen->Blit(source.get(), x, y, rect, Color::White, DRAW_MODE_NORMAL);
            for (int row = 0; row < HEIGHT; ++row) {
                for (int column = 0; column < WIDTH; ++column) {
                    const uint32_t d = before[size_t(row) * WIDTH + size_t(column)];
                    const bool inside = column >= x && column < x + rect.mWidth && row >= y && row < y + rect.mHeight;
                    // The source pixel under this destination pixel, offset by the rectangle's
                    // corner.
                    const uint32_t p = inside ? pixels[size_t(rect.mY + row - y) * SOURCE_WIDTH +
                                                       size_t(rect.mX + column - x)]
                                              : 0;
                    // Compared in all 32 bits, the top byte included.
                    const uint32_t want = inside ? RunLengthPixel(d, p, f, Color::White) : d;
                    ASSERT_EQ(Raw(*screen, column, row), want)
                        << (bgr ? "bgr" : "rgb") << " round " << round << " at " << column << "," << row;
                }
            }
        }
    }
}

// Random pictures, parts of them and destinations through the run-length route (and the
// copy route, where an untinted picture has no partial alpha) on every layout: rows of
// every width up to past two groups of the row kernels, pictures wholly opaque, keyed
// (clear or opaque only) or with partial alpha in runs of like pixels, untinted, grey,
// alpha-modulated and coloured, plain and mirrored.
TEST(DDImageBlitTest, RunLengthRouteMatchesItsFormulasOnRandomPictures) {
    constexpr int WIDTH = 45, HEIGHT = 6;
    std::vector<Layout> layouts = Layouts();
    layouts.push_back({"565 blue high", DirectDrawRgbFormat(16, true)});
    layouts.push_back({"555 blue high", DirectDrawRgbFormat(16, true, true)});
    std::mt19937 random(43);
    for (const Layout& layout : layouts) {
        const DDPIXELFORMAT& f = layout.format;
        // 16-bit destinations keep only 16 bits of the random values and of the expected ones.
        const uint32_t cut = f.dwRGBBitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        TestDisplay t(f);
        auto screen = t.Screen(WIDTH, HEIGHT);
        for (int round = 0; round < 120; ++round) {
            // The picture kind rotates from round to round.
            const int kind = round % 3;  // 0 opaque, 1 keyed, 2 partial alpha
            const int pictureWidth = 1 + int(random() % 40), pictureHeight = 1 + int(random() % 4);
            std::vector<uint32_t> pixels(size_t(pictureWidth) * size_t(pictureHeight));
            uint32_t alpha = 255;
            for (size_t i = 0; i < pixels.size(); ++i) {
                // About one pixel in six changes the alpha, so like pixels come in runs.
                if (random() % 6 == 0) {
                    const uint32_t roll = random() % 4;
                    // Opaque pictures keep 255; keyed ones take 0 on a roll of 0 and 255
                    // otherwise; partial ones take 0, 255 or any value.
                    alpha = kind == 0 ? 255 : roll == 0 ? 0 : roll == 1 || kind == 1 ? 255 : random() % 256;
                }
                pixels[i] = alpha << 24 | (random() & 0xFFFFFF);
            }
            auto picture = t.Picture(pixels, pictureWidth, pictureHeight);
            const int srcX = int(random() % uint32_t(pictureWidth)), srcY = int(random() % uint32_t(pictureHeight));
            const Rect part(srcX, srcY, 1 + int(random() % uint32_t(pictureWidth - srcX)),
                            1 + int(random() % uint32_t(pictureHeight - srcY)));
            const int x = int(random() % uint32_t(WIDTH - part.mWidth + 1));
            const int y = int(random() % uint32_t(HEIGHT - part.mHeight + 1));
            const int grey = int(random() % 256);
            // Untinted, grey, white with alpha 1 to 254, grey with any alpha, and any colour.
            const Color colours[] = {Color::White, Color(grey, grey, grey, 255),
                                     Color(255, 255, 255, 1 + int(random() % 254)),
                                     Color(grey, grey, grey, int(random() % 256)),
                                     Color(int(random() % 256), int(random() % 256), int(random() % 256),
                                           int(random() % 256))};
            // Colour index (round / 3) mod 5 against kind round mod 3, so every kind meets every
            // colour once in each 15 rounds.
            const Color& colour = colours[size_t(round / 3) % std::size(colours)];
            const bool mirrored = round % 7 == 0;

            std::vector<uint32_t> before(size_t(WIDTH) * HEIGHT);
            for (uint32_t& p : before) p = uint32_t(random()) & cut;
            ASSERT_TRUE(screen->LockSurface());
            const DDSURFACEDESC& desc = screen->mLockedSurfaceDesc;
            const size_t bytes = f.dwRGBBitCount / 8;
            for (int py = 0; py < HEIGHT; ++py) {
                uint8_t* row = static_cast<uint8_t*>(desc.lpSurface) + size_t(py) * size_t(desc.lPitch);
                for (int px = 0; px < WIDTH; ++px) std::memcpy(row + size_t(px) * bytes, &before[size_t(py) * WIDTH + size_t(px)], bytes);
            }
            screen->UnlockSurface();
            if (mirrored) {
                screen->BlitMirrored(picture.get(), x, y, part, colour, DRAW_MODE_NORMAL);
            } else {
                screen->Blit(picture.get(), x, y, part, colour, DRAW_MODE_NORMAL);
            }
            for (int py = 0; py < HEIGHT; ++py) {
                for (int px = 0; px < WIDTH; ++px) {
                    uint32_t want = before[size_t(py) * WIDTH + size_t(px)];
                    if (px >= x && px < x + part.mWidth && py >= y && py < y + part.mHeight) {
                        // Mirrored, the source column counts back from the part's right edge.
                        const int column = mirrored ? part.mWidth - 1 - (px - x) : px - x;
                        const uint32_t p = pixels[size_t(srcY + py - y) * size_t(pictureWidth) + size_t(srcX + column)];
                        // The expected pixel from the run-length formula, cut to the pixel width;
                        // the copy-route cases must give the same value.
                        want = RunLengthPixel(want, p, f, colour) & cut;
                    }
                    ASSERT_EQ(Raw(*screen, px, py), want) << layout.name << " round " << round << " colour "
                                                          << std::hex << colour.ToARGB() << " at " << std::dec << px
                                                          << "," << py;
                }
            }
        }
    }
}

}  // namespace
