// WidgetTestSupport.h - a widget that writes every event it gets into a shared log, and
// a headless manager set up with a 1:1 display mapping.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

using EventLog = std::vector<std::string>;

// Each override appends "<name> <event>" to the shared log when mLog is set, and a null log drops
// the entry. The mOn* hooks let a test run its own code at update, draw, overlay, drag and
// destruction.
class LogWidget : public Orvo::Widget {
public:
    // Overriding the button forms brings the click-code forms back into scope.
    using Orvo::Widget::MouseDown;
    using Orvo::Widget::MouseUp;
    using Orvo::Widget::DrawOverlay;

    // Place and size go straight into the base's fields; width and height default to 0.
    LogWidget(std::string name, EventLog* log, int x = 0, int y = 0, int width = 0, int height = 0)
        : mName(std::move(name)), mLog(log) {
        mX = x;
        mY = y;
        mWidth = width;
        mHeight = height;
    }
    // Runs the hook on destruction, so a test can see when the widget is deleted, for example by
    // its manager.
    ~LogWidget() override {
        if (mOnDestroy) mOnDestroy();
    }

    void Say(const std::string& what) {
        if (mLog != nullptr) mLog->push_back(mName + " " + what);
    }
    // For example, At(3, 4) gives "3,4".
    static std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    // The base update runs first, then the log entry, then the hook.
    void Update() override {
        Widget::Update();
        Say("update");
        if (mOnUpdate) mOnUpdate();
    }
    // Draw writes no log entry; only the hook runs.
    void Draw(Orvo::Graphics* g) override {
        if (mOnDraw) mOnDraw(g);
    }
    void DrawOverlay(Orvo::Graphics* g, int priority) override {
        Say("overlay " + std::to_string(priority));
        if (mOnOverlay) mOnOverlay(g, priority);
    }
    void MouseEnter() override { Say("enter"); }
    void MouseLeave() override { Say("leave"); }
    void MouseMove(int x, int y) override { Say("move " + At(x, y)); }
    void MouseDrag(int x, int y) override {
        Say("drag " + At(x, y));
        if (mOnDrag) mOnDrag();
    }
    // For example, a second press of button 1 at (3, 4) logs "<name> down 3,4 b1 n2".
    void MouseDown(int x, int y, int button, int count) override {
        Say("down " + At(x, y) + " b" + std::to_string(button) + " n" + std::to_string(count));
    }
    void MouseUp(int x, int y, int button, int count) override {
        Say("up " + At(x, y) + " b" + std::to_string(button) + " n" + std::to_string(count));
    }
    void MouseWheel(int delta) override { Say("wheel " + std::to_string(delta)); }
    void GotFocus() override {
        Widget::GotFocus();
        Say("gotfocus");
    }
    void LostFocus() override {
        Widget::LostFocus();
        Say("lostfocus");
    }
    // The entry is logged before the base handling, so it comes ahead of anything that handling
    // logs.
    void KeyDown(Orvo::KeyCode key) override {
        Say("keydown " + std::to_string(key));
        Widget::KeyDown(key);
    }
    void KeyUp(Orvo::KeyCode key) override { Say("keyup " + std::to_string(key)); }
    // The character is logged as its integer value, so 'A' logs "char 65".
    void CharTyped(char ch) override { Say("char " + std::to_string(int(ch))); }
    // The entry is logged before the base call.
    void LeftManager(Orvo::WidgetManager* manager) override {
        Say("left");
        Widget::LeftManager(manager);
    }
    void OrderChanged() override { Say("order"); }

    std::string mName;
    EventLog* mLog;
    std::function<void()> mOnUpdate;
    std::function<void()> mOnDestroy;
    std::function<void()> mOnDrag;
    std::function<void(Orvo::Graphics*)> mOnDraw;
    std::function<void(Orvo::Graphics*, int)> mOnOverlay;
};

// A manager of an 800 x 600 area whose mouse points arrive unscaled.
class TestManager : public Orvo::WidgetManager {
public:
    // The display and logical rectangles are both 800 x 600, so mouse points are not scaled.
    TestManager() : WidgetManager(nullptr) {
        SetDisplayRects(Orvo::Rect(0, 0, 800, 600), Orvo::Rect(0, 0, 800, 600));
    }
    ~TestManager() override { RemoveAllWidgets(false, true); }
};
