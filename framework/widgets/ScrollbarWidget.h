// ScrollbarWidget.h - the scroll bar: a position between 0 and the content length less
// the visible part, a proportional thumb on a track between two arrow buttons, paging
// and arrow repeat while held, and a ScrollListener told of every change.
#pragma once

#include "framework/widgets/ButtonListener.h"
#include "framework/widgets/Widget.h"

namespace Orvo {

class ScrollListener;
class ScrollbuttonWidget;

class ScrollbarWidget : public Widget, public ButtonListener {
public:
    using Widget::MouseDown;
    using Widget::MouseUp;
    using ButtonListener::ButtonPressed;

    ScrollbuttonWidget* mUpButton;    // owned child, id 0
    ScrollbuttonWidget* mDownButton;  // owned child, id 1
    bool mHideWhenUnscrollable = false;
    int mId;
    double mValue = 0.0;
    double mMaxValue = 0.0;
    double mPageSize = 0.0;
    bool mHorizontal = false;
    bool mDraggingThumb = false;
    int mDragThumbPos = 0;
    int mDragStartX = 0;
    int mDragStartY = 0;
    int mTrackPress = 0;              // 0 none, 1 paging back, 2 paging forward
    int mTrackRepeatCount = 0;
    int mArrowRepeatCount = 0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    ScrollListener* mScrollListener;  // not owned; may be null

    ScrollbarWidget(int id, ScrollListener* listener);
    ~ScrollbarWidget() override;

    virtual void SetHideWhenUnscrollable(bool hide);
    virtual void SetMaxValue(double maxValue);
    virtual void SetPageSize(double pageSize);
    virtual void SetValue(double value);
    virtual void SetHorizontal(bool horizontal);
    // Resizes the bar and places the arrow buttons at its ends.
    virtual void ResizeScrollbar(int x, int y, int width, int height);
    virtual bool IsAtEnd();
    virtual void ScrollToEnd();
    virtual void DrawThumb(Graphics* g, int x, int y, int width, int height);
    virtual int GetTrackSize();
    virtual int GetThumbSize();
    virtual int GetThumbPosition();
    virtual void ClampValue();
    virtual void SetThumbPosition(int position);
    // -1 before the thumb, 0 on it, 1 after it.
    virtual int CompareToThumb(int x, int y);

    bool CanScroll() const { return mMaxValue > mPageSize; }

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    void ButtonPressed(int id) override;
    void ButtonReleased(int id) override;
    void ButtonHeld(int id) override;

private:
    void TellListener();
    // One paging step while the track stays held before (1) or after (2) the thumb.
    void RepeatPaging(int side, double step);
};

}  // namespace Orvo
