// Buttons, list boxes and static text as child controls: clicks and double clicks reach
// the parent as WM_COMMAND notifications, keys go to the control with the focus, a
// disabled window takes no input, and a close of a disabled window waits until it is
// enabled again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/sdl/StandardControls.h"
#include "tests/platform/ControlHostTest.h"
#include "tests/platform/WindowTestSupport.h"

using namespace win32;

namespace {

class ControlsTest : public ControlHostTest {
protected:

    HWND Make(const char* className, const char* text, DWORD style, int id, int x, int y, int width, int height) {
        return CreateWindowExA(WS_EX_CLIENTEDGE, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                               mHost, HandleFromIndex<HMENU>(uintptr_t(id)), nullptr, nullptr);
    }

    void Click(int x, int y, int clicks = 1) {
        PushButton(mHost, SDL_BUTTON_LEFT, true, clicks, x, y);
        PushButton(mHost, SDL_BUTTON_LEFT, false, clicks, x, y);
        Pump();
    }

    // The notifications the host received, as (control id, code).
    std::vector<std::pair<int, int>> Commands() const {
        std::vector<std::pair<int, int>> commands;
        for (const RecordedMessage& m : Received()) {
            if (m.window == mHost && m.message == WM_COMMAND) commands.emplace_back(LOWORD(m.wParam), HIWORD(m.wParam));
        }
        return commands;
    }

};

TEST_F(ControlsTest, ButtonClickTellsTheParentOnlyWhenReleasedOverIt) {
    HWND button = Make("BUTTON", "Ok", BS_DEFPUSHBUTTON, IDOK, 20, 20, 80, 24);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(GetDlgItem(mHost, IDOK), button);
    EXPECT_EQ(GetDlgCtrlID(button), IDOK);
    EXPECT_EQ(GetParent(button), mHost);
    Click(50, 30);
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDOK, BN_CLICKED}}));
    EXPECT_EQ(GetFocus(), button) << "a pressed button takes the focus";

    // Pressed, then let go outside: no click.
    Received().clear();
    PushButton(mHost, SDL_BUTTON_LEFT, true, 1, 50, 30);
    Pump();
    PushMotion(mHost, 300, 200);
    Pump();
    PushButton(mHost, SDL_BUTTON_LEFT, false, 1, 300, 200);
    Pump();
    EXPECT_TRUE(Commands().empty());

    // Space on the focused button clicks it.
    PushKey(mHost, SDLK_SPACE, SDL_SCANCODE_SPACE, 0, true);
    PushKey(mHost, SDLK_SPACE, SDL_SCANCODE_SPACE, 0, false);
    Pump();
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDOK, BN_CLICKED}}));

    // A disabled button, or a disabled window, takes no clicks.
    Received().clear();
    EnableWindow(button, FALSE);
    Click(50, 30);
    EnableWindow(button, TRUE);
    EnableWindow(mHost, FALSE);
    Click(50, 30);
    EnableWindow(mHost, TRUE);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ControlsTest, ListBoxSelectsScrollsAndReportsDoubleClicks) {
    HWND list = Make("LISTBOX", "", LBS_NOTIFY | WS_VSCROLL, 100, 10, 10, 200, 120);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 40; ++i) {
        const std::string line = "Marker " + std::to_string(i);
        const LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        EXPECT_EQ(index, i);
        SendMessageA(list, LB_SETITEMDATA, WPARAM(index), LPARAM(1000 + i));
    }
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 40);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    const int itemHeight = int(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(itemHeight, 0);

    // A double click on the third line selects it and tells the parent both changes.
    const int thirdY = 10 + 2 + 2 * itemHeight + itemHeight / 2;
    Click(60, thirdY);
    Click(60, thirdY, 2);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), 1002);
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{100, LBN_SELCHANGE}, {100, LBN_DBLCLK}}));
    char text[64] = {};
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 8);
    EXPECT_STREQ(text, "Marker 2");

    // Keys move the selection and keep it in view; the wheel scrolls three lines.
    EXPECT_EQ(GetFocus(), list);
    PushKey(mHost, SDLK_END, SDL_SCANCODE_END, 0, true);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 39);
    const LRESULT bottomTop = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    EXPECT_GT(bottomTop, 0);
    PushMotion(mHost, 60, 40);
    Pump();
    PushWheel(mHost, 1);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), bottomTop - 3);
    PushKey(mHost, SDLK_HOME, SDL_SCANCODE_HOME, 0, true);
    Pump();
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);

    // Out-of-range requests answer LB_ERR.
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 40, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 40, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 39);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ControlsTest, FocusFollowsActivationAndDestroyedChildrenGoWithTheirParent) {
    HWND first = Make("EDIT", "", WS_TABSTOP, 1, 10, 10, 100, 24);
    HWND second = Make("EDIT", "", WS_TABSTOP, 2, 10, 40, 100, 24);
    HWND label = Make("STATIC", "A label", SS_LEFT, 3, 10, 70, 100, 20);
    ASSERT_NE(label, nullptr);
    SetFocus(second);
    EXPECT_EQ(GetFocus(), second);
    PushText(mHost, "to second");
    Pump();
    char text[32] = {};
    GetWindowTextA(second, text, sizeof(text));
    EXPECT_STREQ(text, "to second");
    GetWindowTextA(first, text, sizeof(text));
    EXPECT_STREQ(text, "");
    GetWindowTextA(label, text, sizeof(text));
    EXPECT_STREQ(text, "A label");

    // Another window takes the activation; coming back gives the focus to the same control.
    HWND other = MakeRecordingWindow(100, 100);
    EXPECT_EQ(GetFocus(), other);
    SetActiveWindow(mHost);
    EXPECT_EQ(GetFocus(), second);
    DestroyWindow(other);

    DestroyWindow(mHost);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(IsWindow(label));
}

TEST_F(ControlsTest, CloseOfADisabledWindowArrivesOnceItIsEnabled) {
    EnableWindow(mHost, FALSE);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SdlIdOf(mHost);
    SDL_PushEvent(&event);
    Pump();
    auto sawClose = [&] {
        for (const RecordedMessage& m : Received()) {
            if (m.window == mHost && m.message == WM_SYSCOMMAND && m.wParam == SC_CLOSE) return true;
        }
        return false;
    };
    EXPECT_FALSE(sawClose()) << "not while disabled";
    EnableWindow(mHost, TRUE);
    Pump();
    EXPECT_TRUE(sawClose());
    EXPECT_FALSE(IsWindow(mHost)) << "the default procedure closed it";
}

}  // namespace
