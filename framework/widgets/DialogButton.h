// DialogButton.h - the button a dialog makes: a ButtonWidget whose face is one image
// drawn as a tiled 3x3 box (or cells of it), with white labels and a press offset.
#pragma once

#include "framework/widgets/ButtonWidget.h"

namespace Orvo {

class DialogButton : public ButtonWidget {
public:
    Image* mBoxImage;  // not owned; null: the plain button look
    int mPressOffsetX = 1;
    int mPressOffsetY = 1;
    int mLabelOffsetX = 0;
    int mLabelOffsetY = 0;

    DialogButton(Image* boxImage, int id, ButtonListener* listener);

    void Draw(Graphics* g) override;

private:
    void DrawBox(Graphics* g, bool pressed);
};

}  // namespace Orvo
