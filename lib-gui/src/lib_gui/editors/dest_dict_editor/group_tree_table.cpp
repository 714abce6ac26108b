// The group tree table: the bucket with the shared column headers, the tree column and
// the group's in-place editors.
#include "lib_gui/editors/dest_dict_editor/group_tree_table.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "lib_gui/editors/dest_dict_editor/context_menus.hpp"
#include "lib_gui/editors/dest_dict_editor/destination_table.hpp"
#include "lib_gui/editors/dest_dict_editor/layout.hpp"
#include "lib_gui/editors/dest_dict_editor/table_chrome.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/toolkit/sorted_table/table_ui.hpp"
#include "lib_gui/toolkit/style_scope.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/multi_state_button.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/numeric_option_input.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_gui/views/measurement_input.hpp"
#include "lib_gui/views/message_atom_editor.hpp"
#include "lib_i18n/formatting.hpp"
#include "lib_model/bus/msg.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::editors::dest_dict_editor {

namespace {

using lib_model::dest_dict::model::DestinationGroup;
using lib_model::messenger::Msg;


// Rounds down to a multiple of 1/32 point, so 10.05 becomes 321 / 32 = 10.03125. Offsets computed
// from widths pass through here before they move the cursor.
float snapped(float points) { return std::floor(points * 32.0f) / 32.0f; }

// Built from the group's uuid rather than its row index, so a widget keeps its id when rows above
// it appear or vanish.
Id group_widget_id(const DestinationDictionaryEditor& editor, std::string_view purpose, const DestinationGroupId& id) {
    return editor.widget_id(purpose).with(id.uuid().to_string());
}

// Selects and reveals the group alone, then sends what `build` makes of it; nothing when
// the group is gone.
template <class Build>
void send_for_group(DestinationDictionaryEditor& editor, const DestinationGroupId& id, Build&& build) {
    std::optional<DestinationGroup> current;
    {
        // The group is copied out and the guard released at the end of this block, so selecting,
        // building and sending all run without the model lock held here.
        auto guard = editor.model.read();
        if (const auto* found = guard->destination_dictionary.find_group(id)) current = *found;
    }
    if (!current) return;
    // The selection changes before the command is built, so it stays changed even when `build`
    // yields no command.
    editor.select_group_and_scroll(id);
    std::optional<lib_model::commands::model::ModelCmd> command = build(*current);
    if (!command) return;
    editor.messenger.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
}

// Draws one message slot of a group. The slot key goes into both widget ids, which keeps the three
// message cells of a row apart. An edit is turned into a command from the group's current state in
// the model, not from the row's copy.
CellInteraction group_message_cell(Context& ctx, DestinationDictionaryEditor& editor, const DestinationGroupId& id,
                                   dictionary_edits::MessageSlot slot, const std::optional<MessageAtom>& atom,
                                   float width, std::span<const fonts::UniversalFallbackFont> fonts) {
    MessageAtomCell cell = message_atom_cell(
        ctx, group_widget_id(editor, "de2_group_message", id).with(message_slot_key(slot)),
        group_widget_id(editor, "de2_group_bidi", id).with(message_slot_key(slot)), slot, atom, width, fonts);
    if (const auto& action = cell.action) {
        send_for_group(editor, id, [&](const DestinationGroup& current) {
            return std::optional(
                dictionary_edits::update_group_message_atom_cmd(id, current, slot, action->text, action->mode));
        });
    }
    return cell.interaction;
}

// Fills the tree column from left to right: indent, toggle, message, then badges against the right
// edge. The toggle is only reported through `toggle_requested`; the caller flips the state after
// the row's cells are drawn.
CellInteraction group_main_message(Context& ctx, DestinationDictionaryEditor& editor, const GroupRow& row,
                                   std::span<const fonts::UniversalFallbackFont> fonts, bool& toggle_requested) {
    // The root row has no toggle or editors. An empty box as wide as a toggle puts its label where
    // the text of other rows begins.
    if (!row.group_id) {
        ImGui::Dummy(ImVec2(kGroupToggleWidth, ctx.style().spacing.interact_size.y));
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::AlignTextToFramePadding();
        widgets::strong_text(ctx, i18n::text(ctx, "dictionary-all-destinations"));
        return {};
    }
    // Needed before anything is drawn, because their width is taken from the room left for the
    // message.
    const auto badges = group_row_badges(ctx, row);
    const float avail = ImGui::GetContentRegionAvail().x;
    // Start and available width are taken before the indent moves the cursor; the message width
    // and the badge position are both measured from them.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float indent = snapped(static_cast<float>(row.depth) * kGroupIndentStep);
    ImGui::SetCursorScreenPos(ImVec2(start.x + indent, start.y));
    CellInteraction out;
    const float height = ctx.style().spacing.interact_size.y;
    if (row.has_children) {
        const auto look = group_toggle_look(row);
        ImGui::PushID(static_cast<int>(group_widget_id(editor, "de2_group_toggle", *row.group_id).value));
        // The squared minus or plus, drawn as lines: the interface fonts lack the glyphs.
        const bool pressed = ImGui::InvisibleButton("##toggle", ImVec2(kGroupToggleWidth, height));
        {
            const ImVec2 min = ImGui::GetItemRectMin();
            const ImVec2 max = ImGui::GetItemRectMax();
            const ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
            // Half the side of the square, floored to whole points. If the smaller dimension were
            // 20, this would give 6.
            const float half = std::floor(std::min(kGroupToggleWidth, height) * 0.3f);
            const ImU32 colour = ctx.visuals().weak_text_color().to_imgui();
            auto* draw = ImGui::GetWindowDrawList();
            draw->AddRect(ImVec2(centre.x - half, centre.y - half), ImVec2(centre.x + half, centre.y + half), colour);
            draw->AddLine(ImVec2(centre.x - half + 2.0f, centre.y), ImVec2(centre.x + half - 1.0f, centre.y), colour);
            // The horizontal bar is drawn in either case; the upright one turns the minus into a
            // plus while the children are hidden.
            if (!row.shows_children) {
                draw->AddLine(ImVec2(centre.x, centre.y - half + 2.0f), ImVec2(centre.x, centre.y + half - 1.0f), colour);
            }
        }
        Response toggle;
        // These queries describe the last submitted item, so they must come before any other
        // widget is drawn.
        toggle.rect = lib_geometry::Rect{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                         {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
        toggle.hovered = ImGui::IsItemHovered();
        toggle.clicked = pressed;
        toggle.secondary_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
        if (toggle.hovered && !look.hint.empty()) (void)widgets::hover_text(ctx, i18n::text(ctx, lib_i18n::MessageId::dynamic(look.hint)));
        ImGui::PopID();
        auto report = row_control_pass_through_from_response(toggle);
        // A press on the toggle must not make the row look busy with an edit. The caller learns of
        // it through `toggle_requested` instead.
        report.control_busy = false;
        out |= report;
        if (pressed) toggle_requested = true;
        ImGui::SameLine(0.0f, ctx.style().spacing.item_spacing.x);
    } else {
        // Takes the toggle's width plus the spacing that follows it, so messages at the same depth
        // line up with or without a toggle.
        ImGui::Dummy(ImVec2(kGroupToggleWidth + ctx.style().spacing.item_spacing.x, height));
        ImGui::SameLine(0.0f, 0.0f);
    }
    const float reserved = reserved_badges_width(ctx, badges);
    // The width already spent on indent, toggle and gap. With 300 available, 60 used and 40
    // reserved for badges, the message gets 200; it never gets less than 1.
    const float used = ImGui::GetCursorScreenPos().x - start.x;
    out |= group_message_cell(ctx, editor, *row.group_id, dictionary_edits::MessageSlot::Msg, row.msg,
                              std::max(avail - used - reserved, 1.0f), fonts);
    if (!badges.empty()) {
        // Placed from the cell's start and not after the message, so the badges keep to the right
        // edge whatever width the message took.
        ImGui::SetCursorScreenPos(
            ImVec2(start.x + std::max(avail - reserved, 0.0f) + ctx.style().spacing.item_spacing.x, start.y));
        ImGui::PushFont(ctx.font(fonts::TextStyle::Small));
        // Drawn in reverse, so the first badge of the list ends up rightmost.
        for (auto it = badges.rbegin(); it != badges.rend(); ++it) {
            if (it != badges.rbegin()) ImGui::SameLine();
            (void)show_status_tag_with_tone(ctx, it->text, it->hover, it->tone);
        }
        ImGui::PopFont();
    }
    return out;
}

// The shared weight cell reports a weight only when there is an edit to store; the command then
// carries the group's current state together with that weight.
CellInteraction group_weight_cell(Context& ctx, DestinationDictionaryEditor& editor, const GroupRow& row) {
    const WeightCellEdit edit =
        weight_cell(ctx, editor, group_widget_id(editor, "de2_group_weight", *row.group_id), row.weight);
    if (const auto weight = edit.weight) {
        send_for_group(editor, *row.group_id, [&](const DestinationGroup& current) {
            return std::optional(dictionary_edits::update_group_weight_cmd(*row.group_id, current, *weight));
        });
    }
    return row_control_pass_through_from_response(edit.response);
}

// Shared by both distance columns; `purpose` keeps their widget ids apart and `build` makes the
// matching command. The input edits a local copy, which is compared with `stored` before anything
// is sent.
template <class Build>
CellInteraction group_distance_cell(Context& ctx, DestinationDictionaryEditor& editor, const GroupRow& row,
                                    std::size_t column, std::string_view purpose, const std::optional<float>& stored,
                                    const DistanceCellOptions& cell, lib_i18n::MessageId hint, Build&& build) {
    std::optional<float> value = stored;
    const Id id = group_widget_id(editor, purpose, *row.group_id);
    // Laid out from the right: the input's width from its last frame puts it against the
    // cell's right edge.
    const float* last_width = ctx.memory().get<float>(id.with("de2_cell_width"));
    // There is no stored width on the first frame, so the input starts at the left and moves right
    // on the next. With 120 available and 80 drawn last time it shifts by 40.
    if (last_width != nullptr) {
        const float space = ImGui::GetContentRegionAvail().x - *last_width;
        if (space > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + snapped(space));
    }
    const float left = ImGui::GetCursorScreenPos().x;
    const Response response = widgets::NumericOptionInput{id, value, cell.option, cell.unit}.ui(ctx);
    // Laid out from the right: the input's own width is the cell's content.
    const float drawn = std::max(response.rect.max.x, ImGui::GetItemRectMax().x) - left;
    // Kept under the input's own id for the next frame's placement; this frame's position is
    // already fixed.
    ctx.memory().insert(id.with("de2_cell_width"), drawn);
    note_cell_content_width(ctx, editor, column, drawn);
    if (response.hovered) (void)widgets::hover_text(ctx, i18n::text(ctx, hint));
    // The widget may report a change that ends at the stored value; such a change sends no
    // command.
    if (response.changed && widgets::option_changed(stored, value)) {
        send_for_group(editor, *row.group_id, [&](const DestinationGroup& current) {
            return std::optional(build(current, value));
        });
    }
    return row_control_pass_through_from_response(response);
}

// Edits a local copy of the override. A command goes out only if the widget reports a change and
// the result differs from the row's value.
CellInteraction group_ambiguity_cell(Context& ctx, DestinationDictionaryEditor& editor, const GroupRow& row) {
    std::optional<AmbiguityOverride> value = row.expand_on_ambiguity_override;
    const float left = ImGui::GetCursorScreenPos().x;
    const Response response =
        widgets::AmbiguityOverrideOptionInput<AmbiguityOverride>{
            group_widget_id(editor, "de2_group_ambiguity_override", *row.group_id), value}
            .ui(ctx);
    note_cell_content_width(ctx, editor, kAmbiguityColumn, response.rect.max.x - left);
    if (response.hovered) (void)widgets::hover_text(ctx, i18n::text(ctx, "group-ambiguity-override-hint"));
    if (response.changed && value != row.expand_on_ambiguity_override) {
        send_for_group(editor, *row.group_id, [&](const DestinationGroup& current) {
            return std::optional(dictionary_edits::update_group_ambiguity_override_cmd(*row.group_id, current, value));
        });
    }
    return row_control_pass_through_from_response(response);
}

CellInteraction group_active_cell(Context& ctx, DestinationDictionaryEditor& editor, const GroupRow& row) {
    // The checkbox writes into this local; the model changes only through the command below.
    bool active = row.is_active;
    // The checkbox label is the same in all rows, so the group's id is pushed to tell them apart.
    ImGui::PushID(static_cast<int>(group_widget_id(editor, "de2_group_active", *row.group_id).value));
    const float left = ImGui::GetCursorScreenPos().x;
    const bool toggled = ImGui::Checkbox("##active", &active);
    ImGui::PopID();
    note_cell_content_width(ctx, editor, kActiveColumn, ImGui::GetItemRectMax().x - left);
    // ImGui's checkbox returns just whether it was toggled, so the response the row logic expects
    // is put together from the last item's state.
    Response response;
    response.rect = lib_geometry::Rect{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                       {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
    response.hovered = ImGui::IsItemHovered();
    response.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    response.secondary_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    response.changed = toggled;
    if (toggled && active != row.is_active) {
        send_for_group(editor, *row.group_id, [&](const DestinationGroup& current) {
            // The command takes a span of groups. A single pair serves as a span of one and has to
            // stay alive until the call returns.
            const std::pair<DestinationGroupId, DestinationGroup> item{*row.group_id, current};
            return dictionary_edits::set_groups_active_cmd(std::span(&item, 1), active);
        });
    }
    return row_control_pass_through_from_response(response);
}

constexpr float kGroupPillRounding = 4.0f;
constexpr float kGroupPillGap = 4.0f;
// Covers both sides together: the content is centred in the pill, so 6 points fall to the left and
// 6 to the right.
constexpr float kGroupPillPadding = 12.0f;

}  // namespace

// Both kinds start from the shared distance options. The expand distance then takes its default
// from the model, raised to 0 if negative, and its own drag speed; the signing distance keeps the
// shared ones.
DistanceCellOptions group_distance_options(const lib_utils::Shared<lib_model::model::Model>& model,
                                           GroupDistance which) {
    DistanceCellOptions out = distance_cell_options(model);
    if (which == GroupDistance::Expand) {
        auto guard = model.read();
        out.option.default_value = std::max(guard->default_group_disclosure_distance_m, 0.0f);
        out.option.speed = 1.0;
    }
    return out;
}

// Chooses between three looks by count: a placeholder without hover text for no code, the code
// itself for one, and a pill with the number for two or more. It draws nothing, and
// `show_group_level_code_cell` does the layout.
GroupLevelCodeLook group_level_code_look(Context& ctx, std::span<const std::string> codes) {
    GroupLevelCodeLook look;
    if (codes.empty()) {
        look.text = "\xE2\x80\x94";
        return look;
    }
    std::vector<std::string> names(codes.begin(), codes.end());
    // Set for one code as well as for several, with one name on each line.
    look.hover = i18n::text(ctx, "dictionary-connected-levels",
                            lib_i18n::FluentArgs{{"names", lib_utils::text::joined(names, "\n")}});
    if (codes.size() == 1) {
        look.kind = GroupLevelCodeLook::Kind::One;
        look.text = codes.front();
        return look;
    }
    look.kind = GroupLevelCodeLook::Kind::Pill;
    // The count is written as the current language formats numbers.
    if (const auto& formatter = i18n::context(ctx).formatter()) {
        if (auto text = formatter->number(static_cast<double>(codes.size()))) look.text = std::move(*text);
    }
    // Reached with empty text when there is no formatter or it gave no result; plain digits are
    // used then.
    if (look.text.empty()) look.text = std::to_string(codes.size());
    return look;
}

// Plain text and pill are both centred in the cell. When the content is wider than the cell, the
// offset is held at 0 and it starts at the left edge.
void show_group_level_code_cell(Context& ctx, std::span<const std::string> codes) {
    const GroupLevelCodeLook look = group_level_code_look(ctx, codes);
    const float avail = ImGui::GetContentRegionAvail().x;
    const float interact = ctx.style().spacing.interact_size.y;
    ctx.note_text(look.text);
    if (look.kind != GroupLevelCodeLook::Kind::Pill) {
        const float width = ImGui::CalcTextSize(look.text.c_str()).x;
        // With 60 available and text 20 wide, the text starts 20 points in.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + snapped(std::max((avail - width) * 0.5f, 0.0f)));
        ImGui::AlignTextToFramePadding();
        if (look.kind == GroupLevelCodeLook::Kind::None) {
            ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().weak_text_color().to_imgui());
            ImGui::TextUnformatted(look.text.c_str());
            ImGui::PopStyleColor();
            return;
        }
        ImGui::TextUnformatted(look.text.c_str());
        if (ImGui::IsItemHovered()) (void)widgets::hover_text(ctx, look.hover);
        return;
    }
    // The pill: the layers icon and the count, centred in a rounded frame.
    const float side = std::max(interact - 4.0f, 0.0f);
    // The small font is pushed just to measure the count and to fetch the font pointer. The text
    // itself goes through the draw list, which is given that font explicitly.
    ImGui::PushFont(ctx.font(fonts::TextStyle::Small));
    const ImVec2 count = ImGui::CalcTextSize(look.text.c_str());
    ImFont* small = ImGui::GetFont();
    ImGui::PopFont();
    const float stroke = ctx.visuals().widgets.noninteractive.bg_stroke.width;
    // With an icon side of 16, a count 10 wide and 14 high and a stroke of 1, this is 16 + 4 + 10
    // + 12 + 2 = 44 wide and 16 + 4 + 2 = 22 high.
    const ImVec2 size(side + kGroupPillGap + count.x + kGroupPillPadding + 2.0f * stroke,
                      std::max(side, count.y) + 4.0f + 2.0f * stroke);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + snapped(std::max((avail - size.x) * 0.5f, 0.0f)));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // Reserves the space in the layout and serves as the item to hover; what follows is painted
    // over it.
    ImGui::Dummy(size);
    // Read at once, while the reserved box is still the last item.
    const bool hovered = ImGui::IsItemHovered();
    // A pill scrolled out of view keeps its place in the layout but is not painted.
    if (ImGui::IsItemVisible()) {
        const auto& look_widget = ctx.visuals().widgets.noninteractive;
        const ImVec2 max(min.x + size.x, min.y + size.y);
        auto* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(min, max, look_widget.bg_fill.to_imgui(), kGroupPillRounding);
        draw->AddRect(min, max, look_widget.bg_stroke.color.to_imgui(), kGroupPillRounding, 0, stroke);
        const GuiColor text_colour = ctx.visuals().text_color();
        // Icon, gap and count without padding or stroke. The rest of the pill's width is split
        // evenly on both sides of it.
        const float content = side + kGroupPillGap + count.x;
        const float x = min.x + (size.x - content) * 0.5f;
        const float mid = (min.y + max.y) * 0.5f;
        paint_image(ctx, icon("layers-two-02"),
                    lib_geometry::Rect{{x, mid - side * 0.5f}, {x + side, mid + side * 0.5f}}, text_colour);
        draw->AddText(small, small->FontSize, ImVec2(x + side + kGroupPillGap, mid - count.y * 0.5f),
                      text_colour.to_imgui(), look.text.c_str());
    }
    if (hovered) (void)widgets::hover_text(ctx, look.hover);
}

// Returns the badges in list order, with attached messages before the filter path mark. Since
// `group_main_message` draws them backwards, the first one here stands at the right edge.
std::vector<RowBadge> group_row_badges(Context& ctx, const GroupRow& row) {
    std::vector<RowBadge> badges;
    if (!row.attached_message_labels.empty()) {
        std::string count;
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
    // Marks a row that fails the filters itself and is listed because rows below it were kept.
    if (row.has_matching_descendants && !row.matches_filters) {
        badges.push_back(
            {i18n::text(ctx, "dictionary-filter-path"), i18n::text(ctx, "dictionary-filter-path-hint"), 1});
    }
    return badges;
}

// Picks the sign and the hint for a toggle. `group_main_message` uses just the hint and draws the
// sign with lines, from the same `shows_children` flag.
GroupToggleLook group_toggle_look(const GroupRow& row) {
    const std::string_view glyph = row.shows_children ? "\xE2\x8A\x9F" : "\xE2\x8A\x9E";
    // Tested first: a group closed within the filtered view gets its own hint, whatever its state
    // in the normal tree.
    if (row.filter_collapsed) return {glyph, "dictionary-filter-collapsed-hint"};
    // The group is collapsed in the normal tree, yet the filter opened it to show what it found
    // below.
    if (row.shows_children && !row.is_expanded) return {glyph, "dictionary-filter-expanded-hint"};
    return {glyph, {}};
}

// Returns true only when the set of collapsed groups changed, which tells the caller to persist
// it. A toggle in the filtered view changes a separate set and returns false, so it leaves the
// normal tree's state alone.
bool flip_group_row(DestinationDictionaryEditorState& state, const GroupRow& row) {
    if (!row.group_id) return false;
    const DestinationGroupId id = *row.group_id;
    if (row.in_filtered_view) {
        // Decided by what the row shows, not by `is_expanded`: a group the filter opened is closed
        // by the toggle even if it is collapsed in the normal tree.
        if (row.shows_children) {
            state.filter_collapsed_groups.insert(id);
        } else {
            state.filter_collapsed_groups.erase(id);
        }
        return false;
    }
    if (row.is_expanded) return state.collapsed_groups.insert(id).second;
    return state.collapsed_groups.erase(id) > 0;
}

// What is left of the bucket below the header, or 0 when the bucket is lower than the header.
float group_body_height(float bucket_height) { return std::max(bucket_height - kGroupHeaderHeight, 0.0f); }

// Draws the bucket in a fixed order: the table, then the context menus, then the handling of
// clicks on empty space. The rows come ready made, so a toggle or an edit made here shows once the
// caller has built new ones. Returns whether column widths changed.
bool show_group_bucket(Context& ctx, DestinationDictionaryEditor& editor, const GroupBucketArgs& args) {
    auto& state = editor.state;
    // Measured before the table moves the cursor. The same rectangle later decides whether a click
    // on empty space belongs to this bucket.
    const ImVec2 area_min = ImGui::GetCursorScreenPos();
    const ImVec2 area_size = ImGui::GetContentRegionAvail();
    const lib_geometry::Rect area =
        lib_geometry::Rect::from_min_size({area_min.x, area_min.y}, {area_size.x, area_size.y});
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // Hovering is enough to make this the active bucket; no click is needed.
    if (area.contains({mouse.x, mouse.y})) state.active_bucket = ActiveBucket::Groups;

    const float row_height = table_row_height(ctx);
    std::vector<fonts::UniversalFallbackFont> fonts;
    {
        auto guard = editor.model.read();
        // The fallback fonts are fetched once per frame under a short read lock, which is gone
        // before any cell reads the model or sends a command.
        fonts = views::toolkit_fonts(guard->universal_font_order);
    }
    const auto& rows = *args.rows;
    // Set by whatever uses the mouse on a row or in a menu, so that the same click is not also
    // taken as one on empty space at the end.
    bool row_handled = false;
    bool widths_changed = false;

    ImGui::PushID(static_cast<int>(args.id.value));
    // Both popup ids are computed here, outside the table. The table has its own id scope, so the
    // same name hashed inside a row would give another id than the one opened after the table.
    const ImGuiID group_menu_id = ImGui::GetID("de2_group_context_menu");
    const ImGuiID root_menu_id = ImGui::GetID("de2_group_root_context_menu");
    {
        ResizableTable table =
            build_resizable_table(ctx, editor, args.id, args.scroll_row, group_body_height(args.height), args.columns);
        const bool reset = state.group_table_needs_reset;
        // The reset request is good for one frame and is cleared before the table begins.
        state.group_table_needs_reset = false;
        if (table.begin(ctx, reset, kGroupHeaderHeight)) {
            table.header_row(kGroupHeaderHeight,
                             [&](std::size_t column) { show_column_header(ctx, editor, column); });
            table.body(rows.size(), row_height, [&](std::size_t index) {
                const auto& row = rows[index];
                if (state.group_tree_selection.contains(row.node())) {
                    ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, ctx.visuals().selection.bg_fill.to_imgui());
                }
                CellInteraction cells;
                bool toggle_requested = false;
                float row_top = 0.0f;
                // `i` is the position on screen and `column` the column's fixed number. With
                // columns {0, 2, 5}, position 2 draws case 5.
                for (std::size_t i = 0; i < args.columns.size(); ++i) {
                    ImGui::TableSetColumnIndex(static_cast<int>(i));
                    // Taken before the centring offset below, so it is the top of the row and not
                    // of its first widget.
                    if (i == 0) row_top = ImGui::GetCursorScreenPos().y;
                    const std::size_t column = args.columns[i];
                    // The root row has content in the first column only. The other cells
                    // dereference `group_id` and rely on this check.
                    if (column != 0 && !row.group_id) continue;
                    // Centres the widgets vertically: a row of 28 with widgets of 20 moves them
                    // down by 4.
                    ImGui::SetCursorPosY(ImGui::GetCursorPosY() +
                                         std::max((row_height - ctx.style().spacing.interact_size.y) / 2.0f, 0.0f));
                    switch (column) {
                        case 0: cells |= group_main_message(ctx, editor, row, fonts, toggle_requested); break;
                        case 1: show_group_level_code_cell(ctx, row.connected_level_codes); break;
                        case 2:
                            cells |= group_message_cell(ctx, editor, *row.group_id, dictionary_edits::MessageSlot::Msg1,
                                                        row.msg_1, ImGui::GetContentRegionAvail().x, fonts);
                            break;
                        case 3:
                            cells |= group_message_cell(ctx, editor, *row.group_id, dictionary_edits::MessageSlot::Msg2,
                                                        row.msg_2, ImGui::GetContentRegionAvail().x, fonts);
                            break;
                        case 4: cells |= group_weight_cell(ctx, editor, row); break;
                        case 5:
                            cells |= group_distance_cell(
                                ctx, editor, row, column, "de2_group_signing_distance", row.signing_distance_m,
                                group_distance_options(editor.model, GroupDistance::Signing),
                                "group-signing-distance-hint", [&](const DestinationGroup& current, std::optional<float> v) {
                                    return dictionary_edits::update_group_signing_distance_cmd(*row.group_id, current, v);
                                });
                            break;
                        case 6:
                            cells |= group_distance_cell(
                                ctx, editor, row, column, "de2_group_expand_distance", row.expand_distance_m,
                                group_distance_options(editor.model, GroupDistance::Expand),
                                "group-expand-threshold-hint", [&](const DestinationGroup& current, std::optional<float> v) {
                                    return dictionary_edits::update_group_expand_distance_cmd(*row.group_id, current, v);
                                });
                            break;
                        case 7: cells |= group_ambiguity_cell(ctx, editor, row); break;
                        case 8: cells |= group_active_cell(ctx, editor, row); break;
                        default: break;
                    }
                }
                if (toggle_requested) {
                    // Applied after all cells of the row are drawn, so they agree on one state. A
                    // flip in the filtered view is not persisted.
                    if (flip_group_row(state, row)) editor.persist_collapsed_group_nodes();
                    row_handled = true;
                }
                ImGuiTable* current = ImGui::GetCurrentTable();
                // Spans the table's whole working width, so the gaps between cells and the space
                // around the widgets react as part of the row.
                const lib_geometry::Rect row_rect{{current->WorkRect.Min.x, row_top},
                                                  {current->WorkRect.Max.x, row_top + row_height}};
                const Id row_id = row.group_id ? group_widget_id(editor, "de2_group_row", *row.group_id)
                                               : editor.widget_id("de2_group_root_row");
                const auto interaction = sorted_table::full_row_interaction(ctx, row_rect, row_id);
                // The root row cannot be dragged. The cells' interaction is passed along so that a
                // press on a control can be told from one on the row.
                if (row.group_id && row_drag_starts(row_rect, cells, editor.widget_id("de2_group_row_drag"))) {
                    auto payload = editor.destination_drag_payload_for_groups(*row.group_id);
                    // An empty payload leaves any pending drag as it was.
                    if (!payload.empty()) editor.pending_destination_drag = std::move(payload);
                }
                // A click on a control counts for the row too, except on the toggle: opening or
                // closing a group does not select it.
                const bool clicked = (interaction.clicked || cells.control_clicked) && !toggle_requested;
                // A busy control claims the mouse but does not select the row, so work inside an
                // editor leaves the selection as it is.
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
                        // The anchor follows the new selection, so the two do not point at
                        // different rows.
                        state.group_anchor_row = index;
                    }
                    // The root row opens a menu of its own, which can also act on the shown
                    // destinations.
                    ImGui::OpenPopupEx(row.group_id ? group_menu_id : root_menu_id);
                }
            });
            // Read while the table is still open, then written back to the columns in the order
            // they are shown.
            const std::vector<float> used = table.used_widths();
            if (!used.empty()) {
                widths_changed =
                    write_back_column_widths(state, args.columns, used, column_minimum_widths(ctx, editor));
            }
            table.end();
            // Runs after the table has ended; a resize applied here also counts as a change of
            // widths.
            if (apply_table_resize_responses(editor, ctx, args.id, DictionaryTable::Groups, args.columns)) {
                widths_changed = true;
            }
        }
    }
    // The menus act on the selection, which the right-click made hold its row.
    for (const bool root_menu : {false, true}) {
        // The menus draw with the window's spacing, not the table surface's tight rows.
        const UnmodifiedStyle normal_style;
        // Both menus are tried on each frame. One that is not open is skipped along with its
        // `EndPopup`, which may only follow a successful begin.
        if (!begin_context_menu(root_menu ? root_menu_id : group_menu_id)) continue;
        const std::vector<DestinationGroupId> groups = state.selected_group_ids();
        // Only the root menu receives the shown destinations; the group menu works on the selected
        // groups alone.
        const std::span<const DestinationId> destinations =
            root_menu ? args.shown_destination_ids : std::span<const DestinationId>{};
        // With nothing left to act on, for instance when the selection was emptied while the menu
        // was open, the menu closes itself.
        if (groups.empty() && destinations.empty()) {
            ImGui::CloseCurrentPopup();
        } else if (show_group_context_menu_body(ctx, editor, root_menu, destinations, groups)) {
            row_handled = true;
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();

    if (args.scroll_row) {
        // The scroll request has been served, so it is cleared and does not pull the table back on
        // later frames. The row scrolled to becomes the selection anchor.
        state.scroll_to_group.reset();
        state.group_anchor_row = *args.scroll_row;
    }
    // A click on empty space: the left button came up without a drag, inside the bucket, with this
    // window or a child of it hovered, and no row or menu claimed the mouse. `IsWindowHovered`
    // also rules out a popup lying on top.
    if (!row_handled && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left) && area.contains({mouse.x, mouse.y}) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
        state.active_bucket = ActiveBucket::Groups;
        // In a focused bucket the click selects the root alone and drops the anchor. In an
        // unfocused one the first click just brings the focus and leaves the selection as it was.
        if (args.focused) {
            state.group_tree_selection = {GroupTreeSelection::root()};
            state.group_anchor_row.reset();
        } else {
            state.selection_focused = true;
        }
    }
    return widths_changed;
}

}  // namespace lib_gui::editors::dest_dict_editor
