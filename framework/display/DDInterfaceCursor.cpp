// DDInterfaceCursor.cpp - the software cursor: drawn into each presented frame, and moved
// straight on the screen between frames through two 64 x 64 save areas.
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "platform/DebugOutput.h"
#include "platform/Window.h"

namespace Orvo {

using namespace win32;

namespace {

// Copies fromRect of one surface into toRect of another with an empty effects block, waiting while
// the blitter is busy. A null surface on either side returns DDERR_INVALIDPARAMS without calling
// Blt.
HRESULT BltArea(IDirectDrawSurface* to, const Rect& toRect, IDirectDrawSurface* from, const Rect& fromRect) {
    if (to == nullptr || from == nullptr) return DDERR_INVALIDPARAMS;
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    RECT destination = toRect.ToWinRect(), source = fromRect.ToWinRect();
    return to->Blt(&destination, from, &source, DDBLT_WAIT, &fx);
}

}  // namespace

// The caller keeps the image alive while it is the cursor. Returning false for the same pointer
// lets callers skip work when nothing changed.
bool DDInterface::SetCursorImage(Image* image) {
    CriticalSectionGuard guard(&mCritSect);
    if (image == mCursorImage) return false;
    mCursorImage = image;
    return true;
}

void DDInterface::SetCursorPos(int x, int y) {
    mCursorX = x;
    mCursorY = y;
    // The presentation under way draws the cursor; the cursor thread never waits for it.
    if (mInRedraw) return;
    CriticalSectionGuard guard(&mCritSect);
    // With a saved background the cursor is already on the screen, so MoveCursor erases it and
    // draws it anew. Without one there is nothing to erase: the drawn position is set and the
    // cursor is drawn fresh. Both take screen coordinates because the primary covers the whole
    // screen.
    if (mHasOldCursorArea) {
        MoveCursor(mPrimarySurface, true, x, y);
    } else {
        mCursorDrawnX = x;
        mCursorDrawnY = y;
        DrawCursor(mPrimarySurface, true);
    }
}

// The area is centred on the point. With the 64 x 64 default, (100, 50) gives the rect (68, 18,
// 64, 64).
Rect DDInterface::CursorArea(int x, int y) const {
    return Rect(x - mCursorAreaWidth / 2, y - mCursorAreaHeight / 2, mCursorAreaWidth, mCursorAreaHeight);
}

// The screen position of the window's client corner, which turns client coordinates into
// primary-surface coordinates.
Point DDInterface::ClientOrigin() const {
    POINT origin{0, 0};
    ClientToScreen(mHWnd, &origin);
    return Point(origin.x, origin.y);
}

// An empty rect when there is no primary or its description cannot be read; it bounds the retried
// save in SaveCursorBackground.
Rect DDInterface::PrimaryRect() const {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
    if (mPrimarySurface == nullptr || mPrimarySurface->GetSurfaceDesc(&desc) != DD_OK) return Rect();
    return Rect(0, 0, int(desc.dwWidth), int(desc.dwHeight));
}

// An area at (-10, -20) cut to (0, 0, 800, 600) gives target (0, 0, 54, 44) and inside (10, 20,
// 54, 44).
void DDInterface::CursorRects(int x, int y, const Rect& bounds, bool screenCoords, Rect* target, Rect* inside) const {
    const Rect area = CursorArea(x, y);
    *target = area.Intersection(bounds);
    *inside = Rect(target->mX - area.mX, target->mY - area.mY, target->mWidth, target->mHeight);
    // The offset is applied only after inside is computed, so inside stays relative to the area's
    // corner.
    if (screenCoords) {
        const Point origin = ClientOrigin();
        target->Offset(origin.mX, origin.mY);
    }
}

// The first copy takes the whole target. If that blit fails, it is retried with the target cut to
// the screen, and inside moves by as much as the target's corner did. A target cut from x = -10 to
// x = 0 moves inside 10 pixels right.
HRESULT DDInterface::SaveCursorBackground(IDirectDrawSurface* surface, Rect target, Rect inside,
                                          IDirectDrawSurface* saveArea, const Rect& screen) {
    HRESULT saved = BltArea(saveArea, inside, surface, target);
    if (saved == DD_OK) return saved;
    // The area leaves the surface: keep the part on the screen, at the same place inside.
    const Rect cut = target.Intersection(screen);
    inside = Rect(inside.mX + cut.mX - target.mX, inside.mY + cut.mY - target.mY, cut.mWidth, cut.mHeight);
    return BltArea(saveArea, inside, surface, cut);
}

// Draws the cursor at (x, y) in the coordinates of the given image.
void DDInterface::DrawCursorImage(DDImage* into, int x, int y) {
    Graphics graphics(into);
    graphics.DrawImage(mCursorImage, x, y);
}

// Saves the background under the drawn position into the old save area, then draws the cursor.
// With no cursor image or no primary, the flag is cleared so that nothing stale is restored later.
void DDInterface::DrawCursor(IDirectDrawSurface* surface, bool screenCoords) {
    if (mCursorImage == nullptr || mPrimarySurface == nullptr) {
        mHasOldCursorArea = false;
        return;
    }
    const Rect screen = PrimaryRect();
    Rect target, inside;
    CursorRects(mCursorDrawnX, mCursorDrawnY, mPresentationRect, screenCoords, &target, &inside);
    // The flag is true only when the save worked; RestoreCursorArea and MoveCursor rely on it.
    mHasOldCursorArea = SaveCursorBackground(surface, target, inside, mOldCursorArea, screen) == DD_OK;

    // These offsets centre the image in the area: a 32 x 32 image in 64 x 64 gives 16, 16.
    const int offsetX = (mCursorAreaWidth - mCursorImage->GetWidth()) / 2;
    const int offsetY = (mCursorAreaHeight - mCursorImage->GetHeight()) / 2;
    // The software draw surface gets the cursor straight through the screen image. Any other
    // surface gets it composed in the new save area: saved background, then cursor, then one blit.
    // This leaves the old save holding only background.
    if (surface == mDrawSurface && !mIs3D) {
        DrawCursorImage(mScreenImage, mCursorDrawnX - mCursorAreaWidth / 2 + offsetX,
                        mCursorDrawnY - mCursorAreaHeight / 2 + offsetY);
        return;
    }
    BltArea(mNewCursorArea, inside, mOldCursorArea, inside);
    DrawCursorImage(mNewCursorAreaImage.get(), offsetX, offsetY);
    BltArea(surface, target, mNewCursorArea, inside);
}

// Clipping here uses the draw-surface size, not the presentation rect.
void DDInterface::RestoreCursorArea(IDirectDrawSurface* surface, bool screenCoords) {
    if (!mHasOldCursorArea || mPrimarySurface == nullptr) return;
    Rect target, inside;
    CursorRects(mCursorDrawnX, mCursorDrawnY, Rect(0, 0, mDrawWidth, mDrawHeight), screenCoords, &target, &inside);
    BltArea(surface, target, mOldCursorArea, inside);
    mHasOldCursorArea = false;
}

// Precondition: a background is saved, so the cursor is on the screen at the drawn position.
void DDInterface::MoveCursor(IDirectDrawSurface* surface, bool screenCoords, int x, int y) {
    if (!mHasOldCursorArea) DebugAssertFailed("DDInterface", __LINE__, "mHasOldCursorArea");
    if (mCursorImage == nullptr || mPrimarySurface == nullptr) {
        mHasOldCursorArea = false;
        return;
    }
    const Rect screen = PrimaryRect();
    const int drawnX = mCursorDrawnX, drawnY = mCursorDrawnY;
    Rect oldTarget, oldInside, newTarget, newInside;
    CursorRects(drawnX, drawnY, mPresentationRect, screenCoords, &oldTarget, &oldInside);
    CursorRects(x, y, mPresentationRect, screenCoords, &newTarget, &newInside);

    // The new place is saved before the old place is restored. Where the two areas overlap, this
    // save holds old cursor pixels.
    SaveCursorBackground(surface, newTarget, newInside, mNewCursorArea, screen);

    const int offsetX = (mCursorAreaWidth - mCursorImage->GetWidth()) / 2;
    const int offsetY = (mCursorAreaHeight - mCursorImage->GetHeight()) / 2;
    const Rect whole(0, 0, mCursorAreaWidth, mCursorAreaHeight);
    Rect shifted = whole;
    // A move of (+10, +5) gives shifted (10, 5, 64, 64) and overlap (10, 5, 54, 59) in old-area
    // coordinates. In new-area coordinates the overlap is (0, 0, 54, 59).
    shifted.Offset(x - drawnX, y - drawnY);
    const Rect overlap = shifted.Intersection(whole);
    if (overlap.mWidth > 0 || overlap.mHeight > 0) {
        // Where the areas overlap the new save caught the old cursor: the old save has the
        // true background there. The old save gets the new cursor, so that restoring the
        // old place already shows it in the overlap.
        BltArea(mNewCursorArea, Rect(overlap.mX - shifted.mX, overlap.mY - shifted.mY, overlap.mWidth, overlap.mHeight),
                mOldCursorArea, overlap);
        DrawCursorImage(mOldCursorAreaImage.get(), x - drawnX + offsetX, y - drawnY + offsetY);
    }
    // Restore the old place, then make the new background the old save for the next move. After
    // that, compose the cursor in the new area and blit it to the new place.
    BltArea(surface, oldTarget, mOldCursorArea, oldInside);
    BltArea(mOldCursorArea, whole, mNewCursorArea, whole);
    DrawCursorImage(mNewCursorAreaImage.get(), offsetX, offsetY);
    BltArea(surface, newTarget, mNewCursorArea, newInside);
    mCursorDrawnX = x;
    mCursorDrawnY = y;
}

}  // namespace Orvo
