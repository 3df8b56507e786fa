// WidgetManagerInput.cpp - mouse, keyboard and focus routing of the manager: hit tests,
// the pressed and hover widgets, held keys and the modal stack.
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/WindowMessages.h"

namespace Orvo {

// --- Mouse

void WidgetManager::MapMousePoint(int& x, int& y) {
    // Before the display rectangles are set there is no mapping to divide by.
    if (mMouseSourceRect.mWidth == 0 || mMouseSourceRect.mHeight == 0) return;
    // Maps a window point into widget-area coordinates: offset from the source origin, scaled by
    // dest size over source size, then shifted by the dest origin. Example: source 0,0 1600x1200
    // and dest 0,0 800x600 turn x=400 into 400*800/1600+0 = 200. Multiplying before dividing keeps
    // the integer precision, and the division truncates.
    x = (x - mMouseSourceRect.mX) * mMouseDestRect.mWidth / mMouseSourceRect.mWidth + mMouseDestRect.mX;
    y = (y - mMouseSourceRect.mY) * mMouseDestRect.mHeight / mMouseSourceRect.mHeight + mMouseDestRect.mY;
}

Widget* WidgetManager::GetWidgetAt(int x, int y, int* widgetX, int* widgetY) {
    // found is only a scratch out-parameter for the hit test; the effective flags mean that while
    // the application lacks focus the lost-focus modifier steers what can be hit.
    bool found = false;
    return FindWidgetAt(x, y, GetEffectiveFlags(), &found, widgetX, widgetY);
}

Widget* WidgetManager::GetEnabledWidgetAt(int x, int y, int* widgetX, int* widgetY) {
    Widget* widget = GetWidgetAt(x, y, widgetX, widgetY);
    // A disabled widget still takes the hit, so the result is null rather than whatever lies
    // beneath it.
    return widget != nullptr && widget->mDisabled ? nullptr : widget;
}

void WidgetManager::EnterWidget(Widget* widget) {
    widget->mIsOver = true;
    widget->MouseEnter();
    if (widget->mHandCursor) widget->ShowHandCursor(true);
}

void WidgetManager::LeaveWidget(Widget* widget) {
    widget->mIsOver = false;
    widget->MouseLeave();
    if (widget->mHandCursor) widget->ShowHandCursor(false);
}

void WidgetManager::DropHoverWidget() {
    Widget* widget = mHoverWidget;
    if (widget == nullptr) return;
    // The field is cleared before MouseLeave runs, so a handler that calls back into the manager
    // no longer sees the leaving widget as hovered.
    mHoverWidget = nullptr;
    LeaveWidget(widget);
}

void WidgetManager::DropPressedWidget() {
    Widget* widget = mPressedWidget;
    // The buttons are copied first because the next lines clear them; both fields are cleared
    // before any mouse-up is sent, so a MouseUp handler that presses again finds no stale pressed
    // widget.
    const ButtonMask held = mPressedButtons;
    mPressedWidget = nullptr;
    mPressedButtons = 0;
    if (widget != nullptr) SendMouseUps(widget, held);
}

void WidgetManager::DropFocusWidget() {
    Widget* widget = mFocusWidget;
    if (widget == nullptr) return;
    mFocusWidget = nullptr;
    widget->LostFocus();
}

void WidgetManager::UpdateHover(int x, int y) {
    // Compared with the previously recorded position; a first call at 0,0 counts as unmoved.
    const bool moved = x != mLastMouseX || y != mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int widgetX = 0;
    int widgetY = 0;
    Widget* widget = GetEnabledWidgetAt(x, y, &widgetX, &widgetY);
    // With the same widget under the point only a real move is forwarded, so a repeat call at the
    // same point, as from RefreshMouseOver or MouseUp, sends no MouseMove.
    if (widget == mHoverWidget) {
        if (widget != nullptr && moved) widget->MouseMove(widgetX, widgetY);
        return;
    }
    // The old widget leaves before the new one enters, and the new one gets a MouseMove even when
    // the point did not move.
    DropHoverWidget();
    if (widget == nullptr) return;
    mHoverWidget = widget;
    EnterWidget(widget);
    widget->MouseMove(widgetX, widgetY);
}

void WidgetManager::RefreshMouseOver() {
    if (mPressedWidget == nullptr) {
        if (mMouseIn) UpdateHover(mLastMouseX, mLastMouseY);
        return;
    }
    // While a widget is pressed hover never moves to another widget; it is only dropped once the
    // point no longer hits the pressed widget.
    if (mHoverWidget != nullptr && GetEnabledWidgetAt(mLastMouseX, mLastMouseY, nullptr, nullptr) != mPressedWidget)
        DropHoverWidget();
}

bool WidgetManager::MouseMove(int x, int y) {
    // Any button still owned by a press, also one made on empty space with no pressed widget,
    // turns the move into a drag.
    if (mPressedButtons != 0) return MouseDrag(x, y);
    mMouseIn = true;
    UpdateHover(x, y);
    return true;
}

bool WidgetManager::MouseDrag(int x, int y) {
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;
    if (mHoverWidget != nullptr && mHoverWidget != mPressedWidget) DropHoverWidget();
    if (mPressedWidget == nullptr) return true;
    // Drag coordinates are relative to the pressed widget's absolute position and go negative or
    // past its size when the mouse is outside it.
    const Point origin = mPressedWidget->GetAbsolutePosition();
    mPressedWidget->MouseDrag(x - origin.mX, y - origin.mY);
    // The drag handler may have let the widget go.
    if (mPressedWidget == nullptr) return true;
    // A pressed widget shows as hovered only while the mouse is over it.
    if (GetEnabledWidgetAt(x, y, nullptr, nullptr) == mPressedWidget) {
        if (mHoverWidget == nullptr) {
            mHoverWidget = mPressedWidget;
            EnterWidget(mHoverWidget);
        }
    } else {
        DropHoverWidget();
    }
    return true;
}

bool WidgetManager::MouseDown(int x, int y, ClickCode code) {
    const ButtonMask button = ButtonMaskOfClickCode(code);
    mHeldButtons |= button;
    UpdateHover(x, y);
    // The popup is removed on any press outside it, before the widget that takes the press is
    // chosen.
    if (mPopupCommandWidget != nullptr && !mPopupCommandWidget->Contains(x, y)) RemovePopupCommandWidget();

    // A widget holding a button keeps every further press until all are released. A
    // press on empty space still counts, so the moves until its release are drags.
    Widget* widget = mPressedWidget != nullptr ? mPressedWidget : GetEnabledWidgetAt(x, y, nullptr, nullptr);
    mPressedButtons |= button;
    mPressedWidget = widget;
    if (widget == nullptr) return true;
    // Focus is set before the widget's MouseDown, so its handler already runs as the focus widget.
    if (widget->AcceptsFocus()) SetFocus(widget);
    widget->mIsDown = true;
    const Point origin = widget->GetAbsolutePosition();
    widget->MouseDown(x - origin.mX, y - origin.mY, code);
    return true;
}

bool WidgetManager::MouseUp(int x, int y, ClickCode code) {
    const ButtonMask button = ButtonMaskOfClickCode(code);
    mHeldButtons &= ~button;
    Widget* widget = mPressedWidget;
    // Only a button that belongs to the press reaches the widget. The widget stays pressed until
    // its last button is up: with left and right held, releasing left keeps it pressed and still
    // sends it that MouseUp.
    const bool toWidget = widget != nullptr && (mPressedButtons & button) != 0;
    mPressedButtons &= ~button;
    if (toWidget) {
        if (mPressedButtons == 0) mPressedWidget = nullptr;
        widget->mIsDown = false;
        // Relative to the widget itself, as the press was, also for nested widgets.
        const Point origin = widget->GetAbsolutePosition();
        widget->MouseUp(x - origin.mX, y - origin.mY, code);
    }
    // Hover is refreshed after the release, so a widget still under the mouse is hovered again.
    UpdateHover(x, y);
    return true;
}

void WidgetManager::SendMouseUps(Widget* widget, ButtonMask mask) {
    static constexpr struct {
        ButtonMask mButton;
        ClickCode mCode;
    } ups[] = {{BUTTON_MASK_LEFT, 1}, {BUTTON_MASK_RIGHT, -1}, {BUTTON_MASK_MIDDLE, 3}};
    // Mouse-ups go out in the table's order, left, right, middle, each clearing mIsDown before the
    // handler runs.
    for (const auto& up : ups) {
        if ((mask & up.mButton) == 0) continue;
        widget->mIsDown = false;
        const Point origin = widget->GetAbsolutePosition();
        widget->MouseUp(mLastMouseX - origin.mX, mLastMouseY - origin.mY, up.mCode);
    }
}

bool WidgetManager::MouseLeftWindow(int, int) {
    mMouseIn = false;
    // Only hover is dropped; a pressed widget keeps its buttons, so a drag that leaves the window
    // still ends in a MouseUp.
    DropHoverWidget();
    return true;
}

void WidgetManager::MouseWheel(int delta) {
    // The wheel goes to the focus widget, not to the widget under the mouse.
    if (mFocusWidget != nullptr) mFocusWidget->MouseWheel(delta);
}

// Also called when the window loses the focus; a press on empty space is released too,
// so later moves are not taken for drags.
void WidgetManager::ReleaseHeldButtons() { DropPressedWidget(); }

// --- Keyboard

bool WidgetManager::KeyDown(KeyCode key) {
    // Codes outside the table still reach the focus widget; they are only not recorded.
    if (key >= 0 && key < KEY_TABLE_SIZE) mKeyDown[size_t(key)] = true;
    if (mFocusWidget != nullptr) mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(KeyCode key) {
    if (key >= 0 && key < KEY_TABLE_SIZE) mKeyDown[size_t(key)] = false;
    // A Tab released with Control held is swallowed, matching CharTyped, which sends Control+Tab
    // to mCtrlTabWidget instead of the focus widget.
    if (key == win32::VK_TAB && IsKeyHeld(win32::VK_CONTROL)) return true;
    if (mFocusWidget != nullptr) mFocusWidget->KeyUp(key);
    return true;
}

bool WidgetManager::CharTyped(char ch) {
    // Control counts only if its KeyDown passed through this manager, since it is read from the
    // held-key table.
    if (ch == '\t' && IsKeyHeld(win32::VK_CONTROL)) {
        if (mCtrlTabWidget != nullptr) mCtrlTabWidget->CharTyped(ch);
        return true;
    }
    if (mFocusWidget != nullptr) mFocusWidget->CharTyped(ch);
    return true;
}

// --- Focus

void WidgetManager::SetFocus(Widget* widget) {
    if (widget == mFocusWidget) return;
    DropFocusWidget();
    // A null widget or one of another manager only clears the focus, after the old focus widget
    // already had LostFocus.
    if (widget == nullptr || widget->mWidgetManager != this) return;
    mFocusWidget = widget;
    // Without the application focus the widget gets GotFocus from AppGotFocus later.
    if (mAppHasFocus) widget->GotFocus();
}

void WidgetManager::AppGotFocus() {
    if (mAppHasFocus) return;
    mAppHasFocus = true;
    if (mFocusWidget != nullptr) mFocusWidget->GotFocus();
}

void WidgetManager::AppLostFocus() {
    if (!mAppHasFocus) return;
    mHeldButtons = 0;
    // Each recorded key gets a KeyUp while the application still counts as focused, so the focus
    // widget sees those releases before its LostFocus.
    for (KeyCode key = 0; key < KEY_TABLE_SIZE; ++key)
        if (mKeyDown[size_t(key)]) KeyUp(key);
    mAppHasFocus = false;
    if (mFocusWidget != nullptr) mFocusWidget->LostFocus();
}

// --- Modal stack

void WidgetManager::SetModalWidget(Widget* widget, const FlagsModifier& belowModal) {
    mModalWidget = widget;
    mBelowModalModifier = belowModal;
    // Only the roles the modifier removes are dropped, and only for widgets drawn behind the modal
    // widget; widgets above it keep hover, press and focus.
    const bool noMouse = (belowModal.mRemoveFlags & WF_MOUSE) != 0;
    const bool noFocus = (belowModal.mRemoveFlags & WF_FOCUS) != 0;
    if (noMouse && mHoverWidget != nullptr && IsBehind(mHoverWidget, widget)) DropHoverWidget();
    if (noMouse && mPressedWidget != nullptr && IsBehind(mPressedWidget, widget)) DropPressedWidget();
    if (noFocus && mFocusWidget != nullptr && IsBehind(mFocusWidget, widget)) DropFocusWidget();
}

void WidgetManager::PushModal(Widget* widget, const FlagsModifier& belowModal) {
    PreModalInfo info;
    info.mModalWidget = widget;
    info.mPrevModalWidget = mModalWidget;
    // The focus is recorded before SetModalWidget may drop it, so PopModal can give it back when
    // nothing else has taken focus.
    info.mPrevFocusWidget = mFocusWidget;
    info.mPrevBelowModalModifier = mBelowModalModifier;
    mPreModalInfoList.push_back(info);
    SetModalWidget(widget, belowModal);
}

// The default modifier takes mouse and focus from everything below the modal widget.
void WidgetManager::PushModal(Widget* widget) { PushModal(widget, mDefaultBelowModalModifier); }

// --- Popup command widget and departures

void WidgetManager::SetPopupCommandWidget(Widget* widget) {
    // Set before AddWidget, so the widget is already the popup when it joins the manager's
    // children.
    mPopupCommandWidget = widget;
    AddWidget(widget);
}

void WidgetManager::RemovePopupCommandWidget() {
    Widget* widget = mPopupCommandWidget;
    if (widget == nullptr) return;
    // Cleared before RemoveWidget, so a repeated call does nothing.
    mPopupCommandWidget = nullptr;
    RemoveWidget(widget);
}

void WidgetManager::ForgetWidget(Widget* widget) {
    // Each role the departing widget holds is dropped with its notices (leave, mouse-ups for its
    // buttons, LostFocus); the modal slot is only cleared, leaving the modal stack as it is.
    if (widget == mHoverWidget) DropHoverWidget();
    if (widget == mPressedWidget) DropPressedWidget();
    if (widget == mFocusWidget) DropFocusWidget();
    if (widget == mModalWidget) mModalWidget = nullptr;
}

}  // namespace Orvo
