#pragma once
// Grouping: a selection of destinations (dictionary editor) or of target points (the
// plan) becomes one dictionary batch that creates a group with a generated name and
// makes every selected destination a member; an unbound target point first gets a
// destination of its own, named after the point, and is bound to it. A selection whose
// members are exactly those of an existing group creates nothing: the outcome names the
// existing group and carries the notice saying so.
//
// Names: the project's group prefix (trimmed; "Group" when blank) with the labels of the
// first and last member by sort key, "{prefix} {first}-{last}", or, when a member has no
// label (or there is none), "{prefix} - {n}" with n the number of groups plus one. A
// destination made for a point is named by the point's name, else "Target {idx}".
//
// The group that already holds a member set is found from the rows of the groups that
// list one of the members (never a scan of the rows per group); it is the group the
// dictionary's own query gives (the smallest id among the matching recorded groups).

#include <span>
#include <variant>

#include "lib_log/notice.hpp"
#include "lib_model/commands/dictionary_edits/dictionary_batch.hpp"
#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/membership_index.hpp"
#include "lib_model/keys.hpp"
#include "lib_utils/variant_holder.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_model::commands::dictionary_edits {

using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::PathPointId;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationDictionary;
using lib_model::dest_dict::model::MembershipIndex;
using lib_model::dest_dict::model::MessageAtom;

struct GroupCreationOutcome {
    // The command that creates the group, and the new group's id.
    struct Created {
        ModelCmd command;
        DestinationGroupId group;
    };
    // "notice-destination-group-exists", and the group that has these members.
    struct Exists {
        lib_log::notice::Notice notice;
        DestinationGroupId group;
    };
    // Nothing to group.
    struct Nothing {};

    using Kind = std::variant<Created, Exists, Nothing>;
    Kind kind;
    OVX_VARIANT_HOLDER(kind)
};

// The recorded group whose member set (by its rows) is exactly the given set (order
// and repeats ignored), the smallest id of several; the empty set finds a recorded
// group without rows. Two passes over the rows. The second form asks a membership
// index the caller already holds.
[[nodiscard]] std::optional<DestinationGroupId> group_for_member_set(const DestinationDictionary& dictionary,
                                                                     std::span<const DestinationId> members);
[[nodiscard]] std::optional<DestinationGroupId> group_for_member_set(const DestinationDictionary& dictionary,
                                                                     const MembershipIndex& index,
                                                                     std::span<const DestinationId> members);

// "history-create-destination-group" over the stored destinations among `ids` (those not
// stored are skipped; Nothing when ids were given and none is stored; an empty list
// makes a group without members).
[[nodiscard]] GroupCreationOutcome build_create_group_from_destination_selection_cmd(
    const lib_model::model::Model& model, std::span<const DestinationId> ids);
// The same over the destinations bound to the points (a new destination for each
// unbound point, or one bound to a destination no longer stored); missing points are
// skipped; Nothing when no member is left.
[[nodiscard]] GroupCreationOutcome build_create_group_from_target_selection_cmd(const lib_model::model::Model& model,
                                                                               std::span<const PathPointId> points);

// The new group's main message (text mode): see the banner. `group_number` names a group
// whose members give no label range.
[[nodiscard]] MessageAtom default_group_primary_message(const lib_model::model::Model& model,
                                                        std::size_t group_number,
                                                        std::span<const Destination> members);
// The name from the members' labels in sort-key order, or none when a member has no
// label or there is no member.
[[nodiscard]] std::optional<std::string> build_group_name(std::string_view prefix,
                                                          std::span<const Destination> members);

// "notice-destination-group-exists" with `name`: the group's label, else its id's text.
[[nodiscard]] lib_log::notice::Notice destination_group_exists_message(const lib_model::model::Model& model,
                                                                       DestinationGroupId group);

}  // namespace lib_model::commands::dictionary_edits
