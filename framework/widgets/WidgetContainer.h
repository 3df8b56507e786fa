// WidgetContainer.h - the node of the widget tree: children in z-order, the update, draw
// and hit-test walks, dirty marking, and the flag types that steer the walks.
#pragma once

#include <list>

#include "framework/core/Point.h"
#include "framework/core/Rect.h"

namespace Orvo {

class Graphics;
class Widget;
class WidgetManager;

enum WidgetFlag {
    WF_UPDATE = 1,
    WF_DIRTY_ON_UPDATE = 2,
    WF_DRAW = 4,
    WF_CLIP = 8,
    WF_MOUSE = 16,
    WF_FOCUS = 32,
};

// Changes a flag word to (flags | mAddFlags) & ~mRemoveFlags.
class FlagsModifier {
public:
    int mAddFlags = 0;
    int mRemoveFlags = 0;

    FlagsModifier() = default;
    FlagsModifier(int addFlags, int removeFlags) : mAddFlags(addFlags), mRemoveFlags(removeFlags) {}
};

inline int GetModifiedFlags(int flags, const FlagsModifier& modifier) {
    return (flags | modifier.mAddFlags) & ~modifier.mRemoveFlags;
}

inline void ModifyFlags(int& flags, const FlagsModifier& modifier) { flags = GetModifiedFlags(flags, modifier); }

// The flags handed down an update or draw walk: one word for widgets at or above the
// modal widget, one for those below it.
class PassFlags {
public:
    int mOverFlags = 0;
    int mUnderFlags = 0;
    bool mIsOver = false;  // the walk has reached the modal widget, or there is none

    int GetFlags() const { return mIsOver ? mOverFlags : mUnderFlags; }
    void ApplyModifier(const FlagsModifier& modifier) {
        ModifyFlags(mOverFlags, modifier);
        ModifyFlags(mUnderFlags, modifier);
    }
};

// Applies a container's modifier to both words for the length of its walk. mIsOver is
// deliberately left alone: once a walk passed the modal widget it stays past it.
class PassFlagsScope {
public:
    PassFlagsScope(PassFlags& passFlags, const FlagsModifier& modifier)
        : mPassFlags(passFlags), mOverFlags(passFlags.mOverFlags), mUnderFlags(passFlags.mUnderFlags) {
        passFlags.ApplyModifier(modifier);
    }
    ~PassFlagsScope() {
        mPassFlags.mOverFlags = mOverFlags;
        mPassFlags.mUnderFlags = mUnderFlags;
    }
    PassFlagsScope(const PassFlagsScope&) = delete;
    PassFlagsScope& operator=(const PassFlagsScope&) = delete;

private:
    PassFlags& mPassFlags;
    int mOverFlags;
    int mUnderFlags;
};

// One entry of the manager's modal stack: what a push replaced.
class PreModalInfo {
public:
    Widget* mModalWidget = nullptr;
    Widget* mPrevModalWidget = nullptr;
    Widget* mPrevFocusWidget = nullptr;
    FlagsModifier mPrevBelowModalModifier;
};

using WidgetList = std::list<Widget*>;

// Children are not owned (except through RemoveAllWidgets with its delete option), and
// a container must be detached and empty when it is destroyed.
class WidgetContainer {
public:
    WidgetList mWidgets;                        // bottom first, ascending mZOrder
    WidgetManager* mWidgetManager = nullptr;
    WidgetContainer* mParent = nullptr;
    bool mUpdateIteratorModified = false;
    WidgetList::iterator mUpdateIterator;       // the child whose update runs during a walk
    int mLastManagerUpdateCnt = 0;
    int mUpdateCnt = 0;
    bool mDirty = false;
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mHasAlpha = false;                     // what lies below shows through
    bool mClip = true;
    FlagsModifier mFlagsModifier;
    int mPriority = 0;                          // lower-priority overlays are drawn before it
    int mZOrder = 0;

    WidgetContainer();
    virtual ~WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    virtual Rect GetRect();
    virtual bool Intersects(WidgetContainer* other);
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(Widget* widget);
    virtual void ForgetWidget(Widget* widget);
    virtual void RemoveAllWidgets(bool deleteWidgets = false, bool recursive = false);
    virtual void SetFocus(Widget* widget);
    // Whether a comes before b in drawing order (depth first); false when neither is found.
    virtual bool IsBehind(Widget* a, Widget* b);
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* widget);
    virtual void SendToBack(Widget* widget);
    virtual void PlaceBelow(Widget* widget, Widget* reference);
    virtual void PlaceAbove(Widget* widget, Widget* reference);
    virtual Point GetAbsolutePosition();
    virtual void MarkDirty(WidgetContainer* child);
    virtual void MarkDirty();
    virtual void MarkDirtyWithOverlaps(WidgetContainer* child);
    virtual void MarkDirtyWithOverlaps();
    virtual void JoinedManager(WidgetManager* manager);
    virtual void LeftManager(WidgetManager* manager);
    virtual void Update();
    virtual void UpdateAll(PassFlags& passFlags);
    virtual void PartialUpdate(float fraction);
    virtual void PartialUpdateAll(PassFlags& passFlags, float fraction);
    virtual void Draw(Graphics* g);
    virtual void DrawAll(PassFlags& passFlags, Graphics* g);
    virtual void SystemColorsChangedAll();
    virtual void SystemColorsChanged();

    int GetX() const { return mX; }
    int GetY() const { return mY; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

    // Inserts the widget as close to position as ascending mZOrder allows: inside its
    // z-order group the position stays, before the group it becomes the group's bottom,
    // after it the group's top.
    void InsertByZOrder(WidgetList::iterator position, Widget* widget);
    // 0 when neither is found, 1 when a is met first, 2 when b is.
    int SearchDrawOrder(Widget* a, Widget* b);
    // The hit test, x and y in this container's coordinates; the point relative to the
    // widget found goes to widgetX and widgetY when they are given.
    Widget* FindWidgetAt(int x, int y, int flags, bool* found, int* widgetX, int* widgetY);

private:
    // Erases a child, moving a running update walk on to the next child.
    void EraseChild(WidgetList::iterator position);
    // Marks every visible child from `from` to the top that overlaps the given one.
    void MarkOverlapsFrom(WidgetList::iterator from, WidgetContainer* child);
    // Unlinks a child and inserts it again where the order operation asks.
    enum class Placement { FRONT, BACK, BELOW, ABOVE };
    void Reorder(Widget* widget, Widget* reference, Placement placement);
    void WalkChildren(PassFlags& passFlags, bool partial, float fraction);
};

}  // namespace Orvo
