// SoundFileReader.cpp - bounded reads over the pak layer's file functions.
#include "framework/sound/SoundFileReader.h"

#include <algorithm>
#include <climits>

#include "framework/resources/PakInterface.h"

namespace Orvo {

// The size comes from seeking to the end and reading the position; the file is then rewound, and
// any failure closes it, leaving IsOpen false and Size 0.
SoundFileReader::SoundFileReader(const std::string& fileName) {
    mFile = PakFOpen(fileName.c_str(), "rb");
    if (mFile == nullptr) return;
    long size = -1;
    if (PakFSeek(mFile, 0, SEEK_END) == 0) size = PakFTell(mFile);
    // A failed end seek leaves size at -1, so this test covers that failure as well as a failed
    // tell.
    if (size < 0 || PakFSeek(mFile, 0, SEEK_SET) != 0) {
        Close();
        return;
    }
    mSize = uint64_t(size);
}

SoundFileReader::~SoundFileReader() { Close(); }

void SoundFileReader::Close() {
    if (mFile != nullptr) PakFClose(mFile);
    mFile = nullptr;
}

size_t SoundFileReader::ReadSome(void* out, size_t count) {
    if (mFile == nullptr) return 0;
    auto* bytes = static_cast<uint8_t*>(out);
    size_t done = 0;
    // Reads stop at the known end: with Size 100, Position 96 and count 10, only 4 bytes are read.
    count = size_t(std::min<uint64_t>(count, Remaining()));
    while (done < count) {
        // PakFRead counts in int: read in pieces that fit.
        const int piece = int(std::min<size_t>(count - done, size_t(INT_MAX)));
        const int got = PakFRead(bytes + done, 1, piece, mFile);
        if (got <= 0) break;
        done += size_t(got);
    }
    // The position advances by the bytes actually read, so after a short read it still matches the
    // file.
    mPosition += done;
    return done;
}

bool SoundFileReader::ReadBytes(void* out, size_t count) {
    // Checked first, so a request the file cannot fill reads nothing and leaves the position
    // unchanged.
    if (count > Remaining()) return false;
    return ReadSome(out, count) == count;
}

bool SoundFileReader::ReadU16LE(uint16_t& out) {
    uint8_t b[2];
    if (!ReadBytes(b, 2)) return false;
    // Little-endian: bytes 0x34, 0x12 give 0x1234.
    out = uint16_t(b[0] | (b[1] << 8));
    return true;
}

bool SoundFileReader::ReadU32LE(uint32_t& out) {
    uint8_t b[4];
    if (!ReadBytes(b, 4)) return false;
    out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool SoundFileReader::ReadU32BE(uint32_t& out) {
    uint8_t b[4];
    if (!ReadBytes(b, 4)) return false;
    out = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    return true;
}

bool SoundFileReader::SeekTo(uint64_t offset) {
    // An offset equal to the size is allowed and leaves the reader at its end.
    if (mFile == nullptr || offset > mSize) return false;
    if (PakFSeek(mFile, long(offset), SEEK_SET) != 0) return false;
    mPosition = offset;
    return true;
}

}  // namespace Orvo
