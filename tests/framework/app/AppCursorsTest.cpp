// The cursor choice with no window or display: the Windows cursor of each kind, the own
// hand cursors, and which of the software image and the Windows cursor is shown.
#include <gtest/gtest.h>

#include "framework/app/AppCursors.h"
#include "platform/Cursor.h"

using namespace Orvo;

namespace {

// Checks the Windows cursor that WindowsCursorFor gives each kind: the hand and grab kinds give
// the program's own cursors, the hidden and image kinds give none, and a kind outside the
// enumeration (99) falls back to the arrow.
TEST(AppCursorsTest, KindsMapToWindowsCursors) {
    AppCursorsState state;
    AppCursors cursors(state);
    cursors.CreateOwn();
    // CreateOwn must run before the table is built; otherwise the hand and grab entries would hold
    // null, the same answer as the hidden kind.
    ASSERT_NE(state.mHandCursor, nullptr);
    ASSERT_NE(state.mGrabCursor, nullptr);
    struct Case {
        AppCursor kind;
        win32::HCURSOR want;
    } cases[] = {
        {CURSOR_ARROW, win32::LoadCursorA(nullptr, win32::IDC_ARROW)},
        {CURSOR_HAND, state.mHandCursor},
        {CURSOR_GRAB, state.mGrabCursor},
        {CURSOR_IBEAM, win32::LoadCursorA(nullptr, win32::IDC_IBEAM)},
        {CURSOR_FORBIDDEN, win32::LoadCursorA(nullptr, win32::IDC_NO)},
        {CURSOR_MOVE, win32::LoadCursorA(nullptr, win32::IDC_SIZEALL)},
        {CURSOR_RESIZE_NESW, win32::LoadCursorA(nullptr, win32::IDC_SIZENESW)},
        {CURSOR_RESIZE_NS, win32::LoadCursorA(nullptr, win32::IDC_SIZENS)},
        {CURSOR_RESIZE_NWSE, win32::LoadCursorA(nullptr, win32::IDC_SIZENWSE)},
        {CURSOR_RESIZE_WE, win32::LoadCursorA(nullptr, win32::IDC_SIZEWE)},
        {CURSOR_BUSY, win32::LoadCursorA(nullptr, win32::IDC_WAIT)},
        {CURSOR_HIDDEN, nullptr},
        {CURSOR_IMAGE, nullptr},
        {AppCursor(99), win32::LoadCursorA(nullptr, win32::IDC_ARROW)},
    };
    // The kind is streamed as an int so that a failing case says which entry it was.
    for (const Case& c : cases) EXPECT_EQ(cursors.WindowsCursorFor(c.kind), c.want) << int(c.kind);
}

// The own cursors are 32 pixels wide. At the hot spot the AND bit is clear (opaque) and the XOR
// bit is set (white), while the top-left pixel stays transparent.
TEST(AppCursorsTest, OwnCursorsAreOpaqueAtTheirHotSpots) {
    AppCursorsState state;
    AppCursors cursors(state);
    cursors.CreateOwn();
    struct Case {
        win32::HCURSOR cursor;
        int hotX, hotY;
    } cases[] = {{state.mHandCursor, 11, 4}, {state.mGrabCursor, 15, 10}};
    for (const Case& c : cases) {
        platform::CursorShape shape;
        ASSERT_TRUE(platform::GetCursorShape(c.cursor, shape));
        EXPECT_EQ(shape.width, 32);
        EXPECT_EQ(shape.hotX, c.hotX);
        EXPECT_EQ(shape.hotY, c.hotY);
        // A mask row of 32 pixels takes 4 bytes, with the leftmost pixel in the high bit. For the
        // hand's hot spot (11, 4), the byte is 4*4 + 11/8 = 17 and the bit is 0x80 >> 3 = 0x10.
        const size_t byte = size_t(c.hotY * 4 + c.hotX / 8);
        const uint8_t bit = uint8_t(0x80 >> (c.hotX % 8));
        EXPECT_EQ(shape.andMask[byte] & bit, 0) << "opaque";
        EXPECT_NE(shape.xorMask[byte] & bit, 0) << "white inside the outline";
        // Byte 0, bit 0x80 is pixel (0, 0); its AND bit must be set.
        EXPECT_EQ(shape.andMask[0] & 0x80, 0x80) << "the corner is transparent";
    }
}

// AssignImage accepts kinds 0 through NUM_CURSORS - 1 and refuses one past the end and -1. The
// loop then proves that the refused calls stored nothing and that no other slot was touched.
TEST(AppCursorsTest, AssignsImagesToKnownKindsOnly) {
    AppCursorsState state;
    AppCursors cursors(state);
    // The state's address serves as an Image pointer that is only compared, never drawn.
    Image* marker = reinterpret_cast<Image*>(&state);
    EXPECT_TRUE(cursors.AssignImage(0, marker));
    EXPECT_TRUE(cursors.AssignImage(NUM_CURSORS - 1, marker));
    EXPECT_FALSE(cursors.AssignImage(NUM_CURSORS, marker));
    EXPECT_FALSE(cursors.AssignImage(-1, marker));
    for (int kind = 0; kind < NUM_CURSORS; ++kind) {
        const bool assigned = kind == 0 || kind == NUM_CURSORS - 1;
        EXPECT_EQ(state.mCursorImages[size_t(kind)], assigned ? marker : nullptr) << kind;
    }
}

// Which cursor is shown for each situation: the software image needs an image for the
// kind and a reason to use it (a replay, custom cursors, or the image kind); a replay
// shows the real mouse as forbidden over the game area.
TEST(AppCursorsTest, ChoosesBetweenTheImageAndTheWindowsCursor) {
    AppCursorsState state;
    AppCursors cursors(state);
    cursors.CreateOwn();
    Image* image = reinterpret_cast<Image*>(&state);
    // Only the image and hand kinds get an image, so the grab cases show a kind without one.
    state.mCursorImages[CURSOR_IMAGE] = image;
    state.mCursorImages[CURSOR_HAND] = image;
    const win32::HCURSOR arrow = win32::LoadCursorA(nullptr, win32::IDC_ARROW);
    const win32::HCURSOR forbidden = win32::LoadCursorA(nullptr, win32::IDC_NO);
    const win32::HCURSOR forced = win32::LoadCursorA(nullptr, win32::IDC_WAIT);

    struct Case {
        const char* what;
        AppCursor cursor;
        bool custom;
        win32::HCURSOR forcedCursor;
        CursorSituation situation;  // crashed, mouseIn, playingDemo, realMouseInside
        CursorChoice want;          // softwareImage, shownCursor, windowsCursor
    } cases[] = {
        {"image kind", CURSOR_IMAGE, false, nullptr, {false, true, false, false}, {image, nullptr, false}},
        {"mouse outside", CURSOR_IMAGE, false, nullptr, {false, false, false, false}, {nullptr, arrow, true}},
        {"crashed", CURSOR_IMAGE, true, nullptr, {true, true, true, true}, {nullptr, arrow, true}},
        {"custom hand", CURSOR_HAND, true, nullptr, {false, true, false, false}, {image, nullptr, false}},
        {"plain hand", CURSOR_HAND, false, nullptr, {false, true, false, false}, {nullptr, state.mHandCursor, true}},
        {"replayed hand", CURSOR_HAND, false, nullptr, {false, true, true, true}, {image, forbidden, false}},
        {"replay, mouse away", CURSOR_HAND, false, nullptr, {false, true, true, false}, {image, arrow, false}},
        {"no image for the kind", CURSOR_GRAB, true, nullptr, {false, true, true, true}, {nullptr, state.mGrabCursor, true}},
        {"forced", CURSOR_GRAB, false, forced, {false, true, false, false}, {nullptr, forced, true}},
        {"forced loses to an image", CURSOR_IMAGE, false, forced, {false, true, false, false}, {image, nullptr, false}},
        {"kind out of range", AppCursor(99), true, nullptr, {false, true, false, false}, {nullptr, arrow, true}},
    };
    // All cases share one state, so each case sets mCursor, mCustomCursors and mForcedCursor
    // afresh and none of them depends on the case before.
    for (const Case& c : cases) {
        state.mCursor = c.cursor;
        state.mCustomCursors = c.custom;
        state.mForcedCursor = c.forcedCursor;
        // In "replayed hand" the demo plays with the real mouse inside, which gives the image
        // together with the forbidden Windows cursor and windowsCursor false. With the real mouse
        // away, the shown cursor becomes the arrow. A forced cursor wins over the grab kind but
        // loses to an image.
        const CursorChoice got = cursors.Choose(c.situation);
        EXPECT_EQ(got.softwareImage, c.want.softwareImage) << c.what;
        EXPECT_EQ(got.shownCursor, c.want.shownCursor) << c.what;
        EXPECT_EQ(got.windowsCursor, c.want.windowsCursor) << c.what;
    }
}

}  // namespace
