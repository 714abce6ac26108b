#pragma once
// The dictionary editor's view data: each frame the live dictionary becomes two lists of
// plain rows that own every value a cell shows, so the tables draw them without the
// model lock: the destination rows of the lower table (filtered by the toolbar's
// filters and the Find text, ordered by level code, main-message sort key, then id
// bytes) and the group rows of the tree above (group_tree_rows.hpp).
//
// The rows' target-point and attached-message labels come from two indexes (`ViewLabels`:
// one pass over the path points, one over the sign messages' index of manual messages
// by source), never from a scan per destination. Every order is total: it does not
// depend on hash order.
//
// The functions read a model the caller holds under the read lock; the editor takes it
// for one short section per frame and draws without it.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/editor_state.hpp"
#include "lib_model/dest_dict/destination.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/message_atom.hpp"
#include "lib_model/dest_dict/node_ref.hpp"

namespace lib_model::model {
struct Model;
}

namespace lib_gui::editors::dest_dict_editor {

using lib_model::dest_dict::model::AmbiguityOverride;
using lib_model::dest_dict::model::DerivedHierarchy;
using lib_model::dest_dict::model::DestinationNodeRef;
using lib_model::dest_dict::model::MessageAtom;

// One row of the destinations table.
struct DestinationRow {
    DestinationId id;
    MessageAtom msg;
    std::optional<MessageAtom> msg_1;
    std::optional<MessageAtom> msg_2;
    std::string level_code;                            // empty without a level code
    std::vector<std::string> bound_target_labels;      // "P07", byte order
    std::vector<std::string> attached_message_labels;  // sign id codes or "<?>", byte order, unique
    std::vector<std::string> member_group_names;       // the direct groups' display texts, listing order
    std::optional<float> signing_distance_m;
    std::uint32_t weight = 0;
    bool is_active = true;
    bool operator==(const DestinationRow&) const = default;
};

// One row of the group tree; the first row of a list is the root row.
struct GroupRow {
    std::optional<DestinationGroupId> group_id;  // none: the root row
    std::uint32_t depth = 0;
    MessageAtom msg;
    std::optional<MessageAtom> msg_1;
    std::optional<MessageAtom> msg_2;
    std::vector<std::string> connected_level_codes;
    std::vector<std::string> attached_message_labels;
    std::optional<float> signing_distance_m;
    std::optional<float> expand_distance_m;
    std::uint32_t weight = 0;
    bool is_active = true;
    std::optional<AmbiguityOverride> expand_on_ambiguity_override;
    bool has_children = false;
    bool is_expanded = false;
    bool shows_children = false;
    bool in_filtered_view = false;
    bool filter_collapsed = false;
    bool matches_filters = false;
    bool has_matching_descendants = false;

    // The row's key in the group selection.
    [[nodiscard]] GroupTreeSelection node() const {
        return group_id ? GroupTreeSelection::group(*group_id) : GroupTreeSelection::root();
    }
    bool operator==(const GroupRow&) const = default;
};

// The labels the rows show beside the dictionary's own values: each destination's bound
// target points ("P07", byte order) and each node's attached manual messages (their
// signs' id codes, "<?>" for a missing sign; byte order, unique). The two parts come
// from different parts of the model, so each is made on its own; each is shared, never
// changed once made, so labels made again keep the part that did not change.
struct ViewLabels {
    using BoundTargets = std::unordered_map<DestinationId, std::vector<std::string>>;
    using AttachedMessages = std::unordered_map<DestinationNodeRef, std::vector<std::string>>;

    std::shared_ptr<const BoundTargets> bound_targets;  // none: no labels
    std::shared_ptr<const AttachedMessages> attached;   // none: no labels

    // From one pass over the path points.
    [[nodiscard]] static std::shared_ptr<const BoundTargets> collect_bound_targets(
        const lib_model::model::Model& model);
    [[nodiscard]] static ViewLabels of(const lib_model::model::Model& model);

    [[nodiscard]] std::vector<std::string> bound(DestinationId id) const;
    [[nodiscard]] std::vector<std::string> attached_to(const DestinationNodeRef& node) const;
};

// Each group's connected level codes (its recorded members' trimmed, non-blank codes,
// byte order, unique), from one pass over the membership rows.
[[nodiscard]] std::unordered_map<DestinationGroupId, std::vector<std::string>> connected_level_codes_by_group(
    const lib_model::dest_dict::model::DestinationDictionary& dictionary);

// For every group the hierarchy lists, its child groups in the hierarchy's order.
using GroupChildrenMap = std::unordered_map<DestinationGroupId, std::vector<DestinationGroupId>>;

struct ViewData {
    std::vector<DestinationRow> destination_rows;  // filtered, ordered, all groups
    std::vector<GroupRow> group_rows;              // root row first
    DerivedHierarchy hierarchy;                    // the hierarchy the rows were built from
    bool group_tree_cut = false;                   // the tree walk reached its depth cap or row budget
};

// The Find text trimmed and lower-cased.
[[nodiscard]] std::string normalized_query(std::string_view search_text);

// The two filters the rows of both tables share: active or not, with attached messages
// or without.
[[nodiscard]] bool passes_state_filters(const DestinationDictionaryEditorState& state, bool is_active,
                                        bool has_attached_messages);
// The filters as the frame applies them.
[[nodiscard]] DestinationDictionaryFilterSignature filter_signature(const DestinationDictionaryEditorState& state);
// Whether the group tree shows the filtered view: a Find text, a level filter, or an
// activity or attached filter other than All (the bound filter does not count).
[[nodiscard]] bool reveals_group_paths(const DestinationDictionaryEditorState& state);
// The search test shared by both tables: an empty query matches; else a message that
// `matches_find` the query; else the query inside the lower-cased level text.
[[nodiscard]] bool message_rows_match_query(std::string_view query, const MessageAtom& msg,
                                            const MessageAtom* msg_1, const MessageAtom* msg_2,
                                            std::string_view level_text);

// Both row lists of one frame. The pane (`is_pane`) hides messages 1 and 2, and the
// search does not look at them there.
[[nodiscard]] ViewData collect_view_data(const lib_model::model::Model& model,
                                         const DestinationDictionaryEditorState& state, bool is_pane);
// The same from the dictionary and the labels alone (no model needed).
[[nodiscard]] ViewData collect_view_data(const lib_model::dest_dict::model::DestinationDictionary& dictionary,
                                         const ViewLabels& labels, const DestinationDictionaryEditorState& state,
                                         bool is_pane);
// The level filter's choices: the destinations' non-blank level codes and the groups'
// connected level codes, byte order, unique.
[[nodiscard]] std::vector<std::string> level_filter_options(
    const lib_model::dest_dict::model::DestinationDictionary& dictionary);

// The child groups of every group of the hierarchy (destination children dropped).
[[nodiscard]] GroupChildrenMap group_children_by_group(const DerivedHierarchy& hierarchy);
// Every destination below `group` in the hierarchy; a cycle ends at the first group met
// twice; a group the hierarchy does not list gives nothing.
[[nodiscard]] std::set<DestinationId> destination_ids_for_group_subtree(const DerivedHierarchy& hierarchy,
                                                                       DestinationGroupId group);
// The rows narrowed to the group selection: unchanged when the root row is selected (or
// no group is); else the rows in the union of the selected groups' subtrees, in order.
[[nodiscard]] std::vector<DestinationRow> filter_destination_rows_for_selection(
    const DestinationDictionaryEditorState& state, const DerivedHierarchy& hierarchy,
    std::vector<DestinationRow> rows);

// The destinations table's order over (level code, main-message sort key, id).
[[nodiscard]] bool destination_order_less(std::string_view level_a, std::string_view key_a, const DestinationId& a,
                                          std::string_view level_b, std::string_view key_b, const DestinationId& b);

}  // namespace lib_gui::editors::dest_dict_editor
