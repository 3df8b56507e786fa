// ScrollbuttonWidget.h - an arrow button of a scroll bar, drawn in flat colours.
#pragma once

#include "framework/widgets/ButtonWidget.h"

namespace Orvo {

class ScrollbuttonWidget : public ButtonWidget {
public:
    bool mHorizontal = false;  // set by the owning bar
    int mArrowType;            // 1 up, 2 down, 3 left, 4 right; anything else follows the id

    ScrollbuttonWidget(int id, ButtonListener* listener, int arrowType);
    ~ScrollbuttonWidget() override;

    void Draw(Graphics* g) override;
};

// The raised border of a thumb or an arrow button: light top and left, black and grey
// bottom and right.
void DrawRaisedBorder(Graphics* g, int x, int y, int width, int height);

}  // namespace Orvo
