// The group tree table: the bucket with the shared column headers, the tree column and
// the group's in-place editors.
#include "lib_gui/model/dest_dict_editor/group_tree_table.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "lib_gui/context.hpp"
#include "lib_gui/i18n/i18n.hpp"
#include "lib_gui/model/dest_dict_editor/context_menus.hpp"
#include "lib_gui/model/dest_dict_editor/destination_table.hpp"
#include "lib_gui/model/dest_dict_editor/layout.hpp"
#include "lib_gui/table/table_ui.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_gui/views/measurement_input.hpp"
#include "lib_gui/views/message_atom_editor.hpp"
#include "lib_gui/widgets/hover_text.hpp"
#include "lib_gui/widgets/multi_state_button.hpp"
#include "lib_gui/widgets/numeric_input.hpp"
#include "lib_gui/widgets/numeric_option_input.hpp"
#include "lib_gui/widgets/strong_text.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::model::dest_dict_editor {

namespace {

using lib_model::dest_dict::model::DestinationGroup;
using lib_model::messenger::Msg;

constexpr float kGroupWeightFieldWidth = 52.0f;

// Indexed by column number, the same number that `show_group_bucket` switches on to draw a cell:
// entry 4 is the heading above `group_weight_cell`. Reordering one side without the other puts
// headings over the wrong cells.
constexpr lib_i18n::MessageId kHeaders[kColumnCount] = {
    "destination-column-message",          "destination-column-level",   "destination-column-message-1",
    "destination-column-message-2",        "destination-column-weight",  "destination-signing-distance-header",
    "group-expand-distance-header",        "destination-column-ambiguity", "destination-column-active",
    "destination-column-message"};

// Rounds down to a multiple of 1/32, so the result is never larger than the input: 10.05 becomes
// 321/32 = 10.03125.
float snapped(float points) { return std::floor(points * 32.0f) / 32.0f; }

// The id comes from the group's uuid and not from its row index, so a widget keeps its identity
// when filtering or folding moves the group to another row.
Id group_widget_id(const DestinationDictionaryEditor& editor, std::string_view purpose, const DestinationGroupId& id) {
    return editor.widget_id(purpose).with(id.uuid().to_string());
}

// Selects and reveals the group alone, then sends what `build` makes of it; nothing when
// the group is gone.
template <class Build>
void send_for_group(DestinationDictionaryEditor& editor, const DestinationGroupId& id, Build&& build) {
    // The group is copied out so that the read lock ends before the selection changes and the
    // message is sent. `build` thus works from the model's present state and not from the row,
    // which may be older.
    std::optional<DestinationGroup> current;
    {
        auto guard = editor.model.read();
        if (const auto* found = guard->destination_dictionary.find_group(id)) current = *found;
    }
    if (!current) return;
    // This comes before `build`, so the group is selected and revealed even when no command
    // results.
    editor.select_group_and_scroll(id);
    std::optional<lib_model::commands::model::ModelCmd> command = build(*current);
    if (!command) return;
    editor.messenger.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
}

CellInteraction group_message_cell(Context& ctx, DestinationDictionaryEditor& editor, const DestinationGroupId& id,
                                   commands::MessageSlot slot, const std::optional<MessageAtom>& atom, float width,
                                   std::span<const fonts::UniversalFallbackFont> fonts) {
    // The slot key keeps the message editors of one group apart; without it they would share one
    // id and with it their editing state.
    const Id editor_id = group_widget_id(editor, "de2_group_message", id).with(message_slot_key(slot));
    const widgets::MessageAtomEditor message_editor{
        .fonts = fonts,
        .hint = i18n::text(ctx, message_slot_label(slot)),
        .placeholder = "\xE2\x80\x94",
        .atom = atom,
        .id = editor_id,
        .renderer_id = group_widget_id(editor, "de2_group_bidi", id).with(message_slot_key(slot)),
        .width = std::max(width, 1.0f),
        .show_mode_badge = true,
        .mode_menu = true,
        .hover_full_text = slot != commands::MessageSlot::Msg};
    const auto result = message_editor.ui(ctx);
    CellInteraction out = row_control_pass_through_from_response(result.response);
    // Read after `ui` has run, so it includes what the editor did in this frame. A missing entry
    // counts as not editing.
    const bool* editing_flag = ctx.memory().get<bool>(editor_id.with("editing"));
    const bool editing = editing_flag != nullptr && *editing_flag;
    // A busy control stops `show_group_bucket` from selecting the row. Editing, focus or a
    // starting drag make it busy, and the click is withdrawn as well, so placing the text cursor
    // does not change the selection.
    if (editing || result.response.has_focus || result.response.drag_started) {
        out.control_busy = true;
        out.control_clicked = false;
    } else {
        // Outside editing, only a drag in progress holds the row back; a plain click stays
        // reported and selects the row.
        out.control_busy = result.response.dragged;
        if (out.control_busy) out.control_clicked = false;
    }
    // Tells the row not to open its own menu while the editor is in use or already shows one.
    out.control_keeps_menu = editing || result.context_menu_open;
    // An action carries the text and mode to store. It goes through `send_for_group`, so the
    // command is built from the group as it stands now, and only the edited slot is named.
    if (result.action) {
        send_for_group(editor, id, [&](const DestinationGroup& current) {
            return std::optional(
                commands::update_group_message_atom_cmd(id, current, slot, result.action->text, result.action->mode));
        });
    }
    return out;
}

CellInteraction group_main_message(Context& ctx, DestinationDictionaryEditor& editor, const GroupRow& row,
                                   std::span<const fonts::UniversalFallbackFont> fonts, bool& toggle_requested) {
    // The row without a group id is the root above all groups. It has no controls, so it reports
    // an empty interaction and its clicks are picked up by the full-row interaction alone.
    if (!row.group_id) {
        ImGui::Dummy(ImVec2(kGroupToggleWidth, ctx.style().spacing.interact_size.y));
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::AlignTextToFramePadding();
        widgets::strong_text(ctx, i18n::text(ctx, "dictionary-all-destinations"));
        return {};
    }
    const auto badges = group_row_badges(ctx, row);
    const float avail = ImGui::GetContentRegionAvail().x;
    // Position and free width are taken before the indent, so the sums further down measure from
    // the cell's left edge at every depth.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float indent = snapped(static_cast<float>(row.depth) * kGroupIndentStep);
    ImGui::SetCursorScreenPos(ImVec2(start.x + indent, start.y));
    CellInteraction out;
    const float height = ctx.style().spacing.interact_size.y;
    if (row.has_children) {
        const auto look = group_toggle_look(row);
        // The button label is the same in every row; the pushed id is what tells the toggles
        // apart.
        ImGui::PushID(static_cast<int>(group_widget_id(editor, "de2_group_toggle", *row.group_id).value));
        // The squared minus or plus, drawn as lines: the interface fonts lack the glyphs.
        const bool pressed = ImGui::InvisibleButton("##toggle", ImVec2(kGroupToggleWidth, height));
        {
            const ImVec2 min = ImGui::GetItemRectMin();
            const ImVec2 max = ImGui::GetItemRectMax();
            const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
            // Half the side of the box: where the smaller extent is 20, this is 6 and the box is
            // 12 wide. Flooring keeps it a whole number.
            const float half = std::floor(std::min(kGroupToggleWidth, height) * 0.3f);
            const ImU32 colour = ctx.visuals().weak_text_color().to_imgui();
            auto* draw = ImGui::GetWindowDrawList();
            draw->AddRect(ImVec2(centre.x - half, centre.y - half), ImVec2(centre.x + half, centre.y + half), colour);
            draw->AddLine(ImVec2(centre.x - half + 2.0f, centre.y), ImVec2(centre.x + half - 1.0f, centre.y), colour);
            // The horizontal stroke is there in both states; the vertical one turns the minus into
            // a plus while the children are hidden.
            if (!row.shows_children) {
                draw->AddLine(ImVec2(centre.x, centre.y - half + 2.0f), ImVec2(centre.x, centre.y + half - 1.0f), colour);
            }
        }
        // `InvisibleButton` returns only whether it was pressed, so the rest is gathered by hand.
        // The `GetItem…` and `IsItem…` calls refer to the last item, so they have to come before
        // another one is submitted.
        Response toggle;
        toggle.rect = lib_geometry::Rect{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                         {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
        toggle.hovered = ImGui::IsItemHovered();
        toggle.clicked = pressed;
        toggle.secondary_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
        if (toggle.hovered && !look.hint.empty()) (void)widgets::hover_text(ctx, i18n::text(ctx, lib_i18n::MessageId::dynamic(look.hint)));
        ImGui::PopID();
        auto report = row_control_pass_through_from_response(toggle);
        // Holding the toggle is not an edit, so it does not make the row busy. The caller keeps
        // its click from selecting the row by checking `toggle_requested`.
        report.control_busy = false;
        out |= report;
        if (pressed) toggle_requested = true;
        ImGui::SameLine(0.0f, ctx.style().spacing.item_spacing.x);
    } else {
        // A group without children leaves the same width free, toggle plus spacing, so messages at
        // one depth line up whether or not there is a toggle.
        ImGui::Dummy(ImVec2(kGroupToggleWidth + ctx.style().spacing.item_spacing.x, height));
        ImGui::SameLine(0.0f, 0.0f);
    }
    const float reserved = reserved_badges_width(ctx, badges);
    const float used = ImGui::GetCursorScreenPos().x - start.x;
    // The message field gets what the indent, toggle and badges leave: 300 available, 40 used and
    // 60 reserved give 200. The floor of 1 keeps a very narrow column from producing a zero or
    // negative width.
    out |= group_message_cell(ctx, editor, *row.group_id, commands::MessageSlot::Msg, row.msg,
                              std::max(avail - used - reserved, 1.0f), fonts);
    if (!badges.empty()) {
        // Places the badges from the cell's left edge, one spacing after the field: with 300
        // available, 60 reserved and a spacing of 8 they start at 248, where the field ended at
        // 240.
        ImGui::SetCursorScreenPos(
            ImVec2(start.x + std::max(avail - reserved, 0.0f) + ctx.style().spacing.item_spacing.x, start.y));
        ImGui::PushFont(ctx.font(fonts::TextStyle::Small));
        // Drawn from last to first, so the first badge of `group_row_badges` ends up furthest
        // right.
        for (auto it = badges.rbegin(); it != badges.rend(); ++it) {
            if (it != badges.rbegin()) ImGui::SameLine();
            (void)show_status_tag_with_tone(ctx, it->text, it->hover, it->tone);
        }
        ImGui::PopFont();
    }
    return out;
}

// Needs a row with a group id, as do the other cells after the first column; `show_group_bucket`
// skips them for the root row.
CellInteraction group_weight_cell(Context& ctx, DestinationDictionaryEditor& editor, const GroupRow& row) {
    float value = static_cast<float>(row.weight);
    // Centres the field: in a cell 100 wide it moves right by (100 − 52) / 2 = 24. In a cell
    // narrower than the field it stays at the left edge.
    const float space = std::max((ImGui::GetContentRegionAvail().x - kGroupWeightFieldWidth) / 2.0f, 0.0f);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + snapped(space));
    // Follows the user's locale, with no decimals. If the format cannot be built, the input gets a
    // null one and the cell is still drawn.
    auto format = lib_i18n::numeric::NumericFormat::with_formatter(i18n::context(ctx).formatter(), 1.0, 0);
    const Response response =
        widgets::NumericInput{.id = group_widget_id(editor, "de2_group_weight", *row.group_id),
                              .value = value,
                              .format = format ? std::make_shared<const lib_i18n::numeric::NumericFormat>(std::move(*format))
                                               : nullptr,
                              .prefix = {},
                              .suffix = {},
                              .speed = 0.25,
                              .min = 1.0f,
                              .max = 100.0f}
            .ui(ctx);
    if (response.hovered) (void)widgets::hover_text(ctx, i18n::text(ctx, "destination-weight-hint"));
    if (response.changed) {
        // The field edits a float while the model stores a whole number, so a slow drag can change
        // the field without changing the weight. Comparing the converted value keeps such steps
        // from sending commands.
        const std::uint32_t weight = weight_from_field(value);
        if (weight != row.weight) {
            send_for_group(editor, *row.group_id, [&](const DestinationGroup& current) {
                return std::optional(commands::update_group_weight_cmd(*row.group_id, current, weight));
            });
        }
    }
    return row_control_pass_through_from_response(response);
}

// Shared by the signing and the expand distance. `stored` is the row's value, with empty meaning
// none is set, and `build` turns the current group and the new value into the command for the
// right field.
template <class Build>
CellInteraction group_distance_cell(Context& ctx, DestinationDictionaryEditor& editor, const GroupRow& row,
                                    std::string_view purpose, const std::optional<float>& stored,
                                    lib_i18n::MessageId hint, Build&& build) {
    // The widget edits this local copy; the row stays as it was, so old and new can be compared
    // below.
    std::optional<float> value = stored;
    const DistanceCellOptions cell = distance_cell_options(editor.model);
    const Response response =
        widgets::NumericOptionInput{group_widget_id(editor, purpose, *row.group_id), value, cell.option, cell.unit}
            .ui(ctx);
    if (response.hovered) (void)widgets::hover_text(ctx, i18n::text(ctx, hint));
    // Both tests are needed: the widget may report a change that leaves the value equal to the
    // stored one, and that must not become a command.
    if (response.changed && widgets::option_changed(stored, value)) {
        send_for_group(editor, *row.group_id, [&](const DestinationGroup& current) {
            return std::optional(build(current, value));
        });
    }
    return row_control_pass_through_from_response(response);
}

CellInteraction group_ambiguity_cell(Context& ctx, DestinationDictionaryEditor& editor, const GroupRow& row) {
    // An empty optional means that the group sets no override, and choosing it is an edit like any
    // other: the comparison below also notices a change from a value to empty.
    std::optional<AmbiguityOverride> value = row.expand_on_ambiguity_override;
    const Response response =
        widgets::AmbiguityOverrideOptionInput<AmbiguityOverride>{
            group_widget_id(editor, "de2_group_ambiguity", *row.group_id), value}
            .ui(ctx);
    if (response.hovered) (void)widgets::hover_text(ctx, i18n::text(ctx, "group-ambiguity-override-hint"));
    if (response.changed && value != row.expand_on_ambiguity_override) {
        send_for_group(editor, *row.group_id, [&](const DestinationGroup& current) {
            return std::optional(commands::update_group_ambiguity_override_cmd(*row.group_id, current, value));
        });
    }
    return row_control_pass_through_from_response(response);
}

CellInteraction group_active_cell(DestinationDictionaryEditor& editor, const GroupRow& row) {
    bool active = row.is_active;
    ImGui::PushID(static_cast<int>(group_widget_id(editor, "de2_group_active", *row.group_id).value));
    const bool toggled = ImGui::Checkbox("##active", &active);
    ImGui::PopID();
    // Built by hand because the plain ImGui checkbox returns only whether it was toggled; it must
    // be filled in while the checkbox is still the last item.
    Response response;
    response.rect = lib_geometry::Rect{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                       {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
    response.hovered = ImGui::IsItemHovered();
    // This is true on the mouse press, while the checkbox toggles on release. The row is therefore
    // reported as clicked some frames before the command is sent.
    response.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    response.secondary_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    response.changed = toggled;
    if (toggled && active != row.is_active) {
        send_for_group(editor, *row.group_id, [&](const DestinationGroup& current) {
            // The command takes a list of groups, so the single pair is wrapped in a span of
            // length one.
            const std::pair<DestinationGroupId, DestinationGroup> item{*row.group_id, current};
            return commands::set_groups_active_cmd(std::span(&item, 1), active);
        });
    }
    return row_control_pass_through_from_response(response);
}

}  // namespace

// The order matters to `group_main_message`, which draws the list backwards: the attached messages
// badge, when present, sits at the right end of the cell.
std::vector<RowBadge> group_row_badges(Context& ctx, const GroupRow& row) {
    std::vector<RowBadge> badges;
    if (!row.attached_message_labels.empty()) {
        std::string count;
        // The count is written in the user's locale. Without a formatter, or if formatting fails,
        // the text stays empty and the badge shows just its symbol and colon; the hover text still
        // names the messages.
        if (const auto& formatter = i18n::context(ctx).formatter()) {
            if (auto text = formatter->number(static_cast<double>(row.attached_message_labels.size()))) {
                count = std::move(*text);
            }
        }
        badges.push_back({"\xE2\x9C\x8B:" + count,
                          i18n::text(ctx, "dictionary-attached-messages-hint",
                                     lib_i18n::FluentArgs{{"names", lib_utils::text::joined(row.attached_message_labels, "\n")}}),
                          2});
    }
    // Marks a group that is shown only because something below it matches the filter; a group that
    // matches by itself gets no such badge.
    if (row.has_matching_descendants && !row.matches_filters) {
        badges.push_back(
            {i18n::text(ctx, "dictionary-filter-path"), i18n::text(ctx, "dictionary-filter-path-hint"), 1});
    }
    return badges;
}

GroupToggleLook group_toggle_look(const GroupRow& row) {
    const std::string_view glyph = row.shows_children ? "\xE2\x8A\x9F" : "\xE2\x8A\x9E";
    // The hints cover the cases where the filter view differs from the stored state. A group
    // folded by hand under the filter is tested first, then one that the filter opened although it
    // is stored as collapsed. Otherwise the hint is empty and no hover text appears.
    if (row.filter_collapsed) return {glyph, "dictionary-filter-collapsed-hint"};
    if (row.shows_children && !row.is_expanded) return {glyph, "dictionary-filter-expanded-hint"};
    return {glyph, {}};
}

// Returns whether `collapsed_groups` changed, the set that the caller then persists, and not
// whether the row was flipped.
bool flip_group_row(DestinationDictionaryEditorState& state, const GroupRow& row) {
    if (!row.group_id) return false;
    const DestinationGroupId id = *row.group_id;
    // Under a filter, folding goes into a set of its own and returns false, so what is folded
    // while searching neither alters nor saves the normal tree.
    if (row.in_filtered_view) {
        if (row.shows_children) {
            state.filter_collapsed_groups.insert(id);
        } else {
            state.filter_collapsed_groups.erase(id);
        }
        return false;
    }
    // `insert(...).second` is true only if the id was not there yet, and `erase` returns how many
    // it removed, so a flip that changes nothing causes no save.
    if (row.is_expanded) return state.collapsed_groups.insert(id).second;
    return state.collapsed_groups.erase(id) > 0;
}

// A bucket lower than its header gives 0, not a negative height.
float group_body_height(float bucket_height) { return std::max(bucket_height - kGroupHeaderHeight, 0.0f); }

// Draws the bucket for one frame and returns whether the column widths changed. Folding, selection
// and menus are applied to `state` on the way, while edits leave as messages through
// `send_for_group`.
bool show_group_bucket(Context& ctx, DestinationDictionaryEditor& editor, const GroupBucketArgs& args) {
    auto& state = editor.state;
    const ImVec2 area_min = ImGui::GetCursorScreenPos();
    const ImVec2 area_size = ImGui::GetContentRegionAvail();
    const lib_geometry::Rect area =
        lib_geometry::Rect::from_min_size({area_min.x, area_min.y}, {area_size.x, area_size.y});
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // Pointing at the area is enough to make this bucket the active one; no click is needed.
    if (area.contains({mouse.x, mouse.y})) state.active_bucket = ActiveBucket::Groups;

    const float row_height = table_row_height(ctx);
    std::vector<fonts::UniversalFallbackFont> fonts;
    {
        // The lock lasts only for this lookup. The cells below take the model lock again
        // themselves when an edit is sent, so it must not be held across the table.
        auto guard = editor.model.read();
        fonts = fonts::toolkit_fonts(guard->universal_font_order);
    }
    const auto& rows = *args.rows;
    // Set by whatever a row, one of its controls or a menu uses up. The check at the end relies on
    // it to tell a click on empty space from a click on a row.
    bool row_handled = false;
    bool widths_changed = false;

    ImGui::PushID(static_cast<int>(args.id.value));
    // Both popup ids are computed here, outside the table and the row scopes. The same names
    // hashed inside a row would give other ids, and the popup opened there would not be the one
    // begun after the table.
    const ImGuiID group_menu_id = ImGui::GetID("de2_group_context_menu");
    const ImGuiID root_menu_id = ImGui::GetID("de2_group_root_context_menu");
    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit |
                                  ImGuiTableFlags_NoPadOuterX;
    // Adding the header back makes the request at least as high as the header, then it is capped
    // by the space left. The floor of 1 matters because ImGui takes a height of zero or less as
    // relative to the remaining space.
    const float height = std::max(std::min(group_body_height(args.height) + kGroupHeaderHeight, area_size.y), 1.0f);
    if (ImGui::BeginTable("de2_groups_table", static_cast<int>(args.columns.size()), flags, ImVec2(0.0f, height))) {
        // Done once per request and after `BeginTable`, since it works on the current table. ImGui
        // then drops the widths it remembers and takes those passed to `TableSetupColumn` again.
        if (state.group_table_needs_reset) {
            ImGui::TableResetSettings(ImGui::GetCurrentTable());
            state.group_table_needs_reset = false;
        }
        std::string unit;
        {
            auto guard = editor.model.read();
            unit = widgets::shown_unit(guard->presentation.walking_distance_unit).suffix;
        }
        // Strips leading spaces from the unit, so " m" becomes "m"; a suffix of nothing but spaces
        // becomes empty.
        const auto first = unit.find_first_not_of(' ');
        unit = first == std::string::npos ? std::string{} : unit.substr(first);
        const lib_i18n::FluentArgs unit_args{{"unit", unit}};
        std::vector<std::string> titles;
        titles.reserve(args.columns.size());
        for (const auto column : args.columns) titles.push_back(i18n::text(ctx, kHeaders[column], unit_args));
        for (std::size_t i = 0; i < args.columns.size(); ++i) {
            ImGuiTableColumnFlags column_flags = ImGuiTableColumnFlags_WidthFixed;
            // The last column has no border to drag on its right.
            if (i + 1 == args.columns.size()) column_flags |= ImGuiTableColumnFlags_NoResize;
            // ImGui uses this width only when it sets the column up or after a reset; in between
            // it keeps its own, which is written back to `state` after the rows.
            ImGui::TableSetupColumn(titles[i].c_str(), column_flags, state.column_widths[args.columns[i]]);
        }
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableNextRow(ImGuiTableRowFlags_Headers, kGroupHeaderHeight);
        for (std::size_t i = 0; i < args.columns.size(); ++i) {
            ImGui::TableSetColumnIndex(static_cast<int>(i));
            ImGui::TableHeader(titles[i].c_str());
            if (const auto hint = column_header_hint(args.columns[i]); hint && ImGui::IsItemHovered()) {
                (void)widgets::hover_text(ctx, i18n::text(ctx, *hint));
            }
        }
        ImGuiListClipper clipper;
        // The clipper works out the visible rows from one fixed height, so each row has to be
        // exactly `row_height` high or scrolling drifts.
        clipper.Begin(static_cast<int>(rows.size()), row_height);
        if (args.scroll_row) {
            // The target may be outside the visible range. Forcing it in makes the loop reach it
            // and call `SetScrollHereY`; the range has to be given before the first `Step`.
            clipper.ForceDisplayRangeByIndices(static_cast<int>(*args.scroll_row), static_cast<int>(*args.scroll_row) + 1);
        }
        while (clipper.Step()) {
            for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
                const std::size_t index = static_cast<std::size_t>(r);
                const auto& row = rows[index];
                ImGui::TableNextRow(ImGuiTableRowFlags_None, row_height);
                ImGui::PushID(r);
                if (state.group_tree_selection.contains(row.node())) {
                    ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, ctx.visuals().selection.bg_fill.to_imgui());
                }
                CellInteraction cells;
                bool toggle_requested = false;
                float row_top = 0.0f;
                for (std::size_t i = 0; i < args.columns.size(); ++i) {
                    ImGui::TableSetColumnIndex(static_cast<int>(i));
                    // Taken before any cell is centred vertically, so it is the top of the row and
                    // not of its first control.
                    if (i == 0) row_top = ImGui::GetCursorScreenPos().y;
                    const std::size_t column = args.columns[i];
                    // The root row fills only the first column. This check also protects the cells
                    // below, which dereference `group_id` without testing it.
                    if (column != 0 && !row.group_id) continue;
                    // Centres the controls: a row 28 high with controls of 20 moves them down by
                    // 4.
                    ImGui::SetCursorPosY(ImGui::GetCursorPosY() +
                                         std::max((row_height - ctx.style().spacing.interact_size.y) / 2.0f, 0.0f));
                    switch (column) {
                        case 0: cells |= group_main_message(ctx, editor, row, fonts, toggle_requested); break;
                        case 1:
                            ImGui::AlignTextToFramePadding();
                            ImGui::TextUnformatted(lib_utils::text::joined(row.connected_level_codes, ", ").c_str());
                            break;
                        case 2:
                            cells |= group_message_cell(ctx, editor, *row.group_id, commands::MessageSlot::Msg1,
                                                        row.msg_1, ImGui::GetContentRegionAvail().x, fonts);
                            break;
                        case 3:
                            cells |= group_message_cell(ctx, editor, *row.group_id, commands::MessageSlot::Msg2,
                                                        row.msg_2, ImGui::GetContentRegionAvail().x, fonts);
                            break;
                        case 4: cells |= group_weight_cell(ctx, editor, row); break;
                        case 5:
                            cells |= group_distance_cell(
                                ctx, editor, row, "de2_group_signing_distance", row.signing_distance_m,
                                "group-signing-distance-hint", [&](const DestinationGroup& current, std::optional<float> v) {
                                    return commands::update_group_signing_distance_cmd(*row.group_id, current, v);
                                });
                            break;
                        case 6:
                            cells |= group_distance_cell(
                                ctx, editor, row, "de2_group_expand_distance", row.expand_distance_m,
                                "group-expand-threshold-hint", [&](const DestinationGroup& current, std::optional<float> v) {
                                    return commands::update_group_expand_distance_cmd(*row.group_id, current, v);
                                });
                            break;
                        case 7: cells |= group_ambiguity_cell(ctx, editor, row); break;
                        case 8: cells |= group_active_cell(editor, row); break;
                        default: break;
                    }
                }
                if (toggle_requested) {
                    // Only a change to the stored set is saved; folding under a filter returns
                    // false. As the flip comes after the cells, this frame still shows the old
                    // state.
                    if (flip_group_row(state, row)) editor.persist_collapsed_group_nodes();
                    row_handled = true;
                }
                ImGuiTable* table = ImGui::GetCurrentTable();
                // Spans the whole width of the table, so the gaps between controls and the empty
                // cells belong to the row too.
                const lib_geometry::Rect row_rect{{table->WorkRect.Min.x, row_top},
                                                  {table->WorkRect.Max.x, row_top + row_height}};
                const Id row_id = row.group_id ? group_widget_id(editor, "de2_group_row", *row.group_id)
                                               : editor.widget_id("de2_group_root_row");
                const auto interaction = sorted_table::full_row_interaction(ctx, row_rect, row_id);
                // Only group rows can be dragged. The cells' report is passed along so that a drag
                // inside a control can be told from one on the row, and an empty payload leaves a
                // pending drag untouched.
                if (row.group_id && row_drag_starts(row_rect, cells, editor.widget_id("de2_group_row_drag"))) {
                    auto payload = editor.destination_drag_payload_for_groups(*row.group_id);
                    if (!payload.empty()) editor.pending_destination_drag = std::move(payload);
                }
                // A click counts whether it hit the bare row or came through a control, except
                // when it worked the toggle: folding a group leaves the selection alone.
                const bool clicked = (interaction.clicked || cells.control_clicked) && !toggle_requested;
                // A busy control also marks the click as handled, though it selects nothing;
                // otherwise releasing the mouse in a text field would count as a click on empty
                // space.
                if (clicked || cells.control_busy) row_handled = true;
                if (clicked && !cells.control_busy) {
                    editor.apply_group_tree_row_selection(ctx, index, args.row_nodes, {true, cells.control_clicked},
                                                          args.focused);
                }
                // A right-click on an unselected row selects it alone; on a selected row
                // it keeps the selection (the menu acts on all of it).
                const bool secondary = !cells.control_keeps_menu &&
                                       ((interaction.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ||
                                        cells.control_secondary_clicked);
                if (secondary) {
                    row_handled = true;
                    if (!state.group_tree_selection.contains(row.node())) {
                        state.group_tree_selection = {row.node()};
                        // The anchor moves along with the new single selection, so the two do not
                        // point at different rows.
                        state.group_anchor_row = index;
                    }
                    ImGui::OpenPopupEx(row.group_id ? group_menu_id : root_menu_id);
                }
                // Compares an optional with an index, so it is false for every row when no
                // scrolling is requested.
                if (args.scroll_row == index) ImGui::SetScrollHereY();
                ImGui::PopID();
            }
        }
        // Read before `EndTable`, while this table is still the current one. The count check makes
        // sure that each width belongs to the entry of `args.columns` at the same position.
        ImGuiTable* table = ImGui::GetCurrentTable();
        std::vector<float> used;
        if (table != nullptr && table->ColumnsCount == static_cast<int>(args.columns.size())) {
            for (int i = 0; i < table->ColumnsCount; ++i) used.push_back(table->Columns[i].WidthGiven);
        }
        if (!used.empty()) widths_changed = write_back_column_widths(state, args.columns, used);
        ImGui::EndTable();
    }
    // The menus act on the selection, which the right-click made hold its row.
    for (const bool root_menu : {false, true}) {
        // Both menus are tried every frame, since an open popup has to be begun again each time.
        // Only the root menu also gets the destinations shown.
        if (!begin_context_menu(root_menu ? root_menu_id : group_menu_id)) continue;
        const std::vector<DestinationGroupId> groups = state.selected_group_ids();
        const std::span<const DestinationId> destinations =
            root_menu ? args.shown_destination_ids : std::span<const DestinationId>{};
        // With nothing left to act on, for instance after the selected groups were deleted, the
        // menu closes. `EndPopup` is still needed, because the popup was begun.
        if (groups.empty() && destinations.empty()) {
            ImGui::CloseCurrentPopup();
        } else if (show_group_context_menu_body(ctx, editor, root_menu, destinations, groups)) {
            row_handled = true;
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();

    // The request is used up in the frame that carries it; otherwise the table would keep jumping
    // back while the user scrolls. The revealed row becomes the anchor.
    if (args.scroll_row) {
        state.scroll_to_group.reset();
        state.group_anchor_row = *args.scroll_row;
    }
    // A click on empty space: released without having been dragged, inside the area and not taken
    // by a row. `ChildWindows` is needed because a table with `ScrollY` lives in a child window,
    // which would otherwise hide the hover.
    if (!row_handled && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left) && area.contains({mouse.x, mouse.y}) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
        state.active_bucket = ActiveBucket::Groups;
        // The first click on empty space only gives the selection focus; one made while focused
        // selects the root row and drops the anchor, as no particular row was clicked.
        if (args.focused) {
            state.group_tree_selection = {GroupTreeSelection::root()};
            state.group_anchor_row.reset();
        } else {
            state.selection_focused = true;
        }
    }
    return widths_changed;
}

// Puts the bucket's drawing function into the editor's table of entry points; the lambda captures
// nothing, so it may be kept and called at any time later.
void install_group_tree_table(EditorEntryPoints& entry_points) {
    entry_points.group_bucket = [](Context& ctx, DestinationDictionaryEditor& editor, const GroupBucketArgs& args) {
        return show_group_bucket(ctx, editor, args);
    };
}

}  // namespace lib_gui::model::dest_dict_editor
