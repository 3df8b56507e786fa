// ScrollListener.h - what a scroll bar tells its owner: the new position, with its id.
#pragma once

namespace Orvo {

class ScrollListener {
public:
    virtual void ScrollPositionChanged(int /*id*/, double /*position*/) {}

protected:
    ~ScrollListener() = default;
};

}  // namespace Orvo
