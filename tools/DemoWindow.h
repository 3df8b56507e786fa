// DemoWindow.h - the window, display and frame loop the display tools share: a plain
// window of the display's size, the display opened on it, and frames until it closes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDInterface.h"
#include "platform/Window.h"

namespace tools {

class DemoWindow {
public:
    // `tool` starts the tool's messages; the window gets the class name and title and a
    // client area of width x height.
    DemoWindow(std::string tool, const char* className, const char* title, int width, int height);
    ~DemoWindow();
    DemoWindow(const DemoWindow&) = delete;
    DemoWindow& operator=(const DemoWindow&) = delete;

    // Opens the window and the display on it; false, with `displayFailure` and the
    // display's error on stderr, when the display did not open.
    bool Open(bool windowed, const std::string& displayFailure);

    // Draws and presents frames until the window closes or `seconds` have passed (0: no
    // limit). Prints "ready X Y" once the first frame is up, X and Y being the client
    // area's screen position, so that a test knows where to look. The exit code.
    int Run(int seconds, const std::function<void(int frame)>& draw);

    // Settings that apply before Open (the full-screen depth, for one).
    Orvo::OrvoAppBase& App() { return mApp; }
    Orvo::DDInterface& Display() { return *mDisplay; }

private:
    void AnnounceReady() const;

    std::string mTool;
    const char* mClassName;
    const char* mTitle;
    Orvo::OrvoAppBase mApp;
    win32::HWND mWindow = nullptr;
    std::unique_ptr<Orvo::DDInterface> mDisplay;
};

}  // namespace tools
