// ScrollBar.h - the scroll bar that edit and list controls draw along their side: its
// parts, the position the thumb stands for, clicks and thumb drags. Internal to platform/.
#pragma once

#include "platform/Backend.h"

#include "platform/Gdi.h"

namespace platform::detail {

constexpr int SCROLL_BAR_SIZE = 16;

class ScrollBar {
public:
    enum class Part { NONE, LINE_UP, LINE_DOWN, PAGE_UP, PAGE_DOWN, THUMB };

    // Where the bar lies in its control, and whether it runs top to bottom.
    void Place(const win32::RECT& rect, bool vertical) {
        mRect = rect;
        mVertical = vertical;
    }
    // The range scrolled: total units, units in view, and the first unit in view.
    void SetRange(int total, int page, int position);
    int Position() const { return mPosition; }
    int MaxPosition() const;
    const win32::RECT& Rect() const { return mRect; }
    bool Contains(int x, int y) const;

    Part HitTest(int x, int y) const;
    // A press on the bar: the position it asks for (the thumb starts a drag).
    int Press(int x, int y);
    // The pointer moved while the thumb is dragged: the position it asks for.
    int Drag(int x, int y) const;
    bool Dragging() const { return mDragging; }
    void Release() { mDragging = false; }

    void Paint(win32::HDC dc) const;

private:
    int Length() const;  // of the bar along its run
    int TrackLength() const;
    int ThumbLength() const;
    int ThumbStart() const;  // from the start of the track
    int Along(int x, int y) const;

    win32::RECT mRect{};
    bool mVertical = true;
    int mTotal = 0;
    int mPage = 1;
    int mPosition = 0;
    bool mDragging = false;
    int mGrabOffset = 0;
};

}  // namespace platform::detail
