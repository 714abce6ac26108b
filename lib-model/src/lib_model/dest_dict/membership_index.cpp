/*
 * Groups the membership rows into two hash maps, group to members and destination to groups, and
 * puts the lists in listing order once, so that a query is a lookup. The constructor does the
 * building; `RecordCache` supplies it with sort keys for the sorting and with record pointers to
 * keep beside the member ids. The returned spans view vectors owned by the index, while the kept
 * pointers lead into the dictionary, so the index must outlive its spans and the dictionary must
 * outlive the index.
 */
#include "lib_model/dest_dict/membership_index.hpp"

#include <optional>

#include "lib_model/dest_dict/query_detail.hpp"

namespace lib_model::dest_dict::model {

namespace {

// What the index needs of one record, looked up once: the record and its sort key.
template <class Map>
class RecordCache {
public:
    using Id = typename Map::key_type;
    using Record = typename Map::mapped_type;

    explicit RecordCache(const Map& records) : records_(records) {}

    // The sort key, or nullptr when the id has no record (the listing order's key).
    const std::string* operator()(const Id& id) {
        const Entry& entry = lookup(id);
        return entry.record == nullptr ? nullptr : &entry.sort_key;
    }

    const Record* record(const Id& id) { return lookup(id).record; }

private:
    struct Entry {
        const Record* record = nullptr;
        std::string sort_key;
    };

    // Node-based: an entry's address stays put while others are added.
    const Entry& lookup(const Id& id) {
        // An id without a record gets an entry too, with a null record, so a miss is also looked
        // up only once.
        const auto [it, added] = entries_.try_emplace(id);
        if (added) {
            const auto found = records_.find(id);
            if (found != records_.end()) {
                it->second.record = &found->second;
                it->second.sort_key = found->second.sort_key();
            }
        }
        return it->second;
    }

    const Map& records_;
    std::unordered_map<Id, Entry> entries_;
};

}  // namespace

MembershipIndex::MembershipIndex(const DestinationDictionary& dictionary) {
    for (const DestinationGroupMembership& m : dictionary.memberships) {
        // Rows are not checked against the records: ids without one are indexed as well.
        members_by_group_[m.group_id].ids.push_back(m.dest_id);
        groups_by_destination_[m.dest_id].push_back(m.group_id);
    }
    RecordCache destinations(dictionary.destinations);
    for (auto& [group_id, members] : members_by_group_) {
        // Sorting must come before the records are filled in, because `records[i]` has to belong
        // to `ids[i]`.
        detail::sort_in_listing_order(members.ids, destinations);
        members.records.reserve(members.ids.size());
        for (const DestinationId& id : members.ids) members.records.push_back(destinations.record(id));
    }
    RecordCache groups(dictionary.groups);
    for (auto& [dest_id, ids] : groups_by_destination_) detail::sort_in_listing_order(ids, groups);
}

std::span<const DestinationId> MembershipIndex::destination_ids_for_group(DestinationGroupId group_id) const {
    const auto it = members_by_group_.find(group_id);
    if (it == members_by_group_.end()) return {};
    return it->second.ids;
}

std::span<const DestinationGroupId> MembershipIndex::group_ids_for_destination(DestinationId dest_id) const {
    const auto it = groups_by_destination_.find(dest_id);
    if (it == groups_by_destination_.end()) return {};
    return it->second;
}

std::set<LevelKey> MembershipIndex::connected_level_keys_for_group(DestinationGroupId group_id) const {
    std::set<LevelKey> keys;
    const auto it = members_by_group_.find(group_id);
    if (it == members_by_group_.end()) return keys;
    for (const Destination* destination : it->second.records) {
        // A member without a record is a null pointer here; the set merges level keys shared by
        // several members.
        if (destination != nullptr && destination->level_key) keys.insert(*destination->level_key);
    }
    return keys;
}

std::vector<std::string> MembershipIndex::connected_level_codes_for_group(DestinationGroupId group_id) const {
    const auto it = members_by_group_.find(group_id);
    if (it == members_by_group_.end()) return {};
    return detail::level_codes_of_records(it->second.records);
}

}  // namespace lib_model::dest_dict::model
