// EditWidget.h - the single-line text field: a blinking caret, selection by keyboard and
// mouse, word jumps and word selection, the clipboard, a one-level undo, a mask character,
// limits in characters and pixels, and horizontal scrolling that keeps the caret in view.
// A listener may veto keys, characters and whole edits, and hears Enter.
#pragma once

#include <list>
#include <string>

#include "framework/widgets/Widget.h"

namespace Orvo {

class EditWidgetListener;
class Font;

enum EditColor {
    EDIT_COLOR_BKG = 0,
    EDIT_COLOR_OUTLINE = 1,
    EDIT_COLOR_TEXT = 2,
    EDIT_COLOR_HILITE = 3,
    EDIT_COLOR_HILITE_TEXT = 4,
};

// An extra font whose width of the text must stay within a limit.
struct WidthCheck {
    Font* mFont = nullptr;  // owned duplicate
    int mMaxPixels = 0;     // 0 or less: the widget's mMaxPixels
};

class EditWidget : public Widget {
public:
    using Widget::MouseDown;
    using Widget::MouseUp;
    using Widget::Resize;
    using Widget::MarkDirty;

    int mId;
    std::string mText;
    std::string mMaskedText;
    Font* mFont = nullptr;  // owned
    std::list<WidthCheck> mWidthChecks;
    EditWidgetListener* mListener;  // not owned; may be null (nothing is vetoed)
    bool mCaretVisible = false;
    bool mAlwaysShowSelection = false;
    bool mWordSelecting = false;
    int mCaretIndex = 0;
    int mSelectAnchor = -1;
    int mBlinkCount = 0;
    int mBlinkPeriod = 40;
    int mFirstVisible = 0;
    int mMaxChars = -1;
    int mMaxPixels = -1;
    char mMaskChar = 0;
    std::string mUndoText;
    int mUndoCaretIndex = 0;
    int mUndoSelectAnchor = 0;
    int mLastEditIndex = 0;

    EditWidget(int id, EditWidgetListener* listener);
    ~EditWidget() override;

    virtual void ProcessKey(int keyCode, char c);
    virtual void SelectWord();
    virtual void SetFont(Font* font, Font* widthCheckFont);
    virtual void SetText(const std::string& text, bool leftPosToZero);
    virtual bool IsPartOfWord(char c);
    virtual int GetCharIndexAt(int x, int y);
    virtual void FocusCursor(bool bigJump);

    void AddWidthCheckFont(Font* font, int maxPixels);
    void ClearWidthCheckFonts();
    // mText, or the mask character repeated to its length.
    const std::string& GetDisplayString();
    // The width of the display string's first characters.
    int WidthUpTo(int index);

    void MarkDirty() override;
    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    bool AcceptsFocus() override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void CharTyped(char ch) override;
    void KeyDown(KeyCode key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

private:
    bool HasSelection() const { return mSelectAnchor != -1 && mSelectAnchor != mCaretIndex; }
    bool KeyHeld(int key) const;
    void EnforceMaxPixels();
    void RemoveRange(int from, int to);
    void DeleteSelection();
    // False when the clipboard held no text: then nothing changed.
    bool Paste();
    void InsertChar(char c, bool& dropSelection, bool& modified);
};

}  // namespace Orvo
