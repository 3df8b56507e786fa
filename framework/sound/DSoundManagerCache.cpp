// DSoundManagerCache.cpp - the cache of decoded sounds: WAV files under "cached\" that
// name their source and its last-write time, their samples scrambled with one XOR byte.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/core/Common.h"
#include "framework/resources/PakInterface.h"
#include "framework/sound/DSoundManager.h"
#include "platform/Files.h"

namespace Orvo {

namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The time of an archive entry of that name, for a source that is not on the disk.
bool GetPakEntryTime(const std::string& fileName, win32::FILETIME* fileTime) {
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
    if (fileName.size() <= 2 || fileName[0] == '\\' || fileName[0] == '/' || fileName[1] == ':') return {};
    if (ClimbsUp(fileName)) return {};
    return GetSharedDataFolder() + "cached\\" + fileName + ".wav";
}

bool DSoundManager::GetSourceFileTime(const std::string& fileName, win32::FILETIME* fileTime) {
    *fileTime = {};
    const win32::HANDLE file =
        win32::CreateFileA(fileName.c_str(), win32::GENERIC_READ, 0, nullptr, win32::OPEN_EXISTING, 0, nullptr);
    if (file == win32::INVALID_HANDLE_VALUE || file == nullptr) return GetPakEntryTime(fileName, fileTime);
    win32::GetFileTime(file, nullptr, nullptr, fileTime);
    win32::CloseHandle(file);
    return true;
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
    if (buffer->Lock(0, dataSize, &data, &locked, nullptr, nullptr, 0) != win32::DS_OK) return false;
    FILE* out = win32::OpenFile(cacheFileName.c_str(), "wb");
    if (out == nullptr) {
        buffer->Unlock(data, locked, nullptr, 0);
        return false;
    }

    win32::DWORD formatSize = 0;
    buffer->GetFormat(nullptr, 0, &formatSize);
    std::vector<uint8_t> formatBytes(std::max<size_t>(formatSize, sizeof(win32::WAVEFORMATEX)));
    win32::WAVEFORMATEX format{};
    if (buffer->GetFormat(reinterpret_cast<win32::WAVEFORMATEX*>(formatBytes.data()),
                          win32::DWORD(formatBytes.size()), nullptr) == win32::DS_OK) {
        std::memcpy(&format, formatBytes.data(), sizeof(format));
    }
    win32::FILETIME sourceTime{};
    GetSourceFileTime(sourceFileName, &sourceTime);

    const uint32_t nameLength = uint32_t(sourceFileName.size());
    const uint32_t blockAlign = format.wBitsPerSample * format.nChannels / 8;
    std::vector<uint8_t> header;
    PutTag(header, "RIFF");
    PutU32(header, 63 + nameLength + dataSize);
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
    PutU32(header, nameLength + 10);
    PutU16(header, nameLength);
    header.insert(header.end(), sourceFileName.begin(), sourceFileName.end());
    PutU32(header, sourceTime.dwLowDateTime);
    PutU32(header, sourceTime.dwHighDateTime);
    PutTag(header, "xor ");
    PutU32(header, 1);
    header.push_back(CACHE_SCRAMBLE_BYTE);
    PutTag(header, "data");
    PutU32(header, dataSize);
    std::fwrite(header.data(), 1, header.size(), out);

    // Scrambled in place and back again: the sound's own bytes, no copy.
    auto* bytes = static_cast<uint8_t*>(data);
    for (win32::DWORD i = 0; i < locked; ++i) bytes[i] ^= CACHE_SCRAMBLE_BYTE;
    std::fwrite(bytes, 1, locked, out);
    std::fclose(out);
    for (win32::DWORD i = 0; i < locked; ++i) bytes[i] ^= CACHE_SCRAMBLE_BYTE;
    return buffer->Unlock(data, locked, nullptr, 0) == win32::DS_OK;
}

}  // namespace Orvo
