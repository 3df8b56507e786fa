// ScrollbarWidget.cpp - the scroll bar's range, thumb geometry, presses, drags, repeats
// and drawing.
#include "framework/widgets/ScrollbarWidget.h"

#include <cmath>
#include <limits>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/ScrollbuttonWidget.h"

namespace Orvo {

namespace {

// The thumb never gets shorter than this, however long the content.
constexpr int MIN_THUMB_SIZE = 8;
// Number of updates, or held-button calls, before the first repeat step.
constexpr int FIRST_REPEAT = 25;
constexpr int TRACK_REPEAT_RESTART = 20;  // paging repeats every 5 updates after the first
// TRACK_HELD colours whichever side of the track is held for paging.
const Color TRACK(232, 232, 232);
const Color TRACK_HELD(48, 48, 48);

// Truncated toward zero; values outside int's range (or not numbers) are held inside it.
int Trunc(double value) {
    if (std::isnan(value)) return 0;
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(value);
}

}  // namespace

// Bar and buttons start disabled and are enabled only once ClampValue finds the maximum above the
// page size. Both buttons report to this bar; id 0 steps back and id 1 steps forward.
ScrollbarWidget::ScrollbarWidget(int id, ScrollListener* listener) : mId(id), mScrollListener(listener) {
    SetDisabled(true);
    mUpButton = new ScrollbuttonWidget(0, this, 0);
    mUpButton->SetDisabled(true);
    mDownButton = new ScrollbuttonWidget(1, this, 0);
    mDownButton->SetDisabled(true);
    AddWidget(mUpButton);
    AddWidget(mDownButton);
}

ScrollbarWidget::~ScrollbarWidget() { RemoveAllWidgets(true, false); }

void ScrollbarWidget::TellListener() {
    if (mScrollListener != nullptr) mScrollListener->ScrollPositionChanged(mId, mValue);
}

// Turning hiding on hides the bar at once; the next ClampValue shows it again if it can scroll.
// Turning it off does not show it.
void ScrollbarWidget::SetHideWhenUnscrollable(bool hide) {
    mHideWhenUnscrollable = hide;
    if (!hide) return;
    SetVisible(false);
    mDownButton->SetVisible(false);
    mUpButton->SetVisible(false);
}

// Range and page changes clamp the value, and the listener hears only if clamping moved it.
void ScrollbarWidget::SetMaxValue(double maxValue) {
    mMaxValue = maxValue;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetPageSize(double pageSize) {
    mPageSize = pageSize;
    ClampValue();
    MarkDirty();
}

// SetValue tells the listener even when the value is unchanged, and a second time when ClampValue
// has moved it.
void ScrollbarWidget::SetValue(double value) {
    mValue = value;
    ClampValue();
    TellListener();
    MarkDirty();
}

void ScrollbarWidget::SetHorizontal(bool horizontal) {
    mHorizontal = horizontal;
    mUpButton->mHorizontal = horizontal;
    mDownButton->mHorizontal = horizontal;
}

// The arrows are squares as thick as the bar at both ends: a vertical bar of 16 by 200 puts them
// at y 0 and 184.
void ScrollbarWidget::ResizeScrollbar(int x, int y, int width, int height) {
    Resize(x, y, width, height);
    if (mHorizontal) {
        mUpButton->Resize(0, 0, height, height);
        mDownButton->Resize(width - height, 0, height, height);
    } else {
        mUpButton->Resize(0, 0, width, width);
        mDownButton->Resize(0, height - width, width, width);
    }
}

// Within one unit of the furthest position counts as the end: max 100, page 10 and value 89.5 give
// true.
bool ScrollbarWidget::IsAtEnd() { return mMaxValue - mPageSize - mValue <= 1.0; }

// ClampValue can already tell the listener here, and SetValue then tells it again.
void ScrollbarWidget::ScrollToEnd() {
    mValue = mMaxValue - mPageSize;
    ClampValue();
    SetValue(mValue);
}

// The up button's width is the arrow length in either orientation.
int ScrollbarWidget::GetTrackSize() { return (mHorizontal ? mWidth : mHeight) - 2 * mUpButton->mWidth; }

int ScrollbarWidget::GetThumbSize() {
    if (!CanScroll()) return 0;
    // A bar that can scroll has mMaxValue above mPageSize; a negative page makes a
    // maximum of 0 possible, which gives no thumb length to divide by.
    if (mMaxValue <= 0.0) return MIN_THUMB_SIZE;
    // Track times page over max, rounded: track 168, page 10 and max 100 give 16.8 + 0.5,
    // truncated to 17.
    const int size = Trunc(GetTrackSize() * mPageSize / mMaxValue + 0.5);
    return size < MIN_THUMB_SIZE ? MIN_THUMB_SIZE : size;
}

int ScrollbarWidget::GetThumbPosition() {
    const int arrow = mUpButton->mWidth;
    if (!CanScroll()) return arrow;
    // The value is mapped onto the free track, rounded and shifted past the up arrow: track 168,
    // thumb 17, value 45 and range 90 give 75.5 + 0.5 = 76, plus 16 makes 92.
    return Trunc((GetTrackSize() - GetThumbSize()) * mValue / (mMaxValue - mPageSize) + 0.5) + arrow;
}

int ScrollbarWidget::CompareToThumb(int x, int y) {
    const int along = mHorizontal ? x : y;
    const int position = GetThumbPosition();
    if (along < position) return -1;
    // The thumb covers pixels from position through position + size - 1.
    if (along >= position + GetThumbSize()) return 1;
    return 0;
}

void ScrollbarWidget::SetThumbPosition(int position) {
    // A thumb as long as the track (or longer) leaves no room to move: the value stays.
    const int room = GetTrackSize() - GetThumbSize();
    if (room <= 0) return;
    // Inverse of GetThumbPosition: the pixel past the arrow over the free room, scaled to the
    // value range; SetValue clamps drags past either end.
    SetValue((position - mUpButton->mWidth) * (mMaxValue - mPageSize) / double(room));
}

// The upper bound is applied before the lower one, so a page larger than the maximum leaves the
// value at 0. Enabling, and visibility when hiding is on, follow CanScroll on every call.
void ScrollbarWidget::ClampValue() {
    const double oldValue = mValue;
    if (mValue > mMaxValue - mPageSize) mValue = mMaxValue - mPageSize;
    if (mValue < 0.0) mValue = 0.0;
    const bool canScroll = CanScroll();
    SetDisabled(!canScroll);
    mUpButton->SetDisabled(!canScroll);
    mDownButton->SetDisabled(!canScroll);
    if (mHideWhenUnscrollable) {
        SetVisible(canScroll);
        mDownButton->SetVisible(canScroll);
        mUpButton->SetVisible(canScroll);
    }
    if (mValue != oldValue) TellListener();
}

// Before the thumb pages back, after it pages forward, and either starts the repeat that Update
// drives. On the thumb a drag starts from the thumb's pixel and the press point. A disabled bar
// still records the pointer.
void ScrollbarWidget::MouseDown(int x, int y, int button, int clickCount) {
    Widget::MouseDown(x, y, button, clickCount);
    if (!mDisabled) {
        switch (CompareToThumb(x, y)) {
        case -1:
            SetValue(mValue - mPageSize);
            mTrackPress = 1;
            mTrackRepeatCount = 0;
            break;
        case 0:
            mDraggingThumb = true;
            mDragThumbPos = GetThumbPosition();
            mDragStartX = x;
            mDragStartY = y;
            break;
        default:
            SetValue(mValue + mPageSize);
            mTrackPress = 2;
            mTrackRepeatCount = 0;
            break;
        }
    }
    // RepeatPaging tests this last pointer position, so paging stops once the thumb reaches the
    // pointer.
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::MouseDrag(int x, int y) {
    Widget::MouseDrag(x, y);
    if (mDraggingThumb) {
        // Only movement along the bar counts, and the thumb moves the same number of pixels from
        // its place at the press.
        const int moved = mHorizontal ? x - mDragStartX : y - mDragStartY;
        SetThumbPosition(mDragThumbPos + moved);
    }
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::MouseUp(int x, int y, int button, int clickCount) {
    Widget::MouseUp(x, y, button, clickCount);
    // Any release ends both paging and dragging.
    mTrackPress = 0;
    mDraggingThumb = false;
    MarkDirty();
}

void ScrollbarWidget::RepeatPaging(int side, double step) {
    const int wanted = side == 1 ? -1 : 1;
    // Side 1 needs the pointer still before the thumb and side 2 after it; once the thumb has
    // reached the pointer, paging ends and the track repaints unheld.
    if (CompareToThumb(mLastMouseX, mLastMouseY) != wanted) {
        mTrackPress = 0;
        MarkDirty();
        return;
    }
    // The first step comes after 25 updates; the count is then set back to 20, so later steps come
    // every 5.
    if (++mTrackRepeatCount < FIRST_REPEAT) return;
    SetValue(mValue + step);
    mTrackRepeatCount = TRACK_REPEAT_RESTART;
}

void ScrollbarWidget::Update() {
    Widget::Update();
    if (mTrackPress == 1)
        RepeatPaging(1, -mPageSize);
    else if (mTrackPress == 2)
        RepeatPaging(2, mPageSize);
}

// An arrow press moves one unit at once and restarts the hold count.
void ScrollbarWidget::ButtonPressed(int id) {
    mArrowRepeatCount = 0;
    SetValue(id == 0 ? mValue - 1 : mValue + 1);
}

void ScrollbarWidget::ButtonReleased(int) {}

void ScrollbarWidget::ButtonHeld(int id) {
    // A held arrow steps one unit after 25 calls, then on every call, since the count is set back
    // to 24.
    if (++mArrowRepeatCount < FIRST_REPEAT) return;
    SetValue(id == 0 ? mValue - 1 : mValue + 1);
    mArrowRepeatCount = FIRST_REPEAT - 1;
}

void ScrollbarWidget::DrawThumb(Graphics* g, int x, int y, int width, int height) {
    g->SetColor(Color(212, 212, 212));
    g->FillRect(x, y, width, height);
    DrawRaisedBorder(g, x, y, width, height);
}

void ScrollbarWidget::Draw(Graphics* g) {
    const int size = GetThumbSize();
    const int position = GetThumbPosition();
    // Three runs along the bar: the track from 0 up to the thumb, the thumb, and the track from
    // its end to the bar's end; each track run darkens while paging toward it.
    g->SetColor(mTrackPress == 1 ? TRACK_HELD : TRACK);
    if (mHorizontal)
        g->FillRect(0, 0, position, mHeight);
    else
        g->FillRect(0, 0, mWidth, position);
    // No thumb is drawn when the bar cannot scroll.
    if (size > 0) {
        if (mHorizontal)
            DrawThumb(g, position, 0, size, mHeight);
        else
            DrawThumb(g, 0, position, mWidth, size);
    }
    g->SetColor(mTrackPress == 2 ? TRACK_HELD : TRACK);
    if (mHorizontal)
        g->FillRect(position + size, 0, mWidth - position - size, mHeight);
    else
        g->FillRect(0, position + size, mWidth, mHeight - position - size);
}

}  // namespace Orvo
