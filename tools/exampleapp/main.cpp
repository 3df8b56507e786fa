// exampleapp - the smallest application of the framework: an 800 x 600 window titled
// "Orvo Example" with one widget, a square that changes colour when clicked. It loads on
// its loading thread and adds the square when loading is done.
// It reports on standard output, one line each: "display windowed=W WIDTHxHEIGHT" after
// every display start, "loaded X Y" (the client area's screen position) once the square
// is there, "click X Y CODE" for every press on the square (widget coordinates), and
// "notify WPARAM LPARAM" when a second copy, turned away, tells this one to come forward.
// While a demo is recorded or played back (-record, -play, -demofile=...), every input
// call the square gets is also reported with the update count it came at, "widget UPDATE
// CALL ...", so that a replay can be compared with its recording. A recording marks the
// demo at every press on the square ("click N"); a replay reports each fast-forward target
// the playback controls set, "jump UPDATE TARGET LENGTH", and "reached UPDATE" once the
// playback gets there.
#include <cstdio>
#include <string>

#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/core/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/CommandLine.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace {

constexpr int SQUARE_X = 300;
constexpr int SQUARE_Y = 200;
constexpr int SQUARE_SIZE = 200;

// One "widget" line with the update count the call came at.
void ReportCall(const std::string& call) {
    const Orvo::OrvoAppBase* app = Orvo::gAppBase;
    if (app == nullptr || (!app->mRecordingDemo && !app->mPlayingDemo)) return;
    std::printf("widget %d %s\n", app->mUpdateCount, call.c_str());
    std::fflush(stdout);
}

std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// A square that answers presses by changing its colour.
class ClickSquare : public Orvo::Widget {
public:
    using Orvo::Widget::MouseUp;

    void Draw(Orvo::Graphics* g) override {
        g->SetColor(mClicks % 2 == 0 ? Orvo::Color(255, 160, 0) : Orvo::Color(0, 200, 80));
        g->FillRect(0, 0, mWidth, mHeight);
    }

    void MouseDown(int x, int y, Orvo::ClickCode code) override {
        ReportCall("down " + At(x, y) + " " + std::to_string(code));
        ++mClicks;
        if (Orvo::gAppBase != nullptr) Orvo::gAppBase->MarkDemoPosition("click " + std::to_string(mClicks));
        std::printf("click %d %d %d\n", x, y, code);
        std::fflush(stdout);
        MarkDirty();
    }
    void MouseUp(int x, int y, Orvo::ClickCode code) override { ReportCall("up " + At(x, y) + " " + std::to_string(code)); }
    void MouseMove(int x, int y) override { ReportCall("move " + At(x, y)); }
    void MouseDrag(int x, int y) override { ReportCall("drag " + At(x, y)); }
    void KeyDown(Orvo::KeyCode key) override { ReportCall("keydown " + std::to_string(key)); }
    void KeyUp(Orvo::KeyCode key) override { ReportCall("keyup " + std::to_string(key)); }
    void CharTyped(char ch) override { ReportCall("char " + std::to_string(int(uint8_t(ch)))); }

    int mClicks = 0;
};

class ExampleApp : public Orvo::OrvoAppBase {
public:
    ExampleApp() {
        mProductName = "OrvoExample";
        mWindowTitle = "Orvo Example";
        mRegistryKey = "OrvoExample";
        mWidth = 800;
        mHeight = 600;
        mNoMusic = true;
        mSingleCopyOnly = true;
    }

    ~ExampleApp() override {
        if (mWidgetMgr != nullptr) mWidgetMgr->RemoveWidget(&mSquare);
    }

    void LoadingThreadBody() override {
        // Stands for the loading of a real game: long enough for a few paced frames.
        win32::Sleep(200);
    }

    void OnLoadingDone() override {
        mSquare.Resize(SQUARE_X, SQUARE_Y, SQUARE_SIZE, SQUARE_SIZE);
        mWidgetMgr->AddWidget(&mSquare);
        mWidgetMgr->SetFocus(&mSquare);
        ReportCall("added");
        win32::POINT origin{0, 0};
        win32::ClientToScreen(mMainWindow, &origin);
        std::printf("loaded %d %d\n", int(origin.x), int(origin.y));
        std::fflush(stdout);
    }

    void OnNotifyMessage(win32::WPARAM wParam, win32::LPARAM lParam) override {
        std::printf("notify %lld %lld\n", static_cast<long long>(wParam), static_cast<long long>(lParam));
        std::fflush(stdout);
        Orvo::OrvoAppBase::OnNotifyMessage(wParam, lParam);
    }

    void RunOneUpdate() override {
        if (mPlayingDemo && mDemoFastForwardTarget != mReportedTarget) {
            mReportedTarget = mDemoFastForwardTarget;
            mTargetReached = false;
            std::printf("jump %d %d %d\n", mUpdateCount, mReportedTarget, mDemoLength);
            std::fflush(stdout);
        }
        Orvo::OrvoAppBase::RunOneUpdate();
        if (mPlayingDemo && !mTargetReached && mUpdateCount >= mReportedTarget) {
            mTargetReached = true;
            std::printf("reached %d\n", mUpdateCount);
            std::fflush(stdout);
        }
    }

    void OnAfterDisplayInit() override {
        std::printf("display windowed=%d %dx%d\n", mWindowedNow ? 1 : 0, mDisplayInterface->mDisplayWidth,
                    mDisplayInterface->mDisplayHeight);
        std::fflush(stdout);
    }

private:
    ClickSquare mSquare;
    int mReportedTarget = 0;
    bool mTargetReached = true;
};

}  // namespace

int main(int argc, char** argv) {
    platform::SetCommandLineFromArguments(argc, argv);
    auto* app = new ExampleApp();
    app->Initialize();
    app->Run();
    delete app;
    return 0;
}
