// The windowed copy timed against the beam: a DirectDraw object whose scan line follows a
// script shows when each half of the frame goes out, the fallbacks and the bounded wait.
#include <chrono>
#include <deque>
#include <future>
#include <functional>
#include <utility>

#include "framework/graphics/MemoryImage.h"
#include "tests/framework/display/DisplayWindowFixture.h"

namespace {

using namespace displaytest;

// Passes every call to the display's own DirectDraw object, except the beam position,
// which answers from a script (failing once the script is used up).
class ScriptedBeam final : public IDirectDraw {
public:
    explicit ScriptedBeam(IDirectDraw* inner) : mInner(inner) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return mInner->QueryInterface(iid, object); }
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override {
        const ULONG count = --mRefCount;
        if (count == 0) {
            mInner->Release();
            delete this;
        }
        return count;
    }
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer) override {
        return mInner->CreateSurface(desc, surface, outer);
    }
    HRESULT RestoreDisplayMode() override { return mInner->RestoreDisplayMode(); }
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override { return mInner->SetCooperativeLevel(window, flags); }
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits) override {
        return mInner->SetDisplayMode(width, height, bits);
    }
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer) override {
        return mInner->CreateClipper(flags, clipper, outer);
    }
    HRESULT FlipToGDISurface() override { return mInner->FlipToGDISurface(); }
    HRESULT GetMonitorFrequency(DWORD* frequency) override { return mInner->GetMonitorFrequency(frequency); }
    HRESULT GetScanLine(DWORD* scanLine) override {
        ++mReads;
        if (mOnRead) mOnRead(mReads);
        if (mScript.empty()) return DDERR_UNSUPPORTED;
        const auto [result, line] = mScript.front();
        mScript.pop_front();
        *scanLine = DWORD(line);
        return result;
    }
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override {
        ++mBlankWaits;
        return mInner->WaitForVerticalBlank(flags, event);
    }

    std::deque<std::pair<HRESULT, int>> mScript;
    std::function<void(int)> mOnRead;
    int mReads = 0;
    int mBlankWaits = 0;

private:
    ~ScriptedBeam() override = default;
    IDirectDraw* mInner;
    ULONG mRefCount = 1;
};

class DDInterfaceTimedCopyTest : public DisplayWindowTest {
protected:
    void SetUp() override {
        DisplayWindowTest::SetUp();
        app.mWaitForVSync = true;
        app.mSleepForVSync = false;
        ASSERT_EQ(display->Init(window, true), Orvo::RESULT_OK);
        beam = new ScriptedBeam(display->mDD);
        display->mDD = beam;
        DrawPattern();
        top = ClientOrigin().y;
    }

    bool FrameShown(int fromRow, int toRow) const {
        for (int y = fromRow; y < toRow; y += 37) {
            if (Shown(5, y) != Pattern(5, y)) return false;
        }
        return Shown(5, toRow - 1) == Pattern(5, toRow - 1);
    }

    ScriptedBeam* beam = nullptr;
    int top = 0;  // the frame's first screen row
};

TEST_F(DDInterfaceTimedCopyTest, EachHalfGoesOutWhileTheBeamIsInTheOther) {
    const int split = top + 300, bottom = top + 600;
    struct Case {
        const char* name;
        std::deque<std::pair<HRESULT, int>> script;
        int readsBeforeTopHalf;  // reads of the first wait
    } cases[] = {
        // Below the split (not yet seen), above it, then at it: the top half goes out;
        // then the beam reaches the frame's bottom.
        {"beam passes the split", {{DD_OK, split + 200}, {DD_OK, top + 100}, {DD_OK, split}, {DD_OK, split + 100}, {DD_OK, bottom}}, 3},
        // The vertical blank after the beam was seen ends the first wait; a new frame of
        // the beam (a line above the last one) ends the second.
        {"blank, then wrap", {{DD_OK, top}, {DDERR_VERTICALBLANKINPROGRESS, 0}, {DD_OK, top - 1}}, 2},
    };
    for (const Case& c : cases) {
        FillSurface(display->mPrimarySurface, 0);
        beam->mScript = c.script;
        beam->mReads = 0;
        bool topOnlyAtSecondWait = false;
        beam->mOnRead = [&](int read) {
            if (read == c.readsBeforeTopHalf + 1) {
                topOnlyAtSecondWait = FrameShown(0, 300) && Shown(5, 300) != Pattern(5, 300);
            }
        };
        ASSERT_TRUE(display->Redraw(nullptr)) << c.name;
        EXPECT_TRUE(topOnlyAtSecondWait) << c.name;
        EXPECT_TRUE(FrameShown(0, 600)) << c.name;
        EXPECT_EQ(beam->mReads, int(c.script.size())) << c.name;
        EXPECT_EQ(display->mScanLineFailCount, 0) << c.name;
        EXPECT_EQ(beam->mBlankWaits, 0) << c.name;
    }
}

TEST_F(DDInterfaceTimedCopyTest, FailedReadsFallBackToOneCopy) {
    beam->mScript = {{DDERR_GENERIC, 0}};
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_EQ(display->mScanLineFailCount, 1);
    EXPECT_EQ(beam->mBlankWaits, 1);
    EXPECT_TRUE(FrameShown(0, 600));

    // A good copy resets the count.
    beam->mScript = {{DD_OK, top}, {DD_OK, top + 300}, {DD_OK, top + 600}};
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_EQ(display->mScanLineFailCount, 0);
}

TEST_F(DDInterfaceTimedCopyTest, ABeamThatNeverArrivesEndsTheWait) {
    // The first wait sees the beam above the split and then at it; afterwards every read
    // fails, and the second wait gives up on its own.
    beam->mScript = {{DD_OK, top}, {DD_OK, top + 300}};
    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_GT(beam->mReads, 2);
    EXPECT_TRUE(FrameShown(0, 600));
    EXPECT_EQ(display->mScanLineFailCount, 0);
}

// The cursor thread moving the mouse while a frame is being presented: it stores the
// wanted position and returns without waiting for the frame, which shows the cursor where
// it was when the frame read it; the next frame takes the new position.
TEST_F(DDInterfaceTimedCopyTest, CursorThreadDuringAPresentationOnlyStoresThePosition) {
    constexpr uint32_t RED = 0xFF0000;
    Orvo::MemoryImage cursor(&app);
    const std::vector<uint32_t> bits(64, 0xFF000000u | RED);
    cursor.SetBits(bits.data(), 8, 8);
    display->SetCursorImage(&cursor);
    display->mCursorX = 100;
    display->mCursorY = 100;
    beam->mScript = {{DD_OK, top}, {DD_OK, top + 300}, {DD_OK, top + 600}};
    bool returnedAtOnce = false;
    // Kept outside the presentation: a mover stuck on the display lock finishes after it.
    std::future<void> moved;
    beam->mOnRead = [&](int read) {
        if (read != 1) return;
        moved = std::async(std::launch::async, [&] { display->SetCursorPos(300, 300); });
        returnedAtOnce = moved.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    const bool presented = display->Redraw(nullptr);
    beam->mOnRead = nullptr;
    moved.wait();
    ASSERT_TRUE(presented);
    EXPECT_TRUE(returnedAtOnce);
    EXPECT_EQ(display->mCursorX, 300);
    EXPECT_EQ(display->mCursorDrawnX, 100);
    EXPECT_EQ(Shown(100, 100), RED);
    EXPECT_EQ(Shown(300, 300), Pattern(300, 300));

    ASSERT_TRUE(display->Redraw(nullptr));
    EXPECT_EQ(Shown(300, 300), RED);
    EXPECT_EQ(Shown(100, 100), Pattern(100, 100));
    display->SetCursorImage(nullptr);
}

}  // namespace
