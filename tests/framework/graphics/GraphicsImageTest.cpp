// Image drawing through Graphics: what each form hands the destination's slots (on a
// recording image), and pixel results on memory images for tint, tiled boxes and cels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/LazyTransform.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

namespace {

// Records every blit slot call: which slot, its rectangles, position and extras.
class RecordingImage : public Image {
public:
    // One entry per slot call; fields a slot does not take stay at their defaults. flag carries
    // fast for the two stretched slots and blend for BlitMatrix and BlitTriangles, BlitTriangles
    // keeps its triangle count in dest.mX, and the matrix itself is not recorded.
    struct Call {
        std::string slot;
        Rect dest;  // position in mX, mY for the placed forms
        Rect src;
        Rect clip;
        Color color;
        float x = 0, y = 0;
        double angle = 0;
        float cx = 0, cy = 0;
        bool flag = false;
    };
    // Only the size is set; each overridden slot records its arguments instead of drawing.
    RecordingImage() {
        mWidth = 100;
        mHeight = 100;
    }
    // The trailing int, here and in the other slots, is not recorded; x and y go into dest with a
    // zero size.
    void Blit(Image*, int x, int y, const Rect& src, const Color& color, int) override {
        calls.push_back({"Blit", Rect(x, y, 0, 0), src, Rect(), color});
    }
    void BlitMirrored(Image*, int x, int y, const Rect& src, const Color& color, int) override {
        calls.push_back({"BlitMirrored", Rect(x, y, 0, 0), src, Rect(), color});
    }
    void BlitAtFloat(Image*, float x, float y, const Rect& src, const Rect& clip, const Color& color, int) override {
        calls.push_back({"BlitAtFloat", Rect(), src, clip, color, x, y});
    }
    void BlitRotated(Image*, float x, float y, const Rect& src, const Rect& clip, const Color& color, int, double angle,
                     float cx, float cy) override {
        calls.push_back({"BlitRotated", Rect(), src, clip, color, x, y, angle, cx, cy});
    }
    void BlitStretched(Image*, const Rect& dest, const Rect& src, const Rect& clip, const Color& color, int,
                       bool fast) override {
        calls.push_back({"BlitStretched", dest, src, clip, color, 0, 0, 0, 0, 0, fast});
    }
    void BlitStretchedMirrored(Image*, const Rect& dest, const Rect& src, const Rect& clip, const Color& color, int,
                               bool fast) override {
        calls.push_back({"BlitStretchedMirrored", dest, src, clip, color, 0, 0, 0, 0, 0, fast});
    }
    void BlitMatrix(Image*, float x, float y, const OrvoMatrix3&, const Rect& clip, const Color& color, int,
                    const Rect& src, bool blend) override {
        calls.push_back({"BlitMatrix", Rect(), src, clip, color, x, y, 0, 0, 0, blend});
    }
    void BlitTriangles(Image*, const TriangleVertex[][3], int count, const Rect& clip, const Color& color, int,
                       float tx, float ty, bool blend) override {
        // The vertex array is not kept; count goes into dest.mX so a test can check how many
        // triangles were passed.
        calls.push_back({"BlitTriangles", Rect(count, 0, 0, 0), Rect(), clip, color, tx, ty, 0, 0, 0, blend});
    }
    std::vector<Call> calls;
};

// Each test gets a fresh context on a 100 x 100 recording destination and a 16 x 16 source.
// Members are built in declaration order, so dest and image exist before g is constructed from
// dest's address.
struct GraphicsImageTest : ::testing::Test {
    GraphicsImageTest() : g(&dest) {
        image.mWidth = 16;
        image.mHeight = 16;
    }
    RecordingImage dest;
    RecordingImage image;  // only its size matters as a source here
    Graphics g;
};

// Returns a new width x height image filled with pixel; the caller owns it, and the pixel tests
// hold it in a unique_ptr.
MemoryImage* Solid(int width, int height, uint32_t pixel) {
    auto* image = new MemoryImage();
    std::vector<uint32_t> pixels(size_t(width) * height, pixel);
    image->SetBits(pixels.data(), width, height);
    return image;
}

}  // namespace

// The 12 x 12 part lands at (3, 4) and spans x 3..14, y 4..15; the clip starts at (10, 10), so 7
// columns and 6 rows are cut, giving source (2 + 7, 2 + 6) of size 5 x 6 placed at the clip
// corner.
TEST_F(GraphicsImageTest, PlacedAndMirroredImagesAreClippedHere) {
    g.Translate(3, 4);
    g.SetClipRect(7, 6, 20, 20);  // (10, 10, 20, 20) in the destination
    g.DrawImage(&image, 0, 0, Rect(2, 2, 12, 12));
    g.DrawImageMirrored(&image, 0, 0, Rect(2, 2, 12, 12), true);
    g.DrawImageMirrored(&image, 0, 0, Rect(2, 2, 12, 12), false);
    ASSERT_EQ(dest.calls.size(), 3u);
    EXPECT_EQ(dest.calls[0].slot, "Blit");
    EXPECT_EQ(dest.calls[0].dest, Rect(10, 10, 0, 0));
    EXPECT_EQ(dest.calls[0].src, Rect(9, 8, 5, 6));
    // Flipped: the part clipped off on the left comes off the source's right side.
    EXPECT_EQ(dest.calls[1].slot, "BlitMirrored");
    EXPECT_EQ(dest.calls[1].dest, Rect(10, 10, 0, 0));
    // Mirrored, the 7 cut destination columns show source columns 7..13, so the kept source still
    // starts at x 2; rows are not flipped, so y is cut as before.
    EXPECT_EQ(dest.calls[1].src, Rect(2, 8, 5, 6));
    // A false mirror flag falls back to the plain slot.
    EXPECT_EQ(dest.calls[2].slot, "Blit");

    // Clipped on the right instead: the mirrored source starts further in.
    dest.calls.clear();
    g.DrawImageMirrored(&image, 20, 7, Rect(0, 0, 16, 16), true);  // at (23, 11), 7 columns visible
    ASSERT_EQ(dest.calls.size(), 1u);
    // Destination columns 23..29 are visible; flipped, they show source columns 15 down to 9, and
    // all 16 rows fit between y 11 and 26.
    EXPECT_EQ(dest.calls[0].src, Rect(9, 0, 7, 16));

    dest.calls.clear();
    g.DrawImage(&image, 100, 100);  // wholly outside the clip
    EXPECT_TRUE(dest.calls.empty());
}

TEST_F(GraphicsImageTest, SourceRectanglesOutsideTheImageDrawNothing) {
    DebugCapture capture;
    // Each rectangle reaches past an edge of the 16 x 16 source: the first two end at 17, the
    // others start below 0. Every form must refuse it before reaching a slot and report it through
    // the debug capture.
    const Rect bad[] = {Rect(5, 0, 12, 12), Rect(0, 5, 12, 12), Rect(-1, 0, 4, 4), Rect(0, -3, 4, 4)};
    for (const Rect& src : bad) {
        g.DrawImage(&image, 0, 0, src);
        g.DrawImageMirrored(&image, 0, 0, src, true);
        g.DrawImageFloat(&image, 0, 0, src);
        g.DrawImage(&image, Rect(0, 0, 30, 30), src);
        g.DrawImageMirrored(&image, Rect(0, 0, 30, 30), src, true);
        g.DrawImageRotated(&image, 0, 0, 1.0, &src);
        g.DrawImageMatrix(&image, AffineTransform(), src, 0, 0);
    }
    EXPECT_TRUE(dest.calls.empty());
    EXPECT_FALSE(capture.Assertions().empty());
    // A null image is refused as well, with no slot call.
    g.DrawImage(nullptr, 0, 0);
    g.DrawImageRotated(nullptr, 0, 0, 1.0);
    EXPECT_TRUE(dest.calls.empty());
}

TEST_F(GraphicsImageTest, ScaledStretchedAndFloatForms) {
    g.Translate(1, 0);
    // The scale acts on the placed form: (4, 2) becomes (5, 2) after translation, then 1 + (5 - 1)
    // * 2 = 9 and 0 + (2 - 0) * 3 = 6, and the 5 x 5 part grows to 10 x 15.
    g.SetScale(2, 3, 0, 0);  // origin (1, 0) in the destination
    g.SetFastStretch(true);
    g.DrawImage(&image, 4, 2, Rect(0, 0, 5, 5));
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].slot, "BlitStretched");
    EXPECT_EQ(dest.calls[0].dest, Rect(1 + 8, 6, 10, 15));
    // flag is the fast argument, set from SetFastStretch.
    EXPECT_TRUE(dest.calls[0].flag);

    dest.calls.clear();
    // The explicit-size form gets only the translation of 1 and the whole 16 x 16 source; the
    // float form gets 2.5 + 1 in x.
    g.DrawImage(&image, 2, 3, 40, 50);
    g.DrawImageFloat(&image, 2.5f, 3.25f);
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_EQ(dest.calls[0].dest, Rect(3, 3, 40, 50)) << "only the placed forms are scaled";
    EXPECT_EQ(dest.calls[0].src, Rect(0, 0, 16, 16));
    EXPECT_EQ(dest.calls[1].slot, "BlitAtFloat");
    EXPECT_EQ(dest.calls[1].x, 3.5f);
    EXPECT_EQ(dest.calls[1].y, 3.25f);
}

TEST_F(GraphicsImageTest, RotatedCentresAndTintArgument) {
    image.mWidth = 15;
    image.mHeight = 9;
    g.TranslateFloat(0.5f, 0);
    // The colour reaches the slot only once tinting is on; before that the rotated forms pass
    // white.
    g.SetColor(Color(1, 2, 3, 4));
    // For a 15 x 9 image the integer form passes the centre (15 / 2, 9 / 2) = (7, 4) and the float
    // form (7.5, 4.5); both keep the 0.5 translation in x.
    g.DrawImageRotated(&image, 10, 20, 0.25);
    g.DrawImageRotatedFloat(&image, 10, 20, 0.25);
    g.SetTintImages(true);
    const Rect part(1, 1, 5, 5);
    // With a part and an explicit centre, centre x 4 and the part are passed as given.
    g.DrawImageRotated(&image, 10, 20, 0.25, 4, 6, &part);
    ASSERT_EQ(dest.calls.size(), 3u);
    EXPECT_EQ(dest.calls[0].cx, 7.0f);  // integer halves
    EXPECT_EQ(dest.calls[0].cy, 4.0f);
    EXPECT_EQ(dest.calls[0].x, 10.5f);
    EXPECT_EQ(dest.calls[0].color, Color::White);
    EXPECT_EQ(dest.calls[1].cx, 7.5f);  // exact halves
    EXPECT_EQ(dest.calls[1].cy, 4.5f);
    EXPECT_EQ(dest.calls[2].cx, 4.0f);
    EXPECT_EQ(dest.calls[2].src, part);
    EXPECT_EQ(dest.calls[2].color, Color(1, 2, 3, 4));
}

TEST_F(GraphicsImageTest, LazyTransformsPickTheCheapestBlit) {
    image.mWidth = 10;
    image.mHeight = 6;
    // Each case builds its transform, draws at (50, 40) and names the one slot it must reach; the
    // float form is used where rotation is involved.
    struct Case { const char* what; LazyTransform t; bool useFloat; std::string slot; } cases[5];
    cases[0] = {"rotation", {}, true, "BlitRotated"};
    cases[0].t.RotateRadians(0.5f);
    cases[1] = {"mirror", {}, false, "BlitMirrored"};
    cases[1].t.Scale(-1, 1);
    cases[2] = {"stretch", {}, false, "BlitStretched"};
    cases[2].t.Scale(2, 3);
    cases[3] = {"matrix mode", {}, true, "BlitMatrix"};
    cases[3].t.Scale(2, 2);
    cases[3].t.RotateRadians(0.5f);
    // A grown mirror (x scale -2) is no plain stretch: drawn unmirrored it would be wrong.
    cases[4] = {"grown mirror", {}, false, "BlitMatrix"};
    cases[4].t.Scale(-1, 1);
    cases[4].t.Scale(2, 1);
    for (Case& c : cases) {
        dest.calls.clear();
        if (c.useFloat) {
            g.DrawImageTransformFloat(&image, c.t, 50, 40);
        } else {
            g.DrawImageTransform(&image, c.t, 50, 40);
        }
        ASSERT_EQ(dest.calls.size(), 1u) << c.what;
        EXPECT_EQ(dest.calls[0].slot, c.slot) << c.what;
    }
    // Rotation about the image centre, placed so that the centre lands on (50, 40).
    dest.calls.clear();
    g.DrawImageTransformFloat(&image, cases[0].t, 50, 40);
    // The centre passed is half the 10-pixel width.
    EXPECT_EQ(dest.calls[0].cx, 5.0f);
    EXPECT_EQ(dest.calls[0].x, 45.5f);
    // Stretch (2, 3) centred on (50, 40).
    dest.calls.clear();
    g.DrawImageTransform(&image, cases[2].t, 50, 40);
    // 10 x 6 scaled by (2, 3) is 20 x 18; centring it on the point puts its corner at (50 - 10, 40
    // - 9).
    EXPECT_EQ(dest.calls[0].dest, Rect(40, 31, 20, 18));
    // Translations only: a plain blit of the image centred on the point.
    LazyTransform moved;
    moved.Translate(2, 3);
    dest.calls.clear();
    g.DrawImageTransform(&image, moved, 50, 40);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].slot, "Blit");
    // The corner is (50 - 5 + 2, 40 - 3 + 3): centred like the other forms, then moved by the
    // transform's translation.
    EXPECT_EQ(dest.calls[0].dest, Rect(47, 40, 0, 0));
}

TEST_F(GraphicsImageTest, TrianglesMatrixCelsAndAnimation) {
    g.Translate(2, 3);
    g.SetLinearFilter(true);
    // One triangle with linear filtering on, after a (2, 3) translation.
    g.DrawTexturedTriangle(&image, TriangleVertex(0, 0, 0, 0), TriangleVertex(1, 0, 1, 0), TriangleVertex(0, 1, 0, 1));
    g.DrawImageMatrix(&image, AffineTransform(), 5, 6);
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_EQ(dest.calls[0].slot, "BlitTriangles");
    EXPECT_EQ(dest.calls[0].dest.mX, 1) << "one triangle";
    // The x translation arrives as the triangle offset, and flag, the blend argument, follows
    // SetLinearFilter.
    EXPECT_EQ(dest.calls[0].x, 2.0f);
    EXPECT_TRUE(dest.calls[0].flag);
    // The matrix form adds the translation to its position, 5 + 2 = 7, and without a part it
    // passes the whole image.
    EXPECT_EQ(dest.calls[1].x, 7.0f);
    EXPECT_EQ(dest.calls[1].src, Rect(0, 0, 16, 16));

    // 64 x 96 in 2 columns and 3 rows: cel 5 is column 1, row 2.
    RecordingImage sheet;
    sheet.mWidth = 64;
    sheet.mHeight = 96;
    sheet.mCelCols = 2;
    sheet.mCelRows = 3;
    dest.calls.clear();
    // Each cel is 64 / 2 by 96 / 3 = 32 x 32, so cel 5 at column 1, row 2 has its source corner at
    // (32, 64).
    g.DrawImageCell(&sheet, 0, 0, 5);
    // Cels -1 and 6 lie outside the six cels, and column 2 is past the two columns, so these three
    // calls draw nothing.
    g.DrawImageCell(&sheet, 0, 0, -1);
    g.DrawImageCell(&sheet, 0, 0, 6);
    g.DrawImageCell(&sheet, 0, 0, 2, 0);
    // The rectangle form stretches cel 1, at column 1, row 0.
    g.DrawImageCell(&sheet, Rect(0, 0, 10, 10), 1);
    g.DrawImageAnimated(&sheet, 0, 0, 123);  // no animation: cel 0
    ASSERT_EQ(dest.calls.size(), 3u);
    EXPECT_EQ(dest.calls[0].src, Rect(32, 64, 32, 32));
    EXPECT_EQ(dest.calls[1].slot, "BlitStretched");
    EXPECT_EQ(dest.calls[1].src, Rect(32, 0, 32, 32));
    EXPECT_EQ(dest.calls[2].src, Rect(0, 0, 32, 32));
}

TEST(GraphicsImagePixelsTest, TintOnlyWhenTintingIsOn) {
    std::unique_ptr<MemoryImage> white(Solid(2, 2, 0xFFFFFFFF));
    std::unique_ptr<MemoryImage> dest(Solid(4, 2, 0xFF000000));
    Graphics g(dest.get());
    g.SetColor(Color(255, 0, 0));
    // With tinting off the set red is ignored, so the white image copies through unchanged.
    g.DrawImage(white.get(), 0, 0);
    g.SetTintImages(true);
    g.DrawImage(white.get(), 2, 0);
    const uint32_t* p = dest->GetBits();
    EXPECT_EQ(p[0], 0xFFFFFFFFu);
    EXPECT_EQ(p[2], 0xFFFD0000u);  // the blit's tinted rounding
}

TEST(GraphicsImagePixelsTest, TiledBoxRepeatsEdgesAndMiddleInsideTheBox) {
    // A 30 x 30 source whose nine 10 x 10 regions each have their own colour.
    std::vector<uint32_t> pixels(30 * 30);
    for (int y = 0; y < 30; ++y) {
        // Each pixel holds its region number 1 to 9 under an opaque alpha: pixel (25, 12) lies in
        // region row 1, column 2, so it holds 1 * 3 + 2 + 1 = 6.
        for (int x = 0; x < 30; ++x) pixels[size_t(y) * 30 + x] = 0xFF000000 | uint32_t((y / 10) * 3 + x / 10 + 1);
    }
    MemoryImage box;
    box.SetBits(pixels.data(), 30, 30);
    std::unique_ptr<MemoryImage> dest(Solid(120, 60, 0xFF0000FF));
    Graphics g(dest.get());
    // The source's 10-pixel borders become the box's corners and edges and its middle fills the
    // rest, which for a 100 x 40 box is an 80 x 20 inside.
    g.DrawImageTiledBox(Rect(5, 5, 100, 40), &box);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 120; ++x) {
            const uint32_t p = dest->GetBits()[y * 120 + x];
            // Pixels outside the box keep the blue fill.
            if (x < 5 || x >= 105 || y < 5 || y >= 45) {
                ASSERT_EQ(p, 0xFF0000FFu) << x << "," << y;
                continue;
            }
            // The left corner column covers x 5..14 and the right one x 95..104, the last 10 of
            // the box; rows likewise use y 5..14 and 35..44.
            const int column = x < 15 ? 0 : (x >= 95 ? 2 : 1);
            const int row = y < 15 ? 0 : (y >= 35 ? 2 : 1);
            ASSERT_EQ(p, 0xFF000000u | uint32_t(row * 3 + column + 1)) << x << "," << y;
        }
    }
}
