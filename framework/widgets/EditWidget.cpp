// EditWidget.cpp - the edit field's key processing with undo and vetoes, limits, caret
// blinking and scrolling, mouse selection and drawing.
#include "framework/widgets/EditWidget.h"

#include <algorithm>
#include <cstdlib>

#include "framework/core/Common.h"
#include "framework/display/DisplayHost.h"
#include "framework/display/SysFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/EditWidgetListener.h"
#include "framework/widgets/WidgetHost.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/WindowMessages.h"

namespace Orvo {

namespace {

constexpr int DEFAULT_COLORS[][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};
// Text starts 4 pixels in, and Draw clips to the width minus 8, leaving 4 pixels on each side.
constexpr int MARGIN = 4;
// The control codes that Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z produce as typed characters.
constexpr char CHAR_COPY = 3;
constexpr char CHAR_PASTE = 22;
constexpr char CHAR_CUT = 24;
constexpr char CHAR_UNDO = 26;

}  // namespace

EditWidget::EditWidget(int id, EditWidgetListener* listener) : mId(id), mListener(listener) {
    SetColors(DEFAULT_COLORS, 5);
}

EditWidget::~EditWidget() {
    delete mFont;
    ClearWidthCheckFonts();
}

// Keeps a duplicate of the font; the width-check list is replaced, and the given check font uses
// mMaxPixels as its limit.
void EditWidget::SetFont(Font* font, Font* widthCheckFont) {
    delete mFont;
    mFont = font != nullptr ? font->Duplicate() : nullptr;
    ClearWidthCheckFonts();
    if (widthCheckFont != nullptr) AddWidthCheckFont(widthCheckFont, -1);
}

void EditWidget::AddWidthCheckFont(Font* font, int maxPixels) { mWidthChecks.push_back({font->Duplicate(), maxPixels}); }

void EditWidget::ClearWidthCheckFonts() {
    for (WidthCheck& check : mWidthChecks) delete check.mFont;
    mWidthChecks.clear();
}

// Caret movement, widths and copying all use this string, so a masked field measures and copies
// mask characters; the mask copy is rebuilt only when its length differs from the text's.
const std::string& EditWidget::GetDisplayString() {
    if (mMaskChar == 0) return mText;
    if (mMaskedText.size() != mText.size()) mMaskedText.assign(mText.size(), mMaskChar);
    return mMaskedText;
}

void EditWidget::SetText(const std::string& text, bool leftPosToZero) {
    mText = text;
    mCaretIndex = int(mText.size());
    // The anchor goes to 0, not to -1 (no selection), so the text from the start to the caret is
    // the anchored range.
    mSelectAnchor = 0;
    if (leftPosToZero)
        mFirstVisible = 0;
    else
        FocusCursor(true);
    MarkDirty();
}

// An opaque background needs only this widget redrawn; otherwise whatever shows through is redrawn
// too.
void EditWidget::MarkDirty() {
    if (GetColor(EDIT_COLOR_BKG).mAlpha == 255)
        WidgetContainer::MarkDirty();
    else
        MarkDirtyWithOverlaps();
}

void EditWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    FocusCursor(false);
}

bool EditWidget::IsPartOfWord(char c) {
    const auto byte = uint8_t(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || byte >= 0xC0 || c == '_';
}

int EditWidget::WidthUpTo(int index) {
    if (mFont == nullptr) return 0;
    const std::string& shown = GetDisplayString();
    return mFont->StringWidth(shown.substr(0, size_t(std::clamp(index, 0, int(shown.size())))));
}

int EditWidget::GetCharIndexAt(int x, int) {
    if (mFont == nullptr) return 0;
    const std::string& shown = GetDisplayString();
    int index = 0;
    for (int i = mFirstVisible; i < int(shown.size()); ++i) {
        const int before = mFont->StringWidth(shown.substr(size_t(mFirstVisible), size_t(i - mFirstVisible)));
        const int after = mFont->StringWidth(shown.substr(size_t(mFirstVisible), size_t(i + 1 - mFirstVisible)));
        // A character is passed once x reaches its midpoint plus 5: with 6-pixel characters from
        // the first visible one, x 8 gives the index after it, while x below 8 leaves the result
        // at 0.
        if (x >= (before + after) / 2 + 5) index = i + 1;
    }
    return index;
}

void EditWidget::FocusCursor(bool bigJump) {
    // Moves the scroll in steps of 10 characters for big jumps, 1 otherwise, first left until the
    // caret is visible, then right until the caret is less than the field width minus 8 pixels
    // past the first visible character.
    const int step = bigJump ? 10 : 1;
    while (mCaretIndex < mFirstVisible) {
        mFirstVisible = std::max(0, mFirstVisible - step);
        MarkDirty();
    }
    if (mFont == nullptr) return;
    const int length = int(GetDisplayString().size());
    while (mWidth > 8 && WidthUpTo(mCaretIndex) - WidthUpTo(mFirstVisible) >= mWidth - 8) {
        const int next = std::min(mFirstVisible + step, length - 1);
        // A character wider than the field keeps the caret out of view whatever the
        // scroll: once the first visible character cannot move on, the scroll stops.
        if (next <= mFirstVisible) break;
        mFirstVisible = next;
        MarkDirty();
    }
}

void EditWidget::SelectWord() {
    const std::string& shown = GetDisplayString();
    const int length = int(shown.size());
    if (mCaretIndex >= length) return;
    // The anchor walks back over word characters before the caret and the caret forward over those
    // after it, then one past: in "foo bar" a caret at 1 selects 0 to 3.
    mSelectAnchor = mCaretIndex;
    while (mSelectAnchor > 0 && IsPartOfWord(shown[size_t(mSelectAnchor - 1)])) --mSelectAnchor;
    while (mCaretIndex < length - 1 && IsPartOfWord(shown[size_t(mCaretIndex + 1)])) ++mCaretIndex;
    if (mCaretIndex < length) ++mCaretIndex;
}

bool EditWidget::KeyHeld(int key) const { return mWidgetManager != nullptr && mWidgetManager->IsKeyHeld(key); }

// Endpoints may come in either order and are clamped to the text, so equal or out-of-range ends
// remove nothing or only what exists.
void EditWidget::RemoveRange(int from, int to) {
    const int lo = std::clamp(std::min(from, to), 0, int(mText.size()));
    const int hi = std::clamp(std::max(from, to), 0, int(mText.size()));
    mText.erase(size_t(lo), size_t(hi - lo));
}

void EditWidget::DeleteSelection() {
    const int lo = std::min(mCaretIndex, mSelectAnchor);
    RemoveRange(mCaretIndex, mSelectAnchor);
    mCaretIndex = lo;
    mSelectAnchor = -1;
}

// Only the clipboard's first line is used, and only characters the font draws and the listener
// allows; it returns true for any non-empty clipboard, even if every character was filtered, so an
// undo step is still recorded.
bool EditWidget::Paste() {
    WidgetHost* host = WidgetHost::Current();
    const std::string clip = host != nullptr ? ToAppString(host->GetClipboardText()) : std::string();
    if (clip.empty()) return false;
    std::string pasted;
    for (char c : clip) {
        if (c == '\r' || c == '\n') break;
        const bool drawable = mFont != nullptr && mFont->CharWidth(c) != 0;
        if (drawable && (mListener == nullptr || mListener->AllowEditChar(mId, c))) pasted += c;
    }
    if (mSelectAnchor == -1) {
        mText.insert(size_t(std::clamp(mCaretIndex, 0, int(mText.size()))), pasted);
    } else {
        const int lo = std::min(mCaretIndex, mSelectAnchor);
        RemoveRange(mCaretIndex, mSelectAnchor);
        mText.insert(size_t(std::clamp(lo, 0, int(mText.size()))), pasted);
        mCaretIndex = lo;
        mSelectAnchor = -1;
    }
    mCaretIndex += int(pasted.size());
    return true;
}

void EditWidget::InsertChar(char c, bool& dropSelection, bool& modified) {
    WidgetHost* host = WidgetHost::Current();
    // With no host, bytes up to 255 are allowed; with one, only when it allows high characters,
    // else the limit is 127.
    const int limit = host == nullptr || host->AreHighCharsAllowed() ? 255 : 127;
    const int byte = uint8_t(c);
    const bool drawable = mFont != nullptr && mFont->StringWidth(std::string(1, c)) >= 1;
    if (byte < 32 || byte > limit || !drawable || (mListener != nullptr && !mListener->AllowEditChar(mId, c))) {
        dropSelection = false;
        return;
    }
    if (!HasSelection()) {
        mText.insert(size_t(std::clamp(mCaretIndex, 0, int(mText.size()))), 1, c);
        // Typing is grouped: a character right after the previous one continues the undo step,
        // e.g. after typing at 3, typing at 4 is no new step, so one undo removes both.
        if (mCaretIndex != mLastEditIndex + 1) modified = true;
        mLastEditIndex = mCaretIndex;
        mSelectAnchor = -1;
    } else {
        const int lo = std::min(mCaretIndex, mSelectAnchor);
        RemoveRange(mCaretIndex, mSelectAnchor);
        mText.insert(size_t(std::clamp(lo, 0, int(mText.size()))), 1, c);
        mCaretIndex = lo;
        mSelectAnchor = -1;
        modified = true;
    }
    ++mCaretIndex;
    FocusCursor(false);
}

void EditWidget::ProcessKey(int keyCode, char c) {
    // Shift or Control alone changes nothing, so pressing Shift anchors no selection until another
    // key arrives.
    if (keyCode == win32::VK_SHIFT || keyCode == win32::VK_CONTROL) return;
    const bool shift = KeyHeld(win32::VK_SHIFT);
    const bool control = KeyHeld(win32::VK_CONTROL);
    bool modified = false;
    bool dropSelection = !shift;
    // Holding Shift anchors a selection at the caret before the move, so any motion below extends
    // it.
    if (shift && mSelectAnchor == -1) mSelectAnchor = mCaretIndex;
    const std::string oldText = mText;
    const int oldCaret = mCaretIndex;
    const int oldAnchor = mSelectAnchor;
    // With no anchor lo is -1; the branches that use lo or hi either check for a selection first
    // or run only with an anchor set.
    const int lo = std::min(mCaretIndex, mSelectAnchor);
    const int hi = std::max(mCaretIndex, mSelectAnchor);

    if ((c == CHAR_COPY || c == CHAR_CUT) && HasSelection()) {
        const std::string& shown = GetDisplayString();
        const int from = std::clamp(lo, 0, int(shown.size()));
        const int to = std::clamp(hi, 0, int(shown.size()));
        if (WidgetHost* host = WidgetHost::Current())
            host->SetClipboardText(FromAppString(shown.substr(size_t(from), size_t(to - from))));
        if (c == CHAR_COPY) {
            dropSelection = false;
        } else {
            DeleteSelection();
            modified = true;
        }
    } else if (c == CHAR_COPY || c == CHAR_CUT) {
        // Nothing selected: nothing to copy or cut.
    } else if (c == CHAR_PASTE) {
        // An empty clipboard is no edit: the undo step before it stays.
        modified = Paste();
    } else if (c == CHAR_UNDO) {
        // Undo swaps the current and saved states, so a second undo redoes; the reset makes the
        // next typing a new undo step.
        mLastEditIndex = -1;
        std::swap(mText, mUndoText);
        std::swap(mCaretIndex, mUndoCaretIndex);
        std::swap(mSelectAnchor, mUndoSelectAnchor);
        dropSelection = false;
    } else {
        switch (keyCode) {
        case win32::VK_BACK:
            if (mText.empty()) break;
            if (HasSelection()) {
                DeleteSelection();
                modified = true;
                break;
            }
            if (mCaretIndex > 0) RemoveRange(mCaretIndex - 1, mCaretIndex);
            // At caret 0 it goes to -1 (clamped below), so that a Backspace there after an
            // edit at 0 is an undo step of its own.
            --mCaretIndex;
            mSelectAnchor = -1;
            if (mCaretIndex != mLastEditIndex) modified = true;
            // Consecutive Backspaces group into one step: deleting from caret 5 leaves caret 4 and
            // last edit 3, and the next Backspace at 4 goes to 3, equal to it.
            mLastEditIndex = mCaretIndex - 1;
            break;
        case win32::VK_RETURN:
            if (mListener != nullptr) mListener->EditTextEntered(mId, mText);
            break;
        case win32::VK_END: mCaretIndex = int(mText.size()); break;
        case win32::VK_HOME: mCaretIndex = 0; break;
        case win32::VK_LEFT: {
            const std::string& shown = GetDisplayString();
            // Ctrl+Left skips non-word characters, then word characters, landing at the start of a
            // word.
            if (control) {
                while (mCaretIndex > 0 && !IsPartOfWord(shown[size_t(mCaretIndex - 1)])) --mCaretIndex;
                while (mCaretIndex > 0 && IsPartOfWord(shown[size_t(mCaretIndex - 1)])) --mCaretIndex;
            } else if (!shift && mSelectAnchor != -1) {
                // Without Shift an existing selection collapses to its lower end instead of
                // moving.
                mCaretIndex = lo;
            } else {
                --mCaretIndex;
            }
            break;
        }
        case win32::VK_RIGHT: {
            const std::string& shown = GetDisplayString();
            const int length = int(shown.size());
            if (control) {
                while (mCaretIndex < length - 1 && IsPartOfWord(shown[size_t(mCaretIndex + 1)])) ++mCaretIndex;
                while (mCaretIndex < length - 1 && !IsPartOfWord(shown[size_t(mCaretIndex + 1)])) ++mCaretIndex;
            }
            // This check also follows the Ctrl walk, so Ctrl+Right moves one further unless a
            // selection collapses to its upper end.
            if (!shift && mSelectAnchor != -1)
                mCaretIndex = hi;
            else
                ++mCaretIndex;
            break;
        }
        case win32::VK_DELETE:
            if (mText.empty()) break;
            if (HasSelection()) {
                DeleteSelection();
                modified = true;
                break;
            }
            if (mCaretIndex < int(mText.size())) RemoveRange(mCaretIndex, mCaretIndex + 1);
            // Repeated Deletes leave the caret in place, so they group into one undo step.
            if (mCaretIndex != mLastEditIndex) modified = true;
            mLastEditIndex = mCaretIndex;
            break;
        default: InsertChar(c, dropSelection, modified); break;
        }
    }

    // The limits apply after every key by trimming from the end; the caret is clamped only
    // afterwards so it cannot sit past the shortened text.
    if (mMaxChars != -1 && int(mText.size()) > mMaxChars) mText.resize(size_t(std::max(mMaxChars, 0)));
    EnforceMaxPixels();
    mCaretIndex = std::clamp(mCaretIndex, 0, int(mText.size()));
    if (mCaretIndex != oldCaret) {
        mBlinkCount = 0;
        mCaretVisible = true;
    }
    FocusCursor(true);
    // Without Shift the selection is dropped, and an empty one is dropped always.
    if (dropSelection || mSelectAnchor == mCaretIndex) mSelectAnchor = -1;
    // A veto restores text, caret and anchor; only an accepted modifying edit stores the state
    // before it as the undo step.
    if (mListener != nullptr && !mListener->AllowEditText(mId, mText)) {
        mText = oldText;
        mCaretIndex = oldCaret;
        mSelectAnchor = oldAnchor;
    } else if (modified) {
        mUndoText = oldText;
        mUndoCaretIndex = oldCaret;
        mUndoSelectAnchor = oldAnchor;
    }
    MarkDirty();
}

void EditWidget::EnforceMaxPixels() {
    // Without width-check fonts mMaxPixels applies to the field font; with them each font has its
    // own limit or mMaxPixels, and a limit of 0 or less checks nothing; e.g. limit 100 and width
    // 104 trims characters until the width is 100 or less.
    if (mWidthChecks.empty()) {
        if (mMaxPixels <= 0 || mFont == nullptr) return;
        while (!mText.empty() && mFont->StringWidth(mText) > mMaxPixels) mText.pop_back();
        return;
    }
    for (const WidthCheck& check : mWidthChecks) {
        const int limit = check.mMaxPixels > 0 ? check.mMaxPixels : mMaxPixels;
        if (limit <= 0) continue;
        while (!mText.empty() && check.mFont->StringWidth(mText) > limit) mText.pop_back();
    }
}

void EditWidget::KeyDown(KeyCode key) {
    // Virtual-key codes 'A' to 'Y' go no further than Widget::KeyDown here; other keys reach
    // ProcessKey with no character and, when unhandled, are rejected by InsertChar, which leaves
    // the selection intact.
    const bool letter = key >= 'A' && key <= 'Y';
    if (!letter && (mListener == nullptr || mListener->AllowEditKey(mId, key))) ProcessKey(key, 0);
    Widget::KeyDown(key);
}

void EditWidget::CharTyped(char ch) {
    ProcessKey(0, ch);
    Widget::CharTyped(ch);
}

void EditWidget::MouseEnter() {
    Widget::MouseEnter();
    if (WidgetHost* host = WidgetHost::Current()) host->SelectCursor(CURSOR_IBEAM);
}

void EditWidget::MouseLeave() {
    Widget::MouseLeave();
    if (WidgetHost* host = WidgetHost::Current()) host->SelectCursor(CURSOR_ARROW);
}

void EditWidget::MouseDown(int x, int y, int, int clickCount) {
    mSelectAnchor = -1;
    mCaretIndex = GetCharIndexAt(x, y);
    // A double click selects the word under the pointer and marks the gesture, so MouseUp selects
    // the word again at the release point.
    if (clickCount > 1) {
        mWordSelecting = true;
        SelectWord();
    }
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::MouseDrag(int x, int y) {
    if (mSelectAnchor == -1) mSelectAnchor = mCaretIndex;
    mCaretIndex = GetCharIndexAt(x, y);
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::MouseUp(int x, int y, int, int) {
    if (mSelectAnchor == mCaretIndex) mSelectAnchor = -1;
    if (mWordSelecting) {
        mSelectAnchor = -1;
        mCaretIndex = GetCharIndexAt(x, y);
        mWordSelecting = false;
        SelectWord();
    }
    MarkDirty();
}

// This platform has no Tablet PC input: the invisible system caret that those tools
// follow is not moved along.
void EditWidget::GotFocus() {
    Widget::GotFocus();
    mCaretVisible = true;
    mBlinkCount = 0;
    MarkDirty();
}

void EditWidget::LostFocus() {
    Widget::LostFocus();
    mCaretVisible = false;
    MarkDirty();
}

void EditWidget::Update() {
    Widget::Update();
    if (!mHasFocus) return;
    // The caret toggles every mBlinkPeriod + 1 updates while focused; without focus the count
    // stops.
    if (++mBlinkCount > mBlinkPeriod) {
        MarkDirty();
        mBlinkCount = 0;
        mCaretVisible = !mCaretVisible;
    }
}

void EditWidget::Draw(Graphics* g) {
    if (mFont == nullptr) mFont = new SysFont(DisplayHost::Current(), "Arial Unicode MS", 10, 0, false, false, false);
    const std::string& shown = GetDisplayString();
    g->SetColor(GetColor(EDIT_COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);
    const int fontHeight = mFont->GetHeight();
    const int top = (mHeight - fontHeight) / 2;
    const bool focused = mHasFocus || mAlwaysShowSelection;
    const std::string visible = shown.substr(size_t(std::clamp(mFirstVisible, 0, int(shown.size()))));
    // Two passes: the first draws all visible text in the text colour, the second clips to the
    // selection or caret strip, fills it with the highlight and redraws the text in the highlight
    // text colour over it.
    for (int pass = 0; pass < 2; ++pass) {
        Graphics* copy = g->Clone();
        copy->SetFont(mFont);
        if (pass == 0) {
            copy->ClipTo(MARGIN, 0, mWidth - 8, mHeight);
        } else {
            const int scroll = WidthUpTo(mFirstVisible);
            int a = WidthUpTo(mCaretIndex) - scroll;
            int b = HasSelection() ? WidthUpTo(mSelectAnchor) - scroll : a + 2;
            // With no selection the caret is a 2-pixel strip from a to b; when hidden, a moves
            // onto b and the strip has no width.
            if (!mCaretVisible) a += 2;
            a = std::clamp(a, 0, std::max(mWidth - 8, 0));
            b = std::clamp(b, 0, std::max(mWidth - 8, 0));
            copy->ClipTo(std::min(a, b) + MARGIN, top, std::abs(b - a), fontHeight);
            if (focused) {
                copy->SetColor(GetColor(EDIT_COLOR_HILITE));
                copy->FillRect(0, 0, mWidth, mHeight);
            }
        }
        // Unfocused without mAlwaysShowSelection, the second pass draws the text again in the same
        // colour and unfilled, so no highlight shows.
        copy->SetColor(GetColor(pass == 1 && focused ? EDIT_COLOR_HILITE_TEXT : EDIT_COLOR_TEXT));
        copy->DrawString(visible, MARGIN, top + mFont->GetAscent());
        delete copy;
    }
    g->SetColor(GetColor(EDIT_COLOR_OUTLINE));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

}  // namespace Orvo
