// MapStream.h - the map file's bytes read like an input stream (peek, get, read, seek),
// bounded by construction: a read at the end yields nothing and a seek stops at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Quillmoor {

class MapStream {
public:
    static constexpr int END = -1;

    explicit MapStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

    bool AtEnd() const { return mPos >= mBytes.size(); }
    size_t Tell() const { return mPos; }
    size_t Size() const { return mBytes.size(); }
    size_t Remaining() const { return mBytes.size() - mPos; }
    int Peek() const { return AtEnd() ? END : mBytes[mPos]; }
    int Get() { return AtEnd() ? END : mBytes[mPos++]; }
    // Copies up to count bytes; the part the file cannot give is zero. Returns the count read.
    size_t Read(uint8_t* out, size_t count) {
        size_t got = count < Remaining() ? count : Remaining();
        if (got > 0) std::memcpy(out, mBytes.data() + mPos, got);
        std::memset(out + got, 0, count - got);
        mPos += got;
        return got;
    }
    // Moves to the position, or to the end when the position lies past it.
    void Seek(uint64_t position) { mPos = position < mBytes.size() ? size_t(position) : mBytes.size(); }

private:
    std::vector<uint8_t> mBytes;
    size_t mPos = 0;
};

}  // namespace Quillmoor
