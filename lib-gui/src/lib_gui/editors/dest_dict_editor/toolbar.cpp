// The dictionary editor's toolbar.
#include "lib_gui/editors/dest_dict_editor/toolbar.hpp"

#include <imgui.h>

#include <algorithm>

#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/editors/dest_dict_editor/view_data.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/text_field.hpp"

namespace lib_gui::editors::dest_dict_editor {
namespace {

constexpr float kToolbarFindWidth = 220.0f;
// The gap is reached in show_toolbar by adding a dummy item to the style's own item spacing, so
// this is the total and not an extra on top of the spacing.
constexpr float kToolbarClearSpace = 8.0f;

// An override colour set in the visuals wins over the theme's text colour, so the middle states of
// the filter buttons follow the same override.
GuiColor toolbar_normal_text(Context& ctx) {
    const auto& visuals = ctx.visuals();
    return visuals.override_text_color ? *visuals.override_text_color : visuals.text_color();
}

// Starts the next control on this row when it fits, else on a new one.
void toolbar_next(float width) {
    // SameLine has to come first, because only then does the cursor show where the next control
    // would start. NewLine after it undoes the SameLine. With the right edge at 800 and the cursor
    // at 700, a width of 120 ends at 820 and wraps, while 100 ends at 800 and stays.
    ImGui::SameLine();
    // The content region is relative to the window, so the window position is added to compare it
    // with a screen cursor.
    const float right = ImGui::GetWindowContentRegionMax().x + ImGui::GetWindowPos().x;
    if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
}

// Matches the size ImGui gives a button without an explicit size: 60 pixels of text with a padding
// of 4 make 68. Pass the visible label only, since CalcTextSize as called here would also measure
// a "##" suffix.
float toolbar_button_width(const std::string& label) {
    return ImGui::CalcTextSize(label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

void toolbar_separator() {
    toolbar_next(1.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float h = ImGui::GetFrameHeight();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, at.y), ImVec2(at.x, at.y + h),
                                        ImGui::GetColorU32(ImGuiCol_Separator), 1.0f);
    // Drawing through the draw list does not move the layout cursor, so this item reserves the
    // line's place; the next toolbar_next continues from it.
    ImGui::Dummy(ImVec2(1.0f, h));
}

// The id joins the window id, the host label and the key, so the keys must differ within one
// toolbar. `value` refers to the editor state's own field and the widget's result is dropped, so
// nothing here reacts to a click.
template <class T>
void toolbar_filter_button(Context& ctx, const DestinationDictionaryEditor& editor, std::string_view key, T& value,
                           const std::vector<widgets::MultiStateButtonState<T>>& states) {
    // This width only decides whether the button wraps; it does not size the button.
    toolbar_next(ctx.style().spacing.interact_size.y + 2.0f * ImGui::GetStyle().FramePadding.x);
    (void)widgets::MultiStateButton<T>{editor.window_id().with(editor.host_label).with(key), value, states}.ui(ctx);
}

}  // namespace

// The three states share one glyph, so only colour and tooltip tell them apart: warning colour for
// Active, normal text for Inactive, weak text for All. All stands last here but first in the other
// two lists, and the order of the list matters.
std::vector<widgets::MultiStateButtonState<ActivityFilter>> activity_filter_states(Context& ctx) {
    const auto& v = ctx.visuals();
    return {{i18n::text(ctx, "destination-filter-active"), v.warn_fg_color, std::nullopt, "\u2622", ActivityFilter::Active},
            {i18n::text(ctx, "destination-filter-inactive"), toolbar_normal_text(ctx), std::nullopt, "\u2622",
             ActivityFilter::Inactive},
            {i18n::text(ctx, "destination-filter-all-activity"), v.weak_text_color(), std::nullopt, "\u2622",
             ActivityFilter::All}};
}

std::vector<widgets::MultiStateButtonState<AttachedFilter>> attached_filter_states(Context& ctx) {
    const auto& v = ctx.visuals();
    return {{i18n::text(ctx, "destination-filter-all-attachments"), v.weak_text_color(), std::nullopt, "\u270B",
             AttachedFilter::All},
            {i18n::text(ctx, "destination-filter-attached"), v.warn_fg_color, std::nullopt, "\u270B",
             AttachedFilter::Attached},
            {i18n::text(ctx, "destination-filter-detached"), toolbar_normal_text(ctx), std::nullopt, "\u270B",
             AttachedFilter::Detached}};
}

// This filter lights the Clear filters button like the others, but reveals_group_paths leaves it
// out, so it does not switch the group tree to its filtered view.
std::vector<widgets::MultiStateButtonState<BoundedFilter>> bounded_filter_states(Context& ctx) {
    const auto& v = ctx.visuals();
    return {{i18n::text(ctx, "destination-filter-all-bindings"), v.weak_text_color(), std::nullopt, "\u25CE",
             BoundedFilter::All},
            {i18n::text(ctx, "destination-filter-bound"), v.warn_fg_color, std::nullopt, "\u25CE", BoundedFilter::Bound},
            {i18n::text(ctx, "destination-filter-unbound"), toolbar_normal_text(ctx), std::nullopt, "\u25CE",
             BoundedFilter::Unbound}};
}

// Uses the same normalized text as the row filter, so a Find field holding only spaces does not
// count. The fields tested here are the ones clear_filters resets; a new filter has to be added to
// both, or the button stays lit after a click.
bool any_filter_active(const DestinationDictionaryEditorState& state) {
    return !normalized_query(state.search_text).empty() || !state.level_filter.empty() ||
           state.activity_filter != ActivityFilter::All || state.attached_filter != AttachedFilter::All ||
           state.bounded_filter != BoundedFilter::All;
}

// The group tree selection is left alone, so the destinations can still be narrowed to the
// selected groups afterwards.
void clear_filters(DestinationDictionaryEditorState& state) {
    state.search_text.clear();
    state.level_filter.clear();
    state.activity_filter = ActivityFilter::All;
    state.attached_filter = AttachedFilter::All;
    state.bounded_filter = BoundedFilter::All;
}

// Runs once per frame and edits the state in place, so a control further down already sees what
// one further up changed in the same frame.
void show_toolbar(Context& ctx, DestinationDictionaryEditor& editor, const std::vector<std::string>& level_options,
                  bool dictionary_not_empty) {
    auto& state = editor.state;
    const GuiColor warn = ctx.visuals().warn_fg_color;
    // 1. New destination.
    const std::string new_label = i18n::text(ctx, "destination-new");
    if (ImGui::Button(new_label.c_str())) {
        editor.open_destination_props_editor(DestinationPropsEditorInput{DestinationPropsEditorInput::NewDestination{}});
    }
    toolbar_separator();
    // 3-4. Find.
    const std::string find = i18n::text(ctx, "destination-find");
    // Label and field are measured together so that they wrap as a pair; the plain SameLine
    // between them never breaks the row.
    toolbar_next(ImGui::CalcTextSize(find.c_str()).x + kToolbarFindWidth);
    // Lowers the text to the baseline of the framed controls beside it.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(find.c_str());
    ImGui::SameLine();
    (void)widgets::TextField{.id_label = "##destination_find",
                             .text = state.search_text,
                             .width = kToolbarFindWidth,
                             .hint = i18n::text(ctx, "destination-find-hint")}
        .ui(ctx);
    // 5-7. Filters.
    toolbar_filter_button(ctx, editor, "activity_filter", state.activity_filter, activity_filter_states(ctx));
    toolbar_filter_button(ctx, editor, "attached_filter", state.attached_filter, attached_filter_states(ctx));
    toolbar_filter_button(ctx, editor, "bounded_filter", state.bounded_filter, bounded_filter_states(ctx));
    // 8. Levels.
    const std::string levels = i18n::text(ctx, "destination-levels");
    toolbar_next(toolbar_button_width(levels));
    // The popup that edits the levels is drawn after the pop, so both tests of the set agree and
    // the colour stack stays balanced.
    if (!state.level_filter.empty()) ImGui::PushStyleColor(ImGuiCol_Text, warn.to_imgui());
    // ImGui hides the part after "##" but uses it in the id. The width above is therefore measured
    // without it.
    const bool open_levels = ImGui::Button((levels + "##destination_levels").c_str());
    if (!state.level_filter.empty()) ImGui::PopStyleColor();
    if (open_levels) ImGui::OpenPopup("##destination_levels_menu");
    // The name must equal the one given to OpenPopup, at the same level of the id stack. EndPopup
    // may be called only when BeginPopup returned true.
    if (ImGui::BeginPopup("##destination_levels_menu")) {
        if (ImGui::Button(i18n::text(ctx, "destination-clear").c_str())) {
            state.level_filter.clear();
            ImGui::CloseCurrentPopup();
        }
        // Ticking a box leaves the menu open, so several levels can be chosen in one visit. A
        // chosen level that is no longer among the options has no box here and goes only with one
        // of the two clear buttons.
        for (const auto& code : level_options) {
            bool ticked = state.level_filter.contains(code);
            if (ImGui::Checkbox(code.c_str(), &ticked)) {
                if (ticked) {
                    state.level_filter.insert(code);
                } else {
                    state.level_filter.erase(code);
                }
            }
        }
        ImGui::EndPopup();
    }
    // 9-10. Clear filters.
    const std::string clear = i18n::text(ctx, "destination-clear-filters");
    toolbar_next(kToolbarClearSpace + toolbar_button_width(clear));
    // SameLine adds the item spacing after this item, so it is subtracted first: with a spacing of
    // 6 the dummy is 2 wide and the gap comes to 8.
    ImGui::Dummy(ImVec2(kToolbarClearSpace - ImGui::GetStyle().ItemSpacing.x, 0.0f));
    ImGui::SameLine();
    // Read once, so that push and pop agree; the filters are cleared only after the pop.
    const bool active = any_filter_active(state);
    if (active) ImGui::PushStyleColor(ImGuiCol_Text, warn.to_imgui());
    const bool cleared = ImGui::Button(clear.c_str());
    if (active) ImGui::PopStyleColor();
    if (cleared) clear_filters(state);
    toolbar_separator();
    // 12. Export.
    const std::string export_label =
        i18n::text(ctx, dictionary_not_empty ? lib_i18n::MessageId("destination-export-csv") : lib_i18n::MessageId("destination-export-template"));
    toolbar_next(toolbar_button_width(export_label));
    if (ImGui::Button(export_label.c_str())) {
        // The same flag chose the label above, so the action always matches the text on the
        // button.
        if (dictionary_not_empty) {
            editor.export_csv_bundle(ctx);
        } else {
            editor.export_csv_template(ctx);
        }
    }
    // 13. Import.
    const std::string import_label = i18n::text(ctx, "destination-import-csv");
    toolbar_next(toolbar_button_width(import_label));
    // A loader that is set means an import is under way. The value is taken before the click is
    // handled, because starting an import may change it.
    const bool can_import = !state.import_loader;
    ImGui::BeginDisabled(!can_import);
    const bool import_clicked = ImGui::Button(import_label.c_str());
    ImGui::EndDisabled();
    if (can_import) (void)widgets::hover_text(ctx, i18n::text(ctx, "destination-import-hint"));
    // A disabled button reports no click, so the second test is an extra guard against starting an
    // import over a running one.
    if (import_clicked && can_import) editor.start_destination_import(ctx);
}

}  // namespace lib_gui::editors::dest_dict_editor
