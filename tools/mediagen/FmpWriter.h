// FmpWriter.h - builds an FMP map file: the FORM/FMAP wrapper and the author, map
// header, block and body chunks that the game's map reader takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace MediaGen {

// One block record: whether the walker may enter a tile of it, and its movement cost.
struct FmpBlock {
    bool mPassable = false;
    int32_t mCost = 0;
};

struct FmpMap {
    std::vector<std::string> mAuthorLines;  // zero-terminated strings of the author chunk
    int16_t mWidth = 0;                     // in tiles
    int16_t mHeight = 0;
    int16_t mTileWidth = 0;                 // in pixels
    int16_t mTileHeight = 0;
    std::vector<FmpBlock> mBlocks;
    std::vector<uint16_t> mCells;           // row by row: cell (x, y) at x + y x width
};

class FmpWriter {
public:
    // The file's bytes; false with a reason when the map is inconsistent (cell count,
    // sizes, a cell naming no block), so no broken file is ever written.
    bool Build(const FmpMap& map, std::string& bytes, std::string& error) const;

    // The cell value that shows block `block`: the reader divides a cell by the tile
    // height and takes block (quotient), so the value is block x tile height.
    static uint16_t CellForBlock(int block, int tileHeight);

    static constexpr size_t HEADER_SIZE = 40;  // payload of the map header chunk
    static constexpr size_t BLOCK_SIZE = 32;   // one block record
    static constexpr size_t PASSABLE_AT = 16;  // offsets of the two fields in a block record
    static constexpr size_t COST_AT = 20;

private:
    static bool Check(const FmpMap& map, std::string& error);
    static std::string AuthorChunk(const FmpMap& map);
    static std::string HeaderChunk(const FmpMap& map);
    static std::string BlockChunk(const FmpMap& map);
    static std::string BodyChunk(const FmpMap& map);
    static std::string Chunk(const char* id, const std::string& payload);
};

}  // namespace MediaGen
