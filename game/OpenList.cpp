// OpenList.cpp - the open list's entries, per-tile records and its sort.
//
// The sort reproduces a selection sort (for each position, the first entry with the
// smallest F from there on is swapped into it) without scanning: after the last sort the
// list was in order, so only the few entries appended or changed since ("dirty") can make
// a position take another entry. Between dirty positions the entries are in ascending
// order, so a run of positions that keep their entry is skipped by a binary search.
// Where a dirty entry is taken, the entry it displaces becomes the dirty one; past the
// smallest dirty F that happens at nearly every position, so the step is kept to a few
// loads and stores of entries that sit side by side.
#include "game/OpenList.h"

#include <algorithm>
#include <utility>

namespace Quillmoor {

void OpenList::Reset(size_t columns, size_t rows) {
    mColumns = columns;
    mItems.clear();
    mHead = 0;
    mDirty.clear();
    mOpenRecords.assign(columns * rows, nullptr);
}

void OpenList::Append(PathTile* record) {
    const size_t tile = TileOf(record);
    mItems.push_back(Entry{record->mF, uint32_t(tile), record});
    mOpenRecords[tile] = record;
    MarkDirty(mItems.size() - 1);
}

void OpenList::PopFront() {
    mOpenRecords[mItems[mHead].tile] = nullptr;
    auto popped = std::find(mDirty.begin(), mDirty.end(), mHead);
    if (popped != mDirty.end()) mDirty.erase(popped);
    ++mHead;
    Compact();
}

void OpenList::Changed(PathTile* record) {
    for (size_t position = mHead; position < mItems.size(); ++position) {
        if (mItems[position].record != record) continue;
        mItems[position].f = record->mF;
        MarkDirty(position);
        return;
    }
}

void OpenList::MarkDirty(size_t position) {
    auto at = std::lower_bound(mDirty.begin(), mDirty.end(), position);
    if (at == mDirty.end() || *at != position) mDirty.insert(at, position);
}

void OpenList::Compact() {
    if (mHead < 4096 || mHead * 2 < mItems.size()) return;
    mItems.erase(mItems.begin(), mItems.begin() + std::ptrdiff_t(mHead));
    for (size_t& position : mDirty) position -= mHead;
    mHead = 0;
}

size_t OpenList::SmallestDirty() const {
    size_t best = mDirty.front();
    for (size_t dirty : mDirty) {
        if (mItems[dirty].f < mItems[best].f) best = dirty;  // ascending: the first of a tie stays
    }
    return best;
}

void OpenList::CollectCarried() {
    mCarried.clear();
    mCarriedHead = 0;
    for (size_t dirty : mDirty) mCarried.push_back(Carried{mItems[dirty].f, dirty});
    std::sort(mCarried.begin(), mCarried.end());
}

void OpenList::Sort() {
    size_t position = mHead;
    CollectCarried();
    while (position + 1 < mItems.size() && !mDirty.empty()) {
        if (position < mDirty.front()) {
            position = SortCleanRun(position, mDirty.front());
        } else {
            SortDirtyPosition(position);
            CollectCarried();
        }
    }
    mDirty.clear();
}

// Positions [position, runEnd) hold ordered entries and every dirty entry lies at or after
// runEnd. Each position keeps its entry unless the smallest dirty F is below it; positions
// that keep theirs are skipped together. Otherwise it takes the first dirty entry of the
// smallest F, and the displaced entry, now at that dirty position, is carried on in its
// turn; displaced F only grow, so each one's place among the carried is found from the
// back. Returns runEnd.
size_t OpenList::SortCleanRun(size_t position, size_t runEnd) {
    // Room for every entry the run can displace, so that the loop never reallocates.
    mCarried.erase(mCarried.begin(), mCarried.begin() + std::ptrdiff_t(mCarriedHead));
    size_t head = 0;
    size_t tail = mCarried.size();
    mCarried.resize(tail + (runEnd - position));
    Carried* carried = mCarried.data();
    Entry* items = mItems.data();
    while (position < runEnd) {
        const Carried smallest = carried[head];
        if (items[position].f <= smallest.f) {
            position = SkipKept(position, runEnd, smallest.f);
            continue;
        }
        const Entry displaced = items[position];
        items[position] = items[smallest.position];
        items[smallest.position] = displaced;
        ++position;
        ++head;
        const Carried entry{displaced.f, smallest.position};
        size_t at = tail++;
        for (; at > head && entry < carried[at - 1]; --at) carried[at] = carried[at - 1];
        carried[at] = entry;
    }
    mCarried.resize(tail);
    mCarriedHead = head;
    return position;
}

// The first position from there on, before runEnd, whose F exceeds the given one (or
// runEnd). Runs of one F are short: the next few are looked at before searching the rest.
size_t OpenList::SkipKept(size_t position, size_t runEnd, int32_t f) const {
    size_t next = position + 1;
    for (const size_t near = std::min(runEnd, position + 8); next < near; ++next) {
        if (mItems[next].f > f) return next;
    }
    auto first = mItems.begin() + std::ptrdiff_t(next);
    auto last = mItems.begin() + std::ptrdiff_t(runEnd);
    auto larger = std::upper_bound(first, last, f, [](int32_t value, const Entry& entry) { return value < entry.f; });
    return size_t(std::max(larger, first) - mItems.begin());
}

// The position itself is dirty: the candidates are the dirty entries and the first
// ordered entry after it; the earliest of the smallest F wins.
void OpenList::SortDirtyPosition(size_t& position) {
    size_t best = SmallestDirty();
    size_t clean = position + 1;
    for (size_t k = 1; k < mDirty.size() && mDirty[k] == clean; ++k) ++clean;
    bool cleanWins = clean < mItems.size() && (mItems[clean].f < mItems[best].f ||
                                               (mItems[clean].f == mItems[best].f && clean < best));
    if (cleanWins) best = clean;
    std::swap(mItems[position], mItems[best]);
    mDirty.erase(mDirty.begin());
    if (cleanWins) MarkDirty(clean);
    ++position;
}

}  // namespace Quillmoor
