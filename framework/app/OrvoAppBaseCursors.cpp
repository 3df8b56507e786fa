// OrvoAppBaseCursors.cpp - the application's calls into its cursors (AppCursors.cpp: the
// choice, the images and the own cursors).
#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDInterface.h"

namespace Orvo {

void OrvoAppBase::SelectCursor(AppCursor cursor) {
    mCursor = cursor;
    ApplyCursor();
}

void OrvoAppBase::UseCustomCursors(bool on) {
    mCustomCursors = on;
    ApplyCursor();
}

void OrvoAppBase::AssignCursorImage(int kind, Image* image) {
    if (mCursors.AssignImage(kind, image)) ApplyCursor();
}

bool OrvoAppBase::ApplyCursor() {
    // The software cursor lives on the display; before there is one, nothing changes.
    if (!mDisplayInterface) return true;
    CursorSituation situation{mCrashed, mMouseIn, mPlayingDemo, false};
    if (mPlayingDemo) situation.realMouseInside = AppCursors::RealMouseInside(mMainWindow, mWidth, mHeight);
    const CursorChoice choice = mCursors.Choose(situation);
    // A change of the software cursor shows at the next presentation, even an idle one.
    if (mCursors.Show(choice, *mDisplayInterface)) mForcePresent = true;
    return choice.windowsCursor;
}

}  // namespace Orvo
