// SoundFileReader.h - reads the fields of a sound file opened through the pak layer, with
// the file's size known up front so no length taken from the file can run past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orvo {

struct PakFileHandle;

class SoundFileReader {
public:
    // Opens the file ("rb"); IsOpen tells whether that worked.
    explicit SoundFileReader(const std::string& fileName);
    ~SoundFileReader();

    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    bool IsOpen() const { return mFile != nullptr; }
    // Closes the file early; the destructor closes it otherwise.
    void Close();

    uint64_t Size() const { return mSize; }
    uint64_t Position() const { return mPosition; }
    uint64_t Remaining() const { return mSize - mPosition; }
    bool AtEnd() const { return mPosition >= mSize; }

    // Each read fails (false) when the file has fewer bytes left than it needs.
    bool ReadBytes(void* out, size_t count);
    bool ReadTag(char (&tag)[4]) { return ReadBytes(tag, 4); }
    bool ReadU8(uint8_t& out) { return ReadBytes(&out, 1); }
    bool ReadU16LE(uint16_t& out);
    bool ReadU32LE(uint32_t& out);
    bool ReadU32BE(uint32_t& out);
    // Up to count bytes; the number read.
    size_t ReadSome(void* out, size_t count);
    // Moves to an offset from the start; an offset past the end fails.
    bool SeekTo(uint64_t offset);

private:
    PakFileHandle* mFile = nullptr;
    uint64_t mSize = 0;
    uint64_t mPosition = 0;
};

}  // namespace Orvo
