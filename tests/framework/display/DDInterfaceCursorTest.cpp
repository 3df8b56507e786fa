// The software cursor: drawn into presented frames, cut at the frame's edge, moved on the
// screen between frames with exactly one cursor showing, and left alone during a frame.
#include <thread>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "tests/framework/display/DisplayWindowFixture.h"

namespace {

using namespace displaytest;

constexpr uint32_t CURSOR = 0xFF0000;

class DDInterfaceCursorTest : public DisplayWindowTest {
protected:
    void SetUp() override {
        DisplayWindowTest::SetUp();
        ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK);
        DrawPattern();
    }

    // An opaque red square of the given side.
    std::unique_ptr<Orvo::MemoryImage> Cursor(int side) {
        auto image = std::make_unique<Orvo::MemoryImage>(&app);
        const std::vector<uint32_t> bits(size_t(side) * size_t(side), 0xFF000000u | CURSOR);
        image->SetBits(bits.data(), side, side);
        return image;
    }

    // Checks that the client area around (cx, cy) shows the frame pattern everywhere except
    // an 8 x 8 cursor centred on (x, y).
    void ExpectOneCursorAt(int x, int y, int cx, int cy) {
        int wrong = 0;
        for (int py = cy - 60; py < cy + 60; ++py) {
            for (int px = cx - 60; px < cx + 60; ++px) {
                const bool inCursor = px >= x - 4 && px < x + 4 && py >= y - 4 && py < y + 4;
                const uint32_t want = inCursor ? CURSOR : Pattern(px, py);
                if (Shown(px, py) != want && ++wrong <= 5) {
                    ADD_FAILURE() << "client (" << px << "," << py << ") shows " << std::hex << Shown(px, py);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // The save area of the cursor drawn at (x, y) holds the frame pattern, no cursor.
    void ExpectCleanSaveArea(int x, int y) {
        int wrong = 0;
        for (int j = 0; j < 64; ++j) {
            for (int i = 0; i < 64; ++i) {
                if (Pixel(display->mOldCursorArea, i, j) != Pattern(x - 32 + i, y - 32 + j)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
};

TEST_F(DDInterfaceCursorTest, CursorAtTheCornerIsCutToTheFrame) {
    auto cursor = Cursor(64);
    FillSurface(display->mDrawSurface, 0x000080);
    ASSERT_TRUE(display->SetCursorImage(cursor.get()));
    display->mCursorX = 5;
    display->mCursorY = 5;
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_TRUE(display->mHasOldCursorArea);
    // Target (0, 0, 37, 37) on the screen, inside (27, 27, 37, 37) in the save area.
    EXPECT_EQ(Shown(0, 0), CURSOR);
    EXPECT_EQ(Shown(36, 36), CURSOR);
    EXPECT_EQ(Shown(37, 36), 0x000080u);
    EXPECT_EQ(Shown(36, 37), 0x000080u);
    EXPECT_EQ(Pixel(display->mOldCursorArea, 27, 27), 0x000080u);
    EXPECT_EQ(Pixel(display->mOldCursorArea, 63, 63), 0x000080u);
    EXPECT_EQ(Pixel(display->mOldCursorArea, 26, 27), 0u);
    EXPECT_EQ(Pixel(display->mOldCursorArea, 27, 26), 0u);
    // The frame itself is clean again for the next one.
    EXPECT_EQ(Pixel(display->mDrawSurface, 0, 0), 0x000080u);
}

TEST_F(DDInterfaceCursorTest, MovesLeaveExactlyOneCursorAndACleanSaveArea) {
    auto cursor = Cursor(8);
    display->SetCursorImage(cursor.get());
    display->mCursorX = 100;
    display->mCursorY = 100;
    ASSERT_TRUE(display->Redraw(nullptr));
    ExpectOneCursorAt(100, 100, 150, 150);
    ExpectCleanSaveArea(100, 100);
    EXPECT_EQ(Pixel(display->mDrawSurface, 100, 100), Pattern(100, 100));

    struct Move {
        int x, y;
    } moves[] = {{110, 100}, {110, 90}, {104, 97}, {210, 190}, {205, 195}};
    for (const Move& m : moves) {
        display->SetCursorPos(m.x, m.y);
        EXPECT_EQ(display->mCursorDrawnX, m.x);
        EXPECT_EQ(display->mCursorDrawnY, m.y);
        ExpectOneCursorAt(m.x, m.y, 150, 150);
        ExpectCleanSaveArea(m.x, m.y);
    }
    // The next frame draws the cursor where it was last wanted.
    ASSERT_TRUE(display->Redraw(nullptr));
    ExpectOneCursorAt(205, 195, 150, 150);
}

TEST_F(DDInterfaceCursorTest, DuringAPresentationThePositionIsOnlyStored) {
    auto cursor = Cursor(8);
    display->SetCursorImage(cursor.get());
    ASSERT_TRUE(display->Redraw(nullptr));
    display->SetCursorPos(100, 100);
    ExpectOneCursorAt(100, 100, 150, 150);

    display->mInRedraw = true;
    display->SetCursorPos(300, 300);
    display->mInRedraw = false;
    EXPECT_EQ(display->mCursorX, 300);
    EXPECT_EQ(display->mCursorDrawnX, 100);
    ExpectOneCursorAt(100, 100, 150, 150);
    EXPECT_EQ(Shown(300, 300), Pattern(300, 300));
}

TEST_F(DDInterfaceCursorTest, CursorImageChangesAndHiding) {
    auto cursor = Cursor(8);
    EXPECT_TRUE(display->SetCursorImage(cursor.get()));
    EXPECT_FALSE(display->SetCursorImage(cursor.get()));
    display->mCursorX = 100;
    display->mCursorY = 100;
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_EQ(Shown(100, 100), CURSOR);

    EXPECT_TRUE(display->SetCursorImage(nullptr));
    EXPECT_FALSE(display->SetCursorImage(nullptr));
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_FALSE(display->mHasOldCursorArea);
    EXPECT_EQ(Shown(100, 100), Pattern(100, 100));
}

TEST_F(DDInterfaceCursorTest, CursorThreadAndFramesTogether) {
    auto cursor = Cursor(8);
    display->SetCursorImage(cursor.get());
    std::thread mover([&] {
        for (int step = 0; step < 200; ++step) display->SetCursorPos(100 + step % 40, 100 + step % 25);
    });
    for (int frame = 0; frame < 40; ++frame) ASSERT_TRUE(display->Redraw(nullptr));
    mover.join();
    ASSERT_TRUE(display->Redraw(nullptr));
    ExpectOneCursorAt(display->mCursorDrawnX, display->mCursorDrawnY, 150, 150);
}

}  // namespace
