// ButtonWidget.h - the push button: a label, optional state images (or cells of one
// sheet), a bevelled look without images, a hover image that can fade, and events to a
// ButtonListener.
#pragma once

#include <string>

#include "framework/core/Rect.h"
#include "framework/widgets/Widget.h"

namespace Orvo {

class ButtonListener;
class Font;
class Image;

enum ButtonColor {
    BUTTON_COLOR_LABEL = 0,
    BUTTON_COLOR_LABEL_HOVER = 1,
    BUTTON_COLOR_EDGE_DARK = 2,
    BUTTON_COLOR_EDGE_LIGHT = 3,
    BUTTON_COLOR_EDGE_SHADOW = 4,
    BUTTON_COLOR_FACE = 5,
};

class ButtonWidget : public Widget {
public:
    using Widget::MouseDown;
    using Widget::MouseUp;

    int mId;
    std::string mLabel;
    int mLabelJustification = 0;    // 0 centred, 1 right-aligned, anything else left-aligned
    Font* mFont = nullptr;          // owned
    Image* mNormalImage = nullptr;  // also the sheet the state rectangles are cut from
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    Rect mNormalRect;               // a width of 0: the state uses its own whole image
    Rect mOverRect;
    Rect mDownRect;
    Rect mDisabledRect;
    bool mInvertPressed = false;
    bool mSkipDraw = false;
    bool mSkipFrame = false;        // the image-less look draws the label only
    ButtonListener* mListener;      // not owned
    double mHoverAlpha = 0.0;
    double mHoverFadeOutStep = 0.0; // 0: the hover image goes at once
    double mHoverFadeInStep = 0.0;  // 0: the hover image comes at once

    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    virtual void DrawButtonImage(Graphics* g, Image* image, const Rect& source, int x, int y);
    // Keeps a duplicate of the font.
    virtual void SetFont(Font* font);
    // Held down with the mouse over it, and enabled.
    virtual bool IsButtonDown();

    bool HasStateImage(Image* image, const Rect& rect) const { return image != nullptr || rect.mWidth != 0; }

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

protected:
    // The label's default font when a label needs one and none was set.
    void EnsureDefaultFont(int pointSize, int charSet);

private:
    // Marks the button when entering or leaving changes how it looks.
    void RedrawForHover();
    void DrawImageLess(Graphics* g, bool pressed, int labelX, int labelY);
    void DrawImages(Graphics* g, bool pressed, int labelX, int labelY);
    void DrawLabel(Graphics* g, int colorIndex, int x, int y);
};

}  // namespace Orvo
