#pragma once
// The application storage: the per-user key-value store that keeps the planner's
// own state between runs: "settings" (the application's settings record),
// "recent_projects" and "ui_preferences". Each value is one text in the
// application-storage notation (lib_utils/notation.hpp).
//
// The file: `storage_directory()` / "app.ron", i.e. $XDG_DATA_HOME/co.qeldr.ovx/app.ron
// (default ~/.local/share/co.qeldr.ovx/app.ron). It is itself written in the notation:
// a map from key to text, one entry per line, keys in ascending order:
//
//     {
//         "settings": "(project:(show_sf_labels:3,...),...)",
//         "ui_preferences": "(language:\"en-GB\",formatting_locale:\"de-CH\")",
//     }
//
// Safety of the file:
// - `save` writes through `lib_utils::write_file_atomically` (a temporary file beside
//   it, flushed, then renamed over it), so a crash or a full disk mid-write leaves the
//   previous file whole. A save that would write the same text as the file already
//   holds writes nothing.
// - A file that cannot be read (I/O error) is left untouched and this storage will not
//   save over it (`save` fails) for as long as it lives.
// - A file whose contents are not a map of key to text is moved aside to
//   "app.ron.corrupt" (or "app.ron.corrupt.1", ...) before anything is written over it;
//   the storage then starts empty. When it cannot be moved aside, nothing is saved.
// Both cases are logged at error level. An empty file is an empty storage.
//
// Typed access, for any T with `from_notation`/`to_notation`:
//   get<T>(key)    the value read from the key's text, or nothing when the key is
//                  absent or its text does not read as exactly one T (reason logged at
//                  debug level).
//   set(key, v)    stores the compact text of v (no record names) under the key; when
//                  v cannot be written (e.g. a text that is not UTF-8) the reason is
//                  logged at error level, the key keeps its previous text and set
//                  returns false.
// Main thread only (no lock); several running instances of the planner each write the
// whole file, the last save winning.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib_utils/error.hpp"
#include "lib_utils/notation.hpp"

namespace lib_settings::app_storage {

inline constexpr std::string_view kApplicationId = "co.qeldr.ovx";
inline constexpr std::string_view kFileName = "app.ron";
// The keys the planner uses ("settings" and "ui_preferences" are declared beside their
// types: lib_settings::settings::kStorageKey, lib_i18n::preferences::kStorageKey).
inline constexpr std::string_view kRecentProjectsKey = "recent_projects";
inline constexpr std::size_t kMaxRecentProjects = 10;

// The storage folder from the given environment values: <xdg_data_home>/co.qeldr.ovx
// when `xdg_data_home` is an absolute path, otherwise <home>/.local/share/co.qeldr.ovx;
// nothing when neither gives an absolute path.
std::optional<std::filesystem::path> storage_directory(const char* xdg_data_home, const char* home);
// The same from the process environment (XDG_DATA_HOME, HOME).
std::optional<std::filesystem::path> storage_directory();

class AppStorage {
public:
    using Entries = std::map<std::string, std::string, std::less<>>;

    // An empty storage kept in memory only: `save` does nothing.
    AppStorage() = default;

    // The storage kept in `file` (see the banner for unreadable and corrupt files).
    static AppStorage open(std::filesystem::path file);
    // The storage in the user's storage folder, or nothing when there is no folder.
    static std::optional<AppStorage> open_default();

    template <class T>
    std::optional<T> get(std::string_view key) const {
        const auto found = entries_.find(key);
        if (found == entries_.end()) {
            log_absent(key);
            return std::nullopt;
        }
        auto value = lib_utils::notation::from_text<T>(found->second);
        if (!value) {
            log_unreadable(key, value.error());
            return std::nullopt;
        }
        return std::move(*value);
    }

    template <class T>
    bool set(std::string_view key, const T& value) {
        auto text = lib_utils::notation::to_text(value);
        if (!text) {
            log_unwritable(key, text.error());
            return false;
        }
        set_text(key, std::move(*text));
        return true;
    }

    // The raw text under a key.
    std::optional<std::string_view> text(std::string_view key) const;
    void set_text(std::string_view key, std::string text);
    void remove(std::string_view key);
    const Entries& entries() const { return entries_; }

    // The file this storage is kept in (none for an in-memory storage).
    const std::optional<std::filesystem::path>& file() const { return file_; }
    // Writes the entries to the file (creating its folder) unless the file already
    // holds exactly that text. Fails, writing nothing, when the file could not be read
    // when opened, or with the system's I/O error.
    lib_utils::Status save();

    // The file's text for the given entries (see the banner); fails for a key or
    // text that is not UTF-8.
    static lib_utils::Result<std::string> file_text(const Entries& entries);
    // Reads a file's text; an error for anything but a map of text to text.
    static lib_utils::Result<Entries> parse_file_text(std::string_view text);

private:
    static void log_absent(std::string_view key);
    static void log_unreadable(std::string_view key, const lib_utils::stored::ReadError& error);
    static void log_unwritable(std::string_view key, const lib_utils::Error& error);

    Entries entries_;
    std::optional<std::filesystem::path> file_;
    // The file's contents as last read or written (nothing when it did not exist).
    std::optional<std::string> file_contents_;
    // Why `save` must not write (the file could not be read or moved aside).
    std::optional<std::string> save_blocked_;
};

}  // namespace lib_settings::app_storage
