// TextWidget.h - a scrolling, read-only view of a growing log: lines appended at the end,
// word-wrapped to the width, coloured by embedded codes (0xFF then red, green, blue), the
// oldest dropped past a limit, and text selected with the mouse and copied by the owner.
#pragma once

#include <string>
#include <vector>

#include "framework/core/Color.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/Widget.h"

namespace Orvo {

class Font;
class ScrollbarWidget;

// A point in the wrapped text: a byte of a wrapped line (colour-code bytes counted).
struct TextPosition {
    int mCharIndex = 0;
    int mLineIndex = 0;
};

class TextWidget : public Widget, public ScrollListener {
public:
    using Widget::MouseDown;
    using Widget::Resize;

    Font* mFont = nullptr;                  // not owned; set before use
    ScrollbarWidget* mScrollbar = nullptr;  // not owned; set before use
    std::vector<std::string> mLogicalLines;
    std::vector<std::string> mPhysicalLines;
    std::vector<int> mPhysicalLineSource;   // the logical line of each wrapped line
    double mPosition = 0.0;
    double mPageSize = 0.0;
    bool mStickToBottom = true;
    TextPosition mSelectStart;
    TextPosition mSelectEnd;
    int mMaxLines = 2048;

    TextWidget();
    ~TextWidget() override;

    virtual std::vector<std::string> GetLines();
    virtual void SetLines(const std::vector<std::string>& lines);
    virtual void Clear();
    virtual void DrawColorString(Graphics* g, const std::string& text, int x, int y, bool useColors);
    virtual void DrawColorStringSelected(Graphics* g, const std::string& text, int x, int y, int selStart,
                                         int selEnd);
    virtual int GetCharIndexAt(const std::string& text, int x);
    virtual int GetStringWidth(const std::string& text);
    virtual Color GetLastColor(const std::string& text);
    virtual void WrapLine(int logicalIndex, const std::string& text);
    virtual void AddLine(const std::string& text);
    virtual bool IsSelectionReversed();
    virtual void GetSelectedRange(int line, int range[2]);
    virtual void GetPositionAt(int x, int y, TextPosition* out);
    // The selected text, colour codes left out, wrapped lines joined with "\r\n".
    virtual std::string GetSelection();

    // The four bytes of a colour code.
    static std::string ColorCode(const Color& color);

    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    void KeyDown(KeyCode key) override;
    void MouseDown(int x, int y, ClickCode code) override;
    void MouseDrag(int x, int y) override;

    void ScrollPositionChanged(int id, double position) override;

private:
    int FontHeight() const;
    double BarValue() const;
};

}  // namespace Orvo
