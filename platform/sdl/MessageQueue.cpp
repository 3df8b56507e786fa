// MessageQueue.cpp - the posted-message queue, paint and timer messages, the SDL event
// pump and the default window procedure.
#include "platform/MessageQueue.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "platform/Controls.h"
#include "platform/posix/ProcessMessages.h"
#include "platform/sdl/EventPump.h"
#include "platform/sdl/StandardControls.h"
#include "platform/sdl/WindowSystem.h"

namespace platform {
namespace {

// One armed timer. nextDue is a MessageTime tick count; period is never below USER_TIMER_MINIMUM
// when set through SetTimer; a non-null proc travels in the WM_TIMER lParam, so DispatchMessageA
// calls it instead of the window procedure.
struct TimerRecord {
    win32::TIMERPROC proc = nullptr;
    win32::UINT period = 0;
    win32::DWORD nextDue = 0;
};

// A single queue for the whole process, shared by every thread. mutex guards messages, the quit
// flag, timers and registered names. posted wakes WaitMessage off the main thread on a post or a
// quit. Quit is a flag rather than a queued message, so it is reported only after every matching
// posted message.
struct QueueState {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<win32::MSG> messages;
    bool quitPosted = false;
    int quitCode = 0;
    // Keyed by (window, id); thread timers use a null window.
    std::map<std::pair<uintptr_t, win32::UINT_PTR>, TimerRecord> timers;
    // Thread timers (null window) get ids from this counter, starting at 1; the id a caller passes
    // for them is ignored.
    win32::UINT_PTR nextThreadTimerId = 1;
    // Names compare without case, so "Foo" and "foo" share one id.
    std::map<std::string, win32::UINT, detail::NoCaseLess> registered;
};

// A function-local static is built on first use, with thread-safe initialization, whichever thread
// calls first.
QueueState& Queue() {
    static QueueState state;
    return state;
}

// The PeekMessage filter: a null window accepts any window; 0 and 0 accept every message;
// otherwise the range is inclusive, so low 0x100 and high 0x108 accept both 0x100 and 0x108.
bool Matches(const win32::MSG& msg, win32::HWND window, win32::UINT low, win32::UINT high) {
    if (window && msg.hwnd != window) return false;
    if (low == 0 && high == 0) return true;
    return msg.message >= low && msg.message <= high;
}

win32::POINT CursorNow() {
    win32::POINT point{};
    win32::GetCursorPos(&point);
    return point;
}

// Time and cursor are stamped when the message is made: at post time for posted messages, at peek
// time for paint and timer messages.
win32::MSG MakeMessage(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
    return {window, message, wParam, lParam, MessageTime(), CursorNow()};
}

// Scans oldest first and returns the first match; without remove it stays queued. Erasing
// invalidates it, which is harmless because the function returns at once.
bool TakePosted(QueueState& queue, win32::MSG* out, win32::HWND window, win32::UINT low, win32::UINT high,
                bool remove) {
    std::lock_guard<std::mutex> lock(queue.mutex);
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        if (!Matches(*it, window, low, high)) continue;
        *out = *it;
        if (remove) queue.messages.erase(it);
        return true;
    }
    // WM_QUIT ignores the low/high range and only reaches a peek with no window filter; remove
    // clears the flag, so one quit is seen once.
    if (queue.quitPosted && !window) {
        *out = MakeMessage(nullptr, win32::WM_QUIT, win32::WPARAM(queue.quitCode), 0);
        if (remove) queue.quitPosted = false;
        return true;
    }
    return false;
}

// Paint messages are made from the window table, not queued. Any visible, non-minimized window
// with needsPaint qualifies, and the flag stays set until a removing peek, so a non-removing peek
// keeps seeing it. This takes the window system's lock, not the queue lock.
bool TakePaint(win32::MSG* out, win32::HWND window, win32::UINT low, win32::UINT high, bool remove) {
    detail::WindowSystem& system = detail::WindowSystem::Get();
    std::lock_guard<std::recursive_mutex> lock(system.mutex);
    for (auto& entry : system.windows) {
        detail::WindowRecord& record = entry.second;
        if (!record.needsPaint || !record.visible || record.minimized) continue;
        win32::MSG msg = MakeMessage(record.handle, win32::WM_PAINT, 0, 0);
        if (!Matches(msg, window, low, high)) continue;
        *out = msg;
        if (remove) record.needsPaint = false;
        return true;
    }
    return false;
}

bool TakeTimer(QueueState& queue, win32::MSG* out, win32::HWND window, win32::UINT low, win32::UINT high,
               bool remove) {
    const win32::DWORD now = MessageTime();
    std::lock_guard<std::mutex> lock(queue.mutex);
    for (auto& entry : queue.timers) {
        TimerRecord& timer = entry.second;
        // Signed difference survives tick wraparound: nextDue 0xFFFFFFF0 and now 0x10 give 32, so
        // the timer is due.
        if (int32_t(now - timer.nextDue) < 0) continue;
        win32::HWND owner = win32::HandleFromIndex<win32::HWND>(entry.first.first);
        win32::MSG msg = MakeMessage(owner, win32::WM_TIMER, entry.first.second,
                                     reinterpret_cast<win32::LPARAM>(timer.proc));
        if (!Matches(msg, window, low, high)) continue;
        *out = msg;
        // The next deadline counts from now, not from the missed one. A late timer yields one
        // WM_TIMER, not a burst of catch-up messages.
        if (remove) timer.nextDue = now + timer.period;
        return true;
    }
    return false;
}

// How long the queue may sleep before a timer falls due (capped, so SDL gets pumped).
int MillisecondsToNextTimer(QueueState& queue, int cap) {
    const win32::DWORD now = MessageTime();
    std::lock_guard<std::mutex> lock(queue.mutex);
    int wait = cap;
    for (auto& entry : queue.timers) {
        const int32_t left = int32_t(entry.second.nextDue - now);
        // An overdue timer gives 0 and no timers give cap: with cap 10, a timer due in 3 gives 3,
        // and one 5 ms overdue gives 0.
        wait = std::min(wait, std::max(left, 0));
    }
    return wait;
}

}  // namespace

// Every message time and timer deadline in the queue uses this clock.
win32::DWORD MessageTime() { return win32::GetTickCount(); }

namespace detail {

// Notifying after the lock is released lets the woken waiter take the mutex at once.
void PostToQueue(const win32::MSG& msg) {
    {
        std::lock_guard<std::mutex> lock(Queue().mutex);
        Queue().messages.push_back(msg);
    }
    Queue().posted.notify_all();
}

// Used by TranslateMessage so the character message is taken next, ahead of older posts.
void PostToQueueFront(const win32::MSG& msg) {
    {
        std::lock_guard<std::mutex> lock(Queue().mutex);
        Queue().messages.push_front(msg);
    }
    Queue().posted.notify_all();
}

// Drops the window's queued messages and its timers. Paint messages need no removal because they
// are never queued, and the quit flag is left alone.
void ForgetWindowMessages(win32::HWND window) {
    std::lock_guard<std::mutex> lock(Queue().mutex);
    auto& messages = Queue().messages;
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [&](const win32::MSG& msg) { return msg.hwnd == window; }),
                   messages.end());
    auto& timers = Queue().timers;
    for (auto it = timers.begin(); it != timers.end();) {
        it = it->first.first == win32::IndexFromHandle(window) ? timers.erase(it) : std::next(it);
    }
}

}  // namespace detail
}  // namespace platform

namespace win32 {

using platform::Queue;
using platform::detail::CallProc;

// Order matters. SDL events are pumped and canvases painted only on the main thread once video has
// started. Handed message boxes come next; the call also marks that the main thread pumps. Posted
// messages then win over paint, and paint over timers.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    if (platform::detail::IsMainThread() && platform::detail::VideoStarted()) {
        platform::detail::PumpSdlEvents();
        platform::detail::PaintDirtyCanvases();
    }
    platform::detail::ShowHandedMessageBoxes();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    auto& queue = Queue();
    if (platform::TakePosted(queue, msg, window, filterMin, filterMax, remove)) return TRUE;
    if (platform::TakePaint(msg, window, filterMin, filterMax, remove)) return TRUE;
    if (platform::TakeTimer(queue, msg, window, filterMin, filterMax, remove)) return TRUE;
    return FALSE;
}

BOOL WaitMessage() {
    auto& queue = Queue();
    const int wait = platform::MillisecondsToNextTimer(queue, 10);
    if (platform::detail::IsMainThread() && platform::detail::VideoStarted()) {
        // SDL events wake this wait, but posts from other threads do not, so the 10 ms cap bounds
        // their delay. A minimum of 1 ms keeps the loop from spinning when a due timer is filtered
        // out.
        SDL_WaitEventTimeout(nullptr, std::max(wait, 1));
        return TRUE;
    }
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.posted.wait_for(lock, std::chrono::milliseconds(std::max(wait, 1)),
                          [&] { return !queue.messages.empty() || queue.quitPosted; });
    return TRUE;
}

// Loops peek and wait until a message arrives. It returns FALSE only for WM_QUIT and -1 for a null
// msg.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    while (!PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE)) WaitMessage();
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Only the listed keys and Ctrl+letter make characters here. TRUE is returned for any key-down,
// even when nothing is posted.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    const int key = int(msg->wParam);
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    int character = 0;
    switch (key) {
    case VK_BACK: character = ctrl ? 0x7F : 0x08; break;
    // Ctrl+Tab yields 0, so no character is posted.
    case VK_TAB: character = ctrl ? 0 : 0x09; break;
    case VK_RETURN: character = ctrl ? 0x0A : 0x0D; break;
    case VK_ESCAPE: character = 0x1B; break;
    default:
        // Control with a letter types the control character of that letter.
        if (ctrl && !alt && key >= 'A' && key <= 'Z') character = key - 'A' + 1;
        break;
    }
    if (character == 0) return TRUE;
    const UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Put at the front so the character follows its key-down directly, keeping the key's lParam,
    // time and point.
    platform::detail::PostToQueueFront({msg->hwnd, charMessage, WPARAM(character), msg->lParam, msg->time, msg->pt});
    return TRUE;
}

// Messages without a window, such as thread timers and thread posts, are not dispatched. A timer
// with a proc gets the message time as its fourth argument and bypasses the window procedure.
LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace {

void PostToOwnWindows(UINT message, WPARAM wParam, LPARAM lParam) {
    for (HWND target : platform::detail::WindowSystem::Get().Handles()) PostMessageA(target, message, wParam, lParam);
}

// The name a registered message id was given; empty for any other id.
std::string RegisteredName(UINT message) {
    std::lock_guard<std::mutex> lock(Queue().mutex);
    for (const auto& entry : Queue().registered) {
        // A linear reverse lookup under the queue mutex, so callers must not already hold that
        // mutex.
        if (entry.second == message) return entry.first;
    }
    return std::string();
}

// A registered message another process broadcast reaches our windows under our id for
// its name, when we registered it too.
void ReceiveFromOtherProcess(const std::string& name, uint64_t wParam, int64_t lParam) {
    UINT message = 0;
    {
        std::lock_guard<std::mutex> lock(Queue().mutex);
        const auto found = Queue().registered.find(name);
        if (found == Queue().registered.end()) return;
        message = found->second;
    }
    // Posted after the lock is released, because PostToQueue takes the same non-recursive mutex.
    // Names not registered here were already dropped above.
    PostToOwnWindows(message, WPARAM(wParam), LPARAM(lParam));
}

}  // namespace

// A null window posts a thread message, which DispatchMessageA skips. A non-null handle that is no
// longer a window returns FALSE.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == HWND_BROADCAST) {
        PostToOwnWindows(message, wParam, lParam);
        // Registered messages are known by name to every process: they go to the user's
        // other programs too, as the second copy of a program tells the first.
        if (message >= FIRST_REGISTERED_MESSAGE) {
            platform::detail::SendToOtherProcesses(RegisteredName(message), uint64_t(wParam), int64_t(lParam));
        }
        return TRUE;
    }
    if (window && !IsWindow(window)) return FALSE;
    platform::detail::PostToQueue(platform::MakeMessage(window, message, wParam, lParam));
    return TRUE;
}

// Synchronous: the procedure runs on the calling thread without the queue. A broadcast discards
// each result and returns 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == HWND_BROADCAST) {
        for (HWND target : platform::detail::WindowSystem::Get().Handles()) {
            CallProc(target, message, wParam, lParam);
        }
        return 0;
    }
    return CallProc(window, message, wParam, lParam);
}

// Repeated calls leave one pending quit carrying the latest exit code.
void PostQuitMessage(int exitCode) {
    {
        std::lock_guard<std::mutex> lock(Queue().mutex);
        Queue().quitPosted = true;
        Queue().quitCode = exitCode;
    }
    Queue().posted.notify_all();
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 becomes SC_CLOSE, then WM_CLOSE, each sent through the window's own procedure, so
        // that procedure can refuse the close before DefWindowProcA destroys the window.
        if (int(wParam) == VK_F4) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before matching.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SETCURSOR: {
        // The class cursor, when the class has one, over the client area.
        HCURSOR classCursor = nullptr;
        {
            auto& system = platform::detail::WindowSystem::Get();
            std::lock_guard<std::recursive_mutex> lock(system.mutex);
            if (auto* record = system.Find(window)) classCursor = record->classCursor;
        }
        // The hit-test code is the low word of lParam. 1 means the cursor was set; 0 leaves it to
        // others.
        if (LOWORD(uintptr_t(lParam)) != HTCLIENT || !classCursor) return 0;
        SetCursor(classCursor);
        return 1;
    }
    case WM_SETTEXT:
        platform::detail::StoreWindowText(window, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        return TRUE;
    case WM_GETTEXT: {
        const std::string text = platform::detail::WindowText(window);
        const int capacity = int(wParam);
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || capacity <= 0) return 0;
        // Copies at most capacity - 1 bytes plus a terminator and returns the count without it:
        // "Hello" with capacity 4 gives "Hel" and 3.
        const size_t count = std::min(text.size(), size_t(capacity - 1));
        std::copy(text.begin(), text.begin() + std::ptrdiff_t(count), buffer);
        buffer[count] = '\0';
        return LRESULT(count);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(platform::detail::WindowText(window).size());
    case WM_ERASEBKGND:
        return 1;
    case WM_QUERYOPEN:
    case WM_NCACTIVATE:
        return 1;
    default:
        return 0;
    }
}

// Ids run up from FIRST_REGISTERED_MESSAGE in registration order, and a repeated name returns its
// first id. A null or empty name, or an id past 0xFFFF, gives 0 and stores nothing. The listener
// is installed outside the lock.
UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) return 0;
    UINT id = 0;
    {
        std::lock_guard<std::mutex> lock(Queue().mutex);
        auto& registered = Queue().registered;
        auto found = registered.find(name);
        if (found != registered.end()) return found->second;
        id = FIRST_REGISTERED_MESSAGE + UINT(registered.size());
        if (id > 0xFFFF) return 0;
        registered[name] = id;
    }
    platform::detail::ListenToOtherProcesses(&ReceiveFromOtherProcess);
    return id;
}

// A zero or tiny elapse is raised to USER_TIMER_MINIMUM, and the first firing comes one period
// later. Reusing a (window, id) pair replaces that timer and restarts its deadline. A window timer
// with id 0 still returns 1.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (window && !IsWindow(window)) return 0;
    const UINT period = std::max(elapse, USER_TIMER_MINIMUM);
    const DWORD now = platform::MessageTime();
    std::lock_guard<std::mutex> lock(Queue().mutex);
    if (!window) id = Queue().nextThreadTimerId++;
    Queue().timers[{IndexFromHandle(window), id}] = {proc, period, now + period};
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    std::lock_guard<std::mutex> lock(Queue().mutex);
    // Thread timers must be killed with the id SetTimer returned for the null window.
    return Queue().timers.erase({IndexFromHandle(window), id}) ? TRUE : FALSE;
}

}  // namespace win32
