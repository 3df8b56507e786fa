/*
 * These tests drive WidgetManager drawing with LogWidget children and read the results from
 * EventLog order and from screen pixels. DrawScreen draws only dirty top-level widgets, each with
 * its whole subtree, clipped to each widget and shifted by the shown part of the widget area.
 * Overlays queued during drawing are flushed by priority relative to the top-level widgets drawn
 * after them. The tests also cover flags and modal modifiers, frame update counts, stretch
 * settings that follow the application's 3D mode, DrawAllWidgets, and screen locking once per
 * DrawScreen. FillsWith and Row turn each widget's colour into one digit per pixel, so a row
 * string shows clipping at a glance.
 */
#include <gtest/gtest.h>

#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDImage.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace Orvo;

namespace {

// Each widget fills more than its own rectangle with one colour, so clipping shows.
void FillsWith(LogWidget& widget, uint32_t color) {
    // The fill reaches 50 pixels past every side, so whatever shows beyond the widget's own
    // rectangle comes from the clip and not from the fill.
    widget.mOnDraw = [&widget, color](Graphics* g) {
        widget.Say("draw");
        g->SetColor(Color(int(color)));
        g->FillRect(-50, -50, 200, 200);
    };
}

std::string Row(MemoryImage& image, int y) {
    std::string row;
    for (int x = 0; x < image.mWidth; ++x) {
        const uint32_t pixel = image.GetBits()[y * image.mWidth + x];
        // A pixel that is exactly 0 prints as '.'. Any other pixel prints as the digit of its low
        // four bits.
        row += pixel == 0 ? '.' : char('0' + (pixel & 0xF));
    }
    return row;
}

class ThreeDApp : public OrvoAppBase {
public:
    // Is3DMode returns mThreeD, so StretchSettingsFollowTheApplicationsMode can choose the mode.
    bool Is3DMode() override { return mThreeD; }
    bool mThreeD = false;
};

}  // namespace

TEST(WidgetManagerDrawTest, DrawsDirtyWidgetsClippedAndOffsetByTheShownArea) {
    EventLog log;
    LogWidget back("b", &log, 0, 0, 12, 3), parent("p", &log, 4, 1, 4, 2), child("c", &log, 2, 0, 5, 1);
    FillsWith(back, 0xFF000001);
    FillsWith(parent, 0xFF000002);
    FillsWith(child, 0xFF000003);
    parent.AddWidget(&child);
    MemoryImage screen;
    screen.Create(12, 3);
    TestManager manager;
    // The shown area starts at (1, 0) of the widget area: everything moves one pixel left.
    manager.SetDisplayRects(Rect(1, 0, 12, 3), Rect(0, 0, 12, 3));
    manager.mScreenImage = &screen;
    manager.AddWidget(&back);
    manager.AddWidget(&parent);

    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(log, (EventLog{"b draw", "p draw", "c draw"}));
    EXPECT_EQ(Row(screen, 0), "11111111111.");
    EXPECT_EQ(Row(screen, 1), "11122331111.");  // the child is cut at its parent's edge
    EXPECT_EQ(Row(screen, 2), "11122221111.");
    // Drawing leaves no current Graphics behind and clears every mark.
    EXPECT_EQ(manager.mCurrentGraphics, nullptr);
    for (LogWidget* w : {&back, &parent, &child}) EXPECT_FALSE(w->mDirty) << w->mName;

    // Nothing dirty: nothing drawn.
    log.clear();
    EXPECT_FALSE(manager.DrawScreen());
    EXPECT_TRUE(log.empty());

    // A mark deep inside redraws its top-level widget with the whole subtree, and the
    // widget below it is left alone.
    child.MarkDirty();
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(log, (EventLog{"p draw", "c draw"}));
}

TEST(WidgetManagerDrawTest, FlagsDecideWhatIsDrawnAndClipped) {
    EventLog log;
    // The box covers columns 2..3 and the modal widget column 5.
    LogWidget back("b", &log, 0, 0, 6, 1), box("x", &log, 2, 0, 2, 1), modal("m", &log, 5, 0, 1, 1);
    FillsWith(back, 0xFF000001);
    FillsWith(box, 0xFF000002);
    FillsWith(modal, 0xFF000003);
    MemoryImage screen;
    screen.Create(6, 1);
    TestManager manager;
    manager.mScreenImage = &screen;
    for (LogWidget* w : {&back, &box, &modal}) manager.AddWidget(w);

    // Without clipping the box paints the whole row; the modal widget's own clip holds.
    box.mClip = false;
    manager.DrawScreen();
    // The unclipped box paints the whole row after the back. The modal widget is drawn last,
    // clipped to column 5.
    EXPECT_EQ(Row(screen, 0), "222223");

    // Below a modal widget whose modifier removes WF_DRAW nothing else is drawn.
    log.clear();
    manager.PushModal(&modal, FlagsModifier(0, WF_DRAW));
    // Even with every widget marked, the modal widget's modifier keeps everything below it from
    // drawing.
    manager.MarkAllDirty();
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(log, (EventLog{"m draw"}));
    manager.PopModal(&modal);
}

TEST(WidgetManagerDrawTest, FrameUpdatesAndDisplayRects) {
    LogWidget widget("w", nullptr, 0, 0, 5, 5);
    struct CountingManager : TestManager {
        void Update() override { ++mOwnUpdates; }
        int mOwnUpdates = 0;
    } manager;
    // With no widgets, neither kind of frame update reports work.
    EXPECT_FALSE(manager.UpdateFrame());
    EXPECT_FALSE(manager.PartialUpdateFrame(0.5f));
    manager.AddWidget(&widget);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(manager.UpdateFrame());
    manager.DrawScreen();
    EXPECT_TRUE(manager.UpdateFrame());  // drawing does not clear the manager's own mark
    EXPECT_EQ(manager.mUpdateCnt, 5);
    // The widget counts only the four UpdateFrame calls made after it was added.
    EXPECT_EQ(widget.mUpdateCnt, 4);
    // UpdateFrame never called the manager's overridden Update.
    EXPECT_EQ(manager.mOwnUpdates, 0);

    manager.SetDisplayRects(Rect(80, 60, 640, 480), Rect(0, 0, 640, 480));
    // The manager's rectangle is neither of the rectangles passed in.
    EXPECT_EQ(manager.GetRect(), Rect(0, 0, 800, 600));
}

TEST(WidgetManagerDrawTest, DirtyOnUpdateMarksEveryPass) {
    LogWidget widget("w", nullptr, 0, 0, 5, 5);
    TestManager manager;
    manager.AddWidget(&widget);
    // The first draw clears the marks from adding, so any later mark comes from the flag.
    manager.DrawScreen();
    widget.mFlagsModifier = FlagsModifier(WF_DIRTY_ON_UPDATE, 0);
    for (int i = 0; i < 2; ++i) {
        manager.UpdateFrame();
        EXPECT_TRUE(widget.mDirty);
        EXPECT_TRUE(manager.DrawScreen());
    }
}

TEST(WidgetManagerDrawTest, OverlaysByPriority) {
    struct Case {
        const char* name;
        // Overlays with a priority below this are drawn before z. The rest wait until after every
        // widget.
        int laterPriority;  // mPriority of the top-level widget drawn after the one that queues
        std::vector<int> queued;  // a negative priority is queued for z instead of a
        EventLog want;
    } cases[] = {
        {"below a widget of higher priority", 10, {5}, {"a draw", "a overlay 5", "z draw"}},
        {"above everything when the later widget has priority 0", 0, {5}, {"a draw", "z draw", "a overlay 5"}},
        {"lowest first, equal ones in queue order", 0, {7, 3, -7, -3},
         {"a draw", "z draw", "a overlay 3", "z overlay 3", "a overlay 7", "z overlay 7"}},
        {"only those below the widget's priority go first", 6, {7, 5},
         {"a draw", "a overlay 5", "z draw", "a overlay 7"}},
    };
    for (Case& c : cases) {
        EventLog log;
        LogWidget a("a", &log, 0, 0, 5, 5), z("z", &log, 0, 0, 5, 5);
        FillsWith(z, 0xFF000002);
        z.mPriority = c.laterPriority;
        a.mOnDraw = [&](Graphics*) {
            a.Say("draw");
            // A negative entry queues its absolute value for z instead of a.
            for (int priority : c.queued) (priority < 0 ? z : a).QueueOverlay(priority < 0 ? -priority : priority);
        };
        TestManager manager;
        manager.AddWidget(&a);
        manager.AddWidget(&z);
        manager.DrawScreen();
        EXPECT_EQ(log, c.want) << c.name;
        EXPECT_TRUE(manager.mDeferredOverlays.empty()) << c.name;
        // After a pass the queue is empty and the minimum priority is back at INT_MAX.
        EXPECT_EQ(manager.mMinDeferredOverlayPriority, INT_MAX) << c.name;
    }
}

TEST(WidgetManagerDrawTest, OverlaysQueuedDuringAFlushAreDrawn) {
    EventLog log;
    LogWidget a("a", &log, 0, 0, 5, 5), b("b", &log, 0, 0, 5, 5);
    // a's draw hook replaces the one that logs, so only overlays appear in the log.
    a.mOnDraw = [&](Graphics*) { a.QueueOverlay(5); };
    a.mOnOverlay = [&](Graphics*, int priority) {
        if (priority == 5) {
            b.QueueOverlay(5);  // behind the scan: met by the running scan
            b.QueueOverlay(2);  // lower: drawn in the same flush
            b.QueueOverlay(9);  // higher: the next level
        }
    };
    TestManager manager;
    manager.AddWidget(&a);
    manager.AddWidget(&b);
    manager.DrawScreen();
    // b's 2 is lower than the level being flushed and is drawn in the same flush. Its 5 is met by
    // the running scan, and its 9 waits for the next level.
    EXPECT_EQ(log, (EventLog{"a overlay 5", "b overlay 2", "b overlay 5", "b overlay 9"}));

    // Anything queued outside a pass is dropped by the next one.
    log.clear();
    // Queued outside any draw pass, so the next pass drops it without drawing.
    b.QueueOverlay(1);
    manager.DrawScreen();
    EXPECT_TRUE(log.empty());
}

TEST(WidgetManagerDrawTest, OverlayGraphicsStartAtTheWidget) {
    MemoryImage screen;
    screen.Create(8, 2);
    EventLog log;
    LogWidget widget("w", &log, 3, 1, 2, 1);
    widget.mOnDraw = [&](Graphics*) { widget.QueueOverlay(1); };
    widget.mOnOverlay = [](Graphics* g, int) {
        g->SetColor(Color(0xFF000004));
        g->FillRect(0, 0, 4, 1);  // overlays are not clipped to the widget
    };
    TestManager manager;
    manager.SetDisplayRects(Rect(1, 0, 8, 2), Rect(0, 0, 8, 2));
    manager.mScreenImage = &screen;
    manager.AddWidget(&widget);
    manager.DrawScreen();
    EXPECT_EQ(Row(screen, 0), "........");
    // The widget at widget-area x 3 lands on screen x 2, one pixel left. The 4-wide fill covers
    // 2..5 although the widget is only 2 wide.
    EXPECT_EQ(Row(screen, 1), "..4444..");
}

TEST(WidgetManagerDrawTest, NestedWidgetsOverlaysStartAtTheirPlaceOnScreen) {
    MemoryImage screen;
    screen.Create(8, 3);
    EventLog log;
    LogWidget parent("p", &log, 2, 1, 5, 2), child("c", &log, 3, 1, 1, 1);
    parent.AddWidget(&child);
    child.mOnDraw = [&](Graphics*) { child.QueueOverlay(1); };
    child.mOnOverlay = [](Graphics* g, int) {
        g->SetColor(Color(0xFF000004));
        g->FillRect(0, 0, 2, 1);
    };
    TestManager manager;
    manager.SetDisplayRects(Rect(1, 0, 8, 3), Rect(0, 0, 8, 3));
    manager.mScreenImage = &screen;
    manager.AddWidget(&parent);
    manager.DrawScreen();
    // The child sits at (5, 2) of the widget area, (4, 2) of the shown part.
    EXPECT_EQ(Row(screen, 0), "........");
    EXPECT_EQ(Row(screen, 1), "........");
    // The child sits at widget-area (2 + 3, 1 + 1) = (5, 2), which is (4, 2) on screen, and its
    // 2-wide fill covers 4..5.
    EXPECT_EQ(Row(screen, 2), "....44..");
}

TEST(WidgetManagerDrawTest, StretchSettingsFollowTheApplicationsMode) {
    for (bool threeD : {false, true}) {
        ThreeDApp app;
        app.mThreeD = threeD;
        LogWidget widget("w", nullptr, 0, 0, 5, 5);
        // Each starts at the opposite of the expected value, so a draw hook that never ran fails
        // the checks.
        bool fast = !threeD, linear = threeD;
        widget.mOnDraw = [&](Graphics* g) {
            fast = g->GetFastStretch();
            linear = g->GetLinearFilter();
        };
        TestManager manager;
        manager.AddWidget(&widget);
        manager.DrawScreen();
        EXPECT_EQ(fast, !threeD);
        EXPECT_EQ(linear, threeD);
    }
}

TEST(WidgetManagerDrawTest, DrawAllWidgetsDrawsCleanWidgetsAndKeepsFlags) {
    EventLog log;
    LogWidget a("a", &log, 0, 0, 2, 1), hidden("h", &log, 0, 0, 2, 1);
    FillsWith(a, 0xFF000001);
    FillsWith(hidden, 0xFF000002);
    hidden.mVisible = false;
    TestManager manager;
    manager.AddWidget(&a);
    manager.AddWidget(&hidden);
    manager.DrawScreen();
    log.clear();
    // Marked by hand to show that DrawAllWidgets leaves the flag as it found it.
    a.mDirty = true;
    MemoryImage image;
    image.Create(3, 1);
    Graphics g(&image);
    manager.DrawAllWidgets(&g);
    EXPECT_EQ(log, (EventLog{"a draw"}));
    // a fills only its 2 columns of the 3-wide image. The hidden widget is skipped although it is
    // in the list.
    EXPECT_EQ(Row(image, 0), "11.");
    EXPECT_TRUE(a.mDirty);
    EXPECT_EQ(manager.mCurrentGraphics, nullptr);
}

TEST(WidgetManagerDrawTest, ScreenSurfaceIsLockedOncePerPass) {
    struct CountingScreen : DDImage {
        bool LockSurface() override {
            ++mLocks;
            return mLockWorks;
        }
        bool UnlockSurface() override {
            ++mUnlocks;
            return true;
        }
        bool mLockWorks = true;
        int mLocks = 0;
        int mUnlocks = 0;
    } screen;
    LogWidget a("a", nullptr, 0, 0, 2, 2), b("b", nullptr, 4, 0, 2, 2);
    TestManager manager;
    manager.mScreenImage = &screen;
    manager.AddWidget(&a);
    manager.AddWidget(&b);
    struct Step {
        bool lockWorks;
        bool markDirty;
        bool wantDrawn;
        int wantLocks, wantUnlocks;
    } steps[] = {
        {true, true, true, 1, 1},    // two widgets drawn under one lock
        {true, false, false, 2, 2},  // nothing dirty: the lock is still taken and released
        {false, true, true, 3, 2},   // a failed lock is not released
    };
    for (const Step& step : steps) {
        screen.mLockWorks = step.lockWorks;
        if (step.markDirty) manager.MarkAllDirty();
        EXPECT_EQ(manager.DrawScreen(), step.wantDrawn);
        EXPECT_EQ(screen.mLocks, step.wantLocks);
        EXPECT_EQ(screen.mUnlocks, step.wantUnlocks);
    }
}
