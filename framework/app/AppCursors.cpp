// AppCursors.cpp - cursor selection: the software cursor images, the Windows cursors,
// and the application's own pointing-hand and grabbing-hand cursors.
#include <cstring>

#include "framework/app/AppCursors.h"
#include "framework/display/DDInterface.h"
#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/Window.h"

namespace Orvo {
namespace {

constexpr int kCursorSize = 32;
// A 32-pixel row of a monochrome mask takes 4 bytes, one bit per pixel.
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
    // The masks start fully transparent: with an AND bit of 1 and an XOR bit of 0, Windows leaves
    // the screen pixel as it is.
    memset(andMask, 0xFF, sizeof(andMask));
    memset(xorMask, 0x00, sizeof(xorMask));
    // Rows after the last art row stay transparent, and characters past column 31 are ignored.
    // Empty strings give blank rows, which move the art down; the pointing hand starts at row 3.
    for (size_t y = 0; y < N; ++y) {
        const size_t length = strlen(art[y]);
        for (size_t x = 0; x < length && x < kCursorSize; ++x) {
            const char pixel = art[y][x];
            if (pixel != 'X' && pixel != 'o') continue;
            // The leftmost pixel is the high bit. For example, x = 11, y = 3 gives byte 3 × 4 + 1
            // = 13 and bit 0x80 >> 3 = 0x10.
            const size_t byte = y * kCursorRowBytes + x / 8;
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            // Clearing the AND bit makes the pixel opaque. 'X' leaves the XOR bit at 0, which
            // gives black, and 'o' sets it, which gives white.
            andMask[byte] &= uint8_t(~bit);
            if (pixel == 'o') xorMask[byte] |= bit;
        }
    }
    return win32::CreateCursor(nullptr, hotX, hotY, kCursorSize, kCursorSize, andMask, xorMask);
}

}  // namespace

// Only the two cursors made by CreateOwn are destroyed. The ones WindowsCursorFor loads with
// LoadCursorA are shared system cursors.
AppCursors::~AppCursors() {
    if (mState.mHandCursor != nullptr) win32::DestroyCursor(mState.mHandCursor);
    if (mState.mGrabCursor != nullptr) win32::DestroyCursor(mState.mGrabCursor);
}

void AppCursors::CreateOwn() {
    // The hotspots lie on 'o' pixels of the art: (11, 4) is the pointing fingertip and (15, 10) is
    // the middle of the grabbing palm.
    if (!mState.mHandCursor) mState.mHandCursor = CursorFromArt(kPointingHandArt, 11, 4);
    if (!mState.mGrabCursor) mState.mGrabCursor = CursorFromArt(kGrabbingHandArt, 15, 10);
}

bool AppCursors::AssignImage(int kind, Image* image) {
    if (kind < 0 || kind >= NUM_CURSORS) return false;
    mState.mCursorImages[size_t(kind)] = image;
    return true;
}

win32::HCURSOR AppCursors::WindowsCursorFor(AppCursor cursor) const {
    switch (cursor) {
    case CURSOR_HAND: return mState.mHandCursor;
    case CURSOR_GRAB: return mState.mGrabCursor;
    case CURSOR_IBEAM: return win32::LoadCursorA(nullptr, win32::IDC_IBEAM);
    case CURSOR_FORBIDDEN: return win32::LoadCursorA(nullptr, win32::IDC_NO);
    case CURSOR_MOVE: return win32::LoadCursorA(nullptr, win32::IDC_SIZEALL);
    case CURSOR_RESIZE_NESW: return win32::LoadCursorA(nullptr, win32::IDC_SIZENESW);
    case CURSOR_RESIZE_NS: return win32::LoadCursorA(nullptr, win32::IDC_SIZENS);
    case CURSOR_RESIZE_NWSE: return win32::LoadCursorA(nullptr, win32::IDC_SIZENWSE);
    case CURSOR_RESIZE_WE: return win32::LoadCursorA(nullptr, win32::IDC_SIZEWE);
    case CURSOR_BUSY: return win32::LoadCursorA(nullptr, win32::IDC_WAIT);
    // Neither kind has a Windows cursor. With no software image assigned, nothing shows at all.
    case CURSOR_HIDDEN:
    case CURSOR_IMAGE: return nullptr;
    // CURSOR_ARROW and any kind without its own case get the standard arrow.
    default: return win32::LoadCursorA(nullptr, win32::IDC_ARROW);
    }
}

CursorChoice AppCursors::Choose(const CursorSituation& situation) const {
    const AppCursor cursor = mState.mCursor;
    Image* image = size_t(cursor) < mState.mCursorImages.size() ? mState.mCursorImages[size_t(cursor)] : nullptr;
    // A crash, or a mouse outside the window, wins over everything else: the plain arrow shows and
    // the software cursor is removed.
    if (situation.crashed || !situation.mouseIn) return {nullptr, win32::LoadCursorA(nullptr, win32::IDC_ARROW), true};
    // A software image is used only when one is assigned to the current kind and a demo is
    // playing, custom cursors are on, or the kind is CURSOR_IMAGE.
    if (image && (situation.playingDemo || mState.mCustomCursors || cursor == CURSOR_IMAGE)) {
        // The replayed cursor is drawn; the real mouse shows that it has no say.
        win32::HCURSOR shown = nullptr;
        // Outside playback shownCursor stays null, so only the software image is visible.
        if (situation.playingDemo) {
            shown = win32::LoadCursorA(nullptr, situation.realMouseInside ? win32::IDC_NO : win32::IDC_ARROW);
        }
        return {image, shown, false};
    }
    // A forced cursor replaces the one the kind would give.
    return {nullptr, mState.mForcedCursor ? mState.mForcedCursor : WindowsCursorFor(cursor), true};
}

bool AppCursors::Show(const CursorChoice& choice, DDInterface& display) {
    // A null shownCursor hides the Windows cursor.
    win32::SetCursor(choice.shownCursor);
    mState.mWindowsCursorShown = choice.windowsCursor;
    return display.SetCursorImage(choice.softwareImage);
}

bool AppCursors::RealMouseInside(win32::HWND window, int width, int height) {
    win32::POINT point{};
    // GetCursorPos gives screen coordinates, and ScreenToClient makes them relative to the client
    // area. The test is half-open, so width 640 accepts x from 0 to 639.
    win32::GetCursorPos(&point);
    win32::ScreenToClient(window, &point);
    return point.x >= 0 && point.y >= 0 && point.x < width && point.y < height;
}

}  // namespace Orvo
