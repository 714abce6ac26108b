/*
 * Keeps the user's language and formatting choices apart from the text context on screen, and
 * draws the dialog that edits them. The combo boxes only write to `preferences`; `show` compares
 * these with a copy taken before drawing and, on a difference, rebuilds the contexts.
 * `refresh_context` puts new formatting on the active language at once and parks the requested
 * language in `pending`, from where `activate_pending` moves it to `active` once the installation
 * succeeds. While it waits, `localisation_fonts` asks for the fonts of both languages.
 */
#include "lib_gui/toolkit/i18n/localisation.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/fonts/font_load_queue.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_gui/toolkit/i18n/locale_labels.hpp"
#include "lib_gui/toolkit/modal.hpp"
#include "lib_gui/toolkit/text/script_queries.hpp"
#include "lib_gui/toolkit/widgets/locale_combo.hpp"
#include "lib_gui/toolkit/widgets/numeric_input.hpp"
#include "lib_i18n/locales.hpp"
#include "lib_settings/app_storage.hpp"

namespace lib_gui::i18n {
namespace {

using lib_i18n::UiContext;
using lib_i18n::preferences::UiPreferences;
using widgets::NumericInput;

void button_row_right(Context& ctx, const std::string& label, const std::function<void()>& on_click) {
    ctx.note_text(label);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = ImGui::CalcTextSize(label.c_str()).x + 2.0f * style.FramePadding.x;
    const float available = ImGui::GetContentRegionAvail().x;
    // With 300 points free and a button 80 wide, the cursor moves 220 to the right. A button wider
    // than the free room stays at the left edge, since a negative shift would push it out of the
    // row.
    if (available > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + available - width);
    if (ImGui::Button(label.c_str())) on_click();
}

// The text goes through "%s" so that a percent sign in a translation is not read as a format.
void label(Context& ctx, lib_i18n::MessageId id) { ImGui::TextWrapped("%s", text(ctx, id).c_str()); }

}  // namespace

Localisation Localisation::create() {
    lib_i18n::Catalogues catalogues = lib_i18n::Catalogues::bundled();
    // The preferences and the English context are both made from the catalogues before these are
    // moved into the result.
    UiPreferences preferences = UiPreferences::initialise(std::nullopt, {}, {}, catalogues);
    UiContext active = catalogues.ui(lib_i18n::kEnglish);
    return Localisation{std::move(preferences), {},           std::move(catalogues),
                        std::move(active),      std::nullopt, false};
}

void Localisation::restore(Context& ctx, const lib_settings::app_storage::AppStorage* storage,
                           const lib_i18n::system_locale::Environment& environment) {
    std::optional<UiPreferences> stored;
    if (storage) stored = storage->get<UiPreferences>(lib_i18n::preferences::kStorageKey);
    std::vector<std::string> languages;
    std::vector<std::string> regions;
    // The system is asked only when nothing usable was stored; otherwise both lists stay empty and
    // the stored choice alone counts.
    if (!stored) {
        languages = lib_i18n::system_locale::preferred_languages(environment);
        if (auto region = lib_i18n::system_locale::region_locale(environment)) regions.push_back(*region);
    }
    preferences = UiPreferences::initialise(stored, languages, regions, catalogues);
    refresh_context(ctx);
}

// Works from `preferences` without changing them, so a choice that can't be met stays recorded and
// `status` can report it. The steps run in order: settle the locale, reformat the active language,
// queue the requested one, install.
void Localisation::refresh_context(Context& ctx) {
    std::string resolved_locale = preferences.formatting_locale;
    auto requested = catalogues.ui_with_locale(preferences.language, preferences.formatting_locale);
    // An empty result may come from the locale or from the language. The second try with the
    // default locale tells them apart: if it is empty too, no context can be made for the
    // language, and only the formatting of the active one changes.
    if (!requested) {
        resolved_locale = std::string(lib_i18n::locales::kDefaultLocale);
        requested = catalogues.ui_with_locale(preferences.language, resolved_locale);
    }
    if (auto reformatted = catalogues.ui_with_locale(active.language(), resolved_locale)) {
        active = std::move(*reformatted);
    }
    // This also runs when only the formatting changed, so `pending` may hold the language already
    // shown; `activate_pending` then clears it.
    if (requested) {
        // The atlas prepares the glyphs of the waiting language before it is shown.
        ctx.fonts().note_characters(requested->required_characters());
        pending = std::move(*requested);
    }
    // Installs a copy: `active` must stay filled, because the next refresh reads its language.
    install(ctx, active);
}

void Localisation::activate_pending(Context& ctx) {
    if (!pending) return;
    // The installation gets a copy, so a refusal leaves `pending` whole for the next try, and
    // after a success the original can still be moved into `active`.
    if (try_install_readable(ctx, *pending)) {
        active = std::move(*pending);
        pending.reset();
    }
}

std::vector<fonts::UniversalFallbackFont> Localisation::localisation_fonts() const {
    std::vector<fonts::UniversalFallbackFont> wanted;
    // A language without a font of its own adds nothing, so the list can be empty.
    if (auto font = text::language_font(active.language())) wanted.push_back(*font);
    if (pending) {
        if (auto font = text::language_font(pending->language())) wanted.push_back(*font);
    }
    return fonts::ordered_unique(wanted);
}

PreferencesStatus Localisation::status(bool font_failures) const {
    PreferencesStatus s;
    // A language that merely waits for its fonts is not unavailable, so this text and the fonts
    // text exclude each other. With "de" chosen, "en-GB" active and nothing pending, the language
    // counts as unavailable.
    s.language_unavailable = !pending && preferences.language != active.language();
    s.fonts_pending = pending.has_value();
    s.offer_font_retry = s.fonts_pending && font_failures;
    s.formatting_unavailable = !lib_i18n::locales::is_formatting_locale(preferences.formatting_locale);
    return s;
}

std::string Localisation::language_label(Context& ctx, const std::string& tag) const {
    if (tag == lib_i18n::kEnglish) return text(ctx, "language-en-gb");
    return tag;
}

namespace {

// The two rows of label and control: interface language and formatting locale.
void locale_rows(Context& ctx, Localisation& l, bool numeric_pending) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 8.0f));  // 10 × 16 between cells
    if (ImGui::BeginTable("personal_locales", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(text(ctx, "preferences-ui-language").c_str());
        ImGui::TableNextColumn();
        const std::string shown = l.language_label(ctx, l.preferences.language);
        // Measuring starts with the shown label because the chosen language may be missing from
        // the catalogues and so from the loop below. The width then fits every entry, and the
        // frame height added to it leaves room for the arrow button.
        float widest = ImGui::CalcTextSize(shown.c_str()).x;
        for (const std::string& tag : l.catalogues.languages()) {
            widest = std::max(widest, ImGui::CalcTextSize(l.language_label(ctx, tag).c_str()).x);
        }
        ImGui::SetNextItemWidth(std::ceil(widest + 2.0f * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight()));
        if (ImGui::BeginCombo("##ui_language", shown.c_str())) {
            for (const std::string& tag : l.catalogues.languages()) {
                const std::string entry = l.language_label(ctx, tag);
                ImGui::PushID(tag.c_str());
                // A choice only changes the preference here; `show` notices the difference after
                // the dialog is drawn and rebuilds the contexts.
                if (ImGui::Selectable(entry.c_str(), tag == l.preferences.language))
                    l.preferences.language = tag;
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }

        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(text(ctx, "preferences-formatting-locale").c_str());
        ImGui::TableNextColumn();
        // The formatting locale is locked while a number is half typed; the language stays
        // selectable.
        ImGui::BeginDisabled(numeric_pending);
        const auto& options = formatting_locale_options();
        widgets::locale_combo(ctx, "ui_formatting_locale", l.preferences.formatting_locale,
                              l.formatting_search, options);
        ImGui::EndDisabled();
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

void body(Context& ctx, Localisation& l, bool numeric_pending) {
    label(ctx, "preferences-personal-description");
    lib_gui::section_gap();
    if (numeric_pending) {
        label(ctx, "preferences-finish-numeric-edit");
        const std::string cancel = text(ctx, "preferences-cancel-numeric-edits");
        // `numeric_pending` was read before the dialog was drawn, so the formatting combo box is
        // still locked in this frame and opens up in the next.
        if (ImGui::Button(cancel.c_str())) NumericInput::cancel_pending_edits(ctx);
    }
    locale_rows(ctx, l, numeric_pending);

    // The queue's lock is taken only for the moment of the failure test.
    const bool failures = l.pending && fonts::queue(ctx).has_failures();
    const PreferencesStatus s = l.status(failures);
    if (s.language_unavailable) label(ctx, "preferences-language-unavailable");
    if (s.fonts_pending) {
        label(ctx, "preferences-fonts-pending");
        if (s.offer_font_retry) {
            const std::string retry = text(ctx, "fonts-retry");
            if (ImGui::Button(retry.c_str())) fonts::retry_failed(ctx);
        }
    }
    if (s.formatting_unavailable) label(ctx, "preferences-formatting-unavailable");
}

}  // namespace

void Localisation::show(Context& ctx) {
    if (!open) return;
    // Must be copied before the dialog is drawn, since the combo boxes write straight into
    // `preferences`.
    const UiPreferences before = preferences;
    const bool numeric_pending = NumericInput::has_pending_edits(ctx);

    lib_gui::Modal dialog(ctx, "application_preferences");
    const lib_gui::Outcome outcome = dialog.with_width(lib_gui::width(540.0f)).show([&] {
        lib_gui::header(ctx, text(ctx, "preferences-title"));
        lib_gui::scroll_body(ctx, {true, true}, [&] { body(ctx, *this, numeric_pending); });
        lib_gui::footer(ctx);
        button_row_right(ctx, text(ctx, "common-close"), [&] {
            open = false;
            dialog.request_close();
        });
    });
    // The modal can also ask to close without the button; `open` has to follow, or the dialog
    // would be shown again in the next frame.
    if (outcome.should_close) open = false;

    if (preferences != before) {
        refresh_context(ctx);
        // Tried at once, so a language whose characters the fonts can already draw is installed in
        // the frame of the choice.
        activate_pending(ctx);
    }
}

}  // namespace lib_gui::i18n
