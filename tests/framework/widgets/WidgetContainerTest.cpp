/*
 * These tests check how WidgetContainer orders, walks, marks and removes children, using LogWidget
 * and TestManager from the test support. Results are read from the order of mWidgets (through
 * Order), from EventLog entries each widget appends, and from each widget's mDirty. Most tests
 * empty their containers before the stack widgets go out of scope, because a container destroyed
 * with children records the mWidgets.empty() assertion that
 * DestroyingAnAttachedContainerRaisesTheAssertions checks. The subjects are z-order insertion,
 * reordering, the update walk while the list changes, flags and modal splits, dirty spreading, hit
 * testing, IsBehind, deletion order and the manager pointer of a subtree.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/DebugCapture.h"

using namespace Orvo;

namespace {

// Joins each child's mName from the front of mWidgets, which is the bottom, to the back. Every
// child must be a LogWidget for the cast to hold.
std::string Order(WidgetContainer& container) {
    std::string names;
    for (Widget* widget : container.mWidgets) names += static_cast<LogWidget*>(widget)->mName;
    return names;
}

}  // namespace

// Example "1201": a is 1, b is 2, c is 0 and d is 1. That sorts to c(0), then a and d in the order
// they were added (1), then b(2), giving "cadb".
TEST(WidgetContainerTest, InsertByZOrderKeepsGroupsAscending) {
    // Widgets named by letter, added in order; the z-order decides where each goes.
    struct Case {
        const char* zOrders;  // one digit per widget, added left to right
        const char* want;
    } cases[] = {
        {"000", "abc"},    // equal z: insertion order
        {"102", "bac"},    // lower z goes below, higher on top
        {"2221", "dabc"},  // a lower z goes before the whole higher group
        {"1201", "cadb"},  // a later equal z goes on top of its group, below higher ones
        {"3210", "dcba"},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<LogWidget>> widgets;
        WidgetContainer root;
        for (int i = 0; c.zOrders[i] != 0; ++i) {
            widgets.push_back(std::make_unique<LogWidget>(std::string(1, char('a' + i)), nullptr));
            // Turns the digit character into its number.
            widgets.back()->mZOrder = c.zOrders[i] - '0';
            root.AddWidget(widgets.back().get());
        }
        EXPECT_EQ(Order(root), c.want) << c.zOrders;
        // Empties the root before the widgets vector is destroyed.
        root.RemoveAllWidgets();
    }
}

// T has z-order 5 and the rest 0, so every step must keep T last.
TEST(WidgetContainerTest, ReorderOperationsStayInsideTheZGroup) {
    LogWidget a("a", nullptr), b("b", nullptr), c("c", nullptr), top("T", nullptr);
    top.mZOrder = 5;
    WidgetContainer root;
    // The start order is "abcT".
    for (LogWidget* w : {&a, &b, &c, &top}) root.AddWidget(w);
    struct Step {
        std::function<void()> op;
        const char* want;
    } steps[] = {
        {[&] { root.BringToFront(&a); }, "bcaT"},   // top of its group, still below T
        {[&] { root.SendToBack(&c); }, "cbaT"},
        {[&] { root.PlaceBelow(&a, &c); }, "acbT"},
        {[&] { root.PlaceAbove(&c, &b); }, "abcT"},
        {[&] { root.PlaceAbove(&top, &a); }, "abcT"},  // a higher z cannot go below others
        {[&] { root.PlaceBelow(&b, &a); }, "bacT"},
    };
    for (const Step& step : steps) {
        step.op();
        EXPECT_EQ(Order(root), step.want);
    }
    root.RemoveAllWidgets();
}

// The second add must not duplicate a. Reordering a widget that is not a child must change neither
// the list nor the log.
TEST(WidgetContainerTest, AddingTwiceAndReorderingAStrangerDoNothing) {
    EventLog log;
    LogWidget a("a", &log), stranger("s", &log);
    WidgetContainer root;
    root.AddWidget(&a);
    root.AddWidget(&a);
    root.BringToFront(&stranger);
    EXPECT_EQ(root.mWidgets.size(), 1u);
    EXPECT_TRUE(log.empty());
    root.RemoveWidget(&stranger);
    root.RemoveAllWidgets();
}

// b's update hook changes the list halfway through one UpdateFrame. Widgets already passed are not
// repeated, removed ones are not reached, and b updates exactly once.
TEST(WidgetContainerTest, UpdateWalkSurvivesRemovalAndReordering) {
    struct Case {
        const char* name;
        std::function<void(TestManager&, LogWidget*[4])> onUpdateOfB;
        EventLog want;
    } cases[] = {
        {"b removes itself", [](TestManager& m, LogWidget* w[4]) { m.RemoveWidget(w[1]); },
         {"a update", "b update", "c update", "d update"}},
        {"b removes c", [](TestManager& m, LogWidget* w[4]) { m.RemoveWidget(w[2]); },
         {"a update", "b update", "d update"}},
        {"b removes a", [](TestManager& m, LogWidget* w[4]) { m.RemoveWidget(w[0]); },
         {"a update", "b update", "c update", "d update"}},
        // Brought to the front, b is reached again at the end but updates only once.
        {"b to front", [](TestManager& m, LogWidget* w[4]) { m.BringToFront(w[1]); },
         {"a update", "b update", "b order", "c update", "d update"}},
        {"b sends d to back", [](TestManager& m, LogWidget* w[4]) { m.SendToBack(w[3]); },
         {"a update", "b update", "d order", "c update"}},
    };
    for (Case& c : cases) {
        EventLog log;
        LogWidget a("a", &log), b("b", &log), cw("c", &log), d("d", &log);
        LogWidget* widgets[4] = {&a, &b, &cw, &d};
        TestManager manager;
        for (LogWidget* w : widgets) manager.AddWidget(w);
        b.mOnUpdate = [&] { c.onUpdateOfB(manager, widgets); };
        manager.UpdateFrame();
        // Removals log " left" entries, which are dropped so only updates and reorders are
        // compared.
        std::erase_if(log, [](const std::string& entry) { return entry.ends_with(" left"); });
        EXPECT_EQ(log, c.want) << c.name;
        // This holds in the "b to front" case too, where b is met again at the end of the list.
        EXPECT_EQ(b.mUpdateCnt, 1) << c.name;
        b.mOnUpdate = nullptr;
        manager.RemoveAllWidgets();
    }
}

// The child sits inside a, and the modal widget is above a at the top level.
TEST(WidgetContainerTest, UpdateFlagsAndModalSplitTheWalk) {
    EventLog log;
    LogWidget a("a", &log), modal("m", &log), child("c", &log);
    a.AddWidget(&child);
    TestManager manager;
    manager.AddWidget(&a);
    manager.AddWidget(&modal);

    // Below the modal widget the under-flags apply: with WF_UPDATE removed, a and its
    // child stop updating while the modal widget keeps going.
    manager.PushModal(&modal, FlagsModifier(0, WF_UPDATE));
    manager.UpdateFrame();
    EXPECT_EQ(log, (EventLog{"m update"}));

    log.clear();
    // With the modal gone, the child's own modifier removes WF_UPDATE for it alone, so a and m
    // update and c does not.
    manager.PopModal(&modal);
    child.mFlagsModifier = FlagsModifier(0, WF_UPDATE);
    manager.UpdateFrame();
    EXPECT_EQ(log, (EventLog{"a update", "m update"}));
    // Two UpdateFrame calls were made, one with the modal and one without.
    EXPECT_EQ(manager.mUpdateCnt, 2);
}

// Geometry: l covers x 0..100, m covers 50..150 and overlaps l and r, r covers 120..220, all with
// y 0..100 for l and r. f sits at 500..510 and touches only the back.
TEST(WidgetContainerTest, DirtyMarkingSpreadsToOverlappingTopLevelWidgets) {
    // Top-level widgets bottom to top: a full-screen back, then l, m, r side by side
    // where m overlaps both others, then f far away.
    struct Case {
        const char* name;
        std::function<void(LogWidget*[5])> setup;
        int marked;
        const char* wantDirty;
    } cases[] = {
        {"opaque marks overlapping widgets above only", [](LogWidget*[5]) {}, 2, "mr"},
        // The cover found below spreads upward in turn, here to f as well.
        {"see-through marks below down to the opaque cover", [](LogWidget* w[5]) { w[2]->mHasAlpha = true; }, 2,
         "Blmrf"},
        {"a hidden neighbour is left alone", [](LogWidget* w[5]) { w[3]->mVisible = false; }, 1, "lm"},
        {"transparencies do not cover", [](LogWidget* w[5]) {
             w[2]->mHasAlpha = true;
             w[0]->mHasTransparencies = true;
         }, 2, "Blmrf"},
    };
    for (Case& c : cases) {
        LogWidget back("B", nullptr, 0, 0, 800, 600), l("l", nullptr, 0, 0, 100, 100),
            m("m", nullptr, 50, 50, 100, 100), r("r", nullptr, 120, 0, 100, 100), f("f", nullptr, 500, 500, 10, 10);
        LogWidget* widgets[5] = {&back, &l, &m, &r, &f};
        TestManager manager;
        for (LogWidget* w : widgets) manager.AddWidget(w);
        c.setup(widgets);
        // Adding and setup may leave marks, so every flag is cleared and only the one mark's
        // spread is counted.
        for (LogWidget* w : widgets) w->mDirty = false;
        manager.mDirty = false;
        widgets[c.marked]->MarkDirty();
        std::string dirty;
        for (LogWidget* w : widgets) dirty += w->mDirty ? w->mName : "";
        EXPECT_EQ(dirty, c.wantDirty) << c.name;
        // Every case must also set the manager's own mark.
        EXPECT_TRUE(manager.mDirty) << c.name;
    }
}

TEST(WidgetContainerTest, HidingOverAFullScreenOpaqueWidgetStopsThere) {
    LogWidget bottom("x", nullptr, 0, 0, 800, 600), back("B", nullptr, 0, 0, 800, 600),
        dialog("d", nullptr, 100, 100, 50, 50);
    TestManager manager;
    for (LogWidget* w : {&bottom, &back, &dialog}) manager.AddWidget(w);
    for (LogWidget* w : {&bottom, &back, &dialog}) w->mDirty = false;
    // The full-screen opaque back is the first cover below the dialog, so the mark stops there and
    // the bottom widget is left alone.
    dialog.SetVisible(false);
    EXPECT_TRUE(back.mDirty);
    EXPECT_FALSE(bottom.mDirty);

    // Moving marks the old and the new place; only the cover below is repainted.
    back.mDirty = false;
    // Set directly rather than through SetVisible, and mDirty is cleared, so only Move's marks are
    // checked.
    dialog.mVisible = true;
    dialog.mDirty = false;
    dialog.Move(700, 500);
    EXPECT_TRUE(back.mDirty);
    EXPECT_FALSE(bottom.mDirty);
    EXPECT_EQ(dialog.GetRect(), Rect(700, 500, 50, 50));
}

// u covers 200..210, w starts at 0..10 and t covers 100..110. Neither overlaps w's old place, so
// every mark comes from the new area.
TEST(WidgetContainerTest, ResizingMarksWhatTheNewAreaOverlaps) {
    // Bottom to top: u, the widget that moves, t; neither u nor t touches its old area.
    struct Case {
        const char* name;
        bool seeThrough;
        Rect to;
        const char* wantDirty;
    } cases[] = {
        {"an opaque widget marks the widgets above its new area", false, Rect(95, 95, 10, 10), "wt"},
        {"a see-through one also those below its new area", true, Rect(195, 195, 10, 10), "uw"},
        {"moving onto nothing marks only itself", false, Rect(400, 400, 10, 10), "w"},
    };
    for (const Case& c : cases) {
        LogWidget under("u", nullptr, 200, 200, 10, 10), widget("w", nullptr, 0, 0, 10, 10),
            top("t", nullptr, 100, 100, 10, 10);
        LogWidget* widgets[] = {&under, &widget, &top};
        TestManager manager;
        for (LogWidget* w : widgets) manager.AddWidget(w);
        widget.mHasAlpha = c.seeThrough;
        for (LogWidget* w : widgets) w->mDirty = false;
        widget.Resize(c.to);
        std::string dirty;
        for (LogWidget* w : widgets) dirty += w->mDirty ? w->mName : "";
        EXPECT_EQ(dirty, c.wantDirty) << c.name;
    }
}

// Both inner widgets overlap at 0..10 inside p, and o lies above p and overlaps it.
TEST(WidgetContainerTest, NestedMarkTravelsUpWithoutTouchingSiblingsBelowTheTop) {
    LogWidget parent("p", nullptr, 0, 0, 100, 100), inner("i", nullptr, 0, 0, 10, 10),
        innerSibling("s", nullptr, 0, 0, 10, 10), other("o", nullptr, 0, 0, 100, 100);
    parent.AddWidget(&inner);
    parent.AddWidget(&innerSibling);
    TestManager manager;
    manager.AddWidget(&parent);
    manager.AddWidget(&other);
    for (LogWidget* w : {&parent, &inner, &innerSibling, &other}) w->mDirty = false;
    inner.MarkDirty();
    EXPECT_TRUE(inner.mDirty);
    EXPECT_TRUE(parent.mDirty);
    EXPECT_FALSE(innerSibling.mDirty);  // inside a widget only the top level spreads
    EXPECT_TRUE(other.mDirty);          // above the parent and overlapping it
}

// Geometry: o covers 10..110 and i sits at 10, 10 inside o, so i covers 20..40 on screen. The
// modal widget covers 500..510. Expected local coordinates are relative to the widget found: point
// (25, 25) is (5, 5) inside i.
TEST(WidgetContainerTest, HitTestRules) {
    struct Case {
        const char* name;
        std::function<void(LogWidget& outer, LogWidget& inner, TestManager& m)> setup;
        int x, y;
        const char* want;  // name of the widget found, "" for none
        int wantX, wantY;
    } cases[] = {
        {"child before its parent", [](LogWidget&, LogWidget&, TestManager&) {}, 25, 25, "i", 5, 5},
        {"parent outside the child", [](LogWidget&, LogWidget&, TestManager&) {}, 15, 15, "o", 5, 5},
        {"mouse-invisible parent, its child still found",
         [](LogWidget& o, LogWidget&, TestManager&) { o.mMouseVisible = false; }, 25, 25, "i", 5, 5},
        {"mouse-invisible parent is not found",
         [](LogWidget& o, LogWidget&, TestManager&) { o.mMouseVisible = false; }, 15, 15, "b", 15, 15},
        {"no WF_MOUSE hides the subtree",
         [](LogWidget& o, LogWidget&, TestManager&) { o.mFlagsModifier = FlagsModifier(0, WF_MOUSE); }, 25, 25, "b",
         25, 25},
        {"insets shrink the mouse area",
         [](LogWidget& o, LogWidget&, TestManager&) { o.mMouseInsets = Insets(6, 6, 0, 0); }, 15, 15, "b", 15, 15},
        {"invisible widgets are skipped",
         [](LogWidget& o, LogWidget&, TestManager&) { o.mVisible = false; }, 25, 25, "b", 25, 25},
        {"below the modal widget the modifier applies",
         [](LogWidget&, LogWidget&, TestManager& m) { m.PushModal(m.mWidgets.back()); }, 25, 25, "", 0, 0},
        {"outside everything", [](LogWidget&, LogWidget&, TestManager&) {}, 900, 900, "", 0, 0},
    };
    for (Case& c : cases) {
        LogWidget back("b", nullptr, 0, 0, 800, 600), outer("o", nullptr, 10, 10, 100, 100),
            inner("i", nullptr, 10, 10, 20, 20), modal("m", nullptr, 500, 500, 10, 10);
        outer.AddWidget(&inner);
        TestManager manager;
        manager.AddWidget(&back);
        manager.AddWidget(&outer);
        manager.AddWidget(&modal);
        c.setup(outer, inner, manager);
        // Starting at -1 shows whether GetWidgetAt writes the coordinates.
        int x = -1, y = -1;
        Widget* found = manager.GetWidgetAt(c.x, c.y, &x, &y);
        EXPECT_EQ(found ? static_cast<LogWidget*>(found)->mName : "", c.want) << c.name;
        if (found != nullptr) {
            EXPECT_EQ(LogWidget::At(x, y), LogWidget::At(c.wantX, c.wantY)) << c.name;
        }
        // The flag starts true, so a miss must clear it.
        bool flag = true;
        // FindWidgetAt, given the manager's effective flags, must agree with GetWidgetAt.
        EXPECT_EQ(manager.FindWidgetAt(c.x, c.y, manager.GetEffectiveFlags(), &flag, nullptr, nullptr), found);
        EXPECT_EQ(flag, found != nullptr) << c.name;
    }
}

// Order follows drawing depth first: a, then its child 1, then b. A null second argument asks only
// whether the widget is in the tree.
TEST(WidgetContainerTest, IsBehindFollowsDrawingOrderDepthFirst) {
    LogWidget a("a", nullptr), a1("1", nullptr), b("b", nullptr);
    a.AddWidget(&a1);
    WidgetContainer root;
    root.AddWidget(&a);
    root.AddWidget(&b);
    EXPECT_TRUE(root.IsBehind(&a, &a1));
    EXPECT_TRUE(root.IsBehind(&a1, &b));
    EXPECT_FALSE(root.IsBehind(&b, &a1));
    EXPECT_TRUE(root.IsBehind(&b, nullptr));
    LogWidget stranger("s", nullptr);
    EXPECT_FALSE(root.IsBehind(&stranger, nullptr));
    root.RemoveAllWidgets(false, true);
}

// The widgets are on the heap because RemoveAllWidgets(true, true) deletes them.
TEST(WidgetContainerTest, RemoveAllWidgetsDeletesTheSubtreeBottomFirst) {
    EventLog log;
    auto* a = new LogWidget("a", &log);
    auto* a1 = new LogWidget("a1", &log);
    auto* b = new LogWidget("b", &log);
    a->AddWidget(a1);
    TestManager manager;
    manager.AddWidget(a);
    manager.AddWidget(b);
    for (LogWidget* w : {a, a1, b}) {
        // Each destructor hook notes "attached" if the widget still has children or a parent when
        // it is deleted. The expected log has none.
        w->mOnDestroy = [w, &log] {
            log.push_back(w->mName + " destroyed" + (w->mWidgets.empty() && !w->mParent ? "" : " attached"));
        };
    }
    DebugCapture capture;
    // Drops the entries logged while the widgets were being added.
    log.clear();
    manager.RemoveAllWidgets(true, true);
    // a leaves with its child (a1's LeftManager runs in its own detach and again from
    // a's), then a is emptied, a1 deleted, a deleted, and b follows.
    EXPECT_EQ(log, (EventLog{"a1 left", "a left", "a1 left", "a1 destroyed", "a destroyed", "b left",
                             "b destroyed"}));
    EXPECT_TRUE(capture.Assertions().empty());
}

TEST(WidgetContainerTest, DestroyingAnAttachedContainerRaisesTheAssertions) {
    DebugCapture capture;
    {
        LogWidget child("c", nullptr);
        auto parent = std::make_unique<WidgetContainer>();
        parent->AddWidget(&child);
        parent.reset();
        EXPECT_EQ(capture.Assertions(), (std::vector<std::string>{"mWidgets.empty()"}));
        // Clearing the child's parent by hand keeps the child's own destruction from adding a
        // second assertion, so the count stays at 1.
        child.mParent = nullptr;
    }
    EXPECT_EQ(capture.Assertions().size(), 1u);
}

TEST(WidgetContainerTest, JoiningAManagerReachesTheWholeSubtree) {
    LogWidget a("a", nullptr), a1("1", nullptr), a2("2", nullptr), empty("e", nullptr);
    a.AddWidget(&a1);
    a1.AddWidget(&a2);
    // Before joining a manager, even the deepest widget has none.
    EXPECT_EQ(a2.mWidgetManager, nullptr);
    TestManager manager;
    manager.AddWidget(&a);
    manager.AddWidget(&empty);
    for (LogWidget* w : {&a, &a1, &a2, &empty}) EXPECT_EQ(w->mWidgetManager, &manager) << w->mName;
    manager.RemoveWidget(&a);
    for (LogWidget* w : {&a, &a1, &a2}) EXPECT_EQ(w->mWidgetManager, nullptr) << w->mName;
    // Removal from the manager leaves the parent links inside the subtree as they were.
    EXPECT_EQ(a2.mParent, &a1);
    a.RemoveAllWidgets(false, true);
}
