// PathFinder.cpp - the A* search, path building, smoothing and the line test.
#include "game/PathFinder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "game/Level.h"

namespace Quillmoor {

namespace {

// Costs come from the map file; sums wrap like the 32-bit ints they are instead of
// overflowing.
int32_t Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

int Clamp(int value, int low, int high) { return value <= low ? low : (value >= high ? high : value); }

bool IsPassable(Level* level, int x, int y) {
    Tile* tile = level->GetTile(x, y);
    return tile != nullptr && tile->IsPassable();
}

// The points one line test looks at. Each coordinate of an offset's points only grows
// (or only shrinks) from one sample to the next, and so does its tile index: every step
// of the arithmetic, the roundings included, keeps that order. So an offset's tiles are
// found from the few samples where its column or its row changes, each located from the
// straight line and then confirmed, or moved, by the exact arithmetic; the answer is the
// same as visiting every sample, only the order of the look-ups differs.
class LineSamples {
public:
    static constexpr int OFFSET_COUNT = 4;
    static constexpr int SAMPLE_COUNT = 100;

    LineSamples(Level* level, const PathTile* a, const PathTile* b) : mLevel(level) {
        const int tileWidth = level->GetTileWidth();
        const int tileHeight = level->GetTileHeight();
        const float ax = float(a->mTileX * tileWidth + tileWidth / 2.0);
        const float ay = float(a->mTileY * tileHeight + tileHeight / 2.0);
        const float bx = float(b->mTileX * tileWidth + tileWidth / 2.0);
        const float by = float(b->mTileY * tileHeight + tileHeight / 2.0);
        for (int k = 0; k < OFFSET_COUNT; ++k) {
            mColumns[k] = MakeAxis(ax, bx, OFFSETS[k][0], tileWidth, level->GetWidth());
            mRows[k] = MakeAxis(ay, by, OFFSETS[k][1], tileHeight, level->GetHeight());
        }
    }

    bool IsOffsetWalkable(int offset) const {
        return CanUseChanges(offset) ? AreChangedTilesWalkable(offset) : IsEverySampleWalkable(offset);
    }

private:
    // One coordinate of an offset's points.
    struct Axis {
        float start, length;  // the sample line's, in pixels
        double offset;        // a fifth of a tile, or nothing
        float limit;          // the last tile's first pixel: points are held to 0..limit
        int tileSize;
        bool exactInverse;    // a power of two: dividing is multiplying by the inverse
        float inverse;
    };
    struct Change {
        int sample;
        int index;
    };

    static Axis MakeAxis(float a, float b, int direction, int tileSize, int tiles) {
        Axis axis;
        axis.start = a;
        axis.length = b - a;
        axis.offset = direction * tileSize / 5.0;
        axis.limit = float((tiles - 1) * tileSize);
        axis.tileSize = tileSize;
        axis.exactInverse = tileSize > 0 && (tileSize & (tileSize - 1)) == 0;
        axis.inverse = 1.0f / float(tileSize);
        return axis;
    }

    // i / 100.0 for each sample, worked out once (the same correctly rounded quotients).
    static constexpr std::array<double, SAMPLE_COUNT> FRACTIONS = [] {
        std::array<double, SAMPLE_COUNT> fractions{};
        for (int i = 0; i < SAMPLE_COUNT; ++i) fractions[size_t(i)] = i / 100.0;
        return fractions;
    }();

    static float SampleOf(const Axis& axis, int i) { return float(axis.length * FRACTIONS[size_t(i)] + axis.start); }
    static float PointOf(const Axis& axis, float sample) {
        const float point = float(sample + axis.offset);
        return point < 0 ? 0 : (point > axis.limit ? axis.limit : point);
    }
    static int IndexOf(const Axis& axis, float point) {
        return int(axis.exactInverse ? point * axis.inverse : point / float(axis.tileSize));
    }
    static int IndexAt(const Axis& axis, int i) { return IndexOf(axis, PointOf(axis, SampleOf(axis, i))); }

    // A point is left out only when it is held back onto its sample: the right point
    // where the sample lies exactly on the last column's left edge, the lower one on the
    // last row's top edge. The changes would not skip such a sample, so the offset is
    // walked sample by sample then. Below 2^20 pixels a fifth of a tile always moves a
    // float, so no other point can fall on its sample.
    bool CanUseChanges(int offset) const {
        const Axis& column = mColumns[offset];
        const Axis& row = mRows[offset];
        if (column.tileSize <= 0 || row.tileSize <= 0) return false;
        if (column.limit >= float(1 << 20) || row.limit >= float(1 << 20)) return false;
        if (OFFSETS[offset][0] > 0 && HasSampleAt(column, column.limit)) return false;
        if (OFFSETS[offset][1] > 0 && HasSampleAt(row, row.limit)) return false;
        return true;
    }

    // Whether a sample's coordinate is exactly that value: the first sample at or past it
    // (the samples only move one way) is found by halving.
    static bool HasSampleAt(const Axis& axis, float value) {
        const float end = axis.start + axis.length;
        if (value < std::min(axis.start, end) || value > std::max(axis.start, end)) return false;
        int low = 0, high = SAMPLE_COUNT - 1;
        while (low < high) {
            const int middle = (low + high) / 2;
            const float sample = SampleOf(axis, middle);
            if (axis.length > 0 ? sample >= value : sample <= value) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return SampleOf(axis, low) == value;
    }

    // Every sample in turn, as the test is defined.
    bool IsEverySampleWalkable(int offset) const {
        const Axis& columnAxis = mColumns[offset];
        const Axis& rowAxis = mRows[offset];
        int lastColumn = -1, lastRow = -1;
        for (int i = 0; i < SAMPLE_COUNT; ++i) {
            const float px = SampleOf(columnAxis, i), py = SampleOf(rowAxis, i);
            const float sx = PointOf(columnAxis, px), sy = PointOf(rowAxis, py);
            if (sx == px && sy == py) continue;
            const int column = IndexOf(columnAxis, sx), row = IndexOf(rowAxis, sy);
            // Neighbouring samples mostly fall on the tile tested last, which was passable.
            if (column == lastColumn && row == lastRow) continue;
            if (!IsPassable(mLevel, column, row)) return false;
            lastColumn = column;
            lastRow = row;
        }
        return true;
    }

    // The tiles between the samples where the column or the row changes. The left and
    // right points share their rows, the upper and lower ones their columns: those
    // changes are found once.
    bool AreChangedTilesWalkable(int offset) const {
        Change ownChanges[SAMPLE_COUNT];
        const bool sideways = OFFSETS[offset][0] != 0;
        Changes& shared = sideways ? mRowChanges : mColumnChanges;
        if (shared.count == 0) shared.count = FindChanges(sideways ? mRows[offset] : mColumns[offset], shared.list);
        const int ownCount = FindChanges(sideways ? mColumns[offset] : mRows[offset], ownChanges);
        const Change* columns = sideways ? ownChanges : shared.list;
        const Change* rows = sideways ? shared.list : ownChanges;
        const int columnCount = sideways ? ownCount : shared.count;
        const int rowCount = sideways ? shared.count : ownCount;
        int c = 0, r = 0;
        if (!IsPassable(mLevel, columns[0].index, rows[0].index)) return false;
        for (;;) {
            const int nextColumn = c + 1 < columnCount ? columns[c + 1].sample : SAMPLE_COUNT;
            const int nextRow = r + 1 < rowCount ? rows[r + 1].sample : SAMPLE_COUNT;
            const int next = std::min(nextColumn, nextRow);
            if (next == SAMPLE_COUNT) return true;
            if (nextColumn == next) ++c;
            if (nextRow == next) ++r;
            if (!IsPassable(mLevel, columns[c].index, rows[r].index)) return false;
        }
    }

    // Sample 0 and every sample whose index differs from the one before; the count. The
    // next change is expected where the line crosses the next tile edge.
    static int FindChanges(const Axis& axis, Change* changes) {
        int count = 0;
        int at = 0;
        int index = IndexAt(axis, 0);
        changes[count++] = Change{0, index};
        if (axis.length == 0) return count;
        for (;;) {
            const int edge = axis.length > 0 ? index + 1 : index;
            const double crossing =
                (double(edge) * axis.tileSize - axis.start - axis.offset) * 100.0 / double(axis.length);
            int next = crossing >= SAMPLE_COUNT ? SAMPLE_COUNT : std::max(at + 1, int(std::ceil(std::max(crossing, 0.0))));
            next = std::min(next, SAMPLE_COUNT);
            while (next > at + 1 && IndexAt(axis, next - 1) != index) --next;
            while (next < SAMPLE_COUNT && IndexAt(axis, next) == index) ++next;
            if (next == SAMPLE_COUNT) return count;
            at = next;
            index = IndexAt(axis, at);
            changes[count++] = Change{at, index};
        }
    }

    static constexpr int OFFSETS[OFFSET_COUNT][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};

    struct Changes {
        int count = 0;  // 0 until found
        Change list[SAMPLE_COUNT];
    };

    Level* mLevel;
    Axis mColumns[OFFSET_COUNT];
    Axis mRows[OFFSET_COUNT];
    mutable Changes mRowChanges;     // of the sample line itself, for the left and right points
    mutable Changes mColumnChanges;  // likewise, for the upper and lower points
};

}  // namespace

PathFinder::PathFinder() = default;

PathFinder::~PathFinder() = default;

void PathFinder::SetPathTile(PathTile* record, int x, int y, int destX, int destY, int g, int tileCost) {
    record->mTileX = x;
    record->mTileY = y;
    record->mH = 10 * (std::abs(destX - x) + std::abs(destY - y));
    record->mG = Add32(g, tileCost);
    record->mF = Add32(record->mH, record->mG);
}

bool PathFinder::FindPath(Level* level, int startX, int startY, int destX, int destY) {
    if (!StartSearch(level, startX, startY, destX, destY)) return false;
    while (!ContinueSearch(SIZE_MAX)) {
    }
    return mPathFound;
}

bool PathFinder::StartSearch(Level* level, int startX, int startY, int destX, int destY) {
    ClearPath();
    mSearchLevel = nullptr;
    mPathFound = false;
    // Tiles outside the map, and a level without one, count as impassable.
    if (level == nullptr || !level->HasMap() || !IsPassable(level, startX, startY) ||
        !IsPassable(level, destX, destY)) {
        mError = "Start or destination impassable";
        return false;
    }
    if (startX == destX && startY == destY) {
        mError = "Start and destination squre are the same!";
        return false;
    }

    mColumns = level->GetWidth();
    const size_t tileCount = size_t(level->GetWidth()) * size_t(level->GetHeight());
    mRecords.reserve(tileCount);
    // The previous search's closed marks were taken back one by one; the whole map is
    // only cleared when its size changes.
    if (mClosed.size() != tileCount) mClosed.assign(tileCount, 0);
    mOpenList.Reset(size_t(level->GetWidth()), size_t(level->GetHeight()));

    PathTile* start = NewRecord();
    SetPathTile(start, startX, startY, destX, destY, 0, level->GetTile(startX, startY)->GetCost());
    mOpenList.Append(start);
    mSearchLevel = level;
    mDestX = destX;
    mDestY = destY;
    mCurrentX = startX;
    mCurrentY = startY;
    return true;
}

bool PathFinder::ContinueSearch(size_t expansions) {
    if (mSearchLevel == nullptr) return true;
    for (size_t done = 0; done < expansions; ++done) {
        if ((mCurrentX == mDestX && mCurrentY == mDestY) || mOpenList.IsEmpty()) return EndSearch();
        mOpenList.Sort();
        mCurrent = mOpenList.Front();
        mCurrentX = mCurrent->mTileX;
        mCurrentY = mCurrent->mTileY;
        mClosedList.push_back(mCurrent);
        mClosed[size_t(mCurrentY) * size_t(mColumns) + size_t(mCurrentX)] = 1;
        mOpenList.PopFront();
        ExpandCurrent(mSearchLevel, mDestX, mDestY);
    }
    if ((mCurrentX == mDestX && mCurrentY == mDestY) || mOpenList.IsEmpty()) return EndSearch();
    return false;
}

bool PathFinder::EndSearch() {
    Level* level = mSearchLevel;
    mSearchLevel = nullptr;
    if (mCurrentX != mDestX || mCurrentY != mDestY) {
        mError = "No path found!";
        return true;
    }
    BuildPath();
    SmoothPath(level);
    mPathFound = true;
    return true;
}

// Neighbours off the map are clamped onto the border, so one border tile can come up
// twice in a single expansion.
void PathFinder::ExpandCurrent(Level* level, int destX, int destY) {
    const int currentX = mCurrent->mTileX;
    const int currentY = mCurrent->mTileY;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            if (i == 0 && j == 0) continue;
            const int x = Clamp(currentX + i, 0, level->GetWidth() - 1);
            const int y = Clamp(currentY + j, 0, level->GetHeight() - 1);
            if (x == currentX && y == currentY) continue;
            const Tile* tile = level->GetTile(x, y);
            // A grid entry the loader left empty is impassable, as everywhere else.
            if (tile == nullptr || !tile->IsPassable() || IsClosed(x, y)) continue;
            // A diagonal step adds 4, a straight one nothing; the tile's cost comes on top.
            const int32_t g =
                Add32(mCurrent->mG, 4 * (1 - std::abs(std::abs(currentX - x) - std::abs(currentY - y))));
            const int cost = tile->GetCost();
            PathTile* open = mOpenList.Find(x, y);
            if (open == nullptr) {
                PathTile* record = NewRecord();
                SetPathTile(record, x, y, destX, destY, g, cost);
                record->mParent = mCurrent;
                mOpenList.Append(record);
            } else if (Add32(g, cost) < open->mG) {
                SetPathTile(open, x, y, destX, destY, g, cost);
                open->mParent = mCurrent;
                mOpenList.Changed(open);
                mOpenList.Sort();
            }
        }
    }
}

PathTile* PathFinder::NewRecord() {
    mRecords.emplace_back();
    return &mRecords.back();
}

int PathFinder::FindTileIndex(const std::vector<PathTile*>& list, int x, int y) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->mTileX == x && list[i]->mTileY == y) return int(i);
    }
    return -1;
}

void PathFinder::BuildPath() {
    if (mClosedList.empty()) return;
    for (PathTile* record = mClosedList.back(); record != nullptr; record = record->mParent) mPath.push_back(record);
}

bool PathFinder::SmoothPath(Level* level) {
    if (mPath.empty()) {
        mError = "Attempted to smooth path, but path does not exist!";
        return false;
    }
    // A later pass often asks again about a line an earlier one found blocked; the answer
    // depends on the two tiles alone, so it is kept.
    std::vector<std::pair<const PathTile*, const PathTile*>> blocked;  // ascending
    bool removed = true;
    while (removed) {
        removed = false;
        size_t anchor = 0;
        size_t probe = 1;
        while (probe + 1 < mPath.size()) {
            const std::pair<const PathTile*, const PathTile*> line(mPath[anchor], mPath[probe + 1]);
            const auto known = std::lower_bound(blocked.begin(), blocked.end(), line);
            const bool wasBlocked = known != blocked.end() && *known == line;
            const bool walkable = !wasBlocked && IsLineWalkable(level, line.first, line.second);
            if (!walkable && !wasBlocked) blocked.insert(known, line);
            if (walkable) {
                mPath.erase(mPath.begin() + std::ptrdiff_t(probe));
                removed = true;
            } else {
                anchor = probe;
                ++probe;
            }
        }
    }
    return true;
}

// Samples the line between the tile centres 100 times (the last one a hundredth short of
// b) and tests the four points a fifth of a tile left, up, down and right of each sample.
bool PathFinder::IsLineWalkable(Level* level, const PathTile* a, const PathTile* b) {
    if (level == nullptr || !level->HasMap()) return false;
    const LineSamples samples(level, a, b);
    for (int offset = 0; offset < LineSamples::OFFSET_COUNT; ++offset) {
        if (!samples.IsOffsetWalkable(offset)) return false;
    }
    return true;
}

void PathFinder::ClearPath() {
    mPath.clear();
    for (const PathTile* record : mClosedList) {
        mClosed[size_t(record->mTileY) * size_t(mColumns) + size_t(record->mTileX)] = 0;
    }
    mClosedList.clear();
    mOpenList.Clear();
    mRecords.clear();
    mCurrent = nullptr;
}

PathTile* PathFinder::GetPathPoint(int index) {
    const int count = GetPathLength();
    if (count == 0) return nullptr;
    if (index < 0) index = 0;
    if (index >= count - 1) index = count - 1;
    mPathIndex = index;
    return mPath[size_t(count - 1 - index)];
}

PathTile* PathFinder::StepPathPoint(int offset) {
    const int count = GetPathLength();
    if (count == 0) return nullptr;
    int index = mPathIndex + offset;
    if (index < 0) index = 0;
    if (index >= count - 1) index = count - 1;
    mPathIndex = index;
    return mPath[size_t(index)];
}

}  // namespace Quillmoor
