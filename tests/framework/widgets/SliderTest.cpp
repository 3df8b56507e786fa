// The slider: clamping, jumps and drags with their notifications, cursors, a slider of
// no length, and the track's three cells and the thumb read back from the pixels.
#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/Slider.h"
#include "tests/framework/widgets/ControlTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace Orvo;
using testsupport::At;

namespace {

// Distinct colours, so each drawn pixel shows whether it came from the start, middle or end cell,
// the thumb, or the untouched screen.
constexpr uint32_t BACKGROUND = 0xFF102030;
constexpr uint32_t START = 0xFFFF0000;
constexpr uint32_t MIDDLE = 0xFF00FF00;
constexpr uint32_t END = 0xFF0000FF;
constexpr uint32_t THUMB = 0xFFFFFF00;

// A horizontal slider at (0, 0), 110 x 20, with a 10 x 20 thumb, in a manager.
struct SliderBoard {
    // Collects the cursor changes, read back through mCursors.
    ScriptedHost host;
    EventRecorder events;
    MemoryImage thumb;
    // No track image, a 10 x 20 thumb and id 4; with 110 pixels of width, the thumb travels over
    // 100.
    Slider slider{nullptr, &thumb, 4, &events};
    TestManager manager;
    SliderBoard() {
        MakeSolid(thumb, 10, 20, THUMB);
        slider.Resize(0, 0, 110, 20);
        manager.AddWidget(&slider);
    }
};

}  // namespace

TEST(SliderTest, SetValueClampsToZeroAndOneWithoutTellingTheListener) {
    SliderBoard t;
    for (auto [given, kept] : std::vector<std::pair<double, double>>{{1.5, 1}, {-1, 0}, {0.25, 0.25}, {1, 1}}) {
        // SetValue holds the value in 0..1 and tells the listener nothing.
        t.slider.SetValue(given);
        EXPECT_EQ(t.slider.mValue, kept) << given;
    }
    EXPECT_TRUE(t.events.mLog.empty());
    EXPECT_TRUE(t.slider.AlwaysTrue());
}

TEST(SliderTest, TrackPressJumpsAtOnceButTellsOnlyAtTheRelease) {
    SliderBoard t;
    t.manager.MouseDown(55, 10, 1);  // the thumb sits at 0..9
    // A press off the thumb jumps the value straight away without starting a drag.
    EXPECT_EQ(t.slider.mValue, 0.5);
    EXPECT_FALSE(t.slider.mDragging);
    EXPECT_TRUE(t.events.mLog.empty());
    t.manager.MouseUp(55, 10, 1);
    // The listener hears of the jump only at the release.
    EXPECT_EQ(t.events.mLog, std::vector<std::string>{"slider 4 0.5"});
}

TEST(SliderTest, DraggingTheThumbHoldsAtTheEndsAndTellsOnlyChanges) {
    SliderBoard t;
    t.manager.MouseMove(3, 10);
    EXPECT_EQ(t.host.mCursors.back(), CURSOR_GRAB) << "over the thumb";
    t.manager.MouseDown(3, 10, 1);
    EXPECT_TRUE(t.slider.mDragging);
    // The pointer is 3 pixels into the thumb, and drags subtract that offset, as (53 - 3) / 100 =
    // 0.5 shows.
    EXPECT_EQ(t.slider.mDragOffsetX, 3);
    t.manager.MouseDrag(53, 10);   // (53 - 3) / 100
    t.manager.MouseDrag(300, 10);  // past the end
    t.manager.MouseDrag(400, 10);  // still 1: no call
    t.manager.MouseDrag(-50, 10);
    // The release reports the final value again, hence the second "slider 4 0".
    t.manager.MouseUp(-50, 10, 1);
    EXPECT_EQ(t.events.mLog,
              (std::vector<std::string>{"slider 4 0.5", "slider 4 1", "slider 4 0", "slider 4 0"}));
    EXPECT_EQ(t.host.mCursors.back(), CURSOR_ARROW);
    EXPECT_FALSE(t.slider.mDragging);
}

TEST(SliderTest, CursorFollowsThePointerOverTheThumb) {
    SliderBoard t;
    t.slider.SetValue(0.5);  // thumb at 50..59
    struct Case {
        int x;
        AppCursor cursor;
    } cases[] = {{49, CURSOR_ARROW}, {50, CURSOR_GRAB}, {59, CURSOR_GRAB}, {60, CURSOR_ARROW}};
    for (const Case& c : cases) {
        t.slider.MouseMove(c.x, 5);
        EXPECT_EQ(t.host.mCursors.back(), c.cursor) << c.x;
    }
    t.slider.mDragging = true;
    t.host.mCursors.clear();
    t.slider.MouseLeave();
    EXPECT_TRUE(t.host.mCursors.empty()) << "a drag keeps its cursor";
    t.slider.mDragging = false;
    t.slider.MouseLeave();
    // Leaving while not dragging resets the cursor to the arrow.
    EXPECT_EQ(t.host.mCursors, std::vector<AppCursor>{CURSOR_ARROW});
}

TEST(SliderTest, VerticalSliderUsesTheHeight) {
    SliderBoard t;
    t.slider.mHorizontal = false;
    // Vertical: 120 high with a 20-high thumb leaves 100 of travel.
    t.slider.Resize(0, 0, 20, 120);
    t.slider.MouseDown(5, 60, 1);
    EXPECT_EQ(t.slider.mValue, 0.5);  // a jump: the thumb was at 0..19
    t.slider.MouseDown(5, 55, 1);     // now at 50..69: caught
    EXPECT_TRUE(t.slider.mDragging);
    EXPECT_EQ(t.slider.mDragOffsetY, 5);
    // (105 - 5) / 100 = 1.0.
    t.slider.MouseDrag(5, 105);
    EXPECT_EQ(t.slider.mValue, 1.0);
}

TEST(SliderTest, NoLengthNoThumbAndNoListenerAreSafe) {
    ScriptedHost host;
    // No track, no thumb, no size and no listener.
    Slider empty(nullptr, nullptr, 1, nullptr);
    empty.MouseDown(0, 0, 1);    // no width to divide by
    empty.mDragging = true;
    empty.MouseDrag(5, 0);       // no room to divide by
    empty.MouseUp(5, 0, 1);
    EXPECT_EQ(empty.mValue, 0.0);
    MemoryImage thumb;
    MakeSolid(thumb, 30, 10, THUMB);
    Slider full(nullptr, &thumb, 1, nullptr);
    full.Resize(0, 0, 30, 10);
    // The thumb fills the whole 30-pixel slider, so a press anywhere catches it, but drags have no
    // travel.
    full.MouseDown(5, 5, 1);
    EXPECT_TRUE(full.mDragging);
    full.MouseDrag(25, 5);
    EXPECT_EQ(full.mValue, 0.0) << "a thumb as long as the slider cannot move";
    MemoryImage thin;
    MakeSolid(thin, 2, 4, START);  // narrower than three cells
    Slider track(&thin, nullptr, 1, nullptr);
    track.Resize(0, 0, 30, 10);
    MemoryImage screen;
    MakeSolid(screen, 30, 10, BACKGROUND);
    Graphics g(&screen);
    track.Draw(&g);
    // A 2-pixel track cannot be split into three cells, so none of it is drawn.
    EXPECT_EQ(At(screen, 0, 5), BACKGROUND);
}

TEST(SliderTest, TrackCellsAndThumb) {
    MemoryImage track, thumb;
    MakeBands(track, {START, MIDDLE, END}, 10, 6, false);  // 30 x 6, cells of 10
    MakeSolid(thumb, 4, 10, THUMB);
    struct Case {
        const char* what;
        int width;
        double value;
        int lastMiddle;  // x of the last middle pixel
        int thumbX;
    } cases[] = {
        {"100 wide: eight middle cells", 100, 0.0, 89, 0},
        {"95 wide: cells clipped before the end cap", 95, 0.5, 84, 45},
        {"25 wide: one middle cell, clipped", 25, 1.0, 14, 21},
    };
    // At 95 wide the end cap covers 85..94, the middle cells are clipped to 10..84, and the thumb
    // sits at trunc(0.5 x 91) = 45. At 25 wide the end cap covers 15..24, leaving middle cells
    // 10..14, and the thumb sits at 1.0 x 21.
    for (const Case& c : cases) {
        Slider slider(&track, &thumb, 1, nullptr);
        // 12 high, so the 6-high track is centred in rows 3..8 and the 10-high thumb in rows
        // 1..10.
        slider.Resize(0, 0, c.width, 12);
        slider.SetValue(c.value);
        MemoryImage screen;
        MakeSolid(screen, c.width, 12, BACKGROUND);
        Graphics g(&screen);
        slider.Draw(&g);
        // The track is centred: rows 3..8.
        std::string row;
        for (int x = 0; x < c.width; ++x) {
            const uint32_t pixel = At(screen, x, 3);
            row += pixel == START ? 'S' : pixel == MIDDLE ? 'M' : pixel == END ? 'E' : pixel == THUMB ? 'T' : '.';
        }
        std::string want(size_t(c.width), '.');
        for (int x = 0; x < 10; ++x) want[size_t(x)] = 'S';
        for (int x = 10; x <= c.lastMiddle; ++x) want[size_t(x)] = 'M';
        for (int x = c.width - 10; x < c.width; ++x) want[size_t(x)] = 'E';
        // The thumb is written last because it is drawn over the track in row 3.
        for (int x = c.thumbX; x < c.thumbX + 4; ++x) want[size_t(x)] = 'T';
        EXPECT_EQ(row, want) << c.what;
        EXPECT_EQ(At(screen, 20, 2), BACKGROUND) << c.what << ": above the track";
        EXPECT_EQ(At(screen, c.thumbX, 0), BACKGROUND) << c.what << ": the thumb is centred too";
        EXPECT_EQ(At(screen, c.thumbX, 1), THUMB) << c.what;
    }
}

TEST(SliderTest, VerticalTrackCells) {
    MemoryImage track;
    MakeBands(track, {START, MIDDLE, END}, 5, 4, true);  // 4 x 15, cells of 5
    Slider slider(&track, nullptr, 1, nullptr);
    slider.mHorizontal = false;
    slider.Resize(0, 0, 6, 27);
    MemoryImage screen;
    MakeSolid(screen, 6, 27, BACKGROUND);
    Graphics g(&screen);
    slider.Draw(&g);
    std::string column;
    // Reads the first column top to bottom: the start cap at 0..4, then the middles, then the end
    // cap at 22..26.
    for (int y = 0; y < 27; ++y) {
        const uint32_t pixel = At(screen, 0, y);
        column += pixel == START ? 'S' : pixel == MIDDLE ? 'M' : pixel == END ? 'E' : '.';
    }
    // (27 - 5 - 1) / 5 - 1 = 3: four middle cells from 5, clipped to 5..21; the end cap at 22.
    EXPECT_EQ(column, "SSSSSMMMMMMMMMMMMMMMMMEEEEE");
    EXPECT_EQ(At(screen, 4, 0), BACKGROUND) << "not centred across";
}
