// A recorded session of the game replays frame for frame: the real game with its media,
// clicks that start walks, an arrow key and mouse moves queued through the window's
// message path while recording, the demo file saved and loaded, and a hash of every frame
// the widget manager draws compared update by update with the recorded run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "framework/core/Buffer.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Board.h"
#include "game/GameApp.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "tests/framework/app/QueuedMessage.h"
#include "tests/support/TempDir.h"

namespace {

using namespace win32;

// The game with a window for its queued input and a memory screen the widget manager
// draws each frame into.
class HashedGame : public Orvo::GameApp {
public:
    HashedGame() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "GameDemoReplayTest";
        RegisterClassA(&windowClass);
        mMainWindow = CreateWindowExA(0, "GameDemoReplayTest", "game", WS_POPUP, 0, 0, mWidth, mHeight, nullptr,
                                      nullptr, nullptr, nullptr);
        mWidgetMgr->SetDisplayRects(Orvo::Rect(0, 0, mWidth, mHeight), Orvo::Rect(0, 0, mWidth, mHeight));
        mScreen.Create(mWidth, mHeight);
        mWidgetMgr->mScreenImage = &mScreen;
        mMouseIn = true;
    }
    ~HashedGame() override {
        mWidgetMgr->mScreenImage = nullptr;
        if (mMainWindow != nullptr) DestroyWindow(mMainWindow);
    }

    // Loads the media from the source folder, as the loading thread would.
    bool Load() {
        char here[PATH_MAX];
        if (getcwd(here, sizeof(here)) == nullptr) return false;
        if (chdir((std::string(ORVO_MEDIA_DIR) + "/..").c_str()) != 0) return false;
        LoadingThreadBody();
        const bool back = chdir(here) == 0;
        mLoadingThreadDone = true;
        return back && mLevel != nullptr && mLevel->HasMap() && mTileset != nullptr;
    }

    void Queue(UINT message, WPARAM wParam, int x = 0, int y = 0) {
        testsupport::QueueAndDrain(*this, message, wParam, x, y);
    }

    // Draws the frame as the loop would after an update and keeps its hash.
    void DrawFrame() {
        mWidgetMgr->DrawScreen();
        const uint32_t* bits = mScreen.GetBits();
        const int bytes = int(sizeof(uint32_t)) * mWidth * mHeight;
        mFrames.push_back(Orvo::Crc32Update(0, reinterpret_cast<const uint8_t*>(bits), bytes) ^ uint32_t(mUpdateCount));
    }

    Orvo::MemoryImage mScreen;
    std::vector<uint32_t> mFrames;  // one hash per update, the update count folded in
};

struct Input {
    int update;
    UINT message;
    WPARAM wParam;
    int x, y;
};

constexpr int SESSION_UPDATES = 400;

}  // namespace

TEST(GameDemoReplayTest, EveryFrameOfARecordedSessionIsDrawnAgainOnReplay) {
    TempDir dir("game-demo");
    const std::string demoFile = dir.File("session.dmo");
    // Two clicks that start walks (the second while the first is under way), moves in
    // between, an arrow key that pushes the walker, and a click after the walk.
    const std::vector<Input> script = {
        // Moves far apart are written as positions, near ones (up to 31) as steps either way.
        {3, WM_MOUSEMOVE, 0, 400, 300},
        {4, WM_MOUSEMOVE, 0, 560, 450},
        {5, WM_MOUSEMOVE, 0, 545, 441},
        {6, WM_LBUTTONDOWN, MK_LBUTTON, 545, 441},
        {7, WM_LBUTTONUP, 0, 545, 441},
        {40, WM_KEYDOWN, 39, 0, 0},
        {44, WM_KEYUP, 39, 0, 0},
        {90, WM_MOUSEMOVE, 0, 300, 500},
        {92, WM_MOUSEMOVE, 0, 330, 470},
        {94, WM_MOUSEMOVE, 0, 310, 490},
        {95, WM_LBUTTONDOWN, MK_LBUTTON, 310, 490},
        {96, WM_LBUTTONUP, 0, 310, 490},
        {250, WM_MOUSEMOVE, 0, 120, 100},
        {252, WM_LBUTTONDOWN, MK_LBUTTON, 120, 100},
        {253, WM_LBUTTONUP, 0, 120, 100},
        // A replay runs up to the last recorded command: a key near the session's end.
        {SESSION_UPDATES - 2, WM_KEYDOWN, 'X', 0, 0},
    };

    std::vector<uint32_t> recorded;
    int recordedWalks = 0;
    {
        HashedGame game;
        game.mRecordingDemo = true;
        game.mDemoFileName = demoFile;
        game.mRandSeed = 4242;
        ASSERT_TRUE(game.Load());
        size_t next = 0;
        while (game.mUpdateCount < SESSION_UPDATES) {
            while (next < script.size() && script[next].update == game.mUpdateCount) {
                const Input& in = script[next++];
                game.Queue(in.message, in.wParam, in.x, in.y);
                if (in.message == WM_LBUTTONDOWN && game.mPathFound && game.mWalking) ++recordedWalks;
            }
            ASSERT_TRUE(game.TryRunUpdate());
            game.DrawFrame();
        }
        recorded = game.mFrames;
        game.SaveDemoFile();
        game.mRecordingDemo = false;
    }
    ASSERT_EQ(recorded.size(), size_t(SESSION_UPDATES));
    EXPECT_EQ(recordedWalks, 3) << "each click must start a walk";
    // The walks and the key change what is drawn: many frames differ from each other.
    EXPECT_GT(std::set<uint32_t>(recorded.begin(), recorded.end()).size(), 100u);

    HashedGame player;
    player.mPlayingDemo = true;
    player.mDemoFileName = demoFile;
    std::string error;
    ASSERT_TRUE(player.LoadDemoFile(&error)) << error;
    EXPECT_EQ(player.mRandSeed, 4242u);
    EXPECT_EQ(player.mDemoLength, SESSION_UPDATES);
    ASSERT_TRUE(player.Load());
    // Commands before each update, as the loop feeds them, until the recorded length.
    for (int guard = 0; guard < 100000 && player.mUpdateCount < SESSION_UPDATES; ++guard) {
        player.FeedDemoPlayback();
        if (player.TryRunUpdate()) player.DrawFrame();
        else if (player.mDemoStreamEnded) break;
    }
    ASSERT_EQ(player.mFrames.size(), size_t(SESSION_UPDATES - 2)) << "the replay stopped early";
    for (size_t i = 0; i < player.mFrames.size(); ++i) {
        ASSERT_EQ(player.mFrames[i], recorded[i]) << "frame of update " << i + 1 << " differs";
    }
}
