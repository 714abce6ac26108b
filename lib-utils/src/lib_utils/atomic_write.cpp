#include "lib_utils/atomic_write.hpp"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include "lib_utils/io_error.hpp"

namespace lib_utils {
namespace {

namespace fs = std::filesystem;

// The system's reason in words: "No space left on device".
std::string file_error(int error) { return io_error_reason(error); }

// The most links followed from one target, as the system itself follows them when it
// opens a path: a longer chain is taken for a loop.
constexpr int kMaxLinkHops = 40;

// The file actually replaced: the target, or what a symbolic link at the target points
// to, followed through chains of links (a relative link read from the link's folder). A
// link to a file that does not exist leads to that file, which the write then makes in
// its folder. A chain that never ends (a loop) fails with the system's reason, "Too many
// levels of symbolic links"; so does a link that cannot be read.
Result<fs::path> resolve_target(const fs::path& target) {
    fs::path current = target;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        // Whatever is not a link (or cannot be looked at) is written as named: writing
        // there gives the system's own reason when it fails.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        if (hops == kMaxLinkHops) return fail(file_error(ELOOP));
        std::error_code ec;
        fs::path linked = fs::read_symlink(current, ec);
        if (ec) return fail(file_error(ec.value()));
        current = linked.is_absolute() ? std::move(linked) : current.parent_path() / linked;
    }
}

struct TempFile {
    int fd = -1;
    fs::path path;
};

// Temporary files are named after the file they will replace: a dot, its name (a long
// name cut short, so that the temporary name fits where the name fits: at most 255
// bytes), ".tmp-" and eight lowercase hexadecimal digits.
constexpr std::size_t kNameRoom = 200;
constexpr std::size_t kRandomDigits = 8;

std::string temp_stem(const fs::path& target) {
    return fmt::format(".{}.tmp-", target.filename().string().substr(0, kNameRoom));
}

// Whether `name` is the name of a temporary file made for a file whose names begin
// with `stem`.
bool is_temp_name(std::string_view name, std::string_view stem) {
    if (name.size() != stem.size() + kRandomDigits || !name.starts_with(stem)) return false;
    return std::ranges::all_of(name.substr(stem.size()),
                               [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The writer holds an exclusive advisory lock on its temporary file from its making to
// its rename or removal: a temporary file nobody holds a lock on is left over by a
// writer that died (`remove_stale_temporaries`). The lock is taken once the file is
// made; a file that a sweep removed before then is made again under another name.
Result<TempFile> create_temp_beside(const fs::path& target) {
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::random_device random;
    const std::string stem = temp_stem(target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path candidate = folder / fmt::format("{}{:08x}", stem, random());
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fail(file_error(errno));
        }
        struct stat made {};
        int locked = 0;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0 || ::fstat(fd, &made) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(candidate.c_str());
            return fail(file_error(error));
        }
        if (made.st_nlink == 0) {
            ::close(fd);  // removed as left over before it was locked: made again
            continue;
        }
        return TempFile{fd, std::move(candidate)};
    }
    return fail(file_error(EEXIST));
}

// Removes the temporary files left beside `destination` by writers that died: named as
// a writer names them for this file, regular files (never followed through a link),
// and locked by no live writer (of this planner or another). Best effort: a file that
// cannot be looked at stays.
void remove_stale_temporaries(const fs::path& destination) {
    fs::path folder = destination.parent_path();
    if (folder.empty()) folder = ".";
    const std::string stem = temp_stem(destination);
    std::error_code ec;
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (is_temp_name(it->path().filename().native(), stem)) candidates.push_back(it->path());
    }
    for (const fs::path& candidate : candidates) {
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        // Removed only while it is held here, locked, and still the file of that name.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(candidate.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlink(candidate.c_str());
        }
        ::close(fd);
    }
}

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(file_error(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return ok();
}

void sync_folder(const fs::path& file) {
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);  // best effort: the rename itself has already succeeded
    ::close(fd);
}

}  // namespace

Status write_file_atomically(const fs::path& target, std::span<const std::uint8_t> bytes) {
    AtomicFileWriter file(target);
    file.write(bytes);
    return std::move(file).commit();
}

AtomicFileWriter::AtomicFileWriter(fs::path target) : target_(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

void AtomicFileWriter::abandon() {
    // Removed while still locked, so that no sweep meets it unlocked.
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool AtomicFileWriter::open() {
    if (opened_) return !error_;
    opened_ = true;
    auto destination = resolve_target(target_);
    if (!destination) {
        error_ = std::move(destination).error();
        return false;
    }
    destination_ = std::move(*destination);
    // A file the user may not write stays as it is, as a write in place would leave it
    // (renaming over it needs only the folder's permission).
    if (::access(destination_.c_str(), F_OK) == 0 && ::access(destination_.c_str(), W_OK) != 0) {
        error_ = Error(file_error(errno));
        return false;
    }
    auto temp = create_temp_beside(destination_);
    if (!temp) {
        error_ = std::move(temp).error();
        return false;
    }
    fd_ = temp->fd;
    temp_path_ = std::move(temp->path);
    // A replaced file keeps its permission bits. Best effort: when they cannot be
    // copied the file is still written, with the default permissions of a new file.
    struct stat existing {};
    if (::stat(destination_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        (void)::fchmod(fd_, existing.st_mode & 07777);
    }
    return true;
}

void AtomicFileWriter::write(std::span<const std::uint8_t> bytes) {
    if (!open()) return;
    if (auto written = write_all(fd_, bytes); !written) {
        error_ = std::move(written).error();
        abandon();
    }
}

Status AtomicFileWriter::commit() && {
    if (!open()) {
        abandon();
        return std::unexpected(*error_);
    }
    const auto fail_with = [&](int error) -> Status {
        abandon();
        return fail(file_error(error));
    };
    if (::fsync(fd_) != 0) return fail_with(errno);
    // Renamed while still locked (the lock goes with the descriptor, closed after): a
    // sweep never takes the file of a live writer for a left-over one.
    if (::rename(temp_path_.c_str(), destination_.c_str()) != 0) return fail_with(errno);
    temp_path_.clear();
    // The contents reached the disk with the fsync above: a failing close loses nothing.
    (void)::close(fd_);
    fd_ = -1;
    sync_folder(destination_);
    remove_stale_temporaries(destination_);
    return ok();
}

}  // namespace lib_utils
