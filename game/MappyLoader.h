// MappyLoader.h - reads a Mappy FMP map (big-endian chunk lengths, little-endian fields)
// into a level: the header, the block records and the cells of the map body.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/MapLoader.h"
#include "game/MapStream.h"

namespace Quillmoor {

// One 32-byte block record of the BKDT chunk, kept byte for byte.
struct BLKSTR {
    std::array<uint8_t, 32> mBytes{};

    // The little-endian 32-bit value at a byte offset of the record.
    int32_t ValueAt(size_t offset) const {
        return int32_t(uint32_t(mBytes[offset]) | uint32_t(mBytes[offset + 1]) << 8 |
                       uint32_t(mBytes[offset + 2]) << 16 | uint32_t(mBytes[offset + 3]) << 24);
    }
    bool IsPassable() const { return ValueAt(16) != 0; }
    int GetCost() const { return ValueAt(20); }
};

// Final: the base has no virtual destructor, so a loader is always deleted as itself.
class MappyLoader final : public MapLoader {
public:
    static constexpr size_t HEADER_SIZE = 40;
    // The most cells a map may have (1024 x 1024, or any other shape of that area): each
    // is a tile of its own on the heap, so a larger map fails with "Invalid map size".
    static constexpr size_t MAX_MAP_CELLS = size_t(1) << 20;
    // The largest file read, refused by its size before any of it is: the largest map
    // takes 2 MB of cells and at most 2 MB of block records, and the chunks the game
    // skips (layers, tile pictures) leave a usable file far below this. A larger one
    // fails with "Map file too large".
    static constexpr uint64_t MAX_FILE_SIZE = uint64_t(64) << 20;

    MappyLoader();
    ~MappyLoader();

    // Reads the file whose name the level holds; the result is the file header check's,
    // or false when the map cannot be built.
    bool LoadMap(Level* level) override;

    bool ReadFileHeader(Level* level, MapStream& stream);
    // False only when the chunk is refused (a negative length); the load then stops.
    bool ReadChunk(Level* level, MapStream& stream);
    bool ReadAuthorChunk(MapStream& stream, int32_t length);
    bool ReadMapHeaderChunk(MapStream& stream, int32_t length);
    bool ReadBodyChunk(MapStream& stream, int32_t length);
    bool ReadBlockChunk(MapStream& stream, int32_t length);
    // Sizes the level and creates its tiles; false, leaving the level untouched, when the
    // header, the body or a block index cannot give a usable map.
    bool BuildLevel(Level* level);

    // Up to n characters, stopping before a line feed (not consumed) or at the end.
    static std::string ReadString(MapStream& stream, int n);
    // Characters up to a zero byte, which is consumed; stops at the end of the file.
    static std::string ReadZString(MapStream& stream);
    static void ReverseBytes(uint8_t* bytes, int n);

    const std::vector<BLKSTR>& GetBlocks() const { return *mBlocks; }
    const std::vector<uint16_t>& GetBody() const { return *mBody; }

private:
    // A 4-byte big-endian value, as the file stores chunk lengths.
    static int32_t ReadBigEndian32(MapStream& stream);
    // The signed little-endian 16-bit header field at a byte offset.
    int HeaderField(size_t offset) const;
    // The map header read so far names more cells than a map may have.
    bool HeaderTooLarge() const;

    std::unique_ptr<std::vector<BLKSTR>> mBlocks;
    std::unique_ptr<std::vector<uint16_t>> mBody;
    std::array<uint8_t, HEADER_SIZE> mHeader{};
    bool mHasHeader = false;  // an MPHD chunk has been read
};

}  // namespace Quillmoor
