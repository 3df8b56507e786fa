/*
 * Checks the MusicInterface base class alone: on a plain instance every call is accepted and
 * ignored, loads fail and nothing ever plays. A derived player deleted through a base pointer must
 * still run its own destructor.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/sound/MusicInterface.h"

namespace {

using Orvo::MusicInterface;

TEST(MusicInterfaceTest, TheSilentPlayerDoesNothing) {
    MusicInterface player;
    // A plausible path and a negative id with an empty path both fail, since the base class loads
    // nothing.
    EXPECT_FALSE(player.LoadMusic(0, "music\\theme"));
    EXPECT_FALSE(player.LoadMusic(-5, ""));
    player.SetVolume(0.8);
    player.PlayMusic(0, 0, false);
    player.FadeIn(0, -1, 0.01, true);
    player.FadeOut(0, true, 0.01);
    player.FadeOutAll(false, 0.01);
    player.SetSongVolume(0, 1.0);
    player.SetSongMaxVolume(0, 0.5);
    player.SetSongAmplify(0, 2.0);
    player.PauseAllMusic();
    player.ResumeAllMusic();
    for (int i = 0; i < 1000; ++i) player.Update();
    EXPECT_FALSE(player.IsPlaying(0));
    EXPECT_FALSE(player.IsPlaying(12345));
    player.StopAllMusic();
    player.UnloadAllMusic();
}

TEST(MusicInterfaceTest, DeletingThroughTheInterfaceRunsThePlayersDestructor) {
    struct Player : MusicInterface {
        explicit Player(bool* destroyed) : mDestroyed(destroyed) {}
        ~Player() override { *mDestroyed = true; }
        bool* mDestroyed;
    };
    bool destroyed = false;
    // The pointer holds the base type, so reset() reaches ~Player only through a virtual base
    // destructor.
    std::unique_ptr<MusicInterface> player = std::make_unique<Player>(&destroyed);
    player.reset();
    EXPECT_TRUE(destroyed);
}

}  // namespace
