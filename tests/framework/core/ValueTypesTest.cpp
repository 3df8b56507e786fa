/*
 * Builds Color values through each constructor, packed form and index, and compares each one with
 * the four-channel constructor, so Color equality is the measure for every form. Packing to ARGB
 * and to the PackedRGBA record are checked apart, because only the record cuts channels to a byte.
 * The Rect intersection, containment, union, offset and ToWinRect checks are then run on Rect and
 * DoubleRect.
 */
#include <gtest/gtest.h>

#include "framework/core/Color.h"
#include "framework/core/Rect.h"

using namespace Orvo;

// A packed int with no alpha bits reads as opaque, but the two-argument form takes its alpha as
// given. PackedRGBA's first field lands in blue: {1,2,3,4} gives red 3 and blue 1.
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
    // Three-element byte or int arrays fill red, green and blue in that order and set alpha to
    // 255.
    const unsigned char bytes[] = {9, 8, 7};
    const int ints[] = {4, 5, 6};
    EXPECT_EQ(Color(bytes), Color(9, 8, 7, 255));
    EXPECT_EQ(Color(ints), Color(4, 5, 6, 255));
}

// ToARGB shifts the channels without masking, so red 300 (0x12C) spills 0x01 into the alpha byte.
// ToPackedRGBA keeps only the low byte, 300 - 256 = 44.
TEST(ColorTest, PackingDoesNotMaskButPackedRecordDoes) {
    const Color red(300, 0, 0, 0);
    EXPECT_EQ(red.ToARGB(), 0x012C0000u);
    EXPECT_EQ(red.ToPackedRGBA().r, 44);
    EXPECT_EQ(Color(1, 2, 3, 4).ToARGB(), 0x04010203u);
}

// Indexes 0 to 3 are red, green, blue and alpha. Writing outside that range changes no channel,
// and reading outside it gives 0.
TEST(ColorTest, IndexingOutOfRangeTouchesNoChannel) {
    Color c(1, 2, 3, 4);
    c[7] = 99;
    EXPECT_EQ(c, Color(1, 2, 3, 4));
    c[2] = 50;
    EXPECT_EQ(c.mBlue, 50);
    const Color& constant = c;
    EXPECT_EQ(constant[-1], 0);
    EXPECT_EQ(constant[3], 4);
}

// These are the same expectations as the core Rect test file: touching and apart rects do not
// intersect, right and bottom edges lie outside, and ToWinRect turns sizes into edges.
TEST(RectTest, IntersectionIntersectsAndContains) {
    struct Case { Rect a, b, want; bool intersects; } cases[] = {
        {Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), Rect(10, 0, 0, 5), false},  // touching: zero width
        {Rect(0, 0, 10, 10), Rect(11, 0, 5, 5), Rect(0, 0, 0, 0), false},   // apart
        {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5), true},
        {Rect(2, 3, 4, 5), Rect(0, 0, 100, 100), Rect(2, 3, 4, 5), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersection(c.b), c.want);
        EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
    }
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(9, 9));
    EXPECT_FALSE(r.Contains(10, 5));
    EXPECT_FALSE(r.Contains(5, 10));
    EXPECT_EQ(Rect(0, 0, 2, 2).Union(Rect(5, 5, 1, 1)), Rect(0, 0, 6, 6));
    Rect moved(1, 1, 2, 2);
    EXPECT_EQ(moved.Offset(3, -1), Rect(4, 0, 2, 2));
    const win32::RECT w = Rect(1, 2, 3, 4).ToWinRect();
    EXPECT_EQ(w.right, 4);
    EXPECT_EQ(w.bottom, 6);
}

TEST(RectTest, DoubleIntersection) {
    const DoubleRect a(0, 0, 2.5, 2.5);
    const DoubleRect cut = a.Intersection(DoubleRect(1, 1, 5, 5));
    EXPECT_DOUBLE_EQ(cut.mWidth, 1.5);
    EXPECT_DOUBLE_EQ(a.Intersection(DoubleRect(3, 0, 1, 1)).mX, 0);
}
