// TestLevel.cpp - the first test level drawn as text, one character per tile, and the
// ground kinds the characters stand for.
#include "tools/mediagen/TestLevel.h"

#include <cstring>
#include <deque>

#include "tools/mediagen/FmpWriter.h"
#include "tools/mediagen/TilesetLayout.h"

namespace MediaGen {

namespace {

// 60 x 45 tiles: in the west a meadow with rocks and two mud patches, where the walker
// starts; a river of shallow water running north to south with one bridge; a walled keep
// of flagstone halls in the north east; a boulder field with a mud patch and a broken
// wall in the middle; a marsh of mud around a pond in the south west; a winding
// corridor in the south east.
// '.' grass, '#' wall, ',' mud, '~' shallow water, '=' flagstones.
constexpr const char* LAYOUT[] = {
    "############################################################",
    "#.....................~~~..................................#",
    "#.............,,,.....~~~.....###########################..#",
    "#............,,,,,.....~~~~...#===========#=============#..#",
    "#......##.....,,,......~~~....#===========#=============#..#",
    "#......##...............~~~...#================##==##===#..#",
    "#.......................~~~...============#====##==##===#..#",
    "#............###.........~~~..#===========#=============#..#",
    "#........................~~~..#===========#=============#..#",
    "#........................~~~..######=######=============#..#",
    "#....#...................~~~~.#===========#######=#######..#",
    "#....#...................~~~..#===========#=============#..#",
    "#....#...................~~~..#====###====#=============#..#",
    "#.........####..........~~~...=====###==================#..#",
    "#.......................~~~...#===========#=============#..#",
    "#..............##......~~~....#===========#=============#..#",
    "#..............##......~~~....######################=####..#",
    "#.....................~~~~.................................#",
    "#..###................~~~..................................#",
    "#....................~~~..........#...........##...........#",
    "#..................=========..##..#...........##......##...#",
    "#........#.........=========..##..#......###..........##...#",
    "#........#.........~~~..............,,,,,.........#........#",
    "#........#........~~~..............,,,,,,,........#........#",
    "#.............##..~~~~............,,,,,,,,,.......#........#",
    "#.................~~~..............,,,,,,,.................#",
    "#.......,,,,,....~~~................,,,,,....##............#",
    "#.......,,,,,....~~~...........###.........................#",
    "#.......,,,,,....~~~.......................................#",
    "#................~~~.................##....................#",
    "#................~~~.................##....................#",
    "#........,,,,,,,.~~~~...................####################",
    "#......,,,,,,,,,,,~~~...................#==#=======#=======#",
    "#.....,,,,,,,,,,,,~~~...................#==#===#===#===#===#",
    "#....,,,,~~~~~~~,,,~~~..................#==#===#===#===#===#",
    "#....,,,~~~~~~~~~,,~~~....###.####.####.#==#===#===#===#===#",
    "#....,,,~~~~~~~~~,,.~~~.................===#===#===#===#===#",
    "#....,,,~~~~~~~~~,,..~~~................===#===#===#===#===#",
    "#....,,,,~~~~~~~,,,..~~~~...............#==#===#===#===#===#",
    "#.....,,,,,,,,,,,,,...~~~...............#==#===#===#===#===#",
    "#......,,,,,,,,,,,....~~~...............#==#===#===#===#===#",
    "#........,,,,,,,.......~~~..............#==#===#===#===#===#",
    "#.......................~~~.............#======#=======#===#",
    "#.......................~~~.............####################",
    "############################################################",
};

struct Ground {
    char mSymbol;
    int mCel;
    bool mPassable;
    int32_t mCost;
};

// Costs stay well below 30, the cost at which the walker would stand still: mud slows
// it to two thirds of its speed, water to one third.
constexpr Ground GROUNDS[] = {
    {'.', CEL_GRASS, true, 0},
    {'#', CEL_WALL, false, 0},
    {',', CEL_MUD, true, 10},
    {'~', CEL_WATER, true, 20},
    {'=', CEL_FLOOR, true, 0},
};

const Ground* FindGround(char symbol) {
    for (const Ground& ground : GROUNDS) {
        if (ground.mSymbol == symbol) return &ground;
    }
    return nullptr;
}

}  // namespace

const char* TestLevel::Row(int y) { return LAYOUT[y]; }

std::vector<FmpBlock> TestLevel::Blocks() {
    // Block n shows cel n - 1; block 0 (cel -1) draws nothing and stays shut, and so
    // does the walker's block, since no tile shows the walker.
    std::vector<FmpBlock> blocks(TILESET_COLUMNS * TILESET_ROWS + 1);
    for (const Ground& ground : GROUNDS) blocks[size_t(ground.mCel + 1)] = FmpBlock{ground.mPassable, ground.mCost};
    return blocks;
}

bool TestLevel::Build(FmpMap& map, std::string& error) {
    map = FmpMap{};
    map.mAuthorLines = {"Quillmoor test level 1", "written by tools/mediagen"};
    map.mWidth = WIDTH;
    map.mHeight = HEIGHT;
    map.mTileWidth = TILE_SIZE;
    map.mTileHeight = TILE_SIZE;
    map.mBlocks = Blocks();
    if (std::size(LAYOUT) != size_t(HEIGHT)) {
        error = "the layout has " + std::to_string(std::size(LAYOUT)) + " rows";
        return false;
    }
    for (int y = 0; y < HEIGHT; ++y) {
        if (std::strlen(LAYOUT[y]) != size_t(WIDTH)) {
            error = "layout row " + std::to_string(y) + " is not " + std::to_string(WIDTH) + " wide";
            return false;
        }
        for (int x = 0; x < WIDTH; ++x) {
            const Ground* ground = FindGround(LAYOUT[y][x]);
            if (ground == nullptr) {
                error = "unknown ground '" + std::string(1, LAYOUT[y][x]) + "' in row " + std::to_string(y);
                return false;
            }
            map.mCells.push_back(FmpWriter::CellForBlock(ground->mCel + 1, TILE_SIZE));
        }
    }
    return CheckReachable(error);
}

bool TestLevel::CheckReachable(std::string& error) {
    auto open = [](int x, int y) { return FindGround(LAYOUT[y][x])->mPassable; };
    if (!open(START_X, START_Y)) {
        error = "the walker's start tile is not passable";
        return false;
    }
    // Flood from the start over side neighbours: every open tile must be reached
    // without squeezing diagonally between two walls.
    std::vector<bool> seen(size_t(WIDTH * HEIGHT), false);
    std::deque<std::pair<int, int>> queue{{START_X, START_Y}};
    seen[size_t(START_Y * WIDTH + START_X)] = true;
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            const int nx = x + step[0];
            const int ny = y + step[1];
            if (nx < 0 || ny < 0 || nx >= WIDTH || ny >= HEIGHT) continue;
            if (seen[size_t(ny * WIDTH + nx)] || !open(nx, ny)) continue;
            seen[size_t(ny * WIDTH + nx)] = true;
            queue.emplace_back(nx, ny);
        }
    }
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            if (open(x, y) && !seen[size_t(y * WIDTH + x)]) {
                error = "tile " + std::to_string(x) + "," + std::to_string(y) + " can't be reached from the start";
                return false;
            }
        }
    }
    return true;
}

}  // namespace MediaGen
