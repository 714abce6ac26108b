#pragma once
// `Settings`: every setting the planner works with, as one plain value: the plan
// display settings, the plan colours, the user's preferences, the location-plan export
// choices and the dictionary editor's collapsed groups, plus two layout values of the
// dock that are never stored.
//
// Two kinds live: each open project holds one behind its shared settings handle
// (stored in the project file under the payload's "settings"), and the application
// holds its own as a plain value, restored from and written back to the application
// storage under the key "settings" (`read_from_storage`, `write_to_storage`). Neither
// ever feeds the other; a new project starts from the default record.
//
// Stored form (JSON object in the project file, notation record `Settings(...)` in the
// application storage): "project", "style", "user", "report_export",
// "destination_dictionary_ui" in this order. Reading requires the first three; a
// missing "report_export" or "destination_dictionary_ui" takes its default. The JSON
// array form takes three to five values. A copy (`Settings` is copied by value) is
// independent of its source.
//
//     auto text = lib_utils::json::to_text(settings);          // the project file's form
//     auto read = lib_utils::json::read<Settings>(value);      // from a parsed payload

#include <string_view>

#include "lib_settings/destination_dictionary.hpp"
#include "lib_settings/project.hpp"
#include "lib_settings/report_export.hpp"
#include "lib_settings/stored_fwd.hpp"
#include "lib_settings/style.hpp"
#include "lib_settings/user.hpp"

namespace lib_settings::app_storage {
class AppStorage;
}

namespace lib_settings::settings {

using destination_dictionary::DestinationDictionaryUiSettings;
using project::ProjectSettings;
using report_export::ReportExportSettings;
using style::StyleSettings;
using user::UserSettings;

// The application storage's key of the application's own record.
inline constexpr std::string_view kStorageKey = "settings";

struct Settings {
    ProjectSettings project;
    StyleSettings style;
    UserSettings user;
    ReportExportSettings report_export;
    DestinationDictionaryUiSettings destination_dictionary_ui;
    // Never stored: every record, default or read, has these.
    float dock_tab_bar_height = 24.0f;  // height of every tab bar of the dock, in UI points
    float dock_gap_width = 2.0f;        // gap (and its idle line) between neighbouring panes

    bool operator==(const Settings&) const = default;
};

lib_utils::json::ReadStatus from_json(const lib_utils::json::Value& v, Settings& out);
void to_json(lib_utils::json::Writer& w, const Settings& settings);
// The record `Settings(...)`, its name optional when read (as are its members').
lib_utils::notation::ReadStatus from_notation(const lib_utils::notation::Value& v, Settings& out);
void to_notation(lib_utils::notation::Writer& w, const Settings& settings);

// The application's own record at start: the one stored under "settings" when it
// reads as a whole, otherwise the default record (nothing stored, or a text that does
// not read: the storage logs why at debug level; the user is told nothing).
Settings read_from_storage(const app_storage::AppStorage& storage);
// Stores the application's record under "settings"; false (and logged at error
// level, the key keeping its previous text) when it cannot be written.
bool write_to_storage(app_storage::AppStorage& storage, const Settings& settings);

}  // namespace lib_settings::settings
