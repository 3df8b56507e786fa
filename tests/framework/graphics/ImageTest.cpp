/*
 * Checks the base Image's cel grid arithmetic, the cel rectangle an attached CelAnimation picks at
 * a given time, and what copying an image carries over. It also checks how the base outline and
 * span fills reduce to FillRect calls, which RecordingImage captures instead of drawing.
 * CelAnimation is tested alone for frame choice over time, including negative times and per-frame
 * delays, for run totals past INT_MAX, and for the tables Setup builds for GetCel.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "framework/graphics/Image.h"

using namespace Orvo;

namespace {

// Records the rectangles the base class's outline and span fills hand to FillRect.
class RecordingImage : public Image {
public:
    // Every rectangle FillRect receives, in call order; colour and draw mode are ignored.
    std::vector<Rect> mFills;
    void FillRect(const Rect& rect, const Color&, int) override { mFills.push_back(rect); }
};

}  // namespace

TEST(ImageTest, CelGrid) {
    Image image;
    image.mWidth = 64;
    image.mHeight = 96;
    image.mCelCols = 2;
    image.mCelRows = 3;
    EXPECT_EQ(image.GetCelWidth(), 32);
    EXPECT_EQ(image.GetCelHeight(), 32);
    // In two columns, cel 3 is column 1, row 1. Cel -1 gives column -1 and row 0 because C++
    // division truncates toward zero, hence x -32.
    EXPECT_EQ(image.GetCelRect(3), Rect(32, 32, 32, 32));
    EXPECT_EQ(image.GetCelRect(-1), Rect(-32, 0, 32, 32));
    EXPECT_EQ(image.GetCelRect(1, 2), Rect(32, 64, 32, 32));
}

TEST(ImageTest, AnimCelRectRunsDownAColumnOrAlongARow) {
    Image column;
    column.mWidth = 16;
    column.mHeight = 64;
    column.mCelRows = 4;
    column.mCelAnimation = new CelAnimation();
    column.mCelAnimation->mAnimType = ANIM_LOOP;
    column.mCelAnimation->mFrameDelay = 10;
    column.mCelAnimation->Setup(4, 0, 0);
    // A loop of 4 cels at delay 10 is on frame 2 at time 25, and the one-column grid places that
    // frame in row 2, at y 32.
    EXPECT_EQ(column.GetAnimCelRect(25), Rect(0, 32, 16, 16));

    Image row;
    row.mWidth = 64;
    row.mHeight = 16;
    row.mCelCols = 4;
    row.CopyCelSetup(&column);
    EXPECT_EQ(row.mCelCols, 1);  // the grid came along
    // CopyCelSetup brought the one-column grid along, so the column count is set back to 4 before
    // time 35 picks frame 3, at x 48.
    row.mCelCols = 4;
    EXPECT_EQ(row.GetAnimCelRect(35), Rect(48, 0, 16, 16));
}

TEST(ImageTest, CopyTakesGridAndAnimationButNotPathOrDrawnMark) {
    Image image;
    image.mWidth = 10;
    image.mFilePath = "images/a.png";
    image.mDrawn = true;
    image.mCelCols = 5;
    image.mCelAnimation = new CelAnimation();
    image.mCelAnimation->mFrameDelay = 7;
    Image copy(image);
    EXPECT_EQ(copy.mWidth, 10);
    EXPECT_EQ(copy.mCelCols, 5);
    EXPECT_TRUE(copy.mFilePath.empty());
    EXPECT_FALSE(copy.mDrawn);
    ASSERT_NE(copy.mCelAnimation, nullptr);
    EXPECT_NE(copy.mCelAnimation, image.mCelAnimation);
    EXPECT_EQ(copy.mCelAnimation->mFrameDelay, 7);
    copy.CopyCelSetup(&copy);  // onto itself: nothing changes
    EXPECT_EQ(copy.mCelAnimation->mFrameDelay, 7);
}

TEST(ImageTest, BaseOutlineAndSpansAreFillRects) {
    RecordingImage image;
    image.DrawRect(Rect(10, 10, 4, 3), Color::White, 0);
    // The outline covers width + 1 by height + 1 pixels. Top and bottom span x 10..14, and the
    // sides fill only rows 11 and 12 between them.
    const std::vector<Rect> want = {Rect(10, 10, 5, 1), Rect(10, 13, 5, 1), Rect(10, 11, 1, 2), Rect(14, 11, 1, 2)};
    EXPECT_EQ(image.mFills, want);

    image.mFills.clear();
    image.DrawRect(Rect(0, 0, -1, 4), Color::White, 0);  // negative size: no outline
    EXPECT_TRUE(image.mFills.empty());

    // Each span, given as row, start and length, becomes a one-row rectangle: {3, 1, 4} fills x
    // 1..4 on row 3.
    const Span spans[] = {{3, 1, 4}, {4, 2, 1}};
    image.FillSpans(spans, 2, Color::White, 0);
    EXPECT_EQ(image.mFills, (std::vector<Rect>{Rect(1, 3, 4, 1), Rect(2, 4, 1, 1)}));
}

TEST(CelAnimationTest, FramesOverTime) {
    struct Case { AnimType type; int cels, delay, begin, end, time, wantCel; } cases[] = {
        {ANIM_PINGPONG, 4, 10, 0, 0, 45, 2},  // map 0 1 2 3 2 1: frame 4
        {ANIM_PINGPONG, 4, 10, 0, 0, 55, 1},
        {ANIM_ONCE, 3, 5, 0, 0, 14, 2},
        {ANIM_ONCE, 3, 5, 0, 0, 100, 2},      // stays on the last cel
        {ANIM_LOOP, 3, 5, 0, 0, 16, 0},
        {ANIM_LOOP, 3, 5, 20, 0, 19, 0},      // per-frame delays 20 5 5
        {ANIM_LOOP, 3, 5, 20, 0, 20, 1},
        {ANIM_LOOP, 3, 5, 20, 0, 29, 2},
        {ANIM_LOOP, 3, 5, 0, 0, -1, 2},       // a negative time wraps backwards
        {ANIM_LOOP, 3, 5, 20, 0, -2, 2},
        {ANIM_PINGPONG, 4, 10, 0, 0, -5, 1},
        {ANIM_NONE, 0, 0, 0, 0, 12, 0},       // zero cels and delay become 1
    };
    // A loop of 3 cels at delay 5 lasts 15, so time 16 is 1 into the next run, on cel 0, and time
    // -1 wraps to 14, on cel 2. With a first delay of 20 the run lasts 30, and -2 wraps to 28, in
    // the third frame.
    for (const Case& c : cases) {
        CelAnimation anim;
        anim.mAnimType = c.type;
        anim.mFrameDelay = c.delay;
        anim.Setup(c.cels, c.begin, c.end);
        EXPECT_EQ(anim.GetCel(c.time), c.wantCel) << "type " << c.type << " t " << c.time;
    }
}

// Delays from a manifest can be anything: a run longer than an int holds lasts INT_MAX,
// on both sides of that bound, and the cel at any time stays a cel of the animation.
TEST(CelAnimationTest, HugeDelaysClampTheRunInsteadOfOverflowing) {
    const int big = INT_MAX;
    struct Case { int cels, delay, begin, end, wantTotal, time, wantCel; } cases[] = {
        {1, big, 0, 0, big, big - 1, 0},              // exactly INT_MAX: kept
        {3, big / 3, 0, 0, big / 3 * 3, big / 3, 1},  // just under
        {3, big / 3 + 1, 0, 0, big, big - 1, 2},      // one past: clamped
        {2, big, 0, 0, big, 5, 0},
        {3, 5, big, big, big, 7, 0},                  // per-frame delays big 5 big
        {2, 1, 5, big, big, 6, 1},
    };
    // Three frames of big / 3 + 1 pass INT_MAX, so the total is held there. Each frame still lasts
    // big / 3 + 1, so big - 1 falls in the third. With delays 5 and big, time 6 is past the first
    // frame.
    for (const Case& c : cases) {
        CelAnimation anim;
        anim.mAnimType = ANIM_LOOP;
        anim.mFrameDelay = c.delay;
        anim.Setup(c.cels, c.begin, c.end);
        EXPECT_EQ(anim.mTotalTime, c.wantTotal) << c.cels << " x " << c.delay << " + " << c.begin;
        EXPECT_EQ(anim.GetCel(c.time), c.wantCel) << c.cels << " x " << c.delay << " + " << c.begin;
    }
}

TEST(CelAnimationTest, SetupBuildsTables) {
    CelAnimation pingPong;
    pingPong.mAnimType = ANIM_PINGPONG;
    pingPong.mFrameDelay = 10;
    // Ping-pong goes up and back without repeating either end cel, so 4 cels give 6 frames, and at
    // delay 10 that is 60.
    pingPong.Setup(4, 0, 0);
    EXPECT_EQ(pingPong.mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(pingPong.mTotalTime, 60);

    CelAnimation delays;
    delays.mFrameDelay = 5;
    // The begin delay replaces only the first frame's delay: 20 + 5 + 5 = 30.
    delays.Setup(3, 20, 0);
    EXPECT_EQ(delays.mPerFrameDelay, (std::vector<int>{20, 5, 5}));
    EXPECT_EQ(delays.mTotalTime, 30);

    CelAnimation neverSetUp;  // no total time: still inside its tables
    neverSetUp.mNumCels = 0;
    EXPECT_EQ(neverSetUp.GetCel(5), 0);
}
