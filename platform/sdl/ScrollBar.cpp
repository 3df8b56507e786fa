// ScrollBar.cpp - the side scroll bar of edit and list controls: geometry, clicks, drags.
#include "platform/sdl/ScrollBar.h"

#include <algorithm>

#include "platform/Controls.h"
#include "platform/sdl/ControlLook.h"

namespace platform::detail {

// The thumb is kept at least this many pixels long, unless the track itself is shorter, since
// ThumbLength takes the smaller of the two.
constexpr int MIN_THUMB = 8;

// Total is kept at zero or more and page at one or more, so MaxPosition never goes negative; the
// position is then clamped, e.g. total 100, page 30, position 90 becomes 70.
void ScrollBar::SetRange(int total, int page, int position) {
    mTotal = std::max(total, 0);
    mPage = std::max(page, 1);
    mPosition = std::clamp(position, 0, MaxPosition());
}

int ScrollBar::MaxPosition() const { return std::max(mTotal - mPage, 0); }

bool ScrollBar::Contains(int x, int y) const {
    return x >= mRect.left && x < mRect.right && y >= mRect.top && y < mRect.bottom;
}

int ScrollBar::Length() const { return mVertical ? mRect.bottom - mRect.top : mRect.right - mRect.left; }

// The track is the bar minus its two arrow buttons, each SCROLL_BAR_SIZE long; a bar shorter than
// two buttons has no track.
int ScrollBar::TrackLength() const { return std::max(Length() - 2 * SCROLL_BAR_SIZE, 0); }

int ScrollBar::ThumbLength() const {
    if (mTotal <= mPage) return TrackLength();
    // The thumb takes the share page/total of the track, e.g. track 200, page 30, total 100 gives
    // 60 pixels; the product is widened to 64 bits before dividing.
    return std::min(TrackLength(), std::max(MIN_THUMB, int(int64_t(TrackLength()) * mPage / mTotal)));
}

int ScrollBar::ThumbStart() const {
    const int room = TrackLength() - ThumbLength();
    if (room <= 0 || MaxPosition() == 0) return 0;
    // Position 0..MaxPosition maps linearly onto 0..room, e.g. room 140, position 35, max 70 puts
    // the thumb 70 pixels into the track.
    return int(int64_t(room) * mPosition / MaxPosition());
}

int ScrollBar::Along(int x, int y) const { return mVertical ? y - mRect.top : x - mRect.left; }

ScrollBar::Part ScrollBar::HitTest(int x, int y) const {
    if (!Contains(x, y)) return Part::NONE;
    const int along = Along(x, y);
    if (along < SCROLL_BAR_SIZE) return Part::LINE_UP;
    if (along >= Length() - SCROLL_BAR_SIZE) return Part::LINE_DOWN;
    const int inTrack = along - SCROLL_BAR_SIZE;
    if (inTrack < ThumbStart()) return Part::PAGE_UP;
    if (inTrack >= ThumbStart() + ThumbLength()) return Part::PAGE_DOWN;
    return Part::THUMB;
}

int ScrollBar::Press(int x, int y) {
    switch (HitTest(x, y)) {
    case Part::LINE_UP: return std::max(mPosition - 1, 0);
    case Part::LINE_DOWN: return std::min(mPosition + 1, MaxPosition());
    case Part::PAGE_UP: return std::max(mPosition - mPage, 0);
    case Part::PAGE_DOWN: return std::min(mPosition + mPage, MaxPosition());
    case Part::THUMB:
        mDragging = true;
        // The pointer's distance from the thumb's start is kept so that Drag moves the thumb with
        // the pointer instead of snapping its start under it.
        mGrabOffset = Along(x, y) - SCROLL_BAR_SIZE - ThumbStart();
        return mPosition;
    default: return mPosition;
    }
}

int ScrollBar::Drag(int x, int y) const {
    const int room = TrackLength() - ThumbLength();
    if (!mDragging || room <= 0) return mPosition;
    const int start = std::clamp(Along(x, y) - SCROLL_BAR_SIZE - mGrabOffset, 0, room);
    // This inverts ThumbStart, rounding to the nearest position: room 140, max 70 and a thumb
    // start of 71 give (4970 + 70) / 140 = 36.
    return int((int64_t(start) * MaxPosition() + room / 2) / room);
}

namespace {

// A small filled triangle pointing up, down, left or right, centred in the box.
void Arrow(win32::HDC dc, const win32::RECT& box, bool vertical, bool forward, win32::COLORREF color) {
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    for (int row = 0; row < 4; ++row) {
        // Four rows whose half-width shrinks from 3 to 0 when forward, so the tip points down or
        // right, and grows from 0 to 3 otherwise.
        const int half = forward ? 3 - row : row;
        if (vertical) {
            FillBox(dc, {cx - half, cy - 2 + row, cx + half + 1, cy - 1 + row}, color);
        } else {
            FillBox(dc, {cx - 2 + row, cy - half, cx - 1 + row, cy + half + 1}, color);
        }
    }
}

}  // namespace

void ScrollBar::Paint(win32::HDC dc) const {
    FillBox(dc, mRect, win32::RGB(245, 244, 238));
    // With no more units than fit in view, the arrows are greyed and no thumb is drawn, matching
    // ThumbLength filling the whole track.
    const bool active = mTotal > mPage;
    const win32::COLORREF glyph = SystemColor(active ? win32::COLOR_BTNTEXT : win32::COLOR_GRAYTEXT);
    win32::RECT first = mRect;
    win32::RECT last = mRect;
    if (mVertical) {
        first.bottom = first.top + SCROLL_BAR_SIZE;
        last.top = last.bottom - SCROLL_BAR_SIZE;
    } else {
        first.right = first.left + SCROLL_BAR_SIZE;
        last.left = last.right - SCROLL_BAR_SIZE;
    }
    for (win32::RECT* button : {&first, &last}) {
        win32::RECT face = *button;
        FillBox(dc, face, SystemColor(win32::COLOR_BTNFACE));
        RaisedEdge(dc, face);
    }
    Arrow(dc, first, mVertical, false, glyph);
    Arrow(dc, last, mVertical, true, glyph);
    if (!active) return;
    win32::RECT thumb = mRect;
    const int start = SCROLL_BAR_SIZE + ThumbStart();
    if (mVertical) {
        thumb.top = mRect.top + start;
        thumb.bottom = thumb.top + ThumbLength();
    } else {
        thumb.left = mRect.left + start;
        thumb.right = thumb.left + ThumbLength();
    }
    FillBox(dc, thumb, SystemColor(win32::COLOR_BTNFACE));
    RaisedEdge(dc, thumb);
}

}  // namespace platform::detail
