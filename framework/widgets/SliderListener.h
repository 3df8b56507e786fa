// SliderListener.h - what a slider tells its owner: its value 0..1, with its id.
#pragma once

namespace Orvo {

class SliderListener {
public:
    virtual void SliderValueChanged(int /*id*/, double /*value*/) {}

protected:
    ~SliderListener() = default;
};

}  // namespace Orvo
