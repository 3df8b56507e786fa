// DDInterfaceRedraw.cpp - presenting a frame: the windowed copy (optionally timed against
// the beam), the full-screen flip or copy, and the Direct3D scene's end before either.
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/display/DisplayHost.h"
#include "platform/SystemInfo.h"
#include "platform/Time.h"
#include "platform/Window.h"

namespace Orvo {

using namespace win32;

namespace {

// The beam is watched for at most this long before the copy falls back to one blit.
constexpr DWORD SCAN_LINE_WAIT_MS = 200;
// Timed copies that may fail in a row before timing is given up for good.
constexpr int SCAN_LINE_FAILURES_ALLOWED = 3;

HRESULT BltFrame(IDirectDrawSurface* to, const RECT& toRect, IDirectDrawSurface* from, const RECT& fromRect) {
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    RECT destination = toRect, source = fromRect;
    return to->Blt(&destination, from, &source, DDBLT_WAIT, &fx);
}

}  // namespace

bool DDInterface::Redraw(Rect* rect) {
    CriticalSectionGuard guard(&mCritSect);
    if (!mInitialized) return false;
    mInRedraw = true;
    if (mIs3D) {
        if (!gD3DErrorString.empty()) {
            mInRedraw = false;
            mIs3D = false;
            return false;
        }
        mD3DInterface->CloseScene();
    }

    RECT dest{}, source{};
    if (rect == nullptr || mLetterboxed) {
        dest = mPresentationRect.ToWinRect();
        source = RECT{0, 0, mDrawWidth, mDrawHeight};
    } else {
        dest = source = rect->ToWinRect();
    }
    POINT origin{0, 0};
    ClientToScreen(mHWnd, &origin);
    dest = RECT{dest.left + origin.x, dest.top + origin.y, dest.right + origin.x, dest.bottom + origin.y};

    // Drawing still queued on the draw surface finishes before it is read. A refused lock
    // belongs to someone else, so only a lock taken here is given back. A Direct3D frame
    // was finished by the scene's end and is shown from the renderer: a lock would read
    // the whole frame back into memory for nothing.
    DDSURFACEDESC lockDesc{};
    lockDesc.dwSize = sizeof(lockDesc);
    if (!mIs3D && mDrawSurface->Lock(nullptr, &lockDesc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) == DD_OK) {
        mDrawSurface->Unlock(nullptr);
    }

    if (mIsWindowed) return PresentWindowed(dest, source);
    if (!mApp->mPopupOpen && mApp->mUsePageFlip) {
        if (!mDrawInVideoMemory) BltFrame(mSecondarySurface, dest, mDrawSurface, source);
        mCursorDrawnX = mCursorX.load();
        mCursorDrawnY = mCursorY.load();
        DrawCursor(mSecondarySurface, true);
        const HRESULT flipped = mPrimarySurface->Flip(nullptr, DDFLIP_WAIT);
        mInRedraw = false;
        return !CheckDXResult(flipped, "Redraw FullScreen Flip");
    }
    const HRESULT copied = BltFrame(mPrimarySurface, dest, mDrawSurface, source);
    mInRedraw = false;
    return !CheckDXResult(copied, "Redraw FullScreen Blt");
}

bool DDInterface::PresentWindowed(const RECT& dest, const RECT& source) {
    const bool timed = mApp->mWaitForVSync && !mApp->mSleepForVSync;
    HRESULT copied = DD_OK;
    if (!mDrawInVideoMemory) {
        mCursorDrawnX = mCursorX.load();
        mCursorDrawnY = mCursorY.load();
        DrawCursor(mDrawSurface, false);
        copied = timed ? TimedCopy(dest, source) : BltFrame(mPrimarySurface, dest, mDrawSurface, source);
        if (mHasOldCursorArea) {
            // The draw surface is made clean for the next frame; the screen still shows
            // the cursor over the background that the save area holds.
            RestoreCursorArea(mDrawSurface, false);
            mHasOldCursorArea = true;
        }
    } else {
        if (timed) mDD->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
        mCursorDrawnX = mCursorX.load();
        mCursorDrawnY = mCursorY.load();
        DrawCursor(mSecondarySurface, true);
        copied = BltFrame(mPrimarySurface, dest, mSecondarySurface, source);
    }
    mInRedraw = false;
    return !CheckDXResult(copied, "Redraw Windowed");
}

HRESULT DDInterface::TimedCopy(const RECT& dest, const RECT& source) {
    if (mScanLineFailCount < SCAN_LINE_FAILURES_ALLOWED) {
        const int half = mApp->mHeight / 2;
        const int split = dest.top + half;
        const int bottom = dest.top + mDrawHeight;
        int scanLine = 0x7FFFFFFF;
        if (WaitForBeamAbove(split, &scanLine)) {
            mScanLineFailCount = 0;
            BltFrame(mPrimarySurface, RECT{dest.left, dest.top, dest.right, split}, mDrawSurface,
                     RECT{source.left, source.top, source.right, half});
            WaitForBeamBelow(scanLine, bottom);
            return BltFrame(mPrimarySurface, RECT{dest.left, split, dest.right, dest.bottom}, mDrawSurface,
                            RECT{source.left, half, source.right, source.bottom});
        }
        ++mScanLineFailCount;
    }
    mDD->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    return BltFrame(mPrimarySurface, dest, mDrawSurface, source);
}

bool DDInterface::WaitForBeamAbove(int split, int* scanLine) {
    bool seen = false;
    const DWORD start = GetTickCount();
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    for (;;) {
        DWORD line = 0;
        const HRESULT read = mDD->GetScanLine(&line);
        if (read == DD_OK) {
            *scanLine = int(line);
            if (split - *scanLine > 0 && *scanLine < screenHeight) {
                seen = true;
            } else if (seen) {
                return true;  // the beam has just passed the split line
            }
        } else if (read == DDERR_VERTICALBLANKINPROGRESS) {
            if (seen) return true;
        } else {
            return false;
        }
        if (GetTickCount() - start >= SCAN_LINE_WAIT_MS) return false;
    }
}

void DDInterface::WaitForBeamBelow(int lastScanLine, int bottom) {
    // Bounded like the first wait, so a beam that never arrives cannot hold the frame;
    // the beam is read at least once even when the thread was held up past the bound.
    const DWORD start = GetTickCount();
    do {
        DWORD line = 0;
        if (mDD->GetScanLine(&line) != DD_OK) continue;
        if (int(line) < lastScanLine || bottom - int(line) <= 0) return;
    } while (GetTickCount() - start < SCAN_LINE_WAIT_MS);
}

}  // namespace Orvo
