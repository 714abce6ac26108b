#pragma once
// `PathIdMap<Id, Index>`: the id -> graph index map of the path network, one flat
// open-addressing table (linear probing, deletion by shifting the entries behind back,
// no tombstones) instead of one heap node per entry. Opening a large network fills it
// with hundreds of thousands of entries and generation looks points up by id all the
// time: an entry here is its key, its index and one control byte in contiguous memory.
//
// The interface is the part of a standard hash map the network uses: `find`/`end`
// (entries are `std::pair<Id, Index>`, read through `first` and `second`),
// `contains`, `at`, `operator[]`, `try_emplace`/`emplace` (no change when the id is
// mapped already),
// `erase` by id or by a found entry, `clear`, `reserve`, `size`, `empty`, and equality
// as sets of entries. Iteration order is the table's and means nothing: the map is
// looked up, never listed for anything shown or stored. Any id, the nil id included,
// may be a key.
//
// The table keeps at most 4/5 of its slots filled; `reserve(n)` sizes it for n entries
// at once (slot counts are not powers of two: an id's first slot is its mixed hash
// scaled to the slot count).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "lib_model/graph/large_blocks.hpp"
#include "lib_model/path/grouped_fill.hpp"

namespace lib_model::path {

template <class Id, class Index>
class PathIdMap {
public:
    using value_type = std::pair<Id, Index>;

    class const_iterator {
    public:
        const_iterator() = default;
        const value_type& operator*() const { return map_->slots_[at_]; }
        const value_type* operator->() const { return &map_->slots_[at_]; }
        const_iterator& operator++() {
            at_ = map_->next_filled(at_ + 1);
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        friend class PathIdMap;
        const_iterator(const PathIdMap* map, std::size_t at) : map_(map), at_(at) {}
        const PathIdMap* map_ = nullptr;
        std::size_t at_ = 0;
    };
    using iterator = const_iterator;

    PathIdMap() = default;
    PathIdMap(const PathIdMap& other) { *this = other; }
    PathIdMap& operator=(const PathIdMap& other) {
        if (this == &other) return *this;
        allocate(other.capacity_);
        size_ = other.size_;
        for (std::size_t i = 0; i < capacity_; ++i) {
            control_[i] = other.control_[i];
            if (control_[i] != kEmpty) put(i, other.slots_[i]);
        }
        return *this;
    }
    PathIdMap(PathIdMap&& other) noexcept { swap(other); }
    PathIdMap& operator=(PathIdMap&& other) noexcept {
        PathIdMap moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~PathIdMap() = default;

    void swap(PathIdMap& other) noexcept {
        std::swap(control_, other.control_);
        std::swap(slots_, other.slots_);
        std::swap(capacity_, other.capacity_);
        std::swap(size_, other.size_);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const_iterator begin() const { return {this, next_filled(0)}; }
    const_iterator end() const { return {this, capacity_}; }

    const_iterator find(const Id& id) const {
        if (size_ == 0) return end();
        const std::uint64_t h = mixed_hash(id);
        const std::uint8_t tag = tag_of(h);
        for (std::size_t at = home(h);; at = next(at)) {
            const std::uint8_t c = control_[at];
            if (c == kEmpty) return end();
            if (c == tag && slots_[at].first == id) return {this, at};
        }
    }
    bool contains(const Id& id) const { return find(id) != end(); }

    // Maps `id` to `index` unless `id` is mapped already; the entry and whether it is new.
    std::pair<const_iterator, bool> try_emplace(const Id& id, Index index) {
        if (capacity_ == 0 || (size_ + 1) * 5 > capacity_ * 4) grow_for(size_ + 1);
        const std::uint64_t h = mixed_hash(id);
        const std::uint8_t tag = tag_of(h);
        std::size_t at = home(h);
        for (;; at = next(at)) {
            const std::uint8_t c = control_[at];
            if (c == kEmpty) break;
            if (c == tag && slots_[at].first == id) return {const_iterator(this, at), false};
        }
        control_[at] = tag;
        put(at, value_type(id, index));
        ++size_;
        return {const_iterator(this, at), true};
    }
    std::pair<const_iterator, bool> emplace(const Id& id, Index index) { return try_emplace(id, index); }
    // The index of `id`, mapped to a default index first when it is new.
    Index& operator[](const Id& id) { return slots_[try_emplace(id, Index()).first.at_].second; }
    // The index of `id`; a missing id is a programming fault (std::out_of_range).
    const Index& at(const Id& id) const {
        const auto it = find(id);
        if (it == end()) throw std::out_of_range("PathIdMap::at: id not mapped");
        return it->second;
    }

    // Removes the entry; the entries probed past it move back so that every entry stays
    // reachable from its first slot.
    void erase(const_iterator it) {
        std::size_t hole = it.at_;
        for (std::size_t at = next(hole);; at = next(at)) {
            if (control_[at] == kEmpty) break;
            const std::size_t want = home(mixed_hash(slots_[at].first));
            // The entry may fill the hole when its first slot does not lie in (hole, at].
            const bool between = hole <= at ? (hole < want && want <= at) : (hole < want || want <= at);
            if (between) continue;
            control_[hole] = control_[at];
            put(hole, slots_[at]);
            hole = at;
        }
        control_[hole] = kEmpty;
        --size_;
    }
    std::size_t erase(const Id& id) {
        const auto it = find(id);
        if (it == end()) return 0;
        erase(it);
        return 1;
    }

    void clear() {
        for (std::size_t i = 0; i < capacity_; ++i) control_[i] = kEmpty;
        size_ = 0;
    }

    // Maps every id that `each` lists, as `try_emplace` for each in the order listed
    // would; returns the indices of those refused (their id mapped already, by an
    // earlier one or before), ascending. `each(f)` calls `f(id, index)` for each of the
    // `count` entries; it may be called twice and must list the same entries in the
    // same order each time. An empty map given `grouped_from` entries or more (a table
    // beyond the processor's nearer caches) is filled a stretch of the table at a time
    // (lib_model/path/grouped_fill.hpp).
    template <class Each>
    std::vector<Index> insert_all(std::size_t count, Each&& each, std::size_t grouped_from = kGroupedFrom) {
        reserve(size_ + count);
        std::vector<Index> refused;
        if (size_ != 0 || count < grouped_from || !fill_all_grouped(each, refused)) {
            each([&](const Id& id, Index index) {
                if (!try_emplace(id, index).second) refused.push_back(index);
            });
        }
        std::sort(refused.begin(), refused.end());
        return refused;
    }

    // Room for `count` entries without growing again.
    void reserve(std::size_t count) {
        if (count * 5 > capacity_ * 4) grow_for(count);
    }

    // Equal when both hold the same entries.
    friend bool operator==(const PathIdMap& a, const PathIdMap& b) {
        if (a.size_ != b.size_) return false;
        for (const value_type& entry : a) {
            const auto found = b.find(entry.first);
            if (found == b.end() || found->second != entry.second) return false;
        }
        return true;
    }

private:
    static constexpr std::uint8_t kEmpty = 0;

    // Below this many, `insert_all` maps the ids as they are listed.
    static constexpr std::size_t kGroupedFrom = std::size_t{1} << 16;

    // `insert_all`'s grouped filling of the empty table; false, nothing mapped, when the
    // list leaves no slot free.
    template <class Each>
    bool fill_all_grouped(Each& each, std::vector<Index>& refused) {
        struct Grouping {
            PathIdMap& map;
            std::size_t capacity() const { return map.capacity_; }
            value_type* slots() { return map.slots_.get(); }
            std::uint64_t spread(const value_type& e) const { return mixed_hash(e.first); }
            std::size_t home(const value_type& e) const { return map.home(mixed_hash(e.first)); }
            bool occupied(std::size_t at) const { return map.control_[at] != kEmpty; }
            bool same(std::size_t at, const value_type& e) const {
                return map.control_[at] == tag_of(mixed_hash(e.first)) && map.slots_[at].first == e.first;
            }
            void place(std::size_t at, const value_type& e) {
                map.control_[at] = tag_of(mixed_hash(e.first));
                map.put(at, e);
                ++map.size_;
            }
            // A grouped entry read leaves its slot free: its control byte says so already.
            void vacate(std::size_t) {}
        };
        Grouping grouping{*this};
        return fill_grouped<value_type>(
            grouping, [&](auto&& f) { each([&](const Id& id, Index index) { f(value_type(id, index)); }); },
            [&](const value_type& e) { refused.push_back(e.second); });
    }

    // The key's hash mixed again, so that ids differing only in a few low bits (the
    // fixed ids of older path indices) still spread over the whole table.
    static std::uint64_t mixed_hash(const Id& id) {
        std::uint64_t h = static_cast<std::uint64_t>(std::hash<Id>{}(id));
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return h;
    }
    static std::uint8_t tag_of(std::uint64_t h) { return static_cast<std::uint8_t>(0x80u | (h & 0x7Fu)); }
    std::size_t home(std::uint64_t h) const {
        return static_cast<std::size_t>((static_cast<unsigned __int128>(h) * capacity_) >> 64);
    }
    std::size_t next(std::size_t at) const { return at + 1 == capacity_ ? 0 : at + 1; }
    std::size_t next_filled(std::size_t at) const {
        while (at < capacity_ && control_[at] == kEmpty) ++at;
        return at;
    }

    void allocate(std::size_t capacity) {
        capacity_ = capacity;
        size_ = 0;
        control_ = capacity == 0 ? nullptr : std::make_unique<std::uint8_t[]>(capacity);
        const std::size_t bytes = capacity * sizeof(value_type);
        slots_ = Slots(capacity == 0 ? nullptr : static_cast<value_type*>(graph::allocate_large_block(bytes)),
                       SlotsRelease{bytes});
    }

    // Writes the entry of slot `at` (a slot holds an entry only once written: its
    // control byte tells).
    void put(std::size_t at, const value_type& entry) { std::construct_at(&slots_[at], entry); }

    // Rebuilds the table with room for `count` entries at most 4/5 full.
    void grow_for(std::size_t count) {
        std::size_t capacity = count + count / 4 + 1;
        if (capacity < 16) capacity = 16;
        if (capacity < capacity_ + capacity_ / 2) capacity = capacity_ + capacity_ / 2;
        auto old_control = std::move(control_);
        auto old_slots = std::move(slots_);
        const std::size_t old_capacity = capacity_;
        const std::size_t old_size = size_;
        allocate(capacity);
        for (std::size_t i = 0; i < old_capacity; ++i) {
            if (old_control[i] == kEmpty) continue;
            const std::uint64_t h = mixed_hash(old_slots[i].first);
            std::size_t at = home(h);
            while (control_[at] != kEmpty) at = next(at);
            control_[at] = tag_of(h);
            put(at, old_slots[i]);
        }
        size_ = old_size;
    }

    // The slots' room is left as it comes (only the slots written are touched), on large
    // pages where the system offers them (lib_model/graph/large_blocks.hpp).
    struct SlotsRelease {
        std::size_t bytes = 0;
        void operator()(value_type* slots) const noexcept { graph::free_large_block(slots, bytes); }
    };
    using Slots = std::unique_ptr<value_type[], SlotsRelease>;

    std::unique_ptr<std::uint8_t[]> control_;
    Slots slots_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

}  // namespace lib_model::path
