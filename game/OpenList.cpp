// OpenList.cpp - the open list's entries, per-tile records and its sort.
//
// How a selection sort treats a list that was sorted before a few entries were appended
// (and perhaps one was given a smaller F in place): at each position of the sorted part
// the entry there stays, unless one of the positions still unsettled - those of the new
// entries, and the changed one's until it comes up - holds a smaller F; then the first
// of the smallest of those is taken and the entry of the position moves to the place it
// left. So those few places ("slots") hold a changing set of entries, each of which ends
// in the order of its F at the point where it leaves its slot, and:
// - near the front, where the new F values lie, every sorted entry is met in turn;
// - above the largest new F every slot holds a smaller F than what comes. A lone entry
//   of its F swaps with the slot taken first and stays where it is in the F order, so a
//   run of lone entries only turns the order in which the slots are taken: it is
//   counted, not walked. A group of m entries of one F gives its first min(m, k) to the
//   first slots taken, which then leave by position among themselves; the rest of the
//   group comes first;
// - once the sorted part ends, the slots are selection-sorted among themselves.
// Only the last few entries can still be in a slot at that end; everything below them
// is written as soon as its order is known. Two changed entries in one sort (never the
// case in a search) take the selection sort's rule position by position.
#include "game/OpenList.h"

#include <algorithm>
#include <climits>

namespace Quillmoor {

void OpenList::Reset(size_t columns, size_t rows) {
    Clear();
    mColumns = columns;
    if (mOpenRecords.size() != columns * rows) mOpenRecords.assign(columns * rows, nullptr);
}

void OpenList::Clear() {
    for (const Entry& entry : mItems) mOpenRecords[entry.tile] = nullptr;
    for (const Entry& entry : mPending) mOpenRecords[entry.tile] = nullptr;
    mItems.clear();
    mGroups.clear();
    mPending.clear();
    mChanged.clear();
}

PathTile* OpenList::At(int position) const {
    const size_t place = size_t(position);
    if (place < mItems.size()) return mItems[mItems.size() - 1 - place].record;
    return mPending[place - mItems.size()].record;
}

void OpenList::Append(PathTile* record) {
    const size_t tile = TileOf(record);
    mPending.push_back(Entry{record->mF, uint32_t(tile), record});
    mOpenRecords[tile] = record;
}

void OpenList::PopFront() {
    if (mItems.empty()) {
        mOpenRecords[mPending.front().tile] = nullptr;
        mPending.erase(mPending.begin());
        return;
    }
    const size_t last = mItems.size() - 1;
    mOpenRecords[mItems[last].tile] = nullptr;
    mItems.pop_back();
    if (!mGroups.empty() && mGroups.back().start + mGroups.back().size > last) {
        if (--mGroups.back().size < 2) mGroups.pop_back();
    }
    mChanged.erase(std::remove(mChanged.begin(), mChanged.end(), last), mChanged.end());
}

// The sorted entry keeps its old F until the sort, so that the entries stay searchable.
void OpenList::Changed(PathTile* record) {
    for (Entry& entry : mPending) {
        if (entry.record != record) continue;
        entry.f = record->mF;
        return;
    }
    // A better way is mostly found to a tile near the front.
    for (size_t index = mItems.size(); index-- > 0;) {
        if (mItems[index].record != record) continue;
        if (std::find(mChanged.begin(), mChanged.end(), index) == mChanged.end()) mChanged.push_back(index);
        return;
    }
}

void OpenList::Sort() {
    if (mChanged.size() > 1) {
        SortAnyChange();
    } else if (!mPending.empty() || !mChanged.empty()) {
        SortNearFront();
    }
    mPending.clear();
    mChanged.clear();
}

// The new entries and the changed one, with every sorted entry whose F lies between
// theirs (the changed one's old F included): that range is sorted entry by entry, the
// rest above it group by group.
void OpenList::SortNearFront() {
    int32_t low = INT32_MAX, high = INT32_MIN;
    for (const Entry& entry : mPending) low = std::min(low, entry.f), high = std::max(high, entry.f);
    const size_t changedIndex = mChanged.empty() ? SIZE_MAX : mChanged.front();
    if (!mChanged.empty()) {
        low = std::min(low, mItems[changedIndex].record->mF);
        high = std::max(high, mItems[changedIndex].f);
    }
    const auto begin = mItems.begin();
    const size_t rangeBegin =
        size_t(std::partition_point(begin, mItems.end(), [high](const Entry& e) { return e.f > high; }) - begin);
    const size_t rangeEnd =
        size_t(std::partition_point(begin + std::ptrdiff_t(rangeBegin), mItems.end(), [low](const Entry& e) {
                   return e.f >= low;
               }) - begin);
    const size_t firstInRange = size_t(
        std::partition_point(mGroups.begin(), mGroups.end(), [rangeBegin](const Group& g) { return g.start < rangeBegin; }) -
        mGroups.begin());
    const size_t firstBelow = size_t(
        std::partition_point(mGroups.begin(), mGroups.end(), [rangeEnd](const Group& g) { return g.start < rangeEnd; }) -
        mGroups.begin());

    PlaceRange(rangeBegin, rangeEnd, changedIndex);
    PassAbove(rangeBegin, firstInRange);
    ReleaseSlotsInOrder();

    const size_t added = mPending.size();
    for (size_t g = firstBelow; g < mGroups.size(); ++g) mGroups[g].start += added;
    RebuildGroups(rangeBegin, rangeEnd + added, mRangeGroups);
    mGroups.erase(mGroups.begin() + std::ptrdiff_t(firstInRange), mGroups.begin() + std::ptrdiff_t(firstBelow));
    mGroups.insert(mGroups.begin() + std::ptrdiff_t(firstInRange), mRangeGroups.begin(), mRangeGroups.end());
}

// Makes room for the new entries at the range's end and sorts the range entry by entry,
// the changed entry's slot first and the new entries' slots after it. Where each F's
// entries go is known beforehand from how many there are of it.
void OpenList::PlaceRange(size_t rangeBegin, size_t rangeEnd, size_t changedIndex) {
    const size_t count = mItems.size();
    mRange.assign(mItems.rbegin() + std::ptrdiff_t(count - rangeEnd), mItems.rbegin() + std::ptrdiff_t(count - rangeBegin));
    const size_t changedAt = changedIndex == SIZE_MAX ? SIZE_MAX : rangeEnd - 1 - changedIndex;
    if (changedAt != SIZE_MAX) mRange[changedAt].f = mRange[changedAt].record->mF;
    mItems.insert(mItems.begin() + std::ptrdiff_t(rangeEnd), mPending.size(), Entry{});

    // Where each F's entries go: the range (in order, but for the changed entry) merged
    // with the few F values of the entries in the slots.
    mRangeF.clear();
    if (changedAt != SIZE_MAX) mRangeF.push_back(mRange[changedAt].f);
    for (const Entry& entry : mPending) mRangeF.push_back(entry.f);
    for (size_t t = 1; t < mRangeF.size(); ++t) {
        for (size_t u = t; u > 0 && mRangeF[u - 1] > mRangeF[u]; --u) std::swap(mRangeF[u - 1], mRangeF[u]);
    }
    mRangeCursors.clear();
    mCursors.clear();
    size_t place = rangeEnd + mPending.size();  // below the front-most place of the next F
    const size_t rangeSize = mRange.size();
    size_t r = 0, v = 0;
    for (;;) {
        if (r == changedAt) ++r;
        const bool inRange = r < rangeSize, inSlots = v < mRangeF.size();
        if (!inRange && !inSlots) break;
        const int32_t f = !inSlots || (inRange && mRange[r].f < mRangeF[v]) ? mRange[r].f : mRangeF[v];
        size_t entries = 0;
        for (; r < rangeSize && (r == changedAt || mRange[r].f == f); ++r) entries += r != changedAt;
        for (; v < mRangeF.size() && mRangeF[v] == f; ++v) ++entries;
        mRangeCursors.emplace_back(f, mCursors.size());
        mCursors.push_back(place - 1);
        place -= entries;
    }

    mSlots.clear();
    if (changedAt != SIZE_MAX) mSlots.push_back(Slot{mRange[changedAt], CursorOf(mRange[changedAt].f)});
    for (const Entry& entry : mPending) mSlots.push_back(Slot{entry, CursorOf(entry.f)});
    size_t cursorAt = 0;  // the range's F values only grow
    for (size_t i = 0; i < rangeSize; ++i) {
        Slot head{mRange[i], 0};
        if (i == changedAt) {
            // The changed entry's place comes up: what it holds now stands there.
            head = mSlots.front();
            mSlots.erase(mSlots.begin());
        } else {
            while (mRangeCursors[cursorAt].first < head.entry.f) ++cursorAt;
            head.cursor = mRangeCursors[cursorAt].second;
        }
        size_t best = SIZE_MAX;
        for (size_t s = 0; s < mSlots.size(); ++s) {
            if (mSlots[s].entry.f < head.entry.f && (best == SIZE_MAX || mSlots[s].entry.f < mSlots[best].entry.f)) best = s;
        }
        if (best == SIZE_MAX) {
            Release(head);
        } else {
            Release(mSlots[best]);
            mSlots[best] = head;
        }
    }
}

size_t OpenList::CursorOf(int32_t f) const {
    auto found = std::lower_bound(mRangeCursors.begin(), mRangeCursors.end(), f,
                                  [](const std::pair<int32_t, size_t>& key, int32_t value) { return key.first < value; });
    return found->second;
}

// Above the range, group by group up to the end of the list. The last few entries are
// passed with the slots' entries kept, as the final selection sort among the slots
// needs them; at least k entries up to a group's end, so that nothing from below is
// still in a slot at the end.
void OpenList::PassAbove(size_t rangeBegin, size_t groupsAbove) {
    const size_t slots = mSlots.size();
    if (slots == 0) return;
    mTakeOrder.resize(slots);
    for (size_t s = 0; s < slots; ++s) mTakeOrder[s] = s;
    // By F, the earlier slot first among equal ones; few slots, so by insertion.
    for (size_t t = 1; t < slots; ++t) {
        for (size_t u = t; u > 0 && mSlots[mTakeOrder[u - 1]].entry.f > mSlots[mTakeOrder[u]].entry.f; --u) {
            std::swap(mTakeOrder[u - 1], mTakeOrder[u]);
        }
    }
    size_t tracked = std::min(slots, rangeBegin);
    for (size_t g = 0; g < groupsAbove && mGroups[g].start < tracked; ++g) {
        tracked = std::max(tracked, mGroups[g].start + mGroups[g].size);
    }
    size_t next = rangeBegin;
    size_t g = groupsAbove;
    // Step by step while a slot still holds an entry from the range, then quickly.
    const auto holdsRangeEntry = [this] {
        return std::any_of(mSlots.begin(), mSlots.end(), [](const Slot& slot) { return slot.cursor != NO_CURSOR; });
    };
    for (; g > 0 && mGroups[g - 1].start >= tracked && holdsRangeEntry(); --g) {
        const Group group = mGroups[g - 1];
        PassSinglesBetween(next, group.start + group.size, tracked);
        PassGroup(group, false);
        next = group.start;
    }
    if (g > 0 && mGroups[g - 1].start >= tracked && !holdsRangeEntry()) PassGroupsQuickly(next, g, tracked);
    for (; g > 0; --g) {
        const Group group = mGroups[g - 1];
        PassSinglesBetween(next, group.start + group.size, tracked);
        PassGroup(group, group.start < tracked);
        next = group.start;
    }
    PassSinglesBetween(next, 0, tracked);
}

// PassSingles and PassGroup for the stretch where no slot holds an entry to be written:
// only the order in which the slots are taken is kept, as a ring that turns.
void OpenList::PassGroupsQuickly(size_t& next, size_t& g, size_t tracked) {
    const size_t slots = mSlots.size();
    mMoving.resize(slots);
    mSlotOf.resize(slots);
    size_t* const ring = mTakeOrder.data();
    Entry* const moving = mMoving.data();
    size_t* const slotOf = mSlotOf.data();
    const Group* const groups = mGroups.data();
    Entry* const items = mItems.data();
    size_t head = 0;
    size_t top = next;
    size_t left = g;
    for (; left > 0 && groups[left - 1].start >= tracked; --left) {
        const Group group = groups[left - 1];
        const size_t size = group.size;
        const size_t singles = top - (group.start + size);
        head += singles;
        if (head >= slots) head = uint32_t(head) % uint32_t(slots);  // lists stay far below 2^32
        top = group.start;
        Entry* const entries = items + group.start;
        if (size >= slots) {
            // Its first k entries fill every slot and follow the rest by slot: the one
            // taken t-th goes into the slot at ring place head + t.
            for (size_t t = 0; t < slots; ++t) moving[t] = entries[size - 1 - t];
            for (size_t t = size; t-- > slots;) entries[t] = entries[t - slots];
            for (size_t t = 0, place = head; t < slots; ++t) {
                entries[slots - 1 - ring[place]] = moving[t];
                if (++place == slots) place = 0;
            }
            for (size_t s = 0; s < slots; ++s) ring[s] = s;
            head = 0;
            continue;
        }
        // Fewer entries than slots: they end in the order of the slots they take, which
        // are then taken in that order.
        const size_t second = head + 1 == slots ? 0 : head + 1;
        if (size == 2) {
            if (ring[head] > ring[second]) {
                std::swap(ring[head], ring[second]);
                std::swap(entries[0], entries[1]);
            }
        } else {
            for (size_t t = 0, place = head; t < size; ++t) {
                moving[t] = entries[size - 1 - t];
                slotOf[t] = ring[place];
                if (++place == slots) place = 0;
            }
            for (size_t t = 1; t < size; ++t) {
                for (size_t u = t; u > 0 && slotOf[u - 1] > slotOf[u]; --u) {
                    std::swap(slotOf[u - 1], slotOf[u]);
                    std::swap(moving[u - 1], moving[u]);
                }
            }
            for (size_t t = 0, place = head; t < size; ++t) {
                entries[size - 1 - t] = moving[t];
                ring[place] = slotOf[t];
                if (++place == slots) place = 0;
            }
        }
        head += size;
        if (head >= slots) head -= slots;
    }
    next = top;
    g = left;
    std::rotate(mTakeOrder.begin(), mTakeOrder.begin() + std::ptrdiff_t(head), mTakeOrder.end());
}

// The lone entries at [bottom, top), the part below `tracked` counted only.
void OpenList::PassSinglesBetween(size_t top, size_t bottom, size_t tracked) {
    if (top > tracked && bottom < tracked) {
        PassSingles(top, top - tracked, false);
        PassSingles(tracked, tracked - bottom, true);
    } else {
        PassSingles(top, top - bottom, bottom < tracked);
    }
}

// Each lone entry takes the slot taken first and is taken last itself; after k of them
// every slot holds one, so only the last k are put in, and the order turns by the count.
void OpenList::PassSingles(size_t top, size_t count, bool track) {
    if (count == 0) return;
    const size_t slots = mSlots.size();
    const size_t passing = std::min(count, slots);
    for (size_t t = 0; t < passing; ++t) Release(mSlots[mTakeOrder[t]]);
    for (size_t j = count - passing; j < count; ++j) {
        Slot& slot = mSlots[mTakeOrder[j % slots]];
        slot.cursor = NO_CURSOR;
        if (track) slot.entry = mItems[top - 1 - j];
    }
    std::rotate(mTakeOrder.begin(), mTakeOrder.begin() + std::ptrdiff_t(count % slots), mTakeOrder.end());
}

// The group's first c entries (c = min(k, its size)) go to the first c slots taken; the
// rest of the group moves to its front, and those c follow them in slot order.
void OpenList::PassGroup(const Group& group, bool track) {
    const size_t slots = mSlots.size();
    const size_t size = group.size;
    const size_t moving = std::min(slots, size);
    for (size_t t = 0; t < moving; ++t) Release(mSlots[mTakeOrder[t]]);
    Entry* entries = mItems.data() + group.start;
    mMoving.resize(moving);
    for (size_t t = 0; t < moving; ++t) mMoving[t] = entries[size - 1 - t];
    std::copy_backward(entries, entries + (size - moving), entries + size);
    if (track) {
        const size_t cursor = mCursors.size();
        mCursors.push_back(group.start + moving - 1);
        for (size_t t = 0; t < moving; ++t) mSlots[mTakeOrder[t]] = Slot{mMoving[t], cursor};
    } else {
        // Nothing taken later has an F as small, so they leave in slot order: written now.
        mSlotOf.assign(slots, SIZE_MAX);
        for (size_t t = 0; t < moving; ++t) mSlotOf[mTakeOrder[t]] = t;
        Entry* write = entries + moving;
        for (size_t s = 0; s < slots; ++s) {
            if (mSlotOf[s] != SIZE_MAX) *--write = mMoving[mSlotOf[s]];
        }
        for (size_t t = 0; t < moving; ++t) mSlots[mTakeOrder[t]].cursor = NO_CURSOR;
    }
    std::sort(mTakeOrder.begin(), mTakeOrder.begin() + std::ptrdiff_t(moving));
    std::rotate(mTakeOrder.begin(), mTakeOrder.begin() + std::ptrdiff_t(moving), mTakeOrder.end());
}

void OpenList::Release(const Slot& slot) {
    if (slot.cursor != NO_CURSOR) mItems[mCursors[slot.cursor]--] = slot.entry;
}

// The end of the list: the slots, in their places' order, selection-sorted.
void OpenList::ReleaseSlotsInOrder() {
    for (size_t i = 0; i + 1 < mSlots.size(); ++i) {
        size_t smallest = i;
        for (size_t j = i + 1; j < mSlots.size(); ++j) {
            if (mSlots[j].entry.f < mSlots[smallest].entry.f) smallest = j;
        }
        std::swap(mSlots[i], mSlots[smallest]);
    }
    for (const Slot& slot : mSlots) Release(slot);
}

// Rare: more than one entry changed. The selection sort's rule position by position:
// the candidates for a position are its own entry, every unsettled place after it and,
// when the position was unsettled, the first settled entry after it (the settled ones
// are in order among themselves); the first of the smallest wins.
void OpenList::SortAnyChange() {
    mRange.assign(mItems.rbegin(), mItems.rend());
    const size_t sorted = mRange.size();
    std::vector<size_t> unsettled;
    for (size_t index : mChanged) {
        mRange[sorted - 1 - index].f = mRange[sorted - 1 - index].record->mF;
        unsettled.push_back(sorted - 1 - index);
    }
    for (size_t i = 0; i < mPending.size(); ++i) {
        mRange.push_back(mPending[i]);
        unsettled.push_back(sorted + i);
    }
    std::sort(unsettled.begin(), unsettled.end());
    for (size_t i = 0; i + 1 < mRange.size() && !unsettled.empty(); ++i) {
        const bool wasUnsettled = unsettled.front() == i;
        if (wasUnsettled) unsettled.erase(unsettled.begin());
        size_t best = i;
        bool bestSettled = false;
        if (wasUnsettled) {
            size_t settled = i + 1;
            for (size_t u = 0; u < unsettled.size() && unsettled[u] == settled; ++u) ++settled;
            if (settled < mRange.size() && mRange[settled].f < mRange[best].f) best = settled, bestSettled = true;
        }
        for (size_t u : unsettled) {
            if (mRange[u].f < mRange[best].f || (mRange[u].f == mRange[best].f && u < best)) best = u, bestSettled = false;
        }
        if (best == i) continue;
        std::swap(mRange[i], mRange[best]);
        if (bestSettled) unsettled.insert(std::lower_bound(unsettled.begin(), unsettled.end(), best), best);
    }
    mItems.assign(mRange.rbegin(), mRange.rend());
    RebuildGroups(0, mItems.size(), mGroups);
}

void OpenList::RebuildGroups(size_t begin, size_t end, std::vector<Group>& groups) const {
    groups.clear();
    for (size_t i = begin; i < end;) {
        size_t j = i + 1;
        while (j < end && mItems[j].f == mItems[i].f) ++j;
        if (j - i > 1) groups.push_back(Group{i, j - i});
        i = j;
    }
}

}  // namespace Quillmoor
