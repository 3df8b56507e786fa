// OpenList.h - the path search's open list with a per-tile index. Its sort gives exactly
// the order of a selection sort ascending by F (first minimum taken, then swapped into
// place), but touches only the entries that sort would move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/PathTile.h"

namespace Quillmoor {

class OpenList {
public:
    // Forgets every entry and makes room for the tiles of a columns x rows map.
    void Reset(size_t columns, size_t rows);

    bool IsEmpty() const { return mHead == mItems.size(); }
    int Size() const { return int(mItems.size() - mHead); }
    PathTile* Front() const { return mItems[mHead].record; }
    // The entry at a position counted from the front.
    PathTile* At(int position) const { return mItems[mHead + size_t(position)].record; }
    // The open record of a tile, null when it has none.
    PathTile* Find(int column, int row) const { return mOpenRecords[TileOf(column, row)]; }

    void Append(PathTile* record);
    void PopFront();
    // The record's F has changed in place; the next Sort puts it where it belongs.
    void Changed(PathTile* record);
    // The selection sort's order; see the file comment.
    void Sort();

private:
    // The sort reads F from the entry, next to its neighbours, not through the record.
    struct Entry {
        int32_t f;
        uint32_t tile;
        PathTile* record;
    };

    size_t TileOf(int column, int row) const { return size_t(row) * mColumns + size_t(column); }
    size_t TileOf(const PathTile* record) const { return TileOf(record->mTileX, record->mTileY); }
    void MarkDirty(size_t position);
    // Drops the popped entries once they make up most of the storage.
    void Compact();
    // The dirty position whose entry the selection sort would take first among them.
    size_t SmallestDirty() const;
    // Fills mCarried from mDirty.
    void CollectCarried();
    size_t SortCleanRun(size_t position, size_t runEnd);
    size_t SkipKept(size_t position, size_t runEnd, int32_t f) const;
    void SortDirtyPosition(size_t& position);

    size_t mColumns = 0;  // tiles are numbered row by row
    std::vector<Entry> mItems;  // entries before mHead have been popped
    size_t mHead = 0;
    std::vector<PathTile*> mOpenRecords;  // per tile: its open record, or null
    // Positions whose entries may be out of order, ascending. Entries elsewhere after
    // mHead are in ascending F order among themselves.
    std::vector<size_t> mDirty;
    // During a sort: the dirty entries' F and positions from mCarriedHead on, ascending by F,
    // then position (the order in which the selection sort takes them).
    struct Carried {
        int32_t f;
        size_t position;
        bool operator<(const Carried& other) const {
            return f != other.f ? f < other.f : position < other.position;
        }
    };
    std::vector<Carried> mCarried;
    size_t mCarriedHead = 0;
};

}  // namespace Quillmoor
