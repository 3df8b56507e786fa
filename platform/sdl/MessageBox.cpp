// MessageBox.cpp - SDL message boxes, or stderr and the default button when headless.
#include "platform/MessageBox.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/Window.h"
#include "platform/sdl/EventPump.h"
#include "platform/sdl/WindowSystem.h"

namespace platform {
namespace {

struct ButtonSet {
    std::vector<int> ids;
    std::vector<const char*> labels;
};

ButtonSet ButtonsFor(win32::UINT type) {
    using namespace win32;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, {"OK", "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}};
    case MB_YESNO: return {{IDYES, IDNO}, {"Yes", "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, {"Retry", "Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, {"Cancel", "Try Again", "Continue"}};
    default: return {{IDOK}, {"OK"}};
    }
}

// The answer when the box is closed without a button: Cancel, else No for Yes/No, else OK.
int EscapeResult(const ButtonSet& buttons, win32::UINT type) {
    for (int id : buttons.ids) {
        if (id == win32::IDCANCEL) return id;
    }
    if ((type & win32::MB_TYPEMASK) == win32::MB_YESNO) return win32::IDNO;
    return buttons.ids.front();
}

std::mutex gHandlerMutex;
MessageBoxHandler gHandler;

int LogAndDefault(const MessageBoxRequest& request) {
    std::fprintf(stderr, "[message box] %s: %s\n", request.caption.c_str(), request.text.c_str());
    std::fflush(stderr);
    return DefaultAnswer(request);
}

// A box of the caller's own labels: each button's id is its index.
ButtonSet LabelledButtons(const MessageBoxRequest& request) {
    ButtonSet buttons;
    for (size_t i = 0; i < request.buttons.size(); ++i) {
        buttons.ids.push_back(int(i));
        buttons.labels.push_back(request.buttons[i].c_str());
    }
    return buttons;
}

Uint32 SdlFlags(win32::UINT type) {
    switch (type & win32::MB_ICONMASK) {
    case win32::MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case win32::MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    case win32::MB_ICONINFORMATION:
    case win32::MB_ICONQUESTION: return SDL_MESSAGEBOX_INFORMATION;
    default: return 0;
    }
}

int ShowWithSdl(win32::HWND owner, const MessageBoxRequest& request) {
    const bool labelled = !request.buttons.empty();
    const ButtonSet buttons = labelled ? LabelledButtons(request) : ButtonsFor(request.type);
    const int defaultId = DefaultAnswer(request);
    const int escapeId = labelled ? defaultId : EscapeResult(buttons, request.type);
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.ids.size(); ++i) {
        Uint32 flags = 0;
        if (buttons.ids[i] == defaultId) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons.ids[i] == escapeId) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, buttons.ids[i], buttons.labels[i]});
    }
    SDL_MessageBoxData box{};
    box.flags = SdlFlags(request.type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // A box without an owner touches no window table (a crash helper shows one).
    box.window = owner != nullptr ? static_cast<SDL_Window*>(SdlWindowOf(owner)) : nullptr;
    box.title = request.caption.c_str();
    box.message = request.text.c_str();
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return LogAndDefault(request);
    return pressed < 0 ? escapeId : pressed;
}

// The rules for a box where it is shown: the test handler, else the screen when there is
// one and this is the main thread, else stderr.
int ShowHere(win32::HWND owner, const MessageBoxRequest& request) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(gHandlerMutex);
        handler = gHandler;
    }
    if (handler) return handler(request);
    if (!detail::IsMainThread() || detail::IsHeadless() || !detail::EnsureVideo()) return LogAndDefault(request);
    return ShowWithSdl(owner, request);
}

// --- Boxes handed from other threads to the main thread

// With a screen every box from another thread goes to the main thread, whose loop may
// not have started yet; without one (a test's handler answers) only while the main
// thread has pumped this recently. A box the main thread does not take within the
// pick-up limit (it stopped pumping, say to wait for the very thread that raised the
// box) is shown where it was raised.
constexpr auto PUMP_RECENT = std::chrono::milliseconds(500);
constexpr auto PICK_UP_LIMIT = std::chrono::seconds(10);

struct HandedBox {
    win32::HWND owner;
    const MessageBoxRequest* request;
    bool taken = false;
    bool answered = false;
    int answer = 0;
};

std::mutex gHandOverMutex;
std::condition_variable gHandOverChanged;
std::deque<HandedBox*> gHandedBoxes;
std::atomic<std::chrono::steady_clock::rep> gLastPump{0};
bool gShowingHanded = false;  // main thread only

bool MainThreadPumps() {
    const auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(gLastPump.load()));
    return last.time_since_epoch().count() != 0 && std::chrono::steady_clock::now() - last < PUMP_RECENT;
}

int HandToMainThread(win32::HWND owner, const MessageBoxRequest& request) {
    HandedBox box{owner, &request};
    std::unique_lock<std::mutex> lock(gHandOverMutex);
    gHandedBoxes.push_back(&box);
    if (!gHandOverChanged.wait_for(lock, PICK_UP_LIMIT, [&] { return box.taken; })) {
        gHandedBoxes.erase(std::find(gHandedBoxes.begin(), gHandedBoxes.end(), &box));
        lock.unlock();
        return ShowHere(owner, request);
    }
    gHandOverChanged.wait(lock, [&] { return box.answered; });
    return box.answer;
}

int Show(win32::HWND owner, const MessageBoxRequest& request) {
    if (!detail::IsMainThread() && (!detail::IsHeadless() || MainThreadPumps())) return HandToMainThread(owner, request);
    return ShowHere(owner, request);
}

}  // namespace

bool CanAskUser() { return detail::IsMainThread() && !detail::IsHeadless() && detail::EnsureVideo(); }

int DefaultMessageBoxResult(win32::UINT type) {
    const ButtonSet buttons = ButtonsFor(type);
    const size_t index = (type & win32::MB_DEFMASK) >> 8;
    return index < buttons.ids.size() ? buttons.ids[index] : buttons.ids.front();
}

int DefaultAnswer(const MessageBoxRequest& request) {
    if (request.buttons.empty()) return DefaultMessageBoxResult(request.type);
    const bool inRange = request.defaultButton >= 0 && size_t(request.defaultButton) < request.buttons.size();
    return inRange ? request.defaultButton : 0;
}

int ShowMessageBox(const MessageBoxRequest& request) { return Show(nullptr, request); }

namespace detail {

void ShowHandedMessageBoxes() {
    if (!IsMainThread()) return;
    gLastPump = std::chrono::steady_clock::now().time_since_epoch().count();
    // A box's own event loop may pump again: the boxes wait for the one shown to close.
    if (gShowingHanded) return;
    for (;;) {
        HandedBox* box = nullptr;
        {
            std::lock_guard<std::mutex> lock(gHandOverMutex);
            if (gHandedBoxes.empty()) return;
            box = gHandedBoxes.front();
            gHandedBoxes.pop_front();
            box->taken = true;
        }
        gHandOverChanged.notify_all();
        gShowingHanded = true;
        const int answer = ShowHere(box->owner, *box->request);
        gShowingHanded = false;
        // The loop goes on after the box: the next box from the same thread comes here too.
        gLastPump = std::chrono::steady_clock::now().time_since_epoch().count();
        {
            std::lock_guard<std::mutex> lock(gHandOverMutex);
            box->answer = answer;
            box->answered = true;
        }
        gHandOverChanged.notify_all();
    }
}

}  // namespace detail

void DetachFromDisplay() { detail::DetachFromDisplay(); }

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(gHandlerMutex);
    MessageBoxHandler previous = gHandler;
    gHandler = std::move(handler);
    return previous;
}

}  // namespace platform

namespace win32 {

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    platform::MessageBoxRequest request;
    request.text = platform::detail::Latin1ToUtf8(text ? text : "");
    request.caption = platform::detail::Latin1ToUtf8(caption ? caption : "Error");
    request.type = type;
    return platform::Show(owner, request);
}

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
    auto toUtf8 = [](const WCHAR* wide, const char* fallback) {
        if (!wide) return std::string(fallback);
        std::u16string units;
        for (; *wide; ++wide) units += char16_t(*wide & 0xFFFF);
        return platform::detail::Utf16ToUtf8(units);
    };
    platform::MessageBoxRequest request;
    request.text = toUtf8(text, "");
    request.caption = toUtf8(caption, "Error");
    request.type = type;
    return platform::Show(owner, request);
}

}  // namespace win32
