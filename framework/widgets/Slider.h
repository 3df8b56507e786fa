// Slider.h - a value between 0 and 1 set by dragging a thumb image along a track image
// of three cells (start cap, middle, end cap), told to a SliderListener.
#pragma once

#include "framework/widgets/Widget.h"

namespace Orvo {

class SliderListener;

class Slider : public Widget {
public:
    using Widget::MouseDown;
    using Widget::MouseUp;

    SliderListener* mListener;  // not owned; may be null
    double mValue = 0.0;
    int mId;
    Image* mTrackImage;         // not owned; may be null
    Image* mThumbImage;         // not owned; null counts as a thumb of no size
    bool mDragging = false;
    int mDragOffsetX = 0;
    int mDragOffsetY = 0;
    bool mHorizontal = true;

    Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener);
    ~Slider() override;

    // Clamps to 0..1; the listener is not told.
    virtual void SetValue(double value);
    virtual bool AlwaysTrue();

    void Draw(Graphics* g) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, ClickCode code) override;
    void MouseUp(int x, int y) override;
    void MouseDrag(int x, int y) override;

private:
    int ThumbWidth() const;
    int ThumbHeight() const;
    // The thumb's offset along the slider, and whether a point along it lies on the thumb.
    int ThumbOffset() const;
    bool OnThumb(int x, int y) const;
    void SelectCursor(int cursor);
    void TellListener();
    void DrawTrack(Graphics* g);
};

}  // namespace Orvo
