/*
 * Stores the complete settings record by combining the stored forms of its members, and connects
 * it to the application storage. Each member is read by its own overload with its own checks, so
 * one bad member fails the whole record. Reading from storage never reports that failure to its
 * caller, while writing returns it as false.
 */
#include "lib_settings/settings.hpp"

#include "lib_settings/app_storage.hpp"
#include "lib_utils/json.hpp"
#include "lib_utils/notation.hpp"

namespace lib_settings::settings {
namespace json = lib_utils::json;
namespace notation = lib_utils::notation;
namespace stored = lib_utils::stored;

namespace {
// The dock values are not listed: they are never stored and keep their defaults.
constexpr stored::Record kSettings{"Settings", [](auto& f, auto& s) {
    f("project", s.project);
    f("style", s.style);
    f("user", s.user);
    // The default covers only an absent key. A report_export that is present but lacks one of its
    // ten fields still fails.
    f("report_export", s.report_export, stored::kDefault);
    f("destination_dictionary_ui", s.destination_dictionary_ui, stored::kDefault);
}};
}  // namespace

json::ReadStatus from_json(const json::Value& v, Settings& out) { return json::read_record(v, kSettings, out); }
void to_json(json::Writer& w, const Settings& settings) { json::write_record(w, kSettings, settings); }
notation::ReadStatus from_notation(const notation::Value& v, Settings& out) {
    return notation::read_record(v, kSettings, out);
}
void to_notation(notation::Writer& w, const Settings& settings) { notation::write_record(w, kSettings, settings); }

Settings read_from_storage(const app_storage::AppStorage& storage) {
    if (auto stored_settings = storage.get<Settings>(kStorageKey)) return std::move(*stored_settings);
    return Settings{};
}

bool write_to_storage(app_storage::AppStorage& storage, const Settings& settings) {
    return storage.set(kStorageKey, settings);
}

}  // namespace lib_settings::settings
