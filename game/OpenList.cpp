// OpenList.cpp - the open list's entries, per-tile positions and its sort.
//
// The sort reproduces a selection sort (for each position, the first entry with the
// smallest F from there on is swapped into it) without scanning: after the last sort the
// list was in order, so only the few entries appended or changed since ("dirty") can make
// a position take another entry. Between dirty positions the entries are in ascending
// order, so a run of positions that keep their entry is skipped by a binary search.
#include "game/OpenList.h"

#include <algorithm>
#include <limits>

namespace Quillmoor {

void OpenList::Reset(size_t columns, size_t rows) {
    mColumns = columns;
    mItems.clear();
    mHead = 0;
    mDirty.clear();
    mPositions.assign(columns * rows, -1);
}

void OpenList::Append(PathTile* record) {
    mItems.push_back(record);
    mPositions[TileOf(record)] = int32_t(mItems.size() - 1);
    MarkDirty(mItems.size() - 1);
}

void OpenList::PopFront() {
    mPositions[TileOf(mItems[mHead])] = -1;
    auto popped = std::find(mDirty.begin(), mDirty.end(), mHead);
    if (popped != mDirty.end()) mDirty.erase(popped);
    ++mHead;
    Compact();
}

void OpenList::Changed(PathTile* record) { MarkDirty(size_t(mPositions[TileOf(record)])); }

void OpenList::MarkDirty(size_t position) {
    auto at = std::lower_bound(mDirty.begin(), mDirty.end(), position);
    if (at == mDirty.end() || *at != position) mDirty.insert(at, position);
}

void OpenList::Swap(size_t a, size_t b) {
    std::swap(mItems[a], mItems[b]);
    mPositions[TileOf(mItems[a])] = int32_t(a);
    mPositions[TileOf(mItems[b])] = int32_t(b);
}

void OpenList::Compact() {
    if (mHead < 4096 || mHead * 2 < mItems.size()) return;
    mItems.erase(mItems.begin(), mItems.begin() + std::ptrdiff_t(mHead));
    for (size_t i = 0; i < mItems.size(); ++i) mPositions[TileOf(mItems[i])] = int32_t(i);
    for (size_t& position : mDirty) position -= mHead;
    mHead = 0;
}

void OpenList::Sort() {
    size_t position = mHead;
    while (position + 1 < mItems.size() && !mDirty.empty()) {
        if (position < mDirty.front()) {
            SortCleanRun(position, mDirty.front());
        } else {
            SortDirtyPosition(position);
        }
    }
    mDirty.clear();
}

// Positions [position, runEnd) hold ordered entries and every dirty entry lies at or after
// runEnd: each keeps its entry until the first whose F exceeds the smallest dirty F, which
// then takes the first dirty entry of that F.
void OpenList::SortCleanRun(size_t& position, size_t runEnd) {
    int32_t smallestDirty = std::numeric_limits<int32_t>::max();
    for (size_t dirty : mDirty) smallestDirty = std::min(smallestDirty, mItems[dirty]->mF);
    auto first = mItems.begin() + std::ptrdiff_t(position);
    auto last = mItems.begin() + std::ptrdiff_t(runEnd);
    auto larger = std::upper_bound(first, last, smallestDirty,
                                   [](int32_t f, const PathTile* record) { return f < record->mF; });
    if (larger == last) {
        position = runEnd;
        return;
    }
    size_t target = size_t(larger - mItems.begin());
    for (size_t dirty : mDirty) {
        if (mItems[dirty]->mF == smallestDirty) {
            Swap(target, dirty);  // the displaced entry now sits at a dirty position
            break;
        }
    }
    position = target + 1;
}

// The position itself is dirty: the candidates are the dirty entries and the first
// ordered entry after it; the earliest of the smallest F wins.
void OpenList::SortDirtyPosition(size_t& position) {
    size_t best = position;
    for (size_t dirty : mDirty) {
        if (mItems[dirty]->mF < mItems[best]->mF) best = dirty;
    }
    size_t clean = position + 1;
    for (size_t k = 1; k < mDirty.size() && mDirty[k] == clean; ++k) ++clean;
    bool cleanWins = clean < mItems.size() &&
                     (mItems[clean]->mF < mItems[best]->mF || (mItems[clean]->mF == mItems[best]->mF && clean < best));
    if (cleanWins) best = clean;
    Swap(position, best);
    mDirty.erase(mDirty.begin());
    if (cleanWins) MarkDirty(clean);
    ++position;
}

}  // namespace Quillmoor
