#pragma once
// The start-up failure path: when the window system can't start, a native dialog titled
// "Orvanta Planner" explains it with the technical details, in the user's language.
//
// It works before any application object exists: the interface preferences are read
// straight from the application storage file ("ui_preferences"; a missing, unreadable
// or undecodable entry negotiates them from the system as on a first start), and the
// texts come from the built-in catalogues with English behind each message.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib_i18n/context.hpp"
#include "lib_i18n/preferences.hpp"
#include "lib_settings/app_storage.hpp"

namespace lib_ovx::startup {

inline constexpr std::string_view kAppName = "Orvanta Planner";
inline constexpr std::string_view kAppId = "co.qeldr.ovx";

// A read-only view of the storage for the failure path: the file form answers the key
// "profile" with the whole file's text, the map form answers a key with its stored
// text; writing or removing a key is a programming fault ("Read-only startup profile").
class ReadOnlyStorage {
public:
    static ReadOnlyStorage file(std::string text);
    static ReadOnlyStorage map(lib_settings::app_storage::AppStorage::Entries entries);

    std::optional<std::string> text(std::string_view key) const;
    [[noreturn]] void set_text(std::string_view key, std::string_view text);
    [[noreturn]] void remove(std::string_view key);
    void flush() const {}

private:
    std::optional<std::string> file_text_;
    lib_settings::app_storage::AppStorage::Entries entries_;
};

// The stored interface preferences of the storage file at `path`, if it can be read.
std::optional<lib_i18n::preferences::UiPreferences> native_profile_preferences(const std::filesystem::path& path);
// The interface texts of the user's language (English behind each message).
lib_i18n::UiContext platform_context();

// The dialog's text: "startup-failure", a blank line, "technical-details" (no colon)
// and the details.
std::string failure_message(const lib_i18n::UiContext& context, std::string_view details);

// Logs the failure message at error level and shows it in the native error dialog;
// returns once the dialog is dismissed.
void show_native_failure(std::string_view details);

}  // namespace lib_ovx::startup
