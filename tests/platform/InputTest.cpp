// Keyboard and mouse events from SDL arrive as the Windows messages a game expects.
#include <gtest/gtest.h>

#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/Library.h"
#include "platform/Time.h"
#include "tests/platform/WindowTestSupport.h"

using namespace win32;

namespace {

// Each test gets a fresh input state and a recording window, with whatever making the window
// queued or recorded thrown away, so every DrainQueue and Received() in a test holds only what
// that test pushed.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Key state left over from an earlier test would change the messages; a held Alt, for
        // instance, turns WM_KEYDOWN into WM_SYSKEYDOWN in the cases below.
        platform::ResetInputState();
        mWindow = MakeRecordingWindow();
        ASSERT_NE(mWindow, nullptr);
        DrainQueue();
        Received().clear();
    }
    void TearDown() override {
        // Resetting again on teardown keeps keys pushed down here from reaching the next test.
        platform::ResetInputState();
        if (IsWindow(mWindow)) DestroyWindow(mWindow);
    }
    HWND mWindow = nullptr;
};

// One key press: the SDL key, scancode and modifier mask to push, and the Windows message and
// virtual-key code expected for it.
struct KeyCase {
    const char* what;
    SDL_Keycode key;
    SDL_Scancode scancode;
    Uint16 mod;
    UINT wantMessage;
    int wantKey;
};

TEST_F(InputTest, KeysBecomeVirtualKeyMessages) {
    const KeyCase cases[] = {
        {"letter", SDLK_q, SDL_SCANCODE_Q, 0, WM_KEYDOWN, 'Q'},
        {"digit", SDLK_7, SDL_SCANCODE_7, 0, WM_KEYDOWN, '7'},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, WM_KEYDOWN, VK_F1},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, 0, WM_KEYDOWN, VK_F12},
        {"left arrow", SDLK_LEFT, SDL_SCANCODE_LEFT, 0, WM_KEYDOWN, VK_LEFT},
        {"down arrow", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, WM_KEYDOWN, VK_DOWN},
        {"right shift folds", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, WM_KEYDOWN, VK_SHIFT},
        {"left control folds", SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL, WM_KEYDOWN, VK_CONTROL},
        {"alt is a system key", SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, WM_SYSKEYDOWN, VK_MENU},
        {"F10 is a system key", SDLK_F10, SDL_SCANCODE_F10, 0, WM_SYSKEYDOWN, VK_F10},
        {"Alt+F4", SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, WM_SYSKEYDOWN, VK_F4},
        {"Ctrl+Alt is not a system key", SDLK_x, SDL_SCANCODE_X, KMOD_LCTRL | KMOD_LALT, WM_KEYDOWN, 'X'},
        {"punctuation by position", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, WM_KEYDOWN, VK_OEM_1},
        {"keypad digit", SDLK_KP_5, SDL_SCANCODE_KP_5, 0, WM_KEYDOWN, VK_NUMPAD0 + 5},
    };
    // Only the first and last drained messages are checked, so anything queued between press and
    // release is allowed, hence ASSERT_GE rather than an exact count.
    for (const KeyCase& c : cases) {
        // Resetting per row makes each case independent of the modifiers the row before it pushed.
        platform::ResetInputState();
        PushKey(mWindow, c.key, c.scancode, c.mod, true);
        PushKey(mWindow, c.key, c.scancode, c.mod, false);
        std::vector<MSG> messages = DrainQueue();
        ASSERT_GE(messages.size(), 2u) << c.what;
        EXPECT_EQ(messages[0].hwnd, mWindow) << c.what;
        EXPECT_EQ(messages[0].message, c.wantMessage) << c.what;
        EXPECT_EQ(int(messages[0].wParam), c.wantKey) << c.what;
        // The release must match the press: a system-key press (Alt, F10, Alt+F4) is released as
        // WM_SYSKEYUP, any other as WM_KEYUP.
        const UINT wantUp = c.wantMessage == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP;
        EXPECT_EQ(messages.back().message, wantUp) << c.what;
        // Bit 31 of a key message's lParam is the transition state, set on a release.
        EXPECT_TRUE(uint32_t(messages.back().lParam) & 0x80000000u) << c.what << ": release bit";
    }
}

TEST_F(InputTest, ModifierStateAndRepeat) {
    PushKey(mWindow, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, true);
    DrainQueue();
    // A negative GetKeyState means the high bit is set and the key is down; the generic VK_SHIFT
    // reports down for the left key, while the asynchronous state tells left from right.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_LSHIFT), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RSHIFT), 0);

    PushKey(mWindow, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, true);
    // The extra true marks an auto-repeat. Both presses must come as WM_KEYDOWN, and exactly two
    // messages are expected, differing only in bit 30.
    PushKey(mWindow, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, true, true);
    std::vector<MSG> messages = DrainQueue();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_KEYDOWN);
    EXPECT_EQ(messages[1].message, WM_KEYDOWN);
    // Bit 30 of lParam is the previous key state: clear on a first press, set on a repeat because
    // the key was already down.
    EXPECT_FALSE(uint32_t(messages[0].lParam) & (1u << 30)) << "first press";
    EXPECT_TRUE(uint32_t(messages[1].lParam) & (1u << 30)) << "repeat keeps the previous-state bit";

    // Releasing with an empty modifier mask must clear Shift; 0x8000 is the down bit of
    // GetKeyState.
    PushKey(mWindow, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0, false);
    DrainQueue();
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

// One typed character: the key, an optional modifier key pressed first (0 for none) with its mask,
// and the code expected in the last WM_CHAR.
struct CharCase {
    const char* what;
    SDL_Keycode key;
    SDL_Scancode scancode;
    SDL_Keycode modifierKey;
    Uint16 mod;
    int wantChar;
};

TEST_F(InputTest, TranslateMessageTypesControlCharacters) {
    const CharCase cases[] = {
        {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 0, 8},
        {"tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, 0, 9},
        {"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 0, 13},
        {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 0, 27},
        {"Ctrl+C", SDLK_c, SDL_SCANCODE_C, SDLK_LCTRL, KMOD_LCTRL, 3},
        {"Ctrl+A", SDLK_a, SDL_SCANCODE_A, SDLK_LCTRL, KMOD_LCTRL, 1},
        {"Ctrl+Z", SDLK_z, SDL_SCANCODE_Z, SDLK_LCTRL, KMOD_LCTRL, 26},
    };
    for (const CharCase& c : cases) {
        platform::ResetInputState();
        // The modifier is always pushed with the left-Control scancode; every case with a modifier
        // uses SDLK_LCTRL, so key and scancode agree. Control with a letter gives the letter's
        // place in the alphabet: A is 1, C is 3, Z is 26.
        if (c.modifierKey) PushKey(mWindow, c.modifierKey, SDL_SCANCODE_LCTRL, c.mod, true);
        PushKey(mWindow, c.key, c.scancode, c.mod, true);
        std::vector<MSG> messages = DrainQueue();
        ASSERT_FALSE(messages.empty()) << c.what;
        EXPECT_EQ(messages.back().message, WM_CHAR) << c.what;
        EXPECT_EQ(int(messages.back().wParam), c.wantChar) << c.what;
        // The WM_CHAR must come straight after the WM_KEYDOWN it was made from, so the
        // second-to-last message is checked.
        EXPECT_EQ(messages[messages.size() - 2].message, WM_KEYDOWN) << c.what << ": char follows its key";
    }
}

TEST_F(InputTest, TextBecomesWindows1252Bytes) {
    PushText(mWindow, "a\xC3\xA9\xE2\x82\xAC\xE4\xB8\x80");  // a, e-acute, euro sign, a CJK character
    std::vector<MSG> messages = DrainQueue();
    // Four characters go in and three WM_CHAR messages come out, one for each character that has a
    // single Windows-1252 byte.
    ASSERT_EQ(messages.size(), 3u) << "the character without a byte is dropped";
    EXPECT_EQ(messages[0].wParam, WPARAM('a'));
    EXPECT_EQ(messages[1].wParam, WPARAM(0xE9));
    EXPECT_EQ(messages[2].wParam, WPARAM(0x80));
    for (const MSG& msg : messages) EXPECT_EQ(msg.message, WM_CHAR);
}

// The SDL click count picks the message: an odd count gives a plain button-down and an even count
// a double click, so a third click is plain again and a fourth is double; the other buttons follow
// the same rule with their own messages and MK_ flags.
TEST_F(InputTest, ClicksAlternateBetweenDownAndDoubleClick) {
    struct Case {
        Uint8 button;
        int clicks;
        UINT want;
        WPARAM wantFlags;
    } cases[] = {
        {SDL_BUTTON_LEFT, 1, WM_LBUTTONDOWN, MK_LBUTTON},
        {SDL_BUTTON_LEFT, 2, WM_LBUTTONDBLCLK, MK_LBUTTON},
        {SDL_BUTTON_LEFT, 3, WM_LBUTTONDOWN, MK_LBUTTON},
        {SDL_BUTTON_LEFT, 4, WM_LBUTTONDBLCLK, MK_LBUTTON},
        {SDL_BUTTON_RIGHT, 2, WM_RBUTTONDBLCLK, MK_RBUTTON},
        {SDL_BUTTON_MIDDLE, 1, WM_MBUTTONDOWN, MK_MBUTTON},
    };
    for (const Case& c : cases) {
        // Press and release use the same position, and the press's lParam must carry it back as x
        // 30, y 40.
        PushButton(mWindow, c.button, true, c.clicks, 30, 40);
        PushButton(mWindow, c.button, false, c.clicks, 30, 40);
        std::vector<MSG> messages = DrainQueue();
        ASSERT_EQ(messages.size(), 2u) << c.clicks;
        EXPECT_EQ(messages[0].message, c.want) << c.clicks;
        EXPECT_EQ(messages[0].wParam, c.wantFlags) << c.clicks;
        EXPECT_EQ(GET_X_LPARAM(messages[0].lParam), 30);
        EXPECT_EQ(GET_Y_LPARAM(messages[0].lParam), 40);
        // A button-up's wParam lists the buttons still held, so releasing the only held button
        // leaves 0.
        EXPECT_EQ(messages[1].wParam, WPARAM(0)) << "the released button is no longer held";
    }
}

TEST_F(InputTest, ClassWithoutDoubleClicksGetsPlainPresses) {
    // This window's class has no double clicks (as the test's name says), so a click count of 2
    // must still give WM_LBUTTONDOWN; only a press is pushed, hence exactly one message.
    HWND plain = MakeRecordingWindow(100, 100, 0);
    DrainQueue();
    PushButton(plain, SDL_BUTTON_LEFT, true, 2, 5, 5);
    std::vector<MSG> messages = DrainQueue();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_LBUTTONDOWN);
    DestroyWindow(plain);
}

TEST_F(InputTest, WheelStepsAreMultiplesOf120) {
    PushWheel(mWindow, 1);
    PushWheel(mWindow, -2);
    std::vector<MSG> messages = DrainQueue();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_MOUSEWHEEL);
    // Each SDL wheel step becomes 120 in the high word of wParam, keeping its sign: 1 gives 120,
    // -2 gives -240.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(messages[0].wParam), 120);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(messages[1].wParam), -240);
}

TEST_F(InputTest, CapturedMouseReportsSignedPositionsOutsideTheWindow) {
    PushButton(mWindow, SDL_BUTTON_LEFT, true, 1, 10, 10);
    DrainQueue();
    // SetCapture returns the window that held capture before, none here.
    EXPECT_EQ(SetCapture(mWindow), nullptr);
    EXPECT_EQ(GetCapture(), mWindow);
    PushMotion(mWindow, -5, 300);
    std::vector<MSG> messages = DrainQueue();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_MOUSEMOVE);
    // The left button still shows as held because no release was pushed.
    EXPECT_EQ(messages[0].wParam, MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(messages[0].lParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(messages[0].lParam), 300);

    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    RECT rect{};
    GetWindowRect(mWindow, &rect);
    // The cursor's screen position is the window rectangle's top-left corner plus the motion's
    // offset, here left - 5 and top + 300.
    EXPECT_EQ(cursor.x, rect.left - 5);
    EXPECT_EQ(cursor.y, rect.top + 300);

    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    bool captureChanged = false;
    // ReleaseCapture must tell the window it lost capture through WM_CAPTURECHANGED.
    for (const RecordedMessage& m : Received()) captureChanged |= m.message == WM_CAPTURECHANGED;
    EXPECT_TRUE(captureChanged);
}

TEST_F(InputTest, MouseMessagesAskForTheCursorUnlessCaptured) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CALLBACK_RecordingProc;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    windowClass.lpszClassName = "CursorClass";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "CursorClass", "C", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    // Clearing the cursor first means only WM_SETCURSOR handling can have set the I-beam checked
    // below.
    SetCursor(nullptr);
    Received().clear();
    PushMotion(window, 3, 4);
    DrainQueue();
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received().front().message, WM_SETCURSOR);
    // WM_SETCURSOR's lParam holds the hit-test code in its low word and the mouse message that
    // caused it in its high word.
    EXPECT_EQ(LOWORD(uintptr_t(Received().front().lParam)), HTCLIENT);
    EXPECT_EQ(HIWORD(uintptr_t(Received().front().lParam)), WM_MOUSEMOVE);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_IBEAM)) << "the default procedure sets the class cursor";

    // With capture set, motion goes to the captured window without any WM_SETCURSOR, as the loop
    // below checks.
    SetCapture(window);
    Received().clear();
    PushMotion(window, 5, 6);
    DrainQueue();
    for (const RecordedMessage& m : Received()) EXPECT_NE(m.message, WM_SETCURSOR);
    ReleaseCapture();
    DestroyWindow(window);
}

TEST_F(InputTest, LastInputTimeIsFoundThroughTheLoadedLibrary) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    ASSERT_NE(user32, nullptr);
    // GetLastInputInfo is reached by name through the user32 module handle rather than called
    // directly.
    auto lastInput = reinterpret_cast<BOOL (*)(LASTINPUTINFO*)>(GetProcAddress(user32, "GetLastInputInfo"));
    ASSERT_NE(lastInput, nullptr);
    // A fixed tick source gives the key press a known time of 123456. It is cleared again before
    // the query, so the answer must be the stored time of the press, not a fresh reading.
    SetTickSource([] { return DWORD(123456); });
    PushKey(mWindow, SDLK_q, SDL_SCANCODE_Q, 0, true);
    DrainQueue();
    SetTickSource(nullptr);
    LASTINPUTINFO info{sizeof(LASTINPUTINFO), 0};
    ASSERT_TRUE(lastInput(&info));
    EXPECT_EQ(info.dwTime, DWORD(123456));
}

TEST_F(InputTest, AltF4ClosesTheWindowThroughTheDefaultProcedure) {
    PushKey(mWindow, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, true);
    PushKey(mWindow, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, true);
    MSG msg{};
    // Translating and dispatching hands the Alt+F4 system key to the default procedure, which must
    // send WM_CLOSE and, by its default handling, destroy the window; both messages are looked for
    // among the recorded ones.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_FALSE(IsWindow(mWindow));
    std::vector<UINT> seen;
    for (const RecordedMessage& m : Received()) seen.push_back(m.message);
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_CLOSE), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_DESTROY), seen.end());
}

}  // namespace
