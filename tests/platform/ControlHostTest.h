// ControlHostTest.h - the fixture of the child-control tests: a recording top-level window
// that hosts the controls, and the loop that delivers what the synthetic events queue.
#pragma once

#include <gtest/gtest.h>

#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "tests/platform/WindowTestSupport.h"

class ControlHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetInputState();
        mHost = MakeRecordingWindow(400, 300);
        ASSERT_NE(mHost, nullptr);
        Pump();
        Received().clear();
    }
    void TearDown() override {
        platform::ResetInputState();
        if (win32::IsWindow(mHost)) win32::DestroyWindow(mHost);
    }

    // Runs the message loop until nothing waits, as an application's loop does.
    static void Pump() {
        win32::MSG msg{};
        while (win32::PeekMessageA(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
            win32::TranslateMessage(&msg);
            win32::DispatchMessageA(&msg);
        }
    }

    win32::HWND mHost = nullptr;
};
