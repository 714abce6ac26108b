// The destinations table: the bucket that draws it and the cells of one destination row.
#include "lib_gui/editors/dest_dict_editor/destination_table.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "lib_gui/editors/dest_dict_editor/context_menus.hpp"
#include "lib_gui/editors/dest_dict_editor/layout.hpp"
#include "lib_gui/editors/dest_dict_editor/table_chrome.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/sorted_table/table_ui.hpp"
#include "lib_gui/toolkit/style_scope.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/numeric_option_input.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_gui/views/measurement_input.hpp"
#include "lib_gui/views/message_atom_editor.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace {

using lib_model::messenger::Msg;
using lib_model::dest_dict::model::Destination;

// Used both as the width of the weight field and in the centring sum of `weight_cell`, so the two
// cannot drift apart.
constexpr float kWeightFieldWidth = 52.0f;
constexpr std::string_view kEmptyCellDash = "\xE2\x80\x94";

// Whole 1/32 points, as the cells' offsets are laid out.
float cell_offset_points(float points) { return std::floor(points * 32.0f) / 32.0f; }

// Keyed by the destination's id rather than its row index, so a widget keeps its identity, and
// with it any edit in progress, when rows are sorted, added or removed. `purpose` separates the
// several widgets of one row.
Id destination_widget_id(const DestinationDictionaryEditor& editor, std::string_view purpose, const DestinationId& id) {
    return editor.widget_id(purpose).with(id.uuid().to_string());
}

// Gives an empty string when there is no formatter or formatting fails; a badge then shows its
// glyph without a number.
std::string count_text(Context& ctx, std::size_t count) {
    const auto& formatter = i18n::context(ctx).formatter();
    if (!formatter) return {};
    auto text = formatter->number(static_cast<double>(count));
    return text ? std::move(*text) : std::string{};
}

// The destination as stored now, read under a short lock; none when it is gone.
std::optional<Destination> current_destination(const DestinationDictionaryEditor& editor, const DestinationId& id) {
    // The destination is returned as a copy because a reference into the dictionary would outlive
    // the read lock, which ends with this function.
    auto guard = editor.model.read();
    const auto& destinations = guard->destination_dictionary.destinations;
    const auto found = destinations.find(id);
    if (found == destinations.end()) return std::nullopt;
    return found->second;
}

// Selects and reveals the destination alone, then sends what `build` makes of it.
template <class Build>
void send_for_destination(DestinationDictionaryEditor& editor, const DestinationId& id, Build&& build) {
    // Commands are built from the destination as stored now, not from the drawn row, which may be
    // older than the model. If it was deleted in the meantime, neither the selection nor the model
    // is touched.
    auto current = current_destination(editor, id);
    if (!current) return;
    // Runs before `build`, so the destination is selected even when `build` returns no command.
    // The lock taken for the copy is already released at this point.
    editor.select_destination_and_scroll(id);
    std::optional<lib_model::commands::model::ModelCmd> command = build(*current);
    if (!command) return;
    editor.messenger.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
}

// Takes the model lock once for the whole table; `show_destination_bucket` calls it before drawing
// and hands the same list to every message cell.
std::vector<fonts::UniversalFallbackFont> project_fonts(const DestinationDictionaryEditor& editor) {
    auto guard = editor.model.read();
    return views::toolkit_fonts(guard->universal_font_order);
}

}  // namespace

// Maps a column id, not a position on screen, to the kind of cell to draw. Two columns have no
// value for a single destination and share the `GroupOnly` placeholder; an unknown id gives
// `None`, which draws nothing.
DestinationCell destination_cell(std::size_t column) {
    switch (column) {
        case kMessageColumn: return DestinationCell::MainMessage;
        case kLevelColumn: return DestinationCell::LevelCode;
        case kMessage1Column: return DestinationCell::Message1;
        case kMessage2Column: return DestinationCell::Message2;
        case kWeightColumn: return DestinationCell::Weight;
        case kSigningDistanceColumn: return DestinationCell::SigningDistance;
        case kExpandDistanceColumn:
        case kAmbiguityColumn: return DestinationCell::GroupOnly;
        case kActiveColumn: return DestinationCell::Active;
        default: return DestinationCell::None;
    }
}

// An empty level code shows the same weak dash as the columns that do not apply to destinations,
// so the cell is not left blank.
CentredCellLabel destination_level_label(std::string_view level_code) {
    if (level_code.empty()) return group_only_placeholder_label();
    return CentredCellLabel{std::string(level_code), false};
}

CentredCellLabel group_only_placeholder_label() { return CentredCellLabel{std::string(kEmptyCellDash), true}; }

void show_centred_cell_label(Context& ctx, const CentredCellLabel& label) {
    ctx.note_text(label.text);
    const float avail = ImGui::GetContentRegionAvail().x;
    const float width = ImGui::CalcTextSize(label.text.c_str()).x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + cell_offset_points(std::max((avail - width) * 0.5f, 0.0f)));
    // Lowers the text to the baseline of framed widgets, so plain labels line up with the input
    // fields in the same row.
    ImGui::AlignTextToFramePadding();
    if (label.weak) ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().weak_text_color().to_imgui());
    ImGui::TextUnformatted(label.text.c_str());
    if (label.weak) ImGui::PopStyleColor();
}

// Builds one badge for each kind of relation the row has, and none for an empty list. The order
// matters: `show_destination_main_message` draws the list backwards, so the member groups pushed
// first end up rightmost.
std::vector<RowBadge> destination_row_badges(Context& ctx, const DestinationRow& row) {
    std::vector<RowBadge> badges;
    // The text starts with the same bytes as `kFolderGlyph`; `drawn_badges` recognises the badge
    // by them, so the two must be changed together.
    if (!row.member_group_names.empty()) {
        badges.push_back({"\xF0\x9F\x97\x81 " + count_text(ctx, row.member_group_names.size()),
                          i18n::text(ctx, "dictionary-member-groups-hint",
                                     lib_i18n::FluentArgs{{"names", lib_utils::text::joined(row.member_group_names, "\n")}}),
                          0});
    }
    if (!row.attached_message_labels.empty()) {
        badges.push_back({"\xE2\x9C\x8B:" + count_text(ctx, row.attached_message_labels.size()),
                          i18n::text(ctx, "dictionary-attached-messages-hint",
                                     lib_i18n::FluentArgs{{"names", lib_utils::text::joined(row.attached_message_labels, "\n")}}),
                          2});
    }
    // Unlike the two badges above, this one lists the labels themselves instead of a count:
    // targets A and B appear as "A,B" in the tag and as "A, B" in the hover text.
    if (!row.bound_target_labels.empty()) {
        badges.push_back({"\xE2\x97\x8E " + lib_utils::text::joined(row.bound_target_labels, ","),
                          i18n::text(ctx, "dictionary-bound-target-hint",
                                     lib_i18n::FluentArgs{{"names", lib_utils::text::joined(row.bound_target_labels, ", ")}}),
                          1});
    }
    return badges;
}

// Turns the field's float into a storable weight. NaN is caught first because it would pass
// through the clamp, and converting it to an integer is undefined. Clamping to 0..1000 before the
// cast does the same job for negative and huge values. So 2.5 rounds to 3, while -4 becomes 0 and
// 5000 becomes 1000 before `clamp_weight` applies the final range.
std::uint32_t weight_from_field(float value) {
    if (std::isnan(value)) return 1;
    const float rounded = std::round(std::clamp(value, 0.0f, 1000.0f));
    return dictionary_edits::clamp_weight(static_cast<std::uint32_t>(rounded));
}

// Edits `value` in place; the caller reads it back when the response reports a change, and
// `weight_from_field` turns it into a weight. If no number format can be made from the current
// formatter, the input is given a null format.
Response weight_field(Context& ctx, Id id, float& value, std::optional<float> width) {
    auto format = lib_i18n::numeric::NumericFormat::with_formatter(i18n::context(ctx).formatter(), 1.0, 0);
    const Response response =
        widgets::NumericInput{.id = id,
                              .value = value,
                              .format = format ? std::make_shared<const lib_i18n::numeric::NumericFormat>(std::move(*format))
                                               : nullptr,
                              .prefix = {},
                              .suffix = {},
                              .speed = 0.25,
                              .min = 1.0f,
                              .max = 100.0f,
                              .width = width}
            .ui(ctx);
    if (response.hovered) (void)widgets::hover_text(ctx, i18n::text(ctx, "destination-weight-hint"));
    return response;
}

// Centres the field in the cell: with 100 points available, (100 - 52) / 2 = 24 points are left on
// each side, and a column narrower than the field gets no shift. The function only reports an
// edited weight; sending a command is left to the caller.
WeightCellEdit weight_cell(Context& ctx, DestinationDictionaryEditor& editor, Id id, std::uint32_t weight) {
    float value = static_cast<float>(weight);
    const float space = std::max((ImGui::GetContentRegionAvail().x - kWeightFieldWidth) / 2.0f, 0.0f);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::floor(space * 32.0f) / 32.0f);
    WeightCellEdit out{weight_field(ctx, id, value, kWeightFieldWidth), std::nullopt};
    // Records the width the field really took, measured from its response, as the content width of
    // this column.
    note_cell_content_width(ctx, editor, kWeightColumn, out.response.rect.max.x - out.response.rect.min.x);
    if (out.response.changed) {
        const std::uint32_t edited = weight_from_field(value);
        // The comparison is made after rounding: changing 12 to 12.3 gives 12 again, so no weight
        // is reported and no command follows.
        if (edited != weight) out.weight = edited;
    }
    return out;
}

// --- Cells --------------------------------------------------------------------------------

CellInteraction show_destination_message_atom_cell(Context& ctx, DestinationDictionaryEditor& editor,
                                                   DestinationId id, dictionary_edits::MessageSlot slot,
                                                   const std::optional<MessageAtom>& atom, float width,
                                                   std::span<const fonts::UniversalFallbackFont> fonts) {
    // The slot key goes into both ids because one row can show three message cells; without it the
    // cells of a destination would share their widget state.
    MessageAtomCell cell = message_atom_cell(
        ctx, destination_widget_id(editor, "de2_destination_message", id).with(message_slot_key(slot)),
        destination_widget_id(editor, "de2_destination_bidi", id).with(message_slot_key(slot)), slot, atom, width, fonts);
    // An action is present only when the cell asks for a change. The update is built on the stored
    // destination and names just this slot, with the new text and mode taken from the action.
    if (const auto& action = cell.action) {
        send_for_destination(editor, id, [&](const Destination& current) {
            return std::optional(dictionary_edits::update_destination_message_atom_cmd(
                id, current, slot, action->text, action->mode));
        });
    }
    return cell.interaction;
}

namespace {

// Must equal the leading bytes of the member-groups badge in `destination_row_badges`; otherwise
// that badge keeps its character and no folder is painted.
constexpr std::string_view kFolderGlyph = "\xF0\x9F\x97\x81";
// Room for the drawn folder in place of the character.
constexpr std::string_view kFolderRoom = "    ";

// The badges as drawn: the member-groups character lies beyond the interface fonts, so
// its place is left blank and the folder is drawn there as lines.
std::vector<RowBadge> drawn_badges(std::vector<RowBadge> badges) {
    // The list is taken by value, so the texts can be rewritten in place. Only the leading glyph
    // is replaced; the space and the count after it stay, as do the hover text and tone.
    for (auto& badge : badges) {
        if (badge.text.starts_with(kFolderGlyph)) badge.text = std::string(kFolderRoom) + badge.text.substr(kFolderGlyph.size());
    }
    return badges;
}

// Sizes the folder from the tag's height and snaps it to whole points to keep the lines crisp. For
// a tag 22 high the folder is floor(9.9) = 9 high and floor(12.15) = 12 wide, and starts floor((22
// - 9) / 2) = 6 below the tag's top. It has to fit into the blank room that `kFolderRoom` leaves
// at the start of the text.
void paint_folder(Context& ctx, const lib_geometry::Rect& tag) {
    const float h = std::floor((tag.max.y - tag.min.y) * 0.45f);
    const float w = std::floor(h * 1.35f);
    const ImVec2 min(tag.min.x + 6.0f, std::floor((tag.min.y + tag.max.y - h) * 0.5f));
    const ImU32 colour = ctx.visuals().text_color().to_imgui();
    auto* draw = ImGui::GetWindowDrawList();
    // Runs from the bottom left corner up, along the tab covering 40% of the width, down a short
    // slope to the body's top edge at 20% of the height, and on to the bottom right. The closed
    // flag adds the bottom edge.
    const ImVec2 points[] = {{min.x, min.y + h},           {min.x, min.y},
                             {min.x + w * 0.4f, min.y},    {min.x + w * 0.5f, min.y + h * 0.2f},
                             {min.x + w, min.y + h * 0.2f}, {min.x + w, min.y + h}};
    draw->AddPolyline(points, 6, colour, ImDrawFlags_Closed, 1.0f);
}

}  // namespace

CellInteraction show_destination_main_message(Context& ctx, DestinationDictionaryEditor& editor,
                                              const DestinationRow& row,
                                              std::span<const fonts::UniversalFallbackFont> fonts) {
    // The folder room is substituted before measuring, so the reserved width belongs to the texts
    // that are really drawn.
    const auto badges = drawn_badges(destination_row_badges(ctx, row));
    const float avail = ImGui::GetContentRegionAvail().x;
    const float reserved = reserved_badges_width(ctx, badges);
    const std::optional<MessageAtom> atom = row.msg;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The message gets what the badges leave: with 200 points available and 60 reserved it is 140
    // wide. It never drops below 1, so a column narrower than its badges still passes a positive
    // width.
    const CellInteraction out = show_destination_message_atom_cell(
        ctx, editor, row.id, dictionary_edits::MessageSlot::Msg, atom, std::max(avail - reserved, 1.0f), fonts);
    if (!badges.empty()) {
        // Drawn from the left edge of the reserved strip, last badge first, so the first
        // badge ends rightmost.
        ImGui::SetCursorScreenPos(ImVec2(start.x + std::max(avail - reserved, 0.0f) +
                                             ctx.style().spacing.item_spacing.x,
                                         start.y));
        ImGui::PushFont(ctx.font(fonts::TextStyle::Small));
        for (auto it = badges.rbegin(); it != badges.rend(); ++it) {
            if (it != badges.rbegin()) ImGui::SameLine();
            const Response tag = show_status_tag_with_tone(ctx, it->text, it->hover, it->tone);
            // The blank room at the start marks the member-groups badge, since the other badges
            // begin with their own glyph. The folder is painted after the tag because it needs the
            // tag's rectangle and must lie on top of its background.
            if (it->text.starts_with(kFolderRoom)) paint_folder(ctx, tag.rect);
        }
        ImGui::PopFont();
    }
    return out;
}

CellInteraction show_destination_weight_cell(Context& ctx, DestinationDictionaryEditor& editor,
                                             const DestinationRow& row) {
    const WeightCellEdit edit =
        weight_cell(ctx, editor, destination_widget_id(editor, "de2_destination_weight", row.id), row.weight);
    // Set only when the rounded weight differs from the row's, so merely focusing the field or
    // retyping the same number sends nothing.
    if (const auto weight = edit.weight) {
        send_for_destination(editor, row.id, [&](const Destination& current) {
            return std::optional(dictionary_edits::update_destination_weight_cmd(row.id, current, *weight));
        });
    }
    return row_control_pass_through_from_response(edit.response);
}

CellInteraction show_destination_signing_distance_cell(Context& ctx, DestinationDictionaryEditor& editor,
                                                       const DestinationRow& row) {
    // A copy for the widget to edit; the row keeps the old value, which is needed below to tell
    // whether anything changed. An empty value means that no distance is set, and it can be sent
    // as an edit too.
    std::optional<float> value = row.signing_distance_m;
    const DistanceCellOptions cell = distance_cell_options(editor.model);
    const float left = ImGui::GetCursorScreenPos().x;
    const Response response =
        widgets::NumericOptionInput{destination_widget_id(editor, "de2_destination_signing_distance", row.id), value,
                                    cell.option, cell.unit}
            .ui(ctx);
    // Measured from the cell's left edge to whichever reaches further right, the response's
    // rectangle or the last item drawn, so a part drawn after the input field still counts towards
    // the column width.
    note_cell_content_width(ctx, editor, kSigningDistanceColumn,
                            std::max(response.rect.max.x, ImGui::GetItemRectMax().x) - left);
    if (response.hovered) (void)widgets::hover_text(ctx, i18n::text(ctx, "destination-signing-distance-hint"));
    // A reported change alone is not enough: the new value must also differ from the row's, which
    // keeps edits that end where they began from sending a command.
    if (response.changed && widgets::option_changed(row.signing_distance_m, value)) {
        send_for_destination(editor, row.id, [&](const Destination& current) {
            return std::optional(dictionary_edits::update_destination_signing_distance_cmd(row.id, current, value));
        });
    }
    return row_control_pass_through_from_response(response);
}

CellInteraction show_destination_active_cell(Context& ctx, DestinationDictionaryEditor& editor,
                                             const DestinationRow& row) {
    bool active = row.is_active;
    // The checkbox label is the same in every row, so the destination's id is pushed to keep the
    // checkboxes apart.
    ImGui::PushID(static_cast<int>(destination_widget_id(editor, "de2_destination_active", row.id).value));
    const ImVec2 before = ImGui::GetCursorScreenPos();
    const bool toggled = ImGui::Checkbox("##active", &active);
    ImGui::PopID();
    // ImGui's checkbox returns only whether it was toggled, so the response is put together by
    // hand for `row_control_pass_through_from_response`. The item queries refer to the last item
    // submitted, so no other widget may be drawn between the checkbox and these reads.
    Response response;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    note_cell_content_width(ctx, editor, kActiveColumn, max.x - before.x);
    response.rect = lib_geometry::Rect{{min.x, min.y}, {max.x, max.y}};
    response.hovered = ImGui::IsItemHovered();
    response.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    response.secondary_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    response.changed = toggled;
    if (toggled && active != row.is_active) {
        send_for_destination(editor, row.id, [&](const Destination& current) {
            // The command builder takes a span of destinations; a single pair serves as a span of
            // one. It has to be a named local so that it lives until the call returns.
            const std::pair<DestinationId, Destination> item{row.id, current};
            return dictionary_edits::set_destinations_active_cmd(std::span(&item, 1), active);
        });
    }
    return row_control_pass_through_from_response(response);
}

// --- The bucket -------------------------------------------------------------------------------

bool show_destination_bucket(Context& ctx, DestinationDictionaryEditor& editor, const DestinationBucketArgs& args) {
    auto& state = editor.state;
    // Position and size are read before anything is drawn, because drawing the table moves the
    // cursor. The rectangle serves the hover test here and the click on empty space at the end.
    const ImVec2 area_min = ImGui::GetCursorScreenPos();
    const ImVec2 area_size = ImGui::GetContentRegionAvail();
    const lib_geometry::Rect area = lib_geometry::Rect::from_min_size({area_min.x, area_min.y}, {area_size.x, area_size.y});
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (area.contains({mouse.x, mouse.y})) state.active_bucket = ActiveBucket::Destinations;

    const float row_height = table_row_height(ctx);
    const auto fonts = project_fonts(editor);
    const auto& rows = *args.rows;
    // Set as soon as a row or one of its controls takes a click, or a control is busy; the check
    // at the end of the function then does not treat the same input as a click on empty space.
    bool row_handled = false;
    bool widths_changed = false;

    ImGui::PushID(static_cast<int>(args.id.value));
    // Computed here, outside the table, because ImGui ids depend on the id stack. Rows open the
    // popup and the code after the table begins it; both need this same value.
    const ImGuiID menu_id = ImGui::GetID("de2_destination_context_menu");
    {
        ResizableTable table = build_resizable_table(ctx, editor, args.id, args.scroll_row, area_size.y, args.columns);
        // The request is read and cleared together, so the table is told to reset in one frame
        // only and later width changes by the user are kept.
        const bool reset = state.destination_table_needs_reset;
        state.destination_table_needs_reset = false;
        if (table.begin(ctx, reset)) {
            table.body(rows.size(), row_height, [&](std::size_t index) {
                const auto& row = rows[index];
                // Taken before the cells are drawn. An edit in a cell can change the selection
                // through `send_for_destination`, so the row's background and the right-click rule
                // below use the state from before that.
                const bool selected = state.destination_selection.contains(row.id);
                if (selected) {
                    ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, ctx.visuals().selection.bg_fill.to_imgui());
                }
                // Gathers what all controls of the row report, so that clicks landing on a control
                // can be weighed against clicks on the row itself.
                CellInteraction cells;
                float row_top = 0.0f;
                for (std::size_t i = 0; i < args.columns.size(); ++i) {
                    ImGui::TableSetColumnIndex(static_cast<int>(i));
                    // Read in the first column before the vertical offset is applied, so that it
                    // marks the top of the row and not the top of its widgets.
                    if (i == 0) row_top = ImGui::GetCursorScreenPos().y;
                    // Centres controls vertically: a row 30 high with controls 24 high shifts them
                    // down by 3. The offset is applied in every column, as each one starts again
                    // at the row's top.
                    const float cell_offset = std::max((row_height - ctx.style().spacing.interact_size.y) / 2.0f, 0.0f);
                    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + cell_offset);
                    switch (destination_cell(args.columns[i])) {
                        case DestinationCell::MainMessage:
                            cells |= show_destination_main_message(ctx, editor, row, fonts);
                            break;
                        case DestinationCell::LevelCode:
                            show_centred_cell_label(ctx, destination_level_label(row.level_code));
                            break;
                        case DestinationCell::Message1:
                            cells |= show_destination_message_atom_cell(
                                ctx, editor, row.id, dictionary_edits::MessageSlot::Msg1, row.msg_1,
                                ImGui::GetContentRegionAvail().x, fonts);
                            break;
                        case DestinationCell::Message2:
                            cells |= show_destination_message_atom_cell(
                                ctx, editor, row.id, dictionary_edits::MessageSlot::Msg2, row.msg_2,
                                ImGui::GetContentRegionAvail().x, fonts);
                            break;
                        case DestinationCell::Weight: cells |= show_destination_weight_cell(ctx, editor, row); break;
                        case DestinationCell::SigningDistance:
                            cells |= show_destination_signing_distance_cell(ctx, editor, row);
                            break;
                        case DestinationCell::GroupOnly: show_centred_cell_label(ctx, group_only_placeholder_label()); break;
                        case DestinationCell::Active: cells |= show_destination_active_cell(ctx, editor, row); break;
                        case DestinationCell::None: break;
                    }
                }
                // The row's rectangle takes its horizontal extent from the whole table's work
                // area, so clicks in the gaps between controls and cells also count for the row.
                ImGuiTable* current = ImGui::GetCurrentTable();
                const lib_geometry::Rect row_rect = lib_geometry::Rect{
                    {current->WorkRect.Min.x, row_top}, {current->WorkRect.Max.x, row_top + row_height}};
                const auto interaction = sorted_table::full_row_interaction(
                    ctx, row_rect, destination_widget_id(editor, "de2_destination_row", row.id));
                if (row_drag_starts(row_rect, cells, editor.widget_id("de2_destination_row_drag"))) {
                    // An empty payload leaves a pending drag as it is. The drag is only recorded
                    // in the editor here.
                    auto payload = editor.destination_drag_payload_for_row(row.id, args.shown_ids);
                    if (!payload.empty()) editor.pending_destination_drag = std::move(payload);
                }
                const bool clicked = interaction.clicked || cells.control_clicked;
                // A busy control counts as handled but blocks the selection change below, so
                // working in a field neither reselects the row nor clears the selection.
                if (clicked || cells.control_busy) row_handled = true;
                if (clicked && !cells.control_busy) {
                    editor.apply_destination_row_selection(ctx, index, args.shown_ids, {true, cells.control_clicked},
                                                           args.focused);
                }
                // A right-click on an unselected row selects it alone; on a selected row
                // it keeps the selection (the menu acts on all of it).
                const bool secondary = !cells.control_keeps_menu &&
                                       ((interaction.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ||
                                        cells.control_secondary_clicked);
                if (secondary) {
                    row_handled = true;
                    if (!selected) {
                        state.destination_selection = {row.id};
                        // The anchor moves along with the selection, so a later range selection
                        // starts from the row that was right-clicked.
                        state.destination_anchor_row = index;
                    }
                    ImGui::OpenPopupEx(menu_id);
                }
            });
            // Width write-back from the widths the table used in this frame.
            const std::vector<float> used = table.used_widths();
            // No widths means there is nothing to store. Otherwise they are written back against
            // the minimum widths derived from the columns' contents.
            if (!used.empty()) {
                widths_changed =
                    write_back_column_widths(state, args.columns, used, column_minimum_widths(ctx, editor));
            }
            table.end();
            // Handled after the table has ended. Either this or the write-back above is enough for
            // the function to report changed widths to its caller.
            if (apply_table_resize_responses(editor, ctx, args.id, DictionaryTable::Destinations, args.columns)) {
                widths_changed = true;
            }
        }
    }
    {
        // The menu draws with the window's spacing, not the table surface's tight rows.
        const UnmodifiedStyle normal_style;
        if (begin_context_menu(menu_id)) {
            // The menu acts on the selection, which the right-click made hold its row.
            const std::vector<DestinationId> context(state.destination_selection.begin(), state.destination_selection.end());
            // The selection can become empty while the menu is open, for instance when its
            // destinations are deleted; the menu then closes instead of offering actions on
            // nothing. `EndPopup` is still due, because the popup was begun.
            if (context.empty()) {
                ImGui::CloseCurrentPopup();
            } else {
                show_destination_context_menu_body(ctx, editor, context);
            }
            ImGui::EndPopup();
        }
    }
    ImGui::PopID();

    // Runs after the table has been given the scroll row. The revealed destination becomes the
    // only one selected and its row the new anchor, and the request is cleared so that the next
    // frame does not scroll again.
    if (args.scroll_row) {
        if (state.scroll_to_destination) state.destination_selection = {*state.scroll_to_destination};
        state.scroll_to_destination.reset();
        state.destination_anchor_row = *args.scroll_row;
    }
    // A click on empty space counts on release, and only if the mouse did not travel far enough to
    // be a drag. `IsMouseDragPastThreshold` still answers in the release frame, when
    // `IsMouseDragging` is already false. The child-window flag is needed because a scrolling
    // table lives in a child window of its own.
    if (!row_handled && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left) && area.contains({mouse.x, mouse.y}) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
        state.active_bucket = ActiveBucket::Destinations;
        // The first click into an unfocused table only takes the focus and keeps the selection; a
        // click on empty space clears it once the table already has the focus.
        if (args.focused) {
            state.destination_selection.clear();
            state.destination_anchor_row.reset();
        } else {
            state.selection_focused = true;
        }
    }
    return widths_changed;
}

}  // namespace lib_gui::editors::dest_dict_editor
