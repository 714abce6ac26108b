// The properties dialog's field rows: message, level, weight, distances, active flag and
// ambiguity override, with their Mixed and Changed markers and the message preview.
#include "lib_gui/editors/dest_dict_editor/props_editor_field_rows.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib_gui/editors/dest_dict_editor/destination_table.hpp"
#include "lib_gui/editors/dest_dict_editor/editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/text/universal_text_widgets.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/multi_state_button.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/numeric_option_input.hpp"
#include "lib_gui/toolkit/widgets/text_field.hpp"
#include "lib_gui/views/fallback_fonts.hpp"
#include "lib_gui/views/level_text.hpp"
#include "lib_gui/views/measurement_input.hpp"
#include "lib_i18n/numeric.hpp"
#include "lib_model/model/model.hpp"
#include "lib_utils/text.hpp"

namespace lib_gui::editors::dest_dict_editor {
namespace {

// Every row's widget id carries this salt, so only the field key and the part mixed in after it
// keep two rows apart.
constexpr std::string_view kPropsSalt = "destination_props_editor";
// The level and active drop-downs take this width; the message row's mode menu takes 0.3 of it,
// which is 30.
constexpr float kPropsComboWidth = 100.0f;
// The message field fills the room left in its row up to this width: with 400 left it is 260, with
// 200 it is 200, and with 80 it is held at 120.
constexpr float kPropsMessageFieldWidth = 260.0f;
// A message field narrower than 260 where the dialog leaves less room, never narrower
// than this.
constexpr float kPropsMessageFieldMinWidth = 120.0f;
constexpr float kPropsWeightFieldWidth = 52.0f;

// Draws the range between two pointers, so the text needs no terminating zero and percent signs in
// it are not read as formats. The colour must be popped again, or whatever is drawn next would
// stay weak.
void props_weak_label(Context& ctx, std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().weak_text_color().to_imgui());
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

void props_label(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

// A drop-down list whose entries are (label, chosen) pairs; true when one was chosen.
struct PropsComboEntry {
    std::string label;
    bool weak_note = false;  // a note line, not selectable, followed by a separator
};
// Returns an index into `entries`, note lines counted, so a caller can look it up in a list of its
// own built in the same order. It is set only in the frame of the click and empty otherwise. No
// entry is drawn as selected; the current choice shows in `shown`, the text of the closed box.
std::optional<std::size_t> props_combo(Id id, float width, const std::string& shown,
                                       const std::vector<PropsComboEntry>& entries) {
    std::optional<std::size_t> chosen;
    // Each combo drawn here has the same "##props_combo" label, so the pushed id is what tells
    // them apart.
    ImGui::PushID(static_cast<int>(id.value));
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##props_combo", shown.c_str())) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Two entries could have equal labels, such as two levels with the same text; the
            // pushed index keeps their ids distinct.
            ImGui::PushID(static_cast<int>(i));
            if (entries[i].weak_note) {
                ImGui::TextDisabled("%s", entries[i].label.c_str());
                ImGui::Separator();
            } else if (ImGui::Selectable(entries[i].label.c_str(), false)) {
                chosen = i;
            }
            ImGui::PopID();
        }
        // ImGui wants EndCombo only after BeginCombo returned true, so it belongs inside the
        // branch.
        ImGui::EndCombo();
    }
    ImGui::PopID();
    return chosen;
}

// The marker is settled before SameLine, so a row without one leaves the layout cursor alone. A
// click on Mixed sets just the touched flag: the value stays, and the next frame shows Changed,
// because the draft is now touched and still has no common value.
template <class T>
void props_marker_for(Context& ctx, DraftValue<T>& draft, bool markers) {
    if (!markers) return;
    const PropsFieldMarker marker = props_field_marker(draft);
    if (marker == PropsFieldMarker::None) return;
    ImGui::SameLine();
    if (show_props_editor_selection_status(ctx, marker)) draft.touched = true;
}

// Renders the trimmed text to a texture and shows it with a caption. `alignment` holds the left
// and right screen edges of the text field: with it, the caption stays at the left and the texture
// starts at the field's left edge; without it, caption and texture are stacked.
void show_props_message_preview(Context& ctx, const DestinationDictionaryEditor& editor, std::string_view key,
                                std::string_view text, std::span<const fonts::UniversalFallbackFont> font_order,
                                std::optional<std::pair<float, float>> alignment) {
    const std::string_view trimmed = lib_utils::text::trim_white_space(text);
    if (trimmed.empty()) return;
    // Edges of 140 and 400 give a width of 260. The floor of 1 keeps the width positive when no
    // room is left.
    const float width = std::max(alignment ? alignment->second - alignment->first : ImGui::GetContentRegionAvail().x,
                                 1.0f);
    const auto& visuals = ctx.visuals();
    const GuiColor colour = visuals.override_text_color ? *visuals.override_text_color : visuals.text_color();
    const text::UniversalText label{text::universal_font_id(ctx, fonts::TextStyle::Body), trimmed, font_order, colour};
    text::BidiTextRenderer& renderer =
        text::shared_bidi_text_renderer(ctx, props_editor_widget_id(editor, key, "bidi_preview"));
    std::optional<text::BidiTextTexture> texture;
    // There are two layers to pass: the call may fail, and a call that succeeds may still hold no
    // texture. Either way the function returns before the caption, so a caption never stands
    // alone.
    if (auto rendered = text::render_universal_bidi_text_if_needed(ctx, renderer, label, width); rendered && *rendered) {
        texture = std::move(**rendered);
    }
    if (!texture) return;
    const std::string preview = i18n::text(ctx, "dictionary-preview");
    if (alignment) {
        const float start = ImGui::GetCursorScreenPos().x;
        // The room for the caption before the field, less one item spacing. With start 20, field
        // edge 100 and spacing 8 it is 72, and the texture goes to 20 + 72 + 8 = 100. A caption
        // that ends at 110 pushes the texture to 110 instead of being covered by it.
        const float cell = std::max(alignment->first - start - ImGui::GetStyle().ItemSpacing.x, 0.0f);
        ImGui::BeginGroup();
        props_weak_label(ctx, preview);
        ImGui::EndGroup();
        // With zero spacing the cursor stands exactly at the caption's end, which is the position
        // compared next.
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::SetCursorScreenPos(ImVec2(std::max(start + cell + ImGui::GetStyle().ItemSpacing.x,
                                                  ImGui::GetCursorScreenPos().x),
                                         ImGui::GetCursorScreenPos().y));
        (void)text::show_bidi_text_left_aligned(ctx, *texture, width);
        return;
    }
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    props_weak_label(ctx, preview);
    const float w = std::min(texture->size.x, width);
    const float h = std::max(texture->size.y, 1.0f);
    // The position must be read before Dummy moves the cursor on. Dummy reserves the space in the
    // layout, and the texture is then painted into that rectangle, whose width is capped: a
    // texture 300 wide with 260 available gets 260.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(w, h));
    text::paint_bidi_text_at(ctx, lib_geometry::Rect::from_min_size({at.x, at.y}, {w, h}), *texture);
}

widgets::NumericOptionSpec props_distance_spec(double speed, float switched_on) {
    widgets::NumericOptionSpec field_options;
    field_options.suffix = " m";
    field_options.speed = speed;
    field_options.decimals = 1;
    // A negative default would lie below the field's own minimum, so -5 becomes 0.
    field_options.default_value = std::max(switched_on, 0.0f);
    field_options.min = 0.0f;
    field_options.max = 1'000'000.0f;
    return field_options;
}

// Shared by the signing and expand distance rows. The read guard is confined to the inner block:
// it covers the unit lookup and the widget, and has ended before the marker is drawn.
void show_props_distance_row(Context& ctx, const DestinationDictionaryEditor& editor, std::string_view key,
                             DraftValue<std::optional<float>>& draft, bool markers,
                             const widgets::NumericOptionSpec& field_options, lib_i18n::MessageId hint) {
    // The group makes the field and its marker one item for ImGui, so the caller can lay out the
    // row as a unit.
    ImGui::BeginGroup();
    {
        auto guard = editor.model.read();
        const Response response = widgets::NumericOptionInput{props_editor_widget_id(editor, key), draft.value, field_options,
                                                              views::shown_unit(guard->presentation.walking_distance_unit)}
                                      .ui(ctx);
        if (response.hovered) (void)widgets::hover_text(ctx, i18n::text(ctx, hint));
        if (response.changed) draft.touched = true;
    }
    props_marker_for(ctx, draft, markers);
    ImGui::EndGroup();
}

}  // namespace

// The first match wins, so the order is a ranking: mixed, then number, then optional. An optional
// number slot with differing texts says mixed; once touched it asks for a number, and the note on
// clearing appears only in text mode.
lib_i18n::MessageId props_message_field_hint(const MessageFieldDraft& draft, bool markers, bool optional) {
    if (markers && !draft.text.common && !draft.text.touched) return "dictionary-mixed-values";
    if (draft.mode.value == MessageAtomMode::Integer) return "dictionary-enter-number";
    if (optional) return "dictionary-empty-clears";
    return "message-sort-message";
}

// While the modes differ and nobody has picked one, mode.value is not shared by all items, so its
// name would mislead.
lib_i18n::MessageId props_message_mode_label(const MessageFieldDraft& draft, bool markers) {
    if (markers && !draft.mode.common && !draft.mode.touched) return "common-mixed";
    return draft.mode.value == MessageAtomMode::Integer ? lib_i18n::MessageId("message-mode-number-short") : lib_i18n::MessageId("message-mode-text-short");
}

// The parse gives an optional inside an optional: the outer one is empty for text that is no
// number, the inner one for a blank. Just the outer one is tested, which is why a blank passes.
bool props_message_number_invalid(const MessageFieldDraft& draft) {
    if (draft.mode.value != MessageAtomMode::Integer) return false;
    return !lib_model::dest_dict::model::MessageAtom::parse_integer_draft(draft.text.value).has_value();
}

// A mode that is mixed but untouched does not count, as the mode menu already shows it. Texts
// without a common value count whether touched or not, since either Mixed or Changed is due then.
bool props_message_shows_markers(const MessageFieldDraft& draft, bool markers) {
    return markers && (draft.mode.changed() || !draft.text.common || draft.text.changed());
}

// An empty part is left out rather than mixed in, so a row with one widget uses its key alone,
// while a message row derives "mode", "text" and "bidi_preview" from the same key.
Id props_editor_widget_id(const DestinationDictionaryEditor& editor, std::string_view key, std::string_view part) {
    Id id = editor.widget_id(kPropsSalt).with(key);
    if (!part.empty()) id = id.with(part);
    return id;
}

// None draws nothing and Changed draws a plain label that cannot be clicked, so both return false.
bool show_props_editor_selection_status(Context& ctx, PropsFieldMarker marker) {
    if (marker == PropsFieldMarker::Changed) {
        show_props_editor_changed_status(ctx);
        return false;
    }
    if (marker != PropsFieldMarker::Mixed) return false;
    const std::string text = i18n::text(ctx, "common-mixed");
    const bool clicked = ImGui::SmallButton(text.c_str());
    (void)widgets::hover_text(ctx, i18n::text(ctx, "dictionary-mixed-hint"));
    return clicked;
}

void show_props_editor_changed_status(Context& ctx) { props_weak_label(ctx, i18n::text(ctx, "dictionary-changed")); }

void show_props_editor_message_row(Context& ctx, const DestinationDictionaryEditor& editor, std::string_view key,
                                   MessageFieldDraft& draft, bool markers, bool optional, bool aligned) {
    // The fonts are gathered into a local list so that the read guard can end before any drawing;
    // the preview at the end of the row uses the list.
    std::vector<fonts::UniversalFallbackFont> font_order;
    {
        auto guard = editor.model.read();
        font_order = views::toolkit_fonts(guard->universal_font_order);
    }
    ImGui::BeginGroup();
    // The mode menu and the text field.
    const std::string mode_text = i18n::text(ctx, props_message_mode_label(draft, markers));
    const std::vector<PropsComboEntry> modes{{i18n::text(ctx, "message-mode-text-short")},
                                             {i18n::text(ctx, "message-mode-number-short")}};
    if (const auto chosen = props_combo(props_editor_widget_id(editor, key, "mode"),
                                        std::max(0.3f * kPropsComboWidth, 30.0f), mode_text, modes)) {
        // Entry 0 is text and entry 1 is number, so this test depends on the order of `modes`. The
        // row sets no touched flag for the mode itself; it leaves the whole change to switch_mode.
        draft.switch_mode(*chosen == 0 ? MessageAtomMode::Text : MessageAtomMode::Integer);
    }
    ImGui::SameLine();
    // The field fits the room the dialog leaves it, so that the dialog never scrolls
    // sideways.
    const float field_width =
        std::clamp(ImGui::GetContentRegionAvail().x, kPropsMessageFieldMinWidth, kPropsMessageFieldWidth);
    // The font is pushed for the text field alone and popped before the markers, which keep the
    // surrounding font.
    ImGui::PushFont(ctx.font(text::universal_font_id(ctx, fonts::TextStyle::Body)));
    // "##props_message" is the same in each message row; the id derived from the row's key
    // separates the fields.
    ImGui::PushID(static_cast<int>(props_editor_widget_id(editor, key, "text").value));
    const Response text_response = widgets::TextField{.id_label = "##props_message",
                                                      .text = draft.text.value,
                                                      .width = field_width,
                                                      .hint = i18n::text(ctx, props_message_field_hint(draft, markers, optional))}
                                       .ui(ctx);
    ImGui::PopID();
    ImGui::PopFont();
    if (text_response.changed) draft.text.touched = true;
    // Taken from the rectangle the field really got, not from field_width. The preview lines up
    // with it, so the field has to be drawn first.
    const std::pair<float, float> field_edges{text_response.rect.min.x, text_response.rect.max.x};
    // Markers: Changed for the mode, then the text's own marker.
    if (props_message_shows_markers(draft, markers)) {
        bool first = true;
        if (draft.mode.changed()) {
            show_props_editor_changed_status(ctx);
            first = false;
        }
        const PropsFieldMarker marker = props_field_marker(draft.text);
        if (marker != PropsFieldMarker::None) {
            // Needed only when the mode's label comes first; otherwise the text's marker would
            // move up beside the text field.
            if (!first) ImGui::SameLine();
            if (show_props_editor_selection_status(ctx, marker)) draft.text.touched = true;
        }
    }
    // Checked after the field, so the error matches what was typed in this frame. It only reports:
    // the draft keeps the text as it is.
    if (props_message_number_invalid(draft)) {
        ImGui::PushStyleColor(ImGuiCol_Text, ctx.visuals().error_fg_color.to_imgui());
        props_label(i18n::text(ctx, "dictionary-invalid-integer"));
        ImGui::PopStyleColor();
    }
    show_props_message_preview(ctx, editor, key, draft.text.value, font_order,
                               aligned ? std::optional(field_edges) : std::nullopt);
    if (optional) props_weak_label(ctx, i18n::text(ctx, "dictionary-clear-optional"));
    ImGui::EndGroup();
}

// `values` runs parallel to `entries`: a push to one needs its partner in the other, because the
// chosen index is looked up in `values`. For levels A and B the list is unassigned, A, B, and
// index 1 gives A; with the note for a missing level in front, index 2 does.
void show_props_editor_level_row(Context& ctx, const DestinationDictionaryEditor& editor,
                                 DraftValue<DestinationLevelDraftValue>& draft, bool markers) {
    std::string shown;
    std::vector<PropsComboEntry> entries;
    std::vector<std::optional<LevelKey>> values;
    {
        // Labels and keys are copied into the local lists, so the drop-down can be drawn after the
        // guard has ended.
        auto guard = editor.model.read();
        shown = destination_level_label(*guard, draft.value, i18n::context(ctx));
        // A missing level can be kept but not chosen: its note is not selectable, and its empty
        // value merely fills the slot. Both lists are rebuilt in each frame, so the note
        // disappears once another entry is picked.
        if (draft.value.is<DestinationLevelDraftValue::Missing>()) {
            entries.push_back({i18n::text(ctx, "level-missing-current"), true});
            values.emplace_back();
        }
        entries.push_back({i18n::text(ctx, "level-unassigned")});
        values.emplace_back();
        for (const auto* entry : guard->levels.ordered_iter()) {
            entries.push_back({views::level_text(i18n::context(ctx), entry->second)});
            values.emplace_back(entry->first);
        }
    }
    // The label of draft.value would pass for a level shared by all items, so it is replaced until
    // the user picks one.
    if (markers && !draft.common && !draft.touched) shown = i18n::text(ctx, "common-mixed");
    ImGui::BeginGroup();
    if (const auto chosen = props_combo(props_editor_widget_id(editor, "level"), kPropsComboWidth, shown, entries)) {
        // An empty slot in `values` stands for unassigned.
        draft.value = values[*chosen] ? DestinationLevelDraftValue{DestinationLevelDraftValue::Level{*values[*chosen]}}
                                      : DestinationLevelDraftValue{DestinationLevelDraftValue::Unassigned{}};
        draft.touched = true;
    }
    props_marker_for(ctx, draft, markers);
    ImGui::EndGroup();
}

void show_props_editor_weight_row(Context& ctx, const DestinationDictionaryEditor& editor,
                                  DraftValue<std::uint32_t>& draft, bool markers) {
    ImGui::BeginGroup();
    float value = static_cast<float>(draft.value);
    ImGui::SetNextItemWidth(kPropsWeightFieldWidth);
    const Response response = weight_field(ctx, props_editor_widget_id(editor, "weight"), value, std::nullopt);
    // The draft is written back only on a change, because a float cannot hold every 32-bit
    // integer: 16777217 would come back as 16777216 just from being shown.
    if (response.changed) {
        draft.value = weight_from_field(value);
        draft.touched = true;
    }
    props_marker_for(ctx, draft, markers);
    ImGui::EndGroup();
}

void show_props_editor_signing_distance_row(Context& ctx, const DestinationDictionaryEditor& editor,
                                            DraftValue<std::optional<float>>& draft, bool markers,
                                            float default_signing_distance_m, float distance_step_m) {
    show_props_distance_row(ctx, editor, "signing_distance_m", draft, markers,
                            props_distance_spec(std::max(distance_step_m, 0.1f), default_signing_distance_m),
                            "destination-signing-distance-hint");
}

void show_props_editor_expand_distance_row(Context& ctx, const DestinationDictionaryEditor& editor,
                                           DraftValue<std::optional<float>>& draft, bool markers,
                                           float default_disclosure_distance_m) {
    show_props_distance_row(ctx, editor, "expand_distance", draft, markers,
                            props_distance_spec(1.0, default_disclosure_distance_m), "group-expand-threshold-hint");
}

void show_props_editor_active_row(Context& ctx, const DestinationDictionaryEditor& editor, DraftValue<bool>& draft,
                                  bool markers) {
    ImGui::BeginGroup();
    // A plain checkbox on a bool has two states and cannot show differing values, so with markers
    // on a drop-down takes its place.
    if (!markers) {
        ImGui::PushID(static_cast<int>(props_editor_widget_id(editor, "active").value));
        if (ImGui::Checkbox(i18n::text(ctx, "dictionary-is-active").c_str(), &draft.value)) draft.touched = true;
        ImGui::PopID();
    } else {
        const std::string shown = !draft.common && !draft.touched
                                      ? i18n::text(ctx, "common-mixed")
                                      : i18n::text(ctx, draft.value ? lib_i18n::MessageId("destination-column-active") : lib_i18n::MessageId("dictionary-inactive"));
        const std::vector<PropsComboEntry> entries{{i18n::text(ctx, "destination-column-active")},
                                                   {i18n::text(ctx, "dictionary-inactive")}};
        if (const auto chosen = props_combo(props_editor_widget_id(editor, "active"), kPropsComboWidth, shown, entries)) {
            // Entry 0 is active. Picking the state already in draft.value still touches the field,
            // which is how a mixed selection is set to that state.
            draft.value = *chosen == 0;
            draft.touched = true;
        }
        // Only Changed is drawn here: the drop-down's own text already says mixed, and choosing an
        // entry does what the Mixed button does in other rows.
        if (draft.changed()) {
            ImGui::SameLine();
            show_props_editor_changed_status(ctx);
        }
    }
    ImGui::EndGroup();
}

void show_props_editor_ambiguity_row(Context& ctx, const DestinationDictionaryEditor& editor,
                                     DraftValue<std::optional<AmbiguityOverride>>& draft, bool markers) {
    ImGui::BeginGroup();
    const Response response =
        widgets::AmbiguityOverrideOptionInput<AmbiguityOverride>{props_editor_widget_id(editor, "ambiguity_override"),
                                                                 draft.value}
            .ui(ctx);
    if (response.hovered) (void)widgets::hover_text(ctx, i18n::text(ctx, "group-ambiguity-override-hint"));
    // The widget edits the value and the row adds the flag; without it the field would not count
    // as changed and the edit would not be written.
    if (response.changed) draft.touched = true;
    props_marker_for(ctx, draft, markers);
    ImGui::EndGroup();
}

}  // namespace lib_gui::editors::dest_dict_editor
