// The properties dialog: opening, one frame of the modal with its body for each kind of
// input, and what Create, Apply, Cancel and a dismissal do.
#include "lib_gui/editors/dest_dict_editor/props_editor_dialog.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "lib_gui/editors/dest_dict_editor/aligned_destination_row.hpp"
#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/dest_dict_editor/membership_section.hpp"
#include "lib_gui/editors/dest_dict_editor/props_editor_field_rows.hpp"
#include "lib_gui/editors/dest_dict_editor/props_editor_write_back.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/widgets/group_frame.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/commands/dictionary_edits/create_update.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/overloaded.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace {

using lib_model::messenger::Msg;
using Input = DestinationPropsEditorInput;

constexpr std::string_view kPropsLogTarget = "lib_gui::model::dest_dict_editor::props_editor";
// Fixed width of the membership column; the field column gets what remains beside it.
constexpr float kPropsMembershipColumnWidth = 308.0f;
// The field column does not shrink below this, even if both columns together then become wider
// than the space available.
constexpr float kPropsMinFieldColumnWidth = 380.0f;
constexpr float kPropsBlockMargin = 6.0f;
constexpr float kPropsBodyItemSpacing = 9.0f;

struct PropsProjectValues {
    float default_signing_distance_m = 0.0f;
    float distance_step_m = 0.0f;
    float default_disclosure_distance_m = 0.0f;
};

// Copies the three values so that no lock is held while the rows are drawn. Each read takes its
// own lock and gives it up at the end of its statement. The dialog calls this every frame, so a
// changed default shows while it is open.
PropsProjectValues read_props_project_values(const DestinationDictionaryEditor& editor) {
    PropsProjectValues values;
    values.default_signing_distance_m = editor.model.read()->default_signing_distance_m;
    values.distance_step_m = editor.model.read()->default_distance_step_m;
    values.default_disclosure_distance_m = editor.model.read()->default_group_disclosure_distance_m;
    return values;
}

// The widest label sets one common column width, rounded up so that a fraction of a unit cannot
// cut into the text. An empty list gives 0.
float props_label_width(std::span<const std::string> labels) {
    float width = 0.0f;
    for (const auto& label : labels) width = std::max(width, ImGui::CalcTextSize(label.c_str()).x);
    return std::ceil(width);
}

// Draws the rows of a single destination, new or existing. The false passed to each field row is
// the place where the grid below passes its marker flag for edits of several items.
void show_props_aligned_destination(Context& ctx, DestinationDictionaryEditor& editor,
                                    DestinationPropsEditorState& state, bool striped, const PropsProjectValues& values) {
    constexpr std::array<lib_i18n::MessageId, 7> kLabels = {
        "destination-column-message", "destination-column-message-1", "destination-column-message-2",
        "destination-column-level",   "destination-column-weight",    "dictionary-max-signing-distance",
        "destination-column-active"};
    // Labels and rows are matched by index alone, so a row that is added or moved has to change in
    // both arrays at the same position.
    std::array<std::string, 7> labels;
    for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = i18n::text(ctx, kLabels[i]);
    const float label_width = props_label_width(labels);
    auto& draft = state.draft;
    // The closures refer to locals and parameters of this call and are run before it returns; they
    // must not be kept any longer.
    const std::array<std::function<void()>, 7> rows = {
        [&] { show_props_editor_message_row(ctx, editor, "msg", draft.msg, false, false, true); },
        [&] { show_props_editor_message_row(ctx, editor, "msg_1", draft.msg_1, false, true, true); },
        [&] { show_props_editor_message_row(ctx, editor, "msg_2", draft.msg_2, false, true, true); },
        [&] { show_props_editor_level_row(ctx, editor, draft.level, false); },
        [&] { show_props_editor_weight_row(ctx, editor, draft.weight, false); },
        [&] {
            show_props_editor_signing_distance_row(ctx, editor, draft.signing_distance_m, false,
                                                   values.default_signing_distance_m, values.distance_step_m);
        },
        [&] { show_props_editor_active_row(ctx, editor, draft.is_active, false); },
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // With striping on, the rows at index 1, 3 and 5 are shaded, that is the second, fourth
        // and sixth.
        aligned_destination_row(ctx, labels[i], striped && i % 2 == 1, rows[i], label_width);
    }
}

// Serves the inputs that the aligned layout does not: one group, several destinations and several
// groups. The row list is built first according to the kind and then drawn in one loop.
void show_props_field_grid(Context& ctx, DestinationDictionaryEditor& editor, DestinationPropsEditorState& state,
                           const PropsProjectValues& values) {
    const bool groups = state.input.is_group_input();
    // Set for the two kinds that edit several items at once and handed to every field row; a
    // single group gets its rows without it.
    const bool markers = state.input.is<Input::Destinations>() || state.input.is<Input::Groups>();
    // Groups have no level row, and a single destination is drawn by the aligned layout, so
    // several destinations are the one case left here.
    const bool with_level = state.input.is<Input::Destinations>();
    auto& draft = state.draft;
    struct GridRow {
        lib_i18n::MessageId label;
        std::function<void()> field;
    };
    std::vector<GridRow> rows;
    rows.push_back({"destination-column-message",
                    [&] { show_props_editor_message_row(ctx, editor, "msg", draft.msg, markers, false, false); }});
    rows.push_back({"destination-column-message-1",
                    [&] { show_props_editor_message_row(ctx, editor, "msg_1", draft.msg_1, markers, true, false); }});
    rows.push_back({"destination-column-message-2",
                    [&] { show_props_editor_message_row(ctx, editor, "msg_2", draft.msg_2, markers, true, false); }});
    if (with_level) {
        rows.push_back({"destination-column-level",
                        [&] { show_props_editor_level_row(ctx, editor, draft.level, markers); }});
    }
    rows.push_back({"destination-column-weight",
                    [&] { show_props_editor_weight_row(ctx, editor, draft.weight, markers); }});
    rows.push_back({"dictionary-max-signing-distance", [&] {
                        show_props_editor_signing_distance_row(ctx, editor, draft.signing_distance_m, markers,
                                                               values.default_signing_distance_m,
                                                               values.distance_step_m);
                    }});
    rows.push_back({"destination-column-active",
                    [&] { show_props_editor_active_row(ctx, editor, draft.is_active, markers); }});
    // The two expand rows exist for groups alone, whether one or several are edited.
    if (groups) {
        rows.push_back({"dictionary-expand-threshold", [&] {
                            show_props_editor_expand_distance_row(ctx, editor, draft.expand_distance_m, markers,
                                                                  values.default_disclosure_distance_m);
                        }});
        rows.push_back({"dictionary-expand-ambiguity", [&] {
                            show_props_editor_ambiguity_row(ctx, editor, draft.expand_on_ambiguity_override, markers);
                        }});
    }
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 4.5f));
    // ImGui alternates between these two row colours. The first is made transparent, so only every
    // second row gets the faint shade.
    ImGui::PushStyleColor(ImGuiCol_TableRowBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_TableRowBgAlt, ctx.visuals().faint_bg_color.to_imgui());
    const auto grid_id = editor.widget_id("destination_props_editor").with("grid");
    // The widget id in the table name keeps apart the tables of different editors; the leading ##
    // marks the rest as identity, not visible text.
    if (ImGui::BeginTable(("##props_grid" + std::to_string(grid_id.value)).c_str(), 2,
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings)) {
        // The labels as wide as they are, the fields the rest of the block's width (so a
        // field that fits its room knows it).
        ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("field", ImGuiTableColumnFlags_WidthStretch);
        for (const GridRow& row : rows) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            const std::string label = i18n::text(ctx, row.label);
            ImGui::TextUnformatted(label.c_str());
            ImGui::TableNextColumn();
            const std::string_view key = row.label.view();
            // Fields of different rows may use the same inner names, so each row's label key is
            // pushed as a scope. Both ends are passed because a string_view need not end in a zero
            // byte.
            ImGui::PushID(key.data(), key.data() + key.size());
            row.field();
            ImGui::PopID();
        }
        // Unlike EndChild, EndTable may be called only when BeginTable returned true, so it stays
        // inside the if.
        ImGui::EndTable();
    }
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
}

// Draws the fields first, because their measured height is the height granted to the membership
// section beside them.
void show_props_single_item_layout(Context& ctx, DestinationDictionaryEditor& editor,
                                   DestinationPropsEditorState& state, const PropsProjectValues& values) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // With 760 available and a spacing of 8 the fields get 760 - 308 - 8 = 444. With 600 available
    // 284 would remain, so the minimum of 380 applies.
    const float left_width =
        std::max(ImGui::GetContentRegionAvail().x - kPropsMembershipColumnWidth - spacing, kPropsMinFieldColumnWidth);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    // Holds the left group at its full width even when the fields need less.
    ImGui::Dummy(ImVec2(left_width, 0.0f));
    const float height = show_destination_props_editor_block(ctx, editor, state, values.default_signing_distance_m,
                                                             values.distance_step_m,
                                                             values.default_disclosure_distance_m);
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, 0.0f);
    // Returns to the top of the field block for the second column. If the fields were drawn wider
    // than left_width, the column starts behind them, so the two do not overlap.
    ImGui::SetCursorScreenPos(
        ImVec2(std::max(start.x + left_width + spacing, ImGui::GetCursorScreenPos().x), start.y));
    // The section's own height: the granted height, or more when its list block (at
    // least 160), the add row and the hint line need it.
    const float column_height =
        std::max({height, 160.0f, 160.0f + 8.0f + ctx.style().spacing.interact_size.y + ImGui::GetTextLineHeight() + 4.0f});
    ImGui::BeginGroup();
    ImGui::PushItemWidth(kPropsMembershipColumnWidth);
    if (ImGui::BeginChild(static_cast<ImGuiID>(editor.widget_id("destination_props_editor").with("membership_column").value),
                          ImVec2(kPropsMembershipColumnWidth, column_height), false,
                          ImGuiWindowFlags_NoScrollbar)) {
        // Passes the fields' height, not column_height: the section applies its own minimum, and
        // the larger column merely gives it the room to do so.
        show_destination_props_editor_membership_section(ctx, editor, state, height);
    }
    ImGui::EndChild();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
}

}  // namespace

// Has one handler for each input kind and no catch-all, so a kind added to the input without a
// title stops the build here.
lib_i18n::MessageId props_editor_title_id(const DestinationPropsEditorInput& input) {
    return std::visit(lib_utils::overloaded{
                          [](const Input::NewDestination&) -> lib_i18n::MessageId { return "dictionary-new-title"; },
                          [](const Input::Destination&) -> lib_i18n::MessageId { return "dictionary-edit-title"; },
                          [](const Input::Group&) -> lib_i18n::MessageId { return "dictionary-edit-group-title"; },
                          [](const Input::Destinations&) -> lib_i18n::MessageId {
                              return "dictionary-edit-selection-title";
                          },
                          [](const Input::Groups&) -> lib_i18n::MessageId { return "dictionary-edit-groups-title"; },
                      },
                      input.kind);
}

lib_i18n::MessageId props_editor_confirm_id(const DestinationPropsEditorInput& input) {
    if (input.is<Input::NewDestination>()) return "common-create";
    return "common-apply";
}

// One destination or one group needs the room for two columns, fields and memberships; the other
// kinds show a single column.
float props_editor_preferred_width(const DestinationPropsEditorInput& input) {
    return input.is<Input::Destination>() || input.is<Input::Group>() ? 780.0f : 400.0f;
}

// Supplies the number in the notice above an edit of several items; the kinds that edit one item,
// a new destination included, count as 1.
std::size_t props_editor_item_count(const DestinationPropsEditorInput& input) {
    if (const auto* many = input.get_if<Input::Destinations>()) return many->ids.size();
    if (const auto* many = input.get_if<Input::Groups>()) return many->ids.size();
    return 1;
}

// Compares the draft with the model as it is now, not as it was when the dialog opened. The two
// read locks are taken one after the other and released before a command is built. An empty result
// tells the caller that there is nothing to send.
std::optional<lib_model::commands::model::ModelCmd> props_editor_apply_command(
    const lib_utils::Shared<lib_model::model::Model>& model, const DestinationPropsEditorState& state) {
    std::vector<DestinationBatchUpdate> destinations;
    {
        auto guard = model.read();
        destinations = props_editor_destination_updates(*guard, state);
    }
    std::vector<DestinationGroupBatchUpdate> groups;
    std::vector<dictionary_edits::DestinationGroupMembershipChange> changes;
    {
        auto guard = model.read();
        groups = props_editor_group_updates(*guard, state);
        changes = props_editor_membership_changes(*guard, state);
    }
    // Once memberships change, one combined command carries them together with the field updates,
    // so a single Apply is a single command.
    if (!changes.empty()) {
        return dictionary_edits::build_props_editor_apply_cmd(std::move(destinations), std::move(groups),
                                                              std::move(changes));
    }
    if (!destinations.empty()) return dictionary_edits::build_update_destinations_cmd(std::move(destinations));
    // Reached when there are neither membership changes nor destination updates. The group list
    // may be empty as well, and then the builder's result decides whether the caller sends or
    // logs.
    return dictionary_edits::build_update_groups_cmd(std::move(groups));
}

// Adjusts selection, search and filters so that the new destination is not hidden by what the user
// had set before, then selects it and asks for a scroll to it.
void reveal_new_destination(DestinationDictionaryEditorState& state, DestinationId id, bool is_active) {
    state.group_tree_selection = {GroupTreeSelection::root()};
    state.group_anchor_row.reset();
    state.search_text.clear();
    state.level_filter.clear();
    // All already shows the destination and is kept. Otherwise the filter follows the new item:
    // with Active set and an inactive destination created, it becomes Inactive.
    if (state.activity_filter != ActivityFilter::All) {
        state.activity_filter = is_active ? ActivityFilter::Active : ActivityFilter::Inactive;
    }
    // Creating sends a destination without any memberships, so Attached would hide it. Other
    // settings of this filter are left as they are.
    if (state.attached_filter == AttachedFilter::Attached) state.attached_filter = AttachedFilter::Detached;
    if (state.bounded_filter == BoundedFilter::Bound) state.bounded_filter = BoundedFilter::Unbound;
    // Replaces the whole previous selection with the new destination; the anchor is cleared along
    // with it so that it does not refer to the earlier selection.
    state.destination_selection = {id};
    state.destination_anchor_row.reset();
    state.scroll_to_destination = id;
    state.scroll_to_group.reset();
    state.active_bucket = ActiveBucket::Destinations;
}

// Chooses between the two field layouts and returns the height drawn. A new destination gets
// striped rows without heading or frame; the other kinds get both, and no stripes in the aligned
// layout.
float show_destination_props_editor_block(Context& ctx, DestinationDictionaryEditor& editor,
                                          DestinationPropsEditorState& state, float default_signing_distance_m,
                                          float distance_step_m, float default_disclosure_distance_m) {
    const PropsProjectValues values{default_signing_distance_m, distance_step_m, default_disclosure_distance_m};
    const bool is_new = state.input.is<Input::NewDestination>();
    const bool destination_kind = is_new || state.input.is<Input::Destination>();
    const auto contents = [&] {
        if (!is_new) {
            widgets::strong_text(
                ctx, i18n::text(ctx, state.input.is_group_input() ? lib_i18n::MessageId("dictionary-group-properties") : lib_i18n::MessageId("dictionary-properties")));
        }
        if (destination_kind) {
            show_props_aligned_destination(ctx, editor, state, is_new, values);
        } else {
            show_props_field_grid(ctx, editor, state, values);
        }
    };
    ImGui::BeginGroup();
    if (is_new) {
        contents();
    } else {
        widgets::group_frame(ctx, kPropsBlockMargin, contents);
    }
    ImGui::EndGroup();
    // ImGui reports the last item, which is the group just closed, so nothing may be drawn between
    // EndGroup and this line.
    return ImGui::GetItemRectSize().y;
}

// --- The editor's entry points ----------------------------------------------------------

void DestinationDictionaryEditor::open_destination_props_editor(DestinationPropsEditorInput input) {
    // The dialog state is built in a local under the read lock and stored after the lock is
    // released. It replaces a dialog that is already open, together with its unapplied draft.
    std::optional<DestinationPropsEditorState> opened;
    {
        auto guard = model.read();
        opened = DestinationPropsEditorState::from_model(std::move(input), *guard);
    }
    state.props_editor = std::move(opened);
}

void DestinationDictionaryEditor::show_destination_props_editor_dialog(Context& ctx) {
    // The state is taken out of the editor for this frame and put back at the very end. Every
    // return in between therefore closes the dialog.
    std::optional<DestinationPropsEditorState> open = std::move(state.props_editor);
    // Moving from an optional leaves it holding a moved-from value, so it has to be emptied
    // explicitly; otherwise the closed dialog would appear to be open in the next frame.
    state.props_editor.reset();
    if (!open) return;
    DestinationPropsEditorState& dialog = *open;
    const PropsProjectValues values = read_props_project_values(*this);
    const std::string title = i18n::text(ctx, props_editor_title_id(dialog.input));
    const std::string confirm = i18n::text(ctx, props_editor_confirm_id(dialog.input));
    const std::size_t count = props_editor_item_count(dialog.input);
    const Id modal_id = widget_id("destination_props_editor_modal");
    const std::string modal_name = "destination_props_editor_modal_" + std::to_string(modal_id.value);

    // The buttons only set these flags. They are acted on after the modal and the numeric scope
    // have ended, so the draft stays in place until the frame is drawn. If both are set,
    // confirming wins.
    bool confirm_clicked = false;
    bool close_requested = false;
    // Ties the numeric fields drawn inside to modal_id, the same id with which pending edits are
    // queried and, on closing, cancelled.
    widgets::NumericInput::scope(ctx, modal_id, [&] {
        lib_gui::Modal dialog_modal(ctx, modal_name);
        const auto outcome = dialog_modal.with_width(lib_gui::width(props_editor_preferred_width(dialog.input))).show([&] {
            lib_gui::header(ctx, title);
            lib_gui::scroll_body(ctx, {true, true}, [&] {
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                                    ImVec2(ImGui::GetStyle().ItemSpacing.x, kPropsBodyItemSpacing));
                if (dialog.input.is<Input::Destinations>() || dialog.input.is<Input::Groups>()) {
                    const std::string notice = i18n::text(
                        ctx,
                        dialog.input.is<Input::Groups>() ? lib_i18n::MessageId("dictionary-edit-selected-groups")
                                                         : lib_i18n::MessageId("dictionary-edit-selected-destinations"),
                        {{"count", count}});
                    // A wrap position of 0 makes ImGui wrap the notice at the edge of the window's
                    // content.
                    ImGui::PushTextWrapPos(0.0f);
                    ImGui::TextUnformatted(notice.c_str());
                    ImGui::PopTextWrapPos();
                    lib_gui::section_gap();
                    (void)show_destination_props_editor_block(ctx, *this, dialog, values.default_signing_distance_m,
                                                              values.distance_step_m,
                                                              values.default_disclosure_distance_m);
                } else if (dialog.input.is<Input::NewDestination>()) {
                    (void)show_destination_props_editor_block(ctx, *this, dialog, values.default_signing_distance_m,
                                                              values.distance_step_m,
                                                              values.default_disclosure_distance_m);
                } else {
                    // What remains is one destination or one group, the kinds that have
                    // memberships to edit.
                    show_props_single_item_layout(ctx, *this, dialog, values);
                }
                ImGui::PopStyleVar();
            });
            // Asked after the body has been drawn. While a numeric entry is unfinished the confirm
            // button stays disabled, so that no command is built from a draft that lacks the
            // number being typed.
            const bool pending = widgets::NumericInput::scope_has_pending_edits(ctx, modal_id);
            const bool enabled = dialog.can_apply() && !pending;
            if (pending) {
                const std::string finish = i18n::text(ctx, "numeric-finish-or-cancel");
                ImGui::TextUnformatted(finish.c_str());
            }
            lib_gui::footer(ctx);
            ImGui::BeginDisabled(!enabled);
            // Tests enabled once more, so confirming depends on the condition itself and not just
            // on the button's disabled look.
            if (ImGui::Button(confirm.c_str()) && enabled) confirm_clicked = true;
            ImGui::EndDisabled();
            const std::string cancel = i18n::text(ctx, "common-cancel");
            const float cancel_width = ImGui::CalcTextSize(cancel.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
            // Puts the right edge of Cancel on the right edge of the content: with an edge at 400
            // and a button of 60 it starts at 340. The lower bound keeps it from starting left of
            // the line's beginning in a narrow dialog.
            ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetContentRegionMax().x - cancel_width));
            if (ImGui::Button(cancel.c_str())) close_requested = true;
        });
        // Dismissing the modal in any way it reports takes the same path as Cancel: the draft is
        // dropped.
        if (outcome.should_close) close_requested = true;
    });

    if (confirm_clicked) {
        if (dialog.input.is<Input::NewDestination>()) {
            lib_model::dest_dict::model::Destination created;
            {
                auto guard = model.read();
                // Built under the read lock from the model and the draft; the lock ends with this
                // block, before the command is sent.
                created = new_destination_from_draft(*guard, dialog.draft);
            }
            // Id and activity are copied first because the destination is moved into the command
            // below, while the reveal still needs both.
            const DestinationId id = created.id;
            const bool active = created.is_active;
            messenger.notify_dispatcher(
                Msg{Msg::ExecuteModelCommand{dictionary_edits::build_create_destination_cmd(std::move(created))}});
            // Runs right after the command is handed over, without waiting for a result; the
            // selection and the scroll request name the destination by id.
            reveal_new_destination(state, id, active);
        } else if (auto command = props_editor_apply_command(model, dialog)) {
            messenger.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
        } else {
            // Confirming without an effective change is not an error: it leaves a log line, and
            // the dialog closes all the same.
            OVX_LOG(lib_utils::log::Level::Info, kPropsLogTarget,
                    "Nothing to apply: the edited destinations and groups are unchanged or no longer exist");
        }
        // Numeric entries are kept by scope, not in the dialog state, so they are dropped
        // separately when the dialog closes.
        widgets::NumericInput::cancel_scope(ctx, modal_id);
        return;
    }
    if (close_requested) {
        widgets::NumericInput::cancel_scope(ctx, modal_id);
        return;
    }
    // Reached when the dialog stays open: the draft with this frame's edits goes back to the
    // editor for the next frame. The reference dialog must not be used after this move.
    state.props_editor = std::move(open);
}

}  // namespace lib_gui::editors::dest_dict_editor
