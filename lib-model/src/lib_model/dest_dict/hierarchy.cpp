#include "lib_model/dest_dict/hierarchy.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace lib_model::dest_dict::hierarchy {

using model::Destination;
using model::DestinationDictionary;
using model::DestinationGroupMembership;
using model::DestinationNodeRef;

namespace {

using Index = std::uint32_t;

// The groups and the member destinations under dense indices: groups in id order,
// destinations in the order the rows first name them.
struct Sets {
    std::vector<DestinationGroupId> group_ids;
    std::vector<DestinationId> dest_ids;
    // Per group: its distinct members, ascending.
    std::vector<std::vector<Index>> members;
    // Per destination: the groups that hold it, each once.
    std::vector<std::vector<Index>> groups_of;
};

Sets member_sets(const DestinationDictionary& dictionary) {
    Sets sets;
    const std::size_t n = dictionary.groups.size();
    sets.group_ids.reserve(n);
    std::unordered_map<DestinationGroupId, Index> group_index;
    group_index.reserve(n);
    for (const auto& [id, group] : dictionary.groups) {
        group_index.emplace(id, static_cast<Index>(sets.group_ids.size()));
        sets.group_ids.push_back(id);
    }
    sets.members.resize(n);
    std::unordered_map<DestinationId, Index> dest_index;
    for (const DestinationGroupMembership& m : dictionary.memberships) {
        const auto group = group_index.find(m.group_id);
        if (group == group_index.end()) continue;
        const auto [it, added] = dest_index.try_emplace(m.dest_id, static_cast<Index>(sets.dest_ids.size()));
        if (added) sets.dest_ids.push_back(m.dest_id);
        sets.members[group->second].push_back(it->second);
    }
    sets.groups_of.resize(sets.dest_ids.size());
    for (Index g = 0; g < n; ++g) {
        std::vector<Index>& members = sets.members[g];
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        for (const Index d : members) sets.groups_of[d].push_back(g);
    }
    return sets;
}

// Per group, the groups whose non-empty member set is a proper subset of its own
// (ascending). A group G lies inside P exactly when every member of G is counted
// while P's members are walked.
std::vector<std::vector<Index>> groups_inside(const Sets& sets) {
    const std::size_t n = sets.group_ids.size();
    std::vector<std::vector<Index>> inside(n);
    std::vector<Index> count(n, 0);
    std::vector<Index> touched;
    for (Index p = 0; p < n; ++p) {
        const std::size_t size = sets.members[p].size();
        for (const Index d : sets.members[p]) {
            for (const Index g : sets.groups_of[d]) {
                if (count[g]++ == 0) touched.push_back(g);
            }
        }
        for (const Index g : touched) {
            if (g != p && count[g] == sets.members[g].size() && sets.members[g].size() < size) {
                inside[p].push_back(g);
            }
            count[g] = 0;
        }
        touched.clear();
        std::sort(inside[p].begin(), inside[p].end());
    }
    return inside;
}

// Sort keys worked out once: nullptr for a destination without a record.
std::vector<const std::string*> destination_keys(const DestinationDictionary& dictionary, const Sets& sets,
                                                 std::vector<std::string>& storage) {
    storage.resize(sets.dest_ids.size());
    std::vector<const std::string*> keys(sets.dest_ids.size(), nullptr);
    for (Index d = 0; d < sets.dest_ids.size(); ++d) {
        if (const Destination* record = dictionary.find_destination(sets.dest_ids[d])) {
            storage[d] = record->sort_key();
            keys[d] = &storage[d];
        }
    }
    return keys;
}

}  // namespace

DerivedHierarchy derive_default_hierarchy(const DestinationDictionary& dictionary) {
    DerivedHierarchy result;
    const Sets sets = member_sets(dictionary);
    const std::size_t n = sets.group_ids.size();
    const std::vector<std::vector<Index>> inside = groups_inside(sets);

    std::vector<std::string> group_keys;
    group_keys.reserve(n);
    for (const auto& [id, group] : dictionary.groups) group_keys.push_back(group.sort_key());
    std::vector<std::string> dest_key_storage;
    const std::vector<const std::string*> dest_keys = destination_keys(dictionary, sets, dest_key_storage);

    const auto size_of = [&](Index g) { return sets.members[g].size(); };
    // Larger member set first, then sort key, then id (the group indices follow id order).
    const auto child_before = [&](Index a, Index b) {
        if (size_of(a) != size_of(b)) return size_of(a) > size_of(b);
        if (group_keys[a] != group_keys[b]) return group_keys[a] < group_keys[b];
        return a < b;
    };
    const auto held_before = [&](Index a, Index b) {
        const std::string* ka = dest_keys[a];
        const std::string* kb = dest_keys[b];
        if ((ka == nullptr) != (kb == nullptr)) return ka == nullptr;
        if (ka != nullptr && *ka != *kb) return *ka < *kb;
        return sets.dest_ids[a] < sets.dest_ids[b];
    };

    // Marks the destinations covered by the current group's children: equal to the
    // group's stamp when covered.
    std::vector<Index> covered(sets.dest_ids.size(), 0);
    std::vector<Index> order;
    std::vector<Index> direct;
    std::vector<Index> held;
    for (Index p = 0; p < n; ++p) {
        std::vector<DestinationNodeRef> children;
        // A group G inside P is not a direct child when some H inside P holds G inside
        // it; the largest such H is itself direct and bigger than G, so testing G
        // against the direct children found so far, largest first, decides.
        order = inside[p];
        std::sort(order.begin(), order.end(), [&](Index a, Index b) { return size_of(a) > size_of(b); });
        direct.clear();
        for (const Index g : order) {
            const bool below_another = std::any_of(direct.begin(), direct.end(), [&](Index h) {
                return size_of(h) > size_of(g) && std::binary_search(inside[h].begin(), inside[h].end(), g);
            });
            if (!below_another) direct.push_back(g);
        }
        std::sort(direct.begin(), direct.end(), child_before);

        const Index stamp = p + 1;
        for (const Index g : direct) {
            for (const Index d : sets.members[g]) covered[d] = stamp;
        }
        held.clear();
        for (const Index d : sets.members[p]) {
            if (covered[d] != stamp) held.push_back(d);
        }
        std::sort(held.begin(), held.end(), held_before);

        children.reserve(direct.size() + held.size());
        for (const Index g : direct) children.push_back(DestinationNodeRef::group(sets.group_ids[g]));
        for (const Index d : held) children.push_back(DestinationNodeRef::destination(sets.dest_ids[d]));
        result.emplace_hint(result.end(), sets.group_ids[p], std::move(children));
    }
    return result;
}

}  // namespace lib_model::dest_dict::hierarchy

namespace lib_model::dest_dict::model {

DerivedHierarchy DestinationDictionary::derived_hierarchy() const {
    return hierarchy::derive_default_hierarchy(*this);
}

}  // namespace lib_model::dest_dict::model
