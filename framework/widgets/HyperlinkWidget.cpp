// HyperlinkWidget.cpp - the link's underlined label; it has no background of its own, so
// a change of hover redraws what lies below it too.
#include "framework/widgets/HyperlinkWidget.h"

#include "framework/display/DisplayHost.h"
#include "framework/display/SysFont.h"
#include "framework/graphics/Graphics.h"

namespace Orvo {

HyperlinkWidget::HyperlinkWidget(int id, ButtonListener* listener) : ButtonWidget(id, listener) {
    mHandCursor = true;
}

HyperlinkWidget::~HyperlinkWidget() = default;

void HyperlinkWidget::Draw(Graphics* g) {
    if (mFont == nullptr) mFont = new SysFont(DisplayHost::Current(), "Arial Unicode MS", 10, 0, false, false, false);
    const int width = mFont->StringWidth(mLabel);
    const int x = (mWidth - width) / 2;
    const int y = (mFont->GetAscent() + mHeight) / 2 - 1;
    g->SetColor(mIsOver ? mOverTextColor : mTextColor);
    g->SetFont(mFont);
    g->DrawString(mLabel, x, y);
    for (int i = 0; i < mUnderlineSize; ++i) g->FillRect(x, y + mUnderlineOffset + i, width, 1);
}

void HyperlinkWidget::MouseEnter() {
    ButtonWidget::MouseEnter();
    MarkDirtyWithOverlaps();
}

void HyperlinkWidget::MouseLeave() {
    ButtonWidget::MouseLeave();
    MarkDirtyWithOverlaps();
}

}  // namespace Orvo
