// ListWidget.cpp - the list's lines across its chain of columns, sorting, scrolling,
// pointer highlight and drawing.
#include "framework/widgets/ListWidget.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/ListWidgetListener.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/WidgetHost.h"
#include "framework/widgets/WidgetManager.h"

namespace Orvo {

namespace {

// The six starting colours the constructor passes to SetColors, as many as there are ListColor
// indices.
constexpr int DEFAULT_COLORS[][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 192, 0}, {0, 0, 128}, {255, 255, 255},
};
// Inset in pixels between the widget's edge and the rows: Draw clips text inside it, and MouseMove
// subtracts it from the pointer's y before dividing by the row height.
constexpr int MARGIN = 4;
// Lines moved per wheel notch: MouseWheel adds or subtracts this from the scroll bar's value.
constexpr int WHEEL_LINES = 5;

}  // namespace

// With a font, mItemHeight is fixed at that font's height now. Without one it starts at -1, which
// RowHeight and Draw read as "use the font's current height".
ListWidget::ListWidget(int id, Font* font, ListWidgetListener* listener)
    : mId(id), mFont(font), mListener(listener), mItemHeight(font != nullptr ? font->GetHeight() : -1) {
    SetColors(DEFAULT_COLORS, 6);
}

ListWidget::~ListWidget() = default;

// Walks back through mPrevColumn to the head, then forward through mNextColumn collecting each
// column; a lone list yields just itself. Every operation that must keep the columns in step
// iterates this result.
std::vector<ListWidget*> ListWidget::Columns() {
    ListWidget* head = this;
    while (head->mPrevColumn != nullptr) head = head->mPrevColumn;
    std::vector<ListWidget*> columns;
    for (ListWidget* column = head; column != nullptr; column = column->mNextColumn) columns.push_back(column);
    return columns;
}

// The fixed mItemHeight when set, otherwise the font's current height, or 0 without a font;
// callers take 0 to mean no row can be hit or fit.
int ListWidget::RowHeight() const {
    if (mItemHeight != -1) return mItemHeight;
    return mFont != nullptr ? mFont->GetHeight() : 0;
}

// The cursor changes through the current host; with no host it does nothing.
void ListWidget::SelectCursor(int cursor) {
    if (WidgetHost* host = WidgetHost::Current()) host->SelectCursor(AppCursor(cursor));
}

std::string ListWidget::GetLine(int line) { return ValidLine(line) ? mLines[size_t(line)] : std::string(); }

int ListWidget::GetLineCount() { return int(mLines.size()); }

// Only this column's text changes; other columns and all colours are untouched, and an index
// outside the lines is ignored.
void ListWidget::SetLine(int line, const std::string& text) {
    if (!ValidLine(line)) return;
    mLines[size_t(line)] = text;
    MarkDirty();
}

// Linear search for an exact match giving the first index, or -1, which SetLineColorByText hands
// to SetLineColor, where ValidLine rejects it.
int ListWidget::FindLine(const std::string& text) {
    for (size_t i = 0; i < mLines.size(); ++i)
        if (mLines[i] == text) return int(i);
    return -1;
}

// In sorted mode the line goes before the first existing line that compares greater byte-wise, so
// it lands after any equal lines: adding "b" to {"a","c"} gives at = 1. Unsorted, or with no
// greater line, it goes at the end.
int ListWidget::AddLine(const std::string& text, bool sorted) {
    int at = int(mLines.size());
    if (sorted) {
        for (size_t i = 0; i < mLines.size(); ++i) {
            if (std::strcmp(text.c_str(), mLines[i].c_str()) < 0) {
                at = int(i);
                break;
            }
        }
    }
    // Every column gets the current text colour for the new row, so new lines start in
    // LIST_COLOR_TEXT.
    const Color color = GetColor(LIST_COLOR_TEXT);
    for (ListWidget* column : Columns()) {
        // Columns other than this one get a "-" placeholder at the same index, so the row stays
        // aligned across the chain.
        const std::string& entry = column == this ? text : std::string("-");
        // Columns are kept the same length; one that is not gets the line at its end.
        const size_t lineAt = std::min(size_t(at), column->mLines.size());
        const size_t colorAt = std::min(size_t(at), column->mLineColors.size());
        column->mLines.insert(column->mLines.begin() + std::ptrdiff_t(lineAt), entry);
        column->mLineColors.insert(column->mLineColors.begin() + std::ptrdiff_t(colorAt), color);
        column->MarkDirty();
    }
    // The scroll bar's range follows this column's line count only.
    if (mScrollbar != nullptr) mScrollbar->SetMaxValue(double(mLines.size()));
    return at;
}

// The index is checked against this column only; another column is recoloured only if it has that
// many colours, but every column is marked dirty.
void ListWidget::SetLineColor(int line, const Color& color) {
    if (!ValidLine(line)) return;
    for (ListWidget* column : Columns()) {
        if (size_t(line) < column->mLineColors.size()) column->mLineColors[size_t(line)] = color;
        column->MarkDirty();
    }
}

void ListWidget::SetLineColorByText(const std::string& text, const Color& color) { SetLineColor(FindLine(text), color); }

// Erasing at the same index in every column keeps rows aligned; a column too short for the index
// skips the erase. The highlight and selection indexes are left as they are.
void ListWidget::RemoveLine(int line) {
    if (!ValidLine(line)) return;
    for (ListWidget* column : Columns()) {
        if (size_t(line) < column->mLines.size()) column->mLines.erase(column->mLines.begin() + line);
        if (size_t(line) < column->mLineColors.size())
            column->mLineColors.erase(column->mLineColors.begin() + line);
        column->MarkDirty();
    }
    if (mScrollbar != nullptr) mScrollbar->SetMaxValue(double(mLines.size()));
}

// Clears lines, colours, highlight and selection in every column. A maximum of 0 makes ClampValue
// pull the scroll value back to 0.
void ListWidget::RemoveAll() {
    for (ListWidget* column : Columns()) {
        column->mLines.clear();
        column->mLineColors.clear();
        column->mHighlightLine = -1;
        column->mSelectedLine = -1;
        column->MarkDirty();
    }
    if (mScrollbar != nullptr) mScrollbar->SetMaxValue(0);
}

// The selection is one row index set on every column without a range check; Draw matches no row
// for a value outside the lines, and -1 clears it.
void ListWidget::SetSelectedLine(int line) {
    for (ListWidget* column : Columns()) {
        column->mSelectedLine = line;
        column->MarkDirty();
    }
}

// The widest line's width in the font plus 16 pixels; without a font, just the 16.
int ListWidget::GetOptimalWidth() {
    int widest = 0;
    if (mFont != nullptr) {
        for (const std::string& line : mLines) {
            const int width = mFont->StringWidth(line);
            if (width > widest) widest = width;
        }
    }
    return widest + 16;
}

// Rows times row height plus 8, twice MARGIN: 10 lines at 12 pixels gives 128.
int ListWidget::GetOptimalHeight() { return RowHeight() * int(mLines.size()) + 8; }

// Left-padding with '0' up to mSortPadLength makes numbers of unequal length compare numerically:
// with a pad of 3, "7" becomes "007" and sorts before "012". The key then joins the next column's
// key, recursively down the chain, in front when mSortNextColumnFirst is set and behind otherwise.
std::string ListWidget::GetSortKey(int line) {
    std::string key = GetLine(line);
    if (int(key.size()) < mSortPadLength) key.insert(0, size_t(mSortPadLength) - key.size(), '0');
    if (mNextColumn == nullptr) return key;
    return mSortNextColumnFirst ? mNextColumn->GetSortKey(line) + key : key + mNextColumn->GetSortKey(line);
}

// Sorts by the keys of this column and the ones after it, then applies one permutation to every
// column of the chain so that rows stay together.
void ListWidget::Sort(bool ascending) {
    const int count = int(mLines.size());
    std::vector<int> order(static_cast<size_t>(count));
    std::vector<std::string> keys(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        order[size_t(k)] = k;
        keys[size_t(k)] = GetSortKey(k);
    }
    // A bubble sort: equal keys never change places.
    for (int pass = 1; pass < count; ++pass) {
        // Each pass carries the greatest key (the least when descending) to slot count - pass,
        // while order records which original row each slot now holds.
        for (int j = 0; j < count - pass; ++j) {
            const int compared = keys[size_t(j)].compare(keys[size_t(j) + 1]);
            if ((ascending && compared > 0) || (!ascending && compared < 0)) {
                std::swap(order[size_t(j)], order[size_t(j) + 1]);
                std::swap(keys[size_t(j)], keys[size_t(j) + 1]);
            }
        }
    }
    for (ListWidget* column : Columns()) {
        // A column whose line or colour count differs from this one's is left unsorted, since
        // order's indexes could run past its end.
        if (column->mLines.size() != size_t(count) || column->mLineColors.size() != size_t(count)) continue;
        std::vector<std::string> lines(static_cast<size_t>(count));
        std::vector<Color> colors(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            lines[size_t(k)] = column->mLines[size_t(order[size_t(k)])];
            colors[size_t(k)] = column->mLineColors[size_t(order[size_t(k)])];
        }
        column->mLines = std::move(lines);
        column->mLineColors = std::move(colors);
        column->MarkDirty();
    }
}

// The line is stored even when unchanged; the listener is told, with old and new index (-1 for
// none), only on a real change and only when notify is set.
void ListWidget::SetHighlight(int line, bool notify) {
    const int old = mHighlightLine;
    mHighlightLine = line;
    if (old != line && notify && mListener != nullptr) mListener->ListHighlightChanged(mId, old, line);
}

void ListWidget::LeftManager(WidgetManager* manager) {
    Widget::LeftManager(manager);
    if (mListener != nullptr) mListener->ListRemoved(mId);
}

// The next column and the scroll bar are placed above this list after a reorder; nothing is done
// outside a manager.
void ListWidget::OrderChanged() {
    Widget::OrderChanged();
    if (mWidgetManager == nullptr) return;
    if (mNextColumn != nullptr) mWidgetManager->PlaceAbove(mNextColumn, this);
    if (mScrollbar != nullptr) mWidgetManager->PlaceAbove(mScrollbar, this);
}

void ListWidget::SetColor(int index, const Color& color) { Widget::SetColor(index, color); }

// Page size is the fractional number of rows inside the 8 pixels of margin: a height of 100 with
// 12-pixel rows gives 92/12, about 7.67. Without a row height, or at a height of no more than one
// row plus 8, it is 1.
void ListWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    const int row = RowHeight();
    mPageSize = row > 0 && height > row + 8 ? double(height - 8) / row : 1.0;
    if (mScrollbar != nullptr) mScrollbar->SetPageSize(mPageSize);
}

// The position is passed down mNextColumn first, so every column after this one scrolls with it;
// columns before it are not reached.
void ListWidget::ScrollPositionChanged(int id, double position) {
    if (mNextColumn != nullptr) mNextColumn->ScrollPositionChanged(id, position);
    mPosition = position;
    MarkDirty();
}

void ListWidget::MouseMove(int x, int y) {
    Widget::MouseMove(x, y);
    const int row = RowHeight();
    // Without a row height no line can be under the pointer.
    int line = row > 0 ? int(double(y - MARGIN) / row + mPosition) : -1;
    if (line < 0 || line >= int(mLines.size())) line = -1;
    // The same row as before causes no redraw, notification or cursor change.
    if (line == mHighlightLine) return;
    // Every column is highlighted on the same row, and each one notifies the listener.
    for (ListWidget* column : Columns()) {
        column->SetHighlight(line, true);
        column->MarkDirty();
    }
    // The hand cursor shows only over a line, and only when mHandCursorOnLines is set.
    SelectCursor(mHighlightLine != -1 && mHandCursorOnLines ? CURSOR_HAND : CURSOR_ARROW);
}

// Leaving clears the highlight in every column, each one notifying the listener.
void ListWidget::MouseLeave() {
    Widget::MouseLeave();
    for (ListWidget* column : Columns()) {
        column->SetHighlight(-1, true);
        column->MarkDirty();
    }
    SelectCursor(CURSOR_ARROW);
}

// A press reports the highlighted row, the one MouseMove last found under the pointer, whatever
// the button; with nothing highlighted nothing is reported.
void ListWidget::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
    if (mHighlightLine != -1 && mListener != nullptr) mListener->ListLineClicked(mId, mHighlightLine, clickCount);
}

// A positive delta moves back five lines, a negative one forward five; SetValue clamps them and
// calls back ScrollPositionChanged. Without a scroll bar the wheel does nothing.
void ListWidget::MouseWheel(int delta) {
    if (mScrollbar == nullptr || delta == 0) return;
    mScrollbar->SetValue(mScrollbar->mValue + (delta > 0 ? -WHEEL_LINES : WHEEL_LINES));
}

void ListWidget::Draw(Graphics* g) {
    g->SetColor(GetColor(LIST_COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);
    if (mFont != nullptr && !mLines.empty()) {
        // The text copy is clipped inside the margin on all four sides; the fill copy only at top
        // and bottom, so selection bars reach the side edges.
        Graphics text(*g);
        text.ClipTo(MARGIN, MARGIN, mWidth - 2 * MARGIN, mHeight - 2 * MARGIN);
        text.SetFont(mFont);
        Graphics fill(*g);
        fill.ClipTo(0, MARGIN, mWidth, mHeight - 2 * MARGIN);
        // From the whole part of the position through one row past a page, capped at the last
        // line: position 2.5 and page 7.67 give rows 2 to 10.
        const int first = int(mPosition);
        int last = int(mPosition) + int(mPageSize) + 1;
        if (last > int(mLines.size()) - 1) last = int(mLines.size()) - 1;
        const int fontHeight = mFont->GetHeight();
        const int row = mItemHeight == -1 ? fontHeight : mItemHeight;
        // A fixed item height centres the text by half the spare height: item 20 and font 14 give
        // an offset of 3.
        const int offset = mItemHeight == -1 ? 0 : (mItemHeight - fontHeight) / 2;
        for (int i = first < 0 ? 0 : first; i <= last; ++i) {
            const int y = int((i - mPosition) * row) + MARGIN;
            // The highlighted row gets the selection bar only when mFillHighlight is set.
            if (i == mSelectedLine || (i == mHighlightLine && mFillHighlight)) {
                fill.SetColor(GetColor(LIST_COLOR_SELECT));
                fill.FillRect(0, y, mWidth, row);
            }
            // The highlight colour wins over the selected-text colour, which wins over the row's
            // own colour; a row with no colour entry uses the text colour. The selected-text
            // colour is used only when more than five colours are set.
            Color color = size_t(i) < mLineColors.size() ? mLineColors[size_t(i)] : GetColor(LIST_COLOR_TEXT);
            if (i == mHighlightLine)
                color = GetColor(LIST_COLOR_HILITE);
            else if (i == mSelectedLine && mColors.size() > 5)
                color = GetColor(LIST_COLOR_SELECT_TEXT);
            const std::string& line = mLines[size_t(i)];
            const int width = mFont->StringWidth(line);
            // A centred line is centred over the full width; a right-justified one ends MARGIN
            // pixels from the right edge.
            const int x = mJustify == 0 ? MARGIN : (mJustify == 1 ? (mWidth - width) / 2 : mWidth - width - MARGIN);
            text.SetColor(color);
            // DrawString takes the baseline, so the ascent and the centring offset are added to
            // the row's top.
            text.DrawString(line, x, mFont->GetAscent() + y + offset);
        }
    }
    // The outline is drawn last, over the rows.
    if (mDrawOutline) {
        g->SetColor(GetColor(LIST_COLOR_OUTLINE));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

}  // namespace Orvo
