// Template dialogs run modally over their owner: the controls of the template sized from
// dialog units, keys that reach the control with the focus and never the owner, Tab,
// Enter and Escape, EndDialog's result, a close of the owner while the dialog is up that
// ends the dialog and reaches the owner afterwards, and the end of the session (a
// termination signal) that ends the dialog as cancelled.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/DialogBox.h"
#include "platform/posix/SessionSignals.h"
#include "platform/sdl/ControlLook.h"
#include "tests/platform/WindowTestSupport.h"

using namespace win32;

namespace {

// A template with a caption, the "Tahoma" 8-point font and the controls given.
class TemplateBytes {
public:
    TemplateBytes(const char* caption, int width, int height, int controls, int points = 8) {
        Long(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
        Long(0);
        Word(uint16_t(controls));
        Place(10, 10, width, height);
        Word(0);
        Word(0);
        Text(caption);
        Word(uint16_t(points));
        Text("Tahoma");
    }
    void Control(uint16_t id, uint16_t atom, DWORD style, int x, int y, int width, int height, const char* text) {
        while (mBytes.size() % 4) mBytes.push_back(0);
        Long(WS_CHILD | WS_VISIBLE | style);
        Long(WS_EX_CLIENTEDGE);
        Place(x, y, width, height);
        Word(id);
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0);
    }
    const void* Data() const { return mBytes.data(); }

private:
    void Word(uint16_t value) {
        mBytes.push_back(uint8_t(value));
        mBytes.push_back(uint8_t(value >> 8));
    }
    void Long(uint32_t value) {
        Word(uint16_t(value));
        Word(uint16_t(value >> 16));
    }
    void Place(int x, int y, int width, int height) {
        for (int value : {x, y, width, height}) Word(uint16_t(value));
    }
    void Text(const char* text) {
        for (const char* at = text; *at; ++at) Word(uint8_t(*at));
        Word(0);
    }
    std::vector<uint8_t> mBytes;
};

TemplateBytes EntryTemplate() {
    TemplateBytes form("Entry", 200, 60, 3);
    form.Control(100, 0x81, 0, 5, 5, 190, 15, "start");
    form.Control(IDOK, 0x80, BS_DEFPUSHBUTTON, 30, 30, 60, 15, "Ok");
    form.Control(IDCANCEL, 0x80, 0, 100, 30, 60, 15, "Cancel");
    return form;
}

// Each step runs once the dialog's loop has taken the input of the step before.
std::vector<std::function<void(HWND dialog)>> gSteps;
size_t gNextStep = 0;
std::vector<std::pair<UINT, WPARAM>> gDialogSaw;
std::string gTextAtOk;

// Both dialogs run the steps the same way: a timer from the start, a step a tick.
INT_PTR RunSteps(HWND dialog, UINT message) {
    if (message == WM_INITDIALOG) {
        SetTimer(dialog, 1, 10, nullptr);
    } else if (gNextStep < gSteps.size()) {
        gSteps[gNextStep++](dialog);
    }
    return TRUE;
}

INT_PTR EntryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
    case WM_TIMER: return RunSteps(dialog, message);
    case WM_COMMAND: {
        gDialogSaw.emplace_back(message, wParam);
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        char text[64] = {};
        GetWindowTextA(GetDlgItem(dialog, 100), text, sizeof(text));
        gTextAtOk = text;
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 42 : 7);
        return TRUE;
    }
    default: return FALSE;
    }
}

// A dialog that neither Cancel nor its close box ends.
INT_PTR StubbornProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
    case WM_TIMER: return RunSteps(dialog, message);
    case WM_COMMAND:
        gDialogSaw.emplace_back(message, wParam);
        return TRUE;
    case WM_CLOSE: return TRUE;
    default: return FALSE;
    }
}

class DialogBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetInputState();
        mOwner = MakeRecordingWindow(400, 300);
        ASSERT_NE(mOwner, nullptr);
        gSteps.clear();
        gNextStep = 0;
        gDialogSaw.clear();
        gTextAtOk.clear();
        Received().clear();
    }
    void TearDown() override {
        platform::ResetInputState();
        if (IsWindow(mOwner)) DestroyWindow(mOwner);
    }

    int OwnerMessages(UINT low, UINT high) const {
        int count = 0;
        for (const RecordedMessage& m : Received()) {
            if (m.window == mOwner && m.message >= low && m.message <= high) ++count;
        }
        return count;
    }

    HWND mOwner = nullptr;
};

TEST_F(DialogBoxTest, TypedTextAndEnterReachTheDialogAndNeverItsOwner) {
    HWND seenDialog = nullptr;
    RECT editRect{};
    bool ownerEnabled = true;
    gSteps = {
        [&](HWND dialog) {
            seenDialog = dialog;
            ownerEnabled = IsWindowEnabled(mOwner) != FALSE;
            GetWindowRect(GetDlgItem(dialog, 100), &editRect);
            // The edit box has the focus with its text selected: typing replaces it.
            PushText(dialog, "0:05");
            PushText(mOwner, "lost");
            PushKey(mOwner, SDLK_a, SDL_SCANCODE_A, 0, true);
        },
        [&](HWND dialog) { PushKey(dialog, SDLK_RETURN, SDL_SCANCODE_RETURN, 0, true); },
    };
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, EntryTemplate().Data(), mOwner, &EntryProc, 0);
    EXPECT_EQ(result, 42) << "Enter pressed the default button";
    EXPECT_EQ(gTextAtOk, "0:05");
    EXPECT_FALSE(ownerEnabled) << "the owner takes no input while the dialog is up";
    EXPECT_TRUE(IsWindowEnabled(mOwner));
    EXPECT_FALSE(IsWindow(seenDialog)) << "the dialog is gone";
    EXPECT_EQ(OwnerMessages(WM_KEYDOWN, WM_SYSCHAR), 0) << "no key reached the owner";

    // Dialog units by the font: 190 across is 190 quarters of the mean letter width.
    const platform::detail::FontMeasure& measure = platform::detail::MeasureFont(nullptr);
    EXPECT_GT(measure.averageWidth, 0);
    EXPECT_GT(editRect.right - editRect.left, 100);
}

TEST_F(DialogBoxTest, EscapeAndTabAndTheCloseBox) {
    gSteps = {
        [](HWND dialog) {
            PushKey(dialog, SDLK_TAB, SDL_SCANCODE_TAB, 0, true);
        },
        [](HWND dialog) {
            // Tab moved the focus to "Ok"; Tab again to "Cancel", and Enter presses it.
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
            PushKey(dialog, SDLK_TAB, SDL_SCANCODE_TAB, 0, true);
        },
        [](HWND dialog) {
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
            PushKey(dialog, SDLK_RETURN, SDL_SCANCODE_RETURN, 0, true);
        },
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, EntryTemplate().Data(), mOwner, &EntryProc, 0), 7);

    gSteps = {[](HWND dialog) { PushKey(dialog, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, true); }};
    gNextStep = 0;
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, EntryTemplate().Data(), mOwner, &EntryProc, 0), 7);

    // The close box stands for Cancel when the procedure leaves WM_CLOSE alone.
    gSteps = {[](HWND dialog) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        event.window.windowID = SdlIdOf(dialog);
        SDL_PushEvent(&event);
    }};
    gNextStep = 0;
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, EntryTemplate().Data(), mOwner, &EntryProc, 0), 7);
}

TEST_F(DialogBoxTest, CloseOfTheOwnerEndsTheDialogAndReachesTheOwnerAfter) {
    gSteps = {[&](HWND) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        event.window.windowID = SdlIdOf(mOwner);
        SDL_PushEvent(&event);
    }};
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, EntryTemplate().Data(), mOwner, &EntryProc, 0), 7);
    EXPECT_EQ(OwnerMessages(WM_SYSCOMMAND, WM_SYSCOMMAND), 0) << "not while the dialog was up";
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_EQ(OwnerMessages(WM_SYSCOMMAND, WM_SYSCOMMAND), 1) << "the close came once the owner was enabled";
    EXPECT_FALSE(IsWindow(mOwner));
}

RECT gDialogRect{};
RECT gControlRect{};

// Notes where the dialog and its control were made, and ends at once.
INT_PTR MeasuringProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    GetWindowRect(dialog, &gDialogRect);
    GetWindowRect(GetDlgItem(dialog, 100), &gControlRect);
    EndDialog(dialog, 1);
    return TRUE;
}

// A dialog unit is a quarter of the template font's mean letter width across and an
// eighth of its height down, so the point size reaches every pixel size; a dialog is no
// larger than the largest display, while its controls keep their own sizes.
TEST_F(DialogBoxTest, TheFontsPointSizeSetsTheDialogUnitsUpToTheDisplaysSize) {
    SDL_DisplayMode display{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &display), 0);
    struct Case {
        int points, width, height;
    } cases[] = {{8, 200, 60}, {16, 200, 60}, {11, 150, 100}, {8, 8000, 8000}, {8, 32767, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.width << "x" << c.height);
        HFONT font = CreateFontA(-MulDiv(c.points, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                 "Tahoma");
        const platform::detail::FontMeasure& measure = platform::detail::MeasureFont(font);
        const int wantWidth = std::min(MulDiv(c.width, measure.averageWidth, 4), display.w);
        const int wantHeight = std::min(MulDiv(c.height, measure.height, 8), display.h);
        const int wantControlWidth = MulDiv(40, measure.averageWidth, 4);
        const int wantControlHeight = MulDiv(12, measure.height, 8);
        DeleteObject(font);

        TemplateBytes form("Measured", c.width, c.height, 1, c.points);
        form.Control(100, 0x82, 0, 0, 0, 40, 12, "text");
        gDialogRect = gControlRect = RECT{};
        ASSERT_EQ(DialogBoxIndirectParamA(nullptr, form.Data(), mOwner, &MeasuringProc, 0), 1);
        EXPECT_EQ(gDialogRect.right - gDialogRect.left, wantWidth);
        EXPECT_EQ(gDialogRect.bottom - gDialogRect.top, wantHeight);
        EXPECT_EQ(gControlRect.right - gControlRect.left, wantControlWidth);
        EXPECT_EQ(gControlRect.bottom - gControlRect.top, wantControlHeight);
    }
}

}  // namespace

namespace {

// A termination signal, then steps that end a dialog still running with 99 after a while.
std::vector<std::function<void(HWND dialog)>> SignalThenGiveUp() {
    std::vector<std::function<void(HWND dialog)>> steps = {[](HWND) { raise(SIGTERM); }};
    for (int tick = 0; tick < 30; ++tick) steps.push_back([](HWND) {});
    steps.push_back([](HWND dialog) { EndDialog(dialog, 99); });
    return steps;
}

TEST_F(DialogBoxTest, TheEndOfTheSessionEndsTheDialogAsCancelled) {
    platform::detail::CatchSessionEndSignals();
    struct Case {
        const char* what;
        DLGPROC proc;
        INT_PTR result;
    } cases[] = {
        {"the dialog's own Cancel", &EntryProc, 7},
        {"a dialog that ignores Cancel and its close box", &StubbornProc, IDCANCEL},
    };
    for (const Case& c : cases) {
        gSteps = SignalThenGiveUp();
        gNextStep = 0;
        gDialogSaw.clear();
        Received().clear();
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, EntryTemplate().Data(), mOwner, c.proc, 0), c.result) << c.what;
        const auto cancel = std::pair<UINT, WPARAM>(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        EXPECT_EQ(std::count(gDialogSaw.begin(), gDialogSaw.end(), cancel), 1) << c.what << ": Cancel was pressed once";
        EXPECT_EQ(OwnerMessages(WM_ENDSESSION, WM_ENDSESSION), 1) << c.what << ": the owner is told too";
        EXPECT_TRUE(IsWindowEnabled(mOwner)) << c.what;
    }
}

}  // namespace
