#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

namespace {

// Records what a drawing context hands to its destination.
class RecordingImage : public Image {
public:
    std::vector<Rect> mFills;
    std::vector<Rect> mOutlines;
    std::vector<Span> mSpans;
    std::vector<std::vector<double>> mLines;

    RecordingImage(int width, int height) {
        mWidth = width;
        mHeight = height;
    }
    void FillRect(const Rect& rect, const Color&, int) override { mFills.push_back(rect); }
    void DrawRect(const Rect& rect, const Color&, int) override { mOutlines.push_back(rect); }
    void FillSpans(const Span* spans, int count, const Color&, int) override {
        mSpans.insert(mSpans.end(), spans, spans + count);
    }
    void DrawLine(double x1, double y1, double x2, double y2, const Color&, int) override {
        mLines.push_back({x1, y1, x2, y2});
    }
};

std::set<std::pair<int, int>> Covered(MemoryImage& image, uint32_t background) {
    std::set<std::pair<int, int>> covered;
    const uint32_t* bits = image.GetBits();
    for (int y = 0; y < image.mHeight; ++y) {
        for (int x = 0; x < image.mWidth; ++x) {
            if (bits[y * image.mWidth + x] != background) covered.insert({x, y});
        }
    }
    return covered;
}

}  // namespace

TEST(GraphicsTest, DrawRectIsOneCallWhenInsideTheClipElseFourClippedFills) {
    RecordingImage image(100, 100);
    Graphics g(&image);
    g.DrawRect(0, 0, 10, 5);
    EXPECT_EQ(image.mOutlines, std::vector<Rect>{Rect(0, 0, 10, 5)});  // outlines 11 x 6
    EXPECT_TRUE(image.mFills.empty());

    image.mOutlines.clear();
    g.SetClipRect(0, 0, 10, 10);
    g.DrawRect(0, 0, 10, 5);
    EXPECT_TRUE(image.mOutlines.empty());
    const std::vector<Rect> want = {Rect(0, 0, 10, 1), Rect(0, 5, 10, 1), Rect(0, 1, 1, 4), Rect(10, 1, 0, 4)};
    EXPECT_EQ(image.mFills, want);  // the right column x = 10 is clipped to nothing

    image.mFills.clear();
    g.DrawRect(0, 0, -1, 4);  // a negative size draws nothing
    g.DrawRect(3, 3, 2, -2);
    g.SetColor(Color(255, 0, 0, 0));
    g.DrawRect(1, 1, 2, 2);  // nor does an invisible colour
    g.FillRect(1, 1, 2, 2);
    EXPECT_TRUE(image.mFills.empty());
    EXPECT_TRUE(image.mOutlines.empty());
}

TEST(GraphicsTest, NegativeOutlineOnAMemoryImageStaysInside) {
    MemoryImage image(nullptr);
    image.Create(8, 8);
    Graphics g(&image);
    g.SetColor(Color::White);
    g.DrawRect(0, 2, -1, 3);
    EXPECT_TRUE(Covered(image, 0).empty());
    EXPECT_EQ(image.mBits[64], MEMORYCHECK_ID);
}

TEST(GraphicsTest, TranslationTruncatesTowardZero) {
    RecordingImage image(100, 100);
    Graphics g(&image);
    g.TranslateFloat(0.7f, 0);
    g.FillRect(2, 0, 3, 3);
    g.FillRect(-1, 0, 3, 3);
    EXPECT_EQ(image.mFills, (std::vector<Rect>{Rect(2, 0, 3, 3), Rect(0, 0, 3, 3)}));

    g.Translate(10, 10);
    g.SetClipRect(0, 0, 5, 5);
    EXPECT_EQ(g.mClipRect, Rect(10, 10, 5, 5));
    g.ClipTo(-5, -5, 7, 7);
    EXPECT_EQ(g.mClipRect, Rect(10, 10, 2, 2));
    g.ResetClipRect();
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));
}

TEST(GraphicsTest, ClipLine) {
    RecordingImage image(8, 8);
    Graphics g(&image);
    struct Case { double x0, y0, x1, y1; bool kept; double wx0, wy0, wx1, wy1; } cases[] = {
        {-10, 5, 10, 5, true, 0, 5, 7, 5},
        {9, 0, 20, 5, false, 0, 0, 0, 0},    // wholly right of the clip
        {7, -3, 7, 3, true, 7, 0, 7, 3},     // on the last column: kept
        {0, 0, 16, 16, true, 0, 0, 7, 7},
        {4, 10, 4, 20, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        ASSERT_EQ(g.ClipLine(x0, y0, x1, y1), c.kept) << c.x0 << "," << c.y0;
        if (!c.kept) continue;
        EXPECT_DOUBLE_EQ(x0, c.wx0);
        EXPECT_DOUBLE_EQ(y0, c.wy0);
        EXPECT_DOUBLE_EQ(x1, c.wx1);
        EXPECT_DOUBLE_EQ(y1, c.wy1);
    }
    g.SetClipRect(3, 3, 0, 0);  // an empty clip keeps nothing
    double x0 = -5, y0 = 4, x1 = 5, y1 = 4;
    EXPECT_FALSE(g.ClipLine(x0, y0, x1, y1));
}

TEST(GraphicsTest, DrawLineTranslatesExactlyAndClips) {
    RecordingImage image(8, 8);
    Graphics g(&image);
    g.TranslateFloat(0.5f, 1.0f);
    g.DrawLine(-10, 4, 10, 4);
    g.DrawLine(20, 0, 30, 0);
    ASSERT_EQ(image.mLines.size(), 1u);
    EXPECT_EQ(image.mLines[0], (std::vector<double>{0, 5, 7, 5}));
}

TEST(GraphicsTest, PolygonRowsSampleAtPixelCentres) {
    RecordingImage image(20, 20);
    Graphics g(&image);
    const Point triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    g.FillPolygon(triangle, 3, true);  // the image declines the convex offer
    ASSERT_EQ(image.mSpans.size(), 10u);
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(image.mSpans[size_t(row)].y, row);
        EXPECT_EQ(image.mSpans[size_t(row)].x, 0);
        EXPECT_EQ(image.mSpans[size_t(row)].width, 10 - row) << row;
    }

    // A concave polygon clipped on the left and translated.
    image.mSpans.clear();
    g.Translate(-2, 1);
    const Point vee[] = {{0, 0}, {4, 4}, {8, 0}, {8, 8}, {0, 8}};
    g.FillPolygon(vee, 5, false);
    ASSERT_FALSE(image.mSpans.empty());
    EXPECT_EQ(image.mSpans.front().y, 1);
    for (const Span& s : image.mSpans) {
        EXPECT_GE(s.x, 0);
        EXPECT_LE(s.x + s.width, 6);
    }
    EXPECT_EQ(image.mSpans.back().y, 8);
}

TEST(GraphicsTest, FilledPolygonPixels) {
    MemoryImage image(nullptr);
    image.Create(12, 12);
    Graphics g(&image);
    g.SetColor(Color::White);
    const Point square[] = {{2, 2}, {6, 2}, {6, 5}, {2, 5}};
    g.FillPolygon(square, 4, false);
    std::set<std::pair<int, int>> want;
    for (int y = 2; y < 5; ++y) {
        for (int x = 2; x < 6; ++x) want.insert({x, y});
    }
    EXPECT_EQ(Covered(image, 0), want);

    // The anti-aliased square covers the same whole pixels fully, its edges lying on
    // pixel borders.
    image.Clear();
    g.FillPolygonAA(square, 4, false);
    EXPECT_EQ(Covered(image, 0), want);
    EXPECT_EQ(image.GetBits()[3 * 12 + 3], 0xFFFEFEFEu);  // full coverage blends at 255/256
}

TEST(GraphicsTest, AntiAliasedPolygonStaysInsideTheClipAndImage) {
    MemoryImage image(nullptr);
    image.Create(16, 16);
    Graphics g(&image);
    g.SetColor(Color(255, 0, 0, 255));
    g.TranslateFloat(0.3f, 0.6f);
    g.ClipTo(2, 2, 10, 10);
    const Point shape[] = {{-5, 1}, {20, 3}, {9, 25}, {3, 7}};
    g.FillPolygonAA(shape, 4, false);
    const auto covered = Covered(image, 0);
    EXPECT_FALSE(covered.empty());
    for (const auto& p : covered) {
        EXPECT_TRUE(g.mClipRect.Contains(p.first, p.second)) << p.first << "," << p.second;
    }
    EXPECT_EQ(image.mBits[256], MEMORYCHECK_ID);
}

TEST(GraphicsTest, PushAndPopRestoreEverything) {
    RecordingImage image(50, 50);
    Graphics g(&image);
    g.Translate(3, 4);
    g.SetClipRect(1, 1, 10, 10);
    g.PushState();
    g.Translate(5, 5);
    g.ClipTo(0, 0, 2, 2);
    g.SetColor(Color(1, 2, 3));
    g.SetDrawMode(DRAW_MODE_ADDITIVE);
    g.SetFont(reinterpret_cast<Font*>(&image));
    g.PopState();
    EXPECT_FLOAT_EQ(g.mTransX, 3);
    EXPECT_FLOAT_EQ(g.mTransY, 4);
    EXPECT_EQ(g.mClipRect, Rect(4, 5, 10, 10));
    EXPECT_EQ(g.GetColor(), Color::Black);
    EXPECT_EQ(g.GetDrawMode(), DRAW_MODE_NORMAL);
    EXPECT_EQ(g.GetFont(), nullptr);

    DebugCapture capture;
    g.PopState();  // empty: nothing changes
    EXPECT_EQ(capture.Assertions(), std::vector<std::string>{"mStateStack.size() > 0"});
    EXPECT_EQ(g.mClipRect, Rect(4, 5, 10, 10));

    g.PushState();
    Graphics copy(g);
    EXPECT_TRUE(copy.mStateStack.empty());
    EXPECT_EQ(copy.mClipRect, g.mClipRect);
    Graphics* clone = g.Clone();
    EXPECT_EQ(clone->mDestImage, &image);
    delete clone;
}

TEST(GraphicsTest, ScaleOriginStaysInDestinationCoordinates) {
    RecordingImage image(10, 10);
    Graphics g(&image);
    g.Translate(5, 6);
    g.SetScale(2, 3, 1, 1);
    g.Translate(100, 100);
    EXPECT_FLOAT_EQ(g.mScaleOriginX, 6);
    EXPECT_FLOAT_EQ(g.mScaleOriginY, 7);
}

TEST(GraphicsTest, WithoutDestinationEverythingIsClippedAway) {
    Graphics g;
    EXPECT_EQ(g.mDestImage, &gNullDestImage);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 0, 0));
    g.SetColor(Color::White);
    g.FillRect(0, 0, 10, 10);
    g.DrawLine(0, 0, 5, 5);
    const Point triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    g.FillPolygonAA(triangle, 3, false);
}

// The fills keep their working data per call, so two threads may fill at once.
TEST(GraphicsTest, PolygonFillsOnTwoThreadsMatchOneThread) {
    const Point shape[] = {{3, 1}, {60, 10}, {40, 62}, {20, 30}, {1, 50}};
    auto fill = [&](MemoryImage& image) {
        image.Create(64, 64);
        Graphics g(&image);
        g.SetColor(Color(200, 100, 50, 255));
        for (int i = 0; i < 50; ++i) {
            g.FillPolygonAA(shape, 5, false);
            g.FillPolygon(shape, 5, false);
        }
    };
    MemoryImage reference(nullptr), first(nullptr), second(nullptr);
    fill(reference);
    std::thread a([&] { fill(first); });
    std::thread b([&] { fill(second); });
    a.join();
    b.join();
    const std::vector<uint32_t> want(reference.GetBits(), reference.GetBits() + 64 * 64);
    EXPECT_EQ(std::vector<uint32_t>(first.GetBits(), first.GetBits() + 64 * 64), want);
    EXPECT_EQ(std::vector<uint32_t>(second.GetBits(), second.GetBits() + 64 * 64), want);
}

// End coverages come from the distance of the edge to the pixel centre: the left end of
// row 0 lies half a pixel off its edge, the right end on it.
TEST(GraphicsTest, AntiAliasedRowEndCoverage) {
    MemoryImage image(nullptr);
    image.Create(10, 10);
    Graphics g(&image);
    g.SetColor(Color::White);
    const Point triangle[] = {{0, 0}, {8, 0}, {0, 8}};
    g.FillPolygonAA(triangle, 3, false);
    const uint32_t* row = image.GetBits();
    EXPECT_EQ(row[0], 0x7FFEFEFEu);  // coverage 127
    for (int x = 1; x < 7; ++x) EXPECT_EQ(row[x], 0xFFFEFEFEu) << x;
    EXPECT_EQ(row[7], 0u);  // coverage 0 leaves the pixel
    EXPECT_EQ(row[8], 0u);
}

// A flat edge (more than one pixel across per row) covers the pixels of its run by their
// distance from it: where both ends of a span are flat and their runs meet, a pixel gets
// both shares, and a clip border across the run leaves the coverage as it was.
TEST(GraphicsTest, AntiAliasedFlatEdgeCoverage) {
    MemoryImage sliver(nullptr);
    sliver.Create(48, 8);
    Graphics g(&sliver);
    g.SetColor(Color::White);
    const Point thin[] = {{0, 0}, {40, 4}, {0, 3}};  // row 3 runs from edge y 3.75 up to 3.0
    g.FillPolygonAA(thin, 3, false);
    EXPECT_EQ(sliver.GetBits()[3 * 48 + 30], 0xBEFEFEFEu);  // 63 + 127: three quarters covered

    const Point wedge[] = {{0, 10}, {40, 0}, {40, 20}};  // flat upper and lower edges
    MemoryImage whole(nullptr), clipped(nullptr);
    whole.Create(48, 24);
    clipped.Create(48, 24);
    Graphics all(&whole), part(&clipped);
    all.SetColor(Color::White);
    part.SetColor(Color::White);
    part.SetClipRect(20, 0, 28, 24);  // crosses the flat edges two pixels inside their runs
    all.FillPolygonAA(wedge, 3, false);
    part.FillPolygonAA(wedge, 3, false);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 48; ++x) {
            const uint32_t want = x >= 20 ? whole.GetBits()[y * 48 + x] : 0u;
            ASSERT_EQ(clipped.GetBits()[y * 48 + x], want) << x << "," << y;
        }
    }
    EXPECT_EQ(clipped.GetBits()[5 * 48 + 20], 0x7FFEFEFEu);  // half covered, not full at the border
}

// A near end inside the last pixel column or row must not drag the far end past it:
// the cut then falls on the clip edge itself.
TEST(GraphicsTest, ClipLineWithANearEndInTheLastRowStaysInside) {
    RecordingImage image(11, 9);
    Graphics g(&image);
    g.SetClipRect(2, 0, 7, 6);
    double x0 = 0.22, y0 = 6.56, x1 = 13.22, y1 = 4.56;
    ASSERT_TRUE(g.ClipLine(x0, y0, x1, y1));
    for (double x : {x0, x1}) {
        EXPECT_GE(x, 2);
        EXPECT_LT(x, 9);
    }
    for (double y : {y0, y1}) {
        EXPECT_GE(y, 0);
        EXPECT_LT(y, 6);
    }
}

TEST(GraphicsTest, ClearRectIsTranslatedAndClipped) {
    MemoryImage image(nullptr);
    std::vector<uint32_t> white(25, 0xFFFFFFFF);
    image.SetBits(white.data(), 5, 5, true);
    Graphics g(&image);
    g.Translate(1, 1);
    g.SetClipRect(0, 0, 2, 2);
    g.ClearRect(-5, -5, 20, 20);
    std::set<std::pair<int, int>> cleared;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            if (image.GetBits()[y * 5 + x] == 0) cleared.insert({x, y});
        }
    }
    EXPECT_EQ(cleared, (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
}
