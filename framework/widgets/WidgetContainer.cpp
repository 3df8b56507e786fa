// WidgetContainer.cpp - child list and z-order, dirty marking, the update and draw walks
// and the hit test of a widget-tree node.
#include "framework/widgets/WidgetContainer.h"

#include <algorithm>
#include <iterator>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/DebugOutput.h"

namespace Orvo {

// At end() the walk iterator matches no child, so EraseChild leaves it alone while no walk is
// running.
WidgetContainer::WidgetContainer() : mUpdateIterator(mWidgets.end()) {}

WidgetContainer::~WidgetContainer() {
    // A container must be taken from its parent and emptied of children before it is destroyed.
    ORVO_ASSERT(mParent == nullptr, "mParent == 0");
    ORVO_ASSERT(mWidgets.empty(), "mWidgets.empty()");
}

Rect WidgetContainer::GetRect() { return Rect(mX, mY, mWidth, mHeight); }

bool WidgetContainer::Intersects(WidgetContainer* other) { return GetRect().Intersects(other->GetRect()); }

// A duplicate add is ignored. Inserting from end() places the child in front of the others with
// the same z order.
void WidgetContainer::AddWidget(Widget* widget) {
    if (HasWidget(widget)) return;
    InsertByZOrder(mWidgets.end(), widget);
    widget->mWidgetManager = mWidgetManager;
    widget->mParent = this;
    if (mWidgetManager != nullptr) {
        // The child's whole subtree joins the manager, its area and any overlaps are redrawn, and
        // the hover is refreshed because new widgets may now lie under the mouse.
        widget->JoinedManager(mWidgetManager);
        widget->MarkDirtyWithOverlaps();
        mWidgetManager->RefreshMouseOver();
    }
    MarkDirty();
}

void WidgetContainer::RemoveWidget(Widget* widget) {
    if (!HasWidget(widget)) return;
    widget->DetachFromManager();
    // The child is fully detached from the manager before its parent pointer is cleared.
    widget->mParent = nullptr;
    // Looked up again: the departure hooks may have reordered the children.
    auto position = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (position != mWidgets.end()) EraseChild(position);
}

void WidgetContainer::EraseChild(WidgetList::iterator position) {
    // When the erased child is the one the walk is on, the walk moves to the next child and is
    // flagged, so WalkChildren does not step a second time.
    if (position == mUpdateIterator) {
        ++mUpdateIterator;
        mUpdateIteratorModified = true;
    }
    mWidgets.erase(position);
}

bool WidgetContainer::HasWidget(Widget* widget) {
    return std::find(mWidgets.begin(), mWidgets.end(), widget) != mWidgets.end();
}

void WidgetContainer::ForgetWidget(Widget*) {}

void WidgetContainer::RemoveAllWidgets(bool deleteWidgets, bool recursive) {
    // The front child is taken on each pass. Deleting a child runs its destructor, which asserts
    // it has no parent and no children.
    while (!mWidgets.empty()) {
        Widget* widget = mWidgets.front();
        RemoveWidget(widget);
        if (recursive) widget->RemoveAllWidgets(deleteWidgets, recursive);
        if (deleteWidgets) delete widget;
    }
}

void WidgetContainer::SetFocus(Widget*) {}

bool WidgetContainer::IsBehind(Widget* a, Widget* b) { return SearchDrawOrder(a, b) == 1; }

// Depth-first in draw order, returning 1 or 2 for whichever of a or b comes first, and 0 for
// neither. IsBehind is true when a is drawn before b.
int WidgetContainer::SearchDrawOrder(Widget* a, Widget* b) {
    for (Widget* child : mWidgets) {
        if (child == a) return 1;
        if (child == b) return 2;
        const int found = child->SearchDrawOrder(a, b);
        if (found != 0) return found;
    }
    return 0;
}

void WidgetContainer::MarkAllDirty() {
    MarkDirty();
    for (Widget* child : mWidgets) {
        // Setting the flag first makes the child's own MarkDirty stop at once in its parent, so no
        // overlap spreading is done while everything is marked.
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

void WidgetContainer::InsertByZOrder(WidgetList::iterator position, Widget* widget) {
    const int z = widget->mZOrder;
    auto at = position;
    while (at != mWidgets.end() && (*at)->mZOrder < z) ++at;
    // Lands on the first child from position whose z order is not lower. A child of equal z, or
    // the front of the list, takes the new widget just before it; otherwise the walk steps back
    // over higher-z children so the list stays sorted. For example, inserting z 1 from end() into
    // [0, 0, 1, 2] lands it between the 1 and the 2.
    if (at != mWidgets.end() && (at == mWidgets.begin() || (*at)->mZOrder == z)) {
        mWidgets.insert(at, widget);
        return;
    }
    while (at != mWidgets.begin()) {
        const auto below = std::prev(at);
        if ((*below)->mZOrder <= z) break;
        at = below;
    }
    mWidgets.insert(at, widget);
}

void WidgetContainer::Reorder(Widget* widget, Widget* reference, Placement placement) {
    auto position = std::find(mWidgets.begin(), mWidgets.end(), widget);
    if (position == mWidgets.end()) return;
    // EraseChild keeps a running walk correct. FRONT reinserts from end(), BACK from begin(), and
    // BELOW or ABOVE before or after the reference (end() if the reference is not a child). Z
    // order still takes priority over the placement.
    EraseChild(position);
    auto target = mWidgets.end();
    if (placement == Placement::BACK) {
        target = mWidgets.begin();
    } else if (placement == Placement::BELOW || placement == Placement::ABOVE) {
        target = std::find(mWidgets.begin(), mWidgets.end(), reference);
        if (placement == Placement::ABOVE && target != mWidgets.end()) ++target;
    }
    InsertByZOrder(target, widget);
    widget->OrderChanged();
}

void WidgetContainer::BringToFront(Widget* widget) { Reorder(widget, nullptr, Placement::FRONT); }

void WidgetContainer::SendToBack(Widget* widget) { Reorder(widget, nullptr, Placement::BACK); }

void WidgetContainer::PlaceBelow(Widget* widget, Widget* reference) { Reorder(widget, reference, Placement::BELOW); }

void WidgetContainer::PlaceAbove(Widget* widget, Widget* reference) { Reorder(widget, reference, Placement::ABOVE); }

Point WidgetContainer::GetAbsolutePosition() {
    // Sums the offsets of every ancestor, the root's own position included.
    if (mParent == nullptr) return Point(mX, mY);
    return Point(mX, mY) + mParent->GetAbsolutePosition();
}

void WidgetContainer::MarkDirty(WidgetContainer* child) {
    // A child that is already dirty stops the marking, which ends the chains of siblings marking
    // each other.
    if (child->mDirty) return;
    MarkDirty();
    child->mDirty = true;
    // Only top-level widgets share the screen: deeper down, the parent is redrawn whole.
    if (mParent != nullptr) return;
    // A child with alpha needs the siblings beneath it redrawn too; an opaque child needs only
    // those drawn after it, which lie on top.
    if (child->mHasAlpha) {
        MarkDirtyWithOverlaps(child);
        return;
    }
    auto position = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (position == mWidgets.end()) return;
    MarkOverlapsFrom(std::next(position), child);
}

void WidgetContainer::MarkOverlapsFrom(WidgetList::iterator from, WidgetContainer* child) {
    for (; from != mWidgets.end(); ++from) {
        Widget* sibling = *from;
        // Each sibling marked here marks its own overlaps in turn, and the dirty flag stops
        // repeats.
        if (sibling->mVisible && sibling->Intersects(child)) MarkDirty(sibling);
    }
}

void WidgetContainer::MarkDirty() {
    // The root has nobody to tell, so it only flags itself.
    if (mParent != nullptr)
        mParent->MarkDirty(this);
    else
        mDirty = true;
}

void WidgetContainer::MarkDirtyWithOverlaps(WidgetContainer* child) {
    MarkDirtyWithOverlaps();
    // Unlike MarkDirty, this flags the child even when it is already dirty.
    child->mDirty = true;
    if (mParent != nullptr) return;
    const auto position = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (position == mWidgets.end()) return;

    // The part of the child on screen; an opaque sibling covering all of it hides
    // everything further down.
    const Rect shown = child->GetRect().Intersection(Rect(0, 0, mWidth, mHeight));
    // The corners are inclusive; for example, a visible part of (10, 10, 50, 20) gives right = 59
    // and bottom = 29.
    const int right = shown.mX + shown.mWidth - 1;
    const int bottom = shown.mY + shown.mHeight - 1;
    // Siblings beneath are walked from the nearest one downward, and invisible ones are skipped.
    for (auto below = position; below != mWidgets.begin();) {
        Widget* sibling = *--below;
        if (!sibling->mVisible) continue;
        const bool opaque = !sibling->mHasTransparencies && !sibling->mHasAlpha;
        if (opaque && sibling->Contains(shown.mX, shown.mY) && sibling->Contains(right, bottom)) {
            MarkDirty(sibling);
            break;
        }
        if (sibling->Intersects(child)) MarkDirty(sibling);
    }
    // The child itself is dirty already, so starting at it marks only what lies above.
    MarkOverlapsFrom(position, child);
}

void WidgetContainer::MarkDirtyWithOverlaps() {
    if (mParent != nullptr)
        mParent->MarkDirtyWithOverlaps(this);
    else
        mDirty = true;
}

void WidgetContainer::JoinedManager(WidgetManager* manager) {
    // Every descendant gets the manager, depth-first, and this node is marked dirty once per
    // child.
    for (Widget* child : mWidgets) {
        child->mWidgetManager = manager;
        child->JoinedManager(manager);
        MarkDirty();
    }
}

void WidgetContainer::LeftManager(WidgetManager* manager) {
    for (Widget* child : mWidgets) {
        // The manager forgets each child before the child's own subtree leaves, and the child's
        // manager pointer is then cleared.
        manager->ForgetWidget(child);
        child->LeftManager(manager);
        child->mWidgetManager = nullptr;
    }
    if (manager->mPopupCommandWidget != nullptr &&
        static_cast<WidgetContainer*>(manager->mPopupCommandWidget) == this)
        manager->mPopupCommandWidget = nullptr;
}

// Counts the calls; UpdateAll makes it run at most once per manager update.
void WidgetContainer::Update() { ++mUpdateCnt; }

void WidgetContainer::UpdateAll(PassFlags& passFlags) {
    // Applies this node's flag modifier to the walk below it.
    PassFlagsScope scope(passFlags, mFlagsModifier);
    if (passFlags.GetFlags() & WF_DIRTY_ON_UPDATE) MarkDirty();
    // Without a manager neither this node nor its children are updated.
    if (mWidgetManager == nullptr) return;
    // However often a walk reaches a container (it may be brought to the front during
    // the walk), its Update runs once per manager update.
    if ((passFlags.GetFlags() & WF_UPDATE) && mLastManagerUpdateCnt != mWidgetManager->mUpdateCnt) {
        mLastManagerUpdateCnt = mWidgetManager->mUpdateCnt;
        Update();
    }
    WalkChildren(passFlags, false, 0);
}

void WidgetContainer::PartialUpdate(float) {}

void WidgetContainer::PartialUpdateAll(PassFlags& passFlags, float fraction) {
    // Unlike UpdateAll, this walks the children whether or not there is a manager.
    PassFlagsScope scope(passFlags, mFlagsModifier);
    if (passFlags.GetFlags() & WF_UPDATE) PartialUpdate(fraction);
    WalkChildren(passFlags, true, fraction);
}

// Children may be removed or reordered by the updates themselves: RemoveWidget and the
// order operations move mUpdateIterator on and flag it, so nothing is skipped or repeated.
void WidgetContainer::WalkChildren(PassFlags& passFlags, bool partial, float fraction) {
    // The iterator is a member so that EraseChild can move it when a child is removed during the
    // walk.
    mUpdateIterator = mWidgets.begin();
    while (mUpdateIterator != mWidgets.end()) {
        mUpdateIteratorModified = false;
        Widget* child = *mUpdateIterator;
        // passFlags is shared, so from the modal widget onward every later child, in front of it,
        // is walked with mIsOver set.
        if (mWidgetManager != nullptr && child == mWidgetManager->mModalWidget) passFlags.mIsOver = true;
        if (partial)
            child->PartialUpdateAll(passFlags, fraction);
        else
            child->UpdateAll(passFlags);
        if (!mUpdateIteratorModified) ++mUpdateIterator;
    }
    mUpdateIteratorModified = true;
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawAll(PassFlags& passFlags, Graphics* g) {
    // Queued overlays are flushed before this node draws, so they end up beneath it.
    if (mWidgetManager != nullptr && mPriority > mWidgetManager->mMinDeferredOverlayPriority)
        mWidgetManager->FlushOverlays(mPriority);
    PassFlagsScope scope(passFlags, mFlagsModifier);
    // g is already translated to this node, so the clip is its own bounds.
    if (mClip && (passFlags.GetFlags() & WF_CLIP)) g->ClipTo(0, 0, mWidth, mHeight);
    if (mWidgets.empty()) {
        if (passFlags.GetFlags() & WF_DRAW) Draw(g);
        return;
    }
    if (passFlags.GetFlags() & WF_DRAW) {
        // The push and pop keep Draw's state changes away from the children; a node with no
        // children skips them.
        g->PushState();
        Draw(g);
        g->PopState();
    }
    for (Widget* child : mWidgets) {
        if (!child->mVisible) continue;
        if (mWidgetManager != nullptr && child == mWidgetManager->mModalWidget) passFlags.mIsOver = true;
        // Each child draws through a copy moved to its position. Its dirty flag is cleared after
        // drawing, while invisible children keep theirs.
        Graphics childGraphics(*g);
        childGraphics.Translate(child->mX, child->mY);
        child->DrawAll(passFlags, &childGraphics);
        child->mDirty = false;
    }
}

void WidgetContainer::SystemColorsChangedAll() {
    SystemColorsChanged();
    for (Widget* child : mWidgets) child->SystemColorsChangedAll();
}

void WidgetContainer::SystemColorsChanged() {}

// Searches from the front child back, with x and y in this container's coordinates. A child's
// descendants are searched before the child itself, so the deepest widget wins; widgetX and
// widgetY receive the point relative to the widget found.
Widget* WidgetContainer::FindWidgetAt(int x, int y, int flags, bool* found, int* widgetX, int* widgetY) {
    ModifyFlags(flags, mFlagsModifier);
    Widget* modal = mWidgetManager != nullptr ? mWidgetManager->mModalWidget : nullptr;
    bool belowModal = false;
    for (auto position = mWidgets.rbegin(); position != mWidgets.rend(); ++position) {
        Widget* child = *position;
        int childFlags = GetModifiedFlags(flags, child->mFlagsModifier);
        // Children behind the modal widget get the manager's below-modal modifier.
        if (belowModal) ModifyFlags(childFlags, mWidgetManager->mBelowModalModifier);
        if ((childFlags & WF_MOUSE) && child->mVisible) {
            bool inChild = false;
            Widget* inside = child->FindWidgetAt(x - child->mX, y - child->mY, childFlags, &inChild, widgetX, widgetY);
            if (inChild) {
                if (found != nullptr) *found = true;
                return inside;
            }
            if (child->mMouseVisible && child->GetInsetRect().Contains(x, y) &&
                child->OwnsPoint(x - child->mX, y - child->mY)) {
                if (widgetX != nullptr) *widgetX = x - child->mX;
                if (widgetY != nullptr) *widgetY = y - child->mY;
                if (found != nullptr) *found = true;
                return child;
            }
        }
        // The modal widget is tested with its own flags; only the children behind it get the
        // modifier.
        if (child == modal) belowModal = true;
    }
    if (found != nullptr) *found = false;
    return nullptr;
}

}  // namespace Orvo
