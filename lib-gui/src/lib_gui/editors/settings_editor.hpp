#pragma once
// The Settings window: the project's one settings record (plan display, plan colours,
// the user's preferences, the location-plan export options), edited live.
//
// Every change goes at once into the project's shared record (only the fields the user
// changed, settings_fields.hpp) and raises the project's settings-modified flag, so the
// plans repaint with it and the project counts as changed. The editor keeps a
// baseline: "Save changes" moves it to the current record, "Restore original" puts
// back the baseline's values of the fields changed since, "Restore defaults" writes the
// built-in defaults of every field the window edits (the dictionary's collapsed groups
// stay) and makes them the baseline. Applied changes stay after the window closes,
// saved or not. The project window makes the editor when the window opens and drops it
// when it closes.
//
// The window's id, and the id of the numeric-input scope of its fields, is
// "settings_manager_window" paired with the shared record's identity. Main thread only;
// the shared record is locked only while it is copied or written.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib_gui/editors/settings_fields.hpp"
#include "lib_gui/toolkit/id.hpp"
#include "lib_gui/toolkit/response.hpp"
#include "lib_gui/toolkit/widgets/scalar_slider.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/shared.hpp"

namespace lib_gui {
class Context;
}

namespace lib_gui::editors {

using SettingsHandle = lib_utils::Shared<Settings>;
using SettingsModifiedFlag = std::shared_ptr<std::atomic<bool>>;

class SettingsEditor {
public:
    // Copies the shared record into the baseline and the working copy.
    SettingsEditor(SettingsHandle shared_settings, SettingsModifiedFlag settings_modified);

    // The window while `open`; closing it cancels the window's pending numeric edits.
    void show_window(Context& ctx, bool& open);
    // The body inside the window's numeric-input scope.
    void ui(Context& ctx);

    // With `commit`, the shared record becomes the baseline ("Save changes"); the
    // changes themselves reach the shared record as they are made.
    void save_changes(bool commit);
    void restore_original(Context& ctx);
    void restore_defaults(Context& ctx);

    Id window_id() const { return window_id_; }
    const Settings& baseline() const { return state_.baseline; }
    const Settings& settings() const { return settings_; }
    bool has_applied_changes() const { return state_.has_applied_changes; }

private:
    void scoped_ui(Context& ctx);
    Response project_settings_rows(Context& ctx);
    Response style_settings_rows(Context& ctx);
    Response user_settings_rows(Context& ctx);
    bool report_export_settings_block(Context& ctx);
    // Writes what changed since `before` and raises the flags.
    void apply(Context& ctx, const Settings& before);

    SettingsBaseline state_;  // the baseline, what was applied since, has_applied_changes
    Settings settings_;
    widgets::SliderHandle slider_handle_{widgets::SliderHandle::Rect{0.2f}};
    SettingsHandle shared_settings_;
    SettingsModifiedFlag settings_modified_;
    Id window_id_;
};

// The delimiter field's rules: it shows the stored byte as one character (a byte that
// is no character on its own as U+FFFD), takes one printable ASCII character other than
// the double quote, stores a typed character's byte at once and, when the field is left,
// the trimmed text's first byte or "," for a blank text.
std::string delimiter_text(std::uint8_t delimiter);
bool accepts_delimiter_character(char32_t c);
std::optional<std::uint8_t> delimiter_after_edit(std::string_view text);
std::uint8_t delimiter_after_leaving(std::string_view text);

}  // namespace lib_gui::editors
