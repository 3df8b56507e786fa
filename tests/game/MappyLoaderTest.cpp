// The FMP reader on crafted files: the chunk rules on well-formed and odd files, and
// hostile files (bad lengths, cut-off data, missing chunks, bad indices) that must fail
// with the loader's error and never read past the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "game/Level.h"
#include "game/MappyLoader.h"
#include "platform/MessageBox.h"
#include "tests/game/FmpBytes.h"
#include "tests/support/TempDir.h"

using namespace Quillmoor;
using namespace gametest;

namespace {

// Three blocks: 0 open ground, 1 wall, 2 costly ground.
std::string ThreeBlocks(int costly = 20) { return Block(1, 0) + Block(0, 0) + Block(7, costly); }

// A 3 x 2 map of 32-pixel tiles; cells run row by row.
std::string HappyMap() {
    return FileHeader() + Chunk("ATHR", std::string("Someone\0Else\0\0", 14)) + Chunk("MPHD", MapHeader(3, 2, 32, 32)) +
           Chunk("BKDT", ThreeBlocks(-5)) + Chunk("BODY", Cells({0, 1, 2, 2, 0, 1}, 32));
}

// Runs the loader on the bytes as a file, the way a level load calls it; a file size
// beyond the bytes makes the rest of the file a hole of zeros (a sparse file).
class FmpLoad {
public:
    explicit FmpLoad(const std::string& bytes, uint64_t fileSize = 0) {
        std::string path = mDir.Write("map.fmp", bytes);
        if (fileSize > bytes.size()) {
            EXPECT_EQ(truncate(path.c_str(), off_t(fileSize)), 0) << fileSize;
        }
        MapLoader nameOnly;  // the base loader reads nothing: the level just takes the name
        mLevel.LoadLevel(path, &nameOnly);
        mResult = mLoader.LoadMap(&mLevel);
    }

    bool mResult = false;
    TempDir mDir{"fmp-test"};
    Level mLevel;
    MappyLoader mLoader;
};

// What a tile came out as: cel, passable, cost.
struct TileWant {
    int x, y, cel;
    bool passable;
    int cost;
};

void ExpectTiles(Level& level, const std::vector<TileWant>& tiles) {
    for (const TileWant& want : tiles) {
        Tile* tile = level.GetTile(want.x, want.y);
        ASSERT_NE(tile, nullptr) << want.x << "," << want.y;
        EXPECT_EQ(tile->GetCel(), want.cel) << want.x << "," << want.y;
        EXPECT_EQ(tile->IsPassable(), want.passable) << want.x << "," << want.y;
        EXPECT_EQ(tile->GetCost(), want.cost) << want.x << "," << want.y;
    }
}

}  // namespace

TEST(MappyLoaderTest, ReadsSizesAndTilesRowByRow) {
    FmpLoad load(HappyMap());
    EXPECT_TRUE(load.mResult);
    EXPECT_EQ(load.mLoader.GetError(), "");
    EXPECT_EQ(load.mLevel.GetWidth(), 3);
    EXPECT_EQ(load.mLevel.GetHeight(), 2);
    EXPECT_EQ(load.mLevel.GetTileWidth(), 32);
    EXPECT_EQ(load.mLevel.GetTileHeight(), 32);
    // Cell 0 gives cel -1 and takes the first block; cell x + y x width is tile (x, y).
    ExpectTiles(load.mLevel, {{0, 0, -1, true, 0},
                              {1, 0, 0, false, 0},
                              {2, 0, 1, true, -5},
                              {0, 1, 1, true, -5},
                              {1, 1, -1, true, 0},
                              {2, 1, 0, false, 0}});
    EXPECT_EQ(load.mLoader.GetBlocks().size(), 3u);
    EXPECT_EQ(load.mLoader.GetBody().size(), 6u);
}

// Odd but well-formed files: what the reader makes of them, table by table.
TEST(MappyLoaderTest, OddFilesFollowTheChunkRules) {
    const std::string header = Chunk("MPHD", MapHeader(3, 1, 32, 32));
    const std::string blocks = Chunk("BKDT", ThreeBlocks());
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        const char* error;
        std::vector<TileWant> tiles;
        size_t bodyCells;
    } cases[] = {
        {"an MPHD longer than 40 bytes: the extra bytes are the next chunk's header",
         FileHeader() + Chunk("MPHD", MapHeader(3, 1, 32, 32) + "JUNK" + BigEndian32(2) + "zz", 50) + blocks +
             Chunk("BODY", Cells({1, 2, 0}, 32)),
         true, "", {{0, 0, 0, false, 0}, {1, 0, 1, true, 20}, {2, 0, -1, true, 0}}, 3},
        {"a second MPHD overwrites the first; BODY and BKDT append",
         FileHeader() + Chunk("MPHD", MapHeader(9, 9, 8, 8)) + Chunk("BKDT", Block(1, 0)) +
             Chunk("BODY", Cells({1}, 32)) + header + Chunk("BKDT", Block(0, 0) + Block(1, 3)) +
             Chunk("BODY", Cells({2, 0}, 32)),
         true, "", {{0, 0, 0, false, 0}, {1, 0, 1, true, 3}, {2, 0, -1, true, 0}}, 3},
        {"an unknown chunk is skipped by its length",
         FileHeader() + Chunk("EDHD", std::string(10, 'e')) + header + blocks + Chunk("BODY", Cells({2, 2, 1}, 32)),
         true, "", {{0, 0, 1, true, 20}, {2, 0, 0, false, 0}}, 3},
        {"an odd BODY length reads one byte past it",
         FileHeader() + header + Chunk("BODY", Cells({1, 1, 2}, 32), 5) + blocks,
         true, "", {{0, 0, 0, false, 0}, {2, 0, 1, true, 20}}, 3},
        {"an id cut by a line feed takes its length from the line feed on; a length past the end stops there",
         FileHeader() + header + blocks + Chunk("BODY", Cells({0, 1, 2}, 32)) + "Z\n" + std::string("\0\0\0xyz", 6),
         true, "", {{0, 0, -1, true, 0}, {2, 0, 1, true, 20}}, 3},
        {"a file not starting with FORM is still built from the chunks after the length",
         std::string("MROF") + BigEndian32(0) + header + blocks + Chunk("BODY", Cells({1, 0, 0}, 32)),
         false, "Invalid map file", {{0, 0, 0, false, 0}}, 3},
        {"a file without FMAP is still built",
         FileHeader("FORM", "PAMF") + header + blocks + Chunk("BODY", Cells({2, 0, 0}, 32)),
         false, "Invalid file structure", {{0, 0, 1, true, 20}}, 3},
        {"negative lengths: ATHR, BODY and BKDT read nothing, MPHD its 40 bytes",
         FileHeader() + Chunk("ATHR", "", -1) + Chunk("BODY", "", -2) + Chunk("BKDT", "", -0x7FFFFFFF) +
             Chunk("MPHD", MapHeader(3, 1, 32, 32), -40) + blocks + Chunk("BODY", Cells({1, 0, 2}, 32)),
         true, "", {{0, 0, 0, false, 0}, {1, 0, -1, true, 0}, {2, 0, 1, true, 20}}, 3},
        {"a BODY the file ends inside of reads the cut cell as 0",
         FileHeader() + header + blocks + Chunk("BODY", Cells({1, 2}, 32) + "\x40", 6),
         true, "", {{0, 0, 0, false, 0}, {1, 0, 1, true, 20}, {2, 0, -1, true, 0}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FmpLoad load(c.bytes);
        EXPECT_EQ(load.mResult, c.ok);
        EXPECT_EQ(load.mLoader.GetError(), c.error);
        EXPECT_EQ(load.mLoader.GetBody().size(), c.bodyCells);
        EXPECT_EQ(load.mLevel.GetWidth(), 3);
        ExpectTiles(load.mLevel, c.tiles);
    }
}

TEST(MappyLoaderTest, CutOffBlockRecordKeepsZerosForTheMissingPart) {
    // The last record stops after its passable flag: its cost reads as 0.
    std::string cut = Block(1, 99).substr(0, 20);
    FmpLoad load(FileHeader() + Chunk("MPHD", MapHeader(1, 1, 32, 32)) + Chunk("BODY", Cells({1}, 32)) +
                 Chunk("BKDT", Block(0, 0) + cut, 64));
    EXPECT_TRUE(load.mResult);
    ExpectTiles(load.mLevel, {{0, 0, 0, true, 0}});
}

// Hostile files: each fails with the loader's error, leaves the level without a map and
// comes back at once.
TEST(MappyLoaderTest, HostileFilesFailWithAnError) {
    const std::string header = Chunk("MPHD", MapHeader(2, 2, 32, 32));
    const std::string blocks = Chunk("BKDT", ThreeBlocks());
    const std::string body = Chunk("BODY", Cells({0, 1, 2, 0}, 32));
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
        bool hasMap;
    } cases[] = {
        {"a negative length on an unknown chunk", FileHeader() + header + blocks + body + Chunk("XXXX", "", -16),
         "Invalid chunk length", true},
        {"a huge unknown chunk before the map", FileHeader() + Chunk("XXXX", "abc", 0x7FFFFFFF) + header + blocks + body,
         "Map header missing", false},
        {"a huge BODY length", FileHeader() + header + blocks + Chunk("BODY", Cells({0, 1, 2}, 32), 0x7FFFFFFF),
         "Map body too short", false},
        {"a huge BKDT length", FileHeader() + header + body + Chunk("BKDT", Block(1, 0), 0x7FFFFFFF),
         "Invalid block index", false},
        {"a huge author chunk with an unterminated string",
         FileHeader() + header + blocks + body + Chunk("ATHR", "no end", 0x7FFFFFFF), "", true},
        {"no MPHD", FileHeader() + blocks + body, "Map header missing", false},
        {"a header cut short", FileHeader() + Chunk("MPHD", MapHeader(2, 2, 32, 32).substr(0, 10)),
         "Invalid map size", false},
        {"width 0", FileHeader() + Chunk("MPHD", MapHeader(0, 2, 32, 32)) + blocks + body, "Invalid map size", false},
        {"negative height", FileHeader() + Chunk("MPHD", MapHeader(2, -2, 32, 32)) + blocks + body, "Invalid map size",
         false},
        {"tile width 0", FileHeader() + Chunk("MPHD", MapHeader(2, 2, 0, 32)) + blocks + body, "Invalid map size",
         false},
        {"negative tile height", FileHeader() + Chunk("MPHD", MapHeader(2, 2, 32, -32)) + blocks + body,
         "Invalid map size", false},
        {"a short BODY", FileHeader() + header + blocks + Chunk("BODY", Cells({0, 1, 2}, 32)), "Map body too short",
         false},
        {"a block index past the records", FileHeader() + header + blocks + Chunk("BODY", Cells({0, 1, 3, 0}, 32)),
         "Invalid block index", false},
        {"no blocks at all", FileHeader() + header + body, "Invalid block index", false},
        {"an empty file", "", "Invalid map file", false},
        {"a file cut inside a chunk header", FileHeader() + header + blocks + "BO", "Map body too short", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FmpLoad load(c.bytes);
        EXPECT_EQ(load.mResult, c.error[0] == '\0');
        EXPECT_EQ(load.mLoader.GetError(), c.error);
        EXPECT_EQ(load.mLevel.HasMap(), c.hasMap);
    }
}

// Every prefix of a good file loads or fails cleanly; a failure leaves no map behind.
TEST(MappyLoaderTest, EveryTruncationLoadsOrFailsCleanly) {
    const std::string whole = HappyMap();
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        FmpLoad load(whole.substr(0, length));
        if (load.mResult) {
            EXPECT_TRUE(load.mLevel.HasMap());
        } else {
            EXPECT_NE(load.mLoader.GetError(), "");
        }
    }
}

TEST(MappyLoaderTest, MissingFileLeavesTheLevelAlone) {
    Level level;
    MappyLoader loader;
    std::vector<platform::MessageBoxRequest> boxes;
    platform::MessageBoxHandler previous = platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& box) {
        boxes.push_back(box);
        return win32::IDOK;
    });
    level.LoadLevel("no/such/map.FMP", &loader);
    platform::SetMessageBoxHandler(previous);
    EXPECT_EQ(loader.GetError(), "Map failed to load");
    EXPECT_EQ(level.GetName(), "no/such/map.FMP");
    EXPECT_EQ(level.GetWidth(), 0);
    EXPECT_FALSE(level.HasMap());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Map failed to load: no/such/map.FMP");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].type, win32::MB_OK);
}

TEST(MappyLoaderTest, StringHelpersStopWhereTheFileSays) {
    MapStream stream(std::vector<uint8_t>{'A', 'B', 10, 'C', 0, 'D'});
    EXPECT_EQ(MappyLoader::ReadString(stream, 4), "AB");
    EXPECT_EQ(stream.Peek(), 10) << "the line feed is not consumed";
    stream.Get();
    EXPECT_EQ(MappyLoader::ReadZString(stream), "C");
    EXPECT_EQ(MappyLoader::ReadZString(stream), "D") << "the end of the file ends the string";
    EXPECT_TRUE(stream.AtEnd());
    uint8_t bytes[4] = {1, 2, 3, 4};
    MappyLoader::ReverseBytes(bytes, 4);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[3], 1);
}

// The game's own level, as the media generator wrote it: a map large enough to scroll,
// the walker's start tile open, and no cost that would stop the walker.
TEST(MappyLoaderTest, ReadsTheGamesLevel) {
    Level level;
    MappyLoader loader;
    level.LoadLevel(std::string(ORVO_MEDIA_DIR) + "/levels/TestLevel1.FMP", &loader);
    ASSERT_EQ(loader.GetError(), "");
    ASSERT_TRUE(level.HasMap());
    EXPECT_EQ(level.GetTileWidth(), 32);
    EXPECT_EQ(level.GetTileHeight(), 32);
    EXPECT_GT(level.GetWidth() * 32, 800);
    EXPECT_GT(level.GetHeight() * 32, 600);
    EXPECT_TRUE(level.GetTile(2, 2)->IsPassable());
    int walls = 0;
    for (int x = 0; x < level.GetWidth(); ++x) {
        for (int y = 0; y < level.GetHeight(); ++y) {
            EXPECT_LT(level.GetTile(x, y)->GetCost(), 30);
            walls += level.GetTile(x, y)->IsPassable() ? 0 : 1;
        }
    }
    EXPECT_GT(walls, 0);
}

// Every cell is a tile on the heap: a map of more than MAX_MAP_CELLS cells, whatever its
// shape, fails with the size error before the loader reads its body or allocates a grid.
TEST(MappyLoaderTest, MapsAreBoundedByTheirCellCount) {
    ASSERT_EQ(MappyLoader::MAX_MAP_CELLS, size_t(1) << 20);
    struct Case {
        int width, height;
        bool loads;
    } cases[] = {{1024, 1024, true}, {1024, 1025, false}, {32767, 32, true}, {32767, 33, false}, {32767, 512, false},
                 {32767, 32767, false}};
    for (const Case& c : cases) {
        // A refused map stops at its BODY chunk: not one of its cells is read.
        const size_t cells = c.loads ? size_t(c.width) * size_t(c.height) : MappyLoader::MAX_MAP_CELLS + 1;
        FmpLoad load(FileHeader() + Chunk("MPHD", MapHeader(c.width, c.height, 32, 32)) +
                     Chunk("BKDT", Block(1, 0)) + Chunk("BODY", std::string(cells * 2, '\0')));
        EXPECT_EQ(load.mResult, c.loads) << c.width << "x" << c.height;
        EXPECT_EQ(load.mLoader.GetError(), c.loads ? "" : "Invalid map size") << c.width << "x" << c.height;
        EXPECT_EQ(load.mLevel.GetTiles() != nullptr, c.loads) << c.width << "x" << c.height;
        EXPECT_EQ(load.mLoader.GetBody().size(), c.loads ? cells : 0u) << c.width << "x" << c.height;
    }
    // A header that comes after the body can only refuse the map once the body is read.
    FmpLoad late(FileHeader() + Chunk("BKDT", Block(1, 0)) + Chunk("BODY", Cells({0, 0, 0}, 32)) +
                 Chunk("MPHD", MapHeader(1024, 1025, 32, 32)));
    EXPECT_FALSE(late.mResult);
    EXPECT_EQ(late.mLoader.GetError(), "Invalid map size");
    EXPECT_EQ(late.mLoader.GetBody().size(), 3u);
    EXPECT_FALSE(late.mLevel.HasMap());
}

// A file is refused by its size before any of it is read: one of exactly MAX_FILE_SIZE
// bytes loads, one byte more fails, and so does a sparse file far larger than memory.
TEST(MappyLoaderTest, FilesAreBoundedByTheirSize) {
    const uint64_t limit = MappyLoader::MAX_FILE_SIZE;
    ASSERT_EQ(limit, uint64_t(64) << 20);
    const std::string map = HappyMap();
    struct Case {
        uint64_t size;
        const char* error;
    } cases[] = {{limit, ""}, {limit + 1, "Map file too large"}, {uint64_t(64) << 30, "Map file too large"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The good map, then a chunk the loader skips that runs over the hole to the end.
        const int64_t skip = std::min<int64_t>(int64_t(c.size - map.size() - 8), INT32_MAX);
        FmpLoad load(map + Chunk("EDHD", "", skip), c.size);
        EXPECT_EQ(load.mResult, c.error[0] == '\0');
        EXPECT_EQ(load.mLoader.GetError(), c.error);
        EXPECT_EQ(load.mLevel.HasMap(), c.error[0] == '\0');
        EXPECT_EQ(load.mLoader.GetBody().size(), c.error[0] == '\0' ? 6u : 0u);
    }
}
