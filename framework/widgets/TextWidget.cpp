// TextWidget.cpp - the log view's colour codes, wrapping, trimming, scrolling, selection
// and drawing. Every walk over a line's colour codes stops at the end of the line: a
// marker with fewer than three bytes after it ends the line's text there.
#include "framework/widgets/TextWidget.h"

#include <algorithm>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/ScrollbarWidget.h"

namespace Orvo {

namespace {

// The byte that opens a colour code in a line's text; any byte equal to it is read as the start of
// a code.
constexpr char COLOR_MARKER = char(0xFF);
// A code is the marker plus its three colour bytes; the loops below skip CODE_LENGTH - 1 bytes,
// because the loop's own ++i takes the last step past the code.
constexpr size_t CODE_LENGTH = 4;
// Pixel inset on every side of the text area: the wrap width and the clip rectangle lose it twice,
// and mouse points are shifted by it once.
constexpr int MARGIN = 4;
// Lines dropped past the limit, beyond the one that passed it.
constexpr int TRIM_EXTRA = 10;

// Only the space character separates words for wrapping; tabs and other whitespace stay inside a
// word.
bool IsBlank(char ch) { return ch == ' '; }

// The colour of the code at `at`, which must have its three bytes.
Color CodeColor(const std::string& text, size_t at) {
    return Color(uint8_t(text[at + 1]), uint8_t(text[at + 2]), uint8_t(text[at + 3]));
}

// For example, with a text of 6 bytes, a marker at 2 has its code (2 + 4 <= 6) but a marker at 3
// does not (7 > 6).
bool HasFullCode(const std::string& text, size_t at) { return at + CODE_LENGTH <= text.size(); }

}  // namespace

TextWidget::TextWidget() = default;

TextWidget::~TextWidget() = default;

// Each channel is narrowed to one byte; a channel of 255 gives a byte equal to the marker, which
// the forward walk in GetLastColor steps over as part of the code.
std::string TextWidget::ColorCode(const Color& color) {
    return std::string{COLOR_MARKER, char(color.mRed), char(color.mGreen), char(color.mBlue)};
}

// Zero stands for "no font": GetPositionAt then leaves its output alone and Resize falls back to a
// page of one line.
int TextWidget::FontHeight() const { return mFont != nullptr ? mFont->GetHeight() : 0; }

// The bar's value is the index of the wrapped line shown at the top.
double TextWidget::BarValue() const { return mScrollbar != nullptr ? mScrollbar->mValue : 0.0; }

std::vector<std::string> TextWidget::GetLines() { return mLogicalLines; }

void TextWidget::SetLines(const std::vector<std::string>& lines) { mLogicalLines = lines; }

// The scroll range drops to zero so the bar has nothing to scroll; the selection points are left
// as they were.
void TextWidget::Clear() {
    mLogicalLines.clear();
    mPhysicalLines.clear();
    mPhysicalLineSource.clear();
    mPosition = 0.0;
    if (mScrollbar != nullptr) mScrollbar->SetMaxValue(0);
    MarkDirty();
}

// Adds up the widths of the plain runs between codes, so for "ab", a code, then "cd", the result
// is StringWidth("ab") + StringWidth("cd"); a code never adds width.
int TextWidget::GetStringWidth(const std::string& text) {
    if (mFont == nullptr) return 0;
    int width = 0;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != COLOR_MARKER) {
            piece += text[i];
            continue;
        }
        width += mFont->StringWidth(piece);
        piece.clear();
        if (!HasFullCode(text, i)) return width;
        i += CODE_LENGTH - 1;
    }
    return width + mFont->StringWidth(piece);
}

// Walked from the front, code by code: a colour byte of 255 looks like a marker, so a
// search from the back would read a code's own bytes as one.
Color TextWidget::GetLastColor(const std::string& text) {
    // Black is the result for text with no complete code.
    Color last(0, 0, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != COLOR_MARKER) continue;
        if (!HasFullCode(text, i)) break;
        last = CodeColor(text, i);
        i += CODE_LENGTH - 1;
    }
    return last;
}

// Returns how many bytes have their horizontal midpoint at or left of x. For example, if "a" is 6
// wide and "ab" is 12, then x = 4 passes the first midpoint (3) but not the second (9), so the
// result is 1. Each byte costs two prefix measurements.
int TextWidget::GetCharIndexAt(const std::string& text, int x) {
    int index = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int before = GetStringWidth(text.substr(0, i));
        const int after = GetStringWidth(text.substr(0, i + 1));
        if (x >= (before + after) / 2) index = int(i) + 1;
    }
    return index;
}

// With useColors the runs start in black and follow each code; without it every run keeps the
// caller's current colour. Each pending run is drawn before a code is applied, and offset moves on
// by the run's measured width.
void TextWidget::DrawColorString(Graphics* g, const std::string& text, int x, int y, bool useColors) {
    if (useColors) g->SetColor(Color(0, 0, 0));
    std::string pending;
    int offset = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != COLOR_MARKER) {
            pending += text[i];
            continue;
        }
        if (!pending.empty()) {
            g->DrawString(pending, x + offset, y);
            if (mFont != nullptr) offset += mFont->StringWidth(pending);
            pending.clear();
        }
        if (!HasFullCode(text, i)) return;
        if (useColors) g->SetColor(CodeColor(text, i));
        i += CODE_LENGTH - 1;
    }
    if (!pending.empty()) g->DrawString(pending, x + offset, y);
}

// The whole line is drawn normally first. Then the selection box is filled on g, which hides the
// normal text under it, and the line is drawn again in white through a copy clipped to the box, so
// only the selected bytes show in white. selStart and selEnd are byte indices whose x positions
// come from prefix widths.
void TextWidget::DrawColorStringSelected(Graphics* g, const std::string& text, int x, int y, int selStart,
                                         int selEnd) {
    DrawColorString(g, text, x, y, true);
    if (selStart >= selEnd || mFont == nullptr) return;
    const int left = GetStringWidth(text.substr(0, size_t(std::max(selStart, 0))));
    const int width = GetStringWidth(text.substr(0, size_t(std::max(selEnd, 0)))) - left;
    const int top = y - mFont->GetAscent();
    Graphics selected(*g);
    selected.ClipTo(x + left, top, width, mFont->GetHeight());
    g->SetColor(Color(0, 0, 128));
    g->FillRect(x + left, top, width, mFont->GetHeight());
    selected.SetColor(Color(255, 255, 255));
    DrawColorString(&selected, text, x, y, false);
}

// Appends the wrapped pieces of one logical line, each tagged with logicalIndex in
// mPhysicalLineSource. A line that fits is kept whole. Otherwise each step takes the blanks before
// a word plus the word; if that overflows, the current piece is pushed and a new piece starts with
// the word and no leading blanks. A single word wider than the width is never split.
void TextWidget::WrapLine(int logicalIndex, const std::string& text) {
    const int wrapWidth = mWidth - 2 * MARGIN;
    std::string current;
    if (GetStringWidth(text) > wrapWidth) {
        size_t start = 0;
        while (start < text.size()) {
            size_t word = start;
            while (word < text.size() && IsBlank(text[word])) ++word;
            size_t end = word;
            while (end < text.size() && !IsBlank(text[end])) ++end;
            const std::string test = current + text.substr(start, end - start);
            if (GetStringWidth(test) > wrapWidth) {
                mPhysicalLines.push_back(current);
                mPhysicalLineSource.push_back(logicalIndex);
                // The new piece begins with a code for the last colour of the one just pushed
                // (black if it had none), so colour carries across the break.
                current = ColorCode(GetLastColor(current)) + text.substr(word, end - word);
            } else {
                current = test;
            }
            start = end;
        }
    } else {
        current = text;
    }
    if (current.empty() && !text.empty()) return;
    // An empty text still yields one empty wrapped line.
    mPhysicalLines.push_back(current);
    mPhysicalLineSource.push_back(logicalIndex);
}

void TextWidget::AddLine(const std::string& text) {
    // An empty line is stored as one space. Whether the bar sat at its end is read before the add,
    // so the view follows new lines only when it was already at the bottom.
    const std::string line = text.empty() ? std::string(" ") : text;
    const bool atEnd = mScrollbar != nullptr && mScrollbar->IsAtEnd();
    mLogicalLines.push_back(line);
    const int count = int(mLogicalLines.size());
    if (count > mMaxLines) {
        // A limit below 12 would drop more lines than there are: the line just added stays.
        const int dropped = std::min(count + TRIM_EXTRA - mMaxLines, count - 1);
        mLogicalLines.erase(mLogicalLines.begin(), mLogicalLines.begin() + dropped);
        // Sources grow along mPhysicalLineSource, so the wrapped lines of the dropped logical
        // lines form its prefix (source < dropped). The lines kept are renumbered down by dropped.
        const auto firstKept = std::find_if(mPhysicalLineSource.begin(), mPhysicalLineSource.end(),
                                            [dropped](int source) { return source >= dropped; });
        const auto wrappedDropped = firstKept - mPhysicalLineSource.begin();
        mPhysicalLines.erase(mPhysicalLines.begin(), mPhysicalLines.begin() + wrappedDropped);
        mPhysicalLineSource.erase(mPhysicalLineSource.begin(), firstKept);
        for (int& source : mPhysicalLineSource) source -= dropped;
        for (TextPosition* point : {&mSelectStart, &mSelectEnd}) {
            point->mLineIndex -= dropped;
            // A point that moves above the first line resets to the start of the text.
            if (point->mLineIndex < 0) *point = TextPosition();
        }
        if (mScrollbar != nullptr) mScrollbar->SetValue(mScrollbar->mValue - dropped);
    }
    // Only the new line is wrapped, at its index after any trim.
    WrapLine(int(mLogicalLines.size()) - 1, line);
    if (mScrollbar != nullptr) {
        mScrollbar->SetMaxValue(double(mPhysicalLines.size()));
        if (atEnd) mScrollbar->ScrollToEnd();
    }
    MarkDirty();
}

// Rewraps every line for the new width while keeping the same logical line at the top of the view.
// The page is the number of visible lines, for example (200 - 8) / 16 = 12 for a height of 200 and
// a font height of 16; with no font, or a height of at most the font height plus 16, the page is
// 1.
void TextWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    const int fontHeight = FontHeight();
    const double page = fontHeight > 0 && height > fontHeight + 16 ? double(height - 8) / fontHeight : 1.0;
    int top = 0;
    const int topWrapped = int(BarValue());
    if (!mPhysicalLines.empty() && topWrapped >= 0 && size_t(topWrapped) < mPhysicalLineSource.size())
        top = mPhysicalLineSource[size_t(topWrapped)];
    mPhysicalLines.clear();
    mPhysicalLineSource.clear();
    int newTop = 0;
    for (size_t i = 0; i < mLogicalLines.size(); ++i) {
        // newTop becomes the first wrapped line of the logical line that was at the top.
        if (int(i) == top) newTop = int(mPhysicalLines.size());
        WrapLine(int(i), mLogicalLines[i]);
    }
    mPageSize = page;
    if (mScrollbar == nullptr) return;
    // Whether the bar is at its end is read before the new maximum changes it.
    const bool atEnd = mScrollbar->IsAtEnd();
    mScrollbar->SetMaxValue(double(mPhysicalLines.size()));
    // The bar's page is whole lines; mPageSize keeps the fraction for Draw.
    mScrollbar->SetPageSize(double(int(page)));
    mScrollbar->SetValue(newTop);
    if (mStickToBottom && atEnd) mScrollbar->ScrollToEnd();
}

// Draw reads mPosition as the first wrapped line to show.
void TextWidget::ScrollPositionChanged(int, double position) {
    mPosition = position;
    MarkDirty();
}

// Does nothing with any key, so Widget's Tab focus travel is not reached from this widget.
void TextWidget::KeyDown(KeyCode) {}

// Ordered by line first, then by byte within the line.
bool TextWidget::IsSelectionReversed() {
    return mSelectEnd.mLineIndex < mSelectStart.mLineIndex ||
           (mSelectEnd.mLineIndex == mSelectStart.mLineIndex && mSelectEnd.mCharIndex < mSelectStart.mCharIndex);
}

void TextWidget::GetSelectedRange(int line, int range[2]) {
    const int length = line >= 0 && size_t(line) < mPhysicalLines.size() ? int(mPhysicalLines[size_t(line)].size()) : 0;
    auto valueOf = [line, length](const TextPosition& point) {
        if (point.mLineIndex < line) return 0;
        if (point.mLineIndex == line) return point.mCharIndex;
        return length;
    };
    const bool reversed = IsSelectionReversed();
    range[0] = valueOf(reversed ? mSelectEnd : mSelectStart);
    range[1] = valueOf(reversed ? mSelectStart : mSelectEnd);
}

void TextWidget::GetPositionAt(int x, int y, TextPosition* out) {
    if (y < 0) {
        *out = TextPosition();
        return;
    }
    const int fontHeight = FontHeight();
    if (fontHeight <= 0) return;
    const int line = int(double(y) / fontHeight + BarValue());
    if (line >= 0 && size_t(line) < mPhysicalLines.size()) {
        out->mCharIndex = GetCharIndexAt(mPhysicalLines[size_t(line)], x);
        out->mLineIndex = line;
    } else if (!mPhysicalLines.empty() && line >= 0) {
        out->mCharIndex = int(mPhysicalLines.back().size());
        out->mLineIndex = int(mPhysicalLines.size()) - 1;
    }
}

std::string TextWidget::GetSelection() {
    const bool reversed = IsSelectionReversed();
    const TextPosition& first = reversed ? mSelectEnd : mSelectStart;
    const TextPosition& last = reversed ? mSelectStart : mSelectEnd;
    std::string selection;
    for (int line = first.mLineIndex; line <= last.mLineIndex; ++line) {
        if (line < 0 || size_t(line) >= mPhysicalLines.size()) continue;
        // "\r\n" is put before each line after the first; lines outside the text are skipped.
        if (line != first.mLineIndex) selection += "\r\n";
        int range[2];
        GetSelectedRange(line, range);
        const std::string& text = mPhysicalLines[size_t(line)];
        const size_t end = std::min(size_t(std::max(range[1], 0)), text.size());
        for (size_t i = size_t(std::max(range[0], 0)); i < end; ++i) {
            // Colour codes inside the range are left out of the copied text.
            if (text[i] == COLOR_MARKER) {
                i += CODE_LENGTH - 1;
                continue;
            }
            selection += text[i];
        }
    }
    return selection;
}

void TextWidget::MouseDown(int x, int y, ClickCode code) {
    Widget::MouseDown(x, y, code);
    // Shifted by the margin into text-area coordinates; start and end are set equal, so the
    // selection begins empty.
    GetPositionAt(x - MARGIN, y - MARGIN, &mSelectStart);
    mSelectEnd = mSelectStart;
    MarkDirty();
}

void TextWidget::MouseDrag(int x, int y) {
    Widget::MouseDrag(x, y);
    // Only the end follows the drag; the start stays where the press was.
    GetPositionAt(x - MARGIN, y - MARGIN, &mSelectEnd);
    MarkDirty();
}

void TextWidget::Draw(Graphics* g) {
    g->SetColor(Color(255, 255, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    if (mFont == nullptr) return;
    Graphics text(*g);
    text.ClipTo(MARGIN, MARGIN, mWidth - 2 * MARGIN, mHeight - 2 * MARGIN);
    text.SetColor(Color(0, 0, 0));
    text.SetFont(mFont);
    const int first = std::max(int(mPosition), 0);
    const int last = std::min(first + int(mPageSize) + 1, int(mPhysicalLines.size()) - 1);
    const int fontHeight = mFont->GetHeight();
    for (int i = first; i <= last; ++i) {
        // y is the baseline of the line's row.
        const int y = (i - first) * fontHeight + mFont->GetAscent() + MARGIN;
        int range[2];
        GetSelectedRange(i, range);
        DrawColorStringSelected(&text, mPhysicalLines[size_t(i)], MARGIN, y, range[0], range[1]);
    }
}

}  // namespace Orvo
