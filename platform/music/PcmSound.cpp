// PcmSound.cpp - whole-file decoding for the music libraries: PCM WAV read field by field,
// Ogg Vorbis through libvorbisidec's memory callbacks, MP3 through libmpg123's feed mode.
#include "platform/music/PcmSound.h"

#include <mpg123.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/Files.h"

namespace win32 {
namespace {

// Read cursor over a byte range for the Vorbis callbacks; position starts at 0 and the callbacks
// keep it at most size.
struct ByteSpan {
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

// Little-endian decoding, as RIFF and WAV fields use, built byte by byte so it holds on any host
// byte order and alignment.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Accepts mono or stereo at 1000 to 200000 frames per second. Each decoder checks this before it
// trusts a header's format.
bool PlausibleFormat(uint32_t channels, uint32_t rate) {
    return (channels == 1 || channels == 2) && rate >= 1000 && rate <= 200000;
}

// Little-endian 16-bit samples appended in one step.
void AppendSamples(PcmSound& sound, const uint8_t* bytes, size_t count) {
    // Count is in bytes, so an odd last byte is dropped: 4097 bytes append 2048 samples after the
    // ones already there.
    const size_t first = sound.samples.size();
    sound.samples.resize(first + count / 2);
    for (size_t i = 0; i < count / 2; ++i) sound.samples[first + i] = int16_t(U16(bytes + 2 * i));
}

// Walks the RIFF chunks from offset 12 and returns at the first data chunk. If no fmt chunk comes
// before it, the format is 1 channel, 22050 Hz, 16 bits. A fmt chunk whose format tag is not 1
// (integer PCM) is refused.
std::shared_ptr<PcmSound> DecodeWav(const uint8_t* data, size_t size) {
    if (size < 12 || std::memcmp(data + 8, "WAVE", 4) != 0) return nullptr;
    uint32_t channels = 1, rate = 22050, bits = 16;
    size_t at = 12;
    // Each pass needs a full 8-byte chunk header. The check on next keeps at within size, so the
    // subtraction cannot wrap.
    while (size - at >= 8) {
        const uint32_t chunkSize = U32(data + at + 4);
        const size_t body = at + 8;
        const size_t left = size - body;
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            if (chunkSize < 16 || left < 16 || U16(data + body) != 1) return nullptr;
            channels = U16(data + body + 2);
            rate = U32(data + body + 4);
            bits = U16(data + body + 14);
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            if (!PlausibleFormat(channels, rate) || (bits != 8 && bits != 16)) return nullptr;
            // A data chunk that claims more bytes than the file holds is clamped to what is there
            // rather than refused.
            const size_t bytes = std::min<size_t>(chunkSize, left);
            // For example, 1001 bytes of 16-bit stereo give 1001 / 2 / 2 = 250 frames, so 500
            // samples are read.
            const size_t frames = bytes / (bits / 8) / channels;  // a partial last frame is dropped
            if (frames > MAX_DECODED_FRAMES) return nullptr;
            auto sound = std::make_shared<PcmSound>();
            sound->channels = channels;
            sound->rate = rate;
            sound->samples.resize(frames * channels);
            for (size_t i = 0; i < sound->samples.size(); ++i) {
                // 8-bit WAV samples are unsigned and centred on 128, so they are shifted to signed
                // and scaled by 256: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
                sound->samples[i] = bits == 8 ? int16_t((int(data[body + i]) - 128) * 256) : int16_t(U16(data + body + 2 * i));
            }
            return sound;
        }
        // No filler byte after an odd-sized chunk, as in the framework's own cache files.
        const size_t next = body + size_t(chunkSize);
        if (next > size) return nullptr;
        at = next;
    }
    return nullptr;
}

// Behaves like fread: only whole items are copied, and the return value counts items, not bytes. A
// size of 0 returns early to avoid dividing by zero.
size_t OggRead(void* out, size_t size, size_t count, void* source) {
    auto* span = static_cast<ByteSpan*>(source);
    if (size == 0) return 0;
    const size_t items = std::min(count, (span->size - span->position) / size);
    std::memcpy(out, span->data + span->position, items * size);
    span->position += items * size;
    return items;
}

// SEEK_END measures from the span's size. A target before the start or past the end is refused
// with -1 and the position stays as it was.
int OggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* span = static_cast<ByteSpan*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(span->position) : int64_t(span->size);
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t(span->size)) return -1;
    span->position = size_t(target);
    return 0;
}

long OggTell(void* source) { return long(static_cast<ByteSpan*>(source)->position); }

std::shared_ptr<PcmSound> DecodeOgg(const uint8_t* data, size_t size) {
    ByteSpan span{data, size};
    OggVorbis_File file;
    // No close callback is given: the span lives on the stack and owns nothing, so ov_clear has
    // nothing to release.
    ov_callbacks callbacks{&OggRead, &OggSeek, nullptr, &OggTell};
    if (ov_open_callbacks(&span, &file, nullptr, 0, callbacks) < 0) return nullptr;
    auto sound = std::make_shared<PcmSound>();
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || !PlausibleFormat(uint32_t(info->channels), uint32_t(info->rate))) {
        ov_clear(&file);
        return nullptr;
    }
    sound->channels = uint32_t(info->channels);
    sound->rate = uint32_t(info->rate);
    // The length the last page gives, before anything is decoded.
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    if (total > ogg_int64_t(MAX_DECODED_FRAMES)) {
        ov_clear(&file);
        return nullptr;
    }
    // ov_pcm_total is in frames, so the reservation multiplies by the channel count. When the
    // total is unknown (0 or negative), nothing is reserved.
    if (total > 0) sound->samples.reserve(size_t(total) * sound->channels);
    bool tooLong = false;
    char buffer[4096];
    for (;;) {
        int bitstream = 0;
        const long got = ov_read(&file, buffer, sizeof(buffer), &bitstream);
        // OV_HOLE marks a gap in the data. Decoding goes on past it, while 0 (end) or any other
        // error ends the loop with what was decoded so far.
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        // A chained stream may change its format: only the first one's is decoded.
        const vorbis_info* now = ov_info(&file, -1);
        // Only the channel count is compared. A later link with a different channel count ends
        // decoding, because its samples would break the interleaving.
        if (now == nullptr || uint32_t(now->channels) != sound->channels) break;
        AppendSamples(*sound, reinterpret_cast<const uint8_t*>(buffer), size_t(got));
        // The cap is checked after every buffer, so a stream whose stated length was low still
        // stops within one buffer of the limit.
        tooLong = sound->FrameCount() > MAX_DECODED_FRAMES;
        if (tooLong) break;
    }
    ov_clear(&file);
    // Trims any partial last frame, so the sample count is always a multiple of the channel count.
    sound->samples.resize(sound->FrameCount() * sound->channels);
    return sound->samples.empty() || tooLong ? nullptr : sound;
}

std::shared_ptr<PcmSound> DecodeMp3(const uint8_t* data, size_t size) {
    // mpg123_init runs once per process. call_once also makes a first call from two threads at
    // once wait rather than initialise twice.
    static std::once_flag started;
    std::call_once(started, [] { mpg123_init(); });
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr) return nullptr;
    // MPG123_QUIET keeps the library from printing messages of its own.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    auto sound = std::make_shared<PcmSound>();
    bool formatKnown = false;
    bool tooLong = false;
    // With the whole file fed and its size known, the decoder can tell the length up front.
    if (mpg123_open_feed(handle) == MPG123_OK && mpg123_set_filesize(handle, off_t(size)) == MPG123_OK &&
        mpg123_feed(handle, data, size) == MPG123_OK) {
        unsigned char buffer[8192];
        for (;;) {
            size_t done = 0;
            const int result = mpg123_read(handle, buffer, sizeof(buffer), &done);
            // The format arrives before any samples. A second format change stops decoding, so
            // every sample shares one layout. Only signed 16-bit output is taken, because
            // AppendSamples reads that layout.
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle, &rate, &channels, &encoding);
                if (formatKnown || encoding != MPG123_ENC_SIGNED_16 || !PlausibleFormat(uint32_t(channels), uint32_t(rate))) {
                    break;
                }
                sound->channels = uint32_t(channels);
                sound->rate = uint32_t(rate);
                formatKnown = true;
                const off_t length = mpg123_length(handle);
                // mpg123_length counts frames per channel, so it is compared with the frame cap
                // directly. A negative value (length unknown) leaves the check to the decoding
                // loop.
                tooLong = length > off_t(MAX_DECODED_FRAMES);
                if (tooLong) break;
                if (length > 0) sound->samples.reserve(size_t(length) * sound->channels);
                continue;
            }
            // Bytes that come before the format is known are dropped. Any result other than
            // MPG123_OK, such as running out of the fed data, ends the loop after its last bytes
            // are kept.
            if (formatKnown) AppendSamples(*sound, buffer, done);
            tooLong = sound->FrameCount() > MAX_DECODED_FRAMES;
            if (result != MPG123_OK || tooLong) break;
        }
    }
    mpg123_delete(handle);
    sound->samples.resize(sound->FrameCount() * sound->channels);
    // Null when no format was seen, when the cap was passed, or when nothing was decoded.
    return formatKnown && !tooLong && !sound->samples.empty() ? sound : nullptr;
}

}  // namespace

// The choice is made by the first four bytes: RIFF goes to the WAV reader and OggS to Vorbis.
// Anything else is tried as MP3 and is refused there if no format appears.
std::shared_ptr<PcmSound> DecodeSoundBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 4) return nullptr;
    if (std::memcmp(data, "RIFF", 4) == 0) return DecodeWav(data, size);
    if (std::memcmp(data, "OggS", 4) == 0) return DecodeOgg(data, size);
    return DecodeMp3(data, size);
}

std::shared_ptr<PcmSound> DecodeSoundFile(const std::string& windowsPath) {
    FILE* file = OpenFile(windowsPath.c_str(), "rb");
    if (file == nullptr) return nullptr;
    // Far more than any sound within the cap could take: a device or a runaway file.
    constexpr size_t MAX_FILE_BYTES = MAX_DECODED_FRAMES * 8;
    std::vector<uint8_t> bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        // The reservation is capped one byte past the limit, so a large reported length cannot
        // reserve more than the read loop would ever keep.
        if (length > 0) bytes.reserve(std::min(size_t(length), MAX_FILE_BYTES + 1));
        std::rewind(file);
    }
    uint8_t buffer[65536];
    size_t got = 0;
    // The loop stops as soon as the buffer passes the limit. One chunk beyond it is enough to
    // prove the file is too large, without reading the rest.
    while (bytes.size() <= MAX_FILE_BYTES && (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    if (bytes.size() > MAX_FILE_BYTES) return nullptr;
    return DecodeSoundBytes(bytes.data(), bytes.size());
}

}  // namespace win32
