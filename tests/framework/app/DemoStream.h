// DemoStream.h - a demo session and its input codec over a bare stream, with no window:
// the update count and the main thread are plain values a test sets.
#pragma once

#include <cstdint>

#include "framework/app/DemoInput.h"
#include "framework/app/DemoSession.h"
#include "tests/framework/app/QueuedMessage.h"

namespace testsupport {

struct DemoStream {
    Orvo::DemoSessionState state;
    int updateCount = 0;
    uint32_t primaryThread = 0;
    Orvo::DemoSession demo{state, updateCount, primaryThread};
    Orvo::DemoInput input{demo, state, updateCount};
    // The windows whose activation and close messages count.
    win32::HWND mainWindow = nullptr;
    win32::HWND invisibleWindow = nullptr;

    // Records a queued message for the window (the main one when none is named).
    void Message(win32::UINT message, win32::WPARAM wParam, int x = 0, int y = 0, win32::HWND window = nullptr) {
        const win32::MSG msg = MakeMessage(window != nullptr ? window : mainWindow, message, wParam, x, y);
        input.RecordMessage(msg, mainWindow, invisibleWindow);
    }
};

}  // namespace testsupport
