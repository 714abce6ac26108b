#pragma once
// `IdSet`: a set of destination or group ids built once and asked about many times (once
// per membership row, path point, hierarchy row or item), as the impact and the delete
// builders do: open addressing over the ids' 128-bit values, whose random low halves
// spread them well. Ids are never removed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lib_model/dest_dict/node_ref.hpp"

namespace lib_gui::model::dest_dict_editor::commands {

template <class Id>
class IdSet {
public:
    explicit IdSet(std::span<const Id> ids) {
        std::size_t capacity = 16;
        while (capacity < ids.size() * 2) capacity *= 2;
        slots_.assign(capacity, kEmpty);
        mask_ = capacity - 1;
        for (const Id& id : ids) {
            const auto value = id.as_u128();
            if (value == kEmpty) {
                holds_marker_ = true;
                continue;
            }
            std::size_t i = slot(value);
            while (slots_[i] != kEmpty && slots_[i] != value) i = (i + 1) & mask_;
            slots_[i] = value;
        }
    }

    [[nodiscard]] bool contains(const Id& id) const {
        const auto value = id.as_u128();
        if (value == kEmpty) return holds_marker_;
        for (std::size_t i = slot(value);; i = (i + 1) & mask_) {
            if (slots_[i] == value) return true;
            if (slots_[i] == kEmpty) return false;
        }
    }

private:
    // Marks a free slot; an id with this value (not a random id) is kept aside.
    static constexpr unsigned __int128 kEmpty = ~static_cast<unsigned __int128>(0);

    std::size_t slot(unsigned __int128 value) const {
        const std::uint64_t mixed =
            (static_cast<std::uint64_t>(value) ^ static_cast<std::uint64_t>(value >> 64)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(mixed >> 32) & mask_;
    }

    std::vector<unsigned __int128> slots_;
    std::size_t mask_ = 0;
    bool holds_marker_ = false;
};

// The destinations and groups of a selection, for questions about nodes.
struct NodeSets {
    const IdSet<lib_model::DestinationId>& destinations;
    const IdSet<lib_model::DestinationGroupId>& groups;

    [[nodiscard]] bool contains(const lib_model::dest_dict::model::DestinationNodeRef& node) const {
        using Ref = lib_model::dest_dict::model::DestinationNodeRef;
        if (const auto* d = node.get_if<Ref::Destination>()) return destinations.contains(d->id);
        const auto* g = node.get_if<Ref::Group>();
        return g != nullptr && groups.contains(g->id);
    }
};

}  // namespace lib_gui::model::dest_dict_editor::commands
