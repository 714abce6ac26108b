#pragma once
// The fields of the settings record that the Settings window edits, as a set, so the
// window writes into the project's live record only what the user changed there:
// changes made meanwhile elsewhere (the plan's view controls, the report dialog, the
// dictionary's collapsed groups) are kept.
//
// The set covers every field of the plan display (`project`, with `fit_to_screen`,
// which only "Restore defaults" touches), the plan colours (`style`), the user's
// preferences (`user`) and the location-plan options (`report_export`); never the
// dictionary's collapsed groups or the dock's layout values.

#include <bitset>
#include <cstddef>

#include "lib_settings/settings.hpp"

namespace lib_gui::editors {

using lib_settings::settings::Settings;

inline constexpr std::size_t kSettingsFieldCount = 38;
using SettingsFields = std::bitset<kSettingsFieldCount>;

// The fields whose values differ between `a` and `b`.
SettingsFields changed_fields(const Settings& a, const Settings& b);
// Copies the `fields` of `from` into `to`; every other field of `to` stays.
void copy_fields(const Settings& from, Settings& to, const SettingsFields& fields);
// Every field of the set.
SettingsFields all_fields();

// The Settings window's baseline: the record as it was when the window opened, or at
// its last save or restore of defaults, and the fields the window wrote since.
struct SettingsBaseline {
    Settings baseline{};
    SettingsFields applied{};
    bool has_applied_changes = false;
};

// Writes into `live` the fields in which `after` (the window's working copy after this
// frame's edits) differs from `before` (the copy it started the frame with); false,
// changing nothing, when no field differs.
bool apply_changes(SettingsBaseline& state, const Settings& before, const Settings& after, Settings& live);
// "Save changes": the live record becomes the baseline.
void save(SettingsBaseline& state, const Settings& live);
// "Restore original": the baseline's values of the fields written since.
void restore_original(SettingsBaseline& state, Settings& live);
// "Restore defaults": the default of every field of the set, which becomes the
// baseline; the dictionary's collapsed groups stay.
void restore_defaults(SettingsBaseline& state, Settings& live);

}  // namespace lib_gui::editors
