// DSoundManagerDecode.cpp - the decoding loaders: Ogg Vorbis through libvorbisidec and
// Sun AU (mu-law and 8-bit linear). Sizes from the files are checked against what the
// file holds and what a buffer may hold before anything is allocated.
#include <algorithm>
#include <vector>

#include "framework/resources/PakInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/OggPak.h"
#include "framework/sound/SoundFileReader.h"

namespace Orvo {

namespace {

constexpr uint32_t AU_ENCODING_MULAW = 1;
constexpr uint32_t AU_ENCODING_LINEAR8 = 2;
// libvorbisidec is asked for at most this much per call.
constexpr int OGG_READ_PIECE = 4096;

// Closes the stream (and through it the file) on every path.
struct OggStream {
    OggVorbis_File file{};
    bool open = false;
    ~OggStream() {
        if (open) ov_clear(&file);
    }
};

}  // namespace

int16_t MuLawToLinear(uint8_t byte) {
    const int complement = 127 - (byte & 127);
    const int segment = complement / 16;
    const int step = complement % 16;
    const int magnitude = ((2 * step + 32) << segment) - 32;
    return int16_t((byte >= 128 ? magnitude : -magnitude) * 4);
}

bool DSoundManager::LoadOggSound(unsigned int id, const std::string& fileName) {
    if (id >= SOUND_ID_COUNT || mDirectSound == nullptr) return false;
    return ReadOggFile(id, fileName) || DiscardSourceSound(id);
}

bool DSoundManager::ReadOggFile(unsigned int id, const std::string& fileName) {
    PakFileHandle* file = PakFOpen(fileName.c_str(), "rb");
    if (file == nullptr) return false;
    OggStream stream;
    if (OggPakOpen(file, &stream.file, nullptr, 0) < 0) {
        PakFClose(file);
        return false;
    }
    stream.open = true;

    const vorbis_info* info = ov_info(&stream.file, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 2) return false;
    const win32::WAVEFORMATEX format = win32::MakePcmFormat(win32::WORD(info->channels), win32::DWORD(info->rate), 16);
    // A length the stream cannot state, or one no buffer can hold, is refused.
    const ogg_int64_t frames = ov_pcm_total(&stream.file, -1);
    if (frames <= 0 || frames > ogg_int64_t(win32::DSBSIZE_MAX / format.nBlockAlign)) return false;
    const win32::DWORD byteCount = win32::DWORD(frames) * format.nBlockAlign;
    if (!CreateSourceBuffer(id, format, byteCount)) return false;

    void* data = nullptr;
    win32::DWORD locked = 0;
    if (mSourceSounds[id]->Lock(0, byteCount, &data, &locked, nullptr, nullptr, 0) != win32::DS_OK) return false;
    auto* out = static_cast<char*>(data);
    win32::DWORD remaining = locked;
    while (remaining > 0) {
        int bitstream = 0;
        const int piece = int(std::min<win32::DWORD>(remaining, OGG_READ_PIECE));
        const long got = ov_read(&stream.file, out, piece, &bitstream);
        if (got <= 0 || got > piece) break;
        out += got;
        remaining -= win32::DWORD(got);
    }
    const bool unlocked = mSourceSounds[id]->Unlock(data, locked, nullptr, 0) == win32::DS_OK;
    return unlocked && remaining == 0 && locked == byteCount;
}

bool DSoundManager::LoadAuSound(unsigned int id, const std::string& fileName) {
    if (id >= SOUND_ID_COUNT || mDirectSound == nullptr) return false;
    return ReadAuFile(id, fileName) || DiscardSourceSound(id);
}

bool DSoundManager::ReadAuFile(unsigned int id, const std::string& fileName) {
    SoundFileReader file(fileName);
    if (!file.IsOpen()) return false;
    char magic[4];
    if (!file.ReadTag(magic) || std::string(magic, 4) != ".snd") return false;
    uint32_t dataOffset = 0, dataSize = 0, encoding = 0, rate = 0, channels = 0;
    if (!file.ReadU32BE(dataOffset) || !file.ReadU32BE(dataSize) || !file.ReadU32BE(encoding) ||
        !file.ReadU32BE(rate) || !file.ReadU32BE(channels)) {
        return false;
    }
    if (!file.SeekTo(dataOffset)) return false;
    if (encoding != AU_ENCODING_MULAW && encoding != AU_ENCODING_LINEAR8) return false;
    if (channels == 0 || channels > 0xFFFF) return false;

    // The stated size is capped by what the file holds ("unknown" is all ones).
    // A partial last frame (a byte a channel) is left unread.
    uint64_t inputBytes = std::min<uint64_t>(dataSize, file.Remaining());
    inputBytes -= inputBytes % channels;
    const bool mulaw = encoding == AU_ENCODING_MULAW;
    const uint64_t pcmBytes = mulaw ? inputBytes * 2 : inputBytes;
    if (pcmBytes > win32::DSBSIZE_MAX) return false;
    const win32::WAVEFORMATEX format = win32::MakePcmFormat(win32::WORD(channels), rate, mulaw ? 16 : 8);
    if (!CreateSourceBuffer(id, format, win32::DWORD(pcmBytes))) return false;

    void* data = nullptr;
    win32::DWORD locked = 0;
    if (mSourceSounds[id]->Lock(0, win32::DWORD(pcmBytes), &data, &locked, nullptr, nullptr, 0) != win32::DS_OK) {
        return false;
    }
    std::vector<uint8_t> input(static_cast<size_t>(inputBytes));
    const size_t read = file.ReadSome(input.data(), input.size());
    file.Close();
    // Only what was read is expanded, and never more than the locked region holds.
    auto* out = static_cast<uint8_t*>(data);
    if (mulaw) {
        const size_t samples = std::min<size_t>(read, locked / 2);
        for (size_t i = 0; i < samples; ++i) {
            const uint16_t sample = uint16_t(MuLawToLinear(input[i]));
            out[2 * i] = uint8_t(sample & 0xFF);
            out[2 * i + 1] = uint8_t(sample >> 8);
        }
    } else {
        std::copy_n(input.data(), std::min<size_t>(read, locked), out);
    }
    const bool unlocked = mSourceSounds[id]->Unlock(data, locked, nullptr, 0) == win32::DS_OK;
    return unlocked && read == inputBytes && locked == pcmBytes;
}

}  // namespace Orvo
