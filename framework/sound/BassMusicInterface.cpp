// BassMusicInterface.cpp - the BASS music player: loading, playing, pausing and fading
// songs through the shared library instance.
#include "framework/sound/BassMusicInterface.h"

#include "framework/core/Common.h"
#include "framework/resources/PakInterface.h"
#include "framework/sound/BassLoader.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/MusicFade.h"

namespace Orvo {

namespace {

constexpr uint32_t FLAG_LOOP = 4;
constexpr uint32_t NEW_API_MODULE_LOAD_FLAGS = 0x204;
constexpr uint32_t OLD_API_MODULE_LOAD_FLAGS = 4;
constexpr uint32_t NEW_API_PLAY_FLAGS = 0x8200;
constexpr uint32_t NEW_API_FADE_FLAGS = 0x200;
constexpr uint32_t CONFIG_BUFFER = 0;
constexpr uint32_t CONFIG_MUSIC_VOLUME = 6;
constexpr uint32_t CONFIG_STREAM_VOLUME = 5;
constexpr uint32_t BUFFER_LENGTH_MS = 2000;
constexpr uint32_t ACTIVE_PLAYING = 1;
constexpr uint32_t ACTIVE_PAUSED = 3;
constexpr win32::DWORD MIXER_VOLUME_MAXIMUM = 65535;

// Valid only between the constructor's GetBassInstance and the destructor's ReleaseBassInstance.
BASS_INSTANCE& Bass() { return *gBassInstance; }

// Maps 0.0..1.0 to 0..100 by truncation: 0.555 gives 55.
int ToChannelVolume(double volume) { return int(volume * 100); }

bool IsStreamExtension(const std::string& fileName) {
    // The case is folded, so "Theme.OGG" is streamed. A name with no dot is loaded as a module.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = MakeLower(fileName.substr(dot + 1));
    return extension == "wav" || extension == "ogg" || extension == "mp3";
}

}  // namespace

BassMusicInterface::BassMusicInterface(win32::HWND window) {
    GetBassInstance();
    // Starting the library may change the system's wave-output volume: put it back.
    const win32::DWORD waveOutVolume = TransferMixerVolume(MIXER_VOLUME_MAXIMUM, false);
    if (Bass().mNewApi) {
        // The buffer length config is applied only under the newer interface.
        Bass().BASS_Init2(1, 44100, 0, window, nullptr);
        Bass().BASS_SetConfig(CONFIG_BUFFER, BUFFER_LENGTH_MS);
    } else {
        Bass().BASS_Init(-1, 44100, 0, window);
    }
    TransferMixerVolume(waveOutVolume, true);
    Bass().BASS_Start();
    // Used only by the older interface in SetVolume: a volume of 1.0 scales to 40.
    mMaxMusicVolume = 40;
    mMusicLoadFlags = int(Bass().mNewApi ? NEW_API_MODULE_LOAD_FLAGS : OLD_API_MODULE_LOAD_FLAGS);
}

BassMusicInterface::~BassMusicInterface() {
    // The library output is stopped and freed before the reference is dropped. The map is then
    // cleared without freeing each song's handle.
    Bass().BASS_Stop();
    Bass().BASS_Free();
    ReleaseBassInstance();
    mMusicMap.clear();
}

BassMusicInfo* BassMusicInterface::Find(int songId) {
    const auto found = mMusicMap.find(songId);
    return found == mMusicMap.end() ? nullptr : &found->second;
}

// Only the volume comes from the song; the frequency and pan arguments are fixed.
void BassMusicInterface::ApplyVolume(const BassMusicInfo& info) {
    Bass().BASS_ChannelSetAttributes(info.GetHandle(), -1, ToChannelVolume(info.mVolume), -101);
}

// Reads the whole file from the pak into memory and loads the module from that buffer (memory flag
// 1). Returns true whenever the file opened; LoadMusic then tests the handle.
bool BassMusicInterface::LoadModule(const std::string& fileName, BassMusicInfo& info) {
    PakFileHandle* file = PakFOpen(fileName.c_str(), "rb");
    if (file == nullptr) return false;
    long size = 0;
    if (PakFSeek(file, 0, SEEK_END) == 0) size = PakFTell(file);
    PakFSeek(file, 0, SEEK_SET);
    // A failed seek or tell, or a size above 32 bits, falls back to an empty buffer. A short read
    // shrinks the buffer to the bytes actually read.
    if (size < 0 || uint64_t(size) > 0xFFFFFFFFu) size = 0;
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(size));
    const int read = size > 0 ? PakFRead(bytes->data(), 1, int(std::min<long>(size, 0x7FFFFFFF)), file) : 0;
    PakFClose(file);
    bytes->resize(size_t(std::max(read, 0)));
    const uint32_t length = uint32_t(bytes->size());
    info.mHMusic = Bass().mNewApi
                       ? Bass().BASS_MusicLoad2(1, bytes->data(), 0, length, uint32_t(mMusicLoadFlags), 0)
                       : Bass().BASS_MusicLoad(1, bytes->data(), 0, length, uint32_t(mMusicLoadFlags));
    // The buffer moves into info, shared by every copy of it, so the memory outlives the load
    // while the map entry lives.
    info.mModuleBytes = std::move(bytes);
    return true;
}

// A stream handle wins; otherwise the module handle is freed.
void BassMusicInterface::FreeSong(const BassMusicInfo& info) {
    if (info.mHStream != 0) {
        Bass().BASS_StreamFree(info.mHStream);
    } else if (info.mHMusic != 0) {
        Bass().BASS_MusicFree(info.mHMusic);
    }
}

bool BassMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    BassMusicInfo info;
    if (IsStreamExtension(fileName)) {
        // Streams are opened by file name directly, not through the pak reader.
        info.mHStream = Bass().BASS_StreamCreateFile(0, fileName.c_str(), 0, 0, 0);
    } else if (!LoadModule(fileName, info)) {
        return false;
    }
    // A zero handle means the library refused the file, and nothing is stored.
    if (info.GetHandle() == 0) return false;
    // An id already in the table keeps its song; the new handle is given back.
    if (!mMusicMap.emplace(songId, info).second) FreeSong(info);
    return true;
}

void BassMusicInterface::StartStream(const BassMusicInfo& info, int offset, bool noLoop) {
    // An offset of -1 resumes without restart, and 0 restarts from the start. A positive offset
    // restarts and then seeks after play begins.
    Bass().PlayStream(info.mHStream, offset != -1, noLoop ? 0 : FLAG_LOOP);
    if (offset > 0) Bass().BASS_ChannelSetPosition(info.mHStream, BASS_QWORD(offset));
}

void BassMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    BassMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    // Starts at the song's cap with no fade running. noLoop is kept so a later fade-out stops the
    // channel.
    info->mVolume = info->mVolumeCap;
    info->mVolumeAdd = 0.0;
    info->mStopOnFade = noLoop;
    ApplyVolume(*info);
    Bass().BASS_ChannelStop(info->GetHandle());
    if (info->mHMusic != 0) {
        const uint32_t flags = (noLoop ? 0 : FLAG_LOOP) | (Bass().mNewApi ? NEW_API_PLAY_FLAGS : 0);
        // For modules, offset is an order number passed through OrderPosition.
        Bass().PlayMusicAtOrder(info->mHMusic, offset, flags, true);
    } else {
        StartStream(*info, offset, noLoop);
    }
}

void BassMusicInterface::StopMusic(int songId) {
    BassMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    // The volume is zeroed, but any running fade step is left as it was.
    info->mVolume = 0.0;
    Bass().BASS_ChannelStop(info->GetHandle());
}

void BassMusicInterface::StopAllMusic() {
    for (auto& [id, info] : mMusicMap) {
        info.mVolume = 0.0;
        Bass().BASS_ChannelStop(info.GetHandle());
    }
}

void BassMusicInterface::UnloadMusic(int songId) {
    // The channel is stopped before its handle is freed.
    StopMusic(songId);
    const auto found = mMusicMap.find(songId);
    if (found == mMusicMap.end()) return;
    FreeSong(found->second);
    mMusicMap.erase(found);
}

void BassMusicInterface::UnloadAllMusic() {
    StopAllMusic();
    for (const auto& [id, info] : mMusicMap) FreeSong(info);
    mMusicMap.clear();
}

void BassMusicInterface::PauseMusic(int songId) {
    if (BassMusicInfo* info = Find(songId)) Bass().BASS_ChannelPause(info->GetHandle());
}

void BassMusicInterface::ResumeMusic(int songId) {
    if (BassMusicInfo* info = Find(songId)) Bass().ResumeChannel(info->GetHandle());
}

void BassMusicInterface::PauseAllMusic() {
    for (const auto& [id, info] : mMusicMap) {
        // Only playing channels are paused, so ResumeAllMusic wakes just those and leaves stopped
        // songs stopped.
        if (Bass().BASS_ChannelIsActive(info.GetHandle()) == ACTIVE_PLAYING) Bass().BASS_ChannelPause(info.GetHandle());
    }
}

void BassMusicInterface::ResumeAllMusic() {
    for (const auto& [id, info] : mMusicMap) {
        if (Bass().BASS_ChannelIsActive(info.GetHandle()) == ACTIVE_PAUSED) Bass().ResumeChannel(info.GetHandle());
    }
}

void BassMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    BassMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    // The fade starts from the current volume, not from zero; after StopMusic that is 0. Update
    // raises it by speed.
    info->mVolumeAdd = speed;
    info->mStopOnFade = noLoop;
    Bass().BASS_ChannelStop(info->GetHandle());
    // The current volume is applied before play, so the song starts quiet.
    ApplyVolume(*info);
    if (info->mHMusic == 0) {
        StartStream(*info, offset, noLoop);
    } else if (offset == -1) {
        // For a module, an offset of -1 restarts from the beginning.
        Bass().RestartMusic(info->mHMusic);
    } else {
        const uint32_t flags = (noLoop ? 0 : FLAG_LOOP) | (Bass().mNewApi ? NEW_API_FADE_FLAGS : 0);
        Bass().PlayMusicAtOrder(info->mHMusic, offset, flags, true);
    }
}

void BassMusicInterface::FadeOut(int songId, bool stopWhenFaded, double speed) {
    BassMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    // A song that is already silent gets no step, so nothing fades. FadeOutAll sets the step on
    // every song regardless.
    if (info->mVolume != 0.0) info->mVolumeAdd = -speed;
    info->mStopOnFade = stopWhenFaded;
}

void BassMusicInterface::FadeOutAll(bool stopWhenFaded, double speed) {
    for (auto& [id, info] : mMusicMap) {
        info.mVolumeAdd = -speed;
        info.mStopOnFade = stopWhenFaded;
    }
}

void BassMusicInterface::SetSongVolume(int songId, double volume) {
    BassMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    info->mVolume = volume;
    ApplyVolume(*info);
}

void BassMusicInterface::SetSongMaxVolume(int songId, double maxVolume) {
    BassMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    info->mVolumeCap = maxVolume;
    // Lowering the cap also lowers a louder current volume to it.
    if (info->mVolume >= maxVolume) info->mVolume = maxVolume;
    ApplyVolume(*info);
}

bool BassMusicInterface::IsPlaying(int songId) {
    BassMusicInfo* info = Find(songId);
    return info != nullptr && Bass().BASS_ChannelIsActive(info->GetHandle()) == ACTIVE_PLAYING;
}

void BassMusicInterface::SetVolume(double volume) {
    if (Bass().mNewApi) {
        // Both music and stream volume are set as 0..100: 0.5 gives 50.
        const uint32_t scaled = uint32_t(int(volume * 100));
        Bass().BASS_SetConfig(CONFIG_MUSIC_VOLUME, scaled);
        Bass().BASS_SetConfig(CONFIG_STREAM_VOLUME, scaled);
        return;
    }
    // The older interface scales by mMaxMusicVolume: 0.5 gives 20 for music, samples and streams.
    const int scaled = int(mMaxMusicVolume * volume);
    if (Bass().BASS_SetGlobalVolumes != nullptr) {
        Bass().BASS_SetGlobalVolumes(scaled, scaled, scaled);
    } else {
        // A library with only the output volume: the music volume goes there, 0..100.
        Bass().BASS_SetVolume(uint32_t(int(volume * 100)));
    }
}

void BassMusicInterface::SetSongAmplify(int songId, double amplify) {
    // Scaled by 100: an amplify of 0.5 sends 50.
    if (BassMusicInfo* info = Find(songId)) Bass().SetMusicAmplify(info->GetHandle(), int(amplify * 100));
}

void BassMusicInterface::Update() {
    for (auto& [id, info] : mMusicMap) {
        if (info.mVolumeAdd == 0.0) continue;
        // Only fading songs change. When StepVolumeFade returns true the channel stops, and the
        // new volume is applied on every step.
        if (StepVolumeFade(info)) Bass().BASS_ChannelStop(info.GetHandle());
        ApplyVolume(info);
    }
}

int BassMusicInterface::GetMusicOrder(int songId) {
    BassMusicInfo* info = Find(songId);
    // Returns -1 for an unknown id; otherwise the library's order position is returned as an int.
    return info == nullptr ? -1 : int(Bass().BASS_MusicGetOrderPosition(info->GetHandle()));
}

}  // namespace Orvo
