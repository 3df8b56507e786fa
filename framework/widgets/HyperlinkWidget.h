// HyperlinkWidget.h - a push button that shows only its label, underlined, in one colour
// normally and another while hovered.
#pragma once

#include "framework/widgets/ButtonWidget.h"

namespace Orvo {

class HyperlinkWidget : public ButtonWidget {
public:
    Color mTextColor{255, 255, 255};
    Color mOverTextColor{255, 255, 255};
    int mUnderlineSize = 1;
    int mUnderlineOffset = 3;  // below the baseline

    HyperlinkWidget(int id, ButtonListener* listener);
    ~HyperlinkWidget() override;

    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
};

}  // namespace Orvo
