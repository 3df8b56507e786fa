// ColorTest.cpp - the packed forms, channels and indexing of Color.
#include <gtest/gtest.h>

#include "framework/core/Color.h"

using namespace Orvo;

// Packed integers with no alpha bits come out opaque: 0x00FF0000 gives alpha 255. When alpha is
// passed as its own argument it is kept as is, even 0. The PackedRGBA record's first three values
// land in reverse order, so {1,2,3,4} gives red 3 and blue 1. A default Color is opaque black.
TEST(ColorTest, PackedFormsAndChannels) {
    struct Case { Color color; int r, g, b, a; } cases[] = {
        {Color(0x00FF0000), 255, 0, 0, 255},        // no alpha bits: opaque
        {Color(int(0x80FF0000)), 255, 0, 0, 128},
        {Color(0x00000000), 0, 0, 0, 255},
        {Color(0x123456, 0), 0x12, 0x34, 0x56, 0},  // explicit alpha taken unchanged
        {Color(PackedRGBA{1, 2, 3, 4}), 3, 2, 1, 4},
        {Color(), 0, 0, 0, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color, Color(c.r, c.g, c.b, c.a)) << c.r << "," << c.g << "," << c.b << "," << c.a;
    }
    const unsigned char bytes[] = {9, 8, 7};
    const int ints[] = {4, 5, 6};
    // Three-element byte and int arrays are read as red, green and blue, and alpha is set to 255.
    EXPECT_EQ(Color(bytes), Color(9, 8, 7, 255));
    EXPECT_EQ(Color(ints), Color(4, 5, 6, 255));
}

TEST(ColorTest, PackingDoesNotMaskButPackedRecordDoes) {
    // ToARGB shifts each channel without masking it. Red 300 (0x12C) shifted by 16 gives
    // 0x012C0000, so the red value spills into the alpha byte. ToPackedRGBA keeps only the low
    // byte: 300 & 0xFF = 44.
    const Color red(300, 0, 0, 0);
    EXPECT_EQ(red.ToARGB(), 0x012C0000u);
    EXPECT_EQ(red.ToPackedRGBA().r, 44);
    EXPECT_EQ(Color(1, 2, 3, 4).ToARGB(), 0x04010203u);
}

TEST(ColorTest, IndexingOutOfRangeTouchesNoChannel) {
    Color c(1, 2, 3, 4);
    // Writing through index 7 leaves every channel unchanged. Index 2 is blue and index 3 is
    // alpha.
    c[7] = 99;
    EXPECT_EQ(c, Color(1, 2, 3, 4));
    c[2] = 50;
    EXPECT_EQ(c.mBlue, 50);
    const Color& constant = c;
    // A const read at an index outside 0..3, here -1, returns 0.
    EXPECT_EQ(constant[-1], 0);
    EXPECT_EQ(constant[3], 4);
}
