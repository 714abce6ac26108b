#pragma once
// The memberships of the one destination or group that the properties dialog edits:
// what the dictionary held when the dialog opened (`existing`), what the user added and
// what the user removed, kept apart until Apply turns them into membership changes; and
// the rows of the dialog's membership list, with their pending state.
//
// Invariants kept by `add` and `remove`: `added` and `existing` share nothing,
// `removed` lies within `existing`, `added` and `removed` share nothing. Adding a
// removed membership undoes the removal; removing an added one undoes the addition.
//
// Rows are labelled by the listed item's main message (its id's text when it has
// none); a destination row carries its trimmed level code in brackets ("Hall [B2]").
// The dialog lists them by that text, then by the listed item's id.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "lib_model/commands/dictionary_edits/create_update.hpp"
#include "lib_model/dest_dict/dictionary.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace dictionary_edits = lib_model::commands::dictionary_edits;

using dictionary_edits::DestinationGroupMembershipChange;
using lib_model::DestinationGroupId;
using lib_model::DestinationId;
using lib_model::dest_dict::model::Destination;
using lib_model::dest_dict::model::DestinationDictionary;
using lib_model::dest_dict::model::DestinationGroup;
using lib_model::dest_dict::model::DestinationGroupMembership;

struct MembershipHash {
    std::size_t operator()(const DestinationGroupMembership& m) const noexcept;
};
using MembershipSet = std::unordered_set<DestinationGroupMembership, MembershipHash>;

enum class MembershipRowState : std::uint8_t { Unchanged, Added, Removed };

struct MembershipDraftState {
    MembershipSet existing;
    MembershipSet added;
    MembershipSet removed;

    // Undoes a pending removal, else adds a membership that does not exist yet.
    void add(const DestinationGroupMembership& membership);
    // Undoes a pending addition, else marks an existing membership removed.
    void remove(const DestinationGroupMembership& membership);
    // One Add per added and one Remove per removed membership, by group id, then
    // destination id (whatever the sets' own order).
    [[nodiscard]] std::vector<DestinationGroupMembershipChange> changes() const;
    [[nodiscard]] MembershipRowState row_state(const DestinationGroupMembership& membership) const;
    // Whether anything is added or removed.
    [[nodiscard]] bool has_changes() const { return !added.empty() || !removed.empty(); }

    bool operator==(const MembershipDraftState&) const = default;
};

struct MembershipListRow {
    std::string label;
    // `label`, and for a destination with a level code a space and `level_suffix`.
    std::string sort_text;
    std::optional<std::string> level_suffix;
    DestinationGroupMembership membership;
    MembershipRowState state = MembershipRowState::Unchanged;

    bool operator==(const MembershipListRow&) const = default;
};

// The row of a listed group (a destination's dialog).
[[nodiscard]] MembershipListRow group_membership_row(DestinationGroupId id, const DestinationGroup& group,
                                                     const DestinationGroupMembership& membership,
                                                     MembershipRowState state);
// The row of a listed destination (a group's dialog).
[[nodiscard]] MembershipListRow destination_membership_row(DestinationId id, const Destination& destination,
                                                           const DestinationGroupMembership& membership,
                                                           MembershipRowState state);

// The rows of the dictionary's destinations among `candidates` in `group`'s dialog, in
// the dictionary's order; their state from `draft` (all unchanged without one).
[[nodiscard]] std::vector<MembershipListRow> destination_rows_for_group(
    const DestinationDictionary& dictionary, const std::unordered_set<DestinationId>& candidates,
    DestinationGroupId group, const std::optional<MembershipDraftState>& draft);
// The rows of the dictionary's groups among `candidates` in `destination`'s dialog.
[[nodiscard]] std::vector<MembershipListRow> group_rows_for_destination(
    const DestinationDictionary& dictionary, const std::unordered_set<DestinationGroupId>& candidates,
    DestinationId destination, const std::optional<MembershipDraftState>& draft);

// The list orders: `sort_text` byte by byte, then the listed item's id (the destination
// in a group's dialog, the group in a destination's dialog).
void sort_destination_rows(std::vector<MembershipListRow>& rows);
void sort_group_rows(std::vector<MembershipListRow>& rows);

}  // namespace lib_gui::editors::dest_dict_editor
