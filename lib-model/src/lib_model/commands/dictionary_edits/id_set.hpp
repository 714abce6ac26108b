#pragma once
// `IdSet`: a set of destination or group ids built once and asked about many times (once
// per membership row, path point, hierarchy row or item), as the impact and the delete
// builders do: the model's flat id index, asked only whether an id is in it.

#include <span>

#include "lib_model/dest_dict/node_ref.hpp"
#include "lib_model/planner/id_index.hpp"

namespace lib_model::commands::dictionary_edits {

template <class Id>
class IdSet {
public:
    explicit IdSet(std::span<const Id> ids) {
        for (const Id& id : ids) (void)index_.insert(id);
    }

    [[nodiscard]] bool contains(const Id& id) const { return index_.find(id) != Index::kNone; }

private:
    using Index = lib_model::messaging::IdIndex<Id>;
    Index index_;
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

}  // namespace lib_model::commands::dictionary_edits
