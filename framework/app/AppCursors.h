// AppCursors.h - the cursor the application shows: the kind a widget asked for, the
// software cursor images, the Windows cursor of each kind and the application's own
// pointing-hand and grabbing-hand cursors. The choice is worked out apart from showing
// it, so it is tested with no window or display.
#pragma once

#include <array>

#include "framework/widgets/WidgetHost.h"
#include "platform/Win32Types.h"

namespace Orvo {

class DDInterface;
class Image;

// The cursor members of the application object, under its member names. The application
// inherits them, so they stay reachable as its own members.
struct AppCursorsState {
    AppCursor mCursor = CURSOR_ARROW;
    std::array<Image*, NUM_CURSORS> mCursorImages{};  // not owned
    bool mCustomCursors = false;
    // Set by a widget that shows a control's own cursor.
    win32::HCURSOR mForcedCursor = nullptr;
    bool mWindowsCursorShown = true;
    // Made by CreateOwn, destroyed with the AppCursors.
    win32::HCURSOR mHandCursor = nullptr;
    win32::HCURSOR mGrabCursor = nullptr;
};

// What the choice depends on besides the cursor state, as the application sees it now.
struct CursorSituation {
    bool crashed = false;
    bool mouseIn = false;
    bool playingDemo = false;
    // During playback: the real mouse is over the game area (it then shows it has no say).
    bool realMouseInside = false;
};

// What is shown: the software cursor's image (null: none) and the Windows cursor (null:
// none); windowsCursor tells whether the Windows cursor is the one the user sees.
struct CursorChoice {
    Image* softwareImage = nullptr;
    win32::HCURSOR shownCursor = nullptr;
    bool windowsCursor = true;
};

class AppCursors {
public:
    explicit AppCursors(AppCursorsState& state) : mState(state) {}
    ~AppCursors();
    AppCursors(const AppCursors&) = delete;
    AppCursors& operator=(const AppCursors&) = delete;

    // Makes the own hand cursors unless they exist.
    void CreateOwn();
    // The Windows cursor shown for a kind when no software image applies (null: none).
    win32::HCURSOR WindowsCursorFor(AppCursor cursor) const;
    // Kinds outside 0..NUM_CURSORS-1 are ignored; false then.
    bool AssignImage(int kind, Image* image);
    CursorChoice Choose(const CursorSituation& situation) const;
    // Shows the choice on the system and the display and keeps mWindowsCursorShown; true
    // when the display's software cursor changed (it shows at the next presentation).
    bool Show(const CursorChoice& choice, DDInterface& display);
    // Whether the real mouse is inside the client area of the window's given size.
    static bool RealMouseInside(win32::HWND window, int width, int height);

private:
    AppCursorsState& mState;
};

}  // namespace Orvo
