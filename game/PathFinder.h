// PathFinder.h - A* search over a level's tiles (eight neighbours, per-tile costs and
// passability), then smoothing of the path by walkable straight lines.
#pragma once

#include <string>
#include <vector>

#include "game/OpenList.h"
#include "game/PathTile.h"

namespace Quillmoor {

class Level;

class PathFinder {
public:
    PathFinder();
    ~PathFinder();
    PathFinder(const PathFinder&) = delete;
    PathFinder& operator=(const PathFinder&) = delete;

    // True when a path was found: it is then smoothed and held until the next search.
    bool FindPath(Level* level, int startX, int startY, int destX, int destY);
    // The same search in steps, so that a caller on a large map can go on with its frames:
    // StartSearch is false (with the error set) when the search cannot begin; each
    // ContinueSearch expands at most that many tiles and is true once the search has
    // ended, IsPathFound then telling how. A new start drops the unfinished search.
    bool StartSearch(Level* level, int startX, int startY, int destX, int destY);
    bool ContinueSearch(size_t expansions);
    bool IsSearching() const { return mSearchLevel != nullptr; }
    bool IsPathFound() const { return mPathFound; }
    int GetPathLength() const { return int(mPath.size()); }
    // Counted from the start (0) to the destination; the index is clamped and kept.
    // Null when there is no path.
    PathTile* GetPathPoint(int index);
    // Moves the kept index by the offset (clamped); counted from the destination end.
    PathTile* StepPathPoint(int offset);
    void SetPathIndex(int index) { mPathIndex = index; }
    int GetPathIndex() const { return mPathIndex; }
    int GetOpenCount() const { return mOpenList.Size(); }
    int GetClosedCount() const { return int(mClosedList.size()); }
    std::string GetError() const { return mError; }
    void ClearError() { mError.clear(); }

    void SetPathTile(PathTile* record, int x, int y, int destX, int destY, int g, int tileCost);
    void SortOpenList() { mOpenList.Sort(); }
    // Index of the first record of the list on that tile, -1 when there is none.
    static int FindTileIndex(const std::vector<PathTile*>& list, int x, int y);
    void BuildPath();
    bool SmoothPath(Level* level);
    static bool IsLineWalkable(Level* level, const PathTile* a, const PathTile* b);
    void ClearPath();

private:
    bool EndSearch();
    // Puts the neighbours of mCurrent on the open list or improves their records.
    void ExpandCurrent(Level* level, int destX, int destY);
    PathTile* NewRecord();
    bool IsClosed(int x, int y) const { return mClosed[size_t(y) * size_t(mColumns) + size_t(x)] != 0; }

    OpenList mOpenList;
    std::vector<PathTile*> mClosedList;  // in the order of expansion
    std::vector<PathTile*> mPath;        // destination first, start last
    PathTile* mCurrent = nullptr;
    std::string mError;
    int mPathIndex = 0;

    // The records of the current search; a tile gets at most one, so room for every tile
    // is reserved and the pointers stay put.
    std::vector<PathTile> mRecords;
    std::vector<uint8_t> mClosed;  // per tile, row by row
    int mColumns = 0;

    // The search under way: its level (null when none), destination and current tile.
    Level* mSearchLevel = nullptr;
    int mDestX = 0, mDestY = 0;
    int mCurrentX = 0, mCurrentY = 0;
    bool mPathFound = false;
};

}  // namespace Quillmoor
