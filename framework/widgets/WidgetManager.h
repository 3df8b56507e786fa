// WidgetManager.h - the root of the widget tree: frame updates, the draw pass with its
// deferred overlays, and the routing of mouse, keyboard and focus into the widgets.
#pragma once

#include <array>
#include <climits>
#include <list>
#include <utility>
#include <vector>

#include "framework/core/Rect.h"
#include "framework/widgets/InputCodes.h"
#include "framework/widgets/WidgetContainer.h"

namespace Orvo {

class Graphics;
class MemoryImage;
class WidgetHost;

// Keys the manager records as held; codes outside 0..KEY_TABLE_SIZE-1 pass unrecorded.
constexpr int KEY_TABLE_SIZE = 255;

class WidgetManager : public WidgetContainer {
public:
    Widget* mCtrlTabWidget = nullptr;          // gets Tab characters typed with Control held
    Graphics* mCurrentGraphics = nullptr;      // the graphics of the draw pass under way
    WidgetHost* mApp;
    MemoryImage* mScreenImage = nullptr;
    Widget* mPopupCommandWidget = nullptr;
    std::vector<std::pair<Widget*, int>> mDeferredOverlays;
    int mMinDeferredOverlayPriority = INT_MAX;
    bool mAppHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mPressedWidget = nullptr;
    Widget* mHoverWidget = nullptr;
    Widget* mModalWidget = nullptr;
    FlagsModifier mLostFocusModifier;
    FlagsModifier mBelowModalModifier;
    FlagsModifier mDefaultBelowModalModifier{0, WF_MOUSE | WF_FOCUS};
    std::list<PreModalInfo> mPreModalInfoList;   // oldest first
    Rect mMouseDestRect;                       // the part of the widget area the screen shows
    Rect mMouseSourceRect;                     // the window area mouse points come from
    bool mMouseIn = false;
    int mLastMouseX = 0;                       // widget-area coordinates; 0, 0 before any event
    int mLastMouseY = 0;
    ButtonMask mPressedButtons = 0;            // held buttons that belong to mPressedWidget
    ButtonMask mHeldButtons = 0;
    std::array<bool, KEY_TABLE_SIZE> mKeyDown{};
    int mFlags = WF_UPDATE | WF_DRAW | WF_CLIP | WF_MOUSE | WF_FOCUS;

    explicit WidgetManager(WidgetHost* app);
    ~WidgetManager() override;

    // --- Frame update, drawing and overlays (WidgetManager.cpp)
    void SetDisplayRects(const Rect& dest, const Rect& source);
    bool UpdateFrame();
    bool PartialUpdateFrame(float fraction);
    bool DrawScreen();
    void DrawAllWidgets(Graphics* g);
    void QueueOverlay(Widget* widget, int priority);
    void FlushOverlays(int limit);
    void FillPassFlags(PassFlags& passFlags);
    int GetEffectiveFlags();

    // --- Input, focus and modal stack (WidgetManagerInput.cpp)
    void MapMousePoint(int& x, int& y);
    bool MouseMove(int x, int y);
    bool MouseDrag(int x, int y);
    bool MouseDown(int x, int y, ClickCode code);
    bool MouseUp(int x, int y, ClickCode code);
    bool MouseLeftWindow(int x, int y);
    void MouseWheel(int delta);
    void ReleaseHeldButtons();
    bool IsLeftButtonHeld() const { return (mHeldButtons & BUTTON_MASK_LEFT) != 0; }
    bool IsRightButtonHeld() const { return (mHeldButtons & BUTTON_MASK_RIGHT) != 0; }
    bool IsMiddleButtonHeld() const { return (mHeldButtons & BUTTON_MASK_MIDDLE) != 0; }
    Widget* GetWidgetAt(int x, int y, int* widgetX, int* widgetY);
    Widget* GetEnabledWidgetAt(int x, int y, int* widgetX, int* widgetY);

    bool IsKeyHeld(KeyCode key) const { return key >= 0 && key < KEY_TABLE_SIZE && mKeyDown[size_t(key)]; }
    bool KeyDown(KeyCode key);
    bool KeyUp(KeyCode key);
    bool CharTyped(char ch);

    void SetFocus(Widget* widget) override;
    void AppGotFocus();
    void AppLostFocus();

    void PushModal(Widget* widget, const FlagsModifier& belowModal);
    void PushModal(Widget* widget);
    void PopModal(Widget* widget);

    void SetPopupCommandWidget(Widget* widget);
    void RemovePopupCommandWidget();
    void ForgetWidget(Widget* widget) override;

    void UpdateHover(int x, int y);
    void RefreshMouseOver();
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
    // One mouse-up per set bit, left, right, middle, at the last mouse position.
    void SendMouseUps(Widget* widget, ButtonMask mask);

private:
    // The screen surface lock of the draw pass; true when a lock was taken.
    bool LockScreenSurface();
    void UnlockScreenSurface();
    void SetModalWidget(Widget* widget, const FlagsModifier& belowModal);
    void DropHoverWidget();
    void DropPressedWidget();
    void DropFocusWidget();
};

}  // namespace Orvo
