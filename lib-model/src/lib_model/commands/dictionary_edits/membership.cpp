/*
 * Turns a selection of destinations or target points into a command that creates one group,
 * without changing the model itself. Both builders gather copies of the member destinations, put
 * them in id order without repeats and hand them to `create_group`, which first looks for a
 * recorded group with the same member set and only then lists the batch's items. The target
 * builder also prepares the commands that make and bind destinations for unbound points. The batch
 * runs its items from the last listed to the first, so whatever must exist earlier is listed
 * later.
 */
#include "lib_model/commands/dictionary_edits/membership.hpp"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "lib_model/commands/dest_dict.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace lib_model::commands::dictionary_edits {

namespace dd = lib_model::dest_dict::model;
namespace ddc = lib_model::dest_dict::commands;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::dest_dict::model::DestinationGroup;
using lib_model::dest_dict::model::DestinationGroupMembership;
using lib_model::dest_dict::model::MessageAtomMode;

namespace {

// Shared by new groups and new destinations: while the project does not enable signing distances
// automatically, a new node starts with none rather than with the default.
std::optional<float> new_signing_distance(const lib_model::model::Model& model) {
    if (!model.auto_enable_signing_distance) return std::nullopt;
    return model.default_signing_distance_m;
}

// Sorts the members by id and keeps one of each id.
void normalize_members(std::vector<Destination>& members) {
    // `std::unique` drops only neighbours, so the sort must come first; being stable, it leaves
    // the earliest copy of an id as the one kept.
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    members.erase(std::unique(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.id == b.id; }),
                  members.end());
}

// Keeps the order of the members, so normalized members give ascending ids without repeats.
std::vector<DestinationId> ids_of(const std::vector<Destination>& members) {
    std::vector<DestinationId> ids;
    ids.reserve(members.size());
    for (const Destination& member : members) ids.push_back(member.id);
    return ids;
}

DestinationGroup new_group(const lib_model::model::Model& model, std::span<const Destination> members) {
    DestinationGroup group;
    group.id = DestinationGroupId::new_v4();
    // The group is not in the dictionary yet, hence the plus one: with 4 recorded groups the
    // fallback number is 5.
    group.msg = default_group_primary_message(model, model.destination_dictionary.groups.size() + 1, members);
    group.weight = dd::kDefaultNodeWeight;
    group.signing_distance_m = new_signing_distance(model);
    group.is_active = true;
    group.scope = dd::DestinationScope::Global;
    return group;
}

// The destination a grouped target point gets when it is bound to none.
Destination destination_for_point(const lib_model::model::Model& model, const lib_model::path::PathPoint& point) {
    Destination destination;
    destination.id = DestinationId::new_v4();
    destination.msg.mode = model.default_destination_msg_mode;
    // A blank name only decides the fallback, such as "Target 7" for index 7; a name with text is
    // taken untrimmed.
    destination.msg.text = lib_utils::text::trim_white_space(point.name).empty() ? fmt::format("Target {}", point.idx)
                                                                                : point.name;
    destination.level_key = point.level_key;
    // When the model has no such level, the code keeps its default while the key is still copied
    // from the point.
    if (const auto* level = model.levels.find(point.level_key)) destination.level_code = level->code;
    destination.weight = dd::kDefaultNodeWeight;
    destination.signing_distance_m = new_signing_distance(model);
    destination.is_active = true;
    destination.scope = dd::DestinationScope::Global;
    return destination;
}

// The outcome for the members (normalized) with the items that come before the group's
// creation when it runs (listed after it).
GroupCreationOutcome create_group(const lib_model::model::Model& model, const std::vector<Destination>& members,
                                  std::vector<CompositeItem> run_before) {
    const std::vector<DestinationId> member_ids = ids_of(members);
    // A destination just made for an unbound point has a fresh id that no membership row lists, so
    // this early return does not drop creations that are still needed.
    if (const auto existing = group_for_member_set(model.destination_dictionary, member_ids)) {
        return {GroupCreationOutcome::Exists{destination_group_exists_message(model, *existing), *existing}};
    }
    DestinationGroup group = new_group(model, members);
    // The id is kept apart because the group is moved into its command before the outcome is
    // returned.
    const DestinationGroupId id = group.id;
    std::vector<CompositeItem> items;
    items.reserve(members.size() + 1 + run_before.size());
    // Memberships are listed first so that they run last, once the group and its members exist.
    // For two unbound points the list is two memberships, the group, two bindings, two destination
    // creations; run from the end, it makes the destinations, binds the points, creates the group
    // and then adds the members.
    for (const DestinationId& member : member_ids) {
        items.push_back(CompositeItem{
            ddc::DestinationMembershipCmd{ddc::DestinationMembershipCmd::Add{DestinationGroupMembership{id, member}}}});
    }
    items.push_back(CompositeItem{ddc::DestinationGroupCmd{ddc::DestinationGroupCmd::Create{std::move(group)}}});
    items.insert(items.end(), std::make_move_iterator(run_before.begin()), std::make_move_iterator(run_before.end()));
    return {GroupCreationOutcome::Created{dictionary_batch("history-create-destination-group", std::move(items)), id}};
}

}  // namespace

std::optional<DestinationGroupId> group_for_member_set(const DestinationDictionary& dictionary,
                                                       std::span<const DestinationId> members) {
    const std::vector<DestinationId> wanted = dd::normalized_destination_member_set(members);
    if (wanted.empty()) {
        // An empty set has no first member to search by, so the groups that have rows are
        // collected and the first recorded group outside them is the answer.
        std::unordered_set<DestinationGroupId> with_rows;
        for (const DestinationGroupMembership& row : dictionary.memberships) with_rows.insert(row.group_id);
        for (const auto& [id, group] : dictionary.groups) {
            if (!with_rows.contains(id)) return id;
        }
        return std::nullopt;
    }
    // The recorded groups that list the first member, then the rows of those alone.
    std::vector<DestinationGroupId> candidates;
    for (const DestinationGroupMembership& row : dictionary.memberships) {
        // A group with exactly the wanted members must list the first of them, so all other groups
        // can be passed over. Rows naming a group that is no longer recorded are ignored.
        if (row.dest_id == wanted.front() && dictionary.groups.contains(row.group_id)) {
            candidates.push_back(row.group_id);
        }
    }
    if (candidates.empty()) return std::nullopt;
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<std::pair<DestinationGroupId, DestinationId>> rows;
    for (const DestinationGroupMembership& row : dictionary.memberships) {
        if (std::binary_search(candidates.begin(), candidates.end(), row.group_id)) {
            rows.emplace_back(row.group_id, row.dest_id);
        }
    }
    // Sorting by group, then destination, makes each group's rows one run with ascending members;
    // dropping repeated rows keeps a duplicate from spoiling the length comparison below.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Walks the runs in ascending group id, so the first match is the smallest id. With A and B
    // wanted, a group listing A, B and C has a run of 3 against 2 and is passed over, while one
    // listing just A and B is returned.
    for (auto it = rows.begin(); it != rows.end();) {
        const auto end = std::find_if(it, rows.end(), [&](const auto& row) { return row.first != it->first; });
        if (static_cast<std::size_t>(end - it) == wanted.size() &&
            std::equal(it, end, wanted.begin(), [](const auto& row, const DestinationId& id) { return row.second == id; })) {
            return it->first;
        }
        it = end;
    }
    return std::nullopt;
}

// Gives the answer for this dictionary only if the index reflects its current membership rows.
std::optional<DestinationGroupId> group_for_member_set(const DestinationDictionary& dictionary,
                                                       const MembershipIndex& index,
                                                       std::span<const DestinationId> members) {
    const std::vector<DestinationId> wanted = dd::normalized_destination_member_set(members);
    if (wanted.empty()) {
        for (const auto& [id, group] : dictionary.groups) {
            if (index.destination_ids_for_group(id).empty()) return id;
        }
        return std::nullopt;
    }
    const auto listing = index.group_ids_for_destination(wanted.front());
    std::vector<DestinationGroupId> candidates(listing.begin(), listing.end());
    // Ascending order makes the first match the smallest id, as in the form without an index.
    std::sort(candidates.begin(), candidates.end());
    for (const DestinationGroupId& candidate : candidates) {
        if (!dictionary.groups.contains(candidate)) continue;
        const auto found = index.destination_ids_for_group(candidate);
        // The cheap size comparison comes first, so that only groups of the right size have their
        // members normalized.
        if (found.size() == wanted.size() && dd::normalized_destination_member_set(found) == wanted) return candidate;
    }
    return std::nullopt;
}

GroupCreationOutcome build_create_group_from_destination_selection_cmd(const lib_model::model::Model& model,
                                                                       std::span<const DestinationId> ids) {
    std::vector<Destination> members;
    for (const DestinationId& id : ids) {
        if (const Destination* destination = model.destination_dictionary.find_destination(id)) {
            members.push_back(*destination);
        }
    }
    // Ids that are all gone differ from an empty selection: the first ends here, the second goes
    // on to a group without members, or to an existing one that has none.
    if (!ids.empty() && members.empty()) return {GroupCreationOutcome::Nothing{}};
    normalize_members(members);
    return create_group(model, members, {});
}

GroupCreationOutcome build_create_group_from_target_selection_cmd(const lib_model::model::Model& model,
                                                                  std::span<const PathPointId> points) {
    if (points.empty()) return {GroupCreationOutcome::Nothing{}};
    // Each point must be handled once, since an unbound point listed twice would otherwise get two
    // destinations and two bindings.
    std::vector<PathPointId> sorted(points.begin(), points.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<Destination> members;
    std::vector<CompositeItem> bindings;
    std::vector<CompositeItem> creations;
    for (const PathPointId& id : sorted) {
        const auto point = model.pathpoint_by_id(id);
        if (!point) continue;
        const lib_model::path::PathPoint& p = **point;
        // A binding to a destination that is no longer stored counts as unbound, so the point gets
        // a new destination.
        const Destination* bound =
            p.destination_id ? model.destination_dictionary.find_destination(*p.destination_id) : nullptr;
        if (bound != nullptr) {
            members.push_back(*bound);
            continue;
        }
        Destination made = destination_for_point(model, p);
        // The command carries the point's binding as found, even a dangling one, next to the new
        // id. This and the copy into `members` must come before `made` is moved into its creation.
        bindings.push_back(CompositeItem{
            PathPointCmd{PathPointCmd::PathPointSetDestination{id, p.destination_id, std::optional(made.id)}}});
        members.push_back(made);
        creations.push_back(CompositeItem{ddc::DestinationCmd{ddc::DestinationCmd::Create{std::move(made)}}});
    }
    // Several points may be bound to the same destination, which must become a member only once.
    normalize_members(members);
    if (members.empty()) return {GroupCreationOutcome::Nothing{}};
    // Creations go after the bindings in the list so that they run before them: a point is bound
    // only to a destination that already exists.
    bindings.insert(bindings.end(), std::make_move_iterator(creations.begin()), std::make_move_iterator(creations.end()));
    return create_group(model, members, std::move(bindings));
}

MessageAtom default_group_primary_message(const lib_model::model::Model& model, std::size_t group_number,
                                          std::span<const Destination> members) {
    std::string prefix(lib_utils::text::trim_white_space(model.default_group_name_prefix));
    if (prefix.empty()) prefix = "Group";
    std::optional<std::string> name = build_group_name(prefix, members);
    MessageAtom atom;
    atom.mode = MessageAtomMode::Text;
    // The number appears only when the members give no name: prefix "Group" and number 5 give
    // "Group - 5".
    atom.text = name ? std::move(*name) : fmt::format("{} - {}", prefix, group_number);
    return atom;
}

// Members whose sort order runs A1, B2, C3 give "Group A1-C3" with prefix "Group"; a single member
// A1 gives "Group A1-A1".
std::optional<std::string> build_group_name(std::string_view prefix, std::span<const Destination> members) {
    if (members.empty()) return std::nullopt;
    std::vector<std::string> keys;
    keys.reserve(members.size());
    // Keys are computed once per member here, because the sort compares each of them repeatedly.
    for (const Destination& member : members) keys.push_back(member.sort_key());
    std::vector<std::size_t> order(members.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts indices rather than the members, which are read-only here; equal keys fall back to the
    // id, so the name does not depend on the order of the selection.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return members[a].id < members[b].id;
    });
    std::vector<std::string> labels;
    labels.reserve(members.size());
    for (const std::size_t i : order) {
        std::optional<std::string> label = members[i].display_text();
        // One blank label anywhere gives up the whole name, even for a member between the first
        // and the last, whose label would not be shown.
        if (!label || lib_utils::text::trim_white_space(*label).empty()) return std::nullopt;
        labels.push_back(std::move(*label));
    }
    return fmt::format("{} {}-{}", prefix, labels.front(), labels.back());
}

lib_log::notice::Notice destination_group_exists_message(const lib_model::model::Model& model,
                                                         DestinationGroupId group) {
    // A group that is not recorded, or has no label, is named by its id, so the notice's argument
    // is always filled.
    const DestinationGroup* record = model.destination_dictionary.find_group(group);
    std::optional<std::string> label = record == nullptr ? std::nullopt : record->display_text();
    return lib_log::notice::Notice("notice-destination-group-exists")
        .with_argument("name", label ? *label : fmt::format("{}", group));
}

}  // namespace lib_model::commands::dictionary_edits
