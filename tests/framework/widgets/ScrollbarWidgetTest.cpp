// The scroll bar: clamping with its notifications, what an unscrollable range does, the
// thumb's geometry, paging and arrow repeats counted in updates, thumb drags, and the
// bar's and arrows' pixels.
#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/ScrollbuttonWidget.h"
#include "tests/framework/widgets/ControlTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace Orvo;
using testsupport::At;

namespace {

// The untouched screen colour, distinct from every colour the bar draws.
constexpr uint32_t BACKGROUND = 0xFF102030;
// The plain track fill.
constexpr uint32_t TRACK = 0xFFE8E8E8;
// The track between the thumb and a held press while paging.
constexpr uint32_t TRACK_HELD = 0xFF303030;
// The thumb's face; LIGHT, DARK and SHADOW are the bevel lines probed in BarPixels.
constexpr uint32_t FACE = 0xFFD4D4D4;
constexpr uint32_t LIGHT = 0xFFFFFFFF;
constexpr uint32_t DARK = 0xFF000000;
constexpr uint32_t SHADOW = 0xFF848484;

// A vertical bar at (0, 0), 16 x 200, with square arrows, in a manager.
struct BarBoard {
    EventRecorder events;
    ScrollbarWidget bar{3, &events};
    TestManager manager;
    BarBoard(double maxValue, double pageSize) {
        manager.AddWidget(&bar);
        // ResizeScrollbar, unlike plain Resize, also places the two 16 x 16 arrows at the ends,
        // leaving a 200 - 32 = 168 pixel track.
        bar.ResizeScrollbar(0, 0, 16, 200);
        bar.SetMaxValue(maxValue);
        bar.SetPageSize(pageSize);
        // Cleared so each test sees only the notifications its own calls cause.
        events.mLog.clear();
    }
    // Taken out before the test manager strips every child from the tree: the bar deletes
    // its arrows only while they are its children.
    ~BarBoard() { manager.RemoveWidget(&bar); }
};

}  // namespace

TEST(ScrollbarWidgetTest, SetValueClampsAndTellsTheListener) {
    struct Case {
        // With a maximum of 100 and a page of 10, the value ranges over 0..90.
        double from, to, result;
        std::vector<std::string> log;
    } cases[] = {
        {0, 200, 90, {"scroll 3 90", "scroll 3 90"}},  // clamped: told by the clamp and by the setter
        {50, -5, 0, {"scroll 3 0", "scroll 3 0"}},
        {0, 40, 40, {"scroll 3 40"}},
        {40, 40, 40, {"scroll 3 40"}},                  // no change is still told once
    };
    for (const Case& c : cases) {
        BarBoard t(100, 10);
        t.bar.mValue = c.from;
        // Each case starts from an mValue set directly, which sends no notification.
        t.bar.SetValue(c.to);
        EXPECT_EQ(t.bar.mValue, c.result) << c.to;
        EXPECT_EQ(t.events.mLog, c.log) << c.to;
    }
}

TEST(ScrollbarWidgetTest, ShrinkingTheRangePullsTheValueBackOnce) {
    BarBoard t(100, 10);
    t.bar.SetValue(80);
    t.events.mLog.clear();
    // The new end is 50 - 10 = 40, and the value is pulled back once, with one notification.
    t.bar.SetMaxValue(50);
    EXPECT_EQ(t.bar.mValue, 40);
    EXPECT_EQ(t.events.mLog, std::vector<std::string>{"scroll 3 40"});
    // IsAtEnd allows up to 1.0 from the end, as the next checks show.
    EXPECT_TRUE(t.bar.IsAtEnd());
    t.bar.SetValue(38.5);
    EXPECT_FALSE(t.bar.IsAtEnd()) << "1.5 from the end";
    t.bar.SetValue(39);
    EXPECT_TRUE(t.bar.IsAtEnd()) << "1.0 from the end";
    t.bar.SetValue(0);
    t.bar.ScrollToEnd();
    EXPECT_EQ(t.bar.mValue, 40);
}

TEST(ScrollbarWidgetTest, UnscrollableRangeDisablesTheBarAndItsArrows) {
    for (double page : {10.0, 0.0, 20.0}) {
        // Three unscrollable ranges: a page equal to the maximum, a zero page over an empty range,
        // and a page larger than the maximum.
        BarBoard t(page == 0.0 ? 0.0 : 10.0, page);
        EXPECT_TRUE(t.bar.mDisabled) << page;
        EXPECT_TRUE(t.bar.mUpButton->mDisabled) << page;
        EXPECT_TRUE(t.bar.mDownButton->mDisabled) << page;
        EXPECT_EQ(t.bar.GetThumbSize(), 0) << page;
        // With no thumb, its position is the start of the track, just past the 16-pixel up arrow.
        EXPECT_EQ(t.bar.GetThumbPosition(), 16) << page;
        t.bar.MouseDown(8, 100, MOUSE_BUTTON_LEFT, 1);
        EXPECT_EQ(t.bar.mTrackPress, 0) << page << ": presses are ignored";
        EXPECT_FALSE(t.bar.mDraggingThumb) << page;

        MemoryImage screen;
        MakeSolid(screen, 16, 200, BACKGROUND);
        Graphics g(&screen);
        t.bar.Draw(&g);
        // Drawn disabled, the bar shows plain track at every probed row, including the rows under
        // the arrows, and shows no thumb.
        for (int y : {0, 16, 100, 183, 199}) EXPECT_EQ(At(screen, 8, y), TRACK) << page << " y " << y;
    }
    BarBoard t(100, 10);
    EXPECT_FALSE(t.bar.mDisabled);
    EXPECT_FALSE(t.bar.mUpButton->mDisabled);
    // Hiding takes effect at the call even though 100 / 10 can scroll; the next value change
    // brings the bar and its arrows back.
    t.bar.SetHideWhenUnscrollable(true);
    EXPECT_FALSE(t.bar.mVisible) << "hidden at once, whatever the range";
    t.bar.SetValue(5);
    EXPECT_TRUE(t.bar.mVisible);
    EXPECT_TRUE(t.bar.mUpButton->mVisible);
    // A page covering the whole range makes the bar unscrollable, so the bar and its arrows hide.
    t.bar.SetPageSize(100);
    EXPECT_FALSE(t.bar.mVisible);
    EXPECT_FALSE(t.bar.mDownButton->mVisible);
}

TEST(ScrollbarWidgetTest, ThumbGeometry) {
    struct Case {
        double maxValue, pageSize, value;
        int track, thumbSize, thumbPosition;
    } cases[] = {
        {100, 10, 0, 168, 17, 16},       // 168 x 0.1 + 0.5 = 17
        {100, 10, 90, 168, 17, 167},     // at the end: 151 + 16
        {100, 10, 45, 168, 17, 92},      // 151 x 0.5 + 0.5 = 76 (truncated) + 16
        {10000, 1, 0, 168, 8, 16},       // never shorter than 8
        {10000, 1, 9999, 168, 8, 176},
    };
    // The thumb size is trunc(track x page / maximum + 0.5), never below 8, and its position is 16
    // + trunc((track - size) x value / (maximum - page) + 0.5). For 10000 / 1, 168 x 0.0001 rounds
    // to 0, so 8 is used; at the end the position is 16 + 168 - 8 = 176.
    for (const Case& c : cases) {
        BarBoard t(c.maxValue, c.pageSize);
        t.bar.SetValue(c.value);
        EXPECT_EQ(t.bar.GetTrackSize(), c.track);
        EXPECT_EQ(t.bar.GetThumbSize(), c.thumbSize) << c.maxValue << "/" << c.pageSize;
        EXPECT_EQ(t.bar.GetThumbPosition(), c.thumbPosition) << c.value;
        const int position = c.thumbPosition;
        // CompareToThumb gives -1 before the thumb, 0 from its first pixel to its last, and 1
        // after it, reading y on a vertical bar.
        EXPECT_EQ(t.bar.CompareToThumb(0, position - 1), -1);
        EXPECT_EQ(t.bar.CompareToThumb(0, position), 0);
        EXPECT_EQ(t.bar.CompareToThumb(0, position + c.thumbSize - 1), 0);
        EXPECT_EQ(t.bar.CompareToThumb(0, position + c.thumbSize), 1);
    }
}

TEST(ScrollbarWidgetTest, DegenerateSizesNeverDivideByZero) {
    struct Case {
        int width, height;
        double maxValue, pageSize;
    } cases[] = {
        {0, 0, 100, 10},     // no size at all
        {16, 40, 100, 10},   // a track of 8: the thumb fills it
        {16, 32, 100, 10},   // no track
        {16, 200, 0, -5},    // a negative page over an empty range
    };
    // Each case either leaves the thumb no room to travel or has no usable range; none must divide
    // by zero or fail while drawing.
    for (const Case& c : cases) {
        EventRecorder events;
        ScrollbarWidget bar(1, &events);
        bar.ResizeScrollbar(0, 0, c.width, c.height);
        bar.SetMaxValue(c.maxValue);
        bar.SetPageSize(c.pageSize);
        bar.SetValue(1);
        const double before = bar.mValue;
        // When the track is no longer than the thumb, moving the thumb must leave the value alone.
        bar.SetThumbPosition(30);
        if (bar.GetTrackSize() - bar.GetThumbSize() <= 0) {
            EXPECT_EQ(bar.mValue, before) << c.height;
        }
        EXPECT_GE(bar.GetThumbSize(), 0);
        MemoryImage screen;
        // A screen smaller than most of these bars; drawing only has to finish.
        MakeSolid(screen, 20, 20, BACKGROUND);
        Graphics g(&screen);
        bar.Draw(&g);
    }
    ScrollbarWidget silent(1, nullptr);  // no listener: changes are not told
    silent.SetMaxValue(10);
    silent.SetValue(20);
    // The value is clamped to the maximum of 10 even with no listener to tell.
    EXPECT_EQ(silent.mValue, 10);
}

TEST(ScrollbarWidgetTest, HeldTrackPagesAtOnceAfter25UpdatesThenEvery5UntilTheThumbReachesThePointer) {
    BarBoard t(100, 10);
    // At 50 the thumb sits at 16 + trunc(151 x 50 / 90 + 0.5) = 100 and covers 100..116, so y 150
    // is below it.
    t.bar.SetValue(50);
    t.events.mLog.clear();
    t.manager.MouseMove(8, 150);
    t.manager.MouseDown(8, 150, 1);
    // The press pages down by one page at once, from 50 to 60, and mTrackPress 2 marks a press
    // below the thumb.
    EXPECT_EQ(t.bar.mValue, 60);
    EXPECT_EQ(t.bar.mTrackPress, 2);
    std::vector<std::pair<int, double>> steps;
    int stoppedAt = 0;
    // Repeats come at the 25th update and then every 5th, each moving one page.
    for (int update = 1; update <= 40; ++update) {
        const double before = t.bar.mValue;
        t.manager.UpdateFrame();
        if (t.bar.mValue != before) steps.emplace_back(update, t.bar.mValue);
        // At 80 the thumb starts at 16 + trunc(151 x 80 / 90 + 0.5) = 150 and covers the pointer,
        // so the press ends; at 70 it spans 133..149 and paging goes on.
        if (stoppedAt == 0 && t.bar.mTrackPress == 0) stoppedAt = update;
    }
    EXPECT_EQ(steps, (std::vector<std::pair<int, double>>{{25, 70}, {30, 80}}));
    EXPECT_EQ(stoppedAt, 31) << "the thumb covers the pointer at 80";
    t.manager.MouseUp(8, 150, 1);

    // Paging back, drawn in the held colour before the thumb while held.
    t.manager.MouseDown(8, 20, 1);
    // A press above the thumb pages up, from 80 to 70, with mTrackPress 1.
    EXPECT_EQ(t.bar.mValue, 70);
    EXPECT_EQ(t.bar.mTrackPress, 1);
    MemoryImage screen;
    MakeSolid(screen, 16, 200, BACKGROUND);
    Graphics g(&screen);
    t.bar.Draw(&g);
    EXPECT_EQ(At(screen, 8, 20), TRACK_HELD);
    // Below the thumb, the track keeps its plain colour.
    EXPECT_EQ(At(screen, 8, 190), TRACK);
    t.manager.MouseUp(8, 20, 1);
    // Releasing ends the track press.
    EXPECT_EQ(t.bar.mTrackPress, 0);
}

TEST(ScrollbarWidgetTest, HeldArrowStepsAtOnceThenAfter25HeldUpdatesThenEveryUpdate) {
    BarBoard t(100, 10);
    // y 195 is on the down arrow, which covers 184..199.
    t.manager.MouseMove(8, 195);
    t.manager.MouseDown(8, 195, 1);
    // The press steps by one at once.
    EXPECT_EQ(t.bar.mValue, 1);
    std::vector<int> steps;
    for (int update = 1; update <= 27; ++update) {
        const double before = t.bar.mValue;
        t.manager.UpdateFrame();
        if (t.bar.mValue != before) steps.push_back(update);
    }
    // After 25 held updates, the arrow steps on every update.
    EXPECT_EQ(steps, (std::vector<int>{25, 26, 27}));
    // Off the arrow the repeat pauses without losing its count.
    t.manager.MouseDrag(8, 100);
    for (int i = 0; i < 5; ++i) t.manager.UpdateFrame();
    // The five updates off the arrow add nothing.
    EXPECT_EQ(t.bar.mValue, 4);
    t.manager.MouseDrag(8, 195);
    t.manager.UpdateFrame();
    // Back on the arrow it steps on the very next update, because the held count was kept.
    EXPECT_EQ(t.bar.mValue, 5);
    t.manager.MouseUp(8, 195, 1);
    // The up arrow steps back.
    t.manager.MouseDown(8, 5, 1);
    t.manager.MouseUp(8, 5, 1);
    // One press and release on the up arrow steps back by one.
    EXPECT_EQ(t.bar.mValue, 4);
}

TEST(ScrollbarWidgetTest, DraggingTheThumbMovesTheValueInProportion) {
    BarBoard t(100, 10);
    t.manager.MouseDown(8, 20, 1);  // on the thumb at 16..32
    EXPECT_TRUE(t.bar.mDraggingThumb);
    // 151 / 2 is 75 in integer arithmetic. The value moves by the pixel offset times the range of
    // 90, divided by the free track of 168 - 17 = 151.
    t.manager.MouseDrag(8, 20 + 151 / 2);
    EXPECT_DOUBLE_EQ(t.bar.mValue, 75 * 90.0 / 151);
    // Drags past either end clamp to 90 and 0.
    t.manager.MouseDrag(8, 400);
    EXPECT_EQ(t.bar.mValue, 90);
    t.manager.MouseDrag(8, -300);
    EXPECT_EQ(t.bar.mValue, 0);
    t.manager.MouseUp(8, -300, 1);
    EXPECT_FALSE(t.bar.mDraggingThumb);
}

TEST(ScrollbarWidgetTest, PlainResizeLeavesTheArrowsAndHorizontalPlacesThemAlongX) {
    BarBoard t(100, 10);
    // Plain Resize leaves the down arrow where the 200-high layout put it, at 184.
    t.bar.Resize(0, 0, 16, 300);
    EXPECT_EQ(t.bar.mDownButton->GetRect(), Rect(0, 184, 16, 16));
    // The horizontal flag reaches the arrows too.
    t.bar.SetHorizontal(true);
    EXPECT_TRUE(t.bar.mUpButton->mHorizontal);
    // Along x the arrows go to 0 and 300 - 16 = 284, leaving 300 - 32 = 268 of track.
    t.bar.ResizeScrollbar(0, 0, 300, 16);
    EXPECT_EQ(t.bar.mUpButton->GetRect(), Rect(0, 0, 16, 16));
    EXPECT_EQ(t.bar.mDownButton->GetRect(), Rect(284, 0, 16, 16));
    EXPECT_EQ(t.bar.GetTrackSize(), 268);
    // CompareToThumb now reads x: 20 is inside the thumb at 16..32, and 200 is after it.
    EXPECT_EQ(t.bar.CompareToThumb(20, 0), 0);
    EXPECT_EQ(t.bar.CompareToThumb(200, 0), 1);
}

TEST(ScrollbarWidgetTest, BarPixels) {
    BarBoard t(100, 10);
    t.bar.SetValue(45);  // thumb 92..108, 16 wide
    MemoryImage screen;
    MakeSolid(screen, 16, 200, BACKGROUND);
    Graphics g(&screen);
    t.bar.Draw(&g);
    struct Probe {
        int x, y;
        uint32_t colour;
    } probes[] = {
        {8, 0, TRACK},   {8, 91, TRACK},   {0, 92, FACE},    {1, 93, LIGHT},  {8, 93, LIGHT},
        {1, 100, LIGHT}, {8, 100, FACE},   {15, 100, DARK},  {8, 108, DARK},  {14, 100, SHADOW},
        {8, 107, SHADOW}, {8, 109, TRACK}, {8, 199, TRACK},
    };
    // The probes check the thumb's top-left corner in FACE, a LIGHT line inside its top and left
    // edges, DARK on its right and bottom edges with SHADOW just inside them, and track on both
    // sides.
    for (const Probe& p : probes) EXPECT_EQ(At(screen, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(ScrollbarWidgetTest, ArrowPixels) {
    // Rows of the arrow's black pixels in a 16 x 16 button: '#' arrow, anything else not.
    auto arrow = [](ScrollbuttonWidget& button) {
        MemoryImage screen;
        MakeSolid(screen, 16, 16, BACKGROUND);
        Graphics g(&screen);
        button.Draw(&g);
        std::vector<std::string> rows;
        for (int y = 4; y <= 10; ++y) {
            std::string row;
            for (int x = 3; x <= 12; ++x) {
                const uint32_t pixel = At(screen, x, y);
                row += pixel == DARK ? '#' : (pixel == SHADOW ? 's' : '.');
            }
            rows.push_back(row);
        }
        return rows;
    };
    struct Case {
        const char* what;
        int id, arrowType;
        bool horizontal, disabled, pressed;
        std::vector<std::string> rows;
    } cases[] = {
        {"up", 0, 0, false, false, false,
         {"..........", "..........", "....#.....", "...###....", "..#####...", ".#######..", ".........."}},
        {"down", 1, 0, false, false, false,
         {"..........", "..........", ".#######..", "..#####...", "...###....", "....#.....", ".........."}},
        {"left", 0, 0, true, false, false,
         {"......#...", ".....##...", "....###...", "...####...", "....###...", ".....##...", "......#..."}},
        {"right by type", 1, 4, false, false, false,
         {"...#......", "...##.....", "...###....", "...####...", "...###....", "...##.....", "...#......"}},
        {"up, disabled", 0, 0, false, true, false,
         {"..........", "..........", "....s.....", "...sss....", "..sssss...", ".sssssss..", ".........."}},
        {"up, pressed", 0, 0, false, false, true,
         {"..........", "..........", "..........", ".....#....", "....###...", "...#####..", "..#######."}},
    };
    // Ids 0 and 1 give the up or left arrow and the down or right arrow, and the horizontal flag
    // turns them sideways. Arrow type 4 gives a right arrow even on a vertical button. A disabled
    // button draws in SHADOW, and a pressed one moves the arrow one pixel right and down.
    for (const Case& c : cases) {
        ScrollbuttonWidget button(c.id, nullptr, c.arrowType);
        button.Resize(0, 0, 16, 16);
        button.mHorizontal = c.horizontal;
        button.mDisabled = c.disabled;
        // The pressed look comes from making the button both held and hovered.
        button.mIsDown = button.mIsOver = c.pressed;
        EXPECT_EQ(arrow(button), c.rows) << c.what;
    }
}
