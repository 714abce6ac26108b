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
    const fs::path destination = resolve_target(target);
    // A file the user may not write stays as it is, as a write in place would leave it
    // (renaming over it needs only the folder's permission).
    if (::access(destination.c_str(), F_OK) == 0 && ::access(destination.c_str(), W_OK) != 0) {
        return fail(io_error_text(errno));
    }
    auto temp = create_temp_beside(destination);
    if (!temp) return std::unexpected(temp.error());

    auto abandon = [&](int error) -> Status {
        ::close(temp->fd);
        ::unlink(temp->path.c_str());
        return fail(io_error_text(error));
    };

    // A replaced file keeps its permission bits. Best effort: when they cannot be
    // copied the file is still written, with the default permissions of a new file.
    struct stat existing {};
    if (::stat(destination.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        (void)::fchmod(temp->fd, existing.st_mode & 07777);
    }

    if (auto written = write_all(temp->fd, bytes); !written) {
        ::close(temp->fd);
        ::unlink(temp->path.c_str());
        return written;
    }
    if (::fsync(temp->fd) != 0) return abandon(errno);
    if (::close(temp->fd) != 0) {
        int error = errno;
        ::unlink(temp->path.c_str());
        return fail(io_error_text(error));
    }
    if (::rename(temp->path.c_str(), destination.c_str()) != 0) {
        int error = errno;
        ::unlink(temp->path.c_str());
        return fail(io_error_text(error));
    }
    sync_folder(destination);
    return ok();
}

}  // namespace lib_utils
