// DialogListener.h - what a dialog tells its owner about its buttons: a press, and a
// click (press and release over the button), with the dialog's and the button's ids.
#pragma once

namespace Orvo {

class DialogListener {
public:
    virtual void DialogButtonPressed(int /*dialogId*/, int /*buttonId*/) {}
    virtual void DialogButtonClicked(int /*dialogId*/, int /*buttonId*/) {}

protected:
    ~DialogListener() = default;
};

}  // namespace Orvo
