// Widget.cpp - widget state, colours, geometry, focus travel and the default event hooks.
#include "framework/widgets/Widget.h"

#include <cstdint>

#include "framework/widgets/WidgetHost.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/WindowMessages.h"

namespace Orvo {

Widget::Widget() = default;

Widget::~Widget() = default;

void Widget::OrderChanged() {}

// Showing marks only the widget itself, while hiding also marks the siblings that overlap where it
// was. The hover is refreshed because the area that can be hit has changed.
void Widget::SetVisible(bool visible) {
    if (mVisible == visible) return;
    mVisible = visible;
    if (visible)
        MarkDirty();
    else
        MarkDirtyWithOverlaps();
    if (mWidgetManager != nullptr) mWidgetManager->RefreshMouseOver();
}

// Each call replaces the whole colour table. Rows of four values carry alpha; rows of three use
// Color's three-value constructor.
void Widget::SetColors(const int colors[][4], int count) {
    mColors.clear();
    for (int i = 0; i < count; ++i) mColors.emplace_back(colors[i][0], colors[i][1], colors[i][2], colors[i][3]);
    MarkDirty();
}

void Widget::SetColors(const int colors[][3], int count) {
    mColors.clear();
    for (int i = 0; i < count; ++i) mColors.emplace_back(colors[i][0], colors[i][1], colors[i][2]);
    MarkDirty();
}

void Widget::SetColor(int index, const Color& color) {
    if (index < 0) return;
    // Setting an index past the end grows the table with opaque black. For example, index 5 on a
    // table of 2 fills entries 2 to 4 with black. A negative index is ignored.
    if (size_t(index) >= mColors.size()) mColors.resize(size_t(index) + 1, Color(0, 0, 0, 255));
    mColors[size_t(index)] = color;
    MarkDirty();
}

Color Widget::GetColor(int index, const Color& defaultColor) {
    if (index < 0 || size_t(index) >= mColors.size()) return defaultColor;
    return mColors[size_t(index)];
}

const Color& Widget::GetColor(int index) {
    // The fallback is static, so the returned reference stays valid after the call returns.
    static const Color opaqueBlack(0, 0, 0, 255);
    if (index < 0 || size_t(index) >= mColors.size()) return opaqueBlack;
    return mColors[size_t(index)];
}

void Widget::SetDisabled(bool disabled) {
    if (mDisabled == disabled) return;
    mDisabled = disabled;
    // Disabling makes the manager forget the widget.
    if (disabled && mWidgetManager != nullptr) mWidgetManager->ForgetWidget(this);
    MarkDirty();
    // A widget enabled under a still mouse is entered at once. The last mouse point is
    // in widget-area coordinates, Contains takes the parent's.
    if (disabled || mWidgetManager == nullptr) return;
    const int mouseX = mWidgetManager->mLastMouseX;
    const int mouseY = mWidgetManager->mLastMouseY;
    const Point parentOrigin = mParent != nullptr ? mParent->GetAbsolutePosition() : Point(0, 0);
    if (Contains(mouseX - parentOrigin.mX, mouseY - parentOrigin.mY)) mWidgetManager->UpdateHover(mouseX, mouseY);
}

void Widget::ShowHandCursor(bool show) {
    WidgetHost* host = WidgetHost::Current();
    // The cursor is only changed while the widget has a manager and there is a current host.
    if (mWidgetManager == nullptr || host == nullptr) return;
    host->SelectCursor(show ? CURSOR_HAND : CURSOR_ARROW);
}

void Widget::Resize(const Rect& rect) { Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

void Widget::Resize(int x, int y, int width, int height) {
    // An unchanged rectangle causes no redraw and no hover refresh.
    if (mX == x && mY == y && mWidth == width && mHeight == height) return;
    // The old area is marked before the fields change, so whatever the widget uncovers is redrawn.
    MarkDirtyWithOverlaps();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    // Marking the old area left the widget dirty, and a dirty widget's mark spreads no
    // further: the flag is dropped so that the new area reaches the widgets it now
    // overlaps as well.
    mDirty = false;
    MarkDirty();
    // The widget may have moved under the mouse or away from it.
    if (mWidgetManager != nullptr) mWidgetManager->RefreshMouseOver();
}

void Widget::Move(int x, int y) { Resize(x, y, mWidth, mHeight); }

bool Widget::AcceptsFocus() { return mWantsFocus; }

// The priority is ignored and the call goes to the one-argument form.
void Widget::DrawOverlay(Graphics* g, int) { DrawOverlay(g); }

void Widget::DrawOverlay(Graphics*) {}

void Widget::GotFocus() { mHasFocus = true; }

void Widget::LostFocus() { mHasFocus = false; }

void Widget::CharTyped(char) {}

// Tab moves focus to mTabNext, or to mTabPrev while Shift is held; with no target the focus stays
// put. Every other key is ignored.
void Widget::KeyDown(KeyCode key) {
    if (key != win32::VK_TAB || mWidgetManager == nullptr) return;
    Widget* target = mWidgetManager->IsKeyHeld(win32::VK_SHIFT) ? mTabPrev : mTabNext;
    if (target != nullptr) mWidgetManager->SetFocus(target);
}

void Widget::KeyUp(KeyCode) {}

void Widget::MouseEnter() {}

void Widget::MouseLeave() {}

void Widget::MouseMove(int, int) {}

void Widget::MouseDown(int, int, int, int) {}

// Splits the click code so that a widget overriding the button-and-count form still receives
// presses.
void Widget::MouseDown(int x, int y, ClickCode code) {
    const ButtonAndCount split = SplitClickCode(code);
    MouseDown(x, y, split.mButton, split.mClickCount);
}

void Widget::MouseUp(int, int, int, int) {}

void Widget::MouseUp(int x, int y, ClickCode code) {
    // The bare (x, y) form is called first, then the button-and-count form, so an override of
    // either one sees the release.
    MouseUp(x, y);
    const ButtonAndCount split = SplitClickCode(code);
    MouseUp(x, y, split.mButton, split.mClickCount);
}

void Widget::MouseUp(int, int) {}

void Widget::MouseDrag(int, int) {}

void Widget::MouseWheel(int) {}

// By default every point inside the inset rectangle belongs to the widget.
bool Widget::OwnsPoint(int, int) { return true; }

bool Widget::Contains(int x, int y) {
    // The right and bottom edges are summed in 64 bits, so a widget near INT_MAX in position plus
    // size cannot overflow. The far edges are exclusive.
    return x >= mX && int64_t(x) < int64_t(mX) + mWidth && y >= mY && int64_t(y) < int64_t(mY) + mHeight;
}

// The rectangle is in the parent's coordinates, shrunk by the mouse insets; FindWidgetAt tests
// against it.
Rect Widget::GetInsetRect() {
    return Rect(mX + mMouseInsets.mLeft, mY + mMouseInsets.mTop, mWidth - mMouseInsets.mLeft - mMouseInsets.mRight,
                mHeight - mMouseInsets.mTop - mMouseInsets.mBottom);
}

void Widget::DetachFromManager() {
    WidgetManager* manager = mWidgetManager;
    if (manager == nullptr) return;
    // Children are detached first, so the manager forgets the deepest widgets before this one.
    for (Widget* child : mWidgets) child->DetachFromManager();
    manager->ForgetWidget(this);
    // Saved modal and focus entries that name this widget are cleared, so they are never restored
    // to it.
    for (PreModalInfo& info : manager->mPreModalInfoList) {
        if (info.mPrevModalWidget == this) info.mPrevModalWidget = nullptr;
        if (info.mPrevFocusWidget == this) info.mPrevFocusWidget = nullptr;
    }
    LeftManager(manager);
    MarkDirtyWithOverlaps();
    mWidgetManager = nullptr;
}

void Widget::QueueOverlay(int priority) {
    if (mWidgetManager != nullptr) mWidgetManager->QueueOverlay(this, priority);
}

void Widget::ArrangeRelative(int flags, Widget* relative, int dx, int dy, int dw, int dh) {
    Rect rel;
    if (relative != nullptr) {
        rel = relative->GetRect();
        // When the relative widget is this widget's parent, only its size counts, because this
        // widget's position is already in the parent's space.
        if (static_cast<WidgetContainer*>(relative) == mParent) rel.mX = rel.mY = 0;
    }
    int x = mX;
    int y = mY;
    int width = mWidth;
    int height = mHeight;
    // Ascending bit order: a bit sees the width or height a lower bit set.
    if (flags & ARRANGE_WIDTH_FROM_REL) width = rel.mWidth + dw;
    if (flags & ARRANGE_HEIGHT_FROM_REL) height = rel.mHeight + dh;
    if (flags & ARRANGE_SET_X) x = dx;
    if (flags & ARRANGE_SET_Y) y = dy;
    if (flags & ARRANGE_SET_WIDTH) width = dw;
    if (flags & ARRANGE_SET_HEIGHT) height = dh;
    // Later bits overwrite x or y, so for example ARRANGE_ALIGN_LEFT wins over ARRANGE_RIGHT_OF.
    // With rel = (10, 20, 100, 30) and dy = 5, ARRANGE_BELOW gives y = 20 + 30 + 5 = 55.
    if (flags & ARRANGE_ABOVE) y = rel.mY + dy - height;
    if (flags & ARRANGE_BELOW) y = rel.mY + rel.mHeight + dy;
    if (flags & ARRANGE_RIGHT_OF) x = rel.mX + rel.mWidth + dx;
    if (flags & ARRANGE_LEFT_OF) x = rel.mX + dx - width;
    if (flags & ARRANGE_ALIGN_LEFT) x = rel.mX + dx;
    if (flags & ARRANGE_ALIGN_RIGHT) x = rel.mX + rel.mWidth + dx - width;
    if (flags & ARRANGE_ALIGN_TOP) y = rel.mY + dy;
    if (flags & ARRANGE_ALIGN_BOTTOM) y = rel.mY + rel.mHeight + dy - height;
    // The edge bits size against the x or y already chosen, and the centring bits use the final
    // width and height.
    if (flags & ARRANGE_RIGHT_EDGE_AT_RIGHT) width = rel.mX + rel.mWidth + dw - x;
    if (flags & ARRANGE_RIGHT_EDGE_AT_LEFT) width = rel.mX + dw - x;
    if (flags & ARRANGE_BOTTOM_EDGE_AT_TOP) height = rel.mY + dh - y;
    if (flags & ARRANGE_BOTTOM_EDGE_AT_BOTTOM) height = rel.mY + rel.mHeight + dh - y;
    if (flags & ARRANGE_CENTER_X) x = rel.mX + dx + (rel.mWidth - width) / 2;
    if (flags & ARRANGE_CENTER_Y) y = rel.mY + dy + (rel.mHeight - height) / 2;
    Resize(x, y, width, height);
}

}  // namespace Orvo
