// DemoTestSupport.h - an application with a window and a widget that logs every input call
// with the update count at which it arrived, and the steps that record and replay a script
// of queued messages through the real queue, update and playback paths.
#pragma once

#include <string>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "tests/framework/app/QueuedMessage.h"

namespace DemoTest {

// Logs "<update> <call>" for each input call it gets.
class StampWidget : public Orvo::Widget {
public:
    using Orvo::Widget::MouseDown;
    using Orvo::Widget::MouseUp;

    StampWidget(const int* updateCount, std::vector<std::string>* log) : mUpdateCount(updateCount), mLog(log) {
        Resize(0, 0, 640, 480);
    }
    void Say(const std::string& what) { mLog->push_back(std::to_string(*mUpdateCount) + " " + what); }
    static std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    void MouseMove(int x, int y) override { Say("move " + At(x, y)); }
    void MouseDrag(int x, int y) override { Say("drag " + At(x, y)); }
    void MouseDown(int x, int y, int button, int count) override {
        Say("down " + At(x, y) + " b" + std::to_string(button) + " n" + std::to_string(count));
    }
    void MouseUp(int x, int y, int button, int count) override {
        Say("up " + At(x, y) + " b" + std::to_string(button) + " n" + std::to_string(count));
    }
    void MouseWheel(int delta) override { Say("wheel " + std::to_string(delta)); }
    void KeyDown(Orvo::KeyCode key) override { Say("keydown " + std::to_string(key)); }
    void KeyUp(Orvo::KeyCode key) override { Say("keyup " + std::to_string(key)); }
    void CharTyped(char ch) override { Say("char " + std::to_string(int(uint8_t(ch)))); }
    void MouseLeave() override { Say("leave"); }

private:
    const int* mUpdateCount;
    std::vector<std::string>* mLog;
};

class DemoApp : public Orvo::OrvoAppBase {
public:
    DemoApp() : mWidget(&mUpdateCount, &mLog) {
        win32::WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = win32::DefWindowProcA;
        windowClass.lpszClassName = "AppDemoTest";
        win32::RegisterClassA(&windowClass);
        mMainWindow = win32::CreateWindowExA(0, "AppDemoTest", "demo", win32::WS_POPUP, 0, 0, 640, 480, nullptr,
                                             nullptr, nullptr, nullptr);
        mWidgetMgr->SetDisplayRects(Orvo::Rect(0, 0, 640, 480), Orvo::Rect(0, 0, 640, 480));
        mWidgetMgr->AddWidget(&mWidget);
        mWidgetMgr->SetFocus(&mWidget);
        mMouseIn = true;  // no enter command before the first move
        mLog.clear();
    }
    ~DemoApp() override { mWidgetMgr->RemoveWidget(&mWidget); }

    using OrvoAppBase::HandlePlaybackKey;
    using OrvoAppBase::ReadDemoVideoData;

    void Queue(win32::UINT message, win32::WPARAM wParam, int x = 0, int y = 0) {
        testsupport::QueueAndDrain(*this, message, wParam, x, y);
    }

    // Runs updates the way the loop does until the count is reached.
    void RunUpdatesTo(int updateCount) {
        while (mUpdateCount < updateCount) TryRunUpdate();
    }

    // Plays the stream as the loop does: commands before each update, until no update can
    // run (the stream is used up) or a limit is reached.
    void PlayToEnd(int limit = 100000) {
        for (int i = 0; i < limit && !mIsShutDown; ++i) {
            FeedDemoPlayback();
            if (!TryRunUpdate()) break;
        }
    }

    std::vector<std::string> mLog;
    StampWidget mWidget;
};

struct Step {
    int update;
    win32::UINT message;
    win32::WPARAM wParam;
    int x, y;
};

inline void RecordScript(DemoApp& app, const std::vector<Step>& script) {
    for (const Step& step : script) {
        app.RunUpdatesTo(step.update);
        app.Queue(step.message, step.wParam, step.x, step.y);
    }
}

}  // namespace DemoTest
