// ButtonWidget.cpp - the push button's events, hover fade and its two looks: bevelled
// flat colours without images, or state images with an optional fading hover image.
#include "framework/widgets/ButtonWidget.h"

#include "framework/display/DisplayHost.h"
#include "framework/display/SysFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/WidgetManager.h"

namespace Orvo {

namespace {

// Rows follow the ButtonColor order, so row i is the default for colour index i; the constructor
// hands all six rows to SetColors.
constexpr int DEFAULT_COLORS[][3] = {
    {0, 0, 0},        // BUTTON_COLOR_LABEL
    {0, 0, 0},        // BUTTON_COLOR_LABEL_HOVER
    {0, 0, 0},        // BUTTON_COLOR_EDGE_DARK
    {255, 255, 255},  // BUTTON_COLOR_EDGE_LIGHT
    {132, 132, 132},  // BUTTON_COLOR_EDGE_SHADOW
    {212, 212, 212},  // BUTTON_COLOR_FACE
};

}  // namespace

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mListener(listener) {
    mHasAlpha = true;
    SetColors(DEFAULT_COLORS, 6);
}

// Deletes the font the button owns: either SetFont's duplicate or the SysFont made by
// EnsureDefaultFont.
ButtonWidget::~ButtonWidget() { delete mFont; }

// A nonzero source width means the state is a cell of one sheet, so the cell is cut from
// mNormalImage whatever image is passed. Otherwise the given image is drawn whole.
void ButtonWidget::DrawButtonImage(Graphics* g, Image* image, const Rect& source, int x, int y) {
    if (source.mWidth != 0) {
        g->DrawImage(mNormalImage, x, y, source);
        return;
    }
    g->DrawImage(image, x, y);
}

void ButtonWidget::SetFont(Font* font) {
    // The old font is released first. Passing null clears the font, and the caller keeps ownership
    // of the font it passed.
    delete mFont;
    mFont = font != nullptr ? font->Duplicate() : nullptr;
}

bool ButtonWidget::IsButtonDown() { return mIsDown && mIsOver && !mDisabled; }

void ButtonWidget::EnsureDefaultFont(int pointSize, int charSet) {
    // Draw calls this every frame with 10 points and char set 0. A font set before the first Draw
    // is kept, and no font is made for an empty label.
    if (mFont != nullptr || mLabel.empty()) return;
    mFont = new SysFont(DisplayHost::Current(), "Arial Unicode MS", pointSize, charSet, false, false, false);
}

void ButtonWidget::Update() {
    Widget::Update();
    // ButtonHeld is sent on every update for as long as the button is held with the pointer over
    // it.
    if (mIsDown && mIsOver && mListener != nullptr) mListener->ButtonHeld(mId);
    if (!mIsDown && !mIsOver && mHoverAlpha > 0.0) {
        // A positive step fades out gradually; for example, a step of 0.25 takes four updates to
        // go from 1.0 to 0. A zero step clears the alpha at once.
        mHoverAlpha = mHoverFadeOutStep > 0.0 ? mHoverAlpha - mHoverFadeOutStep : 0.0;
        if (mHoverAlpha < 0.0) mHoverAlpha = 0.0;
        MarkDirty();
    } else if (mIsOver && mHoverFadeInStep > 0.0 && mHoverAlpha < 1.0) {
        mHoverAlpha += mHoverFadeInStep;
        if (mHoverAlpha > 1.0) mHoverAlpha = 1.0;
        MarkDirty();
    }
}

void ButtonWidget::SetDisabled(bool disabled) {
    Widget::SetDisabled(disabled);
    // Only a disabled state image changes the look, so without one no redraw is requested.
    if (HasStateImage(mDisabledImage, mDisabledRect)) MarkDirty();
}

void ButtonWidget::RedrawForHover() {
    const bool changesLook = mIsDown || HasStateImage(mOverImage, mOverRect) ||
                             GetColor(BUTTON_COLOR_LABEL_HOVER) != GetColor(BUTTON_COLOR_LABEL);
    if (changesLook) MarkDirty();
}

void ButtonWidget::MouseEnter() {
    Widget::MouseEnter();
    // With no fade-in the alpha is reset, so Update's fade-out path stays idle. The over image
    // then appears through the plain hover branch of DrawImages.
    if (mHoverFadeInStep == 0.0 && mHoverAlpha > 0.0) mHoverAlpha = 0.0;
    RedrawForHover();
    if (mListener != nullptr) mListener->ButtonEntered(mId);
}

void ButtonWidget::MouseLeave() {
    Widget::MouseLeave();
    // With a fade-out step but an alpha still 0, the hover image came at once. Setting 1.0 lets it
    // fade out from full.
    if (mHoverFadeOutStep == 0.0 && mHoverAlpha > 0.0)
        mHoverAlpha = 0.0;
    else if (mHoverFadeOutStep > 0.0 && mHoverAlpha == 0.0)
        mHoverAlpha = 1.0;
    RedrawForHover();
    if (mListener != nullptr) mListener->ButtonExited(mId);
}

void ButtonWidget::MouseMove(int x, int y) {
    Widget::MouseMove(x, y);
    if (mListener != nullptr) mListener->ButtonMouseMoved(mId, x, y);
}

void ButtonWidget::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
    // The press goes out with its click count; ButtonListener's default forwards that call to
    // ButtonPressed(id).
    if (mListener != nullptr) mListener->ButtonPressed(mId, clickCount);
    MarkDirty();
}

void ButtonWidget::MouseUp(int x, int y, int button, int clickCount) {
    Widget::MouseUp(x, y, button, clickCount);
    // A release counts only if the pointer is still over the button and the application has focus.
    const bool appHasFocus = mWidgetManager != nullptr && mWidgetManager->mAppHasFocus;
    if (mIsOver && appHasFocus && mListener != nullptr) mListener->ButtonReleased(mId);
    MarkDirty();
}

void ButtonWidget::Draw(Graphics* g) {
    if (mSkipDraw) return;
    EnsureDefaultFont(10, 0);
    bool pressed = IsButtonDown();
    // mInvertPressed swaps the pressed and raised looks.
    if (mInvertPressed) pressed = !pressed;

    int labelX = 0;
    int labelY = 0;
    if (mFont != nullptr) {
        const int labelWidth = mFont->StringWidth(mLabel);
        if (mLabelJustification == 0)
            labelX = (mWidth - labelWidth) / 2;
        else if (mLabelJustification == 1)
            labelX = mWidth - labelWidth;
        const int ascent = mFont->GetAscent();
        // Centres the text vertically by its ascent. For example, a height of 20 and an ascent of
        // 12 give (20 + 12 - 2 - 1) / 2 = 14.
        labelY = (mHeight + ascent - ascent / 6 - 1) / 2;
    }
    g->SetFont(mFont);

    // The bevelled look is used only when neither a normal image nor a down image is set.
    if (mNormalImage == nullptr && mDownImage == nullptr)
        DrawImageLess(g, pressed, labelX, labelY);
    else
        DrawImages(g, pressed, labelX, labelY);
}

void ButtonWidget::DrawLabel(Graphics* g, int colorIndex, int x, int y) {
    if (mFont == nullptr) return;
    g->SetColor(GetColor(colorIndex));
    g->DrawString(mLabel, x, y);
}

void ButtonWidget::DrawImageLess(Graphics* g, bool pressed, int labelX, int labelY) {
    const int w = mWidth;
    const int h = mHeight;
    if (!mSkipFrame) {
        g->SetColor(GetColor(BUTTON_COLOR_FACE));
        g->FillRect(0, 0, w, h);
        // Raised: light top and left, dark and shadow bottom and right; sunken: the reverse.
        const int topLeft = pressed ? BUTTON_COLOR_EDGE_DARK : BUTTON_COLOR_EDGE_LIGHT;
        const int bottomRight = pressed ? BUTTON_COLOR_EDGE_LIGHT : BUTTON_COLOR_EDGE_DARK;
        g->SetColor(GetColor(topLeft));
        g->FillRect(0, 0, w - 1, 1);
        g->FillRect(0, 0, 1, h - 1);
        g->SetColor(GetColor(bottomRight));
        g->FillRect(0, h - 1, w, 1);
        g->FillRect(w - 1, 0, 1, h);
        g->SetColor(GetColor(BUTTON_COLOR_EDGE_SHADOW));
        // The shadow line sits just inside the dark edge: top-left when sunken, bottom-right when
        // raised.
        if (pressed) {
            g->FillRect(1, 1, w - 3, 1);
            g->FillRect(1, 1, 1, h - 3);
        } else {
            g->FillRect(1, h - 2, w - 2, 1);
            g->FillRect(w - 2, 1, 1, h - 2);
        }
    }
    const int labelColor = mIsOver ? BUTTON_COLOR_LABEL_HOVER : BUTTON_COLOR_LABEL;
    // A pressed label moves one pixel down and right, with the face.
    const int offset = pressed ? 1 : 0;
    DrawLabel(g, labelColor, labelX + offset, labelY + offset);
}

void ButtonWidget::DrawImages(Graphics* g, bool pressed, int labelX, int labelY) {
    if (pressed) {
        // Without a down image, the over or normal image is shifted one pixel so it still looks
        // pushed.
        if (HasStateImage(mDownImage, mDownRect))
            DrawButtonImage(g, mDownImage, mDownRect, 0, 0);
        else if (HasStateImage(mOverImage, mOverRect))
            DrawButtonImage(g, mOverImage, mOverRect, 1, 1);
        else
            DrawButtonImage(g, mNormalImage, mNormalRect, 1, 1);
        DrawLabel(g, BUTTON_COLOR_LABEL_HOVER, labelX + 1, labelY + 1);
        return;
    }
    const bool hasHover = HasStateImage(mOverImage, mOverRect);
    if (mDisabled && HasStateImage(mDisabledImage, mDisabledRect)) {
        DrawButtonImage(g, mDisabledImage, mDisabledRect, 0, 0);
    } else if (mHoverAlpha > 0.0 && hasHover) {
        // The normal image is drawn underneath only while the hover image is partly transparent.
        if (HasStateImage(mNormalImage, mNormalRect) && mHoverAlpha < 1.0)
            DrawButtonImage(g, mNormalImage, mNormalRect, 0, 0);
        const bool tinting = g->GetTintImages();
        // The hover image is tinted white at the fade alpha; for example, 0.5 gives 127. The
        // earlier tint setting is restored afterwards.
        g->SetColor(Color(255, 255, 255, int(mHoverAlpha * 255.0)));
        g->SetTintImages(true);
        DrawButtonImage(g, mOverImage, mOverRect, 0, 0);
        g->SetTintImages(tinting);
    } else if ((mIsOver || mIsDown) && hasHover) {
        DrawButtonImage(g, mOverImage, mOverRect, 0, 0);
    } else if (HasStateImage(mNormalImage, mNormalRect)) {
        DrawButtonImage(g, mNormalImage, mNormalRect, 0, 0);
    }
    DrawLabel(g, mIsOver ? BUTTON_COLOR_LABEL_HOVER : BUTTON_COLOR_LABEL, labelX, labelY);
}

}  // namespace Orvo
