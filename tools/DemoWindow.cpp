// DemoWindow.cpp - window, display and frame loop of the display tools.
#include "tools/DemoWindow.h"

#include <cstdio>
#include <utility>

#include "platform/MessageQueue.h"
#include "platform/Time.h"

using namespace win32;

namespace tools {

namespace {

// Only WM_DESTROY is handled: it posts WM_QUIT, which PumpMessages turns into false to end Run's
// loop; every other message gets the default handling.
LRESULT DemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Handles what the window was sent; false once it was closed.
bool PumpMessages() {
    MSG msg{};
    // Drains every pending message without blocking, so a frame is drawn on each pass even when
    // nothing was sent.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return false;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

}  // namespace

DemoWindow::DemoWindow(std::string tool, const char* className, const char* title, int width, int height)
    : mTool(std::move(tool)), mClassName(className), mTitle(title) {
    mApp.mWidth = width;
    mApp.mHeight = height;
}

DemoWindow::~DemoWindow() {
    // The display goes before the window it draws into.
    mApp.mDisplayInterface = nullptr;
    mDisplay.reset();
    if (mWindow != nullptr) DestroyWindow(mWindow);
}

bool DemoWindow::Open(bool windowed, const std::string& displayFailure) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DemoProc;
    windowClass.lpszClassName = mClassName;
    RegisterClassA(&windowClass);
    mWindow = CreateWindowExA(0, mClassName, mTitle, WS_OVERLAPPEDWINDOW, 60, 40, mApp.mWidth, mApp.mHeight, nullptr,
                              nullptr, nullptr, nullptr);
    if (mWindow == nullptr) {
        std::fprintf(stderr, "%s: no window\n", mTool.c_str());
        return false;
    }
    ShowWindow(mWindow, SW_SHOW);

    mDisplay = std::make_unique<Orvo::DDInterface>(&mApp);
    // The display is registered in mApp before Init and stays registered when Init fails; the
    // destructor clears it either way.
    mApp.mDisplayInterface = mDisplay.get();
    const int result = mDisplay->Init(mWindow, windowed);
    if (result == Orvo::RESULT_OK) return true;
    std::fprintf(stderr, "%s %s %s\n", displayFailure.c_str(), Orvo::DDInterface::GetResultName(result).c_str(),
                 mDisplay->mErrorString.c_str());
    return false;
}

int DemoWindow::Run(int seconds, const std::function<void(int frame)>& draw) {
    const DWORD start = GetTickCount();
    bool announced = false;
    for (int frame = 0; PumpMessages(); ++frame) {
        // The unsigned DWORD difference stays right across a GetTickCount wrap; 60 seconds gives a
        // 60000 ms limit, checked before drawing, so no frame is drawn after it.
        if (seconds > 0 && GetTickCount() - start >= DWORD(seconds) * 1000) break;
        draw(frame);
        // A failed present ends Run at once with exit code 1 and the display's error on stderr.
        if (!mDisplay->Redraw(nullptr)) {
            std::fprintf(stderr, "%s: %s\n", mTool.c_str(), mDisplay->mErrorString.c_str());
            return 1;
        }
        // Announced only after the first successful Redraw, so "ready" means a frame is already on
        // the screen.
        if (!announced) AnnounceReady();
        announced = true;
        // About 60 frames a second at most; drawing time comes on top of the 16 ms.
        Sleep(16);
    }
    return 0;
}

void DemoWindow::AnnounceReady() const {
    POINT origin{0, 0};
    ClientToScreen(mWindow, &origin);
    std::printf("ready %d %d\n", int(origin.x), int(origin.y));
    // Flushed because stdout may be a pipe that a test is waiting on for this line.
    std::fflush(stdout);
}

}  // namespace tools
