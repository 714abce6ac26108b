#include "lib_utils/file_loader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <expected>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include "lib_utils/atomic_write.hpp"
#include "lib_utils/fatal.hpp"
#include "lib_utils/file_dialog.hpp"
#include "lib_utils/io_error.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::file_loader {
namespace {

constexpr std::string_view kLogTarget = "lib_utils::file_loader";

namespace fs = std::filesystem;

// A path split into components the way the planner's path handling sees them:
// repeated separators and "." inside the path are dropped (a leading "." of a
// relative path stays), ".." stays.
struct Components {
    bool has_root = false;
    std::vector<std::string_view> parts;
};

Components split(const std::string& text) {
    Components out;
    std::string_view rest(text);
    if (!rest.empty() && rest.front() == '/') {
        out.has_root = true;
    }
    bool first = true;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty()) continue;
        if (part == "." && !(first && !out.has_root)) {
            first = false;
            continue;
        }
        first = false;
        out.parts.push_back(part);
    }
    return out;
}

// The folder a path lies in; nothing for an empty path or a root.
std::optional<fs::path> parent_folder(const fs::path& path) {
    const std::string text = path.native();
    Components c = split(text);
    if (c.parts.empty()) return std::nullopt;
    std::string parent = c.has_root ? "/" : "";
    for (std::size_t i = 0; i + 1 < c.parts.size(); ++i) {
        if (i > 0) parent += '/';
        parent += c.parts[i];
    }
    return fs::path(parent);
}

using Step = LoadFailure::Step;

std::unexpected<LoadFailure> failed(Step step, std::string reason) {
    return std::unexpected(LoadFailure{step, std::move(reason)});
}
std::unexpected<LoadFailure> failed_with_errno(Step step, int error) { return failed(step, io_error_reason(error)); }

// The size when it is known: a file may also grow past the cap while it is read.
std::string too_large_reason(std::optional<std::uint64_t> size) {
    if (!size) return fmt::format("it is more than the limit of {} bytes", kMaxLoadedFileBytes);
    return fmt::format("it is {} bytes, more than the limit of {} bytes", *size, kMaxLoadedFileBytes);
}

// Reads from the descriptor until `bytes` holds `until` bytes or the file ends, and
// tells whether it ended; fails when a read fails, and when the file goes on past the
// cap (nothing past it is kept).
std::expected<bool, LoadFailure> read_into(int fd, std::size_t until, Bytes& bytes) {
    std::uint8_t chunk[1 << 16];
    while (bytes.size() < until) {
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, until - bytes.size()));
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed_with_errno(Step::Read, errno);
        }
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxLoadedFileBytes) {
            return failed(Step::Read, too_large_reason(std::nullopt));
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return false;
}

// Reads the head of an open file for `check` (see `HeadCheck`), longer each time the
// check asks to see more; whether the file has been read to its end.
std::expected<bool, LoadFailure> read_checked_head(int fd, std::size_t expected, Bytes& bytes,
                                                   const HeadCheck& check) {
    std::size_t head_bytes = kHeadBytes;
    bytes.reserve(std::min(expected, head_bytes));
    for (;;) {
        auto ended = read_into(fd, head_bytes, bytes);
        if (!ended) return ended;
        auto verdict = check(bytes, *ended);
        if (!verdict) return failed(Step::Read, verdict.error().message);
        if (*verdict == HeadVerdict::Accept || *ended) return *ended;
        head_bytes *= 2;
    }
}

// Reads the whole of an open regular file of `expected` bytes (it may still change
// while it is read): first its head, which `check` looks at, then the rest. Fails when
// a read fails, the check refuses the head, the contents don't fit into memory or they
// grow past the cap.
std::expected<void, LoadFailure> read_all(int fd, std::size_t expected, Bytes& bytes, const HeadCheck& check) {
    try {
        if (check) {
            auto ended = read_checked_head(fd, expected, bytes, check);
            if (!ended) return std::unexpected(std::move(ended).error());
            if (*ended) return {};
        }
        bytes.reserve(expected);
        if (auto rest = read_into(fd, std::numeric_limits<std::size_t>::max(), bytes); !rest) {
            return std::unexpected(std::move(rest).error());
        }
        return {};
    } catch (const std::bad_alloc&) {
        // A file larger than the memory is a read failure, not a crash.
        return failed(Step::Read, "there is not enough memory to hold it");
    } catch (const std::length_error&) {
        return failed(Step::Read, "there is not enough memory to hold it");
    }
}

// Closes the descriptor when it goes.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

file_dialog::FileFilter make_filter(const std::string& name, const std::vector<std::string>& extensions) {
    return file_dialog::FileFilter{name, extensions};
}

// The start folder of a save panel; the error when `current_path` has no folder.
Result<std::optional<fs::path>> start_folder_of(const std::optional<fs::path>& current_path) {
    if (!current_path) return std::optional<fs::path>{};
    auto parent = parent_folder(*current_path);
    if (!parent) return fail("Can't set current directory");
    // A bare file name lies in no folder of its own: the panel opens where it likes.
    if (parent->empty()) return std::optional<fs::path>{};
    return std::optional<fs::path>{*parent};
}

}  // namespace

std::optional<std::string> file_name_from_path(const fs::path& path) {
    Components c = split(path.native());
    if (c.parts.empty()) return std::nullopt;
    std::string_view last = c.parts.back();
    if (last == "." || last == "..") return std::nullopt;
    if (!is_valid_utf8(last)) return std::nullopt;
    return std::string(last);
}

std::string display_file_name(const fs::path& path) {
    if (auto name = file_name_from_path(path)) return std::move(*name);
    return lossy_utf8(path.native());
}

Expected<LoadedFile, LoadFailure> read_file(const fs::path& path, const HeadCheck& check) {
    // Without blocking: opening a FIFO would otherwise wait for a writer.
    const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return failed_with_errno(Step::Open, errno);
    // Only a regular file has an end to read to, and its size is known before reading.
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return failed_with_errno(Step::Read, errno);
    if (!S_ISREG(info.st_mode)) return failed(Step::Read, "it is not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > kMaxLoadedFileBytes) return failed(Step::Read, too_large_reason(size));
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return failed_with_errno(Step::Read, errno);
    Bytes bytes;
    if (auto read = read_all(file.fd, static_cast<std::size_t>(size), bytes, check); !read) {
        return std::unexpected(std::move(read).error());
    }
    return LoadedFile{path, std::move(bytes)};
}

namespace {

// "Can't {verb} the file {name}: {reason}".
std::string file_failure_text(std::string_view verb, const fs::path& path, std::string_view reason) {
    return fmt::format("Can't {} the file {}: {}", verb, display_file_name(path), reason);
}

}  // namespace

std::string failure_text(const fs::path& path, const LoadFailure& failure) {
    return file_failure_text(failure.step == Step::Open ? "open" : "read", path, failure.reason);
}

std::string write_failure_text(const fs::path& path, std::string_view reason) {
    return file_failure_text("write", path, reason);
}

LoadOutcome load_file(const std::optional<fs::path>& path, const HeadCheck& check) {
    if (!path) return fail("No file path provided.");
    auto read = read_file(*path, check);
    if (!read) return fail(failure_text(*path, read.error()));
    OVX_TRACE("Read ({} bytes) from '{}'", read->bytes.size(), display_file_name(*path));
    return LoadedFile{std::move(*read)};
}

Result<std::optional<fs::path>> pick_save_path(const std::string& file_name,
                                               const std::optional<fs::path>& current_path,
                                               const std::string& filter_name,
                                               const std::vector<std::string>& extensions) {
    auto folder = start_folder_of(current_path);
    if (!folder) return std::unexpected(folder.error());
    return file_dialog::installed_file_dialogs()->pick_save(make_filter(filter_name, extensions),
                                                            file_name, *folder);
}

std::optional<fs::path> pick_open_path(const std::string& filter_name, const std::vector<std::string>& extensions) {
    return file_dialog::installed_file_dialogs()->pick_open(make_filter(filter_name, extensions));
}

void load_file_in_background(std::optional<fs::path> path, LoadCallback callback, HeadCheck check) {
    // The body runs at most once; should the thread not start it stays unrun.
    auto shared_callback = std::make_shared<LoadCallback>(std::move(callback));
    Status started = spawn_detached([path = std::move(path), shared_callback, check = std::move(check)] {
        (*shared_callback)(load_file(path, check));
    });
    if (!started) {
        (*shared_callback)(std::unexpected(started.error()));
    }
}

void pick_and_load_file(const std::string& filter_name, const std::vector<std::string>& extensions,
                        LoadCallback callback, HeadCheck check) {
    load_file_in_background(pick_open_path(filter_name, extensions), std::move(callback), std::move(check));
}

Result<fs::path> save_to_file(const std::string& file_name, const std::optional<fs::path>& current_path,
                              const std::string& filter_name, const std::vector<std::string>& extensions,
                              Bytes bytes) {
    auto folder = start_folder_of(current_path);
    if (!folder) return std::unexpected(folder.error());
    std::optional<fs::path> chosen = file_dialog::installed_file_dialogs()->pick_save(
        make_filter(filter_name, extensions), file_name, *folder);
    if (!chosen) return fail("No file handle");
    if (auto written = write_file_atomically(*chosen, bytes); !written) {
        return fail(write_failure_text(*chosen, written.error().message));
    }
    return *chosen;
}

LoadCallback send_outcome_to(Sender<LoadOutcome> sender, std::function<void()> wake) {
    return [sender = std::move(sender), wake = std::move(wake)](LoadOutcome outcome) {
        sender.send(std::move(outcome));
        if (wake) wake();
    };
}

}  // namespace lib_utils::file_loader
