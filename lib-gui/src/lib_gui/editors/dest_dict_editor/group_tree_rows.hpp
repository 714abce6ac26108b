#pragma once
// The group tree's rows for one frame: a root row, then the groups in nested pre-order,
// indented by depth, from the dictionary's derived hierarchy, in which a group may sit
// under several parents (it is listed under each) or take part in a cycle (cut where a
// group would become its own ancestor).
//
// The normal tree lists every reachable group; a group in `collapsed_groups` hides its
// descendants. The filtered view (`reveals_group_paths`) lists the groups that match the
// filters and the groups on the way to a match; there `filter_collapsed_groups` hides
// descendants instead.
//
// The walk keeps its own stack (no recursion), stops descending at `kMaxGroupTreeDepth`
// and visits at most `group_tree_visit_budget(groups)` groups, so shared sub-trees and
// deep chains cannot overflow the stack nor multiply rows without bound; a cut tree
// says so (`GroupTreeRows::cut`). A group's own values are copied from the dictionary
// once, however often the walk meets it; a group the dictionary does not hold is left
// out.

#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/view_data.hpp"

namespace lib_gui::editors::dest_dict_editor {

inline constexpr std::size_t kMaxGroupTreeDepth = 64;
// Visits allowed for a dictionary of `group_count` groups.
[[nodiscard]] constexpr std::size_t group_tree_visit_budget(std::size_t group_count) {
    return 1024 + 4 * group_count;
}

struct MembershipLabels;

struct GroupTreeInputs {
    const DestinationDictionaryEditorState* state = nullptr;
    bool is_pane = false;
    std::size_t passing_destination_rows = 0;
};

struct GroupTreeRows {
    std::vector<GroupRow> rows;  // root row first
    bool cut = false;
};

// Adds `group` and every group below it to `reached`, each once.
void collect_group_subtree_ids(DestinationGroupId group, const GroupChildrenMap& children,
                               std::set<DestinationGroupId>& reached);

// The rows of the tree over `children`, with the groups of `dictionary` (their
// connected level codes from `memberships`, their attached messages from `labels`).
[[nodiscard]] GroupTreeRows build_group_tree_rows(const GroupChildrenMap& children,
                                                  const lib_model::dest_dict::model::DestinationDictionary& dictionary,
                                                  const MembershipLabels& memberships, const ViewLabels& labels,
                                                  const GroupTreeInputs& inputs);

// Whether a group row passes the filters and the Find text (`query` normalised).
[[nodiscard]] bool group_row_matches_filters(const GroupRow& row, const DestinationDictionaryEditorState& state,
                                             std::string_view query, bool is_pane);

}  // namespace lib_gui::editors::dest_dict_editor
