/*
 * Edits how a project's messages are sorted and drawn, working on a draft and not on the model.
 * Each frame the draft is first resynced with the model, then the controls are drawn and change
 * the draft, and Apply turns the draft into one model command sent through the messenger. The
 * draft keeps the model values it last saw beside the edited ones, and the difference between the
 * two decides whether there are settings to apply. Up, down and font ticks are noted while a table
 * is drawn and carried out after it, so rows do not shift under the loop.
 */
#include "lib_gui/editors/project_editor/message_display_editor.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/icons.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_gui/views/direction_cells.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/project_message_order.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/log.hpp"

namespace lib_gui::editors::project_editor {
namespace {

using lib_model::message_sorting::DirectionPresentationSpec;
using lib_model::message_sorting::MessageSortSpec;
using lib_model::messenger::Msg;

constexpr std::string_view kLogTarget = "lib_gui::model::project_editor";
constexpr float kMinWidth = 620.0f;
constexpr float kLabelWidth = 160.0f;
// Rows per column of the direction list: fourteen entries stand as eight beside six.
constexpr std::size_t kDirectionChunk = 8;

constexpr std::array kIcons{
    DirectionIcon::ArrowUp,
    DirectionIcon::ArrowDown,
    DirectionIcon::ArrowLeft,
    DirectionIcon::ArrowRight,
    DirectionIcon::ArrowUpLeft,
    DirectionIcon::ArrowUpRight,
    DirectionIcon::ArrowDownLeft,
    DirectionIcon::ArrowDownRight,
    DirectionIcon::ArrowForwardThenRight,
    DirectionIcon::ArrowForwardThenLeft,
    DirectionIcon::ArrowRightThenForward,
    DirectionIcon::ArrowLeftThenForward,
    DirectionIcon::ArrowTurnAroundClockwise,
    DirectionIcon::ArrowTurnAroundCounterClockwise,
};

// Rounds to the nearest 1/32 point: 19.2 becomes 614 / 32 = 19.1875.
float snap(float v) { return std::round(v * 32.0f) / 32.0f; }

// The dialog's gap between groups, less the item spacing already there.
float group_space(float wanted) { return snap(std::max(0.0f, wanted - ImGui::GetStyle().ItemSpacing.y)); }

// Swaps an entry with the one delta places away. A start or target outside the list returns false
// and changes nothing, which lets the callers skip rebuilding their lists.
template <class T>
bool swap_within(std::vector<T>& list, std::size_t index, int delta) {
    // Signed, so that index 0 with delta -1 gives -1 and is refused rather than wrapping to a huge
    // index.
    const auto other = static_cast<std::ptrdiff_t>(index) + delta;
    if (index >= list.size() || other < 0 || static_cast<std::size_t>(other) >= list.size()) return false;
    std::swap(list[index], list[static_cast<std::size_t>(other)]);
    return true;
}

GuiColor strong_color(Context& ctx) { return ctx.visuals().widgets.active.fg_stroke.color; }

// A square image of the interactive height less 4 points, tinted.
void tinted_icon(Context& ctx, DirectionIcon icon) {
    (void)paint_icon_with_tint(ctx, lib_gui::icon(views::direction_icon_name(icon)), strong_color(ctx));
}

// ImGui derives the button's id from its label, so the rows that repeat Up and Down must push an
// id of their own first.
bool small_button(Context& ctx, lib_i18n::MessageId id, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(i18n::text(ctx, id).c_str());
    ImGui::EndDisabled();
    return clicked;
}

void text_cell(const std::string& text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

// A right-pointing arrow filling a slot 12 points wide.
void summary_arrow(Context& ctx) {
    const float height = ImGui::GetFrameHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(12.0f, height));
    const float y = at.y + height / 2.0f;
    const ImVec2 tail(at.x + 1.0f, y);
    const ImVec2 tip(at.x + 11.0f, y);
    // The shaft runs from 1 to 11 points, so each head stroke is 10 / 4 = 2.5 long; at 36 degrees
    // it reaches about 2 points back and 1.5 up or down.
    const float head = (tip.x - tail.x) / 4.0f;
    const float angle = 36.0f * 3.14159265f / 180.0f;
    const ImU32 colour = ImGui::GetColorU32(ctx.visuals().text_color().to_imgui());
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddLine(tail, tip, colour, 1.0f);
    draw->AddLine(tip, ImVec2(tip.x - head * std::cos(angle), tip.y - head * std::sin(angle)), colour, 1.0f);
    draw->AddLine(tip, ImVec2(tip.x - head * std::cos(angle), tip.y + head * std::sin(angle)), colour, 1.0f);
}

void show_message_sorting_summary(Context& ctx, const MessageDisplayDraft& draft) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, ImGui::GetStyle().ItemSpacing.y));
    // Taken before anything is drawn, while the cursor is still at the left edge; the wrap test
    // below compares against it.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    for (std::size_t i = 0; i < draft.sort_rules.size(); ++i) {
        const MessageSortRule& rule = draft.sort_rules[i];
        if (i > 0) {
            ImGui::SameLine();
            summary_arrow(ctx);
        }
        const std::string label = i18n::text(ctx, sort_field_label(rule.field));
        const float wanted = ImGui::CalcTextSize(label.c_str()).x + ImGui::GetFrameHeight();
        if (i > 0) {
            ImGui::SameLine();
            // Wraps to a new line when the rule does not fit.
            if (ImGui::GetCursorScreenPos().x + wanted > right) ImGui::NewLine();
        }
        // Grouped so that the next SameLine continues after label and icon as one item; the zero
        // spacing inside puts them edge to edge.
        ImGui::BeginGroup();
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
        ImGui::AlignTextToFramePadding();
        text_cell(label);
        if (rule.field != MessageSortField::Direction) {
            ImGui::SameLine();
            tinted_icon(ctx, rule.direction == SortDirection::Asc ? DirectionIcon::ArrowUp : DirectionIcon::ArrowDown);
        }
        ImGui::PopStyleVar();
        ImGui::EndGroup();
    }
    ImGui::PopStyleVar();
}

void show_sort_direction_control(Context& ctx, std::size_t index, SortDirection direction, MessageSortField field,
                                 MessageDisplayDraft& draft) {
    // This field gets no ascending or descending choice; the order of directions is edited in a
    // list of its own further down. The empty text fills the cell.
    if (field == MessageSortField::Direction) {
        ImGui::TextUnformatted("");
        return;
    }
    ImGui::PushID("project_message_sort_direction");
    ImGui::PushID(static_cast<int>(field));
    const auto label = [&](SortDirection d) {
        return d == SortDirection::Asc ? i18n::text(ctx, "sort-ascending") : i18n::text(ctx, "sort-descending");
    };
    // Sized for the wider of the two labels, so the box keeps its width when the choice changes.
    const float text_width = std::max(ImGui::CalcTextSize(label(SortDirection::Asc).c_str()).x,
                                      ImGui::CalcTextSize(label(SortDirection::Desc).c_str()).x);
    ImGui::SetNextItemWidth(text_width + ImGui::GetFrameHeight() + 2.0f * ImGui::GetStyle().FramePadding.x);
    if (ImGui::BeginCombo("##direction", label(direction).c_str())) {
        for (const SortDirection option : {SortDirection::Asc, SortDirection::Desc}) {
            if (ImGui::Selectable(label(option).c_str(), option == direction) && option != direction) {
                draft.set_sort_direction(index, option);
            }
        }
        ImGui::EndCombo();
    }
    ImGui::PopID();
    ImGui::PopID();
}

void show_direction_icon_control(Context& ctx, std::size_t index, DirectionIcon icon, MessageDisplayDraft& draft) {
    ImGui::PushID("project_direction_icon");
    ImGui::PushID(static_cast<int>(index));
    // The icon is a square 4 points less than the frame height, inside a button 8 wider than it.
    // At a frame height of 24 that is a 20-point icon in a 28 by 24 button, with margins of 4 at
    // the sides and 2 above and below.
    const float side = ImGui::GetFrameHeight() - 4.0f;
    // Read before the button moves the cursor on, since the icon is painted over the button
    // afterwards.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (ImGui::Button("##icon", ImVec2(side + 8.0f, ImGui::GetFrameHeight()))) ImGui::OpenPopup("menu");
    paint_image(ctx, lib_gui::icon(views::direction_icon_name(icon)),
                lib_geometry::Rect{{at.x + 4.0f, at.y + 2.0f}, {at.x + 4.0f + side, at.y + 2.0f + side}},
                strong_color(ctx));
    if (ImGui::BeginPopup("menu")) {
        for (const DirectionIcon option : kIcons) {
            ImGui::PushID(static_cast<int>(option));
            const ImVec2 row = ImGui::GetCursorScreenPos();
            const std::string label = i18n::text(ctx, direction_icon_label(option));
            // The image, then the label, inside one button.
            const std::string button = fmt::format("      {}", label);
            if (ImGui::Button(button.c_str())) {
                (void)draft.set_direction_icon(index, option);
                ImGui::CloseCurrentPopup();
            }
            paint_image(ctx, lib_gui::icon(views::direction_icon_name(option)),
                        lib_geometry::Rect{{row.x + 4.0f, row.y + 2.0f}, {row.x + 4.0f + side, row.y + 2.0f + side}},
                        strong_color(ctx));
            ImGui::PopID();
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();
    ImGui::PopID();
}

// Returns whether the label text is hovered, and pads it to the label column so that the controls
// placed after it line up. A label 110 wide is followed by 50 of empty space; one wider than 160
// gets none and pushes its controls right.
bool show_message_display_section_label(const std::string& text) {
    ImGui::BeginGroup();
    ImGui::AlignTextToFramePadding();
    text_cell(text);
    const float used = ImGui::GetItemRectSize().x;
    ImGui::EndGroup();
    // Asked before the padding is drawn, because ImGui answers for the last item; the empty space
    // would otherwise count instead of the text.
    const bool hovered = ImGui::IsItemHovered();
    if (used < kLabelWidth) {
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::Dummy(ImVec2(kLabelWidth - used, ImGui::GetFrameHeight()));
    }
    return hovered;
}

}  // namespace

lib_i18n::MessageId sort_field_label(MessageSortField field) {
    switch (field) {
        case MessageSortField::Weight: return "message-sort-weight";
        case MessageSortField::Direction: return "message-sort-direction";
        case MessageSortField::Message: return "message-sort-message";
        case MessageSortField::Distance: return "message-sort-distance";
    }
    return "message-sort-weight";
}

lib_i18n::MessageId direction_icon_label(DirectionIcon icon) {
    // Indexed by the icon's numeric value, so the order must match the DirectionIcon declaration;
    // a value past the end gets the last label.
    static constexpr std::array<lib_i18n::MessageId, 14> kLabels{
        "icon-arrow-up",
        "icon-arrow-down",
        "icon-arrow-left",
        "icon-arrow-right",
        "icon-arrow-up-left",
        "icon-arrow-up-right",
        "icon-arrow-down-left",
        "icon-arrow-down-right",
        "direction-forward-then-right",
        "direction-forward-then-left",
        "direction-right-then-forward",
        "direction-left-then-forward",
        "direction-turn-clockwise",
        "direction-turn-anticlockwise",
    };
    return kLabels[std::min<std::size_t>(static_cast<std::size_t>(icon), kLabels.size() - 1)];
}

lib_i18n::MessageId fallback_font_label(UniversalFallbackFont font) {
    switch (font) {
        case UniversalFallbackFont::Arabic: return "font-arabic";
        case UniversalFallbackFont::SC: return "font-sc";
        case UniversalFallbackFont::TC: return "font-tc";
        case UniversalFallbackFont::HK: return "font-hk";
        case UniversalFallbackFont::JP: return "font-jp";
        case UniversalFallbackFont::KR: return "font-kr";
    }
    return "font-arabic";
}

// --- The draft -------------------------------------------------------------------------

MessageDisplayDraft MessageDisplayDraft::from(const ProjectMessageSorting& sorting,
                                              const std::vector<UniversalFallbackFont>& font_order) {
    // The current fields are the baseline, the others the editable copies. Both start equal, so a
    // fresh draft has nothing to apply.
    MessageDisplayDraft draft;
    draft.current = sorting;
    draft.current_font_order = font_order;
    draft.sort_rules = sorting.message_sort_spec.rules;
    draft.direction_entries = sorting.direction_presentation_spec.entries;
    draft.font_order = font_order;
    return draft;
}

// Like the other edits of rules and directions, this passes the changed list through its spec's
// create, so the draft holds the list in the form the factory returns.
void MessageDisplayDraft::move_sort_rule(std::size_t index, int delta) {
    if (swap_within(sort_rules, index, delta)) sort_rules = MessageSortSpec::create(std::move(sort_rules)).rules;
}

void MessageDisplayDraft::move_direction(std::size_t index, int delta) {
    if (swap_within(direction_entries, index, delta)) {
        direction_entries = DirectionPresentationSpec::create(std::move(direction_entries)).entries;
    }
}

// The index counts the listed fonts alone, not the rows on screen, which also show unlisted ones.
void MessageDisplayDraft::move_font(std::size_t index, int delta) {
    if (swap_within(font_order, index, delta)) font_order = lib_model::text_render::ordered_unique(font_order);
}

void MessageDisplayDraft::set_sort_direction(std::size_t index, SortDirection direction) {
    if (index >= sort_rules.size()) return;
    std::vector<MessageSortRule> copy = sort_rules;
    copy[index].direction = direction;
    sort_rules = MessageSortSpec::create(std::move(copy)).rules;
}

bool MessageDisplayDraft::set_direction_icon(std::size_t index, DirectionIcon icon) {
    if (index >= direction_entries.size() || direction_entries[index].icon == icon) return false;
    std::vector<DirectionPresentation> copy = direction_entries;
    copy[index].icon = icon;
    direction_entries = DirectionPresentationSpec::create(std::move(copy)).entries;
    return true;
}

// A newly listed font is appended after the others, so its former place is lost when it is
// unticked and ticked again.
void MessageDisplayDraft::set_font_listed(UniversalFallbackFont font, bool listed) {
    std::vector<UniversalFallbackFont> copy = font_order;
    if (listed) {
        copy.push_back(font);
    } else {
        std::erase(copy, font);
    }
    font_order = lib_model::text_render::ordered_unique(copy);
}

// Changes the draft alone; the model keeps its values until Apply. The tick for resetting the
// manual order is left as it is.
void MessageDisplayDraft::reset_defaults() {
    sort_rules = MessageSortSpec{}.rules;
    direction_entries = DirectionPresentationSpec{}.entries;
    font_order.clear();
}

// The locale is not edited here, so it is carried over from the baseline and cannot by itself make
// settings_changed() true.
ProjectMessageSorting MessageDisplayDraft::proposed() const {
    return ProjectMessageSorting::create(MessageSortSpec{sort_rules}, DirectionPresentationSpec{direction_entries},
                                         current.project_locale);
}

// Compares values and keeps no dirty flag: moving a rule down and up again leaves nothing to
// apply.
bool MessageDisplayDraft::settings_changed() const {
    return proposed() != current || font_order != current_font_order;
}

bool MessageDisplayDraft::apply_enabled(bool can_reset) const {
    return settings_changed() || (can_reset && reset_manual_order);
}

// Brings the baseline up to the model without losing edits. After an Apply the draft still differs
// from the old baseline, so that baseline alone moves to the model's new values; once these equal
// the draft, settings_changed() turns false and Apply is disabled.
void MessageDisplayDraft::resync(const ProjectMessageSorting& model_sorting,
                                 const std::vector<UniversalFallbackFont>& model_fonts, bool can_reset) {
    if (model_sorting != current || model_fonts != current_font_order) {
        // Must be asked before the baseline is replaced, as it compares against it. Edits in
        // progress are kept even if the model was changed elsewhere, and a later Apply then writes
        // the draft over that change.
        if (settings_changed()) {
            current = model_sorting;
            current_font_order = model_fonts;
        } else {
            const bool reset = reset_manual_order;
            *this = from(model_sorting, model_fonts);
            reset_manual_order = reset;
        }
    }
    // Drops the tick when there is no manual order left to reset, so that it cannot take effect
    // later unasked.
    if (!can_reset) reset_manual_order = false;
}

// --- The editor ------------------------------------------------------------------------

MessageDisplayEditor::MessageDisplayEditor(ModelHandle model, MsgDispatcher& dispatcher)
    : messenger_(dispatcher.add_sender()), model_(std::move(model)) {
    auto read = model_.read();
    draft_ = MessageDisplayDraft::from(lib_model::commands::model::project_message_sorting(*read),
                                       read->universal_font_order);
}

// Copies what it needs under the read guard and lets go of it before touching the draft. The
// result tells the caller whether the model has a manual order that can be reset.
bool MessageDisplayEditor::resync() {
    ProjectMessageSorting sorting;
    std::vector<UniversalFallbackFont> fonts;
    bool can_reset = false;
    {
        auto read = model_.read();
        sorting = lib_model::commands::model::project_message_sorting(*read);
        fonts = read->universal_font_order;
        can_reset = read->can_reset_project_message_order();
    }
    draft_.resync(sorting, fonts, can_reset);
    return can_reset;
}

void MessageDisplayEditor::show_modal_ui(Context& ctx) {
    // group_space subtracts this spacing from the wanted gap: 19.2 less 9 is 10.2, snapped to
    // 10.1875.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 9.0f));
    show_with_group_gap(ctx, true, 9.0f);
    ImGui::PopStyleVar();
}

// Serves the dialog and the embedded form: group_gap chooses the dialog's spacing, otherwise the
// embedded form's own gaps apply. The resync has to come first, as the controls draw the draft and
// need to know whether a reset is possible.
void MessageDisplayEditor::show_with_group_gap(Context& ctx, bool group_gap, float gap) {
    const bool can_reset = resync();
    const float width = std::max(ImGui::GetContentRegionAvail().x, kMinWidth);
    ImGui::PushID("message_display_editor");
    ImGui::BeginGroup();
    // An empty item of the full width keeps the group from being narrower than the 620-point
    // minimum; a narrower parent has to scroll sideways.
    ImGui::Dummy(ImVec2(width, 0.0f));

    const bool hovered = show_message_display_section_label(i18n::text(ctx, "message-font-order"));
    if (hovered) (void)widgets::hover_text(ctx, i18n::text(ctx, "message-font-order-hint"));
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::BeginGroup();
    show_universal_font_order_controls(ctx, group_gap, gap);
    ImGui::EndGroup();

    ImGui::Dummy(ImVec2(0.0f, group_space(group_gap ? 19.2f : 21.0f)));

    (void)show_message_display_section_label(i18n::text(ctx, "message-sort-order"));
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::BeginGroup();
    show_message_sorting_controls(ctx, can_reset, group_gap, gap);
    ImGui::EndGroup();

    ImGui::EndGroup();
    ImGui::PopID();
}

void MessageDisplayEditor::show_universal_font_order_controls(Context& ctx, bool group_gap, float gap) {
    bool baseline = true;
    ImGui::BeginDisabled();
    ImGui::Checkbox(i18n::text(ctx, "message-baseline-font").c_str(), &baseline);
    ImGui::EndDisabled();

    // The listed fonts in their order, then the others in declaration order.
    std::vector<UniversalFallbackFont> rows = draft_.font_order;
    // With JP and SC listed, the rows are JP, SC and then the rest of kCompleteFontOrder without
    // those two.
    for (const UniversalFallbackFont font : lib_model::text_render::kCompleteFontOrder) {
        if (std::find(rows.begin(), rows.end(), font) == rows.end()) rows.push_back(font);
    }
    // Padding applies above and below a cell, so half the wanted gap is given: 5 points become 2.5
    // on each side.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, (group_gap ? gap : 5.0f) / 2.0f));
    if (ImGui::BeginTable("project_universal_font_order_grid", 4, ImGuiTableFlags_SizingFixedFit)) {
        std::optional<std::pair<std::size_t, int>> move;
        std::optional<std::pair<UniversalFallbackFont, bool>> listing;
        for (const UniversalFallbackFont font : rows) {
            // Keyed by font and not by row, so a row keeps its ImGui identity as it moves.
            ImGui::PushID(static_cast<int>(font));
            const auto found = std::find(draft_.font_order.begin(), draft_.font_order.end(), font);
            const bool listed = found != draft_.font_order.end();
            const auto position = static_cast<std::size_t>(found - draft_.font_order.begin());
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            bool ticked = listed;
            if (ImGui::Checkbox(i18n::text(ctx, fallback_font_label(font)).c_str(), &ticked)) listing = {font, ticked};
            ImGui::TableSetColumnIndex(1);
            if (listed) {
                ImGui::AlignTextToFramePadding();
                text_cell(fmt::format("#{}", position + 1));
                ImGui::TableSetColumnIndex(2);
                if (small_button(ctx, "common-up", position > 0)) move = {position, -1};
                ImGui::TableSetColumnIndex(3);
                if (small_button(ctx, "common-down", position + 1 < draft_.font_order.size())) move = {position, 1};
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
        if (listing) draft_.set_font_listed(listing->first, listing->second);
        if (move) draft_.move_font(move->first, move->second);
    }
    ImGui::PopStyleVar();
}

void MessageDisplayEditor::show_message_sorting_controls(Context& ctx, bool can_reset, bool group_gap, float gap) {
    // Draws the draft, so unapplied edits already show in the summary.
    show_message_sorting_summary(ctx, draft_);
    ImGui::Dummy(ImVec2(0.0f, group_gap ? group_space(19.2f) : 6.0f));

    widgets::strong_text(ctx, i18n::text(ctx, "message-sort-priority"));
    const float row_gap = group_gap ? gap : 6.0f;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(4.0f, row_gap / 2.0f));
    if (ImGui::BeginTable("project_message_sort_rules", 4, ImGuiTableFlags_SizingFixedFit)) {
        std::optional<std::pair<std::size_t, int>> move;
        // A copy, because the direction control below changes draft_.sort_rules while the loop is
        // running.
        const std::vector<MessageSortRule> rules = draft_.sort_rules;
        for (std::size_t i = 0; i < rules.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::AlignTextToFramePadding();
            text_cell(fmt::format("{}. {}", i + 1, i18n::text(ctx, sort_field_label(rules[i].field))));
            ImGui::TableSetColumnIndex(1);
            show_sort_direction_control(ctx, i, rules[i].direction, rules[i].field, draft_);
            ImGui::TableSetColumnIndex(2);
            if (small_button(ctx, "common-up", i > 0)) move = {i, -1};
            ImGui::TableSetColumnIndex(3);
            if (small_button(ctx, "common-down", i + 1 < rules.size())) move = {i, 1};
            ImGui::PopID();
        }
        ImGui::EndTable();
        if (move) draft_.move_sort_rule(move->first, move->second);
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0.0f, group_gap ? group_space(19.2f) : 10.5f));

    widgets::strong_text(ctx, i18n::text(ctx, "message-direction-order-icons"));
    {
        std::optional<std::pair<std::size_t, int>> move;
        // Copied for the same reason: picking an icon replaces the draft's entries during the
        // loop.
        const std::vector<DirectionPresentation> entries = draft_.direction_entries;
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(4.0f, row_gap / 2.0f));
        // With fourteen entries the passes start at 0 and 8, and the second ends at min(14, 16) =
        // 14. The index i runs on through the columns, so Down on row 8 moves it to the top of the
        // second one.
        for (std::size_t start = 0, chunk = 0; start < entries.size(); start += kDirectionChunk, ++chunk) {
            if (chunk > 0) ImGui::SameLine(0.0f, snap(ImGui::GetStyle().ItemSpacing.x));
            ImGui::PushID("project_direction_presentation");
            ImGui::PushID(static_cast<int>(chunk));
            ImGui::BeginGroup();
            if (ImGui::BeginTable("grid", 4, ImGuiTableFlags_SizingFixedFit)) {
                for (std::size_t i = start; i < std::min(entries.size(), start + kDirectionChunk); ++i) {
                    ImGui::PushID(static_cast<int>(i));
                    ImGui::TableNextRow();
                    ImGui::TableSetColumnIndex(0);
                    ImGui::AlignTextToFramePadding();
                    text_cell(fmt::format("{}. {}", i + 1, i18n::text(ctx, views::direction_message_id(entries[i].direction))));
                    ImGui::TableSetColumnIndex(1);
                    show_direction_icon_control(ctx, i, entries[i].icon, draft_);
                    ImGui::TableSetColumnIndex(2);
                    if (small_button(ctx, "common-up", i > 0)) move = {i, -1};
                    ImGui::TableSetColumnIndex(3);
                    if (small_button(ctx, "common-down", i + 1 < entries.size())) move = {i, 1};
                    ImGui::PopID();
                }
                ImGui::EndTable();
            }
            ImGui::EndGroup();
            ImGui::PopID();
            ImGui::PopID();
        }
        ImGui::PopStyleVar();
        if (move) draft_.move_direction(move->first, move->second);
    }
    ImGui::Dummy(ImVec2(0.0f, group_gap ? group_space(19.2f) : 8.0f));

    ImGui::BeginDisabled(!can_reset);
    ImGui::Checkbox(i18n::text(ctx, "message-reset-manual-order").c_str(), &draft_.reset_manual_order);
    ImGui::EndDisabled();
    if (!group_gap) ImGui::Dummy(ImVec2(0.0f, 8.0f));

    const bool apply = small_button(ctx, "common-apply", draft_.apply_enabled(can_reset));
    ImGui::SameLine();
    const bool reset = small_button(ctx, "common-reset-default", true);
    if (apply) dispatch_message_sorting_update(can_reset);
    if (reset) draft_.reset_defaults();
}

// Sends the draft as a command; the draft learns of the resulting model change through a later
// resync.
void MessageDisplayEditor::dispatch_message_sorting_update(bool allow_reset) {
    const bool reset = allow_reset && draft_.reset_manual_order;
    if (!draft_.settings_changed() && !reset) return;
    const ProjectMessageSorting proposed = draft_.proposed();
    // Starts as a failure because the result needs a value before the guard's block assigns the
    // real one.
    lib_utils::Result<lib_model::commands::model::ModelCmd> command = lib_utils::fail("no model");
    {
        auto read = model_.read();
        // Takes the locale from the model at this moment, so applying the draft does not alter it.
        // The block ends the read guard before the command is sent, so that executing it does not
        // meet a guard held here.
        command = lib_model::commands::model::ModelCmd::update_message_sorting(
            *read, proposed.message_sort_spec, proposed.direction_presentation_spec, read->project_locale,
            draft_.font_order, reset);
    }
    // On failure the draft and its tick stay, so the user can adjust them and apply again.
    if (!command) {
        OVX_WARN("Unable to apply project message display: {}", command.error().message);
        return;
    }
    messenger_.notify_dispatcher(Msg{Msg::ExecuteModelCommand{std::move(*command)}});
    // The reset is a one-time request; left ticked, it would go out again with the next Apply.
    draft_.reset_manual_order = false;
}

// Returns whether the dialog should stay open. Closing does not clear the draft, so unapplied
// edits are still there when the same editor is shown again.
bool show_message_display_dialog(Context& ctx, MessageDisplayEditor& editor) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float width = std::clamp(viewport->WorkSize.x - 60.0f, 240.0f, 760.0f);
    const float body = std::max(viewport->WorkSize.y - 160.0f, 80.0f);
    bool close = false;
    const auto outcome = lib_gui::Modal(ctx, "message_display_modal").with_width(width).show([&] {
        lib_gui::header(ctx, i18n::text(ctx, "project-message-display-title"));
        // The editor keeps the dialog's item spacing inside the body.
        const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
        lib_gui::scroll_body(ctx, {true, true}, body, [&] {
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, spacing);
            editor.show_modal_ui(ctx);
            ImGui::PopStyleVar();
        });
        lib_gui::footer(ctx);
        close = lib_gui::close_row(ctx);
    });
    return !outcome.should_close && !close;
}

}  // namespace lib_gui::editors::project_editor
