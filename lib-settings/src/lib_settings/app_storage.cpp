/*
 * Keeps a map of texts in memory and mirrors it to one file. Opening reads and parses the file,
 * and records both the text found and, if the file must be preserved, a reason that blocks saving.
 * Changes touch just the map until `save` turns it into text, compares that with the remembered
 * contents and replaces the file if they differ. A corrupt file is renamed out of the way first,
 * so a later save cannot destroy it.
 */
#include "lib_settings/app_storage.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "lib_utils/atomic_write.hpp"
#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/io_error.hpp"
#include "lib_utils/log.hpp"

namespace lib_settings::app_storage {
namespace {

namespace fs = std::filesystem;
namespace notation = lib_utils::notation;
using lib_utils::Result;

constexpr std::string_view kLogTarget = "lib_settings::app_storage";
// How many "<file>.corrupt.N" names are tried before giving up.
constexpr int kMaxCorruptCopies = 100;

// The whole file, or nothing when it does not exist.
Result<std::optional<std::string>> read_text_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is a normal first start and must stay distinct from a read error, which
        // blocks saving.
        if (errno == ENOENT) return std::optional<std::string>{};
        return lib_utils::fail(lib_utils::io_error_text(errno));
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data arrived; try again.
            if (errno == EINTR) continue;
            // Kept before `close`, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            return lib_utils::fail(lib_utils::io_error_text(error));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return std::optional<std::string>{std::move(text)};
}

bool only_white_space(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Renames `file` to the first free "<file>.corrupt" / "<file>.corrupt.N", never
// replacing an existing file.
Result<fs::path> move_aside(const fs::path& file) {
    // For app.ron the names run app.ron.corrupt, app.ron.corrupt.1 and so on up to
    // app.ron.corrupt.99, which makes 100 tries.
    for (int n = 0; n < kMaxCorruptCopies; ++n) {
        fs::path candidate = file;
        candidate += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        // The kernel checks and renames in one step, so a file created by another process in
        // between cannot be replaced.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            return candidate;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return lib_utils::fail(lib_utils::io_error_text(errno));
        // A file system without the no-replace rename: check, then rename.
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        if (::rename(file.c_str(), candidate.c_str()) == 0) return candidate;
        return lib_utils::fail(lib_utils::io_error_text(errno));
    }
    return lib_utils::fail("no free name for a copy of the corrupt file");
}

}  // namespace

// An empty or relative value counts as unset. With "data" and "/home/u" the first is passed over
// and the result lies under /home/u/.local/share.
std::optional<fs::path> storage_directory(const char* xdg_data_home, const char* home) {
    if (xdg_data_home != nullptr && *xdg_data_home != '\0') {
        fs::path base(xdg_data_home);
        if (base.is_absolute()) return base / kApplicationId;
    }
    if (home != nullptr && *home != '\0') {
        fs::path base(home);
        if (base.is_absolute()) return base / ".local" / "share" / kApplicationId;
    }
    return std::nullopt;
}

std::optional<fs::path> storage_directory() {
    return storage_directory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

// Has no error result: on trouble the caller gets an empty storage that still works in memory, and
// a blocked one reports the reason when saved.
AppStorage AppStorage::open(fs::path file) {
    AppStorage storage;
    storage.file_ = file;
    auto contents = read_text_file(file);
    if (!contents) {
        OVX_ERROR("The application storage {} could not be read: {}; it is left as it is and not written over",
                  file.string(), contents.error().what());
        storage.save_blocked_ = fmt::format("it could not be read ({})", contents.error().what());
        return storage;
    }
    if (!*contents) return storage;  // no file yet
    // Remembered before parsing, so that saving unchanged entries can be recognised and skipped.
    storage.file_contents_ = **contents;
    // A blank file gives no entries, but its text differs from "{}\n", so the first save still
    // writes.
    if (only_white_space(**contents)) return storage;

    auto entries = parse_file_text(**contents);
    if (entries) {
        storage.entries_ = std::move(*entries);
        return storage;
    }
    auto kept = move_aside(file);
    if (!kept) {
        OVX_ERROR("The application storage {} is corrupt ({}) and could not be moved aside ({}); it is not written over",
                  file.string(), entries.error().what(), kept.error().what());
        storage.save_blocked_ = fmt::format("it is corrupt and could not be moved aside ({})", kept.error().what());
        return storage;
    }
    OVX_ERROR("The application storage {} is corrupt ({}); it was kept as {} and the storage starts empty",
              file.string(), entries.error().what(), kept->string());
    // The file no longer stands at this path, so its text must not be taken for the current
    // contents.
    storage.file_contents_.reset();
    return storage;
}

std::optional<AppStorage> AppStorage::open_default() {
    auto directory = storage_directory();
    if (!directory) {
        OVX_WARN("No application storage: neither XDG_DATA_HOME nor HOME is an absolute path");
        return std::nullopt;
    }
    return open(*directory / kFileName);
}

// The view points into the stored entry, so it is valid until that key is changed or removed.
std::optional<std::string_view> AppStorage::text(std::string_view key) const {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    return std::string_view(found->second);
}

// Changes memory alone; nothing reaches the disk before `save`.
void AppStorage::set_text(std::string_view key, std::string text) {
    const auto found = entries_.find(key);
    if (found != entries_.end()) {
        found->second = std::move(text);
    } else {
        entries_.emplace(std::string(key), std::move(text));
    }
}

void AppStorage::remove(std::string_view key) {
    const auto found = entries_.find(key);
    if (found != entries_.end()) entries_.erase(found);
}

lib_utils::Status AppStorage::save() {
    if (!file_) return lib_utils::ok();
    if (save_blocked_) {
        return lib_utils::fail("The application storage {} is not written: {}", file_->string(), *save_blocked_);
    }
    // Built in full before the disk is touched, so one unwritable entry fails the save and leaves
    // the file as it was.
    auto text = file_text(entries_);
    if (!text) return std::unexpected(text.error());
    // Compares with the text last read or written by this object; the file itself is not read
    // again.
    if (file_contents_ && *file_contents_ == *text) return lib_utils::ok();

    std::error_code ec;
    const fs::path folder = file_->parent_path();
    // A bare file name has an empty parent, and there is no folder to create.
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) {
            return lib_utils::fail("The application storage folder {} could not be created: {}", folder.string(),
                                   lib_utils::io_error_text(ec.value()));
        }
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
    if (auto written = lib_utils::write_file_atomically(*file_, {bytes, text->size()}); !written) {
        return lib_utils::fail("The application storage {} could not be written: {}", file_->string(),
                               written.error().what());
    }
    // Updated after a successful write only. After a failure the old text stays, so the next save
    // tries again.
    file_contents_ = std::move(*text);
    return lib_utils::ok();
}

// The map's key order makes the text the same for the same entries, which the comparison in `save`
// relies on. One entry a = b gives three lines: {, then "a": "b", indented by four spaces, then }.
lib_utils::Result<std::string> AppStorage::file_text(const Entries& entries) {
    if (entries.empty()) return std::string("{}\n");
    std::string out = "{\n";
    for (const auto& [key, value] : entries) {
        auto quoted_key = notation::to_text(key);
        if (!quoted_key) return lib_utils::fail("key {}: {}", lib_utils::debug_quoted(key), quoted_key.error().what());
        auto quoted_value = notation::to_text(value);
        if (!quoted_value) return lib_utils::fail("value of `{}`: {}", key, quoted_value.error().what());
        out += "    ";
        out += *quoted_key;
        out += ": ";
        out += *quoted_value;
        out += ",\n";
    }
    out += "}\n";
    return out;
}

lib_utils::Result<AppStorage::Entries> AppStorage::parse_file_text(std::string_view text) {
    auto entries = notation::from_text<std::map<std::string, std::string>>(text);
    if (!entries) return lib_utils::fail("{}", entries.error().text());
    // The values are moved across; the keys are const inside a map, so they are copied.
    return Entries(std::make_move_iterator(entries->begin()), std::make_move_iterator(entries->end()));
}

// The logging helpers live here so that the `get` and `set` templates in the header need neither
// the log macros nor this file's log target.
void AppStorage::log_absent(std::string_view key) {
    OVX_DEBUG("Nothing is stored under `{}` in the application storage", key);
}

void AppStorage::log_unreadable(std::string_view key, const lib_utils::stored::ReadError& error) {
    OVX_DEBUG("The value under `{}` in the application storage does not read: {}", key, error.text());
}

void AppStorage::log_unwritable(std::string_view key, const lib_utils::Error& error) {
    OVX_ERROR("The value for `{}` cannot be written to the application storage: {}", key, error.what());
}

}  // namespace lib_settings::app_storage
