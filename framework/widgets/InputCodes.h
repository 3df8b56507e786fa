// InputCodes.h - the codes the widget tree hands around for keys and mouse buttons.
#pragma once

namespace Orvo {

// A Windows virtual-key code; the manager records codes 0..254 as held.
using KeyCode = int;

// The mouse event code of a press or release: 1 left click, 2 left double click,
// -1 right click, -2 right double click, 3 middle click.
using ClickCode = int;
constexpr ClickCode CLICK_LEFT = 1;
constexpr ClickCode CLICK_LEFT_DOUBLE = 2;
constexpr ClickCode CLICK_RIGHT = -1;
constexpr ClickCode CLICK_RIGHT_DOUBLE = -2;
constexpr ClickCode CLICK_MIDDLE = 3;

// The button of the button-and-count form of the mouse handlers.
enum MouseButton {
    MOUSE_BUTTON_LEFT = 0,
    MOUSE_BUTTON_RIGHT = 1,
    MOUSE_BUTTON_MIDDLE = 2,
};

// Bits of the held-button masks: 1 left, 2 right, 4 middle.
using ButtonMask = int;
constexpr ButtonMask BUTTON_MASK_LEFT = 1;
constexpr ButtonMask BUTTON_MASK_RIGHT = 2;
constexpr ButtonMask BUTTON_MASK_MIDDLE = 4;

// Negative codes are the right button, 3 the middle one, anything else the left.
constexpr ButtonMask ButtonMaskOfClickCode(ClickCode code) {
    return code < 0 ? BUTTON_MASK_RIGHT : (code == CLICK_MIDDLE ? BUTTON_MASK_MIDDLE : BUTTON_MASK_LEFT);
}

// The button-and-count form of a click code: 3 is (middle, 1), a negative code is
// (right, -code), any other code is (left, code).
struct ButtonAndCount {
    int mButton;
    int mClickCount;
};
constexpr ButtonAndCount SplitClickCode(ClickCode code) {
    if (code == CLICK_MIDDLE) return ButtonAndCount{MOUSE_BUTTON_MIDDLE, 1};
    if (code < 0) return ButtonAndCount{MOUSE_BUTTON_RIGHT, -code};
    return ButtonAndCount{MOUSE_BUTTON_LEFT, code};
}

}  // namespace Orvo
