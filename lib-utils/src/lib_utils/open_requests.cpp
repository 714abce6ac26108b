/*
 * Hands paths from one process to another through a text file that is guarded by `flock`.
 * `append_open_request()` adds a line under the lock; `take_open_files()` moves the file aside,
 * reads and deletes it under the same lock, and splits the text with `open_request_lines()`. The
 * dirty flag is separate: appending does not set it, so the caller has to mark it afterwards.
 */
#include "lib_utils/open_requests.hpp"

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib_utils/io_error.hpp"
#include "lib_utils/text.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_utils::open_requests {
namespace {

// Seen by the threads of this process only; an append made by another process does not show here.
std::atomic<bool> g_dirty{false};

// A file descriptor closed when it goes (which also releases its lock).
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor number twice, the second time perhaps hitting a file
    // opened since.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// Blocks until other holders let go. A signal can interrupt the wait with EINTR, which is no
// failure, so it waits again.
int lock_exclusive(int fd) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result;
}

// `write` may take only part of the bytes: if 4 of 10 go out, the next round sends the remaining
// 6.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Reads the file at `path` whole once no writer holds it, then deletes it. Nothing when
// it is missing, not a regular file or unreadable.
std::optional<std::string> read_and_remove(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.ok()) return std::nullopt;
    struct stat info {};
    // The lock must come before the first read: a writer that got it earlier may still be adding
    // its line.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || lock_exclusive(fd.get()) != 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    (void)::unlink(path.c_str());  // a failure to delete is ignored
    // The lock is released only when `fd` goes on return, after the delete, so a writer waiting on
    // this file gets the lock once its name is gone.
    return text;
}

}  // namespace

void mark_open_requests_dirty() { g_dirty.store(true); }

// Reading and clearing are one step, so a mark set at the same moment is either returned now or
// left for the next call.
bool take_open_requests_dirty() { return g_dirty.exchange(false); }

Status append_open_request(const std::filesystem::path& dir, std::string_view path) {
    if (path.empty()) return ok();
    // A break inside the path would be read back as two requests.
    if (path.find_first_of("\r\n") != std::string_view::npos) {
        return fail("An open request cannot hold a line break");
    }
    const std::filesystem::path file = dir / kFileName;
    std::string line(path);
    line.push_back('\n');
    for (;;) {
        Fd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.ok()) return fail("Can't open {}: {}", file.string(), io_error_text(errno));
        if (lock_exclusive(fd.get()) != 0) return fail("Can't lock {}: {}", file.string(), io_error_text(errno));
        // The reader may have renamed the file between our open and our lock: then the
        // line belongs in the new file.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd.get(), &held) != 0) return fail("Can't read {}: {}", file.string(), io_error_text(errno));
        // Device and inode together identify a file, so a difference means the name now leads
        // elsewhere. The next round opens afresh, creating the file if needed. Once this check
        // passes, a reader may still rename the file but waits for the lock until the line is in.
        if (::lstat(file.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
            continue;
        }
        if (!S_ISREG(held.st_mode)) return fail("{} is not a regular file", file.string());
        if (!write_all(fd.get(), line)) return fail("Can't write {}: {}", file.string(), io_error_text(errno));
        return ok();
    }
}

std::vector<std::filesystem::path> take_open_files(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / kFileName;
    std::filesystem::path taking = file;
    taking += ".taking";
    std::string text;
    // What a reader that stopped half-way left behind comes first.
    if (auto left = read_and_remove(taking)) text += *left;
    // Fails when there is no request file, and then only the leftovers count. The rename is
    // atomic: a writer opening the name gets either the old file or a new one.
    if (::rename(file.c_str(), taking.c_str()) == 0) {
        if (auto taken = read_and_remove(taking)) text += *taken;
    }
    if (!is_valid_utf8(text)) return {};
    return open_request_lines(text);
}

std::vector<std::filesystem::path> open_request_lines(std::string_view text) {
    std::vector<std::filesystem::path> paths;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a line feed `end` is npos, and npos + 1 wraps to 0, which would give the same
        // text again forever; so the last line empties it explicitly.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = text::trim_white_space(line);
        if (!line.empty()) paths.emplace_back(std::string(line));
    }
    return paths;
}

}  // namespace lib_utils::open_requests
