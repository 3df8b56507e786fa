// FmpWriter.cpp - chunk by chunk: ids as four ASCII bytes, chunk lengths big-endian,
// every field inside a payload little-endian.
#include "tools/mediagen/FmpWriter.h"

namespace MediaGen {

namespace {

// Appends the low byte first: 0x1234 becomes 34 12.
void PutU16LE(std::string& out, uint16_t value) {
    out += char(value & 0xFF);
    out += char(value >> 8);
}

// Appends the high byte first: 300 becomes 00 00 01 2C.
void PutU32BE(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

// Overwrites two bytes inside a payload that has already been sized; at + 1 must be in range.
void SetU16LE(std::string& out, size_t at, uint16_t value) {
    out[at] = char(value & 0xFF);
    out[at + 1] = char(value >> 8);
}

// Overwrites four bytes, low byte first, inside a payload that has already been sized.
void SetU32LE(std::string& out, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = char((value >> (8 * i)) & 0xFF);
}

}  // namespace

// For example, block 3 with a tile height of 32 gives cell value 96.
uint16_t FmpWriter::CellForBlock(int block, int tileHeight) { return uint16_t(block * tileHeight); }

// Check runs first, so an inconsistent map produces no bytes and leaves the output untouched; the
// chunks follow in the order ATHR, MPHD, BKDT, BODY.
bool FmpWriter::Build(const FmpMap& map, std::string& bytes, std::string& error) const {
    if (!Check(map, error)) return false;
    const std::string chunks = AuthorChunk(map) + HeaderChunk(map) + BlockChunk(map) + BodyChunk(map);
    // Assigning here replaces anything already in bytes.
    bytes = "FORM";
    // The length counts everything after itself: the "FMAP" id and the chunks.
    PutU32BE(bytes, uint32_t(4 + chunks.size()));
    bytes += "FMAP";
    bytes += chunks;
    return true;
}

bool FmpWriter::Check(const FmpMap& map, std::string& error) {
    // All four sizes must be positive; this also keeps the division by mTileHeight below away from
    // zero.
    if (map.mWidth <= 0 || map.mHeight <= 0 || map.mTileWidth <= 0 || map.mTileHeight <= 0) {
        error = "map and tile sizes must be above 0";
        return false;
    }
    // For example, a 20 x 15 map needs exactly 300 cells.
    if (map.mCells.size() != size_t(map.mWidth) * size_t(map.mHeight)) {
        error = "the cell count is not width x height";
        return false;
    }
    for (uint16_t cell : map.mCells) {
        // With a tile height of 32 and two blocks, the values 0 and 32 pass, 64 has no block, and
        // 16 is not a multiple.
        if (cell % map.mTileHeight != 0 || size_t(cell / map.mTileHeight) >= map.mBlocks.size()) {
            error = "cell " + std::to_string(cell) + " names no block";
            return false;
        }
    }
    // Each line is ended by a zero byte in the author chunk, so a zero byte inside a line would
    // split it in two.
    for (const std::string& line : map.mAuthorLines) {
        if (line.find('\0') != std::string::npos) {
            error = "an author line holds a zero byte";
            return false;
        }
    }
    return true;
}

std::string FmpWriter::AuthorChunk(const FmpMap& map) {
    std::string payload;
    // An empty line list gives an empty ATHR payload.
    for (const std::string& line : map.mAuthorLines) payload += line + '\0';
    return Chunk("ATHR", payload);
}

std::string FmpWriter::HeaderChunk(const FmpMap& map) {
    // The 40-byte payload starts as zeros, and only width, height and the two tile sizes are set,
    // at offsets 4, 6, 12 and 14.
    std::string payload(HEADER_SIZE, '\0');
    SetU16LE(payload, 4, uint16_t(map.mWidth));
    SetU16LE(payload, 6, uint16_t(map.mHeight));
    SetU16LE(payload, 12, uint16_t(map.mTileWidth));
    SetU16LE(payload, 14, uint16_t(map.mTileHeight));
    return Chunk("MPHD", payload);
}

std::string FmpWriter::BlockChunk(const FmpMap& map) {
    std::string payload;
    for (const FmpBlock& block : map.mBlocks) {
        // Each record is 32 zeroed bytes holding 0 or 1 at offset 16 and the cost at offset 20; a
        // negative cost is stored in two's complement.
        std::string record(BLOCK_SIZE, '\0');
        SetU32LE(record, PASSABLE_AT, block.mPassable ? 1u : 0u);
        SetU32LE(record, COST_AT, uint32_t(block.mCost));
        payload += record;
    }
    return Chunk("BKDT", payload);
}

std::string FmpWriter::BodyChunk(const FmpMap& map) {
    std::string payload;
    // Two bytes per cell, in the row order of mCells.
    for (uint16_t cell : map.mCells) PutU16LE(payload, cell);
    return Chunk("BODY", payload);
}

// A four-byte id, then the payload length, which leaves out the id and the length field, then the
// payload; a 6-byte payload gives a 14-byte chunk.
std::string FmpWriter::Chunk(const char* id, const std::string& payload) {
    std::string chunk(id, 4);
    PutU32BE(chunk, uint32_t(payload.size()));
    return chunk + payload;
}

}  // namespace MediaGen
