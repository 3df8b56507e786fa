// RectTest.cpp - intersection and containment of Rect.
#include <gtest/gtest.h>

#include "framework/core/Rect.h"

using namespace Orvo;

// Rects that only touch or lie apart do not intersect. Touching keeps the shared edge at x 10 with
// zero width, while rects lying apart give an all-zero rect. Union spans both rects: (0,0,2,2)
// with (5,5,1,1) reaches 5 + 1 = 6 on each axis.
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
    // Right and bottom edges lie outside, so a rect 10 wide holds x from 0 to 9.
    EXPECT_TRUE(r.Contains(9, 9));
    EXPECT_FALSE(r.Contains(10, 5));
    EXPECT_FALSE(r.Contains(5, 10));
    EXPECT_EQ(Rect(0, 0, 2, 2).Union(Rect(5, 5, 1, 1)), Rect(0, 0, 6, 6));
    Rect moved(1, 1, 2, 2);
    EXPECT_EQ(moved.Offset(3, -1), Rect(4, 0, 2, 2));
    // Width and height become edges: right is 1 + 3 = 4 and bottom is 2 + 4 = 6.
    const win32::RECT w = Rect(1, 2, 3, 4).ToWinRect();
    EXPECT_EQ(w.right, 4);
    EXPECT_EQ(w.bottom, 6);
}

// Overlapping 0..2.5 with 1..6 leaves 1.5. A rect starting at 3, past 2.5, gives an intersection
// with x 0.
TEST(RectTest, DoubleIntersection) {
    const DoubleRect a(0, 0, 2.5, 2.5);
    const DoubleRect cut = a.Intersection(DoubleRect(1, 1, 5, 5));
    EXPECT_DOUBLE_EQ(cut.mWidth, 1.5);
    EXPECT_DOUBLE_EQ(a.Intersection(DoubleRect(3, 0, 1, 1)).mX, 0);
}
