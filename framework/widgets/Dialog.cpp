// Dialog.cpp - the dialog's buttons and fonts, layout, preferred height, drawing, moving
// by mouse and the wait for a result.
#include "framework/widgets/Dialog.h"

#include "framework/display/DisplayHost.h"
#include "framework/display/SysFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/DialogButton.h"
#include "framework/widgets/DialogListener.h"
#include "framework/widgets/WidgetHost.h"
#include "framework/widgets/WidgetManager.h"

namespace Orvo {

std::string gDialogYesLabel = "YES";
std::string gDialogNoLabel = "NO";
std::string gDialogOkLabel = "OK";
std::string gDialogCancelLabel = "CANCEL";

const int gDialogDefaultColors[NUM_DIALOG_COLORS][3] = {
    {255, 255, 255},  // header
    {255, 255, 0},    // body
    {255, 255, 255},  // footer
    {255, 255, 255},  // button label
    {255, 255, 255},  // button label when hovered
    {80, 80, 80},     // frame fill
    {255, 255, 255},  // frame outline
};

namespace {

constexpr int DEFAULT_BUTTON_HEIGHT = 24;
// How far a dialog may be dragged past each edge, and how far its grab point stays
// inside its own edges.
constexpr int DRAG_MARGIN = 8;

// Returns a new font that the caller owns; EnsureFonts stores it in mHeaderFont or mBodyFont,
// which the destructor deletes.
Font* MakeDefaultFont(int pointSize) {
    return new SysFont(DisplayHost::Current(), "Arial Unicode MS", pointSize, 0, false, false, false);
}

// Limited to at most `high`, then to at least `low`: when the range is empty (a dialog
// wider than the area, or smaller than two margins) the lower limit wins on every axis.
int Limit(int value, int low, int high) {
    // Example: a 900-wide dialog in an 800-wide area gives low -8 and high 800 + 8 - 900 = -92;
    // the value drops to -92, then rises to -8.
    if (value > high) value = high;
    if (value < low) value = low;
    return value;
}

}  // namespace

// Without a button image the buttons are 24 pixels high; with one, they are as high as the image.
Dialog::Dialog(Image* backgroundImage, Image* buttonImage, int id, bool isModal, const std::string& header,
               const std::string& body, const std::string& footer, int buttonMode)
    : mBackgroundImage(backgroundImage),
      mHeaderText(header),
      mFooterText(footer),
      mBodyText(body),
      mButtonMode(buttonMode),
      mButtonHeight(buttonImage != nullptr ? buttonImage->mHeight : DEFAULT_BUTTON_HEIGHT),
      mId(id),
      mIsModal(isModal) {
    WidgetHost* host = WidgetHost::Current();
    // With no host the listener stays null and a click reaches only mResult.
    mDialogListener = host != nullptr ? host->GetDialogListener() : nullptr;
    mHasTransparencies = true;
    mHasAlpha = true;
    mPriority = 1;

    // In footer-button mode the single button carries the footer text as its label, and Draw and
    // GetPreferredHeight then leave the footer line out.
    if (buttonMode == DLG_YES_NO || buttonMode == DLG_OK_CANCEL || buttonMode == DLG_FOOTER_BUTTON) {
        mYesButton = new DialogButton(buttonImage, DLG_ID_YES, this);
        mYesButton->mLabel = buttonMode == DLG_YES_NO      ? gDialogYesLabel
                             : buttonMode == DLG_OK_CANCEL ? gDialogOkLabel
                                                           : footer;
    }
    if (buttonMode == DLG_YES_NO || buttonMode == DLG_OK_CANCEL) {
        mNoButton = new DialogButton(buttonImage, DLG_ID_NO, this);
        mNoButton->mLabel = buttonMode == DLG_YES_NO ? gDialogNoLabel : gDialogCancelLabel;
    }

    // Runs after the buttons exist, so the overridden SetColor forwards the label colours to them.
    for (int i = 0; i < NUM_DIALOG_COLORS; ++i) {
        const int* rgb = gDialogDefaultColors[i];
        Color color(rgb[0], rgb[1], rgb[2]);
        // Image-less buttons have the plain grey face: their labels are black.
        if (buttonImage == nullptr && (i == DIALOG_COLOR_BUTTON_TEXT || i == DIALOG_COLOR_BUTTON_TEXT_HIGH))
            color = Color(0, 0, 0);
        SetColor(i, color);
    }
}

// A wait running in WaitForResult learns here that the dialog is gone and takes its last result,
// so it never reads the dialog after this.
Dialog::~Dialog() {
    if (mWaitState != nullptr) {
        mWaitState->mDeleted = true;
        mWaitState->mResult = mResult;
    }
    delete mYesButton;
    delete mNoButton;
    delete mHeaderFont;
    delete mBodyFont;
}

void Dialog::SetColor(int index, const Color& color) {
    Widget::SetColor(index, color);
    for (DialogButton* button : {mYesButton, mNoButton}) {
        if (button == nullptr) continue;
        if (index == DIALOG_COLOR_BUTTON_TEXT) button->SetColor(BUTTON_COLOR_LABEL, color);
        if (index == DIALOG_COLOR_BUTTON_TEXT_HIGH) button->SetColor(BUTTON_COLOR_LABEL_HOVER, color);
    }
}

// The same font object is handed to both buttons; unlike the header and body fonts it is not
// duplicated here.
void Dialog::SetButtonFont(Font* font) {
    if (mYesButton != nullptr) mYesButton->SetFont(font);
    if (mNoButton != nullptr) mNoButton->SetFont(font);
}

// Keeps a duplicate, so the caller keeps its own font; null clears it and EnsureFonts later makes
// the 14-point default.
void Dialog::SetHeaderFont(Font* font) {
    delete mHeaderFont;
    mHeaderFont = font != nullptr ? font->Duplicate() : nullptr;
}

void Dialog::SetLinesFont(Font* font) {
    delete mBodyFont;
    mBodyFont = font != nullptr ? font->Duplicate() : nullptr;
}

void Dialog::EnsureFonts() {
    if (mHeaderFont == nullptr) mHeaderFont = MakeDefaultFont(14);
    if (mBodyFont == nullptr) mBodyFont = MakeDefaultFont(12);
}

bool Dialog::IsModal() { return mIsModal; }

int Dialog::WaitForResult(bool autoKill) {
    WidgetHost* host = WidgetHost::Current();
    if (host == nullptr) return mResult;
    // A step may close the dialog, and the delete queue may delete it inside that step:
    // the destructor leaves its result here and the wait ends without touching it again.
    WaitState state;
    // Nested waits on one dialog chain their states: the inner wait saves the outer one and, if
    // the dialog dies, copies its deleted flag and result into it so the outer loop stops too.
    WaitState* outerState = mWaitState;
    mWaitState = &state;
    bool goOn = true;
    // Each step runs the application once; the loop ends on deletion, on StepApp returning false,
    // when the dialog leaves its manager or when a button release sets mResult.
    do {
        goOn = host->StepApp(nullptr);
    } while (!state.mDeleted && goOn && mWidgetManager != nullptr && mResult == INT_MAX);
    if (state.mDeleted) {
        if (outerState != nullptr) *outerState = state;
        return state.mResult;
    }
    mWaitState = outerState;
    // The result is read before the close request, so nothing of the dialog is read after it.
    const int result = mResult;
    if (autoKill) host->CloseDialogById(mId);
    return result;
}

void Dialog::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    // Buttons are top-level widgets, so their positions add mX and mY instead of being relative to
    // the dialog.
    const int left = mX + mBackgroundInsets.mLeft + mContentInsets.mLeft;
    const int inner = mWidth - mContentInsets.mLeft - mContentInsets.mRight - mBackgroundInsets.mLeft -
                      mBackgroundInsets.mRight;
    const int top = mY + mHeight - mContentInsets.mBottom - mBackgroundInsets.mBottom - mButtonHeight;
    if (mYesButton != nullptr && mNoButton != nullptr) {
        // Example: width 400, zero background insets, 24-pixel content insets, spacing 8, no side
        // padding: inner 352, each button (352 - 8) / 2 = 172, the second starting 180 right of
        // the first.
        const int buttonWidth = (inner - 2 * mButtonSidePadding - mButtonSpacing) / 2;
        const int yesX = left + mButtonSidePadding;
        mYesButton->Resize(yesX, top, buttonWidth, mButtonHeight);
        mNoButton->Resize(yesX + buttonWidth + mButtonSpacing, top, buttonWidth, mButtonHeight);
    } else if (mYesButton != nullptr) {
        mYesButton->Resize(left, top, inner, mButtonHeight);
    }
}

// Mirrors the vertical steps Draw takes: header, header spacing, wrapped body, an 8-pixel gap and
// footer line, then an 8-pixel gap plus 8 and the button height.
int Dialog::GetPreferredHeight(int width) {
    EnsureFonts();
    int height = mContentInsets.mTop + mContentInsets.mBottom + mBackgroundInsets.mTop + mBackgroundInsets.mBottom;
    bool somethingBefore = false;
    if (!mHeaderText.empty()) {
        height += mHeaderFont->GetHeight() - mHeaderFont->GetAscentPadding();
        somethingBefore = true;
    }
    if (!mBodyText.empty()) {
        if (somethingBefore) height += mHeaderSpacing;
        Graphics measure;
        measure.SetFont(mBodyFont);
        // The 4 pixels match the 2-pixel inset on each side of Draw's body rectangle, so the
        // measured wrap equals the drawn one.
        const int textWidth = width - mContentInsets.mLeft - mContentInsets.mRight - mBackgroundInsets.mLeft -
                              mBackgroundInsets.mRight - 4;
        height += GetWrappedTextHeight(&measure, textWidth, mBodyText,
                                       mBodyFont->GetLineSpacing() + mLineSpacingOffset);
        somethingBefore = true;
    }
    if (!mFooterText.empty() && mButtonMode != DLG_FOOTER_BUTTON) {
        if (somethingBefore) height += 8;
        height += mHeaderFont->GetLineSpacing();
        somethingBefore = true;
    }
    if (mYesButton != nullptr) {
        if (somethingBefore) height += 8;
        // Example: header only, 24-pixel content insets, header height 20 with ascent padding 2,
        // 24-pixel buttons: 48 + 18 + 8 + 8 + 24 = 106.
        height += 8 + mButtonHeight;
    }
    return height;
}

void Dialog::DrawBackground(Graphics* g) {
    if (mBackgroundImage != nullptr) {
        const Rect box(mBackgroundInsets.mLeft, mBackgroundInsets.mTop,
                       mWidth - mBackgroundInsets.mLeft - mBackgroundInsets.mRight,
                       mHeight - mBackgroundInsets.mTop - mBackgroundInsets.mBottom);
        g->DrawImageTiledBox(box, mBackgroundImage);
        return;
    }
    // Without a background image a frame is drawn 12 pixels in from each edge, the configured
    // colours falling back to the shared table.
    const int* outline = gDialogDefaultColors[DIALOG_COLOR_OUTLINE];
    const int* fill = gDialogDefaultColors[DIALOG_COLOR_BKG];
    g->SetColor(GetColor(DIALOG_COLOR_OUTLINE, Color(outline[0], outline[1], outline[2])));
    g->DrawRect(12, 12, mWidth - 25, mHeight - 25);
    g->SetColor(GetColor(DIALOG_COLOR_BKG, Color(fill[0], fill[1], fill[2])));
    g->FillRect(13, 13, mWidth - 26, mHeight - 26);
    // Half-transparent black strips along the right and bottom margins, offset 12 pixels, form a
    // drop shadow.
    g->SetColor(Color(0, 0, 0, 128));
    g->FillRect(mWidth - 12, 24, 12, mHeight - 36);
    g->FillRect(24, mHeight - 12, mWidth - 24, 12);
}

void Dialog::Draw(Graphics* g) {
    EnsureFonts();
    DrawBackground(g);
    int y = mContentInsets.mTop + mBackgroundInsets.mTop;
    if (!mHeaderText.empty()) {
        const int ascent = mHeaderFont->GetAscent();
        // y becomes the header's baseline; after the header it moves to the header's bottom plus
        // mHeaderSpacing.
        y += ascent - mHeaderFont->GetAscentPadding();
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(DIALOG_COLOR_HEADER));
        DrawCenteredLine(g, y, mHeaderText);
        y += mHeaderFont->GetHeight() - ascent + mHeaderSpacing;
    }
    g->SetFont(mBodyFont);
    g->SetColor(GetColor(DIALOG_COLOR_LINES));
    // A zero height leaves the body's extent to DrawWrappedText, whose return value moves y below
    // the wrapped lines.
    const Rect bodyRect(mBackgroundInsets.mLeft + 2 + mContentInsets.mLeft, y,
                        mWidth - mContentInsets.mLeft - mContentInsets.mRight - mBackgroundInsets.mLeft -
                            mBackgroundInsets.mRight - 4,
                        0);
    y += DrawWrappedText(g, bodyRect, mBodyText, mBodyFont->GetLineSpacing() + mLineSpacingOffset,
                         mTextJustification);
    if (!mFooterText.empty() && mButtonMode != DLG_FOOTER_BUTTON) {
        y += 8 + mHeaderFont->GetLineSpacing();
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(DIALOG_COLOR_FOOTER));
        DrawCenteredLine(g, y, mFooterText);
    }
}

void Dialog::JoinedManager(WidgetManager* manager) {
    Widget::JoinedManager(manager);
    if (mYesButton != nullptr) manager->AddWidget(mYesButton);
    if (mNoButton != nullptr) manager->AddWidget(mNoButton);
}

void Dialog::LeftManager(WidgetManager* manager) {
    Widget::LeftManager(manager);
    if (mYesButton != nullptr) manager->RemoveWidget(mYesButton);
    if (mNoButton != nullptr) manager->RemoveWidget(mNoButton);
}

// Whenever the stacking order changes the buttons are put back directly above the dialog, so it
// never covers them.
void Dialog::OrderChanged() {
    if (mWidgetManager == nullptr) return;
    if (mYesButton != nullptr) mWidgetManager->PlaceAbove(mYesButton, this);
    if (mNoButton != nullptr) mWidgetManager->PlaceAbove(mNoButton, this);
}

void Dialog::SelectCursor(int cursor) {
    if (WidgetHost* host = WidgetHost::Current()) host->SelectCursor(AppCursor(cursor));
}

void Dialog::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
    // Only a single click starts a drag; the grab point is stored in the dialog's own coordinates.
    if (clickCount != 1) return;
    SelectCursor(CURSOR_GRAB);
    mDragging = true;
    mDragX = x;
    mDragY = y;
}

void Dialog::MouseDrag(int x, int y) {
    Widget::MouseDrag(x, y);
    if (!mDragging) return;
    const int areaWidth = mWidgetManager != nullptr ? mWidgetManager->mWidth : 0;
    const int areaHeight = mWidgetManager != nullptr ? mWidgetManager->mHeight : 0;
    // The new position keeps the grab point under the pointer, limited so at most 8 pixels hang
    // past each edge of the manager's area.
    const int newX = Limit(mX + x - mDragX, -DRAG_MARGIN, areaWidth + DRAG_MARGIN - mWidth);
    const int newY = Limit(mY + y - mDragY, -DRAG_MARGIN, areaHeight + DRAG_MARGIN - mHeight);
    // The grab point is recomputed from where the dialog actually went, so when a limit stops the
    // move the grab shifts and the dialog follows back at once: mX 500, x 150, grab 50 asks for
    // 600, stops at 508, new grab 142.
    mDragX = Limit(mX + x - newX, DRAG_MARGIN, mWidth - DRAG_MARGIN - 1);
    mDragY = Limit(mY + y - newY, DRAG_MARGIN, mHeight - DRAG_MARGIN - 1);
    Move(newX, newY);
}

void Dialog::MouseUp(int x, int y, int button, int clickCount) {
    Widget::MouseUp(x, y, button, clickCount);
    if (!mDragging) return;
    SelectCursor(CURSOR_ARROW);
    mDragging = false;
}

// Only the two button ids count; a press is reported but leaves mResult unset.
void Dialog::ButtonPressed(int id) {
    if (id != DLG_ID_YES && id != DLG_ID_NO) return;
    if (mDialogListener != nullptr) mDialogListener->DialogButtonPressed(mId, id);
}

void Dialog::ButtonReleased(int id) {
    if (id != DLG_ID_YES && id != DLG_ID_NO) return;
    // Setting mResult ends any WaitForResult loop at its next check.
    mResult = id;
    if (mDialogListener != nullptr) mDialogListener->DialogButtonClicked(mId, id);
}

void Dialog::ButtonHeld(int) {}

}  // namespace Orvo
