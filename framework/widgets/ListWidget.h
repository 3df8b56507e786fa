// ListWidget.h - a column of text lines in one font and one colour per line, with a line
// highlighted under the pointer and a selected line; lists chained side by side act as
// the columns of one table (lines added, removed, recoloured, sorted and scrolled in all
// of them), scrolled by whole lines through an optional scroll bar.
#pragma once

#include <string>
#include <vector>

#include "framework/core/Color.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/Widget.h"

namespace Orvo {

class Font;
class ListWidgetListener;
class ScrollbarWidget;

enum ListColor {
    LIST_COLOR_BKG = 0,
    LIST_COLOR_OUTLINE = 1,
    LIST_COLOR_TEXT = 2,
    LIST_COLOR_HILITE = 3,
    LIST_COLOR_SELECT = 4,
    LIST_COLOR_SELECT_TEXT = 5,
};

class ListWidget : public Widget, public ScrollListener {
public:
    using Widget::MouseDown;
    using Widget::Resize;

    int mId;
    Font* mFont;                       // not owned; may be null (nothing to draw or measure with)
    ScrollbarWidget* mScrollbar = nullptr;  // not owned
    int mJustify = 0;                  // 0 left, 1 centred, anything else right
    std::vector<std::string> mLines;
    std::vector<Color> mLineColors;
    double mPosition = 0.0;            // the first visible line
    double mPageSize = 0.0;            // lines that fit
    int mHighlightLine = -1;
    int mSelectedLine = -1;
    ListWidgetListener* mListener;     // not owned; may be null
    ListWidget* mPrevColumn = nullptr;
    ListWidget* mNextColumn = nullptr;
    bool mSortNextColumnFirst = false;
    bool mDrawOutline = true;
    int mSortPadLength = 0;
    int mItemHeight;                   // -1: the font's height
    bool mFillHighlight = false;
    bool mHandCursorOnLines = true;

    ListWidget(int id, Font* font, ListWidgetListener* listener);
    ~ListWidget() override;

    virtual std::string GetSortKey(int line);
    virtual void Sort(bool ascending);
    // Empty for an index outside the lines.
    virtual std::string GetLine(int line);
    virtual int AddLine(const std::string& text, bool sorted);
    virtual void SetLine(int line, const std::string& text);
    virtual int GetLineCount();
    virtual int FindLine(const std::string& text);
    virtual void SetLineColorByText(const std::string& text, const Color& color);
    virtual void SetLineColor(int line, const Color& color);
    virtual void RemoveLine(int line);
    virtual void RemoveAll();
    virtual int GetOptimalWidth();
    virtual int GetOptimalHeight();
    virtual void SetSelectedLine(int line);

    void SetHighlight(int line, bool notify);

    void LeftManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void OrderChanged() override;
    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseWheel(int delta) override;

    void ScrollPositionChanged(int id, double position) override;

private:
    // Every column of the chain, from its head, this one included.
    std::vector<ListWidget*> Columns();
    int RowHeight() const;
    void SelectCursor(int cursor);
    bool ValidLine(int line) const { return line >= 0 && size_t(line) < mLines.size(); }
};

}  // namespace Orvo
