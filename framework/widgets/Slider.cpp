// Slider.cpp - the slider's jumps, drags, cursors and drawing.
#include "framework/widgets/Slider.h"

#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/SliderListener.h"
#include "framework/widgets/WidgetHost.h"

namespace Orvo {

Slider::Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener)
    : mListener(listener), mId(id), mTrackImage(trackImage), mThumbImage(thumbImage) {}

Slider::~Slider() = default;

bool Slider::AlwaysTrue() { return true; }

// The value is held in 0 to 1; SetValue only repaints and does not tell the listener.
void Slider::SetValue(double value) {
    mValue = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    MarkDirtyWithOverlaps();
}

int Slider::ThumbWidth() const { return mThumbImage != nullptr ? mThumbImage->mWidth : 0; }

int Slider::ThumbHeight() const { return mThumbImage != nullptr ? mThumbImage->mHeight : 0; }

// The thumb's pixel offset is the free length times the value, truncated: width 200, thumb 20 and
// value 0.5 give 90.
int Slider::ThumbOffset() const {
    if (mHorizontal) return int((mWidth - ThumbWidth()) * mValue);
    return int((mHeight - ThumbHeight()) * mValue);
}

// Only the coordinate along the slider is tested; the other axis is ignored.
bool Slider::OnThumb(int x, int y) const {
    const int along = mHorizontal ? x : y;
    const int offset = ThumbOffset();
    return along >= offset && along <= offset + (mHorizontal ? ThumbWidth() : ThumbHeight()) - 1;
}

void Slider::SelectCursor(int cursor) {
    if (WidgetHost* host = WidgetHost::Current()) host->SelectCursor(AppCursor(cursor));
}

void Slider::TellListener() {
    if (mListener != nullptr) mListener->SliderValueChanged(mId, mValue);
}

// A press off the thumb jumps to the press point's share of the full length (x 50 of 200 gives
// 0.25), reported only on release. A press on it starts a drag that keeps the grab offset, so the
// thumb does not jump.
void Slider::MouseDown(int x, int y, ClickCode) {
    if (!OnThumb(x, y)) {
        // A slider of no length has nowhere to jump to.
        const int length = mHorizontal ? mWidth : mHeight;
        if (length > 0) SetValue(double(mHorizontal ? x : y) / length);
        return;
    }
    SelectCursor(CURSOR_GRAB);
    mDragging = true;
    if (mHorizontal)
        mDragOffsetX = x - ThumbOffset();
    else
        mDragOffsetY = y - ThumbOffset();
}

void Slider::MouseDrag(int x, int y) {
    if (!mDragging) return;
    // A thumb as long as the slider leaves no room: the value stays where it is.
    const int room = mHorizontal ? mWidth - ThumbWidth() : mHeight - ThumbHeight();
    if (room == 0) return;
    // The thumb's new leading edge (pointer less grab offset) over the free room: room 180, x 110
    // and offset 10 give about 0.556, then clamped to 0 to 1.
    double value = double(mHorizontal ? x - mDragOffsetX : y - mDragOffsetY) / room;
    value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    // While dragging, the listener hears only of real changes.
    if (value == mValue) return;
    mValue = value;
    TellListener();
    MarkDirtyWithOverlaps();
}

// Every release tells the listener the current value, dragged or not, which is how a jump press
// gets reported.
void Slider::MouseUp(int, int) {
    mDragging = false;
    SelectCursor(CURSOR_ARROW);
    TellListener();
}

void Slider::MouseMove(int x, int y) { SelectCursor(OnThumb(x, y) ? CURSOR_GRAB : CURSOR_ARROW); }

void Slider::MouseLeave() {
    // While dragging, the grab cursor stays even outside the slider.
    if (!mDragging) SelectCursor(CURSOR_ARROW);
}

// The start cap, as many middle cells as fit (clipped between the caps), the end cap.
void Slider::DrawTrack(Graphics* g) {
    Graphics middle(*g);
    if (mHorizontal) {
        // The track image is three equal cells, start cap, middle tile and end cap: a 30-pixel
        // image gives cells of 10. A horizontal track is centred vertically.
        const int cell = mTrackImage->mWidth / 3;
        const int height = mTrackImage->mHeight;
        if (cell <= 0) return;
        const int y = (mHeight - height) / 2;
        g->DrawImage(mTrackImage, 0, y, Rect(0, 0, cell, height));
        middle.ClipTo(cell, y, mWidth - 2 * cell, height);
        // Tiles from x = cell on, (width - cell - 1) / cell of them: width 100 and cell 10 give 8
        // tiles covering 10 to 90, the clip keeping them off the end cap.
        for (int i = 0; i <= (mWidth - cell - 1) / cell - 1; ++i)
            middle.DrawImage(mTrackImage, cell + i * cell, y, Rect(cell, 0, cell, height));
        g->DrawImage(mTrackImage, mWidth - cell, y, Rect(2 * cell, 0, cell, height));
        return;
    }
    // A vertical track stacks the same three cells from top to bottom at x 0, with no centring.
    const int width = mTrackImage->mWidth;
    const int cell = mTrackImage->mHeight / 3;
    if (cell <= 0) return;
    g->DrawImage(mTrackImage, 0, 0, Rect(0, 0, width, cell));
    middle.ClipTo(0, cell, width, mHeight - 2 * cell);
    for (int j = 0; j <= (mHeight - cell - 1) / cell - 1; ++j)
        middle.DrawImage(mTrackImage, 0, cell + j * cell, Rect(0, cell, width, cell));
    g->DrawImage(mTrackImage, 0, mHeight - cell, Rect(0, 2 * cell, width, cell));
}

void Slider::Draw(Graphics* g) {
    // The track goes first so the thumb lies on top; the thumb is centred across the slider.
    if (mTrackImage != nullptr) DrawTrack(g);
    if (mThumbImage == nullptr) return;
    if (mHorizontal)
        g->DrawImage(mThumbImage, ThumbOffset(), (mHeight - ThumbHeight()) / 2);
    else
        g->DrawImage(mThumbImage, (mWidth - ThumbWidth()) / 2, ThumbOffset());
}

}  // namespace Orvo
