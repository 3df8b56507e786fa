// The queue's order rules: posted messages first and in order, paint next, timers only
// when nothing else waits and one per timer however late; registered message ids.
#include <gtest/gtest.h>

#include "platform/MessageQueue.h"
#include "platform/Time.h"
#include "tests/platform/WindowTestSupport.h"

using namespace win32;

namespace {

// Each test gets a window that records what is dispatched to it, and a clock that moves only when
// the test adds to mNow.
class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Timers read the time from this lambda, so whether a timer is due depends on mNow alone
        // and not on the real clock; TearDown removes the source again.
        SetTickSource([this] { return mNow; });
        mWindow = MakeRecordingWindow();
        ASSERT_NE(mWindow, nullptr);
        // Anything that making the window queued is drained and its record cleared, so each test
        // starts with an empty queue and an empty Received().
        DrainAll();
        Received().clear();
    }
    void TearDown() override {
        if (IsWindow(mWindow)) DestroyWindow(mWindow);
        SetTickSource(nullptr);
    }
    // Removes every message the queue hands out at the current mNow, in the order it hands them
    // out, for any window and any message number.
    std::vector<MSG> DrainAll() {
        std::vector<MSG> messages;
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) messages.push_back(msg);
        return messages;
    }
    DWORD mNow = 1000;
    HWND mWindow = nullptr;
};

TEST_F(MessageQueueTest, TimerFiresOnlyWhenIdleAndCoalesces) {
    ASSERT_EQ(SetTimer(mWindow, 100, 10, nullptr), UINT_PTR(100));
    // The period is 10 and mNow moves 35 past the SetTimer call, so three periods have passed; the
    // drain below still expects a single WM_TIMER, after both posted messages.
    mNow += 35;  // three periods late
    PostMessageA(mWindow, WM_USER, 1, 0);
    PostMessageA(mWindow, WM_USER, 2, 0);
    std::vector<MSG> messages = DrainAll();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].message, WM_USER);
    EXPECT_EQ(messages[0].wParam, WPARAM(1));
    EXPECT_EQ(messages[1].wParam, WPARAM(2));
    EXPECT_EQ(messages[2].message, WM_TIMER) << "one timer message for a late timer";
    EXPECT_EQ(messages[2].wParam, WPARAM(100));
    EXPECT_TRUE(DrainAll().empty());

    // One more period makes the timer due again, so a second drain yields exactly one WM_TIMER.
    mNow += 10;
    messages = DrainAll();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_TIMER);

    KillTimer(mWindow, 100);
    // After KillTimer, five periods of time bring no message at all.
    mNow += 50;
    EXPECT_TRUE(DrainAll().empty());
}

TEST_F(MessageQueueTest, PaintComesAfterPostedMessages) {
    // The whole client area is invalidated before the post, yet WM_PAINT is expected after the
    // posted message.
    InvalidateRect(mWindow, nullptr, FALSE);
    PostMessageA(mWindow, WM_USER + 5, 0, 0);
    std::vector<MSG> messages = DrainAll();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_USER + 5);
    EXPECT_EQ(messages[1].message, WM_PAINT);
}

TEST_F(MessageQueueTest, NoRemoveLeavesTheMessageAndFiltersApply) {
    PostMessageA(mWindow, WM_USER, 0, 0);
    PostMessageA(mWindow, WM_APP, 0, 0);
    MSG msg{};
    // The WM_APP..WM_APP range skips the earlier WM_USER, and PM_NOREMOVE leaves WM_APP queued, so
    // the two removing peeks then return both messages in the order they were posted.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
}

TEST_F(MessageQueueTest, BroadcastReachesEveryWindowAndDestroyDropsPending) {
    HWND second = MakeRecordingWindow(50, 50);
    DrainAll();
    // One broadcast post yields one message for each of the two windows, which the differing hwnd
    // fields confirm.
    PostMessageA(HWND_BROADCAST, WM_USER + 1, 7, 8);
    std::vector<MSG> messages = DrainAll();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].hwnd, messages[1].hwnd);

    PostMessageA(second, WM_USER + 2, 0, 0);
    // Destroying the window drops the message just posted to it, and later posts to its handle
    // fail.
    DestroyWindow(second);
    EXPECT_TRUE(DrainAll().empty()) << "a destroyed window's messages go with it";
    EXPECT_FALSE(PostMessageA(second, WM_USER, 0, 0));
}

TEST_F(MessageQueueTest, RegisteredMessagesAreStablePerName) {
    const UINT notify = RegisterWindowMessageA("NotifyQuillmoor");
    // Registered ids lie in 0xC000..0xFFFF; a name matches the same name in another case, distinct
    // names get distinct ids, and the empty name gets 0.
    EXPECT_GE(notify, 0xC000u);
    EXPECT_LE(notify, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageA("notifyquillmoor"), notify);
    EXPECT_NE(RegisterWindowMessageA("NotifyOther"), notify);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);

    PostMessageA(mWindow, notify, 0, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // A registered id is dispatched to the window procedure like any other message.
    DispatchMessageA(&msg);
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received().back().message, notify);
}

TEST_F(MessageQueueTest, QuitEndsGetMessage) {
    PostMessageA(mWindow, WM_USER, 0, 0);
    // The quit comes after the WM_USER post, so GetMessageA first returns WM_USER, then returns
    // false with the exit code 3 in wParam.
    PostQuitMessage(3);
    MSG msg{};
    EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, WPARAM(3));
}

}  // namespace
