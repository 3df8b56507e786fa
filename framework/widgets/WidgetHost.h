// WidgetHost.h - what the widgets need of the application: the cursor kinds and the
// choice of cursor, its dialog listener, one step of its loop, the closing of a dialog it
// registered, its activity, the clipboard and whether high characters may be typed. The
// application implements it and registers itself when it is made.
#pragma once

#include <string>

#include "framework/core/Registered.h"
#include "platform/Win32Types.h"

namespace Orvo {

// The cursor kinds a widget can ask for.
enum AppCursor : int {
    CURSOR_ARROW = 0,
    CURSOR_HAND = 1,
    CURSOR_GRAB = 2,
    CURSOR_IBEAM = 3,
    CURSOR_FORBIDDEN = 4,
    CURSOR_MOVE = 5,
    CURSOR_RESIZE_NESW = 6,
    CURSOR_RESIZE_NS = 7,
    CURSOR_RESIZE_NWSE = 8,
    CURSOR_RESIZE_WE = 9,
    CURSOR_BUSY = 10,
    CURSOR_HIDDEN = 11,
    CURSOR_IMAGE = 12,
    NUM_CURSORS = 13
};

class DialogListener;

class WidgetHost : public Registered<WidgetHost> {
public:
    virtual void SelectCursor(AppCursor cursor) = 0;
    // The listener of the dialogs made without one of their own.
    virtual DialogListener* GetDialogListener() = 0;
    // One step of the application's loop; false once the application is not going on.
    virtual bool StepApp(bool* updated) = 0;
    // Closes, removes and deletes (later) the dialog registered under the id.
    virtual bool CloseDialogById(int id) = 0;
    // Whether the application is the active one.
    virtual bool IsAppActive() = 0;
    // A system cursor shown in place of the chosen kind; null for none.
    virtual void SetForcedCursor(win32::HCURSOR cursor) = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    virtual std::string GetClipboardText() = 0;
    // Whether typed characters above 127 are taken.
    virtual bool AreHighCharsAllowed() = 0;

protected:
    ~WidgetHost() = default;
};

}  // namespace Orvo
