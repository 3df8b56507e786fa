// The "EDIT" control driven through SDL input as a user drives it: typed text, Backspace,
// a selection made with Shift and the mouse, the clipboard and the length limit read back
// through GetWindowTextA; a read-only multi-line field that scrolls a long text with the
// wheel, the scroll bar and the keys, its picture read back pixel by pixel; wrapping, the
// limit, EM_SETSEL and double clicks at their edges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Controls.h"
#include "platform/GlobalMemory.h"
#include "platform/sdl/ControlLook.h"
#include "platform/sdl/StandardControls.h"
#include "tests/platform/ControlHostTest.h"
#include "tests/platform/WindowTestSupport.h"

using namespace win32;

namespace {

constexpr int EDIT_ID = 7;
constexpr int EDIT_X = 10;
constexpr int EDIT_Y = 10;

class EditControlTest : public ControlHostTest {
protected:
    HWND MakeEdit(DWORD style, int width, int height) {
        HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | style, EDIT_X, EDIT_Y, width,
                                    height, mHost, HandleFromIndex<HMENU>(EDIT_ID), nullptr, nullptr);
        SetFocus(edit);
        Pump();
        return edit;
    }

    // A key pressed and let go, with modifier keys held around it.
    void Key(SDL_Keycode key, SDL_Scancode scancode, std::vector<SDL_Keycode> held = {}) {
        Uint16 mod = 0;
        for (SDL_Keycode modifier : held) {
            mod |= modifier == SDLK_LSHIFT ? KMOD_LSHIFT : KMOD_LCTRL;
            PushKey(mHost, modifier, SDL_GetScancodeFromKey(modifier), mod, true);
            Pump();
        }
        PushKey(mHost, key, scancode, mod, true);
        Pump();
        PushKey(mHost, key, scancode, mod, false);
        Pump();
        for (SDL_Keycode modifier : held) {
            PushKey(mHost, modifier, SDL_GetScancodeFromKey(modifier), 0, false);
            Pump();
        }
    }

    void Type(const char* text) {
        PushText(mHost, text);
        Pump();
    }

    static std::string Text(HWND window) {
        char buffer[4096];
        GetWindowTextA(window, buffer, sizeof(buffer));
        return buffer;
    }

    // The whole text, however long.
    static std::string LongText(HWND window) {
        std::string text(size_t(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
        text.resize(size_t(SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
        return text;
    }

    static std::pair<DWORD, DWORD> Selection(HWND edit) {
        DWORD start = 0, end = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }

    static void PutOnClipboard(const std::string& text) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    }

    static std::string ClipboardText() {
        std::string text;
        if (!OpenClipboard(nullptr)) return text;
        if (const auto* bytes = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)))) text = bytes;
        CloseClipboard();
        return text;
    }

    int ChangeNotices() const {
        int count = 0;
        for (const RecordedMessage& m : Received()) {
            if (m.window == mHost && m.message == WM_COMMAND && m.wParam == MAKEWPARAM(EDIT_ID, EN_CHANGE)) ++count;
        }
        return count;
    }

    uint32_t Pixel(int x, int y) const {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        if (!platform::detail::CanvasOf(mHost, &pixels, &width, &height) || x >= width || y >= height) return 0xFF000000;
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }

    static uint32_t Rgb(COLORREF color) { return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF); }

};

TEST_F(EditControlTest, TypingBackspaceSelectionAndPasteReadBack) {
    HWND edit = MakeEdit(WS_TABSTOP | ES_AUTOHSCROLL, 200, 24);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(GetFocus(), edit);

    Type("hello world");
    EXPECT_EQ(Text(edit), "hello world");
    Key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(Text(edit), "hello worl");
    EXPECT_EQ(ChangeNotices(), 12) << "one EN_CHANGE for each change";

    // Shift+Home selects back to the start; typing replaces the selection.
    Key(SDLK_HOME, SDL_SCANCODE_HOME, {SDLK_LSHIFT});
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD(0), DWORD(10)));
    Type("X");
    EXPECT_EQ(Text(edit), "X");

    PutOnClipboard("pasted text\r\nsecond line");
    Key(SDLK_v, SDL_SCANCODE_V, {SDLK_LCTRL});
    EXPECT_EQ(Text(edit), "Xpasted text") << "a single-line field takes the first line";

    // Three characters selected leftwards and deleted; Left ends a selection at its start.
    for (int i = 0; i < 3; ++i) Key(SDLK_LEFT, SDL_SCANCODE_LEFT, {SDLK_LSHIFT});
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD(9), DWORD(12)));
    Key(SDLK_DELETE, SDL_SCANCODE_DELETE);
    EXPECT_EQ(Text(edit), "Xpasted t");
    Key(SDLK_HOME, SDL_SCANCODE_HOME);
    Key(SDLK_DELETE, SDL_SCANCODE_DELETE);
    EXPECT_EQ(Text(edit), "pasted t");

    // Control+A, Control+C and Control+X.
    Key(SDLK_a, SDL_SCANCODE_A, {SDLK_LCTRL});
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD(0), DWORD(8)));
    Key(SDLK_c, SDL_SCANCODE_C, {SDLK_LCTRL});
    EXPECT_EQ(ClipboardText(), "pasted t");
    Key(SDLK_x, SDL_SCANCODE_X, {SDLK_LCTRL});
    EXPECT_EQ(Text(edit), "");
    Key(SDLK_v, SDL_SCANCODE_V, {SDLK_LCTRL});
    Key(SDLK_v, SDL_SCANCODE_V, {SDLK_LCTRL});
    EXPECT_EQ(Text(edit), "pasted tpasted t");

    // A press at the left edge and a drag past the right one select the whole text.
    PushButton(mHost, SDL_BUTTON_LEFT, true, 1, EDIT_X + 3, EDIT_Y + 12);
    Pump();
    PushMotion(mHost, EDIT_X + 199, EDIT_Y + 12);
    Pump();
    PushButton(mHost, SDL_BUTTON_LEFT, false, 1, EDIT_X + 199, EDIT_Y + 12);
    Pump();
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD(0), DWORD(16)));
    EXPECT_EQ(GetCapture(), nullptr) << "the drag let the mouse go";

    // SetWindowTextA replaces the text; EM_SETSEL and EM_REPLACESEL work on it.
    SetWindowTextA(edit, "0:30");
    EXPECT_EQ(Text(edit), "0:30");
    SendMessageA(edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD(0), DWORD(4)));
    SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("1:15"));
    EXPECT_EQ(Text(edit), "1:15");
    DestroyWindow(edit);
}

TEST_F(EditControlTest, LimitAndReadOnlyHoldBackTyping) {
    HWND edit = MakeEdit(ES_AUTOHSCROLL, 200, 24);
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    Type("abcdefgh");
    EXPECT_EQ(Text(edit), "abcde") << "typing stops at the limit";
    SetWindowTextA(edit, "longer than five");
    EXPECT_EQ(Text(edit), "longer than five") << "the limit holds back the user only";

    SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
    Type("zz");
    Key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    Key(SDLK_x, SDL_SCANCODE_X, {SDLK_LCTRL});
    EXPECT_EQ(Text(edit), "longer than five");
    Key(SDLK_a, SDL_SCANCODE_A, {SDLK_LCTRL});
    Key(SDLK_c, SDL_SCANCODE_C, {SDLK_LCTRL});
    EXPECT_EQ(ClipboardText(), "longer than five") << "a read-only field still copies";
    DestroyWindow(edit);
}

TEST_F(EditControlTest, ReadOnlyMultiLineScrollsWithWheelBarAndKeys) {
    constexpr int WIDTH = 300;
    constexpr int HEIGHT = 168;
    HWND edit = MakeEdit(ES_MULTILINE | ES_READONLY | WS_VSCROLL, WIDTH, HEIGHT);
    std::string text;
    for (int line = 1; line <= 200; ++line) {
        if (line > 1) text += "\r\n";
        text += "Report line " + std::to_string(line);
    }
    SetWindowTextA(edit, text.c_str());
    Pump();
    EXPECT_EQ(Text(edit), text);
    ASSERT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 200);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    const int lineHeight = platform::detail::MeasureFont(nullptr).height;
    const int rows = (HEIGHT - 4 - 1) / lineHeight;
    const int lastFirst = 200 - rows;

    // The scroll bar runs down the right side inside the sunken edge: arrows at both
    // ends, the thumb at the top of the track.
    const int barX = EDIT_X + WIDTH - 2 - 8;
    const int trackTop = EDIT_Y + 2 + 16;
    const int trackBottom = EDIT_Y + HEIGHT - 2 - 16;
    const uint32_t face = Rgb(platform::detail::SystemColor(COLOR_BTNFACE));
    const uint32_t track = 0xF5F4EE;
    EXPECT_EQ(Pixel(EDIT_X, EDIT_Y), Rgb(platform::detail::SystemColor(COLOR_BTNSHADOW))) << "sunken edge";
    EXPECT_EQ(Pixel(barX, trackTop + 4), face) << "thumb at the top";
    EXPECT_EQ(Pixel(barX, trackBottom - 2), track) << "track below the thumb";

    // Three lines a wheel notch, over the field.
    PushMotion(mHost, EDIT_X + 50, EDIT_Y + 50);
    Pump();
    PushWheel(mHost, -1);
    Pump();
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    PushWheel(mHost, -2);
    Pump();
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 9);
    PushWheel(mHost, 5);
    Pump();
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "stops at the top";

    // The scroll bar: the lower arrow a line, the track below the thumb a page, the thumb
    // dragged to the bottom of the track the end.
    PushButton(mHost, SDL_BUTTON_LEFT, true, 1, barX, EDIT_Y + HEIGHT - 2 - 8);
    PushButton(mHost, SDL_BUTTON_LEFT, false, 1, barX, EDIT_Y + HEIGHT - 2 - 8);
    Pump();
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    PushButton(mHost, SDL_BUTTON_LEFT, true, 1, barX, trackBottom - 2);
    PushButton(mHost, SDL_BUTTON_LEFT, false, 1, barX, trackBottom - 2);
    Pump();
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1 + rows);
    int thumbTop = trackTop;
    while (thumbTop < trackBottom && Pixel(barX, thumbTop + 2) != face) ++thumbTop;
    ASSERT_LT(thumbTop, trackBottom) << "the thumb shows in the track";
    PushButton(mHost, SDL_BUTTON_LEFT, true, 1, barX, thumbTop + 3);
    Pump();
    PushMotion(mHost, barX, EDIT_Y + HEIGHT + 40);
    Pump();
    PushButton(mHost, SDL_BUTTON_LEFT, false, 1, barX, EDIT_Y + HEIGHT + 40);
    Pump();
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), lastFirst);
    EXPECT_EQ(Pixel(barX, trackBottom - 4), face) << "thumb at the bottom";
    EXPECT_EQ(Pixel(barX, trackTop + 2), track) << "track above the thumb";

    // Keys move the caret and scroll to it; typing changes nothing.
    Key(SDLK_HOME, SDL_SCANCODE_HOME, {SDLK_LCTRL});
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    Key(SDLK_DOWN, SDL_SCANCODE_DOWN);
    Key(SDLK_DOWN, SDL_SCANCODE_DOWN, {SDLK_LSHIFT});
    const std::string secondLine = "Report line 2\r\n";
    const DWORD secondStart = DWORD(std::string("Report line 1\r\n").size());
    EXPECT_EQ(Selection(edit), std::make_pair(secondStart, DWORD(secondStart + secondLine.size())));
    Key(SDLK_END, SDL_SCANCODE_END, {SDLK_LCTRL});
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), lastFirst);
    Type("typed");
    EXPECT_EQ(Text(edit), text);
    DestroyWindow(edit);
}

TEST_F(EditControlTest, LongLinesWrapInAMultiLineField) {
    HWND edit = MakeEdit(ES_MULTILINE, 120, 100);
    SetWindowTextA(edit, "one two three four five six seven eight nine ten eleven twelve");
    const LRESULT lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 1) << "a line wider than the field breaks";
    // Every break falls after a blank, so each line after the first starts a word.
    for (LRESULT line = 1; line < lines; ++line) {
        const LRESULT start = SendMessageA(edit, EM_LINEINDEX, WPARAM(line), 0);
        ASSERT_GT(start, 0);
        EXPECT_EQ(Text(edit)[size_t(start) - 1], ' ') << "line " << line;
    }
    SendMessageA(edit, EM_SETSEL, 0, -1);
    Type("a");
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    Type("b");
    EXPECT_EQ(Text(edit), "a\r\nb") << "Enter starts a new line in a multi-line field";
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
    Key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    Key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(Text(edit), "a") << "a line break goes with one Backspace";
    DestroyWindow(edit);
}

// Without the focus the selection is hidden, and every line still draws its own text:
// the empty lines under a written one stay empty.
TEST_F(EditControlTest, AnUnfocusedFieldDrawsEachLineItsOwnText) {
    HWND edit = MakeEdit(ES_MULTILINE | ES_READONLY, 200, 120);
    SetWindowTextA(edit, "WWWW\r\n\r\n\r\n\r\n\r\n\r\n");
    SetFocus(mHost);
    Pump();
    const uint32_t ink = Rgb(platform::detail::SystemColor(COLOR_WINDOWTEXT));
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(platform::detail::CanvasOf(mHost, &pixels, &width, &height));
    ASSERT_GE(height, EDIT_Y + 118);
    int inkAtTop = 0;
    int inkBelow = 0;
    for (int y = EDIT_Y + 2; y < EDIT_Y + 118; ++y) {
        for (int x = EDIT_X + 2; x < EDIT_X + 100; ++x) {
            (y < EDIT_Y + 30 ? inkAtTop : inkBelow) += pixels[size_t(y) * size_t(width) + size_t(x)] == ink;
        }
    }
    EXPECT_GT(inkAtTop, 0) << "the first line is drawn";
    EXPECT_EQ(inkBelow, 0) << "a later line drew the text before it";
    DestroyWindow(edit);
}

// A line breaks only where its text would run past the field: text exactly as wide as the
// field stays on one line, one pixel less breaks it, also on a line that a wrap began.
TEST_F(EditControlTest, WrapBreaksOnlyPastTheFieldWidth) {
    const platform::detail::FontMeasure& measure = platform::detail::MeasureFont(nullptr);
    auto widthOf = [&](const char* text) { return platform::detail::TextWidth(measure, text, std::strlen(text)); };
    struct Case {
        const char* text;
        const char* fits;  // the text as wide as the field, give or take `spare`
        int spare;
        std::vector<LRESULT> wantStarts;
    } const cases[] = {
        {"one two", "one two", 0, {0}},
        {"one two", "one two", -1, {0, 4}},
        {"ab wxyz", "wxyz", 0, {0, 3}},        // the wrapped line fills the field exactly
        {"ab wxyz", "wxyz", -1, {0, 3, 6}},
        {"abcdef", "abcdef", 0, {0}},          // one word, no blank to break at
        {"abcdef", "abcdef", -1, {0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in the width of \"" + c.fits + "\" " + std::to_string(c.spare));
        // Inside the field: the sunken edge and the text margin on each side.
        HWND edit = MakeEdit(ES_MULTILINE, widthOf(c.fits) + c.spare + 2 * (2 + 2), 100);
        SetWindowTextA(edit, c.text);
        ASSERT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), LRESULT(c.wantStarts.size()));
        for (size_t line = 0; line < c.wantStarts.size(); ++line) {
            EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, WPARAM(line), 0), c.wantStarts[line]) << "line " << line;
        }
        DestroyWindow(edit);
    }
}

// The limit holds back what the user types and pastes to the room left once the selection
// is gone; EM_LIMITTEXT with 0 takes the limit away.
TEST_F(EditControlTest, LimitHoldsTypingAndPastingToTheRoomLeft) {
    enum class Input { TYPE, PASTE };
    struct Case {
        const char* what;
        WPARAM limit;
        const char* text;
        int selStart, selEnd;
        Input input;
        std::string entered;
        std::string want;
    } const cases[] = {
        {"typing up to the limit", 5, "abc", 3, 3, Input::TYPE, "defg", "abcde"},
        {"typing at the limit", 5, "abcde", 5, 5, Input::TYPE, "x", "abcde"},
        {"typing over a selection at the limit", 5, "abcde", 1, 3, Input::TYPE, "XYZ", "aXYde"},
        {"pasting into the room left", 5, "abcd", 4, 4, Input::PASTE, "XYZ", "abcdX"},
        {"pasting over a selection", 5, "abcde", 1, 3, Input::PASTE, "XYZ", "aXYde"},
        {"pasting over everything", 5, "abcde", 0, 5, Input::PASTE, "12345678", "12345"},
        {"pasting at the limit", 5, "abcde", 2, 2, Input::PASTE, "XYZ", "abcde"},
        {"no limit: a long paste", 0, "ab", 1, 1, Input::PASTE, std::string(40000, 'p'), "a" + std::string(40000, 'p') + "b"},
        {"no limit: typing", 0, "", 0, 0, Input::TYPE, "typed", "typed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND edit = MakeEdit(ES_AUTOHSCROLL, 200, 24);
        SendMessageA(edit, EM_LIMITTEXT, c.limit, 0);
        EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), c.limit == 0 ? 0x7FFFFFFE : LRESULT(c.limit));
        SetWindowTextA(edit, c.text);
        SendMessageA(edit, EM_SETSEL, WPARAM(c.selStart), c.selEnd);
        if (c.input == Input::TYPE) {
            Type(c.entered.c_str());
        } else {
            PutOnClipboard(c.entered);
            SendMessageA(edit, WM_PASTE, 0, 0);
        }
        const std::string text = LongText(edit);
        EXPECT_EQ(text.size(), c.want.size());
        EXPECT_TRUE(text == c.want) << text.substr(0, 40);
        DestroyWindow(edit);
    }
}

// EM_SETSEL takes its ends in either order and puts the caret at the second; an end of -1
// or any other negative value is the end of the text, and a start of -1 drops the
// selection where the caret is.
TEST_F(EditControlTest, SetSelectionWithAnEndOfZeroOrNegative) {
    struct Case {
        intptr_t start, end;
        DWORD wantStart, wantEnd;
        DWORD wantCaret;
    } const cases[] = {
        {0, -1, 0, 8, 8},  {2, -1, 2, 8, 8},   {3, -2, 3, 8, 8},  {3, 0, 0, 3, 0},  {0, 0, 0, 0, 0},
        {6, 2, 2, 6, 2},   {5, 100, 5, 8, 8},  {100, 2, 2, 8, 2}, {-1, 0, 5, 5, 5}, {-1, -1, 5, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.end));
        HWND edit = MakeEdit(ES_AUTOHSCROLL, 200, 24);
        SetWindowTextA(edit, "abcdefgh");
        SendMessageA(edit, EM_SETSEL, 2, 5);  // the caret at 5
        SendMessageA(edit, EM_SETSEL, WPARAM(c.start), LPARAM(c.end));
        EXPECT_EQ(Selection(edit), std::make_pair(c.wantStart, c.wantEnd));
        // Shift+Right moves the caret end of the selection by one.
        Key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, {SDLK_LSHIFT});
        const DWORD anchor = c.wantCaret == c.wantStart ? c.wantEnd : c.wantStart;
        const DWORD caret = std::min<DWORD>(c.wantCaret + 1, 8);
        EXPECT_EQ(Selection(edit), std::make_pair(std::min(anchor, caret), std::max(anchor, caret))) << "caret " << c.wantCaret;
        DestroyWindow(edit);
    }
}

// A double click selects the word under it, without the blanks around it, wherever on the
// word it falls: on either half of its first or last character, or before the text.
TEST_F(EditControlTest, DoubleClickSelectsTheWordFromEitherEnd) {
    const char* const text = "alpha beta gamma";
    const platform::detail::FontMeasure& measure = platform::detail::MeasureFont(nullptr);
    struct Case {
        const char* what;
        int character;  // -1: the margin before the text
        bool rightHalf;
        DWORD wantStart, wantEnd;
    } const cases[] = {
        {"first character of the text", 0, false, 0, 5},
        {"first character of the text, right half", 0, true, 0, 5},
        {"before the text", -1, false, 0, 5},
        {"first character of a word", 6, false, 6, 10},
        {"first character of a word, right half", 6, true, 6, 10},
        {"last character of a word", 9, false, 6, 10},
        {"last character of a word, right half", 9, true, 6, 10},
        {"last character of the text", 15, false, 11, 16},
        {"last character of the text, right half", 15, true, 11, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND edit = MakeEdit(ES_AUTOHSCROLL, 300, 24);
        SetWindowTextA(edit, text);
        // The text starts inside the sunken edge and the margin.
        const int textLeft = EDIT_X + 2 + 2;
        int x = EDIT_X + 3;
        if (c.character >= 0) {
            const int charWidth = measure.widths[uint8_t(text[c.character])];
            ASSERT_GE(charWidth, 4);
            x = textLeft + platform::detail::TextWidth(measure, text, size_t(c.character)) +
                (c.rightHalf ? charWidth * 3 / 4 : charWidth / 4);
        }
        const int y = EDIT_Y + 12;
        PushButton(mHost, SDL_BUTTON_LEFT, true, 1, x, y);
        PushButton(mHost, SDL_BUTTON_LEFT, false, 1, x, y);
        PushButton(mHost, SDL_BUTTON_LEFT, true, 2, x, y);
        PushButton(mHost, SDL_BUTTON_LEFT, false, 2, x, y);
        Pump();
        EXPECT_EQ(Selection(edit), std::make_pair(c.wantStart, c.wantEnd));
        DestroyWindow(edit);
    }
}

}  // namespace
