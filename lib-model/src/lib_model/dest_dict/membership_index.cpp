#include "lib_model/dest_dict/membership_index.hpp"

#include "lib_model/dest_dict/listing_order.hpp"

namespace lib_model::dest_dict::model {

namespace {

// Each record's sort key, worked out on first use.
template <class Map>
class CachedSortKeys {
public:
    explicit CachedSortKeys(const Map& records) : records_(records) {}

    const std::string* operator()(const typename Map::key_type& id) {
        const auto cached = keys_.find(id);
        if (cached != keys_.end()) return cached->second ? &*cached->second : nullptr;
        const auto it = records_.find(id);
        auto& slot = keys_[id];
        if (it != records_.end()) slot = it->second.sort_key();
        return slot ? &*slot : nullptr;
    }

private:
    const Map& records_;
    // Node-based: a key's address stays put while others are added.
    std::unordered_map<typename Map::key_type, std::optional<std::string>> keys_;
};

}  // namespace

MembershipIndex::MembershipIndex(const DestinationDictionary& dictionary) : dictionary_(&dictionary) {
    for (const DestinationGroupMembership& m : dictionary.memberships) {
        members_by_group_[m.group_id].push_back(m.dest_id);
        groups_by_destination_[m.dest_id].push_back(m.group_id);
    }
    CachedSortKeys destination_keys(dictionary.destinations);
    for (auto& [group_id, ids] : members_by_group_) detail::sort_in_listing_order(ids, destination_keys);
    CachedSortKeys group_keys(dictionary.groups);
    for (auto& [dest_id, ids] : groups_by_destination_) detail::sort_in_listing_order(ids, group_keys);
}

std::span<const DestinationId> MembershipIndex::destination_ids_for_group(DestinationGroupId group_id) const {
    const auto it = members_by_group_.find(group_id);
    if (it == members_by_group_.end()) return {};
    return it->second;
}

std::span<const DestinationGroupId> MembershipIndex::group_ids_for_destination(DestinationId dest_id) const {
    const auto it = groups_by_destination_.find(dest_id);
    if (it == groups_by_destination_.end()) return {};
    return it->second;
}

std::set<LevelKey> MembershipIndex::connected_level_keys_for_group(DestinationGroupId group_id) const {
    return level_keys_of_destinations(*dictionary_, destination_ids_for_group(group_id));
}

std::vector<std::string> MembershipIndex::connected_level_codes_for_group(DestinationGroupId group_id) const {
    return level_codes_of_destinations(*dictionary_, destination_ids_for_group(group_id));
}

}  // namespace lib_model::dest_dict::model
