// DSoundManagerCache.cpp - the cache of decoded sounds: WAV files under "cached\" that
// name their source and its last-write time, their samples scrambled with one XOR byte.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/core/Common.h"
#include "framework/resources/PakInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/SoundFileReader.h"
#include "platform/Files.h"

namespace Orvo {

namespace {

// Integers are written little-endian, lowest byte first, as the RIFF layout requires.
void PutU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

// Exactly four characters are copied, with no terminator.
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The time of an archive entry of that name, for a source that is not on the disk.
bool GetPakEntryTime(const std::string& fileName, win32::FILETIME* fileTime) {
    // Without a pak interface, or for a name that does not normalize into the key buffer or has no
    // entry, the source counts as absent.
    auto* pak = dynamic_cast<PakInterface*>(GetSharedPakInterface());
    if (pak == nullptr) return false;
    char key[PAK_MAX_PATH];
    if (!PakNormalizePathFits(fileName.c_str(), key)) return false;
    const auto found = pak->mPakRecordMap.find(key);
    if (found == pak->mPakRecordMap.end()) return false;
    *fileTime = found->second.mFileTime;
    return true;
}

bool ClimbsUp(const std::string& fileName) {
    size_t start = 0;
    // Each segment between backslashes or slashes is compared with ".." as a whole: "sfx/../boom"
    // climbs up, "a..b" does not. Looping while start <= size also checks the last segment after
    // the final separator.
    while (start <= fileName.size()) {
        const size_t end = fileName.find_first_of("\\/", start);
        const size_t stop = end == std::string::npos ? fileName.size() : end;
        if (fileName.compare(start, stop - start, "..") == 0) return true;
        start = stop + 1;
    }
    return false;
}

}  // namespace

std::string DSoundManager::GetCachePath(const std::string& fileName) {
    // Names of 2 characters or fewer, names starting with a separator and drive paths such as
    // "C:x" are rejected. For example, "sounds\boom" maps to the data folder plus
    // "cached\sounds\boom.wav".
    if (fileName.size() <= 2 || fileName[0] == '\\' || fileName[0] == '/' || fileName[1] == ':') return {};
    if (ClimbsUp(fileName)) return {};
    return GetSharedDataFolder() + "cached\\" + fileName + ".wav";
}

bool DSoundManager::GetSourceFileTime(const std::string& fileName, win32::FILETIME* fileTime) {
    *fileTime = {};
    const win32::HANDLE file =
        win32::CreateFileA(fileName.c_str(), win32::GENERIC_READ, 0, nullptr, win32::OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened on disk is looked up in the pak archive; when both fail, the
    // time stays zeroed.
    if (file == win32::INVALID_HANDLE_VALUE || file == nullptr) return GetPakEntryTime(fileName, fileTime);
    win32::GetFileTime(file, nullptr, nullptr, fileTime);
    win32::CloseHandle(file);
    return true;
}

std::vector<uint8_t> DSoundManager::MakeCacheHeader(const win32::WAVEFORMATEX& format,
                                                   const std::string& sourceFileName, win32::FILETIME sourceTime,
                                                   bool scrambled, uint32_t dataSize) {
    const uint32_t nameLength = uint32_t(sourceFileName.size() & 0xFFFF);
    // 16-bit stereo gives a block of 4 bytes and a byte rate of 4 * 44100 = 176400.
    const uint32_t blockAlign = format.wBitsPerSample * format.nChannels / 8;
    // riffSize counts everything after the RIFF size field: 4 for WAVE, 24 for the fmt chunk, 18
    // plus the name for dep and 8 for the data header, giving 54. The scrambled form adds a 9-byte
    // xor chunk for 63, so an 11-character name yields an 82-byte header.
    const uint32_t riffSize = (scrambled ? 63 : 54) + nameLength + dataSize;
    std::vector<uint8_t> header;
    header.reserve(riffSize - dataSize + 8);  // all that comes before the sound data
    PutTag(header, "RIFF");
    PutU32(header, riffSize);
    PutTag(header, "WAVE");
    PutTag(header, "fmt ");
    PutU32(header, 16);
    PutU16(header, win32::WAVE_FORMAT_PCM);
    PutU16(header, format.nChannels);
    PutU32(header, format.nSamplesPerSec);
    PutU32(header, blockAlign * format.nSamplesPerSec);
    PutU16(header, blockAlign);
    PutU16(header, format.wBitsPerSample);
    PutTag(header, "dep ");
    // The dep body is the 2-byte length, the name without terminator and the 8-byte time, which
    // comes to the name length plus 10.
    PutU32(header, nameLength + 10);
    PutU16(header, nameLength);
    header.insert(header.end(), sourceFileName.begin(), sourceFileName.begin() + nameLength);
    PutU32(header, sourceTime.dwLowDateTime);
    PutU32(header, sourceTime.dwHighDateTime);
    if (scrambled) {
        PutTag(header, "xor ");
        PutU32(header, 1);
        header.push_back(CACHE_SCRAMBLE_BYTE);
    }
    PutTag(header, "data");
    PutU32(header, dataSize);
    return header;
}

bool DSoundManager::IsUnscrambledCacheCurrent(const std::string& cacheFileName) {
    SoundFileReader file(cacheFileName);
    char tag[4];
    uint32_t size = 0;
    // Only a file that opens and starts with a RIFF tag, its size and WAVE is examined further;
    // the RIFF size itself is not checked.
    if (!file.IsOpen() || !file.ReadTag(tag) || std::memcmp(tag, "RIFF", 4) != 0 || !file.ReadU32LE(size)) return false;
    if (!file.ReadTag(tag) || std::memcmp(tag, "WAVE", 4) != 0) return false;
    bool sourceChecked = false;
    while (!file.AtEnd()) {
        if (!file.ReadTag(tag) || !file.ReadU32LE(size)) return false;
        // Each chunk is skipped by seeking from where its body starts, so it does not matter how
        // far ReadCacheSourceCheck or the xor read advanced.
        const uint64_t chunkStart = file.Position();
        // Reaching data decides the result: true only if a dep chunk came first and the declared
        // data fits in what remains.
        if (std::memcmp(tag, "data", 4) == 0) return sourceChecked && size <= file.Remaining();
        if (std::memcmp(tag, "dep ", 4) == 0) {
            if (!ReadCacheSourceCheck(file)) return false;
            sourceChecked = true;
        }
        uint8_t scramble = 0;
        // An xor chunk with a nonzero byte marks scrambled samples, which this check refuses; a
        // zero byte is accepted.
        if (std::memcmp(tag, "xor ", 4) == 0 && (!file.ReadU8(scramble) || scramble != 0)) return false;
        if (!file.SeekTo(chunkStart + size)) return false;
    }
    // Running out of chunks before data means the file is not a usable cache.
    return false;
}

bool DSoundManager::ReadCacheSourceCheck(SoundFileReader& file) {
    uint16_t nameLength = 0;
    if (!file.ReadU16LE(nameLength)) return false;
    std::string name(nameLength, '\0');
    if (!file.ReadBytes(name.data(), nameLength)) return false;
    uint32_t storedLow = 0, storedHigh = 0;
    if (!file.ReadU32LE(storedLow) || !file.ReadU32LE(storedHigh)) return false;
    win32::FILETIME current{};
    // A source that is now missing reads as time 0, so it matches only a stored time of 0.
    GetSourceFileTime(name, &current);
    return current.dwLowDateTime == storedLow && current.dwHighDateTime == storedHigh;
}

bool DSoundManager::WriteWavCache(unsigned int id, const std::string& cacheFileName,
                                  const std::string& sourceFileName) {
    if (cacheFileName.empty() || id >= SOUND_ID_COUNT) return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    win32::IDirectSoundBuffer* buffer = mSourceSounds[id];
    // The name's length travels in 16 bits: a longer one could not be read back.
    if (buffer == nullptr || sourceFileName.size() > 0xFFFF) return false;
    const uint32_t dataSize = mSourceDataSizes[id];
    void* data = nullptr;
    win32::DWORD locked = 0;
    // The source buffer is locked for the stored byte count, and every path after this must unlock
    // it, including the fopen failure below.
    if (buffer->Lock(0, dataSize, &data, &locked, nullptr, nullptr, 0) != win32::DS_OK) return false;
    FILE* out = win32::OpenFile(cacheFileName.c_str(), "wb");
    if (out == nullptr) {
        buffer->Unlock(data, locked, nullptr, 0);
        return false;
    }

    win32::DWORD formatSize = 0;
    // The first GetFormat call only asks for the size. The vector holds at least a WAVEFORMATEX,
    // so the copy below never reads past it, and on failure the format stays all zero.
    buffer->GetFormat(nullptr, 0, &formatSize);
    std::vector<uint8_t> formatBytes(std::max<size_t>(formatSize, sizeof(win32::WAVEFORMATEX)));
    win32::WAVEFORMATEX format{};
    if (buffer->GetFormat(reinterpret_cast<win32::WAVEFORMATEX*>(formatBytes.data()),
                          win32::DWORD(formatBytes.size()), nullptr) == win32::DS_OK) {
        std::memcpy(&format, formatBytes.data(), sizeof(format));
    }
    win32::FILETIME sourceTime{};
    // A source that cannot be found is recorded with time 0.
    GetSourceFileTime(sourceFileName, &sourceTime);

    const std::vector<uint8_t> header = MakeCacheHeader(format, sourceFileName, sourceTime, true, dataSize);
    std::fwrite(header.data(), 1, header.size(), out);

    // Scrambled in place and back again: the sound's own bytes, no copy.
    auto* bytes = static_cast<uint8_t*>(data);
    for (win32::DWORD i = 0; i < locked; ++i) bytes[i] ^= CACHE_SCRAMBLE_BYTE;
    std::fwrite(bytes, 1, locked, out);
    std::fclose(out);
    // The bytes are restored before Unlock because they are the id's live sound data, which later
    // instances duplicate.
    for (win32::DWORD i = 0; i < locked; ++i) bytes[i] ^= CACHE_SCRAMBLE_BYTE;
    return buffer->Unlock(data, locked, nullptr, 0) == win32::DS_OK;
}

}  // namespace Orvo
