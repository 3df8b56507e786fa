// DSoundManager.h - the sound manager on DirectSound: 256 sound ids holding one static
// buffer each, 32 channels of live instances, the volume curve, and the system mixer's
// wave-output volume. Without a device it loads nothing and hands out silent instances.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/sound/SoundManager.h"
#include "platform/DirectSound.h"
#include "platform/Time.h"

namespace Orvo {

class DSoundInstance;
class SoundFileReader;

// Reads (write false) or sets the system mixer's wave-output volume, 0..65535; a read
// gives back `value` when the mixer cannot answer.
win32::DWORD TransferMixerVolume(win32::DWORD value, bool write);

// One 8-bit mu-law byte as a signed 16-bit sample (-31616..31616).
int16_t MuLawToLinear(uint8_t byte);

// The "dsound.dll" module the application loads at construction and frees at destruction;
// the sound manager looks up DirectSoundCreate in it.
extern win32::HMODULE gDSoundModule;

class DSoundManager : public SoundManager {
public:
    DSoundManager(win32::HWND hwnd, bool useFMod);
    ~DSoundManager() override;

    bool Initialized() override;
    int GetSoundIdFromFile(const std::string& fileName) override;
    bool LoadSound(unsigned int id, const std::string& fileName) override;
    void ReleaseSound(unsigned int id) override;
    void SetVolume(double volume) override;
    bool SetBaseVolume(unsigned int id, double volume) override;
    bool SetBasePan(unsigned int id, int pan) override;
    SoundInstance* GetSoundInstance(unsigned int id) override;
    void ReleaseSounds() override;
    void ReleaseChannels() override;
    double GetMasterVolume() override;
    void SetMasterVolume(double volume) override;
    void Flush() override;
    void SetCooperativeWindow(win32::HWND hwnd, bool isWindowed) override;
    void StopAllSounds() override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;

    // A free channel (emptying a released one on the way), -1 when none.
    int FindFreeChannel();
    // Deletes every released instance.
    void ReleaseFreeChannels();
    // Hundredths of a decibel for a linear volume: 1.0 gives 0, anything below -2000
    // becomes -10000 (silence).
    static int VolumeToDB(double volume);

    // The file loaders; each takes the file name with its extension and fills the id's
    // buffer, assuming a device.
    bool LoadWavSound(unsigned int id, const std::string& fileName);
    bool LoadFModSound(unsigned int id, const std::string& fileName);
    bool LoadOggSound(unsigned int id, const std::string& fileName);
    bool LoadAuSound(unsigned int id, const std::string& fileName);

    // Writes the id's sound as a cache file naming its source and the source's time;
    // the sample bytes are scrambled with CACHE_SCRAMBLE_BYTE.
    bool WriteWavCache(unsigned int id, const std::string& cacheFileName, const std::string& sourceFileName);
    // The last-write time of a file on the disk or, for one only in the pak archive, of
    // its archive entry; false (and time 0) when there is neither.
    static bool GetSourceFileTime(const std::string& fileName, win32::FILETIME* fileTime);
    // Where a fileName (without extension) is cached; empty for an absolute path, a
    // name of at most 2 characters or one that climbs out of the cache with "..".
    static std::string GetCachePath(const std::string& fileName);

    // The layout of a cache file up to its samples: "fmt ", "dep " naming the source and
    // its time, and with scrambling an "xor " chunk.
    static std::vector<uint8_t> MakeCacheHeader(const win32::WAVEFORMATEX& format, const std::string& sourceFileName,
                                                win32::FILETIME sourceTime, bool scrambled, uint32_t dataSize);
    // Reads a "dep " chunk's body: true while the named source still has the stored time.
    // The whole name is read, however long, so the stored time is always the one compared.
    static bool ReadCacheSourceCheck(SoundFileReader& file);
    // Whether a cache file of plain (unscrambled) samples parses, names its source in a
    // "dep " chunk and that source is unchanged.
    static bool IsUnscrambledCacheCurrent(const std::string& cacheFileName);

    static constexpr uint8_t CACHE_SCRAMBLE_BYTE = 0x5A;

    win32::LPDIRECTSOUNDBUFFER mSourceSounds[SOUND_ID_COUNT] = {};
    std::string mSourceFileNames[SOUND_ID_COUNT];
    win32::LPDIRECTSOUNDBUFFER mPrimaryBuffer = nullptr;
    uint32_t mSourceDataSizes[SOUND_ID_COUNT] = {};
    double mBaseVolumes[SOUND_ID_COUNT];
    int mBasePans[SOUND_ID_COUNT] = {};
    DSoundInstance* mPlayingSounds[SOUND_CHANNEL_COUNT] = {};
    double mMasterVolume = 1.0;
    win32::DWORD mLastReleaseTick = 0;
    win32::LPDIRECTSOUND mDirectSound = nullptr;
    bool mUseFMod;

    // The main thread and the resource-loading thread both reach the tables: every
    // operation on ids and channels holds this lock (recursive: operations call each other).
    std::recursive_mutex mLock;

private:
    void OpenDevice(win32::HWND hwnd);
    // Stores the byte count, then creates the id's static buffer in that format.
    bool CreateSourceBuffer(unsigned int id, const win32::WAVEFORMATEX& format, win32::DWORD bytes);
    // Releases what a failed loader left in the id's entry.
    bool DiscardSourceSound(unsigned int id);
    bool ReadWavFile(unsigned int id, const std::string& fileName);
    bool ReadOggFile(unsigned int id, const std::string& fileName);
    bool ReadAuFile(unsigned int id, const std::string& fileName);
};

}  // namespace Orvo
