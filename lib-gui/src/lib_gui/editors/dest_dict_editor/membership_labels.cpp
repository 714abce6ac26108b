/*
 * Does its work up front in the constructor, filling both maps from one dictionary; the group
 * order depends on sort keys gathered before the membership rows are read.
 */
#include "lib_gui/editors/dest_dict_editor/membership_labels.hpp"

#include <algorithm>
#include <tuple>

namespace lib_gui::editors::dest_dict_editor {

MembershipLabels::MembershipLabels(const lib_model::dest_dict::model::DestinationDictionary& dictionary) {
    std::unordered_map<DestinationGroupId, std::string> group_keys;
    group_keys.reserve(dictionary.groups.size());
    for (const auto& [id, group] : dictionary.groups) group_keys.emplace(id, group.sort_key());
    level_codes = connected_level_codes_by_group(dictionary);
    for (const auto& row : dictionary.memberships) {
        // A row whose group is not in the dictionary is skipped, which keeps the at() calls in the
        // sort below from throwing.
        if (group_keys.contains(row.group_id)) groups_of[row.dest_id].push_back(row.group_id);
    }
    for (auto& [dest, groups] : groups_of) {
        std::ranges::sort(groups, [&](const DestinationGroupId& a, const DestinationGroupId& b) {
            return std::tie(group_keys.at(a), a) < std::tie(group_keys.at(b), b);
        });
        // The sort puts equal ids side by side, so repeated rows collapse: A, A, B becomes A, B.
        groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    }
}

std::vector<std::string> MembershipLabels::codes(DestinationGroupId group) const {
    const auto it = level_codes.find(group);
    return it == level_codes.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace lib_gui::editors::dest_dict_editor
