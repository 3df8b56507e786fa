// The open list's sort against a plain selection sort (first minimum, swapped into place)
// on random tie-heavy lists and on small lists whose new entries reach the back, Clear with
// entries still pending, and whole searches against a search written with plain lists,
// linear look-ups and that sort, on random tie-heavy maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/OpenList.h"
#include "game/PathFinder.h"
#include "tests/game/LevelFixture.h"

using namespace Quillmoor;

namespace {

void SelectionSort(std::vector<PathTile*>& list) {
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        size_t smallest = i;
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (list[j]->mF < list[smallest]->mF) smallest = j;
        }
        std::swap(list[i], list[smallest]);
    }
}

struct Search {
    bool found = false;
    std::string error;
    std::vector<std::pair<int, int>> path;  // destination first
    int open = 0;
    int closed = 0;
};

int TileCost(Level& level, int x, int y) { return level.GetTile(x, y)->GetCost(); }

// The search step by step as a list-based program would run it.
Search PlainSearch(Level& level, int sx, int sy, int dx, int dy) {
    Search result;
    std::deque<PathTile> records;
    std::vector<PathTile*> open, closed;
    auto set = [&](PathTile* r, int x, int y, int g, int cost) {
        r->mTileX = x, r->mTileY = y;
        r->mH = 10 * (std::abs(dx - x) + std::abs(dy - y));
        r->mG = g + cost;
        r->mF = r->mH + r->mG;
    };
    auto find = [](std::vector<PathTile*>& list, int x, int y) -> int {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->mTileX == x && list[i]->mTileY == y) return int(i);
        return -1;
    };
    if (!level.GetTile(sx, sy)->IsPassable() || !level.GetTile(dx, dy)->IsPassable()) {
        result.error = "Start or destination impassable";
        return result;
    }
    if (sx == dx && sy == dy) {
        result.error = "Start and destination squre are the same!";
        return result;
    }
    records.emplace_back();
    set(&records.back(), sx, sy, 0, TileCost(level, sx, sy));
    open.push_back(&records.back());
    int cx = sx, cy = sy;
    const int w = level.GetWidth(), h = level.GetHeight();
    while ((cx != dx || cy != dy) && !open.empty()) {
        SelectionSort(open);
        PathTile* current = open.front();
        cx = current->mTileX, cy = current->mTileY;
        closed.push_back(current);
        open.erase(open.begin());
        for (int i = -1; i <= 1; ++i) {
            for (int j = -1; j <= 1; ++j) {
                if (i == 0 && j == 0) continue;
                int nx = std::min(std::max(cx + i, 0), w - 1);
                int ny = std::min(std::max(cy + j, 0), h - 1);
                if ((nx == cx && ny == cy) || !level.GetTile(nx, ny)->IsPassable() || find(closed, nx, ny) >= 0)
                    continue;
                int g = current->mG + 4 * (1 - std::abs(std::abs(cx - nx) - std::abs(cy - ny)));
                int cost = TileCost(level, nx, ny);
                int at = find(open, nx, ny);
                if (at < 0) {
                    records.emplace_back();
                    set(&records.back(), nx, ny, g, cost);
                    records.back().mParent = current;
                    open.push_back(&records.back());
                } else if (g + cost < open[size_t(at)]->mG) {
                    set(open[size_t(at)], nx, ny, g, cost);
                    open[size_t(at)]->mParent = current;
                    SelectionSort(open);
                }
            }
        }
    }
    result.open = int(open.size());
    result.closed = int(closed.size());
    if (cx != dx || cy != dy) {
        result.error = "No path found!";
        return result;
    }
    std::vector<PathTile*> path;
    for (PathTile* r = closed.back(); r != nullptr; r = r->mParent) path.push_back(r);
    for (bool removed = true; removed;) {
        removed = false;
        for (size_t anchor = 0, probe = 1; probe + 1 < path.size();) {
            if (PathFinder::IsLineWalkable(&level, path[anchor], path[probe + 1])) {
                path.erase(path.begin() + std::ptrdiff_t(probe));
                removed = true;
            } else {
                anchor = probe++;
            }
        }
    }
    result.found = true;
    for (PathTile* r : path) result.path.emplace_back(r->mTileX, r->mTileY);
    return result;
}

enum class ErrorCheck { WhenNoPath, Always };

// One random map of `width` by `height` tiles, a wall in about one of `wallOdds`, and a
// random start and destination, searched by both: the outcome, the error, the list sizes
// and the path must agree. Counts the searches that found a path in `found`.
void ExpectSearchMatchesPlainSearch(std::mt19937& random, int width, int height, unsigned wallOdds,
                                    ErrorCheck errorCheck, int& found) {
    const char ground[] = "....0112F#";
    std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
    for (std::string& row : rows) {
        for (char& c : row) c = (random() % wallOdds == 0) ? '#' : ground[random() % 9];
    }
    auto level = gametest::MakeLevel(rows);
    const int sx = int(random() % unsigned(width)), sy = int(random() % unsigned(height));
    const int dx = int(random() % unsigned(width)), dy = int(random() % unsigned(height));
    Search want = PlainSearch(*level, sx, sy, dx, dy);
    PathFinder finder;
    bool got = finder.FindPath(level.get(), sx, sy, dx, dy);
    ASSERT_EQ(got, want.found) << finder.GetError();
    if (!got || errorCheck == ErrorCheck::Always) {
        EXPECT_EQ(finder.GetError(), want.error);
    }
    if (!got) return;
    ++found;
    EXPECT_EQ(finder.GetOpenCount(), want.open);
    EXPECT_EQ(finder.GetClosedCount(), want.closed);
    ASSERT_EQ(finder.GetPathLength(), int(want.path.size()));
    for (size_t i = 0; i < want.path.size(); ++i) {
        PathTile* point = finder.GetPathPoint(int(want.path.size() - 1 - i));
        EXPECT_EQ(point->GetTileX(), want.path[i].first);
        EXPECT_EQ(point->GetTileY(), want.path[i].second);
    }
}

}  // namespace

// Appends, in-place decreases and pops in random order, with F drawn from a few values
// so that ties are everywhere; after every sort both lists hold the same records in the
// same order.
TEST(OpenListTest, SortMatchesSelectionSortOnTieHeavyLists) {
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        const int columns = 64;
        std::deque<PathTile> records;
        OpenList list;
        list.Reset(columns, columns);
        std::vector<PathTile*> plain;
        const int spread = 1 + int(random() % 6);
        int nextTile = 0;
        for (int step = 0; step < 100 && nextTile < columns * columns; ++step) {
            const int appends = int(random() % 9);
            for (int k = 0; k < appends; ++k) {
                records.emplace_back();
                PathTile* record = &records.back();
                record->mTileX = nextTile % columns;
                record->mTileY = nextTile / columns;
                ++nextTile;
                record->mF = int(random() % unsigned(spread)) + step / 4;
                list.Append(record);
                plain.push_back(record);
            }
            if (!plain.empty() && random() % 3 == 0) {
                PathTile* changed = plain[random() % plain.size()];
                changed->mF -= int(random() % 4);
                list.Changed(changed);
            }
            list.Sort();
            SelectionSort(plain);
            ASSERT_EQ(list.Size(), int(plain.size()));
            for (size_t i = 0; i < plain.size(); ++i) {
                ASSERT_EQ(list.At(int(i)), plain[i]) << "round " << round << " step " << step << " at " << i;
                ASSERT_EQ(list.Find(plain[i]->mTileX, plain[i]->mTileY), plain[i]);
            }
            const int pops = int(random() % 7);
            for (int k = 0; k < pops && !plain.empty(); ++k) {
                list.PopFront();
                EXPECT_EQ(list.Find(plain.front()->mTileX, plain.front()->mTileY), nullptr);
                plain.erase(plain.begin());
            }
        }
    }
}

TEST(OpenListTest, SearchesMatchThePlainListSearch) {
    std::mt19937 random(42);
    int found = 0;
    for (int round = 0; round < 400; ++round) {
        const int width = 4 + int(random() % 20);
        const int height = 4 + int(random() % 20);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(
            ExpectSearchMatchesPlainSearch(random, width, height, 4, ErrorCheck::WhenNoPath, found));
    }
    EXPECT_GT(found, 150) << "most rounds should find a path";
}

// Long lists whose new and changed entries land near the front, below many groups of one
// F and lone entries, as in a search on a large map; now and then two or three records
// change before one sort, or a record changes before it was ever sorted.
TEST(OpenListTest, SortMatchesSelectionSortBelowLongLists) {
    std::mt19937 random(99);
    for (int round = 0; round < 12; ++round) {
        const int columns = 64;
        std::deque<PathTile> records;
        OpenList list;
        list.Reset(columns, columns);
        std::vector<PathTile*> plain;
        const int spread = 2 + int(random() % 40);  // few F values: big groups; many: mostly lone
        int nextTile = 0;
        int base = 1000;
        for (int step = 0; step < 300 && nextTile + 8 < columns * columns; ++step) {
            const int appends = int(random() % 9);
            for (int k = 0; k < appends; ++k) {
                records.emplace_back();
                PathTile* record = &records.back();
                record->mTileX = nextTile % columns;
                record->mTileY = nextTile / columns;
                ++nextTile;
                record->mF = base + int(random() % unsigned(spread)) - spread / 4;
                list.Append(record);
                plain.push_back(record);
            }
            const int changes = random() % 4 == 0 ? 1 + int(random() % 3) : 0;
            for (int k = 0; k < changes && !plain.empty(); ++k) {
                // Mostly near the front, where a search improves its records.
                const size_t reach = std::min(plain.size(), size_t(1 + random() % 30));
                PathTile* changed = plain[random() % 3 == 0 ? random() % plain.size() : random() % reach];
                changed->mF -= int(random() % 12);
                list.Changed(changed);
            }
            list.Sort();
            SelectionSort(plain);
            ASSERT_EQ(list.Size(), int(plain.size()));
            for (size_t i = 0; i < plain.size(); ++i) {
                ASSERT_EQ(list.At(int(i)), plain[i]) << "round " << round << " step " << step << " at " << i;
            }
            const int pops = plain.size() > 300 ? 3 : int(random() % 2);
            for (int k = 0; k < pops && !plain.empty(); ++k) {
                base = plain.front()->mF;
                list.PopFront();
                EXPECT_EQ(list.Find(plain.front()->mTileX, plain.front()->mTileY), nullptr);
                plain.erase(plain.begin());
            }
        }
    }
}

// Whole searches on larger maps than above, where the open list holds hundreds of
// records; the plain search's sort is quadratic, so there are fewer rounds.
TEST(OpenListTest, SearchesMatchThePlainListSearchOnLargerMaps) {
    std::mt19937 random(4242);
    int found = 0;
    for (int round = 0; round < 100; ++round) {
        const int width = 30 + int(random() % 50);
        const int height = 30 + int(random() % 50);
        const unsigned wallOdds = 3 + random() % 6;
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(
            ExpectSearchMatchesPlainSearch(random, width, height, wallOdds, ErrorCheck::Always, found));
    }
    EXPECT_GT(found, 50) << "most rounds should find a path";
}

// Clear, and a Reset to the same map size, forget every entry: the sorted ones, those
// appended since the last sort and a changed one, as a search that ends right after an
// expansion leaves them. The same tiles can then be opened afresh.
TEST(OpenListTest, ClearForgetsEntriesStillPending) {
    enum class Forget { CLEAR, RESET_SAME_SIZE };
    for (Forget forget : {Forget::CLEAR, Forget::RESET_SAME_SIZE}) {
        SCOPED_TRACE(forget == Forget::CLEAR ? "Clear" : "Reset to the same size");
        constexpr int COLUMNS = 8;
        std::deque<PathTile> records;
        auto make = [&](int tile, int f) {
            records.emplace_back();
            records.back().mTileX = tile % COLUMNS;
            records.back().mTileY = tile / COLUMNS;
            records.back().mF = f;
            return &records.back();
        };
        OpenList list;
        list.Reset(COLUMNS, COLUMNS);
        // Ties, so that the sorted part holds groups of one F.
        const int sortedF[] = {30, 20, 20, 40, 20, 30, 30};
        for (int tile = 0; tile < 7; ++tile) list.Append(make(tile, sortedF[tile]));
        list.Sort();
        list.PopFront();
        for (int tile = 7; tile < 10; ++tile) list.Append(make(tile, 25));
        PathTile* changed = list.At(3);
        changed->mF = 10;
        list.Changed(changed);
        ASSERT_EQ(list.Size(), 9);

        if (forget == Forget::CLEAR) list.Clear();
        else list.Reset(COLUMNS, COLUMNS);
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(list.Size(), 0);
        for (int tile = 0; tile < COLUMNS * COLUMNS; ++tile) {
            EXPECT_EQ(list.Find(tile % COLUMNS, tile / COLUMNS), nullptr) << "tile " << tile;
        }

        // A new search over the same tiles, those left pending among them: rounds of appends
        // with ties, changes, a sort and pops, as in a search.
        std::mt19937 random(5);
        std::vector<PathTile*> plain;
        int nextTile = 0;
        for (int step = 0; step < 40; ++step) {
            for (int k = int(random() % 4); k > 0 && nextTile < COLUMNS * COLUMNS; --k) {
                plain.push_back(make(nextTile++, 20 + int(random() % 3) + step / 4));
                list.Append(plain.back());
            }
            if (!plain.empty() && random() % 3 == 0) {
                PathTile* lower = plain[random() % plain.size()];
                lower->mF -= 1 + int(random() % 3);
                list.Changed(lower);
            }
            list.Sort();
            SelectionSort(plain);
            ASSERT_EQ(list.Size(), int(plain.size())) << "step " << step;
            for (size_t i = 0; i < plain.size(); ++i) {
                ASSERT_EQ(list.At(int(i)), plain[i]) << "step " << step << " at " << i;
                ASSERT_EQ(list.Find(plain[i]->mTileX, plain[i]->mTileY), plain[i]) << "step " << step << " at " << i;
            }
            for (int pop = int(random() % 3); pop > 0 && !plain.empty(); --pop) {
                list.PopFront();
                plain.erase(plain.begin());
            }
        }
    }
}

// Sorts whose range of new F values reaches the back of the sorted part, so that every
// sorted entry moves to make room: new entries of the largest F, one of every F, and a
// changed entry at either end, against the plain selection sort.
TEST(OpenListTest, SortWhenTheNewEntriesReachTheBackOfTheList) {
    struct Case {
        const char* what;
        std::vector<int> sortedF;    // appended and sorted first
        std::vector<int> appendedF;  // appended after that sort
        int changedAt;               // position in the sorted list, -1: none
        int changedF;
    } const cases[] = {
        {"the largest F appended", {10, 20, 20, 30}, {30, 40}, -1, 0},
        {"every F appended", {10, 20, 20, 30}, {30, 20, 10, 40}, -1, 0},
        {"the back entry lowered to the front", {10, 20, 20, 30}, {35}, 3, 5},
        {"the front entry lowered", {10, 20, 20, 30}, {30}, 0, 5},
        {"all of one F", {20, 20, 20}, {20, 20}, 2, 20},
        {"groups at both ends", {10, 10, 30, 30}, {30, 10}, 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::deque<PathTile> records;
        int nextTile = 0;
        auto make = [&](int f) {
            records.emplace_back();
            records.back().mTileX = nextTile % 8;
            records.back().mTileY = nextTile / 8;
            records.back().mF = f;
            ++nextTile;
            return &records.back();
        };
        OpenList list;
        list.Reset(8, 8);
        std::vector<PathTile*> plain;
        for (int f : c.sortedF) {
            plain.push_back(make(f));
            list.Append(plain.back());
        }
        list.Sort();
        SelectionSort(plain);
        for (int f : c.appendedF) {
            plain.push_back(make(f));
            list.Append(plain.back());
        }
        if (c.changedAt >= 0) {
            plain[size_t(c.changedAt)]->mF = c.changedF;
            list.Changed(plain[size_t(c.changedAt)]);
        }
        list.Sort();
        SelectionSort(plain);
        ASSERT_EQ(list.Size(), int(plain.size()));
        for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(list.At(int(i)), plain[i]) << "at " << i;
    }
}
