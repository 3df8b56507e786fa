// CheckboxListener.h - what a check box tells its owner: its new state, with its id.
#pragma once

namespace Orvo {

class CheckboxListener {
public:
    virtual void CheckboxChecked(int /*id*/, bool /*checked*/) {}

protected:
    ~CheckboxListener() = default;
};

}  // namespace Orvo
