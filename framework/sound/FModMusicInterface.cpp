// FModMusicInterface.cpp - the FMOD music player: module and sample songs, the joined
// intro-and-loop sample, the cache of decoded songs, volumes and fades.
#include "framework/sound/FModMusicInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/core/Common.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/MusicFade.h"
#include "platform/Files.h"

namespace Orvo {

namespace {

// FMOD sample mode bits (8-bit and mono), and the loop modes passed to FSOUND_SetLoopMode and
// FMUSIC_SetLooping.
constexpr unsigned int MODE_8BITS = 0x08;
constexpr unsigned int MODE_MONO = 0x20;
constexpr unsigned int LOOP_ONCE = 1;
constexpr unsigned int LOOP_REPEAT = 2;

// Expects the instance to exist. The constructor's reference keeps it alive until the destructor
// gives it back.
FMOD_INSTANCE& FMod() { return *gFModInstance; }

// Bytes per frame from the mode bits: stereo 16-bit gives 2 * 2 = 4, and mono 8-bit gives 1 * 1 =
// 1.
int FrameBytes(unsigned int mode) { return ((mode & MODE_MONO) ? 1 : 2) * ((mode & MODE_8BITS) ? 1 : 2); }

// A song is either a module (mModule set) or a sample, played on the channel whose number is its
// song id.
bool IsModule(const FModMusicInfo& info) { return info.mModule != nullptr; }

}  // namespace

// The window handle is unused. The constructor only takes a reference on the FMOD instance, which
// loads the library for the first user.
FModMusicInterface::FModMusicInterface(win32::HWND) { GetFModInstance(); }

FModMusicInterface::~FModMusicInterface() {
    ReleaseFModInstance();
    mMusicMap.clear();
}

// Returns a pointer into the map that stays usable until the entry is removed or the map is
// cleared.
FModMusicInfo* FModMusicInterface::Find(int songId) {
    const auto found = mMusicMap.find(songId);
    return found == mMusicMap.end() ? nullptr : &found->second;
}

// Always reports success. A new id stores a copy of info. An id already present keeps its old
// song, and a newly loaded sample is freed.
bool FModMusicInterface::Insert(int songId, const FModMusicInfo& info) {
    if (mMusicMap.emplace(songId, info).second) return true;
    // The id keeps its song; what was just loaded is given back.
    if (info.mSample != nullptr) FMod().FSOUND_Sample_Free(info.mSample);
    return true;
}

// The level is master times song volume, scaled to each call's range. For example, master 0.5,
// song 0.8 and a maximum of 255 give int(0.4 * 255) = 102.
void FModMusicInterface::ApplyVolume(int songId, const FModMusicInfo& info) {
    const double volume = mMasterVolume * info.mVolume;
    if (IsModule(info)) {
        FMod().FMUSIC_SetMasterVolume(info.mModule, int(volume * mMaxMusicVolume));
    } else {
        FMod().FSOUND_SetVolume(songId, int(volume * mMaxSampleVolume));
    }
}

// mVolume is set to zero, while any fade step left in mVolumeAdd stays as it is.
void FModMusicInterface::Stop(int songId, FModMusicInfo& info) {
    info.mVolume = 0.0;
    if (IsModule(info)) {
        FMod().FMUSIC_StopSong(info.mModule);
    } else {
        FMod().FSOUND_StopSound(songId);
    }
}

// Module songs are loaded by FMUSIC directly, with no cache. A failed load leaves the map
// unchanged.
bool FModMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    FMUSIC_MODULE* module = FMod().FMUSIC_LoadSong(fileName.c_str());
    if (module == nullptr) return false;
    FModMusicInfo info;
    info.mModule = module;
    return Insert(songId, info);
}

// repeat is stored and chosen as the loop mode each time the sample is started.
bool FModMusicInterface::LoadSampleMusic(int songId, const std::string& fileName, bool repeat) {
    FSOUND_SAMPLE* sample = LoadFModSample(fileName);
    if (sample == nullptr) return false;
    FModMusicInfo info;
    info.mSample = sample;
    info.mRepeats = repeat;
    return Insert(songId, info);
}

std::string FModMusicInterface::GetSongCachePath(const std::string& fileName) {
    return DSoundManager::GetCachePath(fileName);
}

// A current cache file is loaded first. Otherwise the ".ogg" source is decoded and then written to
// the cache. The cache folder is created even when the cache is then used.
FSOUND_SAMPLE* FModMusicInterface::LoadFModSample(const std::string& fileName) {
    const std::string cachePath = GetSongCachePath(fileName);
    if (!cachePath.empty()) {
        CreateDirectoryChain(GetDirectoryPart(cachePath, false));
        // IsUnscrambledCacheCurrent decides whether the cache file may be loaded as it is. A cache
        // that FMOD fails to load falls through to the source.
        if (DSoundManager::IsUnscrambledCacheCurrent(cachePath)) {
            if (FSOUND_SAMPLE* cached = FMod().FSOUND_Sample_Load(-1, cachePath.c_str(), 0, 0)) return cached;
        }
    }
    const std::string source = fileName + ".ogg";
    FSOUND_SAMPLE* sample = FMod().FSOUND_Sample_Load(-1, source.c_str(), 0, 0);
    if (sample == nullptr) return nullptr;
    if (!cachePath.empty()) WriteSampleCache(sample, cachePath, source);
    return sample;
}

// Writes a cache file: a header built by DSoundManager::MakeCacheHeader from the format, the
// source name and the source's file time, then the sample's first locked region.
void FModMusicInterface::WriteSampleCache(FSOUND_SAMPLE* sample, const std::string& cachePath,
                                          const std::string& sourceName) {
    const unsigned int mode = FMod().FSOUND_Sample_GetMode(sample);
    int frequency = 0;
    FMod().FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr);
    const win32::WAVEFORMATEX format = win32::MakePcmFormat((mode & MODE_MONO) ? 1 : 2, win32::DWORD(frequency),
                                                            (mode & MODE_8BITS) ? 8 : 16);
    const uint64_t dataBytes = uint64_t(FMod().FSOUND_Sample_GetLength(sample)) * format.nBlockAlign;
    // A sample past the 31-bit range, or a source name over 65535 characters, gets no cache file.
    // The first check also keeps int(dataBytes) below from wrapping.
    if (dataBytes > 0x7FFFFFFF || sourceName.size() > 0xFFFF) return;
    void* data1 = nullptr;
    void* data2 = nullptr;
    unsigned int length1 = 0, length2 = 0;
    // A failed lock writes nothing and needs no unlock.
    if (!FMod().FSOUND_Sample_Lock(sample, 0, int(dataBytes), &data1, &data2, &length1, &length2)) return;
    if (FILE* out = win32::OpenFile(cachePath.c_str(), "wb")) {
        win32::FILETIME sourceTime{};
        DSoundManager::GetSourceFileTime(sourceName, &sourceTime);
        // The header states what is written: the bytes the lock gave, at most the sample's.
        const uint32_t written = uint32_t(std::min<uint64_t>(length1, dataBytes));
        const std::vector<uint8_t> header =
            DSoundManager::MakeCacheHeader(format, sourceName, sourceTime, false, written);
        std::fwrite(header.data(), 1, header.size(), out);
        std::fwrite(data1, 1, written, out);
        std::fclose(out);
    }
    FMod().FSOUND_Sample_Unlock(sample, data1, data2, length1, length2);
}

// Joins an intro and a loop of the same rate and mode into one sample. Its loop points cover just
// the loop part, so the intro plays once and the loop then repeats. Both source samples are freed
// on every path, and only the joined sample is kept.
bool FModMusicInterface::LoadSampleWithIntro(int songId, const std::string& introFileName,
                                             const std::string& loopFileName, bool repeat) {
    FSOUND_SAMPLE* intro = LoadFModSample(introFileName);
    FSOUND_SAMPLE* loop = LoadFModSample(loopFileName);
    auto freeBoth = [&] {
        if (intro != nullptr) FMod().FSOUND_Sample_Free(intro);
        if (loop != nullptr) FMod().FSOUND_Sample_Free(loop);
        return false;
    };
    // freeBoth returns false, so each failure takes one statement. It frees whichever of the two
    // did load.
    if (intro == nullptr || loop == nullptr) return freeBoth();

    int introFrequency = 0, loopFrequency = 0;
    FMod().FSOUND_Sample_GetDefaults(intro, &introFrequency, nullptr, nullptr, nullptr);
    FMod().FSOUND_Sample_GetDefaults(loop, &loopFrequency, nullptr, nullptr, nullptr);
    const unsigned int mode = FMod().FSOUND_Sample_GetMode(intro);
    // Both sources must share rate and mode, because the joined sample has a single format.
    if (introFrequency != loopFrequency || mode != FMod().FSOUND_Sample_GetMode(loop)) return freeBoth();
    const uint64_t introLength = FMod().FSOUND_Sample_GetLength(intro);
    const uint64_t loopLength = FMod().FSOUND_Sample_GetLength(loop);
    const uint64_t frameBytes = uint64_t(FrameBytes(mode));
    // Worked example: 1,000,000 intro frames and 2,000,000 loop frames of 4 bytes make 12,000,000
    // bytes, within the limit. The check keeps the int casts below from wrapping.
    if ((introLength + loopLength) * frameBytes > 0x7FFFFFFF) return freeBoth();

    // By the header's parameter names, 255, 128 and 0 are the volume, pan and priority of the new
    // sample.
    FSOUND_SAMPLE* joined = FMod().FSOUND_Sample_Alloc(-1, int(introLength + loopLength), mode | LOOP_REPEAT,
                                                       introFrequency, 255, 128, 0);
    if (joined == nullptr) return freeBoth();
    const uint64_t joinedBytes = (introLength + loopLength) * frameBytes;
    void* out1 = nullptr;
    void* out2 = nullptr;
    unsigned int outLength1 = 0, outLength2 = 0;
    if (FMod().FSOUND_Sample_Lock(joined, 0, int(joinedBytes), &out1, &out2, &outLength1, &outLength2)) {
        // Each row is {offset in the joined sample, byte count}: the intro goes at 0 and the loop
        // directly after it.
        const uint64_t parts[2][2] = {{0, introLength * frameBytes}, {introLength * frameBytes, loopLength * frameBytes}};
        FSOUND_SAMPLE* sources[2] = {intro, loop};
        for (int part = 0; part < 2; ++part) {
            void* in1 = nullptr;
            void* in2 = nullptr;
            unsigned int inLength1 = 0, inLength2 = 0;
            // A source that fails to lock is skipped, and its part of the joined sample is left as
            // the allocation made it.
            if (!FMod().FSOUND_Sample_Lock(sources[part], 0, int(parts[part][1]), &in1, &in2, &inLength1, &inLength2)) {
                continue;
            }
            // Never past the joined sample's end, whatever the library reports.
            const uint64_t room = outLength1 > parts[part][0] ? outLength1 - parts[part][0] : 0;
            std::memcpy(static_cast<uint8_t*>(out1) + parts[part][0], in1, size_t(std::min<uint64_t>(inLength1, room)));
            FMod().FSOUND_Sample_Unlock(sources[part], in1, in2, inLength1, inLength2);
        }
        FMod().FSOUND_Sample_Unlock(joined, out1, out2, outLength1, outLength2);
    }
    // The sources are not needed once copied; freeBoth's false result is ignored here.
    freeBoth();
    // The loop's end is its last frame: the whole second part repeats.
    FMod().FSOUND_Sample_SetLoopPoints(joined, int(introLength), int(introLength + loopLength - 1));
    FModMusicInfo info;
    info.mSample = joined;
    info.mRepeats = repeat;
    return Insert(songId, info);
}

// Playback starts at the song's cap volume, with any fade cancelled. A module gets its volume and
// loop mode before it plays, then jumps to order offset. A sample is started on channel songId
// first and gets its loop mode and volume afterwards; offset is not used for samples.
void FModMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    FModMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    info->mVolume = info->mVolumeCap;
    info->mVolumeAdd = 0.0;
    if (IsModule(*info)) {
        ApplyVolume(songId, *info);
        FMod().FMUSIC_SetLooping(info->mModule, noLoop ? LOOP_ONCE : LOOP_REPEAT);
        FMod().FMUSIC_PlaySong(info->mModule);
        FMod().FMUSIC_SetOrder(info->mModule, offset);
        return;
    }
    FMod().FSOUND_PlaySound(songId, info->mSample);
    FMod().FSOUND_SetLoopMode(songId, info->mRepeats ? LOOP_REPEAT : LOOP_ONCE);
    ApplyVolume(songId, *info);
}

void FModMusicInterface::StopMusic(int songId) {
    if (FModMusicInfo* info = Find(songId)) Stop(songId, *info);
}

void FModMusicInterface::StopAllMusic() {
    for (auto& [id, info] : mMusicMap) Stop(id, info);
}

void FModMusicInterface::PauseMusic(int songId) {
    FModMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    if (IsModule(*info)) {
        FMod().FMUSIC_SetPaused(info->mModule, 1);
    } else {
        FMod().FSOUND_SetPaused(songId, 1);
    }
}

void FModMusicInterface::ResumeMusic(int songId) {
    FModMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    if (IsModule(*info)) {
        FMod().FMUSIC_SetPaused(info->mModule, 0);
    } else {
        FMod().FSOUND_SetPaused(songId, 0);
    }
}

// Unlike PlayMusic, the current volume is kept and only a song that is not already playing is
// started. mVolumeAdd is set for Update to step. An offset of -1 leaves the module's order
// unchanged.
void FModMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    FModMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    info->mVolumeAdd = speed;
    if (IsModule(*info)) {
        ApplyVolume(songId, *info);
        FMod().FMUSIC_SetLooping(info->mModule, noLoop ? LOOP_ONCE : LOOP_REPEAT);
        if (FMod().FMUSIC_IsPlaying(info->mModule) == 0) FMod().FMUSIC_PlaySong(info->mModule);
        if (offset != -1) FMod().FMUSIC_SetOrder(info->mModule, offset);
        return;
    }
    if (FMod().FSOUND_IsPlaying(songId) == 0) {
        FMod().FSOUND_PlaySound(songId, info->mSample);
        FMod().FSOUND_SetLoopMode(songId, info->mRepeats ? LOOP_REPEAT : LOOP_ONCE);
    }
    ApplyVolume(songId, *info);
}

// Only marks the fade. Update moves the volume, and stops the song when StepVolumeFade, which
// receives this record, returns true.
void FModMusicInterface::FadeOut(int songId, bool stopWhenFaded, double speed) {
    FModMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    info->mVolumeAdd = -speed;
    info->mStopOnFade = stopWhenFaded;
}

void FModMusicInterface::FadeOutAll(bool stopWhenFaded, double speed) {
    for (auto& [id, info] : mMusicMap) {
        info.mVolumeAdd = -speed;
        info.mStopOnFade = stopWhenFaded;
    }
}

// The new master volume is applied to every song in the map at once, whether playing or not.
void FModMusicInterface::SetVolume(double volume) {
    mMasterVolume = volume;
    for (const auto& [id, info] : mMusicMap) ApplyVolume(id, info);
}

void FModMusicInterface::SetSongVolume(int songId, double volume) {
    FModMusicInfo* info = Find(songId);
    if (info == nullptr) return;
    info->mVolume = volume;
    ApplyVolume(songId, *info);
}

// A module is queried through FMUSIC, and a sample through its channel, which is the song id.
bool FModMusicInterface::IsPlaying(int songId) {
    FModMusicInfo* info = Find(songId);
    if (info == nullptr) return false;
    return IsModule(*info) ? FMod().FMUSIC_IsPlaying(info->mModule) != 0 : FMod().FSOUND_IsPlaying(songId) != 0;
}

// Songs with no fade step are skipped. For the rest, StepVolumeFade moves the volume, and a true
// result stops the song; the new volume is applied either way.
void FModMusicInterface::Update() {
    for (auto& [id, info] : mMusicMap) {
        if (info.mVolumeAdd == 0.0) continue;
        if (StepVolumeFade(info)) {
            if (IsModule(info)) {
                FMod().FMUSIC_StopSong(info.mModule);
            } else {
                FMod().FSOUND_StopSound(id);
            }
        }
        ApplyVolume(id, info);
    }
}

}  // namespace Orvo
