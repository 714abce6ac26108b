#pragma once
// `IdIndex<Id>`: numbers for a set of 128-bit ids (0, 1, 2, … in the order they were
// added), looked up in one flat open-addressing table. Planning asks for the same few
// thousand ids hundreds of thousands of times; a look-up here is a hash and a probe or
// two in contiguous memory. Built once, then read; the numbers index plain vectors.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace lib_model::messaging {

template <class Id>
class IdIndex {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    std::size_t size() const { return ids_.size(); }
    // The id numbered `number`.
    const Id& id(std::uint32_t number) const { return ids_[number]; }

    // The number of `id`: the one it has, or the next one when it is new.
    std::uint32_t insert(const Id& id) {
        if ((ids_.size() + 1) * 2 > slots_.size()) grow();
        std::size_t at = std::hash<Id>{}(id) & mask_;
        while (slots_[at].number != kNone) {
            if (slots_[at].id == id) return slots_[at].number;
            at = (at + 1) & mask_;
        }
        const auto number = static_cast<std::uint32_t>(ids_.size());
        slots_[at] = {id, number};
        ids_.push_back(id);
        return number;
    }

    // The number of `id`, or kNone.
    std::uint32_t find(const Id& id) const {
        if (slots_.empty()) return kNone;
        std::size_t at = std::hash<Id>{}(id) & mask_;
        while (slots_[at].number != kNone) {
            if (slots_[at].id == id) return slots_[at].number;
            at = (at + 1) & mask_;
        }
        return kNone;
    }

private:
    struct Slot {
        Id id;
        std::uint32_t number = kNone;
    };

    void grow() {
        const std::size_t capacity = slots_.empty() ? 16 : slots_.size() * 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        for (std::uint32_t number = 0; number < ids_.size(); ++number) {
            std::size_t at = std::hash<Id>{}(ids_[number]) & mask_;
            while (slots_[at].number != kNone) at = (at + 1) & mask_;
            slots_[at] = {ids_[number], number};
        }
    }

    std::vector<Id> ids_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace lib_model::messaging
