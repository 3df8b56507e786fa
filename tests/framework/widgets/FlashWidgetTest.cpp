// The movie widget without the platform's player and with a fake one: pause nesting,
// pausing while the application is inactive, the end of a movie told once, invalidated
// areas gathered into one, the background under the movie, commands to the listener,
// and the mouse forwarded to the player.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/graphics/Graphics.h"
#include "framework/widgets/FlashWidget.h"
#include "framework/widgets/FlashWidgetListener.h"
#include "tests/framework/widgets/ControlTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace Orvo;
using testsupport::At;

namespace {

// The screen is prefilled with this colour so that pixels the widget never draws can be told
// apart.
constexpr uint32_t BACKGROUND = 0xFF102030;

// A player that plays until told otherwise, logs every call and draws its clip area.
class FakePlayer : public FlashControl {
public:
    explicit FakePlayer(std::vector<std::string>* log) : mLog(log) {}
    void Say(const std::string& what) { mLog->push_back(what); }

    void PutMovie(const std::string& path) override { Say("movie " + path); }
    void PutTransparent() override { Say("transparent"); }
    void PutQuality(const std::string& quality) override { Say("quality " + quality); }
    // mCanPlay decides both the return value and the playing state, so a test can make a play
    // fail.
    bool Play() override {
        Say("play");
        mPlaying = mCanPlay;
        return mCanPlay;
    }
    void StopPlay() override {
        Say("stop");
        mPlaying = false;
    }
    void Rewind() override { Say("rewind"); }
    void GotoFrame(int frame) override { Say("goto " + std::to_string(frame)); }
    void Back() override { Say("back"); }
    void Forward() override { Say("forward"); }
    bool IsPlaying() override { return mPlaying; }
    // A fixed frame number lets a test check that the widget passes the player's value straight
    // through.
    int CurrentFrame() override { return 12; }
    std::string CurrentLabel(const std::string& target) override { return "label of " + target; }
    void CallFrame(const std::string& target, int frame) override {
        Say("call frame " + target + " " + std::to_string(frame));
    }
    void CallLabel(const std::string& target, const std::string& label) override {
        Say("call label " + target + " " + label);
    }
    std::string GetVariable(const std::string& name) override { return "value of " + name; }
    void SetVariable(const std::string& name, const std::string& value) override { Say("set " + name + "=" + value); }
    void SetObjectRect(const Rect& rect) override {
        Say("rect " + std::to_string(rect.mX) + "," + std::to_string(rect.mY) + "," + std::to_string(rect.mWidth) +
            "," + std::to_string(rect.mHeight));
    }
    void OnWindowMessage(uint32_t message, uint32_t wParam, int x, int y) override {
        Say("message " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(x) + "," +
            std::to_string(y));
    }
    // Fills far more than any widget here, so only the clipping applied by the caller keeps the
    // red inside the area under test.
    void Draw(Graphics* g, const Rect& clip) override {
        mDrawnClip = clip;
        g->SetColor(Color(255, 0, 0));
        g->FillRect(0, 0, 1000, 1000);
    }
    // Gives 9 in the high 16 bits and 16 in the low bits, which VersionOf is expected to turn into
    // 9 + 16 / 65536.
    int FlashVersion() override { return 9 * 65536 + 16; }

    std::vector<std::string>* mLog;
    bool mPlaying = false;
    bool mCanPlay = true;
    Rect mDrawnClip;
};

// Records movie ends and commands with the widget id so tests can check both the id and the order.
struct EndRecorder : FlashWidgetListener {
    void FlashMovieEnded(int id) override { mLog.push_back("ended " + std::to_string(id)); }
    void FlashCommand(int id, const std::string& command, const std::string& args) override {
        mLog.push_back("command " + std::to_string(id) + " " + command + " " + args);
    }
    std::vector<std::string> mLog;
};

// A host whose activity the test switches.
class ActivityHost : public ScriptedHost {
public:
    // Lets a test switch the application between active and inactive between updates.
    bool IsAppActive() override { return mActive; }
    bool mActive = true;
};

// Builds a widget with id 6 around a FakePlayer that writes to calls.
struct FlashBoard {
    ActivityHost host;
    std::vector<std::string> calls;
    EndRecorder listener;
    FakePlayer* player;
    std::unique_ptr<FlashWidget> widget;
    explicit FlashBoard(bool active = true) {
        // Set before the widget is built, because construction while inactive is expected to start
        // with one pause.
        host.mActive = active;
        auto fake = std::make_unique<FakePlayer>(&calls);
        // The raw pointer is taken before the move so tests can still reach the fake.
        player = fake.get();
        widget = std::make_unique<FlashWidget>(6, &listener, std::move(fake));
    }
};

}  // namespace

TEST(FlashWidgetTest, WithoutAPlayerNothingPlaysAndNothingBreaks) {
    ActivityHost host;
    EndRecorder listener;
    // Constructed without a player, so every movie call must cope with a null control.
    FlashWidget widget(1, &listener);
    EXPECT_EQ(widget.mControl, nullptr) << "this platform has no player";
    EXPECT_FALSE(widget.StartMovie("intro.swf"));
    EXPECT_EQ(widget.mState, FLASH_STATE_STOPPED);
    EXPECT_FALSE(widget.IsPlaying());
    EXPECT_EQ(widget.GetCurrentFrame(), -1);
    EXPECT_EQ(widget.GetVariable("x"), "");
    EXPECT_EQ(widget.GetCurrentLabel("/"), "");
    widget.SetQuality(2);
    widget.RewindMovie();
    widget.MouseDown(1, 1, MOUSE_BUTTON_LEFT, 1);
    // No player gives version 0.
    EXPECT_EQ(FlashWidget::GetFlashVersion(), 0.0);
    widget.Resize(0, 0, 4, 4);
    widget.mHasBkgColor = true;
    widget.mBkgColor = Color(0, 0, 255);
    MemoryImage screen;
    MakeSolid(screen, 4, 4, BACKGROUND);
    Graphics g(&screen);
    // Without a player the widget must still paint its background colour.
    widget.Draw(&g);
    EXPECT_EQ(At(screen, 3, 3), 0xFF0000FFu) << "the background still shows";
    EXPECT_TRUE(listener.mLog.empty());
}

TEST(FlashWidgetTest, PausesNestAndOnlyTheLastResumePlays) {
    FlashBoard t;
    // Construction makes exactly one player call.
    EXPECT_EQ(t.calls, std::vector<std::string>{"transparent"});
    ASSERT_TRUE(t.widget->StartMovie("/movies/intro.swf"));
    EXPECT_EQ(t.widget->mState, FLASH_STATE_PLAYING);
    t.calls.clear();
    t.widget->PauseMovie();
    t.widget->PauseMovie();
    // One resume after two pauses leaves the count at 1, so the movie stays stopped.
    t.widget->ResumeMovie();
    EXPECT_EQ(t.widget->mState, FLASH_STATE_STOPPED);
    EXPECT_FALSE(t.player->mPlaying);
    t.widget->ResumeMovie();
    EXPECT_EQ(t.widget->mState, FLASH_STATE_PLAYING);
    // Only the first pause stops and only the last resume plays, so exactly one call of each is
    // logged.
    EXPECT_EQ(t.calls, (std::vector<std::string>{"stop", "play"}));
}

TEST(FlashWidgetTest, AMovieStartedWhilePausedWaitsForTheResume) {
    FlashBoard t;
    t.widget->PauseMovie();
    t.calls.clear();
    // While paused, the start only loads the movie; the play waits for the resume.
    ASSERT_TRUE(t.widget->StartMovie("/m.swf"));
    EXPECT_EQ(t.calls, std::vector<std::string>{"movie /m.swf"});
    t.widget->ResumeMovie();
    EXPECT_EQ(t.calls.back(), "play");
    // Makes Play return false so StartMovie must report the failure.
    t.player->mCanPlay = false;
    EXPECT_FALSE(t.widget->StartMovie("/m.swf")) << "a failing play is reported";
}

TEST(FlashWidgetTest, InactiveApplicationPausesOnceAndReactivationResumes) {
    FlashBoard t;
    t.widget->StartMovie("/m.swf");
    t.host.mActive = false;
    t.widget->Update();
    // A second inactive update must not add another pause.
    t.widget->Update();
    EXPECT_EQ(t.widget->mPauseCount, 1);
    EXPECT_TRUE(t.widget->mPausedByApp);
    // Adds the owner's pause on top of the one taken for inactivity, so the count is 2.
    t.widget->PauseMovie();  // the owner's own pause
    t.host.mActive = true;
    // Reactivation removes only the pause that inactivity added.
    t.widget->Update();
    EXPECT_FALSE(t.widget->mPausedByApp);
    EXPECT_EQ(t.widget->mState, FLASH_STATE_STOPPED) << "the owner's pause still holds";
    t.widget->ResumeMovie();
    EXPECT_EQ(t.widget->mState, FLASH_STATE_PLAYING);
    EXPECT_TRUE(t.listener.mLog.empty());
}

TEST(FlashWidgetTest, MadeWhileInactiveItsPauseIsUndoneOnActivation) {
    FlashBoard t(false);
    EXPECT_TRUE(t.widget->mPausedByApp);
    EXPECT_EQ(t.widget->mPauseCount, 1);
    t.widget->StartMovie("/m.swf");
    // The start only loads the movie, because the pause taken at construction is still held.
    EXPECT_FALSE(t.player->mPlaying);
    t.host.mActive = true;
    t.widget->Update();
    EXPECT_EQ(t.widget->mPauseCount, 0);
    EXPECT_TRUE(t.player->mPlaying);
    t.widget->PauseMovie();
    // After the inactivity pause is undone, one owner pause is enough to stop playing.
    EXPECT_FALSE(t.player->mPlaying) << "pauses still nest from zero";
}

TEST(FlashWidgetTest, AResumeWithoutAMovieNeitherPlaysNorEnds) {
    // Made while inactive, and an active one paused and resumed by its owner: neither has
    // a movie, so no resume plays and no update reports an end.
    for (bool madeActive : {false, true}) {
        FlashBoard t(madeActive);
        if (madeActive) {
            t.widget->PauseMovie();
            t.widget->ResumeMovie();
        }
        t.host.mActive = true;
        t.widget->Update();
        t.widget->Update();
        EXPECT_EQ(t.widget->mPauseCount, 0) << madeActive;
        EXPECT_EQ(t.widget->mState, FLASH_STATE_STOPPED) << madeActive;
        EXPECT_TRUE(t.listener.mLog.empty()) << madeActive;
        EXPECT_EQ(std::count(t.calls.begin(), t.calls.end(), "play"), 0) << madeActive;
        // A later start must still load and play the movie normally.
        ASSERT_TRUE(t.widget->StartMovie("/m.swf"));
        EXPECT_TRUE(t.player->mPlaying) << madeActive;
    }
}

TEST(FlashWidgetTest, EndedMovieIsToldOnceAndStaysEndedUntilStartedAgain) {
    FlashBoard t;
    t.widget->StartMovie("/m.swf");
    t.widget->Update();
    EXPECT_TRUE(t.listener.mLog.empty());
    // The fake now reports the movie has stopped, as if it had reached its end.
    t.player->mPlaying = false;  // the movie ran out
    t.widget->Update();
    t.widget->Update();
    // The listener is told once with id 6, even across two updates.
    EXPECT_EQ(t.listener.mLog, std::vector<std::string>{"ended 6"});
    EXPECT_EQ(t.widget->mState, FLASH_STATE_ENDED);
    t.widget->PauseMovie();
    t.widget->ResumeMovie();
    // Pausing and resuming must not restart an ended movie.
    EXPECT_EQ(t.widget->mState, FLASH_STATE_ENDED);
    t.widget->StartMovie("/m.swf");
    EXPECT_EQ(t.widget->mState, FLASH_STATE_PLAYING);
}

TEST(FlashWidgetTest, InvalidationsGatherIntoOneAreaAndDrawOverTheBackground) {
    FlashBoard t;
    MemoryImage backdrop;
    MakeSolid(backdrop, 40, 40, 0xFF00FF00);
    t.widget->mBkgImage = &backdrop;
    t.widget->Resize(0, 0, 40, 40);
    MemoryImage screen;
    MakeSolid(screen, 40, 40, BACKGROUND);
    Graphics g(&screen);
    t.widget->Draw(&g);
    // Drawing clears the movie's dirty flag, so the next invalidation starts a new area.
    EXPECT_FALSE(t.widget->mMovieDirty);
    t.widget->mDirty = false;  // as the manager's draw pass leaves it

    const Rect a(0, 0, 10, 10), b(20, 20, 10, 10);
    t.widget->InvalidateRect(&a);
    t.widget->InvalidateRect(&b);
    // The area is the union: from 0,0 to 30,30 covers both rectangles.
    EXPECT_EQ(t.widget->mDirtyRect, Rect(0, 0, 30, 30));
    t.widget->Update();
    EXPECT_TRUE(t.widget->mDirty) << "the next update marks it in the tree";
    t.widget->Draw(&g);
    EXPECT_EQ(t.player->mDrawnClip, Rect(0, 0, 30, 30));
    // Pixel 29 is the last one inside the 30-wide area.
    EXPECT_EQ(At(screen, 29, 29), 0xFFFF0000u) << "the movie inside the area";
    EXPECT_EQ(At(screen, 30, 30), 0xFF00FF00u) << "the background outside it";

    // A null rectangle invalidates the whole 40 x 40 widget.
    t.widget->InvalidateRect(nullptr);
    EXPECT_EQ(t.widget->mDirtyRect, Rect(0, 0, 40, 40));
    // Marks the movie clean, so the next rectangle replaces the area instead of joining it.
    t.widget->mMovieDirty = false;
    t.widget->InvalidateRect(&b);
    EXPECT_EQ(t.widget->mDirtyRect, b) << "a clean widget starts a new area";
    t.widget->InvalidateRgn();
    EXPECT_EQ(t.widget->mDirtyRect, Rect(0, 0, 40, 40));
}

TEST(FlashWidgetTest, BackgroundColourThenImageCell) {
    FlashBoard t;
    MemoryImage sheet;
    // Builds a 4 x 4 sheet, green on the left and blue on the right, so source rect (2, 0, 2, 2)
    // picks a blue cell.
    MakeBands(sheet, {0xFF00FF00, 0xFF0000FF}, 2, 4, false);  // 4 x 4: green, blue
    t.widget->mHasBkgColor = true;
    t.widget->mBkgColor = Color(255, 255, 0);
    t.widget->mBkgImage = &sheet;
    t.widget->mBkgImageSrcRect = Rect(2, 0, 2, 2);
    t.widget->Resize(0, 0, 6, 6);
    MemoryImage image;
    MakeSolid(image, 6, 6, BACKGROUND);
    Graphics g(&image);
    t.widget->DrawBackground(&g);
    EXPECT_EQ(At(image, 0, 0), 0xFF0000FFu);
    // The colour fills the whole widget, and the 2 x 2 cell covers only pixels 0 .. 1, so 2,2
    // stays yellow.
    EXPECT_EQ(At(image, 2, 2), 0xFFFFFF00u);
    EXPECT_EQ(At(image, 5, 5), 0xFFFFFF00u);
}

TEST(FlashWidgetTest, CommandsReachTheListenerAndMovieCallsReachThePlayer) {
    FlashBoard t;
    t.widget->OnFSCommand("quit", "now");
    EXPECT_EQ(t.listener.mLog, std::vector<std::string>{"command 6 quit now"});
    t.calls.clear();
    t.widget->GotoFrame(3);
    t.widget->BackFrame();
    t.widget->ForwardFrame();
    t.widget->RewindMovie();
    t.widget->CallFrame("/", 2);
    t.widget->CallLabel("/", "start");
    t.widget->SetVariable("score", "10");
    t.widget->SetQuality(1);
    t.widget->SetQuality(3);
    t.widget->SetQuality(-1);
    // Each frame move and the rewind is followed by a play. Of the three quality values, only 1
    // reaches the player; 3 and -1 make no call.
    EXPECT_EQ(t.calls, (std::vector<std::string>{"goto 3", "play", "back", "play", "forward", "play", "rewind",
                                                 "play", "call frame / 2", "call label / start", "set score=10",
                                                 "quality Medium"}));
    EXPECT_EQ(t.widget->GetCurrentFrame(), 12);
    EXPECT_EQ(t.widget->GetVariable("score"), "value of score");
    EXPECT_EQ(t.widget->GetCurrentLabel("/"), "label of /");
    // Decodes the fake's packed version: the high part is the major number and the low part is a
    // fraction of 65536.
    EXPECT_EQ(FlashWidget::VersionOf(t.player), 9 + 16 / 65536.0);
}

TEST(FlashWidgetTest, LeftButtonAndDragsAreForwardedAtManagerCoordinates) {
    FlashBoard t;
    TestManager manager;
    // The widget sits at 100,50, but the player is expected to receive manager coordinates such as
    // 110,60, not offsets within the widget.
    t.widget->Resize(100, 50, 40, 40);
    manager.AddWidget(t.widget.get());
    t.calls.clear();
    manager.MouseMove(110, 60);
    // The -1 button is the right button; its press and release must not reach the player.
    manager.MouseDown(110, 60, -1);  // right button: not forwarded
    manager.MouseUp(110, 60, -1);
    manager.MouseDown(111, 61, 1);
    manager.MouseDrag(115, 65);
    manager.MouseUp(115, 65, 1);
    std::vector<std::string> messages;
    for (const std::string& call : t.calls)
        if (call.rfind("message", 0) == 0) messages.push_back(call);
    // The press moves the pointer first (the manager's hover update).
    EXPECT_EQ(messages, (std::vector<std::string>{"message 512 0 110,60", "message 512 0 111,61",
                                                  "message 513 1 111,61", "message 512 1 115,65",
                                                  "message 514 0 115,65"}));
    // Detaches the widget, because the manager is destroyed before the board that owns it.
    manager.RemoveWidget(t.widget.get());
}
