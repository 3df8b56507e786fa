// FmpBytes.h - builds FMP map files byte by byte for the loader's tests: chunks with
// big-endian lengths, the map header, block records and body cells.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace gametest {

inline std::string BigEndian32(int32_t value) {
    uint32_t v = uint32_t(value);
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::string LittleEndian16(int value) { return std::string{char(value & 0xFF), char((value >> 8) & 0xFF)}; }

inline std::string LittleEndian32(int32_t value) {
    uint32_t v = uint32_t(value);
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A chunk whose length field says `length` (the payload's size unless given).
constexpr int64_t PAYLOAD_SIZE = std::numeric_limits<int64_t>::min();
inline std::string Chunk(const std::string& id, const std::string& payload, int64_t length = PAYLOAD_SIZE) {
    return id + BigEndian32(int32_t(length == PAYLOAD_SIZE ? int64_t(payload.size()) : length)) + payload;
}

inline std::string FileHeader(const std::string& form = "FORM", const std::string& fmap = "FMAP") {
    return form + BigEndian32(0) + fmap;
}

// The 40-byte MPHD payload with the fields the game reads; the rest is filler.
inline std::string MapHeader(int width, int height, int tileWidth, int tileHeight) {
    std::string bytes(40, char(0x5A));
    bytes.replace(4, 2, LittleEndian16(width));
    bytes.replace(6, 2, LittleEndian16(height));
    bytes.replace(12, 2, LittleEndian16(tileWidth));
    bytes.replace(14, 2, LittleEndian16(tileHeight));
    return bytes;
}

// A 32-byte block record: passable flag at 16, cost at 20, filler elsewhere.
inline std::string Block(int32_t passable, int32_t cost) {
    std::string bytes(32, char(0x33));
    bytes.replace(16, 4, LittleEndian32(passable));
    bytes.replace(20, 4, LittleEndian32(cost));
    return bytes;
}

// Body cells for block indices: the file stores index x tile height.
inline std::string Cells(const std::vector<int>& blockIndices, int tileHeight) {
    std::string bytes;
    for (int index : blockIndices) bytes += LittleEndian16(index * tileHeight);
    return bytes;
}

}  // namespace gametest
