// DSoundManagerLoad.cpp - filling a sound id from a file: the order of the cache and the
// source formats, the WAV reader (which also reads cache files) and the MP3 decode
// through FMOD. Every loader ends in one static buffer holding the whole sound as PCM.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/Common.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/FModLoader.h"
#include "framework/sound/SoundFileReader.h"
#include "platform/ComRef.h"

namespace Orvo {

namespace {

// Creation flags shared by every source buffer: a static buffer mixed in software, with frequency,
// pan and volume control, still heard when another window has focus.
constexpr win32::DWORD SOURCE_BUFFER_FLAGS = win32::DSBCAPS_STATIC | win32::DSBCAPS_LOCSOFTWARE |
                                            win32::DSBCAPS_CTRLFREQUENCY | win32::DSBCAPS_CTRLPAN |
                                            win32::DSBCAPS_CTRLVOLUME | win32::DSBCAPS_GLOBALFOCUS;
// The combined value is pinned, so any change to the flag set stops the build until this value is
// updated too.
static_assert(SOURCE_BUFFER_FLAGS == 0x80EA);

// Mode bits read through FSOUND_Sample_GetMode: one marks an 8-bit sample and one a mono sample.
// When a bit is clear, the sample is 16-bit or stereo.
constexpr unsigned int FMOD_MODE_8BITS = 0x08;
constexpr unsigned int FMOD_MODE_MONO = 0x20;

// Compares exactly four bytes and needs no terminator in tag; text must hold at least four
// characters.
bool TagIs(const char (&tag)[4], const char* text) {
    return tag[0] == text[0] && tag[1] == text[1] && tag[2] == text[2] && tag[3] == text[3];
}

// The defaults (mono, 22050 Hz, 16-bit) stand when no "fmt " chunk comes before the data chunk.
struct WavFormat {
    uint16_t channels = 1;
    uint32_t samplesPerSec = 22050;
    uint16_t bitsPerSample = 16;
};

// Reads the fixed PCM fields of a "fmt " chunk in file order. Byte rate and block align are read
// only to move past them, because the output format is rebuilt from channels, rate and bits. Any
// further bytes of the chunk are passed over by the caller's seek.
bool ReadFmtChunk(SoundFileReader& file, WavFormat& format) {
    uint16_t tag = 0, blockAlign = 0;
    uint32_t byteRate = 0;
    if (!file.ReadU16LE(tag) || !file.ReadU16LE(format.channels) || !file.ReadU32LE(format.samplesPerSec) ||
        !file.ReadU32LE(byteRate) || !file.ReadU16LE(blockAlign) || !file.ReadU16LE(format.bitsPerSample)) {
        return false;
    }
    // Only uncompressed PCM is accepted. The fields are already stored in format when this fails,
    // but the caller then gives up.
    return tag == win32::WAVE_FORMAT_PCM;
}

}  // namespace

// The sources are tried in a fixed order: the cache file, then name+".wav", then ".mp3" (only with
// FMOD), ".ogg" and ".au". The first that loads wins. The earlier sound of the id is released
// first, under the lock. Without a DirectSound device, the call returns true with nothing loaded.
bool DSoundManager::LoadSound(unsigned int id, const std::string& fileName) {
    if (id >= SOUND_ID_COUNT) return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    ReleaseSound(id);
    if (mDirectSound == nullptr) return true;

    // The source name is recorded before loading, even if every format then fails.
    mSourceFileNames[id] = fileName;
    const std::string cachePath = GetCachePath(fileName);
    if (!cachePath.empty()) {
        if (LoadWavSound(id, cachePath)) return true;
        // After a cache miss the cache folder is created, so the cache file can be written once a
        // source decodes.
        CreateDirectoryChain(GetDirectoryPart(cachePath, false));
    }
    if (LoadWavSound(id, fileName + ".wav")) return true;
    for (const char* extension : {".mp3", ".ogg", ".au"}) {
        const std::string source = fileName + extension;
        // The second character of the extension picks the loader: 'm' for ".mp3", 'o' for ".ogg",
        // anything else ".au".
        const bool loaded = extension[1] == 'm'   ? mUseFMod && LoadFModSound(id, source)
                            : extension[1] == 'o' ? LoadOggSound(id, source)
                                                  : LoadAuSound(id, source);
        if (!loaded) continue;
        // Only a decoded source is written back to the cache. A plain ".wav" or a cache hit
        // returns earlier.
        WriteWavCache(id, cachePath, source);
        return true;
    }
    return false;
}

// Records the size first, then creates the buffer from a copy of the format. On failure the slot
// is set back to null, so it never holds a buffer that was not created.
bool DSoundManager::CreateSourceBuffer(unsigned int id, const win32::WAVEFORMATEX& format, win32::DWORD bytes) {
    mSourceDataSizes[id] = bytes;
    win32::WAVEFORMATEX wanted = format;
    win32::DSBUFFERDESC desc{};
    // The descriptor's size leaves out the 3D-algorithm field, since no 3D control is asked for.
    desc.dwSize = win32::DSBUFFERDESC_SIZE_WITHOUT_3D;
    desc.dwFlags = SOURCE_BUFFER_FLAGS;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &wanted;
    if (mDirectSound->CreateSoundBuffer(&desc, &mSourceSounds[id], nullptr) == win32::DS_OK) return true;
    mSourceSounds[id] = nullptr;
    return false;
}

// Always returns false, so "Read…(id, name) || DiscardSourceSound(id)" both empties a half-filled
// slot and reports the failure.
bool DSoundManager::DiscardSourceSound(unsigned int id) {
    platform::ReleaseInto(mSourceSounds[id]);
    mSourceDataSizes[id] = 0;
    return false;
}

bool DSoundManager::LoadWavSound(unsigned int id, const std::string& fileName) {
    if (id >= SOUND_ID_COUNT || mDirectSound == nullptr) return false;
    return ReadWavFile(id, fileName) || DiscardSourceSound(id);
}

// Walks the RIFF chunks until "data". "fmt " sets the format, "dep " checks a cache file against
// its source, and "xor " gives a byte that every data byte is XORed with. riffSize is read but not
// used.
bool DSoundManager::ReadWavFile(unsigned int id, const std::string& fileName) {
    SoundFileReader file(fileName);
    if (!file.IsOpen()) return false;
    char tag[4];
    uint32_t riffSize = 0;
    if (!file.ReadTag(tag) || !TagIs(tag, "RIFF") || !file.ReadU32LE(riffSize)) return false;
    if (!file.ReadTag(tag) || !TagIs(tag, "WAVE")) return false;

    WavFormat format;
    uint8_t scramble = 0;
    uint32_t dataSize = 0;
    for (;;) {
        // Running out of chunks before "data" fails the load.
        if (file.AtEnd()) return false;
        uint32_t chunkSize = 0;
        if (!file.ReadTag(tag) || !file.ReadU32LE(chunkSize)) return false;
        // Each seek starts from here, so a chunk whose reader reads less than the whole chunk, or
        // nothing at all for unknown tags, is still passed over completely.
        const uint64_t chunkStart = file.Position();
        if (TagIs(tag, "data")) {
            dataSize = chunkSize;
            break;
        }
        if (TagIs(tag, "fmt ") && !ReadFmtChunk(file, format)) return false;
        if (TagIs(tag, "dep ") && !ReadCacheSourceCheck(file)) return false;
        if (TagIs(tag, "xor ") && !file.ReadU8(scramble)) return false;
        // No filler byte after an odd-sized chunk: the cache files are written so.
        if (!file.SeekTo(chunkStart + chunkSize)) return false;
    }
    // A data chunk longer than the file is refused before anything is allocated.
    if (dataSize > file.Remaining()) return false;

    const win32::WAVEFORMATEX pcm = win32::MakePcmFormat(format.channels, format.samplesPerSec, format.bitsPerSample);
    // A partial last frame holds no whole sample for every channel: it is left unread.
    if (pcm.nBlockAlign != 0) dataSize -= dataSize % pcm.nBlockAlign;
    // Worked example: 2 channels of 16 bits give nBlockAlign 4, so a data chunk of 10 bytes makes
    // a buffer of 8.
    if (!CreateSourceBuffer(id, pcm, dataSize)) return false;
    void* data = nullptr;
    win32::DWORD locked = 0;
    if (mSourceSounds[id]->Lock(0, dataSize, &data, &locked, nullptr, nullptr, 0) != win32::DS_OK) return false;
    // Reads no more than the locked size. A file that ends early gives read < dataSize, and the
    // load then fails after the unlock.
    const size_t read = file.ReadSome(data, locked);
    file.Close();
    auto* bytes = static_cast<uint8_t*>(data);
    // A zero byte would leave the data unchanged, so the loop is skipped.
    if (scramble != 0) {
        for (size_t i = 0; i < read; ++i) bytes[i] ^= scramble;
    }
    const bool unlocked = mSourceSounds[id]->Unlock(data, locked, nullptr, 0) == win32::DS_OK;
    // The buffer is unlocked on every path past the lock. The load counts only if every byte
    // arrived.
    return unlocked && read == dataSize;
}

// FMOD decodes the whole file into a sample; its first locked region is then copied into a new
// DirectSound buffer of the same format. The FMOD sample is freed on every path that loaded it.
bool DSoundManager::LoadFModSound(unsigned int id, const std::string& fileName) {
    if (!mUseFMod || id >= SOUND_ID_COUNT || mDirectSound == nullptr || gFModInstance == nullptr) return false;
    FMOD_INSTANCE& fmod = *gFModInstance;
    FSOUND_SAMPLE* sample = fmod.FSOUND_Sample_Load(-1, fileName.c_str(), 0, 0);
    if (sample == nullptr) return false;

    const unsigned int mode = fmod.FSOUND_Sample_GetMode(sample);
    int frequency = 0;
    fmod.FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr);
    // Worked example: MONO set and 8BITS clear give 1 channel of 16 bits, so nBlockAlign is 2 and
    // 1000 frames make 2000 bytes.
    const uint16_t channels = (mode & FMOD_MODE_MONO) ? 1 : 2;
    const uint16_t bits = (mode & FMOD_MODE_8BITS) ? 8 : 16;
    const win32::WAVEFORMATEX format = win32::MakePcmFormat(channels, win32::DWORD(frequency), bits);
    const uint64_t byteCount = uint64_t(fmod.FSOUND_Sample_GetLength(sample)) * format.nBlockAlign;
    // The byte count is a 64-bit product, so a large frame count cannot wrap before it is checked
    // against the buffer limit.
    if (byteCount > win32::DSBSIZE_MAX || !CreateSourceBuffer(id, format, win32::DWORD(byteCount))) {
        fmod.FSOUND_Sample_Free(sample);
        return DiscardSourceSound(id);
    }

    void* data = nullptr;
    win32::DWORD locked = 0;
    if (mSourceSounds[id]->Lock(0, win32::DWORD(byteCount), &data, &locked, nullptr, nullptr, 0) == win32::DS_OK) {
        void* sampleData1 = nullptr;
        void* sampleData2 = nullptr;
        unsigned int length1 = 0, length2 = 0;
        if (fmod.FSOUND_Sample_Lock(sample, 0, int(byteCount), &sampleData1, &sampleData2, &length1, &length2)) {
            // Never more than the buffer holds, whatever the library reports.
            std::memcpy(data, sampleData1, std::min<size_t>(length1, locked));
            fmod.FSOUND_Sample_Unlock(sample, sampleData1, sampleData2, length1, length2);
        }
        mSourceSounds[id]->Unlock(data, locked, nullptr, 0);
    }
    fmod.FSOUND_Sample_Free(sample);
    return true;
}

}  // namespace Orvo
