// Events.cpp - event objects over a mutex and a condition variable, numbered in a range
// of their own so that their handles never meet the file handles.
#include "platform/Events.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Threads.h"
#include "platform/posix/EventTable.h"

namespace win32 {
namespace {

// Implements Windows-style event objects. A table guarded by its own mutex maps each handle number
// to a shared EventObject, which holds the flag, the reset kind and a condition variable. Set,
// reset and wait look the object up, release the table lock, and then work under the object's own
// mutex. CloseHandle reaches CloseEventHandle to drop an entry.
constexpr uintptr_t FIRST_EVENT_NUMBER = uintptr_t(1) << 30;

struct EventObject {
    std::mutex mutex;
    std::condition_variable changed;
    bool manualReset = false;
    bool signalled = false;
};

struct EventTable {
    std::mutex mutex;
    std::map<uintptr_t, std::shared_ptr<EventObject>> events;
    uintptr_t nextNumber = FIRST_EVENT_NUMBER;
};

EventTable& Events() {
    static EventTable table;
    return table;
}

std::shared_ptr<EventObject> FindEvent(HANDLE handle) {
    std::lock_guard<std::mutex> lock(Events().mutex);
    auto it = Events().events.find(reinterpret_cast<uintptr_t>(handle));
    return it == Events().events.end() ? nullptr : it->second;
}

BOOL SetSignalled(HANDLE handle, bool signalled) {
    // The shared pointer keeps the object alive even if CloseEventHandle erases its entry
    // meanwhile.
    std::shared_ptr<EventObject> event = FindEvent(handle);
    if (!event) {
        SetLastError(DWORD(ERROR_INVALID_HANDLE));
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(event->mutex);
        event->signalled = signalled;
    }
    // Resetting wakes no one, since waiters only wait for the flag to become true.
    if (signalled) event->changed.notify_all();
    return TRUE;
}

}  // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
    auto event = std::make_shared<EventObject>();
    event->manualReset = manualReset != FALSE;
    event->signalled = initialState != FALSE;
    std::lock_guard<std::mutex> lock(Events().mutex);
    // Numbers only grow and are never reused.
    const uintptr_t number = Events().nextNumber++;
    Events().events[number] = std::move(event);
    return reinterpret_cast<HANDLE>(number);
}

BOOL SetEvent(HANDLE event) { return SetSignalled(event, true); }

BOOL ResetEvent(HANDLE event) { return SetSignalled(event, false); }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    std::shared_ptr<EventObject> event = FindEvent(handle);
    if (!event) {
        SetLastError(DWORD(ERROR_INVALID_HANDLE));
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> lock(event->mutex);
    auto isSignalled = [&event] { return event->signalled; };
    // A timeout of zero checks the flag once without waiting.
    if (milliseconds == INFINITE) {
        event->changed.wait(lock, isSignalled);
    } else if (!event->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), isSignalled)) {
        return WAIT_TIMEOUT;
    }
    // The predicate is rechecked under the lock. After notify_all on an auto-reset event, only the
    // first waiter to wake sees the flag set; it clears the flag, and the rest keep waiting.
    if (!event->manualReset) event->signalled = false;
    return WAIT_OBJECT_0;
}

bool CloseEventHandle(HANDLE handle) {
    std::lock_guard<std::mutex> lock(Events().mutex);
    return Events().events.erase(reinterpret_cast<uintptr_t>(handle)) != 0;
}

}  // namespace win32
