// Selection of both tables: clicks with Shift ranges and Command toggles, the arrow
// keys, selecting and revealing one node; the context ids and drag payloads derived
// from the selections; the recursive collapse and expand of group subtrees.
#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/dest_dict_editor/group_tree_rows.hpp"
#include "lib_gui/editors/dest_dict_editor/sign_pulses.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/dictionary_edits/impact.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace {

using lib_model::messenger::Msg;

// The range rule over one table's keys.
template <class KeyT>
void select_range(std::set<KeyT>& selection, std::optional<std::size_t>& anchor, std::size_t index,
                  std::span<const KeyT> keys) {
    // The old selection goes first, so a Shift click can shrink a range as well as grow it: with
    // the anchor at row 2, a click on row 5 selects rows 2 to 5, and a following click on row 3
    // leaves rows 2 and 3. The anchor stays where it is.
    selection.clear();
    if (anchor && *anchor < keys.size() && index < keys.size()) {
        const auto [lo, hi] = std::minmax(*anchor, index);
        for (std::size_t i = lo; i <= hi; ++i) selection.insert(keys[i]);
        return;
    }
    // Without an anchor, or with one beyond the rows shown now, the row is selected alone and
    // becomes the anchor. An index outside the keys leaves the selection empty.
    if (index < keys.size()) {
        selection.insert(keys[index]);
        anchor = index;
    }
}

// Rows and anchors are indexes into `keys`, the rows as shown, while the selection holds the keys
// themselves; a selection therefore outlives a change of the shown rows, but an anchor may then
// point at another row or past the end.
template <class KeyT>
void click_rule(std::set<KeyT>& selection, std::optional<std::size_t>& anchor, std::size_t row,
                std::span<const KeyT> keys, Modifiers modifiers) {
    if (row >= keys.size()) return;
    if (modifiers.shift) {
        select_range(selection, anchor, row, keys);
    } else if (modifiers.ctrl && !selection.empty()) {
        // A failed erase means that the row was not selected, so it is added. With an empty
        // selection the toggle is handled as a plain click below.
        if (!selection.erase(keys[row])) selection.insert(keys[row]);
        // The toggled row becomes the anchor even when it was just deselected, so the next Shift
        // range starts there.
        anchor = row;
    } else {
        selection = {keys[row]};
        anchor = row;
    }
}

// The arrow-key rule over one table; returns the new end for the range rule, or none
// for a plain move (then `plain_target` is set).
template <class KeyT>
void arrow_rule(std::set<KeyT>& selection, std::optional<std::size_t>& anchor, int delta, bool extend,
                std::span<const KeyT> keys) {
    const std::size_t n = keys.size();
    if (n == 0) return;
    // Cannot wrap below zero, because an empty table returned above.
    const std::size_t last = n - 1;
    std::optional<std::size_t> first;
    std::optional<std::size_t> lastsel;
    for (std::size_t i = 0; i < n; ++i) {
        // Finds the lowest and highest selected rows among those shown. Selected keys that are not
        // shown are passed over, so a fully hidden selection counts as none.
        if (!selection.contains(keys[i])) continue;
        if (!first) first = i;
        lastsel = i;
    }
    const bool some = first.has_value();
    const bool valid_anchor = anchor && *anchor < n;
    const bool up = delta < 0;
    if (!extend) {
        // A plain move starts from the anchor, else from the first selected row, else from the
        // edge of the table. With five rows and the anchor at 2, Down selects row 3 alone; from
        // row 4 it stays on row 4.
        std::size_t start = 0;
        if (up) {
            start = valid_anchor ? *anchor : some ? *first : last;
        } else {
            start = valid_anchor ? *anchor : some ? *first : 0;
        }
        // The indexes are unsigned, so zero is tested before subtracting; `start - 1` would
        // otherwise wrap to a huge row number.
        const std::size_t target = up ? (start == 0 ? 0 : start - 1) : std::min(start + 1, last);
        selection = {keys[target]};
        anchor = target;
        return;
    }
    // `m` is the end of the range that moves, opposite the anchor. With the anchor at 2 and rows 2
    // to 4 selected, `m` is 4: Down selects 2 to 5 and Up shrinks the range to 2 and 3.
    std::size_t m = 0;
    if (valid_anchor && some) {
        if (*first == *lastsel) {
            m = *lastsel;
        } else if (*anchor <= *first) {
            m = *lastsel;
        } else if (*anchor >= *lastsel) {
            m = *first;
        } else {
            // The anchor lies strictly between the outer selected rows, as toggles can leave it,
            // so neither edge is opposite to it and the direction of the key picks one.
            m = up ? *first : *lastsel;
        }
    } else if (valid_anchor) {
        m = *anchor;
    } else if (some) {
        m = up ? *first : *lastsel;
        // An anchor that is set but out of range is left alone here; `select_range` then refuses
        // it, selects the end row alone and makes that row the new anchor.
        if (!anchor) anchor = up ? *lastsel : *first;
    } else {
        m = up ? last : 0;
        if (!anchor) anchor = m;
    }
    const std::size_t end = up ? (m == 0 ? 0 : m - 1) : std::min(m + 1, last);
    select_range(selection, anchor, end, keys);
}

// `std::unique` removes only neighbouring repeats, hence the sort before it. The sorted order is
// also what the binary searches on the result depend on.
std::vector<DestinationId> sorted_unique(std::vector<DestinationId> ids) {
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace

// --- Clicks ----------------------------------------------------------------------------

void DestinationDictionaryEditor::apply_group_tree_row_selection(Context& ctx, std::size_t row,
                                                                 std::span<const GroupTreeSelection> keys,
                                                                 RowClick click, bool focused_at_frame_start) {
    // With neither flag set the row was not used in this frame, so the keyboard scope and the
    // selection must stay untouched.
    if (!click.clicked && !click.uses_pointer) return;
    views::set_active_scope(ctx, state.keyboard_scope);
    click_group_row(row, keys, current_modifiers(), focused_at_frame_start);
}

void DestinationDictionaryEditor::apply_destination_row_selection(Context& ctx, std::size_t row,
                                                                  std::span<const DestinationId> ids, RowClick click,
                                                                  bool focused_at_frame_start) {
    if (!click.clicked && !click.uses_pointer) return;
    views::set_active_scope(ctx, state.keyboard_scope);
    click_destination_row(row, ids, current_modifiers(), focused_at_frame_start);
}

void DestinationDictionaryEditor::click_group_row(std::size_t row, std::span<const GroupTreeSelection> keys,
                                                  Modifiers modifiers, bool focused_at_frame_start) {
    state.active_bucket = ActiveBucket::Groups;
    // A click that finds the editor unfocused at the start of the frame only sets the focus flag
    // and keeps selection and anchor. The groups still become the active table, since the bucket
    // is set before this test.
    if (!focused_at_frame_start) {
        state.selection_focused = true;
        return;
    }
    click_rule(state.group_tree_selection, state.group_anchor_row, row, keys, modifiers);
    state.ensure_group_selection();
    // `click_rule` ignores a row outside the keys without reporting it, so the index is tested
    // again before it is used.
    if (row >= keys.size()) return;
    // A key without a group id passes none on, which clears the pending pulses instead of
    // following a node.
    const auto id = keys[row].group_id();
    follow_single_node(id ? std::optional(DestinationNodeRef::group(*id)) : std::nullopt);
}

void DestinationDictionaryEditor::click_destination_row(std::size_t row, std::span<const DestinationId> ids,
                                                        Modifiers modifiers, bool focused_at_frame_start) {
    state.active_bucket = ActiveBucket::Destinations;
    if (!focused_at_frame_start) {
        state.selection_focused = true;
        return;
    }
    click_rule(state.destination_selection, state.destination_anchor_row, row, ids, modifiers);
    if (row >= ids.size()) return;
    // The clicked row alone is followed, also after a Shift or Command click that selected several
    // rows or deselected this one.
    follow_single_node(DestinationNodeRef::destination(ids[row]));
}

void DestinationDictionaryEditor::follow_single_node(const std::optional<DestinationNodeRef>& node) {
    if (!node) {
        pending_target_point_pulses.clear();
        pending_sign_pulses.clear();
        return;
    }
    {
        // The guard ends with this block, so this read lock is released before the dispatcher is
        // notified below. Both pulse lists are filled under the same lock and so describe the same
        // state of the model.
        auto guard = model.read();
        std::vector<DestinationId> destinations;
        std::vector<DestinationGroupId> groups;
        // The impact query takes a list of each kind; the node fills one of them and the other
        // stays empty.
        if (const auto* d = node->get_if<DestinationNodeRef::Destination>()) destinations.push_back(d->id);
        if (const auto* g = node->get_if<DestinationNodeRef::Group>()) groups.push_back(g->id);
        const auto impact =
            dictionary_edits::collect_destination_selection_impact(guard.get(), destinations, groups, false);
        pending_target_point_pulses.clear();
        for (const auto& binding : impact.flat_target_bindings()) {
            pending_target_point_pulses.push_back(binding.target_point_id);
        }
        pending_sign_pulses = pulse_sign_keys_for_destination_ref(guard.get(), *node);
    }
    messenger.notify_dispatcher(Msg{Msg::SelectSignInspectorMessagesForDestination{*node}});
}

// --- Arrows ----------------------------------------------------------------------------

void DestinationDictionaryEditor::navigate_bucket_selection_by_arrow(int delta, bool extend,
                                                                     std::span<const GroupTreeSelection> group_keys,
                                                                     std::span<const DestinationId> destination_ids) {
    if (state.active_bucket == ActiveBucket::Groups) {
        if (group_keys.empty()) return;
        arrow_rule(state.group_tree_selection, state.group_anchor_row, delta, extend, group_keys);
        state.ensure_group_selection();
        return;
    }
    // With no table active, as after Escape has cleared the selection, the arrows go to the
    // destinations and make that table active, even when it has no rows.
    state.active_bucket = ActiveBucket::Destinations;
    if (destination_ids.empty()) return;
    arrow_rule(state.destination_selection, state.destination_anchor_row, delta, extend, destination_ids);
}

// --- Select and reveal -------------------------------------------------------------------

void DestinationDictionaryEditor::select_group_and_scroll(DestinationGroupId group) {
    // The hierarchy maps a parent to its nodes; this turns it round so that the walk below can
    // climb from the group. `try_emplace` keeps the first parent met for a group that is listed
    // under several.
    std::unordered_map<DestinationGroupId, DestinationGroupId> parent_of;
    {
        auto guard = model.read();
        const auto hierarchy = guard->destination_dictionary.derived_hierarchy();
        for (const auto& [parent, nodes] : hierarchy) {
            for (const auto& node : nodes) {
                if (const auto* child = node.get_if<DestinationNodeRef::Group>()) parent_of.try_emplace(child->id, parent);
            }
        }
    }
    bool removed = false;
    // Starts with the group itself, so a cycle ends the climb: if A lies under B and B under A,
    // revealing A opens B, then meets A again and stops.
    std::unordered_set<DestinationGroupId> passed{group};
    for (auto it = parent_of.find(group); it != parent_of.end(); it = parent_of.find(it->second)) {
        if (!passed.insert(it->second).second) break;
        // Only ancestors are opened; the group's own collapsed state stays. `|=` does not
        // short-circuit, so the erase still runs for each further ancestor after the first one was
        // removed.
        removed |= state.collapsed_groups.erase(it->second) > 0;
    }
    if (removed) persist_collapsed_group_nodes();
    state.group_tree_selection = {GroupTreeSelection::group(group)};
    state.scroll_to_group = group;
    state.scroll_to_destination.reset();
    // The anchor is a row index, and opening ancestors can shift the rows, so the old number no
    // longer tells which row was meant.
    state.group_anchor_row.reset();
    state.active_bucket = ActiveBucket::Groups;
    state.destination_selection.clear();
    state.destination_anchor_row.reset();
}

void DestinationDictionaryEditor::select_destination_and_scroll(DestinationId destination) {
    // The group selection needs a look only when it names groups without the root. It stays if at
    // least one group returned for the destination is selected; otherwise it falls back to the
    // root.
    if (!state.group_selection_contains_root()) {
        const auto selected = state.selected_group_ids();
        if (!selected.empty()) {
            std::vector<DestinationGroupId> direct;
            {
                auto guard = model.read();
                // The ids are copied out, so the lock is gone before the selection state is
                // compared and changed.
                direct = guard->destination_dictionary.group_ids_for_destination(destination);
            }
            const bool kept = std::ranges::any_of(direct, [&](const DestinationGroupId& g) {
                return state.group_tree_selection.contains(GroupTreeSelection::group(g));
            });
            if (!kept) {
                state.group_tree_selection = {GroupTreeSelection::root()};
                state.group_anchor_row.reset();
            }
        }
    }
    state.destination_selection = {destination};
    state.scroll_to_destination = destination;
    state.scroll_to_group.reset();
    state.destination_anchor_row.reset();
    state.active_bucket = ActiveBucket::Destinations;
}

// --- Context ids and drag payloads ------------------------------------------------------------

std::vector<DestinationGroupId> DestinationDictionaryEditor::group_ids_for_context(
    const GroupTreeSelection& clicked) const {
    auto selected = state.selected_group_ids();  // id order, unique: the set's order
    // A clicked key without a group id stands for the whole current selection.
    const auto id = clicked.group_id();
    if (!id) return selected;
    // A click inside the selection acts on all of it, a click outside on the clicked group alone.
    // The selection itself is not changed.
    if (std::ranges::binary_search(selected, *id)) return selected;
    return {*id};
}

std::vector<DestinationId> DestinationDictionaryEditor::destination_ids_for_context(DestinationId clicked) const {
    auto selected = sorted_unique({state.destination_selection.begin(), state.destination_selection.end()});
    if (std::ranges::binary_search(selected, clicked)) return selected;
    return {clicked};
}

std::vector<DestinationId> DestinationDictionaryEditor::destination_drag_payload_for_row(
    DestinationId clicked, std::span<const DestinationId> shown_ids) const {
    const auto context = destination_ids_for_context(clicked);
    std::vector<DestinationId> payload;
    // Walks the shown rows rather than the context, so the payload follows the table's order and
    // leaves out hidden rows: with 3, 7 and 9 selected and 9, 3, 5 shown, it is 9, 3.
    for (const auto& id : shown_ids) {
        if (std::ranges::binary_search(context, id)) payload.push_back(id);
    }
    return payload;
}

std::set<DestinationId> DestinationDictionaryEditor::destination_ids_for_group_subtree(DestinationGroupId group) const {
    DerivedHierarchy hierarchy;
    {
        auto guard = model.read();
        hierarchy = guard->destination_dictionary.derived_hierarchy();
    }
    // The qualified name is needed: unqualified, the call would find this member function instead
    // of the free function that walks the hierarchy.
    return dest_dict_editor::destination_ids_for_group_subtree(hierarchy, group);
}

std::vector<DestinationId> DestinationDictionaryEditor::destination_drag_payload_for_groups(
    DestinationGroupId clicked) const {
    const auto groups = group_ids_for_context(GroupTreeSelection::group(clicked));
    if (groups.empty()) return {};
    // Held to the end of the function, because the loop below reads records through pointers into
    // the dictionary.
    auto guard = model.read();
    const auto& dictionary = guard->destination_dictionary;
    const auto hierarchy = dictionary.derived_hierarchy();
    std::set<DestinationId> in_union;
    // The union is a set, so a destination found under several of the groups is dragged once.
    for (const auto& group : groups) in_union.merge(dest_dict_editor::destination_ids_for_group_subtree(hierarchy, group));
    // Holds the sort values of one destination, so that they are worked out once and not again for
    // each comparison.
    struct Entry {
        std::string level;
        std::string key;
        DestinationId id;
    };
    std::vector<Entry> entries;
    entries.reserve(in_union.size());
    for (const auto& id : in_union) {
        const auto* destination = dictionary.find_destination(id);
        // The hierarchy may give an id for which no record is found; it is left out of the
        // payload.
        if (destination == nullptr) continue;
        entries.push_back({destination->level_code.value_or(std::string()), destination->sort_key(), id});
    }
    std::ranges::sort(entries, [](const Entry& a, const Entry& b) {
        return destination_order_less(a.level, a.key, a.id, b.level, b.key, b.id);
    });
    std::vector<DestinationId> payload;
    payload.reserve(entries.size());
    for (const auto& entry : entries) payload.push_back(entry.id);
    return payload;
}

// --- Recursive collapse and expand ---------------------------------------------------------------

std::set<DestinationGroupId> DestinationDictionaryEditor::group_subtree_ids(
    std::span<const DestinationGroupId> groups) const {
    GroupChildrenMap children;
    {
        auto guard = model.read();
        children = group_children_by_group(guard->destination_dictionary.derived_hierarchy());
    }
    // One set collects the subtrees of all the groups, so overlapping subtrees give each id once.
    std::set<DestinationGroupId> subtree;
    for (const auto& group : groups) collect_group_subtree_ids(group, children, subtree);
    return subtree;
}

namespace {
// Returns collapse first, then expand. For a subtree of 1, 2 and 3 with only 2 in `tested`, both
// are true: 1 and 3 can still be collapsed and 2 expanded.
std::pair<bool, bool> enable_flags(const std::set<DestinationGroupId>& subtree,
                                   const std::set<DestinationGroupId>& tested) {
    if (subtree.empty()) return {false, false};
    bool collapse = false;
    bool expand = false;
    for (const auto& id : subtree) {
        (tested.contains(id) ? expand : collapse) = true;
    }
    return {collapse, expand};
}
}  // namespace

std::pair<bool, bool> DestinationDictionaryEditor::group_subtree_collapse_actions_enabled(
    std::span<const DestinationGroupId> groups) const {
    return enable_flags(group_subtree_ids(groups), state.collapsed_groups);
}

std::pair<bool, bool> DestinationDictionaryEditor::group_subtree_filter_collapse_actions_enabled(
    std::span<const DestinationGroupId> groups) const {
    return enable_flags(group_subtree_ids(groups), state.filter_collapsed_groups);
}

void DestinationDictionaryEditor::set_group_subtrees_collapsed_and_select_context(
    std::span<const DestinationGroupId> groups, bool collapsed) {
    std::vector<DestinationGroupId> context(groups.begin(), groups.end());
    bool changed = false;
    for (const auto& id : group_subtree_ids(context)) {
        // Both branches report whether the set really changed, so a repeated collapse of the same
        // subtree writes nothing to the stored state.
        changed |= collapsed ? state.collapsed_groups.insert(id).second : state.collapsed_groups.erase(id) > 0;
    }
    if (changed) persist_collapsed_group_nodes();
    select_context_groups(std::move(context));
}

void DestinationDictionaryEditor::set_group_subtrees_filter_collapsed_and_select_context(
    std::span<const DestinationGroupId> groups, bool collapsed) {
    std::vector<DestinationGroupId> context(groups.begin(), groups.end());
    // These ids go into the separate set for the filtered tree; unlike the ordinary collapsed set,
    // it is not persisted here.
    for (const auto& id : group_subtree_ids(context)) {
        if (collapsed) {
            state.filter_collapsed_groups.insert(id);
        } else {
            state.filter_collapsed_groups.erase(id);
        }
    }
    select_context_groups(std::move(context));
}

void DestinationDictionaryEditor::select_context_groups(std::vector<DestinationGroupId> groups) {
    state.group_tree_selection.clear();
    for (const auto& id : groups) state.group_tree_selection.insert(GroupTreeSelection::group(id));
    // An empty list selects the root, so the group selection is not left empty.
    if (state.group_tree_selection.empty()) state.group_tree_selection.insert(GroupTreeSelection::root());
    state.group_anchor_row.reset();
    state.destination_anchor_row.reset();
    state.active_bucket = ActiveBucket::Groups;
    state.destination_selection.clear();
}

}  // namespace lib_gui::editors::dest_dict_editor
