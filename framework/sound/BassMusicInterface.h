// BassMusicInterface.h - the music player on the BASS library: modules (loaded from bytes
// read through the pak layer) and streams (WAV, Ogg, MP3 opened by the library), with the
// song volumes and fades kept here and handed to the library as integers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/sound/MusicInterface.h"
#include "platform/Win32Types.h"

namespace Orvo {

struct BassMusicInfo {
    uint32_t mHMusic = 0;
    uint32_t mHStream = 0;
    double mVolume = 0.0;
    double mVolumeAdd = 0.0;
    double mVolumeCap = 1.0;
    bool mStopOnFade = false;
    // A module's file bytes, kept with the song for as long as the library plays it.
    std::shared_ptr<const std::vector<uint8_t>> mModuleBytes;

    uint32_t GetHandle() const { return mHMusic != 0 ? mHMusic : mHStream; }
};

class BassMusicInterface : public MusicInterface {
public:
    explicit BassMusicInterface(win32::HWND window);
    ~BassMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopWhenFaded, double speed) override;
    void FadeOutAll(bool stopWhenFaded, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    void SetSongMaxVolume(int songId, double maxVolume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void SetSongAmplify(int songId, double amplify) override;
    void Update() override;

    int GetMusicOrder(int songId);

    std::map<int, BassMusicInfo> mMusicMap;
    int mMaxMusicVolume = 40;
    int mMusicLoadFlags = 0;

private:
    BassMusicInfo* Find(int songId);
    void ApplyVolume(const BassMusicInfo& info);
    // Starts a stream song from the offset (-1 continues where it is).
    void StartStream(const BassMusicInfo& info, int offset, bool noLoop);
    bool LoadModule(const std::string& fileName, BassMusicInfo& info);
    void FreeSong(const BassMusicInfo& info);
};

}  // namespace Orvo
