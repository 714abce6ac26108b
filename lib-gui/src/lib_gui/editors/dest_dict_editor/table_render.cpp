// Row height, badge widths and the reports of cell controls for both dictionary tables.
#include "lib_gui/editors/dest_dict_editor/table_render.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "lib_gui/editors/dest_dict_editor/layout.hpp"
#include "lib_gui/editors/dest_dict_editor/table_chrome.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/text/universal_text.hpp"
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"
#include "lib_gui/views/measurement_input.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace {
constexpr float kBadgePadding = 12.0f;
}

// Starting from a default report, a row can fold in its cells in any order and get the same flags,
// since a flag only goes from false to true and no later cell can clear it.
CellInteraction& CellInteraction::operator|=(const CellInteraction& other) {
    merge_row_context_response(control_response, other.control_response);
    control_clicked = control_clicked || other.control_clicked;
    control_secondary_clicked = control_secondary_clicked || other.control_secondary_clicked;
    control_busy = control_busy || other.control_busy;
    control_keeps_menu = control_keeps_menu || other.control_keeps_menu;
    return *this;
}

// With a text row of 18 and a control of 24, the candidates are 26 and 28, so the row is 28 high.
// The NaN tests come before std::max because it returns its first argument when a comparison
// fails, which would let a NaN text height through. If both are NaN, so is the result.
float row_height_for(float text_row_height, float control_height) {
    const float text = text_row_height + 8.0f;
    const float control = control_height + 4.0f;
    if (std::isnan(text)) return control;
    if (std::isnan(control)) return text;
    return std::max(text, control);
}

float table_row_height(Context& ctx) {
    const auto metrics = text::universal_text_metrics(ctx, text::universal_font_id(ctx, fonts::TextStyle::Body));
    return row_height_for(metrics.line_height, ctx.style().spacing.interact_size.y);
}

// Spacing is counted once per badge, not once per gap. Text widths 30 and 20 with a spacing of 8
// give 42 + 32 + 16 = 90.
float badges_width_for(std::span<const float> text_widths, float item_spacing) {
    if (text_widths.empty()) return 0.0f;
    float sum = 0.0f;
    for (const float w : text_widths) sum += w + kBadgePadding;
    return sum + static_cast<float>(text_widths.size()) * item_spacing;
}

float reserved_badges_width(Context& ctx, std::span<const RowBadge> badges) {
    if (badges.empty()) return 0.0f;
    std::vector<float> widths;
    widths.reserve(badges.size());
    // The texts are measured while the small font is current, so the push must stay ahead of the
    // loop and be matched by the pop.
    ImGui::PushFont(ctx.font(fonts::TextStyle::Small));
    for (const auto& badge : badges) widths.push_back(text_width(badge.text));
    ImGui::PopFont();
    return badges_width_for(widths, ctx.style().spacing.item_spacing.x);
}

void merge_row_context_response(std::optional<Response>& row, const std::optional<Response>& candidate) {
    if (!candidate) return;
    if (!row) {
        row = candidate;
        return;
    }
    *row |= *candidate;
}

// Drags count as clicks here, so dragging a control also selects its row. The busy and keeps-menu
// flags stay false; a caller whose control needs them, such as message_atom_cell, sets them
// afterwards.
CellInteraction row_control_pass_through_from_response(const Response& response) {
    CellInteraction out;
    out.control_clicked = response.clicked || response.drag_started || response.dragged;
    // A right-click on a control that has the focus is not passed on to the row.
    out.control_secondary_clicked = response.secondary_clicked && !response.has_focus;
    out.control_response = response;
    return out;
}

bool write_back_column_widths(DestinationDictionaryEditorState& state, std::span<const std::size_t> columns,
                              std::span<const float> used, const ColumnWidths& minimums) {
    if (used.size() != columns.size()) return false;
    bool changed = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::size_t column = columns[i];
        // `used` is indexed by position in the visible list, but `minimums` and the stored widths
        // by column index. A used width of 80 with a minimum of 100 is stored as 100.
        const float width = std::max(used[i], minimums[column]);
        // Compared before the store overwrites the old width. A smaller move is still stored but
        // not reported: 120 to 120.4 returns false.
        if (std::abs(width - state.column_widths[column]) > 0.5f) changed = true;
        state.column_widths[column] = width;
    }
    return changed;
}

// The flag under `drag_memory` latches one drag per press. It lives in the current ImGui window's
// storage, so calls that are to share it must run in the same window with the same id.
bool row_drag_starts(const lib_geometry::Rect& row_rect, const CellInteraction& cells, Id drag_memory) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const auto key = static_cast<ImGuiID>(drag_memory.value);
    // Releasing the button is what rearms the latch, so this must also be called in frames where
    // the button is up.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        storage->SetBool(key, false);
        return false;
    }
    if (storage->GetBool(key, false) || cells.control_busy) return false;
    // This is where the press began, not where the pointer is now, so the drag belongs to the row
    // that was pressed even once the pointer has left it.
    const ImVec2 pressed = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    // A press on a row's empty space only makes the window's move handle active (whether
    // or not the window can move: the planner's cannot); any other active widget (a
    // value being dragged, a text being edited) keeps the drag.
    const ImGuiContext& gui = *GImGui;
    const bool move_handle_active =
        gui.ActiveIdWindow != nullptr && gui.ActiveId == gui.ActiveIdWindow->MoveId;
    const bool widget_active = ImGui::IsAnyItemActive() && !move_handle_active && gui.MovingWindow == nullptr;
    const bool from_row = row_rect.contains({pressed.x, pressed.y}) && ImGui::IsMouseDragging(ImGuiMouseButton_Left) &&
                          !widget_active;
    // A control's own drag skips the rectangle and active-widget tests, as that control may itself
    // be the active widget. It counts only if the cell did not report itself busy, which was
    // tested above.
    const bool from_control = cells.control_response && cells.control_response->drag_started;
    if (!from_row && !from_control) return false;
    storage->SetBool(key, true);
    return true;
}

DistanceCellOptions distance_cell_options(const lib_utils::Shared<lib_model::model::Model>& model) {
    DistanceCellOptions out;
    {
        // The guard's scope ends once the model's values are copied, so the read lock is not held
        // for the rest.
        auto guard = model.read();
        out.option.default_value = std::max(guard->default_signing_distance_m, 0.0f);
        // The floor keeps a zero or negative step from stopping the drag, and matches the smallest
        // change one decimal can show.
        out.option.speed = std::max(guard->default_distance_step_m, 0.1f);
        out.unit = views::shown_unit(guard->presentation.walking_distance_unit);
    }
    out.option.decimals = 1;
    out.option.min = 0.0f;
    out.option.max = 1'000'000.0f;
    return out;
}

// These keys go into widget ids, so changing one changes the ids built from it. A value outside
// the enumerators falls back to the main message.
std::string_view message_slot_key(dictionary_edits::MessageSlot slot) {
    switch (slot) {
        case dictionary_edits::MessageSlot::Msg: return "msg";
        case dictionary_edits::MessageSlot::Msg1: return "msg_1";
        case dictionary_edits::MessageSlot::Msg2: return "msg_2";
    }
    return "msg";
}

lib_i18n::MessageId message_slot_label(dictionary_edits::MessageSlot slot) {
    switch (slot) {
        case dictionary_edits::MessageSlot::Msg: return "destination-column-message";
        case dictionary_edits::MessageSlot::Msg1: return "destination-column-message-1";
        case dictionary_edits::MessageSlot::Msg2: return "destination-column-message-2";
    }
    return "destination-column-message";
}

MessageAtomCell message_atom_cell(Context& ctx, Id editor_id, Id renderer_id, dictionary_edits::MessageSlot slot,
                                  const std::optional<views::MessageAtom>& atom, float width,
                                  std::span<const fonts::UniversalFallbackFont> fonts) {
    const views::MessageAtomEditor message_editor{.fonts = fonts,
                                                  .hint = i18n::text(ctx, message_slot_label(slot)),
                                                  .placeholder = "\xE2\x80\x94",
                                                  .atom = atom,
                                                  .id = editor_id,
                                                  .renderer_id = renderer_id,
                                                  .width = std::max(width, 1.0f),
                                                  .show_mode_badge = true,
                                                  .mode_menu = true,
                                                  .hover_full_text = slot != dictionary_edits::MessageSlot::Msg};
    auto result = message_editor.ui(ctx);
    CellInteraction out = row_control_pass_through_from_response(result.response);
    // Looked up after the editor has run; a missing entry counts as not editing.
    const bool* editing_flag = ctx.memory().get<bool>(editor_id.with("editing"));
    const bool editing = editing_flag != nullptr && *editing_flag;
    // Clearing the click undoes what the pass-through set, so a press that edits or starts a drag
    // does not select the row. The response still carries drag_started, but row_drag_starts tests
    // the busy flag first and returns.
    if (editing || result.response.has_focus || result.response.drag_started) {
        out.control_busy = true;
        out.control_clicked = false;
    } else {
        // Later frames of a drag no longer report drag_started, so `dragged` keeps the row held. A
        // plain click gets through with control_clicked intact.
        out.control_busy = result.response.dragged;
        if (out.control_busy) out.control_clicked = false;
    }
    // Focus alone does not keep the menu, unlike the busy flag above.
    out.control_keeps_menu = editing || result.context_menu_open;
    return {std::move(out), std::move(result.action)};
}

}  // namespace lib_gui::editors::dest_dict_editor
