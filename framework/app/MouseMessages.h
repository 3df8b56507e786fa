// MouseMessages.h - what a queued mouse message says about its button, as the live input
// routing and the demo recording of input both read it.
#pragma once

#include "framework/widgets/InputCodes.h"
#include "platform/WindowMessages.h"

namespace Orvo {

inline bool IsMouseMessage(win32::UINT message) {
    return message >= win32::WM_MOUSEMOVE && message <= win32::WM_MBUTTONUP;
}

// The click code of a button message, 0 for a move.
inline ClickCode ClickCodeOf(win32::UINT message) {
    switch (message) {
    case win32::WM_LBUTTONDOWN:
    case win32::WM_LBUTTONUP: return CLICK_LEFT;
    case win32::WM_LBUTTONDBLCLK: return CLICK_LEFT_DOUBLE;
    case win32::WM_RBUTTONDOWN:
    case win32::WM_RBUTTONUP: return CLICK_RIGHT;
    case win32::WM_RBUTTONDBLCLK: return CLICK_RIGHT_DOUBLE;
    case win32::WM_MBUTTONDOWN:
    case win32::WM_MBUTTONUP: return CLICK_MIDDLE;
    default: return 0;
    }
}

inline bool IsButtonUp(win32::UINT message) {
    return message == win32::WM_LBUTTONUP || message == win32::WM_RBUTTONUP || message == win32::WM_MBUTTONUP;
}

}  // namespace Orvo
