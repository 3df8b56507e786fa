// OpenList.h - the path search's open list with a per-tile index. Its sort gives exactly
// the order of a selection sort ascending by F (first minimum taken, then swapped into
// place), but works only where that sort changes the order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/PathTile.h"

namespace Quillmoor {

class OpenList {
public:
    // Forgets every entry and makes room for the tiles of a columns x rows map.
    void Reset(size_t columns, size_t rows);
    // Forgets every entry; the room stays.
    void Clear();

    bool IsEmpty() const { return mItems.empty() && mPending.empty(); }
    int Size() const { return int(mItems.size() + mPending.size()); }
    PathTile* Front() const { return At(0); }
    // The entry at a position counted from the front.
    PathTile* At(int position) const;
    // The open record of a tile, null when it has none.
    PathTile* Find(int column, int row) const { return mOpenRecords[TileOf(column, row)]; }

    void Append(PathTile* record);
    void PopFront();
    // The record's F has changed in place; the next Sort puts it where it belongs.
    void Changed(PathTile* record);
    // The selection sort's order; see OpenList.cpp.
    void Sort();

private:
    // The sort reads F from the entry, next to its neighbours, not through the record.
    struct Entry {
        int32_t f;
        uint32_t tile;
        PathTile* record;
    };
    // Two or more sorted entries of one F: mItems[start, start + size).
    struct Group {
        size_t start;
        size_t size;
    };
    // During a sort, a place whose entry is still to be put where it ends: `cursor`
    // indexes mCursors, the place in mItems where it is written, or is NO_CURSOR for an
    // entry that is in its place already.
    struct Slot {
        Entry entry;
        size_t cursor;
    };
    static constexpr size_t NO_CURSOR = SIZE_MAX;

    size_t TileOf(int column, int row) const { return size_t(row) * mColumns + size_t(column); }
    size_t TileOf(const PathTile* record) const { return TileOf(record->mTileX, record->mTileY); }

    // The steps of a sort, described in OpenList.cpp.
    void SortNearFront();
    void SortAnyChange();
    void PlaceRange(size_t rangeBegin, size_t rangeEnd, size_t changedIndex);
    size_t CursorOf(int32_t f) const;
    void PassAbove(size_t rangeBegin, size_t groupsAbove);
    void PassGroupsQuickly(size_t& next, size_t& g, size_t tracked);
    void PassSinglesBetween(size_t top, size_t bottom, size_t tracked);
    void PassSingles(size_t top, size_t count, bool track);
    void PassGroup(const Group& group, bool track);
    void Release(const Slot& slot);
    void ReleaseSlotsInOrder();
    void RebuildGroups(size_t begin, size_t end, std::vector<Group>& groups) const;

    size_t mColumns = 0;  // tiles are numbered row by row
    // The sorted entries, last first: the front of the list is mItems.back(), so that
    // taking it and placing new entries, whose F is mostly near the front's, move little.
    std::vector<Entry> mItems;
    std::vector<Group> mGroups;    // the groups of mItems, by start
    std::vector<Entry> mPending;   // appended since the last sort, in order
    std::vector<size_t> mChanged;  // indices in mItems of records changed since then
    std::vector<PathTile*> mOpenRecords;  // per tile: its open record, or null

    // The sort's working state: the places still to be settled (by position in the list),
    // the order in which the selection sort takes them (by F, then position), the places
    // where entries are written, and the range near the front that is sorted entry by
    // entry, with its F values and where each one's entries go.
    std::vector<Slot> mSlots;
    std::vector<size_t> mTakeOrder;
    std::vector<size_t> mCursors;
    std::vector<Entry> mRange;
    std::vector<int32_t> mRangeF;
    std::vector<std::pair<int32_t, size_t>> mRangeCursors;
    std::vector<Entry> mMoving;
    std::vector<size_t> mSlotOf;
    std::vector<Group> mRangeGroups;
};

}  // namespace Quillmoor
