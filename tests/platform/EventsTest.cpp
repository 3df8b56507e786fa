// Event objects: manual and automatic reset, timed and unlimited waits, another thread's
// signal, and handles that are not events.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Events.h"
#include "platform/Files.h"

namespace {

using namespace win32;

TEST(EventsTest, ResetModesDecideHowManyWaitsGetThrough) {
    struct Case {
        BOOL manualReset;
        DWORD wantSecondWait;
    } cases[] = {{TRUE, WAIT_OBJECT_0}, {FALSE, WAIT_TIMEOUT}};
    for (const Case& c : cases) {
        // The third argument TRUE creates the event already signalled, so the first zero-timeout
        // wait succeeds in both modes.
        HANDLE event = CreateEventA(nullptr, c.manualReset, TRUE, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << c.manualReset;
        // A manual-reset event stays signalled after a wait; an automatic-reset one is cleared by
        // the first wait, so the second times out.
        EXPECT_EQ(WaitForSingleObject(event, 0), c.wantSecondWait) << c.manualReset;
        EXPECT_TRUE(ResetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 5), WAIT_TIMEOUT) << c.manualReset;
        EXPECT_TRUE(CloseHandle(event));
    }
}

TEST(EventsTest, AnUnlimitedWaitEndsWithAnotherThreadsSignal) {
    // The automatic-reset event starts unsignalled, so the infinite wait returns only after the
    // thread's SetEvent.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::thread signaller([event] { SetEvent(event); });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    // Joined before CloseHandle, so SetEvent has finished before the handle is closed.
    signaller.join();
    CloseHandle(event);
}

TEST(EventsTest, HandlesThatAreNotEventsFail) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    // Once closed, the handle no longer names an event: a second close, a wait and SetEvent all
    // fail.
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

}  // namespace
