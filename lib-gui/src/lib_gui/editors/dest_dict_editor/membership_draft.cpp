/*
 * Keeps pending edits to group memberships as a difference from the existing ones, and builds the
 * rows that show them. `add` and `remove` cancel each other out, so the draft holds net changes
 * alone, which `changes` hands over as one ordered list. The row builders walk the dictionary,
 * keep the candidates and ask the draft, if there is one, for each row's state. They return rows
 * in the dictionary's order, and the sort functions at the end put them in display order.
 */
#include "lib_gui/editors/dest_dict_editor/membership_draft.hpp"

#include <algorithm>
#include <functional>
#include <tuple>

#include <fmt/format.h>

#include "lib_utils/text.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace {

// Text that is only white space counts as missing and the id stands in for it; other text is
// returned untrimmed.
template <class Id>
std::string label_of(const std::optional<std::string>& main_message, const Id& id) {
    if (main_message && !lib_utils::text::trim_white_space(*main_message).empty()) return *main_message;
    return fmt::format("{}", id);
}

MembershipRowState state_of(const std::optional<MembershipDraftState>& draft, const DestinationGroupMembership& m) {
    return draft ? draft->row_state(m) : MembershipRowState::Unchanged;
}

}  // namespace

// Mixing in shifted copies of the group's hash makes the result depend on which half a value came
// from. A plain XOR would give 0 whenever both hashes were equal.
std::size_t MembershipHash::operator()(const DestinationGroupMembership& m) const noexcept {
    const std::size_t a = std::hash<DestinationGroupId>{}(m.group_id);
    const std::size_t b = std::hash<DestinationId>{}(m.dest_id);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

// Adding first takes back a pending removal, and does nothing for a membership that already
// exists. So `added` never gains one from `existing`: if A exists, removing and then adding A
// leaves both sets as they were.
void MembershipDraftState::add(const DestinationGroupMembership& membership) {
    if (removed.erase(membership) != 0) return;
    if (existing.contains(membership)) return;
    added.insert(membership);
}

// The mirror of `add`: a pending addition is simply dropped, and `removed` gains existing
// memberships only. Removing one that is neither pending nor existing does nothing.
void MembershipDraftState::remove(const DestinationGroupMembership& membership) {
    if (added.erase(membership) != 0) return;
    if (existing.contains(membership)) removed.insert(membership);
}

std::vector<DestinationGroupMembershipChange> MembershipDraftState::changes() const {
    std::vector<DestinationGroupMembershipChange> list;
    list.reserve(added.size() + removed.size());
    for (const auto& m : added) list.push_back(DestinationGroupMembershipChange::add(m));
    for (const auto& m : removed) list.push_back(DestinationGroupMembershipChange::remove(m));
    // Orders by group, then destination, with additions and removals mixed, so the result does not
    // depend on how the sets iterate.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return std::tie(a.membership().group_id, a.membership().dest_id) <
               std::tie(b.membership().group_id, b.membership().dest_id);
    });
    return list;
}

// Unchanged covers whatever has no pending edit, including a membership that does not exist at
// all.
MembershipRowState MembershipDraftState::row_state(const DestinationGroupMembership& membership) const {
    if (added.contains(membership)) return MembershipRowState::Added;
    if (removed.contains(membership)) return MembershipRowState::Removed;
    return MembershipRowState::Unchanged;
}

MembershipListRow group_membership_row(DestinationGroupId id, const DestinationGroup& group,
                                       const DestinationGroupMembership& membership, MembershipRowState state) {
    MembershipListRow row;
    row.label = label_of(group.display_text(), id);
    row.sort_text = row.label;
    row.membership = membership;
    row.state = state;
    return row;
}

MembershipListRow destination_membership_row(DestinationId id, const Destination& destination,
                                             const DestinationGroupMembership& membership, MembershipRowState state) {
    MembershipListRow row;
    row.label = label_of(destination.display_text(), id);
    if (destination.level_code) {
        const std::string_view code = lib_utils::text::trim_white_space(*destination.level_code);
        // A code of " L1 " on a destination labelled "Main" gives the suffix "[L1]" and the sort
        // text "Main [L1]". A blank code gives no suffix, and the label alone is sorted by.
        if (!code.empty()) row.level_suffix = fmt::format("[{}]", code);
    }
    row.sort_text = row.level_suffix ? fmt::format("{} {}", row.label, *row.level_suffix) : row.label;
    row.membership = membership;
    row.state = state;
    return row;
}

std::vector<MembershipListRow> destination_rows_for_group(const DestinationDictionary& dictionary,
                                                          const std::unordered_set<DestinationId>& candidates,
                                                          DestinationGroupId group,
                                                          const std::optional<MembershipDraftState>& draft) {
    std::vector<MembershipListRow> rows;
    // Walking the dictionary rather than the candidates means that a candidate no longer in it
    // yields no row.
    for (const auto& [id, destination] : dictionary.iter_destinations()) {
        if (!candidates.contains(id)) continue;
        const DestinationGroupMembership membership{group, id};
        rows.push_back(destination_membership_row(id, destination, membership, state_of(draft, membership)));
    }
    return rows;
}

// The counterpart for a fixed destination: here the group varies from row to row, so
// `sort_group_rows` is the matching sort.
std::vector<MembershipListRow> group_rows_for_destination(const DestinationDictionary& dictionary,
                                                          const std::unordered_set<DestinationGroupId>& candidates,
                                                          DestinationId destination,
                                                          const std::optional<MembershipDraftState>& draft) {
    std::vector<MembershipListRow> rows;
    for (const auto& [id, group] : dictionary.iter_groups()) {
        if (!candidates.contains(id)) continue;
        const DestinationGroupMembership membership{id, destination};
        rows.push_back(group_membership_row(id, group, membership, state_of(draft, membership)));
    }
    return rows;
}

// The destination id breaks ties between equal texts, so rows with the same name keep a fixed
// order whatever order they arrive in. Texts compare by character code: "Zoo" comes before
// "apple".
void sort_destination_rows(std::vector<MembershipListRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::tie(a.sort_text, a.membership.dest_id) < std::tie(b.sort_text, b.membership.dest_id);
    });
}

// Ties are broken by group id here, since rows for one destination all share the same `dest_id`.
void sort_group_rows(std::vector<MembershipListRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::tie(a.sort_text, a.membership.group_id) < std::tie(b.sort_text, b.membership.group_id);
    });
}

}  // namespace lib_gui::editors::dest_dict_editor
