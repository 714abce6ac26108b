// The membership section of the properties dialog: the list of memberships with their
// pending state, Remove and Undo per row, and the add row with the destination selector.
#include "lib_gui/editors/dest_dict_editor/membership_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"
#include "lib_gui/toolkit/widgets/group_frame.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_gui/views/destination_selector.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_gui/views/key_id.hpp"
#include "lib_model/model/model.hpp"

namespace lib_gui::editors::dest_dict_editor {
namespace {

// The dialog's single-item layout repeats this 160 and the gap of 8 as literals when it sizes the
// column around this section, so a change here has to be made there too.
constexpr float kMembershipMinListHeight = 160.0f;
// Counted twice, once for each side, together with the stroke width, wherever a height or width
// inside the frame is worked out.
constexpr float kMembershipFrameMargin = 6.0f;
constexpr float kMembershipGap = 8.0f;
constexpr float kMembershipAddButtonWidth = 48.0f;

void membership_small_label(Context& ctx, std::string_view text, bool weak) {
    ImGui::PushFont(ctx.font(fonts::TextStyle::Small));
    if (weak) ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().weak_text_color().to_imgui());
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (weak) ImGui::PopStyleColor();
    ImGui::PopFont();
}

// Measures in the same small font that membership_small_label and the row's button draw with;
// another font here would put the right side of a row in the wrong place.
float membership_small_text_width(Context& ctx, std::string_view text) {
    ImGui::PushFont(ctx.font(fonts::TextStyle::Small));
    const float w = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    ImGui::PopFont();
    return w;
}

// One row; true when its button was clicked.
bool show_membership_list_row(Context& ctx, const DestinationDictionaryEditor& editor, const MembershipListRow& row,
                              std::span<const fonts::UniversalFallbackFont> font_order) {
    // The height a row is padded to at the end. membership_scroll_height counts rows with the same
    // larger-of-two rule, so the two must agree for whole rows to fit.
    const float row_height = std::max(ctx.style().spacing.interact_size.y, ImGui::GetTextLineHeight());
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The right side first, to know how much the label may take.
    const std::string button =
        i18n::text(ctx, row.state == MembershipRowState::Unchanged ? lib_i18n::MessageId("dictionary-remove") : lib_i18n::MessageId("history-undo"));
    std::string badge;
    if (row.state == MembershipRowState::Added) badge = i18n::text(ctx, "dictionary-added");
    if (row.state == MembershipRowState::Removed) badge = i18n::text(ctx, "dictionary-removed");
    // An ImGui small button drops the vertical frame padding but keeps the horizontal one, hence
    // the text width plus padding on both sides.
    const float button_width = membership_small_text_width(ctx, button) + 2.0f * ImGui::GetStyle().FramePadding.x;
    const float badge_width = badge.empty() ? 0.0f : membership_small_text_width(ctx, badge) + spacing;
    // The last spacing is the gap between label and right side. With a button of 50, a badge of 40
    // and a spacing of 8, badge_width is 48 and right_width 106.
    const float right_width = button_width + badge_width + spacing;

    const GuiColor colour =
        row.state == MembershipRowState::Removed ? ctx.visuals().weak_text_color() : ctx.visuals().text_color();
    const float suffix_width =
        row.level_suffix ? membership_small_text_width(ctx, *row.level_suffix) + spacing : 0.0f;
    // Takes what the right side and the level suffix leave over, and stays at 1 or more in a very
    // narrow column so that the text renderer gets a positive width.
    const float label_width = std::max(width - right_width - suffix_width, 1.0f);
    // The rows are made anew each frame: the membership they show names them.
    const Id row_id = views::key_id(row.membership.dest_id, views::key_id(row.membership.group_id));
    // The buttons of different rows carry the same text, from which ImGui derives their identity;
    // the pushed id tells them apart.
    ImGui::PushID(static_cast<int>(row_id.value));
    // Grouping the row makes it one item once the group ends, so that its full height can be read
    // back for the padding below.
    ImGui::BeginGroup();
    const text::UniversalText label{text::universal_font_id(ctx, fonts::TextStyle::Body), row.label, font_order,
                                    colour, text::WrapMode::Truncate};
    // The label is cut to label_width, not wrapped, so a long name keeps the row one line high.
    // All rows pass the same renderer id.
    const Response shown = text::show_universal_text_with_shared_renderer(
        ctx, editor.widget_id("destination_props_editor").with("membership_row_bidi_renderer"), label, label_width,
        Sense::hover());
    // The strike-through covers the drawn label's rectangle, without suffix or badge. Its height
    // is rounded to a whole coordinate so that a line of thickness 1 does not fall between two.
    if (row.state == MembershipRowState::Removed) {
        const float mid = std::round((shown.rect.min.y + shown.rect.max.y) / 2.0f);
        ImGui::GetWindowDrawList()->AddLine(ImVec2(shown.rect.min.x, mid), ImVec2(shown.rect.max.x, mid),
                                            colour.to_imgui(), 1.0f);
    }
    if (row.level_suffix) {
        ImGui::SameLine();
        membership_small_label(ctx, *row.level_suffix, true);
    }
    // The right side, laid out from the right edge.
    ImGui::SameLine();
    // Adds back the gap contained in right_width: in a row 300 wide with right_width 106 and a
    // spacing of 8, the right side starts at 202, and 40 + 8 + 50 ends it at 300. If label and
    // suffix already reach further, the right side starts behind them instead of covering them.
    ImGui::SetCursorScreenPos(ImVec2(std::max(ImGui::GetCursorScreenPos().x, start.x + width - right_width + spacing),
                                     start.y));
    if (!badge.empty()) {
        if (row.state == MembershipRowState::Added) {
            ImGui::PushFont(ctx.font(fonts::TextStyle::Small));
            ImGui::TextUnformatted(badge.c_str());
            ImGui::PopFont();
        } else {
            membership_small_label(ctx, badge, true);
        }
        ImGui::SameLine();
    }
    ImGui::PushFont(ctx.font(fonts::TextStyle::Small));
    const bool clicked = ImGui::SmallButton(button.c_str());
    ImGui::PopFont();
    ImGui::EndGroup();
    ImGui::PopID();
    // Reads the size of the group just closed, so no other item may be placed between EndGroup and
    // this line.
    const float used = ImGui::GetItemRectSize().y;
    // ImGui has already moved the cursor down by the item spacing, so that part is taken off: for
    // a row height of 24, a used height of 17 and a spacing of 3, the filler is 4 high.
    if (used < row_height) ImGui::Dummy(ImVec2(0.0f, row_height - used - ImGui::GetStyle().ItemSpacing.y));
    return clicked;
}

}  // namespace

// Collects the ids to list first and derives rows, exclusions and can_add from that one set, so
// the three agree within a frame. It reads the model without locking; the caller holds the read
// lock.
std::optional<MembershipSectionView> membership_section_view(const lib_model::model::Model& model,
                                                             const DestinationPropsEditorState& state) {
    const auto& dictionary = model.destination_dictionary;
    MembershipSectionView view;
    if (const auto* one = state.input.get_if<DestinationPropsEditorInput::Destination>()) {
        std::unordered_set<DestinationGroupId> shown;
        for (const auto& id : dictionary.group_ids_for_destination(one->id)) shown.insert(id);
        if (state.membership) {
            // Draft entries are merged in because an added membership is not in the dictionary
            // yet, and a removed one must keep its row for Undo whatever the dictionary holds by
            // now. The set absorbs ids that come from both sources.
            for (const auto* set : {&state.membership->added, &state.membership->removed}) {
                for (const auto& m : *set) {
                    if (m.dest_id == one->id) shown.insert(m.group_id);
                }
            }
        }
        view.rows = group_rows_for_destination(dictionary, shown, one->id, state.membership);
        sort_group_rows(view.rows);
        // Removed memberships are excluded from the selector as well, since they are still listed;
        // they come back through Undo on their row.
        for (const auto& id : shown) view.excluded.insert(DestinationNodeRef::group(id));
        // With three groups in the dictionary and two of them shown this is true; once the third
        // is shown, or when there are no groups, it is false.
        view.can_add = std::ranges::any_of(dictionary.groups, [&](const auto& g) { return !shown.contains(g.first); });
        return view;
    }
    if (const auto* one = state.input.get_if<DestinationPropsEditorInput::Group>()) {
        view.for_group = true;
        // The mirror image of the branch above: the group is fixed and destinations are collected,
        // so each draft entry is matched on its group and contributes its destination.
        std::unordered_set<DestinationId> shown;
        for (const auto& id : dictionary.destination_ids_for_group(one->id)) shown.insert(id);
        if (state.membership) {
            for (const auto* set : {&state.membership->added, &state.membership->removed}) {
                for (const auto& m : *set) {
                    if (m.group_id == one->id) shown.insert(m.dest_id);
                }
            }
        }
        view.rows = destination_rows_for_group(dictionary, shown, one->id, state.membership);
        sort_destination_rows(view.rows);
        for (const auto& id : shown) view.excluded.insert(DestinationNodeRef::destination(id));
        view.can_add =
            std::ranges::any_of(dictionary.destinations, [&](const auto& d) { return !shown.contains(d.first); });
        return view;
    }
    return std::nullopt;
}

void click_membership_row(DestinationPropsEditorState& state, const MembershipListRow& row) {
    if (!state.membership) return;
    if (row.state == MembershipRowState::Removed) {
        state.membership->add(row.membership);
    } else {
        // Serves two states at once, as the draft itself tells a pending addition from an existing
        // membership; the row's state is not needed to choose between them.
        state.membership->remove(row.membership);
    }
}

// Which half of the pair comes from the dialog's input and which from the node depends on the
// input kind, but the group id goes first in both branches. A node of the wrong kind is ignored
// without a message.
void add_membership_node(DestinationPropsEditorState& state, const DestinationNodeRef& node) {
    if (!state.membership) return;
    if (const auto* one = state.input.get_if<DestinationPropsEditorInput::Destination>()) {
        if (const auto* g = node.get_if<DestinationNodeRef::Group>()) state.membership->add({g->id, one->id});
    } else if (const auto* one = state.input.get_if<DestinationPropsEditorInput::Group>()) {
        if (const auto* d = node.get_if<DestinationNodeRef::Destination>()) state.membership->add({one->id, d->id});
    }
}

// With a height of 300, an add row of 24, small text of 14 and nothing to add, the result is 300 -
// 8 - 24 - 18 = 250. With a height of 100 and something to add, the section counts as 160, 128
// would remain, and the minimum lifts it back to 160. The section can therefore end up taller than
// the granted height.
float membership_list_height(float height, float interaction_height, float small_text_height, bool can_add) {
    const float section = std::max(height, kMembershipMinListHeight);
    // The 4 is the gap drawn above the hint line at the end of the section; the two must stay
    // equal.
    const float hint = can_add ? 0.0f : small_text_height + 4.0f;
    return std::max(kMembershipMinListHeight, section - kMembershipGap - interaction_height - hint);
}

// Takes off the frame on both sides, then the heading and the gap below it, and rounds the rest
// down to whole rows. A list height of 250 with a stroke of 1, body text of 17 and rows of 24
// leaves 236, then 211; seven rows fit, giving 7 * 24 + 6 * 3 = 186.
float membership_scroll_height(float list_height, float stroke_width, float body_text_height,
                               float interaction_height) {
    float h = std::max(list_height - 2.0f * (stroke_width + kMembershipFrameMargin), 0.0f);
    h = std::max(h - body_text_height - kMembershipGap, 0.0f);
    const float m = std::max(interaction_height, body_text_height);
    const float g = 3.0f;  // the section's item spacing (0), at least 2, plus 1
    // Where not more than one row's height is left, the height stays as it is, since there is
    // nothing to round down to.
    if (h > m) {
        // n rows have n - 1 gaps between them; adding one gap to the height makes each row cost m
        // + g, so the division gives the row count: 214 / 27 rounds down to 7.
        const float n = std::max(1.0f, std::floor((h + g) / (m + g)));
        h = std::min(h, n * m + (n - 1.0f) * g);
    }
    return h;
}

void show_destination_props_editor_membership_section(Context& ctx, DestinationDictionaryEditor& editor,
                                                      DestinationPropsEditorState& state, float height) {
    std::optional<MembershipSectionView> view;
    std::vector<fonts::UniversalFallbackFont> font_order;
    {
        // The lock covers just the copying of the font order and the view. It is released before
        // drawing starts, where the selector is handed the same model.
        auto guard = editor.model.read();
        font_order = views::toolkit_fonts(guard->universal_font_order);
        view = membership_section_view(*guard, state);
    }
    if (!view) return;
    const float interaction = ctx.style().spacing.interact_size.y;
    // ImGui reports the line height of the current font, so the small font has to be active while
    // it is read.
    ImGui::PushFont(ctx.font(fonts::TextStyle::Small));
    const float small_text = ImGui::GetTextLineHeight();
    ImGui::PopFont();
    const float body_text = ImGui::GetTextLineHeight();
    const float stroke = ctx.visuals().widgets.noninteractive.bg_stroke.width;
    const float list_height = membership_list_height(height, interaction, small_text, view->can_add);
    const float scroll_height = membership_scroll_height(list_height, stroke, body_text, interaction);
    const float inner = 2.0f * (stroke + kMembershipFrameMargin);

    // Vertical spacing is set to zero so that the gaps in the section are the explicit ones which
    // the height functions have counted.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    ImGui::BeginGroup();
    const float full_width = ImGui::GetContentRegionAvail().x;
    // A click is only noted while the list is drawn and applied to the draft afterwards, so all
    // rows of a frame are drawn from the same draft.
    std::optional<std::size_t> clicked_row;
    widgets::group_frame(ctx, kMembershipFrameMargin, [&] {
        const float top = ImGui::GetCursorScreenPos().y;
        // An item without height that makes the frame span the full column even when heading and
        // rows are narrower.
        ImGui::Dummy(ImVec2(std::max(full_width - inner, 0.0f), 0.0f));
        widgets::strong_text(ctx, i18n::text(ctx, view->for_group ? lib_i18n::MessageId("dictionary-member-destinations")
                                                                  : lib_i18n::MessageId("dictionary-member-groups")));
        ImGui::Dummy(ImVec2(0.0f, kMembershipGap));
        // Row spacing inside the list; this 3 is the same gap that membership_scroll_height counts
        // between rows.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 3.0f));
        // Both sizes are kept at 1 or more because ImGui reads a child size of zero as "fill the
        // remaining space", which would undo the computed height.
        if (ImGui::BeginChild(static_cast<ImGuiID>(editor.widget_id("destination_props_editor").with("membership").value),
                              ImVec2(std::max(full_width - inner, 1.0f), std::max(scroll_height, 1.0f)), false)) {
            if (view->rows.empty()) {
                membership_small_label(ctx,
                                       i18n::text(ctx, view->for_group ? lib_i18n::MessageId("dictionary-no-member-destinations")
                                                                       : lib_i18n::MessageId("dictionary-no-member-groups")),
                                       true);
            }
            for (std::size_t i = 0; i < view->rows.size(); ++i) {
                if (i > 0) ImGui::Separator();
                if (show_membership_list_row(ctx, editor, view->rows[i], font_order)) clicked_row = i;
            }
        }
        // ImGui requires EndChild whatever BeginChild returned, so it stands outside the if.
        ImGui::EndChild();
        ImGui::PopStyleVar();
        const float used = ImGui::GetCursorScreenPos().y - top;
        // Rounding down to whole rows leaves a remainder; the filler takes it up so that the frame
        // reaches list_height and the add row below keeps its place.
        const float wanted = std::max(list_height - inner, 0.0f);
        if (used < wanted) ImGui::Dummy(ImVec2(0.0f, wanted - used));
    });
    // The view still holds the rows from before the click, so the index is valid. The new row
    // state, exclusions and can_add show at the next draw.
    if (clicked_row) click_membership_row(state, view->rows[*clicked_row]);

    ImGui::Dummy(ImVec2(0.0f, kMembershipGap));
    // The add row.
    const Id selector_id =
        editor.widget_id("destination_props_editor").with(view->for_group ? "add_destination" : "add_group");
    views::DestinationSelectorFilter filter;
    filter.kind = view->for_group ? views::DestinationSelectorKindFilter::DestinationsOnly
                                  : views::DestinationSelectorKindFilter::GroupsOnly;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float selector_width = std::max(160.0f, ImGui::GetContentRegionAvail().x - kMembershipAddButtonWidth - spacing);
    // Disables selector and button together when nothing is left to add; the inner disabled block
    // below then concerns the button alone.
    ImGui::BeginDisabled(!view->can_add);
    ImGui::BeginGroup();
    ImGui::PushItemWidth(selector_width);
    // Confines the selector to one control's height and switches scrolling off, so that its
    // content cannot move inside the strip.
    ImGui::BeginChild(static_cast<ImGuiID>(selector_id.with("area").value), ImVec2(selector_width, interaction), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    (void)views::destination_selector(
        ctx, selector_id, editor.model, state.membership_pick, filter, &view->excluded,
        i18n::text(ctx, view->for_group ? lib_i18n::MessageId("dictionary-select-destination") : lib_i18n::MessageId("dictionary-select-group")));
    ImGui::EndChild();
    ImGui::PopItemWidth();
    ImGui::SameLine();
    // A pick counts only while it is of the kind this dialog lists. The same value both disables
    // the button and guards the click below.
    const bool pick_fits =
        state.membership_pick &&
        (view->for_group ? state.membership_pick->is<DestinationNodeRef::Destination>()
                         : state.membership_pick->is<DestinationNodeRef::Group>());
    ImGui::BeginDisabled(!pick_fits);
    const std::string add = i18n::text(ctx, "dictionary-add");
    const float add_width = std::max(kMembershipAddButtonWidth,
                                     ImGui::CalcTextSize(add.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x);
    const bool add_clicked = ImGui::Button(add.c_str(), ImVec2(add_width, interaction));
    ImGui::EndDisabled();
    ImGui::EndGroup();
    ImGui::EndDisabled();
    if (add_clicked && pick_fits) {
        // Copied out before reset() empties the optional it lives in. Pick and selector state are
        // both cleared, so the next addition starts from an empty selector.
        const DestinationNodeRef node = *state.membership_pick;
        state.membership_pick.reset();
        views::reset_destination_selector_state(ctx, selector_id);
        add_membership_node(state, node);
    }
    if (!view->can_add) {
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        membership_small_label(ctx, i18n::text(ctx, view->for_group ? lib_i18n::MessageId("dictionary-all-related") : lib_i18n::MessageId("dictionary-all-groups")),
                               true);
    }
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

}  // namespace lib_gui::editors::dest_dict_editor
