// Pixel results of the draw functions of the 5-6-5 and 5-5-5 formats: packing, the
// 16-bit blend, nearest and bilinear texels, vertex colour and modulation, read back exactly.
#include <gtest/gtest.h>

#include <vector>

#include "framework/swtri/SWTriDrawFuncs.h"
#include "tests/framework/swtri/SWTriTestSupport.h"

using namespace Orvo;
using namespace SWTriTest;

namespace {

// The colour info is alpha, red, green, blue, in that order. The case {255, 255, 128, 0} giving
// red 31, green 31 of 63 and blue 0 shows this.
constexpr SWTri_ColorInfo kWhite{255, 255, 255, 255};

// Channels at the pixel's own widths: 0 to 31 for red and blue, and 0 to 63 for green in 5-6-5 or
// 0 to 31 in 5-5-5.
struct Fields {
    uint32_t r, g, b;
};

// One example drawn in both layouts; the destination and the results are given as fields.
struct Case {
    const char* what;
    // f565 and f555 draw the same option set in the two layouts and are fed the same values, texel
    // and colour.
    SWTri_DrawTriFunc f565;
    SWTri_DrawTriFunc f555;
    // Given at 5-6-5 widths; RunCases narrows it for the 5-5-5 draw.
    Fields dest;
    Values values;
    uint32_t texel;
    SWTri_ColorInfo color;
    // Expected results, each at its own layout's widths.
    Fields want565;
    Fields want555;
};

uint16_t Pack565(Fields f) { return Rgb565(f.r, f.g, f.b); }
uint16_t Pack555(Fields f) { return Rgb555(f.r, f.g, f.b); }

// Each case is drawn twice, once per layout, on a texture whose every texel is c.texel. Each
// draw's single written pixel is compared in packed form.
template <size_t N>
void RunCases(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        Texture texture(c.texel);
        // The 5-5-5 destination gets the green field's top bits dropped to fit 5 bits.
        const Fields dest555{c.dest.r, c.dest.g > 31 ? c.dest.g >> 1 : c.dest.g, c.dest.b};
        EXPECT_EQ(DrawOne<uint16_t>(c.f565, Pack565(c.dest), c.values, &texture.info, c.color), Pack565(c.want565))
            << c.what << " (5-6-5)";
        EXPECT_EQ(DrawOne<uint16_t>(c.f555, Pack555(dest555), c.values, &texture.info, c.color), Pack555(c.want555))
            << c.what << " (5-5-5)";
    }
}

// Sets the 16.16 alpha and colour values directly. This reaches fractions and negatives, such as
// 0x80001 or -1, that the thresholds and clamps depend on.
Values Raw(int32_t a, int32_t r, int32_t g, int32_t b) {
    Values values;
    values.a = a;
    values.r = r;
    values.g = g;
    values.b = b;
    return values;
}

constexpr Fields kBlack{0, 0, 0};
constexpr Fields kWhite565{31, 63, 31};
constexpr Fields kWhite555{31, 31, 31};
// 255.0 in 16.16.
constexpr int32_t k255 = 255 << 16;

}  // namespace

TEST(SWTriPixels16Test, VertexColourPackingAndBlend) {
    // For the "truncated" case, 5-6-5 gives red 200 >> 3 = 25, green 100 >> 2 = 25 and blue 50 >>
    // 3 = 6; 5-5-5 gives green 100 >> 3 = 12. The alpha cases show 8.0 leaving the pixel, anything
    // just above it blending, and 240.0 still blending rather than writing outright.
    const Case cases[] = {
        {"opaque white", SWTri_DrawTri_565_V, SWTri_DrawTri_555_V, kBlack, Argb(0xFFFFFFFF), 0, kWhite, kWhite565,
         kWhite555},
        {"200, 100, 50 truncated", SWTri_DrawTri_565_BVL, SWTri_DrawTri_555_BVL, kBlack, Argb(0xFFC86432), 0, kWhite,
         {25, 25, 6}, {25, 12, 6}},
        {"alpha 8.0 is left", SWTri_DrawTri_565_V, SWTri_DrawTri_555_V, kWhite565, Raw(0x80000, 0, 0, 0), 0, kWhite,
         kWhite565, kWhite555},
        {"black just above 8.0 onto white", SWTri_DrawTri_565_V, SWTri_DrawTri_555_V, kWhite565,
         Raw(0x80001, 0, 0, 0), 0, kWhite, {29, 59, 29}, {29, 29, 29}},
        {"white at 240.0 onto black", SWTri_DrawTri_565_VL, SWTri_DrawTri_555_VL, kBlack,
         Raw(240 << 16, k255, k255, k255), 0, kWhite, {29, 59, 29}, {29, 29, 29}},
        {"black at 240.0 onto white", SWTri_DrawTri_565_V, SWTri_DrawTri_555_V, kWhite565, Raw(240 << 16, 0, 0, 0), 0,
         kWhite, {0, 1, 0}, kBlack},
        {"white 128 onto black", SWTri_DrawTri_565_BV, SWTri_DrawTri_555_BV, kBlack, Argb(0x80FFFFFF), 0, kWhite,
         {15, 31, 15}, {15, 15, 15}},
        {"black 128 onto white", SWTri_DrawTri_565_V, SWTri_DrawTri_555_V, kWhite565, Argb(0x80000000), 0, kWhite,
         {14, 29, 14}, {14, 14, 14}},
        {"white 128 onto white", SWTri_DrawTri_565_V, SWTri_DrawTri_555_V, kWhite565, Argb(0x80FFFFFF), 0, kWhite,
         {29, 60, 29}, {29, 29, 29}},
        // Modulated corners: alpha 255 by 8 is 7.97 (left), by 9 is 8.96 (blended with 8).
        {"modulated alpha 8 draws nothing", SWTri_DrawTri_565_VM, SWTri_DrawTri_555_VM, kWhite565, Argb(0xFF000000), 0,
         {8, 255, 255, 255}, kWhite565, kWhite555},
        {"modulated alpha 9 blends", SWTri_DrawTri_565_BVML, SWTri_DrawTri_555_BVML, kWhite565, Argb(0xFF000000), 0,
         {9, 255, 255, 255}, {29, 59, 29}, {29, 29, 29}},
        // Values a hair below zero are held at 0: no bright speck, no opaque write.
        {"alpha below zero leaves the pixel", SWTri_DrawTri_565_V, SWTri_DrawTri_555_V, kWhite565,
         Raw(-1, 0, 0, 0), 0, kWhite, kWhite565, kWhite555},
        {"blue below zero reads 0", SWTri_DrawTri_565_V, SWTri_DrawTri_555_V, kWhite565, Raw(k255, 0, 0, -1), 0, kWhite,
         kBlack, kBlack},
    };
    RunCases(cases);
}

TEST(SWTriPixels16Test, NearestTexels) {
    // The colour values are zero here, so only the texel and the drawing colour decide the result.
    const Values at = Argb(0, Centre(1), Centre(1));
    // u 4 and v 3 address index 3 * 4 + 4 = 16, one past the last texel.
    const Values past = Argb(0, 4 << 16, 3 << 16);  // index 16 of 16
    // Past the texels, T writes black and TM at alpha 241 does the same, while TB leaves the
    // pixel. Texel alpha 8 is skipped, 239 blends, and 240 is written outright.
    const Case cases[] = {
        {"T past the texels writes black", SWTri_DrawTri_565_T, SWTri_DrawTri_555_T, kWhite565, past, 0xFFFFFFFF,
         kWhite, kBlack, kBlack},
        {"TB past the texels leaves", SWTri_DrawTri_565_TB, SWTri_DrawTri_555_TB, kWhite565, past, 0xFFFFFFFF, kWhite,
         kWhite565, kWhite555},
        {"TM past the texels, alpha 241", SWTri_DrawTri_565_TM, SWTri_DrawTri_555_TM, kWhite565, past, 0xFFFFFFFF,
         {241, 255, 255, 255}, kBlack, kBlack},
        {"TB alpha 8 leaves", SWTri_DrawTri_565_TB, SWTri_DrawTri_555_TB, kBlack, at, 0x08FFFFFF, kWhite, kBlack,
         kBlack},
        {"TB alpha 240 is outright", SWTri_DrawTri_565_TB, SWTri_DrawTri_555_TB, kBlack, at, 0xF0FFFFFF, kWhite,
         kWhite565, kWhite555},
        {"white 239 onto white", SWTri_DrawTri_565_TB, SWTri_DrawTri_555_TB, kWhite565, at, 0xEFFFFFFF, kWhite,
         {30, 62, 30}, {30, 30, 30}},
        {"black 128 onto white", SWTri_DrawTri_565_TB, SWTri_DrawTri_555_TB, kWhite565, at, 0x80000000, kWhite,
         {14, 29, 14}, {14, 14, 14}},
        {"white 9 onto black", SWTri_DrawTri_565_TB, SWTri_DrawTri_555_TB, kBlack, at, 0x09FFFFFF, kWhite, {1, 2, 1},
         {1, 1, 1}},
        {"TM alpha 0 weighs white by 31/32", SWTri_DrawTri_565_TM, SWTri_DrawTri_555_TM, kWhite565, at, 0xFFFFFFFF,
         {0, 255, 255, 255}, {30, 61, 30}, {30, 30, 30}},
        {"TBM: texel 128, 64, 192 by alpha 128", SWTri_DrawTri_565_TBM, SWTri_DrawTri_555_TBM, kBlack, at,
         0xFF8040C0, {128, 255, 255, 255}, {7, 7, 11}, {7, 3, 11}},
        {"TV white corners lower white by one", SWTri_DrawTri_565_TV, SWTri_DrawTri_555_TV, kBlack,
         Argb(0xFFFFFFFF, Centre(1), Centre(1)), 0xFFFFFFFF, kWhite, kWhite565, kWhite555},
        {"TV lowers channel 8 to 7", SWTri_DrawTri_565_TV, SWTri_DrawTri_555_TV, kWhite565,
         Argb(0xFFFFFFFF, Centre(1), Centre(1)), 0xFF080808, kWhite, {0, 1, 0}, kBlack},
        {"TV corner alpha 241 is outright", SWTri_DrawTri_565_TV, SWTri_DrawTri_555_TV, kBlack,
         Argb(0xF1FFFFFF, Centre(1), Centre(1)), 0xFFFFFFFF, kWhite, kWhite565, kWhite555},
        {"TV corner alpha 240 blends, weight 2", SWTri_DrawTri_565_TV, SWTri_DrawTri_555_TV, kWhite565,
         Argb(0xF0000000, Centre(1), Centre(1)), 0xFFFFFFFF, kWhite, {1, 3, 1}, {1, 1, 1}},
        {"TV corner alpha 0", SWTri_DrawTri_565_TV, SWTri_DrawTri_555_TV, kWhite565,
         Argb(0x00FFFFFF, Centre(1), Centre(1)), 0xFFFFFFFF, kWhite, {30, 61, 30}, {30, 30, 30}},
        {"TBV texel 9 under 255: blended with 8", SWTri_DrawTri_565_TBV, SWTri_DrawTri_555_TBV, kWhite565,
         Argb(0xFF000000, Centre(1), Centre(1)), 0x09000000, kWhite, {29, 59, 29}, {29, 29, 29}},
        {"TBV texel 128, 64, 192 under alpha 128", SWTri_DrawTri_565_TBV, SWTri_DrawTri_555_TBV, kWhite565,
         Argb(0x80FFFFFF, Centre(1), Centre(1)), 0xFF8040C0, kWhite, {22, 38, 26}, {22, 18, 26}},
        {"TVM drawing alpha 242 is outright", SWTri_DrawTri_565_TVM, SWTri_DrawTri_555_TVM, kBlack,
         Argb(0xFFFFFFFF, Centre(1), Centre(1)), 0xFFFFFFFF, {242, 255, 255, 255}, {31, 63, 31}, kWhite555},
        {"TVM drawing red 128 gives 126", SWTri_DrawTri_565_TVM, SWTri_DrawTri_555_TVM, kBlack,
         Argb(0xFFFFFFFF, Centre(1), Centre(1)), 0xFFFFFFFF, {255, 128, 255, 255}, {15, 63, 31}, {15, 31, 31}},
    };
    RunCases(cases);
}

TEST(SWTriPixels16Test, BilinearTexels) {
    // Per the case labels, white texels filter to 253 at a centre and 251 between four. 253 still
    // packs to 31 and 63, but 251 gives green 251 >> 2 = 62 in 5-6-5 while 251 >> 3 stays 31 in
    // 5-5-5.
    const Values centre = Argb(0xFFFFFFFF, Centre(1), Centre(1));
    const Values between = Argb(0xFFFFFFFF, Between(2), Between(2));
    const Case cases[] = {
        {"TL at an opaque centre: 253", SWTri_DrawTri_565_TL, SWTri_DrawTri_555_TL, kBlack, centre, 0xFFFFFFFF, kWhite,
         kWhite565, kWhite555},
        {"TL at an opaque centre: 128 gives 127", SWTri_DrawTri_565_TL, SWTri_DrawTri_555_TL, kBlack, centre,
         0xFF808080, kWhite, {15, 31, 15}, {15, 15, 15}},
        {"TBL between four: 251, outright", SWTri_DrawTri_565_TBL, SWTri_DrawTri_555_TBL, kBlack, between, 0xFFFFFFFF,
         kWhite, {31, 62, 31}, kWhite555},
        {"TBL white 128 onto white", SWTri_DrawTri_565_TBL, SWTri_DrawTri_555_TBL, kWhite565, centre, 0x80FFFFFF,
         kWhite, {30, 62, 30}, {30, 30, 30}},
        {"TBL white 128 onto black", SWTri_DrawTri_565_TBL, SWTri_DrawTri_555_TBL, kBlack, centre, 0x80FFFFFF, kWhite,
         {15, 31, 15}, {15, 15, 15}},
        {"TL writes transparent taps black", SWTri_DrawTri_565_TL, SWTri_DrawTri_555_TL, kWhite565, centre, 0x00FFFFFF,
         kWhite, kBlack, kBlack},
        {"TBL leaves transparent taps", SWTri_DrawTri_565_TBL, SWTri_DrawTri_555_TBL, kWhite565, centre, 0x00FFFFFF,
         kWhite, kWhite565, kWhite555},
        {"TML alpha 0", SWTri_DrawTri_565_TML, SWTri_DrawTri_555_TML, kWhite565, centre, 0xFFFFFFFF,
         {0, 255, 255, 255}, {30, 61, 30}, {30, 30, 30}},
        {"TVL white corners: 251", SWTri_DrawTri_565_TVL, SWTri_DrawTri_555_TVL, kBlack, centre, 0xFFFFFFFF, kWhite,
         {31, 62, 31}, kWhite555},
        {"TBVL white corners: 251", SWTri_DrawTri_565_TBVL, SWTri_DrawTri_555_TBVL, kBlack, centre, 0xFFFFFFFF, kWhite,
         {31, 62, 31}, kWhite555},
        {"TVL corner alpha 0", SWTri_DrawTri_565_TVL, SWTri_DrawTri_555_TVL, kWhite565,
         Argb(0x00FFFFFF, Centre(1), Centre(1)), 0xFFFFFFFF, kWhite, {30, 61, 30}, {30, 30, 30}},
        {"TVML at a centre", SWTri_DrawTri_565_TVML, SWTri_DrawTri_555_TVML, kBlack, centre, 0xFFFFFFFF,
         {255, 255, 128, 0}, {31, 31, 0}, {31, 15, 0}},
        {"TBVML at a centre", SWTri_DrawTri_565_TBVML, SWTri_DrawTri_555_TBVML, kBlack, centre, 0xFFFFFFFF,
         {255, 255, 128, 0}, {31, 31, 0}, {31, 15, 0}},
        {"TVML between four", SWTri_DrawTri_565_TVML, SWTri_DrawTri_555_TVML, kBlack, between, 0xFFFFFFFF,
         {255, 255, 128, 0}, {30, 30, 0}, {30, 15, 0}},
        {"TVML drawing alpha 0", SWTri_DrawTri_565_TVML, SWTri_DrawTri_555_TVML, kWhite565, centre, 0xFFFFFFFF,
         {0, 255, 255, 255}, {30, 61, 30}, {30, 30, 30}},
        {"TBVML drawing alpha 243 at a centre: outright", SWTri_DrawTri_565_TBVML, SWTri_DrawTri_555_TBVML, kBlack,
         centre, 0xFFFFFFFF, {243, 255, 255, 255}, {29, 59, 29}, {29, 29, 29}},
    };
    RunCases(cases);
}

TEST(SWTriPixels16Test, Bit15OfFiveFiveFive) {
    // A 5-5-5 pixel with bit 15 set loses it when written or blended, keeps it when skipped.
    Texture texture(0);
    struct Case { const char* what; uint32_t texel; uint16_t want; } cases[] = {
        {"outright", 0xFFFFFFFF, 0x7FFF},
        {"blended", 0x80000000, 0x0000},
        {"skipped", 0x08FFFFFF, 0x8000},
    };
    for (const Case& c : cases) {
        // The one texture is refilled for each case, so the draw reads the new texel value.
        std::fill(texture.texels.begin(), texture.texels.end(), c.texel);
        // TB at a texel: alpha 255 writes white as 0x7FFF without bit 15, black at alpha 128
        // blends to 0, and alpha 8 is skipped, so 0x8000 stays.
        EXPECT_EQ(DrawOne<uint16_t>(SWTri_DrawTri_555_TB, uint16_t(0x8000), Argb(0, Centre(1), Centre(1)),
                                    &texture.info, kWhite),
                  c.want) << c.what;
    }
}
