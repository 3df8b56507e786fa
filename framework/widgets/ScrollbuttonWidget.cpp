// ScrollbuttonWidget.cpp - the arrow button's face and its four-line arrow.
#include "framework/widgets/ScrollbuttonWidget.h"

#include "framework/graphics/Graphics.h"

namespace Orvo {

namespace {

const Color FACE(212, 212, 212);
const Color SHADOW(132, 132, 132);

}  // namespace

// White rows sit one pixel in from the top and left edges; black is the outermost bottom row and
// right column, grey one pixel inside those.
void DrawRaisedBorder(Graphics* g, int x, int y, int width, int height) {
    g->SetColor(Color(255, 255, 255));
    g->FillRect(x + 1, y + 1, width - 2, 1);
    g->FillRect(x + 1, y + 1, 1, height - 2);
    g->SetColor(Color::Black);
    g->FillRect(x, y + height - 1, width, 1);
    g->FillRect(x + width - 1, y, 1, height);
    g->SetColor(SHADOW);
    g->FillRect(x + 1, y + height - 2, width - 2, 1);
    g->FillRect(x + width - 2, y + 1, 1, height - 2);
}

ScrollbuttonWidget::ScrollbuttonWidget(int id, ButtonListener* listener, int arrowType)
    : ButtonWidget(id, listener), mArrowType(arrowType) {}

ScrollbuttonWidget::~ScrollbuttonWidget() = default;

void ScrollbuttonWidget::Draw(Graphics* g) {
    const int w = mWidth;
    const int h = mHeight;
    g->SetColor(FACE);
    g->FillRect(0, 0, w, h);
    int offset = 0;
    // Pressed with the pointer still over an enabled button: a flat grey outline, and the arrow is
    // shifted one pixel down and right.
    if (mIsDown && mIsOver && !mDisabled) {
        offset = 1;
        g->SetColor(SHADOW);
        g->DrawRect(0, 0, w - 1, h - 1);
    } else {
        DrawRaisedBorder(g, 0, 0, w, h);
    }
    g->SetColor(mDisabled ? SHADOW : Color::Black);
    // Orientation comes from the bar's flag or a left or right arrow type; direction then comes
    // from id 0 or the type.
    const bool horizontal = mHorizontal || mArrowType == 3 || mArrowType == 4;
    // Four strips widening by two pixels each (1, 3, 5, 7) form the triangle; for up the 1-pixel
    // tip is the top row, for down the widest.
    for (int i = 0; i < 4; ++i) {
        if (horizontal) {
            const bool left = mId == 0 || mArrowType == 3;
            const int x = (w - 4) / 2 + (left ? i : 3 - i) + offset;
            g->FillRect(x, h / 2 - i - 1 + offset, 1, 2 * i + 1);
        } else {
            const bool up = mId == 0 || mArrowType == 1;
            const int y = (h - 4) / 2 + (up ? i : 3 - i) + offset;
            g->FillRect(w / 2 - i - 1 + offset, y, 2 * i + 1, 1);
        }
    }
}

}  // namespace Orvo
