// SoundFileBytes.h - sound files built byte by byte for the loader tests: RIFF WAVE with
// any chunks, Sun AU headers, and a working-directory switch for the cache's relative paths.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/WorkingFolder.h"

namespace SoundBytes {

inline std::string U16(uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
inline std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
inline std::string U32BE(uint32_t v) {
    return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

inline std::string Chunk(const std::string& id, const std::string& body) { return id + U32(uint32_t(body.size())) + body; }

inline std::string Fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
    const uint32_t align = channels * bits / 8;
    return Chunk("fmt ", U16(tag) + U16(channels) + U32(rate) + U32(align * rate) + U16(align) + U16(bits));
}

inline std::string Riff(const std::string& chunks) { return "RIFF" + U32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks; }

// 16-bit little-endian samples as bytes.
inline std::string Samples(const std::vector<int16_t>& samples) {
    std::string out;
    for (int16_t s : samples) out += U16(uint16_t(s));
    return out;
}

inline std::string Au(uint32_t encoding, uint32_t rate, uint32_t channels, const std::string& data,
                      uint32_t statedSize, uint32_t dataOffset = 24) {
    std::string head = ".snd" + U32BE(dataOffset) + U32BE(statedSize) + U32BE(encoding) + U32BE(rate) + U32BE(channels);
    if (dataOffset > head.size()) head.resize(dataOffset, '\0');
    return head + data;
}

// Runs a test inside a folder, so relative sound names (and their cache) live there.
using WorkingDirectory = testsupport::WorkingFolder;

}  // namespace SoundBytes
