// FModMusicInterface.h - the music player on the FMOD library: modules the library loads
// by name, and sample songs (Ogg files decoded whole, optionally an intro joined to a
// loop) that play on the channel numbered like their id, with a WAV cache of the decodes.
#pragma once

#include <map>
#include <string>

#include "framework/sound/FModLoader.h"
#include "framework/sound/MusicInterface.h"
#include "platform/Win32Types.h"

namespace Orvo {

struct FModMusicInfo {
    FSOUND_SAMPLE* mSample = nullptr;
    FMUSIC_MODULE* mModule = nullptr;
    double mVolume = 0.0;
    double mVolumeAdd = 0.0;
    double mVolumeCap = 1.0;
    bool mStopOnFade = false;
    bool mRepeats = false;
};

class FModMusicInterface : public MusicInterface {
public:
    explicit FModMusicInterface(win32::HWND window);
    ~FModMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopWhenFaded, double speed) override;
    void FadeOutAll(bool stopWhenFaded, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void Update() override;

    virtual bool LoadSampleWithIntro(int songId, const std::string& introFileName, const std::string& loopFileName,
                                     bool repeat);
    virtual bool LoadSampleMusic(int songId, const std::string& fileName, bool repeat);

    // The decoded sample of fileName + ".ogg", read from the cache while that is current.
    FSOUND_SAMPLE* LoadFModSample(const std::string& fileName);
    // Where a song (named without extension) is cached: its relative path under "cached\",
    // so same-named songs in different folders keep apart; empty when it has none.
    static std::string GetSongCachePath(const std::string& fileName);

    std::map<int, FModMusicInfo> mMusicMap;
    double mMasterVolume = 1.0;
    int mMaxMusicVolume = 100;
    int mMaxSampleVolume = 100;

private:
    FModMusicInfo* Find(int songId);
    void ApplyVolume(int songId, const FModMusicInfo& info);
    void Stop(int songId, FModMusicInfo& info);
    void WriteSampleCache(FSOUND_SAMPLE* sample, const std::string& cachePath, const std::string& sourceName);
    bool Insert(int songId, const FModMusicInfo& info);
};

}  // namespace Orvo
