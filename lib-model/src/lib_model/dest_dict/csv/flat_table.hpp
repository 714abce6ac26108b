#pragma once
// The import planner's lookup tables: keys (ids, rows of ids) with a value each, held
// in one array with open addressing and linear probing, at most half full, so a lookup
// is one probe into memory in the common case. Only inserts and lookups; never
// iterated (nothing reaches a file or a view in its order).

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace lib_model::dest_dict::csv {

template <class Key, class Value, class Hash>
class FlatTable {
public:
    explicit FlatTable(std::size_t expected = 0) { resize(slots_for(expected)); }

    // The value under the key, or nullptr.
    [[nodiscard]] const Value* find(const Key& key) const {
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            const auto& slot = slots_[i];
            if (!slot) return nullptr;
            if (slot->first == key) return &slot->second;
        }
    }
    [[nodiscard]] Value* find(const Key& key) {
        return const_cast<Value*>(static_cast<const FlatTable&>(*this).find(key));
    }
    [[nodiscard]] bool contains(const Key& key) const { return find(key) != nullptr; }

    // Stores the value unless the key is present; true when it was not.
    bool insert(const Key& key, Value value = {}) { return emplace(key, std::move(value)).second; }

    // The value under the key, stored first when the key is not present (true then).
    std::pair<Value*, bool> emplace(const Key& key, Value value = {}) {
        if ((size_ + 1) * 2 > slots_.size()) resize(slots_.size() * 2);
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            auto& slot = slots_[i];
            if (!slot) {
                slot.emplace(key, std::move(value));
                ++size_;
                return {&slot->second, true};
            }
            if (slot->first == key) return {&slot->second, false};
        }
    }

    [[nodiscard]] std::size_t size() const { return size_; }

private:
    static std::size_t slots_for(std::size_t expected) { return std::bit_ceil(std::max<std::size_t>(16, expected * 2)); }

    // The hash spread over the table's bits (multiplied by the golden ratio, top bits).
    std::size_t home(const Key& key) const {
        const std::uint64_t h = static_cast<std::uint64_t>(Hash{}(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> shift_);
    }

    void resize(std::size_t count) {
        std::vector<std::optional<std::pair<Key, Value>>> old = std::exchange(slots_, {});
        slots_.resize(count);
        mask_ = count - 1;
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(count));
        size_ = 0;
        for (auto& slot : old) {
            if (slot) (void)insert(slot->first, std::move(slot->second));
        }
    }

    std::vector<std::optional<std::pair<Key, Value>>> slots_;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
    std::size_t size_ = 0;
};

// A set: the table without values.
template <class Key, class Hash>
class FlatSet {
public:
    explicit FlatSet(std::size_t expected = 0) : table_(expected) {}
    [[nodiscard]] bool contains(const Key& key) const { return table_.contains(key); }
    // True when the key was not present.
    bool insert(const Key& key) { return table_.insert(key); }
    [[nodiscard]] std::size_t size() const { return table_.size(); }

private:
    struct Nothing {};
    FlatTable<Key, Nothing, Hash> table_;
};

}  // namespace lib_model::dest_dict::csv
