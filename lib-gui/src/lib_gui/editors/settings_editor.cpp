/*
 * Draws the settings window and carries its edits into the shared settings record. Each frame
 * copies that record into a working copy, lets the rows edit the copy, and hands the copies from
 * before and after to apply, which updates the record and raises the modified flag. Edits thus
 * take effect at once, while Save and the two restore buttons act on the shared record through
 * state_, which holds the baseline and whether changes were applied. The free functions on the CSV
 * delimiter decide which characters are taken while typing and on leaving the field.
 */
#include "lib_gui/editors/settings_editor.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "lib_gui/editors/floating_window.hpp"
#include "lib_gui/reports/report_settings_editor_ui.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/layout.hpp"
#include "lib_gui/toolkit/widgets/color_button.hpp"
#include "lib_gui/toolkit/widgets/hover_text.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_gui/toolkit/widgets/strong_text.hpp"
#include "lib_gui/toolkit/widgets/text_field.hpp"
#include "lib_gui/toolkit/widgets/toggle_button.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_gui::editors {
namespace {

using lib_settings::project::PathPointKindFlags;
using lib_settings::project::SignFaceTypeFlags;
using widgets::ScalarSlider;

constexpr float kWindowSize = 600.0f;
constexpr std::size_t kSuffixLimit = 20;

constexpr float kSliderWidth = 150.0f;

// The label of a row; the control column follows, its sliders 150 points wide.
void label_cell(Context& ctx, lib_i18n::MessageId label) {
    form_row(ctx, label);
    // ImGui gives this width to the next item alone, so a row that draws something before its
    // slider has to set it again.
    ImGui::SetNextItemWidth(kSliderWidth);
}

void heading_row(Context& ctx, lib_i18n::MessageId label) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    add_space(8.0f);
    widgets::strong_text(ctx, i18n::text(ctx, label));
    add_space(6.0f);
    ImGui::TableNextColumn();
}

// The toggles of a flag set and the select-all button; marks the response changed.
template <class Flags>
struct FlagToggle {
    Flags flag;
    lib_i18n::MessageId label;
};

template <class Flags>
Response flag_toggles(Context& ctx, const char* id, Flags& flags, const std::array<FlagToggle<Flags>, 3>& entries) {
    Response response;
    bool changed = false;
    // The select-all button has the same text in both flag rows, and ImGui derives a button's id
    // from its text, so each row needs its own id scope.
    ImGui::PushID(id);
    for (const FlagToggle<Flags>& entry : entries) {
        if (widgets::toggle_button(ctx, i18n::text(ctx, entry.label), flags.contains(entry.flag))) {
            flags.toggle(entry.flag);
            changed = true;
        }
        response |= item_response(ctx);
        ImGui::SameLine();
    }
    add_space(0.0f);
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + 10.0f);
    // Read after the toggles, so the button already counts a click made on one of them in this
    // frame. With two of three flags on it sets all three; with all on it clears them.
    const bool all = flags.is_all();
    if (ImGui::Button(i18n::text(ctx, all ? lib_i18n::MessageId("settings-deselect-all")
                                          : lib_i18n::MessageId("settings-select-all")).c_str())) {
        flags = all ? Flags::empty() : Flags::all();
        changed = true;
    }
    response |= item_response(ctx);
    ImGui::PopID();
    if (changed) response.mark_changed();
    return response;
}

Response suffix_row(Context& ctx, lib_i18n::MessageId label, lib_i18n::MessageId hint, const char* id,
                    std::string& suffix) {
    label_cell(ctx, label);
    Response response =
        widgets::TextField{.id_label = std::string("##") + id, .text = suffix, .max_chars = kSuffixLimit}.ui(ctx);
    widgets::hover_text(ctx, i18n::text(ctx, hint));
    // Trimming waits until the field is left, since doing it while typing would swallow a space
    // before the next word. "_boq " becomes "_boq", and a suffix of spaces becomes empty.
    if (response.lost_focus) {
        const std::string trimmed(lib_utils::text::trim_white_space(suffix));
        if (trimmed != suffix) {
            suffix = trimmed;
            response.mark_changed();
        }
    }
    return response;
}

// A slider between two words, without its value.
Response plain_slider_row(Context& ctx, lib_i18n::MessageId label, lib_i18n::MessageId low,
                          lib_i18n::MessageId high, const char* id, float& value, float min, float max) {
    label_cell(ctx, label);
    const std::string low_text = i18n::text(ctx, low);
    const std::string high_text = i18n::text(ctx, high);
    ImGui::TextUnformatted(low_text.c_str());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kSliderWidth);
    ImGui::PushID(id);
    ImGui::SliderFloat("##slider", &value, min, max, "");
    ImGui::PopID();
    // Taken before the second word is drawn, because ImGui's item queries refer to the item drawn
    // last.
    Response response = item_response(ctx);
    ImGui::SameLine();
    ImGui::TextUnformatted(high_text.c_str());
    return response;
}

Response int_slider_row(Context& ctx, lib_i18n::MessageId label, const char* id, int& value, int min, int max) {
    label_cell(ctx, label);
    ImGui::PushID(id);
    ImGui::SliderInt("##slider", &value, min, max, "%d", ImGuiSliderFlags_AlwaysClamp);
    ImGui::PopID();
    return item_response(ctx);
}

int delimiter_callback(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
        return accepts_delimiter_character(static_cast<char32_t>(data->EventChar)) ? 0 : 1;
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways) {
        // Typing replaces the one character.
        data->SelectionStart = 0;
        // With the whole text selected on each such call, typing ";" into a field holding ","
        // leaves ";" and not both.
        data->SelectionEnd = data->BufTextLen;
    }
    return 0;
}

}  // namespace

std::string delimiter_text(std::uint8_t delimiter) {
    // A byte below 0x80 is a complete UTF-8 character; a higher one on its own is not valid UTF-8,
    // so the replacement character is shown while the stored byte stays as it is.
    if (delimiter < 0x80) return std::string(1, static_cast<char>(delimiter));
    std::string text;
    lib_utils::append_utf8(text, lib_utils::kReplacementCharacter);
    return text;
}

// Printable ASCII without the double quote, which CSV uses to enclose fields. A space (0x20)
// passes, a tab (0x09) does not.
bool accepts_delimiter_character(char32_t c) { return c >= 0x20 && c <= 0x7E && c != U'"'; }

std::optional<std::uint8_t> delimiter_after_edit(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto first = static_cast<unsigned char>(text.front());
    // The first byte decides. A character outside ASCII starts with a byte above 0x7E, such as
    // 0xC3 for "é", and gives no delimiter, just like an empty text.
    if (!accepts_delimiter_character(first)) return std::nullopt;
    return first;
}

// Gives a delimiter for any text, with the comma as the fallback. A space is taken while typing,
// but here trimming " " leaves nothing, so it turns into a comma; " ;" gives ";".
std::uint8_t delimiter_after_leaving(std::string_view text) {
    const std::string_view trimmed = lib_utils::text::trim_white_space(text);
    if (auto byte = delimiter_after_edit(trimmed)) return *byte;
    return static_cast<std::uint8_t>(',');
}

SettingsEditor::SettingsEditor(SettingsHandle shared_settings, SettingsModifiedFlag settings_modified)
    : shared_settings_(std::move(shared_settings)), settings_modified_(std::move(settings_modified)) {
    {
        // The baseline and the window id are taken under one read access; the id uses the record's
        // address, which tells windows on different records apart.
        auto live = shared_settings_.read();
        state_.baseline = *live;
        window_id_ = editors::window_id("settings_manager_window", &live.get());
    }
    settings_ = state_.baseline;
}

void SettingsEditor::show_window(Context& ctx, bool& open) {
    editors::FloatingWindowOptions options{
        .id = window_id_,
        .title = i18n::text(ctx, "settings-title"),
        .default_size = {kWindowSize, kWindowSize},
        .max_size = lib_geometry::Vec2{kWindowSize, kWindowSize},
        .resizable = false,
        .collapsible = true,
        .keyboard_scope = views::KeyboardScope{views::KeyboardScope::FloatingWindow{}}};
    editors::show_floating_window(ctx, open, options, [&] { ui(ctx); });
    // Closing the window drops its half-typed numbers, which would otherwise stay pending with no
    // field on screen to finish them.
    if (!open) widgets::NumericInput::cancel_scope(ctx, window_id_);
}

// Puts the numeric fields of the window under its id, so the pending check and the cancel calls
// concern this window's fields and not those elsewhere.
void SettingsEditor::ui(Context& ctx) {
    widgets::NumericInput::scope(ctx, window_id_, [&] { scoped_ui(ctx); });
}

void SettingsEditor::scoped_ui(Context& ctx) {
    // The working copy follows what others changed in the shared record meanwhile.
    Settings before;
    {
        // The read access ends with this block, before drawing, because apply and the restore
        // buttons ask for write access later in the same frame.
        auto live = shared_settings_.read();
        before = *live;
    }
    settings_ = before;

    const ImGuiStyle& style = ImGui::GetStyle();
    const float button_row = ImGui::GetFrameHeight();
    const float footer = 6.0f + 6.0f + 4.0f + button_row + 4.0f * style.ItemSpacing.y;
    // What is left after title bar, padding and footer, so the buttons stay in view while the rows
    // scroll. With a frame height of 20, padding 8 and item spacing 4, the footer is 16 + 20 + 16
    // = 52 and the body 600 - 20 - 16 - 52 = 512.
    const float body_height =
        std::max(100.0f, kWindowSize - ImGui::GetFrameHeight() - 2.0f * style.WindowPadding.y - footer);
    const float body_width = kWindowSize - 2.0f * style.WindowPadding.x;
    bool report_changed = false;
    Response rows;
    ImGui::BeginChild("settings_scroll", ImVec2(body_width, body_height), false);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(10.0f, 5.0f));
    if (ImGui::BeginTable("settings_grid", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        rows = project_settings_rows(ctx);
        rows |= style_settings_rows(ctx);
        rows |= user_settings_rows(ctx);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    add_space(12.0f);
    separator(ctx);
    report_changed = report_export_settings_block(ctx);
    ImGui::EndChild();
    // The comparison catches values that moved without their row reporting it, such as a delimiter
    // replaced on leaving its field. Applying comes before the buttons, so they are enabled by the
    // state after this frame's edits.
    if (rows.changed || report_changed || changed_fields(before, settings_).any()) apply(ctx, before);

    add_space(6.0f);
    separator(ctx, 6.0f, body_width);
    add_space(4.0f);
    const bool pending = widgets::NumericInput::scope_has_pending_edits(ctx, window_id_);
    // Save waits for half-typed numbers, which are not in the record yet. Restoring the original
    // is open to them too, since cancelling them is part of it.
    ImGui::BeginDisabled(!(state_.has_applied_changes && !pending));
    if (ImGui::Button(i18n::text(ctx, "settings-save").c_str())) {
        save_changes(true);
        ctx.request_repaint();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!(state_.has_applied_changes || pending));
    if (ImGui::Button(i18n::text(ctx, "settings-restore-original").c_str())) restore_original(ctx);
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button(i18n::text(ctx, "settings-restore-defaults").c_str())) restore_defaults(ctx);
}

Response SettingsEditor::project_settings_rows(Context& ctx) {
    lib_settings::project::ProjectSettings& p = settings_.project;
    Response response;
    heading_row(ctx, "settings-project");
    label_cell(ctx, "settings-signface-labels");
    response |= flag_toggles<SignFaceTypeFlags>(ctx, "show_sf_labels", p.show_sf_labels,
                                                {{{SignFaceTypeFlags::DIRECTION, "category-direction"},
                                                  {SignFaceTypeFlags::NAVIGATION, "category-navigation"},
                                                  {SignFaceTypeFlags::IDENTIFICATION, "category-identification"}}});
    label_cell(ctx, "settings-pathpoint-labels");
    response |= flag_toggles<PathPointKindFlags>(ctx, "show_pp_labels", p.show_pp_labels,
                                                 {{{PathPointKindFlags::DECISION_POINT, "pathpoint-kind-decision"},
                                                   {PathPointKindFlags::TARGET_POINT, "pathpoint-kind-target"},
                                                   {PathPointKindFlags::PATH_POINT, "pathpoint-kind-supportive"}}});
    const std::string base = i18n::text(ctx, "settings-base-size-factor");
    label_cell(ctx, "settings-base-size");
    // The range spans a factor of ten, so the scale is logarithmic: the middle of the track is
    // near 0.0095 and not 0.0165. Four decimals are needed to tell such small values apart.
    response |= ScalarSlider{.step = std::nullopt, .label = std::nullopt, .handle_shape = slider_handle_, .id_salt = "base_size_factor", .value = p.base_size_factor,
                             .min = 0.003f, .max = 0.03f, .logarithmic = true, .decimals = 4}
                    .ui(ctx);
    label_cell(ctx, "settings-label-size");
    response |= ScalarSlider{.step = 0.05, .label = base, .handle_shape = slider_handle_,
                             .id_salt = "label_size_factor", .value = p.label_size_factor, .min = 0.5f, .max = 2.0f,
                             .decimals = 2}
                    .ui(ctx);
    label_cell(ctx, "settings-point-size");
    response |= ScalarSlider{.step = 0.1, .label = base, .handle_shape = slider_handle_,
                             .id_salt = "point_size_factor", .value = p.point_size_factor, .min = 0.5f, .max = 2.0f,
                             .decimals = 1}
                    .ui(ctx);
    label_cell(ctx, "settings-line-width");
    response |= ScalarSlider{.step = 0.05, .label = base, .handle_shape = slider_handle_,
                             .id_salt = "line_width_factor", .value = p.line_width_factor, .min = 0.1f, .max = 1.0f,
                             .logarithmic = true, .decimals = 2}
                    .ui(ctx);
    return response;
}

Response SettingsEditor::style_settings_rows(Context& ctx) {
    lib_settings::style::StyleSettings& s = settings_.style;
    Response response;
    heading_row(ctx, "settings-style");
    const auto colour_row = [&](lib_i18n::MessageId label, const char* id, lib_geometry::Color32& colour) {
        label_cell(ctx, label);
        const bool changed = widgets::color_button(ctx, std::string("##") + id, colour);
        Response r = item_response(ctx);
        if (changed) r.mark_changed();
        response |= r;
    };
    colour_row("settings-pathpoint-colour", "color_pp", s.color_pp);
    colour_row("settings-direction-colour", "color_dp", s.color_dp);
    colour_row("settings-identification-colour", "color_tp", s.color_tp);
    colour_row("settings-navigation-colour", "color_nav", s.color_nav);
    colour_row("settings-group-colour", "destination_group_color", s.destination_group_color);
    int alpha = s.destination_group_alpha;
    response |= int_slider_row(ctx, "settings-group-alpha", "destination_group_alpha", alpha, 0, 255);
    // Clamped before narrowing, since a value of 256 would wrap to 0 in the byte.
    s.destination_group_alpha = static_cast<std::uint8_t>(std::clamp(alpha, 0, 255));
    const auto fraction_row = [&](lib_i18n::MessageId label, const char* id, float& value) {
        label_cell(ctx, label);
        response |= ScalarSlider{.step = 0.05, .label = std::nullopt, .handle_shape = slider_handle_, .id_salt = id, .value = value,
                                 .min = 0.0f, .max = 1.0f, .decimals = 2}
                        .ui(ctx);
    };
    fraction_row("settings-group-saturation-top", "destination_group_saturation_top",
                 s.destination_group_saturation_top);
    fraction_row("settings-group-saturation-low", "destination_group_saturation_low",
                 s.destination_group_saturation_low);
    const std::string point_size = i18n::text(ctx, "settings-point-size-factor");
    const auto radius_row = [&](lib_i18n::MessageId label, const char* id, float& value) {
        label_cell(ctx, label);
        response |= ScalarSlider{.step = 0.05, .label = point_size, .handle_shape = slider_handle_, .id_salt = id,
                                 .value = value, .min = 0.2f, .max = 3.0f, .decimals = 2}
                        .ui(ctx);
    };
    radius_row("settings-group-radius-top", "destination_group_radius_top", s.destination_group_radius_top);
    radius_row("settings-group-radius-low", "destination_group_radius_low", s.destination_group_radius_low);
    return response;
}

Response SettingsEditor::user_settings_rows(Context& ctx) {
    lib_settings::user::UserSettings& u = settings_.user;
    Response response;
    heading_row(ctx, "settings-user");

    label_cell(ctx, "settings-csv-delimiter");
    std::string delimiter = delimiter_text(u.csv_delimiter);
    ImGui::SetNextItemWidth(20.0f);
    const bool edited = ImGui::InputText("##csv_delimiter", &delimiter,
                                         ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackAlways,
                                         delimiter_callback);
    Response delimiter_response = item_response(ctx);
    if (edited) {
        // An emptied field yields no byte, so the last delimiter stays until a valid character is
        // typed.
        if (auto byte = delimiter_after_edit(delimiter)) u.csv_delimiter = *byte;
    }
    // No item may be drawn between the text field and this query, which asks about the last one.
    if (ImGui::IsItemDeactivated()) u.csv_delimiter = delimiter_after_leaving(delimiter);
    response |= delimiter_response;

    label_cell(ctx, "settings-csv-bom");
    ImGui::Checkbox("##csv_include_utf8_bom", &u.csv_include_utf8_bom);
    response |= item_response(ctx);
    widgets::hover_text(ctx, i18n::text(ctx, "settings-csv-bom-hint"));

    response |= suffix_row(ctx, "settings-dictionary-suffix", "settings-dictionary-suffix-hint",
                           "destination_dictionary_suffix", u.destination_dictionary_suffix);
    response |= suffix_row(ctx, "settings-boq-suffix", "settings-boq-suffix-hint", "boq_suffix", u.boq_suffix);
    response |= suffix_row(ctx, "settings-schedule-suffix", "settings-schedule-suffix-hint", "message_schedule_suffix",
                           u.message_schedule_suffix);
    response |= suffix_row(ctx, "settings-signface-suffix", "settings-signface-suffix-hint",
                           "signface_messages_suffix", u.signface_messages_suffix);
    response |= suffix_row(ctx, "settings-location-suffix", "settings-location-suffix-hint", "location_plan_suffix",
                           u.location_plan_suffix);

    response |= plain_slider_row(ctx, "settings-level-padding", "settings-smaller", "settings-larger",
                                 "screen_padding_multiplier", u.screen_padding_multiplier, 1.0f, 1.2f);
    response |= plain_slider_row(ctx, "settings-zoom-sensitivity", "settings-smoother", "settings-faster",
                                 "zoom_sensitivity", u.zoom_sensitivity, 0.01f, 0.1f);
    // Capped at 2^30 so that the 64-bit delay fits the slider's int.
    int delay = static_cast<int>(std::min<std::uint64_t>(u.debouncer_delay, 1u << 30));
    const Response delay_response = int_slider_row(ctx, "settings-debouncer", "debouncer_delay", delay, 500, 4000);
    // Rounded to tens, so 1234 is stored as 1230 and 1235 as 1240. Without a move of the slider
    // the stored delay stays as it is, even outside 500 to 4000.
    if (delay_response.changed) u.debouncer_delay = static_cast<std::uint64_t>(std::lround(delay / 10.0) * 10);
    response |= delay_response;

    label_cell(ctx, "settings-auto-update");
    ImGui::Checkbox("##auto_update_sign_msgs", &u.auto_update_sign_msgs);
    response |= item_response(ctx);
    return response;
}

// Drawn below the grid and not as one of its rows. It edits the working copy too, so its changes
// reach the record through the same call to apply.
bool SettingsEditor::report_export_settings_block(Context& ctx) {
    const std::string heading = i18n::text(ctx, "settings-reports");
    ImGui::PushFont(ctx.font(fonts::TextStyle::Heading));
    ImGui::TextUnformatted(heading.data(), heading.data() + heading.size());
    ImGui::PopFont();
    return reports::show_settings(ctx, settings_.report_export, false);
}

void SettingsEditor::apply(Context& ctx, const Settings& before) {
    {
        auto live = shared_settings_.write();
        // The copy from the start of the frame goes along so that this frame's edits can be told
        // from what others wrote since. When nothing was applied, neither flag nor repaint
        // follows.
        if (!apply_changes(state_, before, settings_, *live)) return;
    }
    // Raised after the write access has ended, so whoever sees the flag finds the new values in
    // place.
    settings_modified_->store(true);
    ctx.request_repaint();
}

void SettingsEditor::save_changes(bool commit) {
    if (!commit) return;
    // What is saved is the shared record, which holds the applied edits, and not the working copy.
    auto live = shared_settings_.read();
    save(state_, *live);
}

void SettingsEditor::restore_original(Context& ctx) {
    // Half-typed numbers go first; left pending, they could be entered over the restored values.
    widgets::NumericInput::cancel_scope(ctx, window_id_);
    {
        auto live = shared_settings_.write();
        // The qualifier is needed because the member of the same name hides the free function.
        editors::restore_original(state_, *live);
        settings_ = *live;
    }
    settings_modified_->store(true);
    ctx.request_repaint();
}

// Takes the same steps as restore_original but with the default values, and its button works even
// when no change was applied. Neither method calls save, so storing the result is left to the Save
// button.
void SettingsEditor::restore_defaults(Context& ctx) {
    widgets::NumericInput::cancel_scope(ctx, window_id_);
    {
        auto live = shared_settings_.write();
        editors::restore_defaults(state_, *live);
        settings_ = *live;
    }
    settings_modified_->store(true);
    ctx.request_repaint();
}

}  // namespace lib_gui::editors
