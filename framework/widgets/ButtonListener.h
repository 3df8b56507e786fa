// ButtonListener.h - what a button tells its owner: presses, releases, holds, and the
// mouse entering, leaving and moving over it, each with the button's id.
#pragma once

namespace Orvo {

// Every operation does nothing by default, except that the press with a click count
// passes on to the press without one. Held as a second base by the classes that listen.
class ButtonListener {
public:
    virtual void ButtonPressed(int id, int /*clickCount*/) { ButtonPressed(id); }
    virtual void ButtonPressed(int /*id*/) {}
    virtual void ButtonReleased(int /*id*/) {}
    virtual void ButtonHeld(int /*id*/) {}
    virtual void ButtonEntered(int /*id*/) {}
    virtual void ButtonExited(int /*id*/) {}
    virtual void ButtonMouseMoved(int /*id*/, int /*x*/, int /*y*/) {}

protected:
    ~ButtonListener() = default;
};

}  // namespace Orvo
