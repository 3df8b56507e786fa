// The path finder: golden searches worked out by hand on small tie-heavy maps (paths and
// list sizes), the error texts, smoothing, and point access.
#include <gtest/gtest.h>

#include <cstdint>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/PathFinder.h"
#include "tests/game/LevelFixture.h"

using namespace Quillmoor;
using gametest::MakeLevel;

namespace {

using Points = std::vector<std::pair<int, int>>;

// The path's points from the start to the destination.
Points PathOf(PathFinder& finder) {
    Points points;
    for (int i = 0; i < finder.GetPathLength(); ++i) {
        PathTile* point = finder.GetPathPoint(i);
        points.emplace_back(point->GetTileX(), point->GetTileY());
    }
    return points;
}

}  // namespace

TEST(PathFinderTest, GoldenSearchesOnSmallMaps) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int sx, sy, dx, dy;
        Points path;
        int open, closed;
    } cases[] = {
        // One row: the clamped offsets bring up (1, 0) three times, but it gets one record.
        {"a single row", {"..."}, 0, 0, 2, 0, {{0, 0}, {2, 0}}, 0, 3},
        // The diagonal wins on F; the destination's own neighbours are still looked at.
        {"an open square", {"...", "...", "..."}, 0, 0, 2, 2, {{0, 0}, {2, 2}}, 6, 3},
        // (0,1) and (1,0) tie at F 30: the one nearer the front is expanded first. The
        // detour cannot be smoothed past the wall.
        {"a square around a wall", {"...", ".#.", "..."}, 0, 0, 2, 2, {{0, 0}, {0, 1}, {1, 2}, {2, 2}}, 3, 4},
        // (4,1) (F 34, by the diagonal) is expanded before (4,0) (F 40).
        {"an L-shaped corridor",
         {".....", "####.", "####.", "####.", "####."},
         0, 0, 4, 4, {{0, 0}, {3, 0}, {4, 1}, {4, 4}}, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto level = MakeLevel(c.rows);
        PathFinder finder;
        ASSERT_TRUE(finder.FindPath(level.get(), c.sx, c.sy, c.dx, c.dy)) << finder.GetError();
        EXPECT_EQ(PathOf(finder), c.path);
        EXPECT_EQ(finder.GetOpenCount(), c.open);
        EXPECT_EQ(finder.GetClosedCount(), c.closed);
    }
}

TEST(PathFinderTest, CostsAddUpAlongThePath) {
    // All costs 0: a straight step adds 0 to G, a diagonal 4; H is 10 per tile of
    // Manhattan distance. The start record's G is its own tile's cost.
    auto open = MakeLevel({"...", "...", "..."});
    PathFinder finder;
    ASSERT_TRUE(finder.FindPath(open.get(), 0, 0, 2, 2));
    EXPECT_EQ(finder.GetPathPoint(0)->GetG(), 0);
    EXPECT_EQ(finder.GetPathPoint(0)->GetH(), 40);
    EXPECT_EQ(finder.GetPathPoint(1)->GetG(), 8);
    EXPECT_EQ(finder.GetPathPoint(1)->GetH(), 0);
    EXPECT_EQ(finder.GetPathPoint(1)->GetF(), 8);

    auto costly = MakeLevel({"5.3"});
    ASSERT_TRUE(finder.FindPath(costly.get(), 0, 0, 2, 0));
    EXPECT_EQ(finder.GetPathPoint(0)->GetG(), 5);
    EXPECT_EQ(finder.GetPathPoint(1)->GetG(), 8);
    EXPECT_EQ(finder.GetPathPoint(1)->GetParent()->GetG(), 5) << "the smoothed-out middle tile stays the parent";
}

// A map file can give any int as a cost: it is stored as the nearest float (ties to
// even) and read back truncated; only a cost that rounds up to 2^31 is clamped, to INT_MAX.
TEST(PathFinderTest, CostsKeepTheirFloatRoundingAndClampOnlyPastTheIntRange) {
    struct Case { int set, want; } cases[] = {
        {0, 0}, {-5, -5}, {16777216, 16777216},
        {16777217, 16777216},    // halfway between two floats: to the even one below
        {16777219, 16777220},    // halfway: to the even one above
        {123456789, 123456792},  // far past 2^24, still the float's own rounding
        {-123456789, -123456792},
        {2147483583, 2147483520},  // the largest float below 2^31
        {2147483584, INT_MAX},     // halfway, rounds to 2^31: past the int range
        {INT_MAX, INT_MAX},
        {-2147483583, -2147483520}, {-2147483584, INT_MIN}, {INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) {
        Quillmoor::Tile tile;
        tile.SetCost(c.set);
        EXPECT_EQ(tile.GetCost(), c.want) << c.set;
    }
    // A search sums the costs as they read back.
    auto level = MakeLevel({"...", "...", "..."});
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) level->GetTile(x, y)->SetCost(123456789);
    }
    PathFinder finder;
    ASSERT_TRUE(finder.FindPath(level.get(), 0, 0, 2, 2)) << finder.GetError();
    EXPECT_EQ(finder.GetPathPoint(0)->GetG(), 123456792);
    EXPECT_EQ(finder.GetPathPoint(finder.GetPathLength() - 1)->GetG(), 3 * 123456792 + 8);  // two diagonal steps
    // The most costly tiles convert nothing out of range; the sums wrap as 32-bit ints.
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) level->GetTile(x, y)->SetCost(INT_MAX);
    }
    ASSERT_TRUE(finder.FindPath(level.get(), 0, 0, 2, 2)) << finder.GetError();
    EXPECT_EQ(finder.GetPathPoint(0)->GetG(), INT_MAX);
}

TEST(PathFinderTest, FailuresSetTheirTexts) {
    auto level = MakeLevel({"..#", "###", "..."});
    Level noMap;
    // A middle column whose grid entries are empty walls the two sides apart.
    auto gap = MakeLevel({"...", "...", "..."});
    for (auto& entry : (*gap->GetTiles())[1]) entry.reset();
    struct Case {
        const char* name;
        Level* level;
        int sx, sy, dx, dy;
        const char* error;
    } cases[] = {
        {"impassable start", level.get(), 2, 0, 0, 0, "Start or destination impassable"},
        {"impassable destination", level.get(), 0, 0, 1, 1, "Start or destination impassable"},
        {"the same tile", level.get(), 1, 0, 1, 0, "Start and destination squre are the same!"},
        {"walled off", level.get(), 0, 0, 0, 2, "No path found!"},
        {"start outside the map", level.get(), -1, 0, 0, 0, "Start or destination impassable"},
        {"destination outside the map", level.get(), 0, 0, 3, 0, "Start or destination impassable"},
        {"a level without a map", &noMap, 0, 0, 1, 0, "Start or destination impassable"},
        {"empty grid entries between", gap.get(), 0, 1, 2, 1, "No path found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathFinder finder;
        EXPECT_FALSE(finder.FindPath(c.level, c.sx, c.sy, c.dx, c.dy));
        EXPECT_EQ(finder.GetError(), c.error);
        EXPECT_EQ(finder.GetPathLength(), 0);
        EXPECT_EQ(finder.GetPathPoint(0), nullptr);
        EXPECT_EQ(finder.StepPathPoint(1), nullptr);
    }
}

TEST(PathFinderTest, ErrorTextLastsUntilTheNextFailure) {
    auto level = MakeLevel({"...", "..#"});
    PathFinder finder;
    EXPECT_EQ(finder.GetError(), "");
    EXPECT_FALSE(finder.FindPath(level.get(), 0, 0, 0, 0));
    ASSERT_TRUE(finder.FindPath(level.get(), 0, 0, 2, 0));
    EXPECT_EQ(finder.GetError(), "Start and destination squre are the same!") << "a success keeps the old text";
    EXPECT_FALSE(finder.FindPath(level.get(), 0, 0, 2, 1));
    EXPECT_EQ(finder.GetError(), "Start or destination impassable");
    EXPECT_EQ(finder.GetPathLength(), 0) << "a failure empties the path";
    finder.ClearError();
    EXPECT_EQ(finder.GetError(), "");
    EXPECT_FALSE(finder.SmoothPath(level.get()));
    EXPECT_EQ(finder.GetError(), "Attempted to smooth path, but path does not exist!");
}

TEST(PathFinderTest, SmoothingFollowsTheLineTest) {
    PathFinder finder;
    // A clear straight row: only the ends stay.
    auto row = MakeLevel({"........"});
    ASSERT_TRUE(finder.FindPath(row.get(), 0, 0, 7, 0));
    EXPECT_EQ(PathOf(finder), (Points{{0, 0}, {7, 0}}));

    // Every tile on the diagonal is open, but the points a fifth of a tile above the line
    // reach into the wall at (1,0): the middle point stays.
    auto corner = MakeLevel({".#.", "...", "..."});
    ASSERT_TRUE(finder.FindPath(corner.get(), 0, 0, 2, 2));
    EXPECT_EQ(PathOf(finder), (Points{{0, 0}, {1, 1}, {2, 2}}));

    // The line test on its own: the sample points are tested, not the tiles on the line.
    auto level = MakeLevel({".#.", "...", "..."});
    PathTile a, b, c;
    a.SetTileX(0), a.SetTileY(0);
    b.SetTileX(2), b.SetTileY(2);
    c.SetTileX(0), c.SetTileY(2);
    EXPECT_FALSE(PathFinder::IsLineWalkable(level.get(), &a, &b));
    EXPECT_TRUE(PathFinder::IsLineWalkable(level.get(), &a, &c));
    EXPECT_TRUE(PathFinder::IsLineWalkable(level.get(), &c, &b));
    Level noMap;
    EXPECT_FALSE(PathFinder::IsLineWalkable(&noMap, &a, &c));
}

TEST(PathFinderTest, DirectionMattersBetweenTies) {
    // The neighbour order and the ties of the open list pick different routes each way.
    auto level = MakeLevel({"...#", ".#..", "#..."});
    PathFinder finder;
    ASSERT_TRUE(finder.FindPath(level.get(), 0, 0, 3, 2));
    EXPECT_EQ(PathOf(finder), (Points{{0, 0}, {0, 1}, {1, 2}, {3, 2}}));
    ASSERT_TRUE(finder.FindPath(level.get(), 3, 2, 0, 0));
    EXPECT_EQ(PathOf(finder), (Points{{3, 2}, {2, 1}, {1, 0}, {0, 0}}));
}

TEST(PathFinderTest, PointAccessClampsAndKeepsTheIndex) {
    auto level = MakeLevel({"...", "##.", "..."});
    PathFinder finder;
    ASSERT_TRUE(finder.FindPath(level.get(), 0, 0, 0, 2));
    const int count = finder.GetPathLength();
    ASSERT_GE(count, 3);
    EXPECT_EQ(finder.GetPathPoint(-5), finder.GetPathPoint(0));
    EXPECT_EQ(finder.GetPathIndex(), 0);
    PathTile* destination = finder.GetPathPoint(count + 10);
    EXPECT_EQ(finder.GetPathIndex(), count - 1);
    EXPECT_EQ(destination->GetTileX(), 0);
    EXPECT_EQ(destination->GetTileY(), 2);
    // Stepping counts from the destination end.
    finder.SetPathIndex(0);
    EXPECT_EQ(finder.StepPathPoint(0), destination);
    PathTile* start = finder.GetPathPoint(0);
    EXPECT_EQ(finder.StepPathPoint(count + 3), start);
    EXPECT_EQ(finder.GetPathIndex(), count - 1);
    EXPECT_EQ(finder.StepPathPoint(-count - 5), destination);
    EXPECT_EQ(finder.GetPathIndex(), 0);
}

// One finder used for a second search must give what a fresh one gives: the closed
// tiles, the lists and their counts of the first search are gone.
TEST(PathFinderTest, SecondSearchStartsFromScratch) {
    struct Search {
        std::vector<std::string> rows;
        int sx, sy, dx, dy;
    };
    const std::vector<std::string> maze = {"......", ".####.", ".#..#.", ".#.##.", "......"};
    // Straight to (3, 0) in the open: the destination's expansion opens (4, 0) and (4, 1),
    // which are still waiting for their first sort when the search ends.
    const std::vector<std::string> field = {"......", "......", "......", "......", "......"};
    struct Case {
        const char* name;
        Search first, second;
    } cases[] = {
        {"same map, other start", {maze, 0, 0, 5, 4}, {maze, 5, 0, 0, 4}},
        {"same map, way back", {maze, 0, 0, 2, 2}, {maze, 2, 2, 0, 0}},
        {"a failed search first", {{"..#..", "..#.."}, 0, 0, 4, 0}, {{".....", "..#.."}, 0, 1, 4, 1}},
        {"a larger map first", {maze, 0, 4, 5, 0}, {{"...", ".#.", "..."}, 0, 0, 2, 2}},
        {"a smaller map first", {{"...", ".#.", "..."}, 0, 0, 2, 2}, {maze, 0, 0, 5, 4}},
        {"entries left pending, then through them", {field, 0, 0, 3, 0}, {field, 4, 1, 0, 4}},
        {"entries left pending, then way back", {field, 0, 0, 3, 0}, {field, 3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto firstLevel = MakeLevel(c.first.rows);
        auto secondLevel = MakeLevel(c.second.rows);
        PathFinder fresh;
        const bool expected = fresh.FindPath(secondLevel.get(), c.second.sx, c.second.sy, c.second.dx, c.second.dy);
        PathFinder reused;
        reused.FindPath(firstLevel.get(), c.first.sx, c.first.sy, c.first.dx, c.first.dy);
        EXPECT_EQ(reused.FindPath(secondLevel.get(), c.second.sx, c.second.sy, c.second.dx, c.second.dy), expected);
        EXPECT_EQ(PathOf(reused), PathOf(fresh));
        EXPECT_EQ(reused.GetOpenCount(), fresh.GetOpenCount());
        EXPECT_EQ(reused.GetClosedCount(), fresh.GetClosedCount());
    }
}

// The line test on maps whose sides differ, where each axis must be held to its own
// limit, and on lines so long that the 100 samples step over whole tiles: a wall is
// found only where a sample's side point lands, and the last sample is a hundredth of
// the line short of its end.
TEST(PathFinderTest, LineTestOnWideMapsAndLongLines) {
    const auto Wall = [](int width, int height, int wx, int wy) {
        std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
        rows[size_t(wy)][size_t(wx)] = '#';
        return rows;
    };
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int ax, ay, bx, by;
        bool walkable;
    } cases[] = {
        {"wide map, wall beyond the height", Wall(8, 3, 5, 1), 0, 1, 7, 1, false},
        {"wide map, wall beyond the height, backwards", Wall(8, 3, 6, 2), 7, 2, 0, 2, false},
        {"wide map, wall off the line", Wall(8, 3, 5, 0), 0, 2, 7, 2, true},
        {"tall map, wall beyond the width", Wall(3, 8, 1, 5), 1, 0, 1, 7, false},
        {"tall map, wall beyond the width, backwards", Wall(3, 8, 2, 6), 2, 7, 2, 0, false},
        // 200 tiles in 100 samples: the side points of sample i fall on column 2i.
        {"long line, wall at a sampled column", Wall(201, 3, 100, 1), 0, 1, 200, 1, false},
        {"long line, wall between samples", Wall(201, 3, 101, 1), 0, 1, 200, 1, true},
        {"long line, wall at the last sample", Wall(201, 3, 198, 1), 0, 1, 200, 1, false},
        {"long line, wall past the last sample", Wall(201, 3, 199, 1), 0, 1, 200, 1, true},
        {"long line, wall on its end", Wall(201, 3, 200, 1), 0, 1, 200, 1, true},
        {"long line, wall at the first sample", Wall(201, 3, 0, 1), 0, 1, 200, 1, false},
        {"long line backwards, wall at the last sample", Wall(201, 3, 2, 1), 200, 1, 0, 1, false},
        {"long line backwards, wall on its end", Wall(201, 3, 0, 1), 200, 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto level = MakeLevel(c.rows);
        PathTile a, b;
        a.SetTileX(c.ax), a.SetTileY(c.ay);
        b.SetTileX(c.bx), b.SetTileY(c.by);
        EXPECT_EQ(PathFinder::IsLineWalkable(level.get(), &a, &b), c.walkable);
    }

    // Through a search: the path around a wall beyond the height is not smoothed into a
    // line through it.
    auto level = MakeLevel({"........", "........", ".....#.."});
    PathFinder finder;
    ASSERT_TRUE(finder.FindPath(level.get(), 0, 2, 7, 2));
    EXPECT_EQ(PathOf(finder), (Points{{0, 2}, {5, 1}, {7, 2}}));
}

// The search in steps finds what the whole search finds, expanding no more tiles a step
// than asked, and a new start drops a search that has not ended.
TEST(PathFinderTest, ASearchInStepsEndsAsTheWholeSearch) {
    auto level = MakeLevel({"......#...", "......#...", "......#...", "......#...", ".........."});
    PathFinder whole;
    ASSERT_TRUE(whole.FindPath(level.get(), 0, 0, 9, 0));
    for (size_t perStep : {size_t(1), size_t(3), size_t(1000)}) {
        SCOPED_TRACE(perStep);
        PathFinder stepped;
        ASSERT_TRUE(stepped.StartSearch(level.get(), 0, 0, 9, 0));
        int steps = 0;
        int closedBefore = 0;
        while (!stepped.ContinueSearch(perStep)) {
            ++steps;
            EXPECT_LE(stepped.GetClosedCount() - closedBefore, int(perStep));
            closedBefore = stepped.GetClosedCount();
            ASSERT_TRUE(stepped.IsSearching());
            ASSERT_LT(steps, 1000);
        }
        EXPECT_FALSE(stepped.IsSearching());
        EXPECT_TRUE(stepped.IsPathFound());
        EXPECT_EQ(PathOf(stepped), PathOf(whole));
        EXPECT_EQ(stepped.GetClosedCount(), whole.GetClosedCount());
        EXPECT_TRUE(stepped.ContinueSearch(1)) << "an ended search stays ended";
        if (perStep == 1) {
            EXPECT_GE(steps, whole.GetClosedCount() - 1);
        }
    }
    PathFinder restarted;
    ASSERT_TRUE(restarted.StartSearch(level.get(), 0, 0, 9, 0));
    EXPECT_FALSE(restarted.ContinueSearch(2));
    EXPECT_FALSE(restarted.StartSearch(level.get(), 6, 0, 9, 0));  // a wall: no search
    EXPECT_FALSE(restarted.IsSearching());
    EXPECT_EQ(restarted.GetError(), "Start or destination impassable");
    ASSERT_TRUE(restarted.StartSearch(level.get(), 9, 4, 0, 4));
    EXPECT_TRUE(restarted.ContinueSearch(SIZE_MAX));
    EXPECT_TRUE(restarted.IsPathFound());
    EXPECT_EQ(restarted.GetPathPoint(0)->GetTileX(), 9);
}

namespace {

// The line test sample by sample and offset by offset, in the arithmetic and order in
// which it is defined.
bool LiteralLineTest(Level& level, const PathTile& a, const PathTile& b) {
    const int tw = level.GetTileWidth(), th = level.GetTileHeight();
    const float limitX = float((level.GetWidth() - 1) * tw);
    const float limitY = float((level.GetHeight() - 1) * th);
    const float ax = float(a.GetTileX() * tw + tw / 2.0), ay = float(a.GetTileY() * th + th / 2.0);
    const float bx = float(b.GetTileX() * tw + tw / 2.0), by = float(b.GetTileY() * th + th / 2.0);
    const int offsets[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    for (int i = 0; i < 100; ++i) {
        const float px = float((bx - ax) * (i / 100.0) + ax);
        const float py = float((by - ay) * (i / 100.0) + ay);
        for (const auto& offset : offsets) {
            float sx = float(px + offset[0] * tw / 5.0);
            float sy = float(py + offset[1] * th / 5.0);
            sx = sx < 0 ? 0 : (sx > limitX ? limitX : sx);
            sy = sy < 0 ? 0 : (sy > limitY ? limitY : sy);
            if (sx == px && sy == py) continue;
            Tile* tile = level.GetTile(int(sx / float(tw)), int(sy / float(th)));
            if (tile == nullptr || !tile->IsPassable()) return false;
        }
    }
    return true;
}

}  // namespace

// The line test against the sampler above on random maps, tile shapes and lines: short
// and long, along the borders (where points are held to the map) and into walls that a
// single sample's point grazes.
TEST(PathFinderTest, LineTestMatchesTheLiteralSampler) {
    std::mt19937 random(7);
    const int tileSizes[] = {32, 16, 24, 7, 5, 3, 1, 64};
    int blocked = 0, walkable = 0;
    for (int round = 0; round < 600; ++round) {
        const int width = 1 + int(random() % 40), height = 1 + int(random() % 40);
        const unsigned wallOdds = 3 + random() % 30;
        std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
        for (std::string& row : rows) {
            for (char& c : row) c = random() % wallOdds == 0 ? '#' : '.';
        }
        auto level = MakeLevel(rows);
        level->SetTileWidth(tileSizes[random() % 8]);
        level->SetTileHeight(tileSizes[random() % 8]);
        for (int line = 0; line < 40; ++line) {
            PathTile a, b;
            a.SetTileX(int(random() % unsigned(width))), a.SetTileY(int(random() % unsigned(height)));
            // Mostly short lines, as smoothing asks about, some along the last column or row.
            const int reach = line % 4 == 0 ? 40 : 4;
            b.SetTileX(std::clamp(a.GetTileX() + int(random() % unsigned(2 * reach + 1)) - reach, 0, width - 1));
            b.SetTileY(std::clamp(a.GetTileY() + int(random() % unsigned(2 * reach + 1)) - reach, 0, height - 1));
            if (line % 8 == 1) b.SetTileX(width - 1), a.SetTileX(std::max(0, width - 1 - int(random() % 3)));
            if (line % 8 == 2) b.SetTileY(height - 1);
            const bool expected = LiteralLineTest(*level, a, b);
            (expected ? walkable : blocked)++;
            ASSERT_EQ(PathFinder::IsLineWalkable(level.get(), &a, &b), expected)
                << "round " << round << " from (" << a.GetTileX() << "," << a.GetTileY() << ") to (" << b.GetTileX()
                << "," << b.GetTileY() << ")";
        }
    }
    EXPECT_GT(blocked, 3000);
    EXPECT_GT(walkable, 3000);
}
