// DialogButton.cpp - the dialog button's box face, chosen cell and offset label.
#include "framework/widgets/DialogButton.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"

namespace Orvo {

namespace {

constexpr int DIALOG_BUTTON_COLORS[][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
};

}  // namespace

DialogButton::DialogButton(Image* boxImage, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mBoxImage(boxImage) {
    mHandCursor = true;
    SetColors(DIALOG_BUTTON_COLORS, 6);
}

void DialogButton::Draw(Graphics* g) {
    if (mSkipDraw) return;
    if (mBoxImage == nullptr) {
        ButtonWidget::Draw(g);
        return;
    }
    EnsureDefaultFont(12, 1);
    const bool pressed = IsButtonDown();
    DrawBox(g, pressed);
    if (mFont != nullptr) {
        g->SetColor(GetColor(mIsOver ? BUTTON_COLOR_LABEL_HOVER : BUTTON_COLOR_LABEL));
        g->SetFont(mFont);
        // The label is centred; e.g. height 24, ascent 12, no ascent padding: baseline (24 + 12 -
        // 0 - 2 - 1) / 2 = 16.
        const int x = (mWidth - mFont->StringWidth(mLabel)) / 2;
        const int ascent = mFont->GetAscent();
        const int y = (mHeight + ascent - mFont->GetAscentPadding() - ascent / 6 - 1) / 2;
        g->DrawString(mLabel, x + mLabelOffsetX, y + mLabelOffsetY);
    }
    // Undoes the shift DrawBox made for a press, so the label drawn in between was shifted too and
    // the graphics leave as they came.
    if (pressed) g->Translate(-mPressOffsetX, -mPressOffsetY);
}

// The whole image as the box moves with the press; a cell of it leaves the box in place
// and moves only the label.
void DialogButton::DrawBox(Graphics* g, bool pressed) {
    const Rect face(0, 0, mWidth, mHeight);
    // No cells set: the whole image is tiled and shifted along with the label on a press.
    if (mNormalRect.mWidth == 0) {
        if (pressed) g->Translate(mPressOffsetX, mPressOffsetY);
        g->DrawImageTiledBox(face, mBoxImage);
        return;
    }
    // Cells are chosen in order: disabled (only when that cell has size), down, fading hover,
    // hover, normal.
    if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0) {
        g->DrawImageTiledBox(mDisabledRect, face, mBoxImage);
    } else if (pressed) {
        g->DrawImageTiledBox(mDownRect, face, mBoxImage);
    } else if (mHoverAlpha > 0.0) {
        // While fading in, the normal cell lies under an over cell tinted white at the hover
        // alpha, e.g. 0.5 gives alpha 127; the previous tint setting is restored.
        if (mHoverAlpha < 1.0) g->DrawImageTiledBox(mNormalRect, face, mBoxImage);
        const bool tinting = g->GetTintImages();
        g->SetColor(Color(255, 255, 255, int(mHoverAlpha * 255.0)));
        g->SetTintImages(true);
        g->DrawImageTiledBox(mOverRect, face, mBoxImage);
        g->SetTintImages(tinting);
    } else if (mIsOver) {
        g->DrawImageTiledBox(mOverRect, face, mBoxImage);
    } else {
        g->DrawImageTiledBox(mNormalRect, face, mBoxImage);
    }
    // Translated after the cell is drawn, so the box stays put and only the label moves.
    if (pressed) g->Translate(mPressOffsetX, mPressOffsetY);
}

}  // namespace Orvo
