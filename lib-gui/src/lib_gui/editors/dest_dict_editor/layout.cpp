/*
 * Draws two tables stacked in the available height with a draggable splitter between them, and
 * supplies the subset bar and status tags shown with them. `show_layout` turns the stored fraction
 * into a clamped top height, draws the top bucket, then the splitter, then the bottom bucket in
 * what is left. The fraction in the editor's state is what carries the split from frame to frame,
 * so a drag changes it and the next frame lays out from it. The two buckets share the editor's
 * state as well: when one reports true, the other's reset flag is set. The height of each drawn
 * frame is kept in the context's memory, where `last_layout_height` reads it.
 */
#include "lib_gui/editors/dest_dict_editor/layout.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "lib_gui/editors/dest_dict_editor/destination_table.hpp"
#include "lib_gui/editors/dest_dict_editor/group_tree_table.hpp"
#include "lib_gui/editors/dest_dict_editor/toolbar.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/cursor.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::editors::dest_dict_editor {
namespace {

ImU32 im(GuiColor colour) { return colour.to_imgui(); }

// Multiplies all four channels, alpha included, so a factor below 1 also makes the colour more
// transparent. Adding 0.5 before the floor rounds to the nearest step: 101 at 0.45 is 45.45 and
// gives 45. The clamp keeps the cast to eight bits in range for factors above 1.
GuiColor scaled(GuiColor colour, float factor) {
    GuiColor out;
    for (std::size_t i = 0; i < 4; ++i) {
        const float v = std::floor(static_cast<float>(colour.rgba[i]) * factor + 0.5f);
        out.rgba[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }
    return out;
}

// Turns the group to scroll to into a row index. No target, or a target that has no row at
// present, gives none; if a group has several rows, the topmost wins.
std::optional<std::size_t> first_row_of(const std::vector<GroupRow>& rows, const std::optional<DestinationGroupId>& g) {
    if (!g) return std::nullopt;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].group_id == g) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> first_row_of(const std::vector<DestinationRow>& rows,
                                        const std::optional<DestinationId>& d) {
    if (!d) return std::nullopt;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id == *d) return i;
    }
    return std::nullopt;
}

// The height the layout last had, kept under its host's layout id.
struct LayoutHeight {
    float height = 0.0f;
};

// The id comes from the editor's own `widget_id`, and both the writer and the reader must go
// through here to meet at the same entry.
Id layout_height_id(const DestinationDictionaryEditor& editor) { return editor.widget_id("de2_layout_height"); }

}  // namespace

std::optional<float> last_layout_height(Context& ctx, const DestinationDictionaryEditor& editor) {
    if (const auto* last = ctx.memory().get<LayoutHeight>(layout_height_id(editor))) return last->height;
    return std::nullopt;
}

// From 240 points up both parts keep their minimum: a total of 300 lets the top range from 120 to
// 180, and 240 leaves exactly 120. Below that the two minimums cannot both fit, and `std::clamp`
// needs min no greater than max, so the top may take anything from 0 to the total.
SplitLimits split_limits(float total) {
    if (total >= kMinSplitTotal) return {kMinBucketHeight, total - kMinBucketHeight};
    return {0.0f, total};
}

// The fraction returned belongs to the clamped height, not to the one asked for: 0.1 of 400 is 40,
// raised to 120, which comes back as 0.3. A total of 0 gives fraction 0 instead of dividing by
// zero.
Split split_for_fraction(float fraction, float total) {
    const auto limits = split_limits(total);
    const float top = std::clamp(fraction * total, limits.min, limits.max);
    return {top, total > 0.0f ? top / total : 0.0f};
}

// Half of 400 dragged down by 30 gives 230 and fraction 0.575; dragged up by 100 it stops at 120
// and 0.3. The total is raised to at least 1 so that the division is defined.
Split split_after_drag(float fraction, float total, float dy) {
    const float t = std::max(total, 1.0f);
    const auto limits = split_limits(t);
    const float top = std::clamp(fraction * t + dy, limits.min, limits.max);
    return {top, top / t};
}

void show_layout(Context& ctx, DestinationDictionaryEditor& editor, const LayoutInputs& inputs) {
    auto& state = editor.state;
    const auto& group_rows = *inputs.group_rows;
    const auto& shown_rows = *inputs.shown_rows;
    const auto columns = visible_columns(inputs.is_pane);
    const std::span<const GroupTreeSelection> row_nodes = inputs.row_nodes;
    const std::span<const DestinationId> shown_ids = inputs.shown_ids;

    ImGui::PushID(static_cast<int>(editor.widget_id("de2_group_surface").value));
    // With no vertical spacing the two buckets and the splitter touch, so their heights add up to
    // the available height; any gap would push the bottom bucket past the end.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    const float height = ImGui::GetContentRegionAvail().y;
    ctx.memory().get_or_insert<LayoutHeight>(layout_height_id(editor), [] { return LayoutHeight{}; }).height = height;
    const float total = std::max(height - kSplitterHeight, 0.0f);
    const Split split = split_for_fraction(state.split_fraction, total);
    // Storing the clamped fraction makes a later drag start from the height really shown.
    state.split_fraction = split.fraction;
    const float width = ImGui::GetContentRegionAvail().x;

    // The buckets' padding applies to the buckets alone (a child area takes it as it
    // begins), not to what opens inside them.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kBucketPadding, 0.0f));
    // ImGui wants `EndChild` after every `BeginChild`, even one that returns false, so only the
    // contents are conditional here and for the bottom bucket.
    const bool top_shown = ImGui::BeginChild(static_cast<ImGuiID>(editor.widget_id("de2_top_bucket").value),
                                             ImVec2(width, split.top), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
    if (top_shown) {
        GroupBucketArgs args{editor.widget_id("de2_groups_table"),
                             split.top,
                             first_row_of(group_rows, state.scroll_to_group),
                             columns,
                             &group_rows,
                             inputs.is_pane,
                             row_nodes,
                             inputs.focused,
                             shown_ids};
        if (show_group_bucket(ctx, editor, args)) {
            // Set before the bottom bucket is drawn, so the flag is already up when that bucket
            // runs in this same frame.
            state.destination_table_needs_reset = true;
        }
    }
    ImGui::EndChild();

    // The splitter.
    const Response splitter = allocate_exact_size(ctx, editor.widget_id("de2_splitter"), {width, kSplitterHeight},
                                                   Sense::drag_only());
    if (splitter.hovered || splitter.dragged) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    if (splitter.dragged) {
        // The drag moves only the stored fraction. `split` keeps the value the top bucket was
        // drawn with, so both parts still add up to `total` in this frame, and the repaint asked
        // for below shows the new split. Because each frame's result is clamped, movement past a
        // limit is not saved up.
        state.split_fraction = split_after_drag(state.split_fraction, total, ImGui::GetIO().MouseDelta.y).fraction;
        ctx.request_repaint();
    }
    const auto& widgets = ctx.visuals().widgets;
    const auto& look = splitter.dragged ? widgets.active : splitter.hovered ? widgets.hovered : widgets.noninteractive;
    const float mid = (splitter.rect.min.y + splitter.rect.max.y) * 0.5f;
    // A line through the middle, as thick as the splitter is high, fills the whole strip.
    ImGui::GetWindowDrawList()->AddLine(ImVec2(splitter.rect.min.x, mid), ImVec2(splitter.rect.max.x, mid),
                                        im(look.bg_stroke.color), kSplitterHeight);

    const float bottom = std::max(total - split.top, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kBucketPadding, 0.0f));
    const bool bottom_shown = ImGui::BeginChild(static_cast<ImGuiID>(editor.widget_id("de2_bottom_bucket").value),
                                                ImVec2(width, bottom), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
    if (bottom_shown) {
        show_destination_subset_bar(ctx, editor);
        DestinationBucketArgs args{editor.widget_id("de2_destinations_table"),
                                   first_row_of(shown_rows, state.scroll_to_destination),
                                   columns,
                                   &shown_rows,
                                   inputs.is_pane,
                                   shown_ids,
                                   inputs.focused};
        if (show_destination_bucket(ctx, editor, args)) {
            // The top bucket has already been drawn by now, so this flag can take effect in the
            // next frame at the earliest.
            state.group_table_needs_reset = true;
        }
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopID();
}

// --- Subset bar and status tags --------------------------------------------------------------

SubsetBarLabel subset_bar_label(Context& ctx, const DestinationDictionaryEditor& editor) {
    const auto& state = editor.state;
    SubsetBarLabel out;
    out.show_reset = !state.group_selection_is_root_only();
    std::vector<std::string> names;
    // A selection containing the root counts as all destinations, even with groups selected beside
    // it: `names` stays empty and the first label below is chosen. The read lock lasts only for
    // this block, and the names are the strings' own copies, so the label is put together without
    // it.
    if (!state.group_selection_contains_root()) {
        auto guard = editor.model.read();
        for (const auto& id : state.selected_group_ids()) {
            const auto* group = guard->destination_dictionary.find_group(id);
            std::optional<std::string> text = group != nullptr ? group->display_text() : std::nullopt;
            // A group that is gone from the dictionary, or whose text is blank, is still listed
            // and counted, under its id.
            if (text && !lib_utils::text::trim_white_space(*text).empty()) {
                names.push_back(std::move(*text));
            } else {
                // A hyphenated UUID is 36 characters and no terminator is kept, hence the explicit
                // length below.
                char id_text[36];
                id.uuid().write_hyphenated(id_text);
                names.emplace_back(id_text, sizeof id_text);
            }
        }
        // Sorting by name keeps the hover text independent of the order in which the ids are
        // delivered.
        std::ranges::sort(names);
    }
    if (names.empty()) {
        out.label = i18n::text(ctx, "dictionary-all-destinations");
    } else if (names.size() == 1) {
        out.label = names.front();
    } else {
        out.label = i18n::text(ctx, "dictionary-groups-selected", {{"count", names.size()}});
        std::string joined;
        for (const auto& name : names) {
            if (!joined.empty()) joined += '\n';
            joined += name;
        }
        out.hover = i18n::text(ctx, "dictionary-selected-groups", {{"names", joined}});
    }
    return out;
}

void show_destination_subset_bar(Context& ctx, DestinationDictionaryEditor& editor) {
    const auto label = subset_bar_label(ctx, editor);
    widgets::strong_text(ctx, label.label);
    // The hover text goes with the label just drawn, so it must come before the reset button.
    if (!label.hover.empty()) widgets::hover_text(ctx, label.hover);
    if (!label.show_reset) return;
    ImGui::SameLine();
    const std::string reset = i18n::text(ctx, "common-reset");
    if (ImGui::SmallButton(reset.c_str())) {
        // Leaves the root as the sole selection and drops the anchor row, which belonged to the
        // old selection.
        editor.state.group_tree_selection = {GroupTreeSelection::root()};
        editor.state.group_anchor_row.reset();
    }
}

// Passing the end pointer means the view needs no terminator; false measures text after "##" too,
// and -1 turns wrapping off.
float text_width(std::string_view text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, -1.0f).x;
}

Response show_status_tag_with_tone(Context& ctx, std::string_view label, std::string_view hint, int tone) {
    const auto& visuals = ctx.visuals();
    GuiColor fill = visuals.faint_bg_color;
    GuiColor text = visuals.text_color();
    if (tone == 1) {
        fill = scaled(visuals.selection.bg_fill, 0.35f);
        text = visuals.selection.stroke.color;
    } else if (tone == 2) {
        fill = scaled(visuals.widgets.hovered.bg_fill, 0.45f);
        text = visuals.warn_fg_color;
    }
    const Stroke stroke = visuals.widgets.noninteractive.bg_stroke;
    // The extra 12 and 4 points are 6 on each side and 2 above and below, matching the offset at
    // which the text is drawn; change them together.
    const ImVec2 size(text_width(label) + 12.0f, ImGui::GetTextLineHeight() + 4.0f);
    Response response = allocate_exact_size(ctx, {size.x, size.y}, Sense::hover());
    auto* draw = ImGui::GetWindowDrawList();
    const ImVec2 min(response.rect.min.x, response.rect.min.y);
    const ImVec2 max(response.rect.max.x, response.rect.max.y);
    draw->AddRectFilled(min, max, im(fill), 4.0f);
    if (!stroke.is_empty()) draw->AddRect(min, max, im(stroke.color), 4.0f, 0, stroke.width);
    draw->AddText(ImVec2(min.x + 6.0f, min.y + 2.0f), im(text), label.data(), label.data() + label.size());
    // The hint is passed as an argument with its length, so a percent sign in it is shown as it is
    // and the view needs no terminator.
    if (!hint.empty() && response.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(hint.size()), hint.data());
    return response;
}

}  // namespace lib_gui::editors::dest_dict_editor
