// OrvoAppBaseCursors.cpp - cursor selection: the software cursor images, the Windows
// cursors, and the application's own pointing-hand and grabbing-hand cursors.
#include <cstring>

#include "framework/app/OrvoAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/Window.h"

namespace Orvo {
namespace {

constexpr int kCursorSize = 32;
constexpr int kCursorRowBytes = kCursorSize / 8;

// 'X' black outline, 'o' white inside, anything else transparent.
constexpr const char* kPointingHandArt[] = {
    "", "", "",
    "...........XX",
    "..........XooX",
    "..........XooX",
    "..........XooX",
    "..........XooX",
    "..........XooXXX",
    "..........XooXooXXX",
    "..........XooXooXooXX",
    ".......XX.XooXooXooXoX",
    ".......XoXXooooooooXoX",
    ".......XooXoooooooooooX",
    "........XoXoooooooooooX",
    "........XooooooooooooX",
    ".........XoooooooooooX",
    ".........XooooooooooX",
    "..........XoooooooooX",
    "..........XoooooooooX",
    "...........XooooooooX",
    "...........XXXXXXXXXX",
};

constexpr const char* kGrabbingHandArt[] = {
    "", "", "", "", "", "", "",
    "...........XX.XX.XX",
    "..........XooXooXooXX",
    "..........XooXooXooXoX",
    "........XXXooooooooooX",
    ".......XooXooooooooooX",
    ".......XoooooooooooooX",
    "........XooooooooooooX",
    ".........XoooooooooooX",
    ".........XooooooooooX",
    "..........XoooooooooX",
    "..........XoooooooooX",
    "...........XXXXXXXXX",
};

// AND and XOR masks of a 32 x 32 monochrome cursor drawn as text.
template <size_t N>
win32::HCURSOR CursorFromArt(const char* const (&art)[N], int hotX, int hotY) {
    uint8_t andMask[kCursorRowBytes * kCursorSize];
    uint8_t xorMask[kCursorRowBytes * kCursorSize];
    memset(andMask, 0xFF, sizeof(andMask));
    memset(xorMask, 0x00, sizeof(xorMask));
    for (size_t y = 0; y < N; ++y) {
        const size_t length = strlen(art[y]);
        for (size_t x = 0; x < length && x < kCursorSize; ++x) {
            const char pixel = art[y][x];
            if (pixel != 'X' && pixel != 'o') continue;
            const size_t byte = y * kCursorRowBytes + x / 8;
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            andMask[byte] &= uint8_t(~bit);
            if (pixel == 'o') xorMask[byte] |= bit;
        }
    }
    return win32::CreateCursor(nullptr, hotX, hotY, kCursorSize, kCursorSize, andMask, xorMask);
}

}  // namespace

void OrvoAppBase::SelectCursor(AppCursor cursor) {
    mCursor = cursor;
    ApplyCursor();
}

void OrvoAppBase::UseCustomCursors(bool on) {
    mCustomCursors = on;
    ApplyCursor();
}

void OrvoAppBase::AssignCursorImage(int kind, Image* image) {
    if (kind < 0 || kind >= NUM_CURSORS) return;
    mCursorImages[size_t(kind)] = image;
    ApplyCursor();
}

win32::HCURSOR OrvoAppBase::WindowsCursorFor(AppCursor cursor) const {
    switch (cursor) {
    case CURSOR_HAND: return mHandCursor;
    case CURSOR_GRAB: return mGrabCursor;
    case CURSOR_IBEAM: return win32::LoadCursorA(nullptr, win32::IDC_IBEAM);
    case CURSOR_FORBIDDEN: return win32::LoadCursorA(nullptr, win32::IDC_NO);
    case CURSOR_MOVE: return win32::LoadCursorA(nullptr, win32::IDC_SIZEALL);
    case CURSOR_RESIZE_NESW: return win32::LoadCursorA(nullptr, win32::IDC_SIZENESW);
    case CURSOR_RESIZE_NS: return win32::LoadCursorA(nullptr, win32::IDC_SIZENS);
    case CURSOR_RESIZE_NWSE: return win32::LoadCursorA(nullptr, win32::IDC_SIZENWSE);
    case CURSOR_RESIZE_WE: return win32::LoadCursorA(nullptr, win32::IDC_SIZEWE);
    case CURSOR_BUSY: return win32::LoadCursorA(nullptr, win32::IDC_WAIT);
    case CURSOR_HIDDEN:
    case CURSOR_IMAGE: return nullptr;
    default: return win32::LoadCursorA(nullptr, win32::IDC_ARROW);
    }
}

void OrvoAppBase::CreateOwnCursors() {
    if (!mHandCursor) mHandCursor = CursorFromArt(kPointingHandArt, 11, 4);
    if (!mGrabCursor) mGrabCursor = CursorFromArt(kGrabbingHandArt, 15, 10);
}

bool OrvoAppBase::ApplyCursor() {
    // The software cursor lives on the display; before there is one, nothing changes.
    if (!mDisplayInterface) return true;
    Image* image = size_t(mCursor) < mCursorImages.size() ? mCursorImages[size_t(mCursor)] : nullptr;
    bool windowsCursor = true;
    // A change of the software cursor shows at the next presentation, even an idle one.
    auto showSoftwareCursor = [this](Image* shown) {
        if (mDisplayInterface->SetCursorImage(shown)) mForcePresent = true;
    };
    if (mCrashed || !mMouseIn) {
        win32::SetCursor(win32::LoadCursorA(nullptr, win32::IDC_ARROW));
        showSoftwareCursor(nullptr);
    } else if (image && (mPlayingDemo || mCustomCursors || mCursor == CURSOR_IMAGE)) {
        windowsCursor = false;
        showSoftwareCursor(image);
        win32::HCURSOR shown = nullptr;
        if (mPlayingDemo) {
            // The replayed cursor is drawn; the real mouse shows that it has no say.
            win32::POINT point{};
            win32::GetCursorPos(&point);
            win32::ScreenToClient(mMainWindow, &point);
            const bool inside = point.x >= 0 && point.y >= 0 && point.x < mWidth && point.y < mHeight;
            shown = win32::LoadCursorA(nullptr, inside ? win32::IDC_NO : win32::IDC_ARROW);
        }
        win32::SetCursor(shown);
    } else {
        win32::SetCursor(mForcedCursor ? mForcedCursor : WindowsCursorFor(mCursor));
        showSoftwareCursor(nullptr);
    }
    mWindowsCursorShown = windowsCursor;
    return windowsCursor;
}

}  // namespace Orvo
