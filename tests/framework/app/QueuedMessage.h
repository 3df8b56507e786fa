// QueuedMessage.h - input put on an application's deferred message queue, as its window
// procedure would, and taken off at once.
#pragma once

#include <cstdint>

#include "framework/app/OrvoAppBase.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace testsupport {

// A message for the window, with `x` and `y` packed into the low and high words of lParam.
inline win32::MSG MakeMessage(win32::HWND window, win32::UINT message, win32::WPARAM wParam, int x = 0, int y = 0) {
    win32::MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = win32::LPARAM(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16);
    return msg;
}

// Queues `message` for the application's main window and drains the queue.
inline void QueueAndDrain(Orvo::OrvoAppBase& app, win32::UINT message, win32::WPARAM wParam, int x = 0, int y = 0) {
    app.mMessageQueue.push_back(MakeMessage(app.mMainWindow, message, wParam, x, y));
    app.DrainQueuedMessages(false);
}

}  // namespace testsupport
