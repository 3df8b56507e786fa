// Checkbox.cpp - the check box's toggling and its three looks.
#include "framework/widgets/Checkbox.h"

#include "framework/graphics/Graphics.h"
#include "framework/widgets/CheckboxListener.h"

namespace Orvo {

Checkbox::Checkbox(Image* uncheckedImage, Image* checkedImage, int id, CheckboxListener* listener)
    : mListener(listener), mId(id), mUncheckedImage(uncheckedImage), mCheckedImage(checkedImage) {
    mHandCursor = true;
}

Checkbox::~Checkbox() = default;

// Sets the state directly instead of toggling; with tellListener false the change is silent and
// only the redraw is requested.
void Checkbox::SetChecked(bool checked, bool tellListener) {
    mChecked = checked;
    if (tellListener && mListener != nullptr) mListener->CheckboxChecked(mId, checked);
    MarkDirty();
}

bool Checkbox::IsChecked() { return mChecked; }

void Checkbox::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
    // Every press toggles, whatever the button or click count, and the listener always hears the
    // new state.
    mChecked = !mChecked;
    if (mListener != nullptr) mListener->CheckboxChecked(mId, mChecked);
    MarkDirty();
}

void Checkbox::Draw(Graphics* g) {
    // The look is chosen in this order: two whole images when no cell is set, cells of the
    // unchecked image when mCheckedRect has a width, and the drawn box only when both images are
    // null; one image without cells draws nothing.
    if (mCheckedRect.mWidth == 0 && mUncheckedImage != nullptr && mCheckedImage != nullptr) {
        g->DrawImage(mChecked ? mCheckedImage : mUncheckedImage, 0, 0);
        return;
    }
    if (mCheckedRect.mWidth != 0 && mUncheckedImage != nullptr) {
        g->DrawImage(mUncheckedImage, 0, 0, mChecked ? mCheckedRect : mUncheckedRect);
        return;
    }
    if (mUncheckedImage != nullptr || mCheckedImage != nullptr) return;
    g->SetColor(mOutlineColor);
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetColor(mFillColor);
    g->FillRect(1, 1, mWidth - 2, mHeight - 2);
    if (!mChecked) return;
    g->SetColor(mCheckColor);
    g->DrawLine(1, 1, mWidth - 2, mHeight - 2);
    g->DrawLine(mWidth - 1, 1, 1, mHeight - 2);
}

}  // namespace Orvo
