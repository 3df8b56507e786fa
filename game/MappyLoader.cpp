// MappyLoader.cpp - the FMP chunk loop, the readers of the chunks the game needs and the
// building of the level's tile grid from them.
#include "game/MappyLoader.h"

#include <algorithm>

#include "framework/core/Common.h"
#include "game/Level.h"

namespace Quillmoor {

namespace {

// How many records of recordSize bytes a chunk of `length` bytes holds (a last, partial
// record counts), but no more than the rest of the file starts.
size_t RecordsToRead(const MapStream& stream, int32_t length, size_t recordSize) {
    if (length <= 0) return 0;
    const uint64_t wanted = (uint64_t(length) + recordSize - 1) / recordSize;
    const uint64_t available = (uint64_t(stream.Remaining()) + recordSize - 1) / recordSize;
    return size_t(std::min(wanted, available));
}

}  // namespace

MappyLoader::MappyLoader()
    : mBlocks(std::make_unique<std::vector<BLKSTR>>()), mBody(std::make_unique<std::vector<uint16_t>>()) {}

MappyLoader::~MappyLoader() = default;

bool MappyLoader::LoadMap(Level* level) {
    mError.clear();
    std::vector<uint8_t> bytes;
    switch (Orvo::ReadWholeFile(level->GetName(), MAX_FILE_SIZE, bytes)) {
    case Orvo::WholeFileRead::Read:
    case Orvo::WholeFileRead::CutShort: break;  // a file cut short while it was read gives what it had
    case Orvo::WholeFileRead::TooLarge: return Fail("Map file too large");
    default: return Fail("Map failed to load");
    }
    MapStream stream(std::move(bytes));
    bool result = ReadFileHeader(level, stream);
    // The chunks are read even after a bad file header.
    while (stream.Peek() != MapStream::END) {
        if (!ReadChunk(level, stream)) {
            result = false;
            break;
        }
    }
    if (!BuildLevel(level)) result = false;
    return result;
}

bool MappyLoader::ReadFileHeader(Level*, MapStream& stream) {
    std::string id = ReadString(stream, 4);
    ReadBigEndian32(stream);  // the length of the rest, not needed
    if (id != "FORM") return Fail("Invalid map file");
    id = ReadString(stream, 4);
    if (id != "FMAP") return Fail("Invalid file structure");
    return true;
}

bool MappyLoader::ReadChunk(Level*, MapStream& stream) {
    std::string id = ReadString(stream, 4);
    int32_t length = ReadBigEndian32(stream);
    // The known chunks read nothing for a negative length (MPHD its 40 bytes) and go on.
    if (id == "ATHR") return ReadAuthorChunk(stream, length);
    if (id == "MPHD") return ReadMapHeaderChunk(stream, length);
    if (id == "BODY") return ReadBodyChunk(stream, length);
    if (id == "BKDT") return ReadBlockChunk(stream, length);
    // A negative length would move an unknown chunk's skip backwards, over and over.
    if (length < 0) return Fail("Invalid chunk length");
    stream.Seek(uint64_t(stream.Tell()) + uint64_t(length));
    return true;
}

bool MappyLoader::ReadAuthorChunk(MapStream& stream, int32_t length) {
    std::vector<std::string> authors;
    int64_t remaining = length;
    while (remaining > 0 && !stream.AtEnd()) {
        if (stream.Peek() != 0) {
            authors.push_back(ReadZString(stream));
            remaining -= int64_t(authors.back().size()) + 1;
        } else {
            stream.Get();
            remaining -= 1;
        }
    }
    return true;
}

// Always 40 bytes, whatever the chunk says; the next chunk is expected right after them.
bool MappyLoader::ReadMapHeaderChunk(MapStream& stream, int32_t) {
    stream.Read(mHeader.data(), mHeader.size());
    mHasHeader = true;
    return true;
}

// A map header that names too many cells stops the load here, before its body is read.
bool MappyLoader::ReadBodyChunk(MapStream& stream, int32_t length) {
    if (HeaderTooLarge()) return Fail("Invalid map size");
    const size_t count = RecordsToRead(stream, length, 2);
    const size_t first = mBody->size();
    mBody->resize(first + count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t cell[2];
        // A cell that the file ends inside of reads as 0.
        const bool whole = stream.Read(cell, 2) == 2;
        (*mBody)[first + i] = whole ? uint16_t(cell[0] | cell[1] << 8) : uint16_t(0);
    }
    return true;
}

bool MappyLoader::ReadBlockChunk(MapStream& stream, int32_t length) {
    const size_t count = RecordsToRead(stream, length, sizeof(BLKSTR::mBytes));
    const size_t first = mBlocks->size();
    mBlocks->resize(first + count);
    for (size_t i = 0; i < count; ++i) {
        BLKSTR& block = (*mBlocks)[first + i];
        stream.Read(block.mBytes.data(), block.mBytes.size());  // a cut-off record keeps zeros
    }
    return true;
}

bool MappyLoader::BuildLevel(Level* level) {
    if (!mHasHeader) return Fail("Map header missing");
    const int width = HeaderField(4);
    const int height = HeaderField(6);
    const int tileWidth = HeaderField(12);
    const int tileHeight = HeaderField(14);
    if (width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0) return Fail("Invalid map size");
    if (HeaderTooLarge()) return Fail("Invalid map size");
    if (mBody->size() < size_t(width) * size_t(height)) return Fail("Map body too short");
    // Every cell must name a block record before the level is touched.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        if (size_t((*mBody)[i] / tileHeight) >= mBlocks->size()) return Fail("Invalid block index");
    }

    // A level keeps a grid it has; one loaded before must be large enough for this map.
    const TileGrid* existing = level->GetTiles();
    if (existing != nullptr && (existing->size() < size_t(width) || (*existing)[0].size() < size_t(height))) {
        return Fail("Invalid map size");
    }

    level->SetWidth(width);
    level->SetHeight(height);
    level->SetTileWidth(tileWidth);
    level->SetTileHeight(tileHeight);
    level->AllocateGrid();
    TileGrid& grid = *level->GetTiles();
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            auto tile = std::make_unique<Tile>();
            const int cell = (*mBody)[size_t(x) + size_t(y) * size_t(width)];
            const int cel = cell / tileHeight - 1;
            const BLKSTR& block = (*mBlocks)[size_t(cel + 1)];
            tile->SetCel(cel);
            tile->SetPassable(block.IsPassable());
            tile->SetCost(block.GetCost());
            grid[size_t(x)][size_t(y)] = std::move(tile);
        }
    }
    return true;
}

std::string MappyLoader::ReadString(MapStream& stream, int n) {
    std::string text;
    while (int(text.size()) < n) {
        int next = stream.Peek();
        if (next == MapStream::END || next == 10) break;
        text.push_back(char(stream.Get()));
    }
    return text;
}

std::string MappyLoader::ReadZString(MapStream& stream) {
    std::string text;
    for (int next = stream.Get(); next != MapStream::END && next != 0; next = stream.Get()) text.push_back(char(next));
    return text;
}

void MappyLoader::ReverseBytes(uint8_t* bytes, int n) {
    for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(bytes[i], bytes[j]);
}

int32_t MappyLoader::ReadBigEndian32(MapStream& stream) {
    uint8_t bytes[4];
    stream.Read(bytes, 4);
    ReverseBytes(bytes, 4);  // now little-endian: host order on the machines we build for
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

int MappyLoader::HeaderField(size_t offset) const {
    return int16_t(uint16_t(mHeader[offset] | mHeader[offset + 1] << 8));
}

bool MappyLoader::HeaderTooLarge() const {
    const int width = HeaderField(4);
    const int height = HeaderField(6);
    return mHasHeader && width > 0 && height > 0 && size_t(width) * size_t(height) > MAX_MAP_CELLS;
}

}  // namespace Quillmoor
