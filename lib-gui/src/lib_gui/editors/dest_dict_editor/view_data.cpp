/*
 * Turns the dictionary and its label indexes into the plain rows both tables draw, and holds the
 * filter tests they share. collect_view_data normalizes the Find text once, copies each
 * destination into a row, drops what the filters reject, sorts the rest and then builds the group
 * tree from the derived hierarchy. Labels must be collected first, since the rows copy them.
 * Narrowing to the selected groups is a separate, later step that walks the hierarchy kept in
 * ViewData. The model is only read; ensure_group_selection is the one function that changes editor
 * state.
 */
#include "lib_gui/editors/dest_dict_editor/view_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "lib_gui/editors/dest_dict_editor/attached_labels.hpp"
#include "lib_gui/editors/dest_dict_editor/group_tree_rows.hpp"
#include "lib_gui/editors/dest_dict_editor/membership_labels.hpp"
#include "lib_i18n/text_utils.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/overloaded.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::editors::dest_dict_editor {
namespace {

using lib_model::dest_dict::model::Destination;

// std::unique drops only neighbouring duplicates, so the sort has to come first: B, A, B becomes
// A, B, B and then A, B.
void sort_unique(std::vector<std::string>& texts) {
    std::ranges::sort(texts);
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

// A row must pass every filter. Its labels, messages and level code have to be filled in before
// the call; the group names are not looked at.
bool passes_row_filters(const DestinationRow& row, const DestinationDictionaryEditorState& state,
                        std::string_view query, bool is_pane) {
    if (!passes_state_filters(state, row.is_active, !row.attached_message_labels.empty())) return false;
    switch (state.bounded_filter) {
        case BoundedFilter::Bound:
            if (row.bound_target_labels.empty()) return false;
            break;
        case BoundedFilter::Unbound:
            if (!row.bound_target_labels.empty()) return false;
            break;
        case BoundedFilter::All: break;
    }
    // A null pointer makes the search skip that message, which is how the pane leaves out messages
    // 1 and 2. Otherwise the pointers refer into `row` and last only for this call.
    const MessageAtom* msg_1 = !is_pane && row.msg_1 ? &*row.msg_1 : nullptr;
    const MessageAtom* msg_2 = !is_pane && row.msg_2 ? &*row.msg_2 : nullptr;
    if (!message_rows_match_query(query, row.msg, msg_1, msg_2, row.level_code)) return false;
    // An empty set means no limit. The code is compared exactly as stored, and a row without a
    // level code holds an empty string, so choosing a level from the menu hides it.
    return state.level_filter.empty() || state.level_filter.contains(row.level_code);
}

}  // namespace

// Each filter is compared as a yes or no with the row's own value. With Inactive chosen, the left
// side is false, so an inactive row gives false == false and passes, while an active one fails.
bool passes_state_filters(const DestinationDictionaryEditorState& state, bool is_active, bool has_attached_messages) {
    const bool activity = state.activity_filter == ActivityFilter::All ||
                          (state.activity_filter == ActivityFilter::Active) == is_active;
    const bool attached = state.attached_filter == AttachedFilter::All ||
                          (state.attached_filter == AttachedFilter::Attached) == has_attached_messages;
    return activity && attached;
}

// Blank text becomes empty, which the search treats as matching everything; "  Ab " becomes "ab".
// Callers rely on this form, because message_rows_match_query does not lower-case the query
// itself.
std::string normalized_query(std::string_view search_text) {
    return lib_i18n::text_utils::to_lowercase(lib_utils::text::trim_white_space(search_text));
}

// Holds the normalized text, so a change of case or a trailing space in the Find field leaves the
// signature equal. The group selection is not part of it.
DestinationDictionaryFilterSignature filter_signature(const DestinationDictionaryEditorState& state) {
    DestinationDictionaryFilterSignature signature;
    signature.search = normalized_query(state.search_text);
    signature.levels.assign(state.level_filter.begin(), state.level_filter.end());  // a set: byte order
    signature.activity = state.activity_filter;
    signature.attached = state.attached_filter;
    signature.bounded = state.bounded_filter;
    return signature;
}

// Differs from any_filter_active only in the bound filter: group rows carry no bound target labels
// that it could test.
bool reveals_group_paths(const DestinationDictionaryEditorState& state) {
    return !normalized_query(state.search_text).empty() || !state.level_filter.empty() ||
           state.activity_filter != ActivityFilter::All || state.attached_filter != AttachedFilter::All;
}

// Expects a query from normalized_query, since only the level text is lower-cased here: "ab" is
// found in "XAB1", but a query of "AB" would miss it.
bool message_rows_match_query(std::string_view query, const MessageAtom& msg, const MessageAtom* msg_1,
                              const MessageAtom* msg_2, std::string_view level_text) {
    if (query.empty()) return true;
    if (msg.matches_find(query)) return true;
    if (msg_1 != nullptr && msg_1->matches_find(query)) return true;
    if (msg_2 != nullptr && msg_2->matches_find(query)) return true;
    return lib_i18n::text_utils::to_lowercase(level_text).find(query) != std::string::npos;
}

// Compares level, then key, then id, so two different destinations never tie. Texts compare by
// bytes: an empty level comes first, and "L10" comes before "L2".
bool destination_order_less(std::string_view level_a, std::string_view key_a, const DestinationId& a,
                            std::string_view level_b, std::string_view key_b, const DestinationId& b) {
    return std::tie(level_a, key_a, a) < std::tie(level_b, key_b, b);
}

// Destinations that no path point refers to get no entry. Numbers are padded to at least two
// digits, so 7 gives "P07" and 123 gives "P123".
std::shared_ptr<const ViewLabels::BoundTargets> ViewLabels::collect_bound_targets(const lib_model::model::Model& model) {
    auto bound_targets = std::make_shared<BoundTargets>();
    for (const auto& [index, point] : model.paths.nodes()) {
        if (point.destination_id) (*bound_targets)[*point.destination_id].push_back(fmt::format("P{:02}", point.idx));
    }
    // Sorting as text makes the result independent of the order of the nodes, but it is not
    // numeric: "P100" comes before "P11".
    for (auto& [id, labels] : *bound_targets) std::ranges::sort(labels);
    return bound_targets;
}

ViewLabels ViewLabels::of(const lib_model::model::Model& model) {
    return ViewLabels{collect_bound_targets(model),
                      std::make_shared<const AttachedMessages>(collect_attached_labels(model).labels)};
}

// A missing index and an unknown id both give an empty list. The result is a copy, so the row owns
// its labels and does not depend on the index afterwards.
std::vector<std::string> ViewLabels::bound(DestinationId id) const {
    if (!bound_targets) return {};
    const auto it = bound_targets->find(id);
    return it == bound_targets->end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> ViewLabels::attached_to(const DestinationNodeRef& node) const {
    if (!attached) return {};
    const auto it = attached->find(node);
    return it == attached->end() ? std::vector<std::string>{} : it->second;
}

// Collects both label indexes anew on every call; a caller that keeps its labels between frames
// can use the other overload.
ViewData collect_view_data(const lib_model::model::Model& model, const DestinationDictionaryEditorState& state,
                           bool is_pane) {
    return collect_view_data(model.destination_dictionary, ViewLabels::of(model), state, is_pane);
}

std::vector<std::string> level_filter_options(const lib_model::dest_dict::model::DestinationDictionary& dictionary) {
    std::vector<std::string> options;
    for (const auto& [id, destination] : dictionary.destinations) {
        // Trimming serves only the blank test. The code is added as stored, the form
        // passes_row_filters looks up.
        if (destination.level_code && !lib_utils::text::trim_white_space(*destination.level_code).empty()) {
            options.push_back(*destination.level_code);
        }
    }
    for (auto& [id, codes] : connected_level_codes_by_group(dictionary)) {
        // The map is a temporary that lives as long as the loop, so its strings can be moved out.
        for (auto& code : codes) options.push_back(std::move(code));
    }
    std::ranges::sort(options);
    options.erase(std::unique(options.begin(), options.end()), options.end());
    return options;
}

ViewData collect_view_data(const lib_model::dest_dict::model::DestinationDictionary& dictionary,
                           const ViewLabels& labels, const DestinationDictionaryEditorState& state, bool is_pane) {
    const std::string query = normalized_query(state.search_text);
    // Built once and used twice, for the group names of the rows and for the group tree.
    const MembershipLabels memberships(dictionary);

    ViewData data;
    // Keeps the sort key beside its row, so it is made once per kept row instead of in every
    // comparison, and does not end up in the row.
    struct Keyed {
        std::string sort_key;
        DestinationRow row;
    };
    std::vector<Keyed> kept;
    for (const auto& [id, destination] : dictionary.iter_destinations()) {
        DestinationRow row;
        row.id = id;
        row.msg = destination.msg;
        row.msg_1 = destination.msg_1;
        row.msg_2 = destination.msg_2;
        row.level_code = destination.level_code.value_or(std::string());
        row.bound_target_labels = labels.bound(id);
        row.attached_message_labels = labels.attached_to(DestinationNodeRef::destination(id));
        row.signing_distance_m = destination.signing_distance_m;
        row.weight = destination.weight;
        row.is_active = destination.is_active;
        // The filter needs the labels set above, but not the group names, so a rejected row skips
        // that lookup.
        if (!passes_row_filters(row, state, query, is_pane)) continue;
        if (const auto it = memberships.groups_of.find(id); it != memberships.groups_of.end()) {
            for (const auto& group_id : it->second) {
                // A group without a display text adds no name, so this list can be shorter than
                // the list of direct groups.
                if (auto text = dictionary.find_group(group_id)->display_text()) {
                    row.member_group_names.push_back(std::move(*text));
                }
            }
        }
        kept.push_back({destination.sort_key(), std::move(row)});
    }
    std::ranges::stable_sort(kept, [](const Keyed& a, const Keyed& b) {
        return destination_order_less(a.row.level_code, a.sort_key, a.row.id, b.row.level_code, b.sort_key, b.row.id);
    });
    data.destination_rows.reserve(kept.size());
    for (auto& entry : kept) data.destination_rows.push_back(std::move(entry.row));

    // Stored with the rows so that a later selection step walks the same hierarchy the tree was
    // built from.
    data.hierarchy = dictionary.derived_hierarchy();
    const GroupChildrenMap children = group_children_by_group(data.hierarchy);
    // Takes the number of rows left after filtering, so it has to run after destination_rows is
    // filled.
    auto tree = build_group_tree_rows(children, dictionary, memberships, labels,
                                      {&state, is_pane, data.destination_rows.size()});
    data.group_rows = std::move(tree.rows);
    data.group_tree_cut = tree.cut;
    return data;
}

// Membership rows that name an unknown group or destination are skipped. A group whose members
// have no usable code gets no entry at all, so look it up with find.
std::unordered_map<DestinationGroupId, std::vector<std::string>> connected_level_codes_by_group(
    const lib_model::dest_dict::model::DestinationDictionary& dictionary) {
    std::unordered_map<DestinationGroupId, std::vector<std::string>> codes;
    for (const auto& row : dictionary.memberships) {
        if (!dictionary.groups.contains(row.group_id)) continue;
        const auto* destination = dictionary.find_destination(row.dest_id);
        if (destination == nullptr || !destination->level_code) continue;
        const auto code = lib_utils::text::trim_white_space(*destination->level_code);
        if (!code.empty()) codes[row.group_id].emplace_back(code);
    }
    // Codes are trimmed before this step, so " L1" and "L1" from two members count as one.
    for (auto& [group, list] : codes) sort_unique(list);
    return codes;
}

GroupChildrenMap group_children_by_group(const DerivedHierarchy& hierarchy) {
    GroupChildrenMap children;
    children.reserve(hierarchy.size());
    for (const auto& [group, nodes] : hierarchy) {
        // Creates the entry even when no child group follows, so a listed group without child
        // groups has an empty list, while an unlisted one is absent.
        auto& list = children[group];
        for (const auto& node : nodes) {
            if (const auto* child = node.get_if<DestinationNodeRef::Group>()) list.push_back(child->id);
        }
    }
    return children;
}

// Walks down with an explicit stack. If A holds B, and B holds A and destination d, then A pushes
// B, B adds d and pushes A again, and the second A is skipped, leaving just d.
std::set<DestinationId> destination_ids_for_group_subtree(const DerivedHierarchy& hierarchy,
                                                         DestinationGroupId group) {
    std::set<DestinationId> result;
    std::unordered_set<DestinationGroupId> visited;
    std::vector<DestinationGroupId> pending{group};
    while (!pending.empty()) {
        const DestinationGroupId next = pending.back();
        pending.pop_back();
        // A group under two parents can be pushed twice but is expanded once; without this test a
        // cycle would never end.
        if (!visited.insert(next).second) continue;
        const auto it = hierarchy.find(next);
        if (it == hierarchy.end()) continue;
        for (const auto& node : it->second) {
            if (const auto* d = node.get_if<DestinationNodeRef::Destination>()) {
                result.insert(d->id);
            } else if (const auto* g = node.get_if<DestinationNodeRef::Group>()) {
                pending.push_back(g->id);
            }
        }
    }
    return result;
}

std::vector<DestinationRow> filter_destination_rows_for_selection(const DestinationDictionaryEditorState& state,
                                                                  const DerivedHierarchy& hierarchy,
                                                                  std::vector<DestinationRow> rows) {
    // The root wins even when groups are selected along with it.
    if (state.group_selection_contains_root()) return rows;
    const auto groups = state.selected_group_ids();
    if (groups.empty()) return rows;
    std::unordered_set<DestinationId> shown;
    // Subtrees may overlap; the set keeps each destination once.
    for (const auto& group : groups) {
        for (const auto& id : destination_ids_for_group_subtree(hierarchy, group)) shown.insert(id);
    }
    // Keeps the order of the remaining rows. Selected groups with no destination below them leave
    // the list empty, unlike having no group selected, which returned every row above.
    std::erase_if(rows, [&](const DestinationRow& row) { return !shown.contains(row.id); });
    return rows;
}

// Entries without a group id, such as the root, are skipped, so an empty result does not mean that
// the selection itself is empty.
std::vector<DestinationGroupId> DestinationDictionaryEditorState::selected_group_ids() const {
    std::vector<DestinationGroupId> ids;
    for (const auto& entry : group_tree_selection) {
        if (auto id = entry.group_id()) ids.push_back(*id);
    }
    return ids;
}

// An existing selection and its anchor stay untouched. When the selection is empty, the root is
// chosen and the anchor row dropped, so that no anchor from an earlier selection remains.
void DestinationDictionaryEditorState::ensure_group_selection() {
    if (!group_tree_selection.empty()) return;
    group_tree_selection.insert(GroupTreeSelection::root());
    group_anchor_row.reset();
}

}  // namespace lib_gui::editors::dest_dict_editor
