/*
 * Gets a failure message in front of the user from nothing but the storage file and the bundled
 * texts. show_native_failure asks platform_context for the language, which has
 * native_profile_preferences read and decode the file in two stages, first into entries and then
 * into the preferences. A stage that fails yields std::nullopt instead of an error, and
 * ui_preferences::initialise then chooses from the system's locales.
 */
#include "lib_ovx/startup.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/core.h>

#include "lib_i18n/catalogues.hpp"
#include "lib_ovx/ui_preferences.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/native_error.hpp"
#include "lib_utils/notation.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_ovx::startup {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::startup";
constexpr std::string_view kProfileKey = "profile";

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !lib_utils::is_valid_utf8(text)) return std::nullopt;
    return text;
}

}  // namespace

// Sets file_text_ alone; its being set, even to an empty string, is what marks the file form in
// text().
ReadOnlyStorage ReadOnlyStorage::file(std::string text) {
    ReadOnlyStorage storage;
    storage.file_text_ = std::move(text);
    return storage;
}

ReadOnlyStorage ReadOnlyStorage::map(lib_settings::app_storage::AppStorage::Entries entries) {
    ReadOnlyStorage storage;
    storage.entries_ = std::move(entries);
    return storage;
}

std::optional<std::string> ReadOnlyStorage::text(std::string_view key) const {
    // In the file form a key other than "profile" gets no answer, and entries_ is not consulted.
    if (file_text_) return key == kProfileKey ? file_text_ : std::nullopt;
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

void ReadOnlyStorage::set_text(std::string_view, std::string_view) { throw std::logic_error("Read-only startup profile"); }

void ReadOnlyStorage::remove(std::string_view) { throw std::logic_error("Read-only startup profile"); }

std::optional<lib_i18n::preferences::UiPreferences> native_profile_preferences(const std::filesystem::path& path) {
    auto text = read_utf8_file(path);
    if (!text) return std::nullopt;
    const ReadOnlyStorage file = ReadOnlyStorage::file(std::move(*text));
    // The dereference needs no check: the file form has an answer for kProfileKey whatever the
    // text holds.
    auto entries = lib_settings::app_storage::AppStorage::parse_file_text(*file.text(kProfileKey));
    if (!entries) return std::nullopt;
    const ReadOnlyStorage map = ReadOnlyStorage::map(std::move(*entries));
    const auto stored = map.text(lib_i18n::preferences::kStorageKey);
    if (!stored) return std::nullopt;
    // An entry's value is itself notation text, so it needs this second decoding after the file's
    // own.
    auto preferences = lib_utils::notation::from_text<lib_i18n::preferences::UiPreferences>(*stored);
    if (!preferences) return std::nullopt;
    return std::move(*preferences);
}

lib_i18n::UiContext platform_context() {
    std::optional<lib_i18n::preferences::UiPreferences> stored;
    // Without a storage directory `stored` stays empty, which initialise handles like a first
    // start.
    if (auto dir = lib_settings::app_storage::storage_directory()) {
        stored = native_profile_preferences(*dir / lib_settings::app_storage::kFileName);
    }
    const auto catalogues = lib_i18n::Catalogues::bundled();
    const auto preferences = ui_preferences::initialise(stored, catalogues);
    return catalogues.ui(preferences.language);
}

std::string failure_message(const lib_i18n::UiContext& context, std::string_view details) {
    // `details` goes in as an argument, so braces inside it are printed as they are and not read
    // as format fields.
    return fmt::format("{}\n\n{}\n{}", context.text("startup-failure"), context.text("technical-details"), details);
}

void show_native_failure(std::string_view details) {
    const std::string message = failure_message(platform_context(), details);
    // Logged before the dialog opens, because that call holds the thread until the user dismisses
    // it.
    OVX_ERROR("{}", message);
    lib_utils::show_native_error(kAppName, message);
}

}  // namespace lib_ovx::startup
