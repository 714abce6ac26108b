#pragma once
// `MembershipIndex`: the dictionary's membership queries for callers that ask them
// for many nodes at once (a view that builds its rows every frame, a report, the
// message planner). Built in one pass over the rows, with each record's sort key
// worked out once; afterwards every answer is a lookup. The answers are exactly those
// of the `DestinationDictionary` queries of the same names.
//
// A snapshot: it refers to the dictionary it was built from and is valid only while
// that dictionary is unchanged (build it under the model read lock, drop it before the
// lock is released).

#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib_model/dest_dict/dictionary.hpp"

namespace lib_model::dest_dict::model {

class MembershipIndex {
public:
    explicit MembershipIndex(const DestinationDictionary& dictionary);

    // As `DestinationDictionary::destination_ids_for_group` (empty for a group
    // without rows).
    [[nodiscard]] std::span<const DestinationId> destination_ids_for_group(DestinationGroupId group_id) const;
    // As `DestinationDictionary::group_ids_for_destination`.
    [[nodiscard]] std::span<const DestinationGroupId> group_ids_for_destination(DestinationId dest_id) const;
    // As `DestinationDictionary::connected_level_keys_for_group`.
    [[nodiscard]] std::set<LevelKey> connected_level_keys_for_group(DestinationGroupId group_id) const;
    // As `DestinationDictionary::connected_level_codes_for_group`.
    [[nodiscard]] std::vector<std::string> connected_level_codes_for_group(DestinationGroupId group_id) const;

private:
    struct Members {
        std::vector<DestinationId> ids;               // in listing order
        std::vector<const Destination*> records;      // each id's record, or nullptr
    };
    std::unordered_map<DestinationGroupId, Members> members_by_group_;
    std::unordered_map<DestinationId, std::vector<DestinationGroupId>> groups_by_destination_;
};

}  // namespace lib_model::dest_dict::model
