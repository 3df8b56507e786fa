// Checkbox.h - a checked state toggled by every press, drawn from two images, from two
// cells of one image, or as a plain box with a cross; told to a CheckboxListener.
#pragma once

#include "framework/core/Color.h"
#include "framework/core/Rect.h"
#include "framework/widgets/Widget.h"

namespace Orvo {

class CheckboxListener;

class Checkbox : public Widget {
public:
    using Widget::MouseDown;

    CheckboxListener* mListener;  // not owned; may be null
    int mId;
    bool mChecked = false;
    Image* mUncheckedImage;       // not owned; also the sheet of the cells
    Image* mCheckedImage;         // not owned
    Rect mCheckedRect;            // a width of 0: cells are not used
    Rect mUncheckedRect;
    Color mOutlineColor{255, 255, 255};
    Color mFillColor{80, 80, 80};
    Color mCheckColor{255, 255, 0};

    Checkbox(Image* uncheckedImage, Image* checkedImage, int id, CheckboxListener* listener);
    ~Checkbox() override;

    virtual void SetChecked(bool checked, bool tellListener);
    virtual bool IsChecked();

    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
};

}  // namespace Orvo
