// Pixel results of the draw functions of the two 32-bit formats: vertex colours, nearest
// and bilinear texels, modulation and the blended writes, each read back exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "framework/swtri/SWTriDrawFuncs.h"
#include "tests/framework/swtri/SWTriTestSupport.h"

using namespace Orvo;
using namespace SWTriTest;

namespace {

// Alpha, red, green and blue all 255.
constexpr SWTri_ColorInfo kWhite{255, 255, 255, 255};

struct Case {
    const char* what;
    SWTri_DrawTriFunc func;
    // The pixel's value before the draw.
    uint32_t dest;
    Values values;
    // Taken by value into Texture, which fills its 4 x 4 texels with it.
    uint32_t texel;  // every texel of the 4 x 4 texture
    SWTri_ColorInfo color;
    // The exact pixel expected after the draw.
    uint32_t want;
};

// Formats as eight hex digits, so a failure prints both ARGB values readably.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

// Each case draws one pixel over c.dest with a texture filled with c.texel, and the result is
// compared as text.
template <size_t N>
void RunCases(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        Texture texture(c.texel);
        const uint32_t got = DrawOne<uint32_t>(c.func, c.dest, c.values, &texture.info, c.color);
        EXPECT_EQ(Hex(got), Hex(c.want)) << c.what;
    }
}

// Sets the 16.16 alpha and colour values directly, including fractions just past a threshold and
// small negatives.
Values Raw(int32_t a, int32_t r, int32_t g, int32_t b) {
    Values values;
    values.a = a;
    values.r = r;
    values.g = g;
    values.b = b;
    return values;
}

// 200.0, 100.0, 50.0 and 255.0 in 16.16.
constexpr int32_t k200 = 200 << 16, k100 = 100 << 16, k50 = 50 << 16, k255 = 255 << 16;

}  // namespace

TEST(SWTriPixels32Test, VertexColourThresholdsAndBlends) {
    // Over transparent black, 0x8888 keeps the colour 200, 100, 50 and stores alpha 127, while
    // 0x888 treats the destination as opaque black: it halves the colour to 100, 50, 25 and writes
    // alpha 255. Some results also differ between the formats by one, as 247 against 246 is not,
    // but 61 against 60 and FE against FD show.
    const Case cases[] = {
        {"opaque fill, default", SWTri_DrawTri_8888_V, 0x12345678, Argb(0xFFC86432), 0, kWhite, 0xFFC86432},
        {"opaque fill, 0x888, blend bit set", SWTri_DrawTri_888_BV, 0x12345678, Argb(0xFFC86432), 0, kWhite,
         0xFFC86432},
        {"alpha 8.0 is left", SWTri_DrawTri_8888_V, 0xFF0000FF, Raw(0x80000, k200, k100, k50), 0, kWhite, 0xFF0000FF},
        {"alpha 8.0 is left, 0x888", SWTri_DrawTri_888_V, 0xFF0000FF, Raw(0x80000, k200, k100, k50), 0, kWhite,
         0xFF0000FF},
        {"just above 8.0 blends with 8", SWTri_DrawTri_8888_V, 0xFF0000FF, Raw(0x80001, k200, k100, k50), 0, kWhite,
         Argb32(255, 6, 3, 247)},
        {"just above 8.0, 0x888", SWTri_DrawTri_888_V, 0xFF0000FF, Raw(0x80001, k200, k100, k50), 0, kWhite,
         Argb32(255, 6, 3, 247)},
        {"240.0 still blends", SWTri_DrawTri_8888_V, 0xFF0000FF, Raw(0xF00000, k200, k100, k50), 0, kWhite,
         Argb32(255, 187, 93, 61)},
        {"240.0 still blends, 0x888", SWTri_DrawTri_888_V, 0xFF0000FF, Raw(0xF00000, k200, k100, k50), 0, kWhite,
         Argb32(255, 187, 93, 60)},
        {"just above 240.0 is opaque", SWTri_DrawTri_8888_V, 0xFF0000FF, Raw(0xF00001, k200, k100, k50), 0, kWhite,
         0xFFC86432},
        {"128 over transparent black", SWTri_DrawTri_8888_V, 0, Argb(0x80C86432), 0, kWhite, Argb32(127, 200, 100, 50)},
        {"128 over transparent black, 0x888", SWTri_DrawTri_888_V, 0, Argb(0x80C86432), 0, kWhite,
         Argb32(255, 100, 50, 25)},
        {"128 over opaque black", SWTri_DrawTri_8888_V, 0xFF000000, Argb(0x80C86432), 0, kWhite,
         Argb32(255, 100, 50, 25)},
        {"white 128 over white", SWTri_DrawTri_8888_V, 0xFFFFFFFF, Argb(0x80FFFFFF), 0, kWhite, 0xFFFEFEFE},
        {"white 128 over white, 0x888", SWTri_DrawTri_888_V, 0xFFFFFFFF, Argb(0x80FFFFFF), 0, kWhite, 0xFFFDFDFD},
        {"white above 8.0 over transparent", SWTri_DrawTri_8888_V, 0, Raw(0x80001, k255, k255, k255), 0, kWhite,
         Argb32(7, 224, 224, 224)},
        {"white 16.0 over transparent", SWTri_DrawTri_8888_V, 0, Raw(16 << 16, k255, k255, k255), 0, kWhite,
         Argb32(15, 240, 240, 240)},
        // Modulated: alpha 255 by 128 is 127.5 (blends with 127); channels 255ths lower.
        {"modulated by alpha 128", SWTri_DrawTri_8888_VM, 0xFF000000, Argb(0xFFC86432), 0, {128, 255, 255, 255},
         Argb32(255, 98, 49, 24)},
        {"modulated by alpha 128, 0x888", SWTri_DrawTri_888_BVML, 0xFF000000, Argb(0xFFC86432), 0,
         {128, 255, 255, 255}, Argb32(255, 98, 49, 24)},
        {"modulated by 255 is 254.004: opaque 254", SWTri_DrawTri_8888_VM, 0, Argb(0xFFFFFFFF), 0, kWhite,
         0xFFFEFEFE},
        // Rounding a hair below 0 reads as 0 (not 255), and such an alpha leaves the pixel.
        {"channel below zero is clamped", SWTri_DrawTri_8888_V, 0x12345678, Raw(k255, -20, k100, k50), 0, kWhite,
         0xFF006432},
        {"alpha below zero is clamped", SWTri_DrawTri_888_V, 0x12345678, Raw(-20, k200, k100, k50), 0, kWhite,
         0x12345678},
    };
    RunCases(cases);
}

TEST(SWTriPixels32Test, NearestTexelsAndModulation) {
    // T writes the texel with alpha forced to 255, so 0x00123456 becomes 0xFF123456. Modulation
    // alpha 240 blends and 241 writes opaque, and a vertex alpha of 240.5 still blends.
    const Case cases[] = {
        {"T forces alpha", SWTri_DrawTri_8888_T, 0, Argb(0, 1 << 16, 1 << 16), 0x00123456, kWhite, 0xFF123456},
        {"T forces alpha, 0x888", SWTri_DrawTri_888_T, 0, Argb(0, 1 << 16, 1 << 16), 0x00123456, kWhite, 0xFF123456},
        {"M alpha 240 blends with 239", SWTri_DrawTri_8888_TM, 0xFF000000, Argb(0, 0, 0), 0xFFFFFFFF,
         {240, 255, 255, 255}, Argb32(255, 237, 237, 237)},
        {"M alpha 241 is opaque", SWTri_DrawTri_8888_TM, 0xFF000000, Argb(0, 0, 0), 0xFF808080, {241, 255, 255, 255},
         0xFF7F7F7F},
        {"M white lowers grey 128 to 127", SWTri_DrawTri_888_TM, 0, Argb(0, 0, 0), 0x00808080, kWhite, 0xFF7F7F7F},
        {"V alpha 240.5 blends", SWTri_DrawTri_8888_TV, 0xFF000000, Raw(0xF08000, k255, k255, k255), 0xFFFFFFFF,
         kWhite, Argb32(255, 237, 237, 237)},
        {"V alpha 241 is opaque", SWTri_DrawTri_8888_TV, 0xFF000000, Raw(241 << 16, k255, k255, k255), 0xFFFFFFFF,
         kWhite, Argb32(255, 254, 254, 254)},
        {"VM: alpha 255 by 128 gives factor 127, sa 126", SWTri_DrawTri_8888_TVM, 0xFF000000, Argb(0xFFFFFFFF),
         0xFFFFFFFF, {128, 255, 255, 255}, Argb32(255, 124, 124, 124)},
        {"0x888 M alpha 0 weighs the destination by 255", SWTri_DrawTri_888_TM, 0xFFC8C8C8, Argb(0), 0xFFFFFFFF,
         {0, 255, 255, 255}, 0xFFC7C7C7},
    };
    RunCases(cases);
}

TEST(SWTriPixels32Test, NearestTexelAddressing) {
    std::vector<uint32_t> texels(16);
    // Texel k holds red k + 1, so the red of a result names the index read: row * 4 + column, with
    // no wrap into range. For example, u 2.75 and v 1.5 read index 6, red 7; u 4 and v 1 read
    // index 8, red 9; u 5 and v 3 read index 17, past the end.
    for (uint32_t k = 0; k < 16; ++k) texels[k] = 0x00010000u * (k + 1);
    Texture texture(texels);
    struct Address { int32_t u, v; uint32_t want; } addresses[] = {
        {0x2C000, 0x18000, 0xFF070000},  // u 2.75, v 1.5: row 1, column 2
        {4 << 16, 1 << 16, 0xFF090000},  // column 4 runs on into row 2
        {5 << 16, 3 << 16, 0xFF000000},  // index 17 is past the texels: black
        {-0x8000, 1 << 16, 0xFF000000},  // column 65535
    };
    for (const Address& a : addresses) {
        Values values;
        values.u = a.u;
        values.v = a.v;
        EXPECT_EQ(Hex(DrawOne<uint32_t>(SWTri_DrawTri_8888_T, 0x12345678u, values, &texture.info, kWhite)),
                  Hex(a.want)) << a.u << "," << a.v;
    }
}

TEST(SWTriPixels32Test, BlendedTexels) {
    const Values at = Argb(0);
    // Over opaque blue the formats differ only by truncation (152 against 151). Over
    // half-transparent blue, 0x888 gives the same result as over opaque blue, and 0x8888 combines
    // the alphas, 128 over 128 giving 191.
    const Case cases[] = {
        {"texel alpha 8 is skipped", SWTri_DrawTri_8888_TB, 0x12345678, at, 0x08FFFFFF, kWhite, 0x12345678},
        {"texel alpha 240 is opaque", SWTri_DrawTri_888_TB, 0x12345678, at, Argb32(240, 18, 52, 86), kWhite,
         Argb32(255, 18, 52, 86)},
        {"128 over transparent black", SWTri_DrawTri_8888_TB, 0, at, Argb32(128, 200, 100, 50), kWhite,
         Argb32(127, 200, 100, 50)},
        {"128 over transparent black, 0x888", SWTri_DrawTri_888_TB, 0, at, Argb32(128, 200, 100, 50), kWhite,
         Argb32(255, 100, 50, 25)},
        {"128 over opaque blue", SWTri_DrawTri_8888_TB, 0xFF0000FF, at, Argb32(128, 200, 100, 50), kWhite,
         Argb32(255, 100, 50, 152)},
        {"128 over opaque blue, 0x888", SWTri_DrawTri_888_TB, 0xFF0000FF, at, Argb32(128, 200, 100, 50), kWhite,
         Argb32(255, 100, 50, 151)},
        {"128 over half-transparent blue", SWTri_DrawTri_8888_TB, 0x800000FF, at, Argb32(128, 200, 100, 50), kWhite,
         Argb32(191, 133, 66, 118)},
        {"0x888 ignores the destination alpha", SWTri_DrawTri_888_TB, 0x800000FF, at, Argb32(128, 200, 100, 50),
         kWhite, Argb32(255, 100, 50, 151)},
        {"64 over 64", SWTri_DrawTri_8888_TB, 0x40000000, at, Argb32(64, 200, 100, 50), kWhite,
         Argb32(111, 114, 57, 27)},
        {"239 over opaque black", SWTri_DrawTri_888_TB, 0xFF000000, at, Argb32(239, 200, 100, 50), kWhite,
         Argb32(255, 186, 93, 46)},
        {"white 9 over transparent black", SWTri_DrawTri_8888_TB, 0, at, 0x09FFFFFF, kWhite, Argb32(8, 227, 227, 227)},
        {"white 9 over transparent black, 0x888", SWTri_DrawTri_888_TB, 0, at, 0x09FFFFFF, kWhite, 0xFF080808},
        {"black 128 over white", SWTri_DrawTri_8888_TB, 0xFFFFFFFF, at, 0x80000000, kWhite, 0xFF7F7F7F},
        {"black 128 over white, 0x888", SWTri_DrawTri_888_TB, 0xFFFFFFFF, at, 0x80000000, kWhite, 0xFF7E7E7E},
        {"M alpha 0 still blends", SWTri_DrawTri_8888_TBM, Argb32(128, 200, 100, 50), at, 0xFFFFFFFF,
         {0, 255, 255, 255}, Argb32(127, 200, 100, 50)},
        {"M alpha 0 still blends, 0x888", SWTri_DrawTri_888_TBM, Argb32(128, 200, 100, 50), at, 0xFFFFFFFF,
         {0, 255, 255, 255}, Argb32(255, 199, 99, 49)},
        {"M alpha 0 over white", SWTri_DrawTri_8888_TBM, 0xFFFFFFFF, at, 0xFFFFFFFF, {0, 255, 255, 255}, 0xFEFEFEFE},
        {"M alpha 0 on texel alpha 8 is skipped", SWTri_DrawTri_8888_TBM, 0x12345678, at, 0x08FFFFFF,
         {0, 255, 255, 255}, 0x12345678},
        {"M 128 on white alpha 9: sa 4", SWTri_DrawTri_888_TBM, 0xFF000000, at, 0x09FFFFFF, {128, 255, 255, 255},
         0xFF030303},
        {"M 255 on alpha 241: opaque", SWTri_DrawTri_8888_TBM, 0, at, 0xF1FFFFFF, kWhite, 0xFFFEFEFE},
        {"M 255 on alpha 240: sa 239", SWTri_DrawTri_8888_TBM, 0xFF000000, at, 0xF0FFFFFF, kWhite, 0xFFEDEDED},
        {"sa 0 over alpha 1", SWTri_DrawTri_8888_TBM, 0x01FFFFFF, at, 0xFFFFFFFF, {0, 255, 255, 255}, 0},
        {"sa 1 over alpha 0", SWTri_DrawTri_8888_TBM, 0x00FFFFFF, at, 0xFFFFFFFF, {2, 255, 255, 255}, 0},
        // sa 0 over alpha 0 divides by nothing: transparent black, like its neighbours.
        {"sa 0 over alpha 0", SWTri_DrawTri_8888_TBM, 0x00FFFFFF, at, 0xFFFFFFFF, {0, 255, 255, 255}, 0},
    };
    RunCases(cases);
}

TEST(SWTriPixels32Test, BilinearTexels) {
    const Values centre = Argb(0, Centre(1), Centre(1));
    const Values between = Argb(0, Between(2), Between(2));
    // White filters to 0xFD at a texel centre and 0xFB between four, and colour 200 filters to
    // 0xC6. The skip test uses the filtered alpha, so texel alpha 9 filters to 8 and is skipped.
    const Case cases[] = {
        {"TL at a white centre", SWTri_DrawTri_8888_TL, 0, centre, 0xFFFFFFFF, kWhite, 0xFFFDFDFD},
        {"TL at a white centre, 0x888", SWTri_DrawTri_888_TL, 0, centre, 0xFFFFFFFF, kWhite, 0xFFFDFDFD},
        {"TBL between four white texels", SWTri_DrawTri_8888_TBL, 0, between, 0xFFFFFFFF, kWhite, 0xFFFBFBFB},
        {"TBL colour 200 at a centre", SWTri_DrawTri_8888_TBL, 0, centre, 0xFFC8C8C8, kWhite, 0xFFC6C6C6},
        {"TML white by 255", SWTri_DrawTri_8888_TML, 0, centre, 0xFFFFFFFF, kWhite, 0xFFFBFBFB},
        {"TBML white by 255", SWTri_DrawTri_8888_TBML, 0, centre, 0xFFFFFFFF, kWhite, 0xFFFBFBFB},
        {"TML alpha 128 over white, 0x888", SWTri_DrawTri_888_TML, 0xFFFFFFFF, centre, 0xFFFFFFFF,
         {128, 255, 255, 255}, 0xFFFDFDFD},
        {"TML alpha 128 over black, 0x888", SWTri_DrawTri_888_TML, 0xFF000000, centre, 0xFFFFFFFF,
         {128, 255, 255, 255}, 0xFF7E7E7E},
        {"TML alpha 128 over opaque black", SWTri_DrawTri_8888_TML, 0xFF000000, centre, 0xFFFFFFFF,
         {128, 255, 255, 255}, 0xFF7E7E7E},
        {"TML alpha 128 over transparent", SWTri_DrawTri_8888_TML, 0, centre, 0xFFFFFFFF, {128, 255, 255, 255},
         0x7EFDFDFD},
        {"TML alpha 0, 0x888", SWTri_DrawTri_888_TML, 0xFFFFFFFF, centre, 0xFFFFFFFF, {0, 255, 255, 255},
         0xFFFEFEFE},
        {"TML alpha 0 over alpha 128", SWTri_DrawTri_8888_TML, 0x80FFFFFF, centre, 0xFFFFFFFF, {0, 255, 255, 255},
         0x7FFEFEFE},
        {"TBL white 128 over opaque black", SWTri_DrawTri_8888_TBL, 0xFF000000, centre, 0x80FFFFFF, kWhite,
         0xFF7E7E7E},
        {"TBL white 128 over transparent", SWTri_DrawTri_8888_TBL, 0, centre, 0x80FFFFFF, kWhite, 0x7EFDFDFD},
        {"TBL white 128 over white", SWTri_DrawTri_8888_TBL, 0xFFFFFFFF, centre, 0x80FFFFFF, kWhite, 0xFFFDFDFD},
        {"TBL white 128 over black, 0x888", SWTri_DrawTri_888_TBL, 0x00000000, centre, 0x80FFFFFF, kWhite,
         0xFF7E7E7E},
        {"TBL white 128 over white, 0x888", SWTri_DrawTri_888_TBL, 0x00FFFFFF, centre, 0x80FFFFFF, kWhite,
         0xFFFDFDFD},
        {"TBML alpha 128 over transparent", SWTri_DrawTri_8888_TBML, 0, centre, 0xFFFFFFFF, {128, 255, 255, 255},
         0x7EFDFDFD},
        {"TBL skips taps of alpha 0", SWTri_DrawTri_8888_TBL, 0x12345678, centre, 0x00FFFFFF, kWhite, 0x12345678},
        {"TBL: alpha 9 filters to 8, skipped", SWTri_DrawTri_8888_TBL, 0x12345678, centre, 0x09FFFFFF, kWhite,
         0x12345678},
        {"TB draws alpha 9", SWTri_DrawTri_8888_TB, 0xFF000000, centre, 0x09FFFFFF, kWhite, 0xFF080808},
        {"TBL: alpha 10 filters to 9, colour 8", SWTri_DrawTri_8888_TBL, 0xFF000000, centre, 0x0AFFFFFF, kWhite,
         0xFF080808},
        {"TBML: skip test before modulation, sa 8", SWTri_DrawTri_8888_TBML, 0xFF000000, centre, 0x0AFFFFFF, kWhite,
         0xFF060606},
        {"TBML alpha 0, 0x888", SWTri_DrawTri_888_TBML, 0xFFFF0100, centre, 0xFFFFFFFF, {0, 255, 255, 255},
         0xFFFE0000},
        // A premultiplied source equal to its alpha over alpha 0 gives 256: kept at 255.
        {"TBML white by alpha 64 over transparent", SWTri_DrawTri_8888_TBML, 0, centre, 0xFFFFFFFF,
         {64, 255, 255, 255}, 0x3EFFFFFF},
        {"TVL: vertex colour takes the modulation's place", SWTri_DrawTri_8888_TVL, 0,
         Argb(0x80FFFFFF, Centre(1), Centre(1)), 0xFFFFFFFF, kWhite, 0x7EFDFDFD},
        {"TVML folds the colour, 0x888", SWTri_DrawTri_888_TVML, 0xFF000000, Argb(0xFFFFFFFF, Centre(1), Centre(1)),
         0xFFFFFFFF, {128, 255, 255, 255}, 0xFF7C7C7C},
    };
    RunCases(cases);
}

TEST(SWTriPixels32Test, BilinearSampleAtTheTextureEdges) {
    // An opaque red texel whose right neighbour is transparent, halfway between them.
    std::vector<uint32_t> texels(16, 0xFFFF0000);
    for (int row = 0; row < 4; ++row) texels[row * 4 + 2] = 0;
    Texture halves(texels);
    Values values = Argb(0, Between(2), Centre(1));
    // Halfway between column 1's opaque red and column 2's transparent texel, red comes out at
    // 0x7E with alpha FF.
    EXPECT_EQ(Hex(DrawOne<uint32_t>(SWTri_DrawTri_8888_TL, 0u, values, &halves.info, kWhite)), "FF7E0000");

    Texture white(0xFFFFFFFF);
    struct Edge { const char* what; int32_t u, v; uint32_t want; } edges[] = {
        {"a quarter texel left of the first, row 0", 0x4000, Centre(0), 0xFFBEBEBE},
        {"the same in row 1 reads the last texel of row 0", 0x4000, Centre(1), 0xFFFDFDFD},
        {"half a texel below the last row", Centre(1), 4 << 16, 0xFF7E7E7E},
        {"first texel centre", Centre(0), Centre(0), 0xFFFDFDFD},
    };
    for (const Edge& e : edges) {
        // 0x888 forces alpha to FF, so with all-white texels the colour byte shows the summed
        // weight of the taps read.
        EXPECT_EQ(Hex(DrawOne<uint32_t>(SWTri_DrawTri_888_TL, 0u, Argb(0, e.u, e.v), &white.info, kWhite)),
                  Hex(e.want)) << e.what;
    }
}

TEST(SWTriPixels32Test, FixedFloor) {
    // Rounds down to a whole value in 16.16: 1.5 gives 1.0, 0.5 and 1/65536 give 0, -1/65536 gives
    // -1.0, and -1.5 gives -2.0, while -1.0 stays.
    struct Case { int32_t in, want; } cases[] = {
        {0x18000, 0x10000}, {0x8000, 0}, {1, 0}, {0, 0}, {-1, -0x10000}, {-0x10000, -0x10000}, {-0x18000, -0x20000},
    };
    for (const Case& c : cases) EXPECT_EQ(SWTri_FixedFloor(c.in), c.want) << c.in;
}
