#pragma once
// `fill_grouped`: fills an empty open-addressing table (linear probing) with a long list
// of entries a stretch of the table at a time, for the path network's id tables, whose
// hundreds of thousands of entries would otherwise each miss the processor's caches.
//
// The entries are first grouped by the part of the table their first slot lies in
// (about `kGroupSlots` slots a group; the list's order is kept within a group) and laid
// in the table's own last slots, then entered from there one group after the other, so
// that entering stays within a few kilobytes of the table. The table has more slots
// than entries, so entering stays behind the grouped entries still to be read; should a
// probe reach them, those left are moved out of the table first. The result is the table
// that entering each entry in turn, in the order listed, gives: the same entries, the
// same ones refused.
//
// `table` provides, for slots `at` below `capacity()`:
// - `Entry* slots()`: the table's slots, whose room holds the grouped entries meanwhile;
// - `std::uint64_t spread(const Entry&)`: the number the entry's first slot is scaled
//   from (a larger number never has an earlier first slot);
// - `std::size_t home(const Entry&)`: the entry's first slot;
// - `bool occupied(at)`, and `bool same(at, const Entry&)` for an occupied slot: whether
//   it holds the entry's id already (the entry is then refused);
// - `void place(at, const Entry&)`: enters the entry at a free slot;
// - `void vacate(at)`: makes a slot free again once its grouped entry was read.
// `each(f)` calls `f(entry)` for each entry; it is called twice and must list the same
// entries in the same order both times. `refuse(entry)` is called for each entry
// refused, in the order entered. False, nothing entered, when the list does not leave
// a free slot in the table (the table must be made larger first).

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lib_model::path {

// The slots of one group of `fill_grouped` (a few kilobytes of a table).
inline constexpr std::size_t kGroupSlots = 512;

template <class Entry, class Table, class Each, class Refuse>
[[nodiscard]] bool fill_grouped(Table& table, Each&& each, Refuse&& refuse) {
    const std::size_t capacity = table.capacity();
    Entry* const slots = table.slots();
    // The groups: the entries whose spread numbers begin alike.
    const int bits = std::clamp(static_cast<int>(std::bit_width(capacity / kGroupSlots)), 1, 24);
    const auto group_of = [&](const Entry& entry) {
        return static_cast<std::size_t>(table.spread(entry) >> (64 - bits));
    };
    std::vector<std::size_t> next_in((std::size_t{1} << bits) + 1, 0);
    each([&](const Entry& entry) { ++next_in[group_of(entry) + 1]; });
    for (std::size_t g = 1; g < next_in.size(); ++g) next_in[g] += next_in[g - 1];
    const std::size_t listed = next_in.back();
    if (listed >= capacity) return false;
    // The grouped entries fill the slots from `read` to the end of the table.
    std::size_t read = capacity - listed;
    each([&](const Entry& entry) { slots[read + next_in[group_of(entry)]++] = entry; });
    std::vector<Entry> moved;  // the grouped entries still unread when a probe reached them
    std::size_t moved_read = 0;
    for (std::size_t i = 0; i < listed; ++i) {
        Entry entry;
        if (read < capacity) {
            entry = slots[read];
            table.vacate(read++);
        } else {
            entry = moved[moved_read++];
        }
        std::size_t at = table.home(entry);
        bool repeated = false;
        for (;; at = at + 1 == capacity ? 0 : at + 1) {
            if (at >= read) {
                moved.assign(slots + read, slots + capacity);
                for (std::size_t k = read; k < capacity; ++k) table.vacate(k);
                read = capacity;
            }
            if (!table.occupied(at)) break;
            if (table.same(at, entry)) {
                repeated = true;
                break;
            }
        }
        if (repeated) {
            refuse(entry);
        } else {
            table.place(at, entry);
        }
    }
    return true;
}

}  // namespace lib_model::path
