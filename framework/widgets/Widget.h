// Widget.h - the base of every control: visible, enabled, focus and mouse state, a colour
// table, focus travel by Tab, the event hooks the manager calls, and text helpers.
#pragma once

#include <string>
#include <vector>

#include "framework/core/Color.h"
#include "framework/graphics/Insets.h"
#include "framework/widgets/InputCodes.h"
#include "framework/widgets/WidgetContainer.h"

namespace Orvo {

class Image;

// Bits of ArrangeRelative; 0x4 and 0x8 have no effect.
enum ArrangeFlag {
    ARRANGE_WIDTH_FROM_REL = 0x1,
    ARRANGE_HEIGHT_FROM_REL = 0x2,
    ARRANGE_SET_X = 0x10,
    ARRANGE_SET_Y = 0x20,
    ARRANGE_SET_WIDTH = 0x40,
    ARRANGE_SET_HEIGHT = 0x80,
    ARRANGE_ABOVE = 0x100,
    ARRANGE_BELOW = 0x200,
    ARRANGE_RIGHT_OF = 0x400,
    ARRANGE_LEFT_OF = 0x800,
    ARRANGE_ALIGN_LEFT = 0x1000,
    ARRANGE_ALIGN_RIGHT = 0x2000,
    ARRANGE_ALIGN_TOP = 0x4000,
    ARRANGE_ALIGN_BOTTOM = 0x8000,
    ARRANGE_RIGHT_EDGE_AT_RIGHT = 0x10000,
    ARRANGE_RIGHT_EDGE_AT_LEFT = 0x20000,
    ARRANGE_BOTTOM_EDGE_AT_TOP = 0x40000,
    ARRANGE_BOTTOM_EDGE_AT_BOTTOM = 0x80000,
    ARRANGE_CENTER_X = 0x100000,
    ARRANGE_CENTER_Y = 0x200000,
};

// Whether widget text drawing interprets caret colour codes.
extern bool gWidgetColorCodes;

// A derived widget overrides either the click-code or the button-and-count form of a
// mouse handler and gets the other through the conversions here; an override should
// bring the other forms back with `using Widget::MouseDown;` and the like.
class Widget : public WidgetContainer {
public:
    bool mVisible = true;
    bool mMouseVisible = true;          // the widget itself can be hit (its children regardless)
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    bool mHasTransparencies = false;    // never counts as an opaque cover
    std::vector<Color> mColors;
    Insets mMouseInsets;
    bool mHandCursor = false;
    bool mWantsFocus = false;
    Widget* mTabPrev = nullptr;         // not owned
    Widget* mTabNext = nullptr;         // not owned

    Widget();
    ~Widget() override;

    virtual void OrderChanged();
    virtual void SetVisible(bool visible);
    virtual void SetColors(const int colors[][4], int count);
    virtual void SetColors(const int colors[][3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual Color GetColor(int index, const Color& defaultColor);
    virtual const Color& GetColor(int index);
    virtual void SetDisabled(bool disabled);
    virtual void ShowHandCursor(bool show);
    virtual void Resize(const Rect& rect);
    virtual void Resize(int x, int y, int width, int height);
    virtual void Move(int x, int y);
    virtual bool AcceptsFocus();
    virtual void DrawOverlay(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void CharTyped(char ch);
    virtual void KeyDown(KeyCode key);
    virtual void KeyUp(KeyCode key);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int x, int y);
    virtual void MouseDown(int x, int y, int button, int clickCount);
    virtual void MouseDown(int x, int y, ClickCode code);
    virtual void MouseUp(int x, int y, int button, int clickCount);
    virtual void MouseUp(int x, int y, ClickCode code);
    virtual void MouseUp(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseWheel(int delta);
    // The last word of the hit test for a point inside the inset rectangle (x, y relative
    // to the widget).
    virtual bool OwnsPoint(int x, int y);
    // y is the baseline; the result is the area the text (and its shadow) covers.
    virtual Rect DrawCenteredLine(Graphics* g, int y, const std::string& text, const Color& color,
                                  const Color& shadowColor, const Point& shadowOffset);
    virtual Rect DrawCenteredLine(Graphics* g, int y, const std::string& text);
    virtual int DrawCodedString(Graphics* g, const std::string& text, int x, int y, int width, int justification,
                                bool draw, int offset, int length);
    virtual int DrawWrappedText(Graphics* g, const Rect& rect, const std::string& text, int lineSpacing,
                                int justification);
    virtual int GetWrappedTextHeight(Graphics* g, int width, const std::string& text, int lineSpacing);
    virtual int CountDigits(int value);
    // Draws a non-negative value from a strip of the ten digits in equal cells; returns
    // the number of digits.
    virtual int DrawDigitStripNumber(Graphics* g, int value, int x, int y, Image* digits, int spacing);
    // The point in the parent's coordinates lies in the rectangle.
    virtual bool Contains(int x, int y);
    virtual Rect GetInsetRect();

    // Leaves the manager with all children, dropping every reference the manager holds.
    void DetachFromManager();
    void QueueOverlay(int priority);
    void ArrangeRelative(int flags, Widget* relative, int dx, int dy, int dw, int dh);
};

}  // namespace Orvo
