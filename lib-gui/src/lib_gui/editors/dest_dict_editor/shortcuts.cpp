// The dictionary editor's keys, handled after both tables are drawn and before the
// dialogs: Escape, Command+A, Delete, Up and Down (with Shift to extend). The first step
// that acts ends the handling for the frame; a handled key is consumed.
#include <imgui.h>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/frame_marks.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"

namespace lib_gui::editors::dest_dict_editor {

void DestinationDictionaryEditor::handle_shortcuts(Context& ctx, bool is_pane,
                                                   std::span<const GroupTreeSelection> group_keys,
                                                   std::span<const DestinationId> destination_ids) {
    // 1. The properties dialog takes Escape first; the floating window stays open.
    if (state.props_editor && consume_key(ctx, Modifiers::none(), Key::Escape)) {
        suppress_floating_window_escape(ctx);
        widgets::NumericInput::cancel_scope(ctx, widget_id("destination_props_editor_modal"));
        state.props_editor.reset();
        return;
    }
    // 2. Escape clears the selection; with nothing selected the pane swallows it and the
    // window leaves it to the shell, which closes the window.
    const bool selection_empty = state.group_selection_is_root_only() && state.destination_selection.empty();
    if (!selection_empty) {
        if (consume_key(ctx, Modifiers::none(), Key::Escape)) {
            state.group_tree_selection = {GroupTreeSelection::root()};
            state.group_anchor_row.reset();
            state.destination_selection.clear();
            state.destination_anchor_row.reset();
            state.active_bucket = ActiveBucket::None;
            return;
        }
    } else if (is_pane && consume_key(ctx, Modifiers::none(), Key::Escape)) {
        return;
    }
    // 3. Command+A, also while a text field has the keyboard.
    if (consume_key(ctx, Modifiers::command(), Key::A)) {
        if (state.active_bucket == ActiveBucket::Groups) {
            state.group_tree_selection = {group_keys.begin(), group_keys.end()};
            state.group_anchor_row = group_keys.empty() ? std::nullopt : std::optional<std::size_t>(0);
            state.ensure_group_selection();
        } else {
            state.destination_selection = {destination_ids.begin(), destination_ids.end()};
            state.destination_anchor_row =
                destination_ids.empty() ? std::nullopt : std::optional<std::size_t>(0);
        }
        return;
    }
    // 4. Typing in a field: nothing else.
    if (ImGui::GetIO().WantTextInput) return;
    // 5. Delete.
    if (consume_key(ctx, Modifiers::none(), Key::Delete)) {
        const bool groups = !state.selected_group_ids().empty();
        if (groups && !state.destination_selection.empty()) {
            request_delete_selected_mixed();
        } else if (state.active_bucket == ActiveBucket::Groups) {
            request_delete_selected_groups();
        } else {
            request_delete_selected_destinations();
        }
        return;
    }
    // 6. Arrows: Shift patterns first; a pattern without Shift also takes a Shift press.
    struct Arrow {
        Modifiers modifiers;
        Key key;
        int delta;
        bool extend;
    };
    const bool shift_held = current_modifiers().shift;
    const Arrow arrows[] = {
        {Modifiers::shift_only(), Key::ArrowUp, -1, true},
        {Modifiers::shift_only(), Key::ArrowDown, 1, true},
        {Modifiers::none(), Key::ArrowUp, -1, shift_held},
        {Modifiers::none(), Key::ArrowDown, 1, shift_held},
    };
    std::optional<Arrow> first;
    for (const auto& arrow : arrows) {
        if (consume_key_or_repeat(ctx, arrow.modifiers, arrow.key) && !first) first = arrow;
    }
    if (first) navigate_bucket_selection_by_arrow(first->delta, first->extend, group_keys, destination_ids);
}

}  // namespace lib_gui::editors::dest_dict_editor
