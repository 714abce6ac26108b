#include "lib_utils/atomic_write.hpp"

#include <cerrno>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include "lib_utils/io_error.hpp"

namespace lib_utils {
namespace {

namespace fs = std::filesystem;

// The file actually replaced: the target, or what a symbolic link at the target
// points to (followed through chains of links).
fs::path resolve_target(const fs::path& target) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
    fs::path resolved = fs::weakly_canonical(target, ec);
    return ec ? target : resolved;
}

struct TempFile {
    int fd = -1;
    fs::path path;
};

Result<TempFile> create_temp_beside(const fs::path& target) {
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::random_device random;
    // The temporary name must fit where the target's name fits (at most 255 bytes):
    // a long target name is cut short in it.
    constexpr std::size_t kNameRoom = 200;
    const std::string name = target.filename().string();
    const std::string stem = fmt::format(".{}.tmp-", name.substr(0, kNameRoom));
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path candidate = folder / fmt::format("{}{:08x}", stem, random());
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return TempFile{fd, std::move(candidate)};
        if (errno != EEXIST) return fail(io_error_text(errno));
    }
    return fail(io_error_text(EEXIST));
}

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(io_error_text(errno));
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
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
    }
}

bool AtomicFileWriter::open() {
    if (opened_) return !error_;
    opened_ = true;
    destination_ = resolve_target(target_);
    // A file the user may not write stays as it is, as a write in place would leave it
    // (renaming over it needs only the folder's permission).
    if (::access(destination_.c_str(), F_OK) == 0 && ::access(destination_.c_str(), W_OK) != 0) {
        error_ = Error(io_error_text(errno));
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
        return fail(io_error_text(error));
    };
    if (::fsync(fd_) != 0) return fail_with(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail_with(errno);
    if (::rename(temp_path_.c_str(), destination_.c_str()) != 0) return fail_with(errno);
    temp_path_.clear();
    sync_folder(destination_);
    return ok();
}

}  // namespace lib_utils
