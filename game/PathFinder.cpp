// PathFinder.cpp - the A* search, path building, smoothing and the line test.
#include "game/PathFinder.h"

#include <cstdint>
#include <cstdlib>
#include <set>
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
    std::set<std::pair<const PathTile*, const PathTile*>> blocked;
    bool removed = true;
    while (removed) {
        removed = false;
        size_t anchor = 0;
        size_t probe = 1;
        while (probe + 1 < mPath.size()) {
            const std::pair<const PathTile*, const PathTile*> line(mPath[anchor], mPath[probe + 1]);
            const bool walkable = blocked.count(line) == 0 && IsLineWalkable(level, line.first, line.second);
            if (!walkable) blocked.insert(line);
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
    const int tileWidth = level->GetTileWidth();
    const int tileHeight = level->GetTileHeight();
    const float limitX = float((level->GetWidth() - 1) * tileWidth);
    const float limitY = float((level->GetHeight() - 1) * tileHeight);
    const float ax = float(a->mTileX * tileWidth + tileWidth / 2.0);
    const float ay = float(a->mTileY * tileHeight + tileHeight / 2.0);
    const float bx = float(b->mTileX * tileWidth + tileWidth / 2.0);
    const float by = float(b->mTileY * tileHeight + tileHeight / 2.0);
    static constexpr int OFFSETS[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    // Neighbouring samples mostly fall on the tile tested last for the same offset, which
    // was passable, so only a change of tile is looked up.
    int lastColumn[4] = {-1, -1, -1, -1};
    int lastRow[4] = {-1, -1, -1, -1};
    // Dividing by a power of two is exact as a multiplication by its inverse, which is
    // many times quicker.
    const bool exactInverse = tileWidth > 0 && tileHeight > 0 && (tileWidth & (tileWidth - 1)) == 0 && (tileHeight & (tileHeight - 1)) == 0;
    const float inverseWidth = 1.0f / float(tileWidth);
    const float inverseHeight = 1.0f / float(tileHeight);
    for (int i = 0; i < 100; ++i) {
        const float px = float((bx - ax) * (i / 100.0) + ax);
        const float py = float((by - ay) * (i / 100.0) + ay);
        for (int k = 0; k < 4; ++k) {
            float sx = float(px + OFFSETS[k][0] * tileWidth / 5.0);
            float sy = float(py + OFFSETS[k][1] * tileHeight / 5.0);
            sx = sx < 0 ? 0 : (sx > limitX ? limitX : sx);
            sy = sy < 0 ? 0 : (sy > limitY ? limitY : sy);
            if (sx == px && sy == py) continue;
            const int column = int(exactInverse ? sx * inverseWidth : sx / float(tileWidth));
            const int row = int(exactInverse ? sy * inverseHeight : sy / float(tileHeight));
            if (column == lastColumn[k] && row == lastRow[k]) continue;
            if (!IsPassable(level, column, row)) return false;
            lastColumn[k] = column;
            lastRow[k] = row;
        }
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
