// The edit field: tables of typed characters and keys (with Shift and Control held in the
// manager's key table) against the text, caret, selection, clipboard and undo that result;
// vetoes, limits, word jumps and word selection, caret blinking, scrolling that ends even
// for a glyph wider than the field, and the drawn caret and selection.
#include <gtest/gtest.h>

#include <sstream>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/EditWidgetListener.h"
#include "tests/framework/widgets/ControlTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/FakeMonoFont.h"

using namespace Orvo;
using testsupport::At;

namespace {

// A monospace font that cannot draw '#'.
class NoHashFont : public FakeMonoFont {
public:
    using FakeMonoFont::FakeMonoFont;
    // '#' adds nothing to the width, so this font treats it as undrawable. The paste test relies
    // on this: "a#b" measures 12 pixels, not 18.
    int StringWidth(const std::string& text) override {
        int width = 0;
        for (char c : text) width += c == '#' ? 0 : mCharWidth;
        return width;
    }
    // The copy is a NoHashFont, so a duplicated font keeps the zero-width '#'.
    Font* Duplicate() override { return new NoHashFont(*this); }
};

// Logs every listener call as a string so tests can check order and content. It refuses one chosen
// character and one exact whole text.
class EditRecorder : public EditWidgetListener {
public:
    void EditTextEntered(int, const std::string& text) override { mLog.push_back("entered " + text); }
    // The default 0 refuses no typed printable character until a test sets one.
    bool AllowEditChar(int, char c) override { return c != mRefusedChar; }
    bool AllowEditText(int, const std::string& text) override {
        mLog.push_back("allow " + text);
        return text != mRefusedText;
    }
    std::vector<std::string> mLog;
    char mRefusedChar = 0;
    // A veto happens only when the proposed text equals this string exactly. Tests that veto set
    // it to the text that the next edit would produce.
    std::string mRefusedText = "\x01";
};

// A field 200 x 20 in a manager, with a 6-pixel font.
struct Field {
    // Members are built in declaration order, so events exists before edit is built with a pointer
    // to it.
    ScriptedHost host;
    EditRecorder events;
    EditWidget edit{4, &events};
    TestManager manager;
    Field() {
        // The first argument, 6, is the width of every drawable character, so each caret position
        // is 6 pixels further right.
        NoHashFont font(6, 8, 10, 0, 0);
        edit.SetFont(&font, nullptr);
        edit.Resize(0, 0, 200, 20);
        manager.AddWidget(&edit);
        // Focus lets the manager's typed characters and key presses reach the field.
        manager.SetFocus(&edit);
    }
    // Detaches the field from the manager before the members are destroyed in reverse order.
    ~Field() { manager.RemoveWidget(&edit); }

    // Tokens: "abc" types the characters; "^C" sends the character Control+C (and ^X, ^V,
    // ^Z); "#8" a key code; "+16"/"-16" holds or lets go of a key.
    void Run(const std::string& script) {
        std::istringstream tokens(script);
        std::string token;
        while (tokens >> token) {
            // Maps a letter to its control code: C gives 3, V gives 22, X gives 24, Z gives 26 and
            // A gives 1.
            if (token[0] == '^') {
                manager.CharTyped(char(token[1] - 'A' + 1));
            } else if (token[0] == '#') {
                manager.KeyDown(std::stoi(token.substr(1)));
            } else if (token[0] == '+') {
                manager.KeyDown(std::stoi(token.substr(1)));
            } else if (token[0] == '-') {
                manager.KeyUp(std::stoi(token.substr(1)));
            } else {
                // Tokens are split on whitespace, so "_" stands for a typed space.
                for (char c : token == "_" ? std::string(" ") : token) manager.CharTyped(c);
            }
        }
    }
};

}  // namespace

// Key codes are read from the case names: 35 end, 36 start, 37 left, 39 right, 8 backspace, 46
// delete, 16 Shift, 17 Control.
TEST(EditWidgetTest, KeyAndCharacterSequences) {
    struct Case {
        const char* what;
        std::string start;  // given with SetText (all selected) unless empty
        std::string script;
        std::string text;
        // An anchor of -1 is what every case expects when nothing is left selected.
        int caret, anchor;
    } cases[] = {
        {"typing replaces the text SetText selected", "hello", "x", "x", 1, -1},
        {"three characters, one undo", "", "abc ^Z", "", 0, -1},
        {"undo twice swaps back", "", "abc ^Z ^Z", "abc", 3, -1},
        {"backspace at the start", "ab", "#36 #8", "ab", 0, -1},
        {"backspace and delete", "abcd", "#35 #8 #36 #46", "bc", 0, -1},
        {"backspace at the start after a delete is an undo step", "abc", "#36 #46 #8 ^Z", "bc", 0, -1},
        {"an empty paste keeps the undo step before it", "", "abc #36 #46 ^V ^Z", "abc", 0, -1},
        {"shift extends, typing replaces", "abcd", "#36 +16 #39 #39 -16 x", "xcd", 1, -1},
        {"left with a selection goes to its start", "abcd", "#37", "abcd", 0, -1},
        {"right with a selection goes to its end", "abcd", "#36 #39 #39 #39 +16 #37 #37 -16 #39", "abcd", 3, -1},
        {"control-left from the end of ab cd", "ab cd", "#35 +17 #37 -17", "ab cd", 3, -1},
        {"control-right from the start of ab cd", "ab cd", "#36 +17 #39 -17", "ab cd", 3, -1},
        {"control characters are not typed", "", "a ^A b", "ab", 2, -1},
        {"letters as keys are left to characters", "", "#65 #66 #90", "", 0, -1},
        {"cut and paste", "abcd", "#36 +16 #39 #39 -16 ^X #35 ^V", "cdab", 4, -1},
        {"cut without a selection", "abcd", "#35 ^X", "abcd", 4, -1},
    };
    // Each case starts from a new Field, so no text, clipboard, undo or held key carries over.
    for (const Case& c : cases) {
        Field f;
        if (!c.start.empty()) f.edit.SetText(c.start, true);
        // Example, "shift extends": 36 puts the caret at 0, and Shift with two rights gives anchor
        // 0 and caret 2. Typing x replaces "ab", which leaves "xcd" with the caret at 1.
        f.Run(c.script);
        EXPECT_EQ(f.edit.mText, c.text) << c.what;
        EXPECT_EQ(f.edit.mCaretIndex, c.caret) << c.what;
        EXPECT_EQ(f.edit.mSelectAnchor, c.anchor) << c.what;
    }
}

TEST(EditWidgetTest, ClipboardCopiesTheDisplayStringAndPasteStopsAtALineBreak) {
    Field f;
    f.edit.mMaskChar = '*';
    f.edit.SetText("pw", true);
    // Control+C is sent as character 3 through Run, not as a key code.
    f.Run("^C");
    EXPECT_EQ(f.host.mClipboard, "**") << "a masked field copies mask characters";
    EXPECT_EQ(f.edit.mSelectAnchor, 0) << "copying keeps the selection";
    f.host.mClipboard = "kept";
    // Moving to the end drops the selection, so the copy leaves the clipboard untouched.
    f.Run("#35 ^C");
    EXPECT_EQ(f.host.mClipboard, "kept") << "nothing selected, nothing copied";

    Field g;
    g.events.mRefusedChar = 'x';
    // 'x' is refused by the listener and '#' has no width in NoHashFont. Everything from the
    // carriage return onward is expected to be dropped.
    g.host.mClipboard = "ax#b\r\nsecond";
    g.Run("^V");
    EXPECT_EQ(g.edit.mText, "ab") << "refused, undrawable and after the break: dropped";
    EXPECT_EQ(g.edit.mCaretIndex, 2);
}

TEST(EditWidgetTest, HighCharactersFollowTheApplicationSetting) {
    for (bool allowed : {true, false}) {
        Field f;
        f.host.mHighChars = allowed;
        // 0xE9 is above 127, so the host's mHighChars decides whether it is kept.
        f.edit.CharTyped(char(0xE9));
        EXPECT_EQ(f.edit.mText, allowed ? std::string(1, char(0xE9)) : std::string()) << allowed;
    }
}

TEST(EditWidgetTest, LimitsCutTheTextBeforeTheListenerSeesIt) {
    Field f;
    f.edit.mMaxChars = 5;
    f.Run("abcdef");
    EXPECT_EQ(f.edit.mText, "abcde");
    // The listener's last check already saw the cut text, so the limit is applied before
    // AllowEditText.
    EXPECT_EQ(f.events.mLog.back(), "allow abcde");
    EXPECT_EQ(f.edit.mCaretIndex, 5);

    Field p;
    // Three characters take 18 pixels; a fourth would take 24.
    p.edit.mMaxPixels = 20;  // three characters of 6
    p.Run("abcdef");
    EXPECT_EQ(p.edit.mText, "abc");
    Field w;
    FakeMonoFont wide(10, 8, 10, 0, 0);
    // With 10-pixel glyphs, three characters measure 30, within 35. Four would measure 40.
    w.edit.AddWidthCheckFont(&wide, 35);
    w.Run("abcdef");
    EXPECT_EQ(w.edit.mText, "abc") << "the check font's own limit";
}

TEST(EditWidgetTest, AVetoRestoresEverything) {
    Field f;
    f.edit.SetText("abc", true);
    // Selects "a" (anchor 0, caret 1), so typing x would propose "xbc".
    f.Run("#36 +16 #39 -16");
    const int caret = f.edit.mCaretIndex, anchor = f.edit.mSelectAnchor;
    f.events.mRefusedText = "xbc";
    f.Run("x");
    EXPECT_EQ(f.edit.mText, "abc");
    EXPECT_EQ(f.edit.mCaretIndex, caret);
    EXPECT_EQ(f.edit.mSelectAnchor, anchor);
}

TEST(EditWidgetTest, EnterTellsTheListenerAndNullListenersAreSafe) {
    Field f;
    f.Run("hi #13");
    // rfind with position 0 is a prefix test: the last entry only has to start with "allow".
    EXPECT_EQ(f.events.mLog.back().rfind("allow", 0), 0u);
    EXPECT_NE(std::find(f.events.mLog.begin(), f.events.mLog.end(), "entered hi"), f.events.mLog.end());
    ScriptedHost host;
    // A null listener must not be called for checks or for Enter.
    EditWidget lone(1, nullptr);
    FakeMonoFont font;
    lone.SetFont(&font, nullptr);
    lone.CharTyped('a');
    lone.KeyDown(13);
    // 22 is the Control+V value that Run would produce.
    lone.ProcessKey(0, 22);
    EXPECT_EQ(lone.mText, "a");
}

TEST(EditWidgetTest, WordSelectionByDoubleClickAndRelease) {
    Field f;
    f.edit.SetText("one two three", true);
    // Clears the select-all that SetText made, so the first click starts from no selection.
    f.edit.mSelectAnchor = -1;
    // Characters are 6 wide from x 4: "two" covers 28 .. 45.
    f.manager.MouseDown(33, 10, 1);
    f.manager.MouseUp(33, 10, 1);
    f.manager.MouseDown(33, 10, 2);
    EXPECT_EQ(f.edit.mSelectAnchor, 4);
    EXPECT_EQ(f.edit.mCaretIndex, 7);
    // x 60 falls in index 9 ((60 - 4) / 6 = 9.3), inside "three" at indices 8 .. 12.
    f.manager.MouseDrag(60, 10);
    f.manager.MouseUp(60, 10, 2);
    EXPECT_EQ(f.edit.mSelectAnchor, 8) << "the word at the release point";
    EXPECT_EQ(f.edit.mCaretIndex, 13);
    // x 2 is left of the text start at 4, so the caret goes to 0.
    f.manager.MouseDown(2, 10, 1);
    EXPECT_EQ(f.edit.mCaretIndex, 0);
}

TEST(EditWidgetTest, CaretBlinksEvery41UpdatesWhileFocused) {
    Field f;
    EXPECT_TRUE(f.edit.mCaretVisible);
    std::vector<int> toggles;
    bool visible = true;
    // With toggles expected at 41 and 82, 90 updates see exactly two changes.
    for (int update = 1; update <= 90; ++update) {
        f.manager.UpdateFrame();
        if (f.edit.mCaretVisible != visible) {
            toggles.push_back(update);
            visible = f.edit.mCaretVisible;
        }
    }
    EXPECT_EQ(toggles, (std::vector<int>{41, 82}));
    f.manager.SetFocus(nullptr);
    // Losing focus is expected to hide the caret at once.
    EXPECT_FALSE(f.edit.mCaretVisible);
}

TEST(EditWidgetTest, ScrollingFollowsTheCaretAndStopsForAGlyphWiderThanTheField) {
    Field f;
    f.edit.Resize(0, 0, 38, 20);  // room for 30 pixels: five characters
    // Eight characters need 48 pixels, more than the 30 available, so the view must scroll.
    f.Run("abcdefgh");
    EXPECT_GT(f.edit.mFirstVisible, 0);
    // The text from the first visible character up to the caret must fit inside the 30 pixels.
    EXPECT_LT(f.edit.WidthUpTo(8) - f.edit.WidthUpTo(f.edit.mFirstVisible), 30);
    f.Run("#36");
    EXPECT_EQ(f.edit.mFirstVisible, 0);

    ScriptedHost host;
    EditWidget narrow(1, nullptr);
    // No scroll position can show a 100-pixel glyph in a 50-pixel field. The test expects
    // scrolling to stop with mFirstVisible at 1 rather than loop.
    FakeMonoFont huge(100, 8, 10, 0, 0);
    narrow.SetFont(&huge, nullptr);
    narrow.Resize(0, 0, 50, 20);
    narrow.CharTyped('a');
    narrow.CharTyped('b');
    EXPECT_EQ(narrow.mText, "ab");
    EXPECT_EQ(narrow.mFirstVisible, 1);
}

TEST(EditWidgetTest, DrawsTheSelectionAndTheCaret) {
    Field f;
    f.edit.SetText("abcd", true);
    // Two selected characters span 12 pixels starting at x 4.
    f.Run("#36 +16 #39 #39 -16");  // "ab" selected: x 4 .. 15
    MemoryImage screen;
    MakeSolid(screen, 200, 20, 0xFF102030);
    Graphics g(&screen);
    f.edit.Draw(&g);
    EXPECT_EQ(At(screen, 0, 0), 0xFF000000u) << "outline";
    EXPECT_EQ(At(screen, 2, 10), 0xFFFFFFFFu) << "background";
    EXPECT_EQ(At(screen, 4, 5), 0xFF000000u) << "selection fill, rows 5 .. 14";
    EXPECT_EQ(At(screen, 15, 14), 0xFF000000u);
    // x 16 is the first pixel past the selection.
    EXPECT_EQ(At(screen, 16, 10), 0xFFFFFFFFu);
    // Row 4 is above the selection fill, so it shows the background.
    EXPECT_EQ(At(screen, 4, 4), 0xFFFFFFFFu);
}
