#pragma once
// `PathIdIndex<Id, Index>`: finds an element of the path graph from its id, keeping for
// each element only its index and 32 bits of its id's hash; the id itself stays in the
// element, where the index reads it back. The path network's segments are found this
// way: half a million of them on a large network, 8 bytes each in one flat table
// instead of the id and the index side by side.
//
// One flat open-addressing table (linear probing, deletion by shifting the entries
// behind back, no tombstones), at most 4/5 of its slots filled; `reserve(n)` sizes it
// for n entries at once. Slot counts are not powers of two: an entry's first slot is
// its 32 hash bits scaled to the slot count, so growing and removing never read an
// id.
//
// Looking up and adding are given `id_at`, a callable that returns the id of the
// element at an index the index holds (every such element is in the graph with the id
// it was entered under); it is asked only where the 32 hash bits match. Removing is
// given the id and the index of the entry and reads no id, so an element may be
// removed from the graph before its entry. Any id, the nil id included, may be a key;
// each index is entered at most once.
//
// Iteration order is the table's and means nothing: the index is looked up, never
// listed for anything shown or stored. Equality: the same entries (indices and hash
// bits), whatever the slot count.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "lib_model/graph/large_blocks.hpp"
#include "lib_model/path/grouped_fill.hpp"

namespace lib_model::path {

template <class Id, class Index>
class PathIdIndex {
public:
    PathIdIndex() = default;
    PathIdIndex(const PathIdIndex& other) { *this = other; }
    PathIdIndex& operator=(const PathIdIndex& other) {
        if (this == &other) return *this;
        slots_ = other.slots_;
        capacity_ = other.capacity_;
        size_ = other.size_;
        return *this;
    }
    PathIdIndex(PathIdIndex&& other) noexcept { swap(other); }
    PathIdIndex& operator=(PathIdIndex&& other) noexcept {
        PathIdIndex moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~PathIdIndex() = default;

    void swap(PathIdIndex& other) noexcept {
        std::swap(slots_, other.slots_);
        std::swap(capacity_, other.capacity_);
        std::swap(size_, other.size_);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The index entered under `id`, if any.
    template <class IdAt>
    std::optional<Index> find(const Id& id, IdAt&& id_at) const {
        if (size_ == 0) return std::nullopt;
        const std::uint32_t h = hash_bits(id);
        for (std::size_t at = home(h);; at = next(at)) {
            const Slot& slot = slots_[at];
            if (slot.index == kVacant) return std::nullopt;
            if (slot.hash == h && id_at(Index(slot.index)) == id) return Index(slot.index);
        }
    }
    template <class IdAt>
    bool contains(const Id& id, IdAt&& id_at) const {
        return find(id, std::forward<IdAt>(id_at)).has_value();
    }

    // Enters `index` under `id` unless `id` is entered already; whether it is new.
    template <class IdAt>
    bool try_emplace(const Id& id, Index index, IdAt&& id_at) {
        if (capacity_ == 0 || (size_ + 1) * 5 > capacity_ * 4) grow_for(size_ + 1);
        return enter(hash_bits(id), index, [&](Index other) { return id_at(other) == id; });
    }

    // Enters every element that `each` lists, as `try_emplace` for each in the order
    // listed would; returns the indices of those refused (their id entered already, by
    // an earlier one or before), ascending. `each(f)` calls `f(index, id)` for each of
    // the `count` elements; it may be called twice and must list the same elements in
    // the same order each time (and `id_at` must give their ids).
    //
    // An empty index given `grouped_from` elements or more (a table of megabytes) is
    // filled a stretch of the table at a time (lib_model/path/grouped_fill.hpp).
    template <class Each, class IdAt>
    std::vector<Index> insert_all(std::size_t count, Each&& each, IdAt&& id_at,
                                  std::size_t grouped_from = kGroupedFrom) {
        reserve(size_ + count);
        std::vector<Index> refused;
        if (size_ != 0 || count < grouped_from || !fill_all_grouped(each, id_at, refused)) {
            each([&](Index index, const Id& id) {
                if (!enter(hash_bits(id), index, [&](Index other) { return id_at(other) == id; })) {
                    refused.push_back(index);
                }
            });
        }
        std::sort(refused.begin(), refused.end());
        return refused;
    }

    // Removes the entry of `index` entered under `id`; whether there was one. The
    // entries probed past it move back so that every entry stays reachable from its
    // first slot.
    bool erase(const Id& id, Index index) {
        if (size_ == 0) return false;
        const std::uint32_t h = hash_bits(id);
        std::size_t hole = home(h);
        for (;; hole = next(hole)) {
            const Slot& slot = slots_[hole];
            if (slot.index == kVacant) return false;
            if (slot.index == index.value() && slot.hash == h) break;
        }
        for (std::size_t at = next(hole);; at = next(at)) {
            if (slots_[at].index == kVacant) break;
            const std::size_t want = home(slots_[at].hash);
            // The entry may fill the hole when its first slot does not lie in (hole, at].
            const bool between = hole <= at ? (hole < want && want <= at) : (hole < want || want <= at);
            if (between) continue;
            slots_[hole] = slots_[at];
            hole = at;
        }
        slots_[hole] = Slot{};
        --size_;
        return true;
    }

    void clear() {
        for (std::size_t i = 0; i < capacity_; ++i) slots_[i] = Slot{};
        size_ = 0;
    }

    // Room for `count` entries without growing again.
    void reserve(std::size_t count) {
        if (count * 5 > capacity_ * 4) grow_for(count);
    }

    // The bytes of one slot (one entry takes 5/4 of it or more).
    static constexpr std::size_t kSlotBytes = 8;

    friend bool operator==(const PathIdIndex& a, const PathIdIndex& b) {
        if (a.size_ != b.size_) return false;
        for (std::size_t i = 0; i < a.capacity_; ++i) {
            const Slot& entry = a.slots_[i];
            if (entry.index != kVacant && !b.holds(entry)) return false;
        }
        return true;
    }

private:
    static constexpr std::uint32_t kVacant = 0xFFFFFFFFu;  // never an index: the graph's end marker

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index = kVacant;
    };
    static_assert(sizeof(Slot) == kSlotBytes);

    // The key's hash mixed again (ids differing only in a few low bits, such as the
    // fixed ids of older path indices, still spread over the whole table); its upper
    // 32 bits.
    static std::uint32_t hash_bits(const Id& id) {
        std::uint64_t h = static_cast<std::uint64_t>(std::hash<Id>{}(id));
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return static_cast<std::uint32_t>(h >> 32);
    }
    std::size_t home(std::uint32_t h) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(h) * capacity_) >> 32);
    }
    std::size_t next(std::size_t at) const { return at + 1 == capacity_ ? 0 : at + 1; }

    // Below this many, `insert_all` enters the elements as they are listed: the table
    // is little more than a megabyte, within reach of the processor's nearer caches.
    static constexpr std::size_t kGroupedFrom = std::size_t{1} << 17;

    // `insert_all`'s grouped filling of the empty table; false, nothing entered, when
    // the list leaves no slot free.
    template <class Each, class IdAt>
    bool fill_all_grouped(Each& each, IdAt& id_at, std::vector<Index>& refused) {
        struct Grouping {
            PathIdIndex& index;
            IdAt& id_at;
            std::size_t capacity() const { return index.capacity_; }
            Slot* slots() { return index.slots_.data(); }
            std::uint64_t spread(const Slot& e) const { return std::uint64_t{e.hash} << 32; }
            std::size_t home(const Slot& e) const { return index.home(e.hash); }
            bool occupied(std::size_t at) const { return index.slots_[at].index != kVacant; }
            // The ids are read only where the hash bits match.
            bool same(std::size_t at, const Slot& e) const {
                const Slot& slot = index.slots_[at];
                return slot.hash == e.hash && id_at(Index(slot.index)) == id_at(Index(e.index));
            }
            void place(std::size_t at, const Slot& e) {
                index.slots_[at] = e;
                ++index.size_;
            }
            void vacate(std::size_t at) { index.slots_[at] = Slot{}; }
        };
        Grouping grouping{*this, id_at};
        return fill_grouped<Slot>(
            grouping,
            [&](auto&& f) { each([&](Index index, const Id& id) { f(Slot{hash_bits(id), index.value()}); }); },
            [&](const Slot& e) { refused.push_back(Index(e.index)); });
    }

    // Enters `index` under hash bits `h` unless an entry with the same bits is of the
    // same id (`same(its index)`), with room for it; whether it is new.
    template <class Same>
    bool enter(std::uint32_t h, Index index, Same&& same) {
        std::size_t at = home(h);
        for (;; at = next(at)) {
            const Slot& slot = slots_[at];
            if (slot.index == kVacant) break;
            if (slot.hash == h && same(Index(slot.index))) return false;
        }
        slots_[at] = Slot{h, index.value()};
        ++size_;
        return true;
    }

    bool holds(const Slot& entry) const {
        if (size_ == 0) return false;
        for (std::size_t at = home(entry.hash);; at = next(at)) {
            const Slot& slot = slots_[at];
            if (slot.index == kVacant) return false;
            if (slot.index == entry.index) return slot.hash == entry.hash;
        }
    }

    void allocate(std::size_t capacity) {
        capacity_ = capacity;
        size_ = 0;
        slots_ = Slots(capacity);
    }

    // Rebuilds the table with room for `count` entries at most 4/5 full.
    void grow_for(std::size_t count) {
        std::size_t capacity = count + count / 4 + 1;
        if (capacity < 16) capacity = 16;
        if (capacity < capacity_ + capacity_ / 2) capacity = capacity_ + capacity_ / 2;
        auto old_slots = std::move(slots_);
        const std::size_t old_capacity = capacity_;
        const std::size_t old_size = size_;
        allocate(capacity);
        for (std::size_t i = 0; i < old_capacity; ++i) {
            if (old_slots[i].index == kVacant) continue;
            std::size_t at = home(old_slots[i].hash);
            while (slots_[at].index != kVacant) at = next(at);
            slots_[at] = old_slots[i];
        }
        size_ = old_size;
    }

    // Its memory in large pages where the system offers them (a large network's table
    // is megabytes: lib_model/graph/large_blocks.hpp).
    using Slots = std::vector<Slot, graph::LargeBlockAllocator<Slot>>;
    Slots slots_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

}  // namespace lib_model::path
