/*
 * Chooses the private runtime folder from the environment, makes it when missing and checks it
 * before handing out its path. The choice takes the environment and user id as arguments and
 * touches no disk; `private_directory` supplies the process's own values.
 */
#include "platform/runtime_dir.hpp"

#include <cerrno>
#include <cstdlib>

#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib_utils/io_error.hpp"

namespace platform::runtime_dir {
namespace {
constexpr std::string_view kAppId = "co.qeldr.ovx";

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Unset, empty and relative values all count as unusable.
bool absolute(const std::optional<std::string>& path) { return path && !path->empty() && path->front() == '/'; }

}  // namespace

Environment Environment::of_process() { return Environment{variable("XDG_RUNTIME_DIR"), variable("TMPDIR")}; }

std::filesystem::path private_directory_path(const Environment& environment, unsigned uid) {
    if (absolute(environment.xdg_runtime_dir)) return std::filesystem::path(*environment.xdg_runtime_dir) / kAppId;
    const std::filesystem::path temporary = absolute(environment.tmpdir) ? *environment.tmpdir : "/tmp";
    // The user id keeps users apart in a shared folder: with neither variable set, user 1000 gets
    // "/tmp/co.qeldr.ovx-1000".
    return temporary / fmt::format("{}-{}", kAppId, uid);
}

lib_utils::Result<std::filesystem::path> ensure_private_directory(const std::filesystem::path& dir) {
    // An existing entry isn't a failure yet; the checks below decide whether it will do.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return lib_utils::fail("Can't make the folder {}: {}", dir.string(), lib_utils::io_error_text(errno));
    }
    struct stat info {};
    // `lstat` looks at a symbolic link itself, so a link to a folder fails the folder check.
    if (::lstat(dir.c_str(), &info) != 0) {
        return lib_utils::fail("Can't check the folder {}: {}", dir.string(), lib_utils::io_error_text(errno));
    }
    if (!S_ISDIR(info.st_mode)) return lib_utils::fail("{} is not a folder", dir.string());
    if (info.st_uid != ::geteuid()) return lib_utils::fail("{} belongs to another user", dir.string());
    // Mode 0750 leaves 050 here and is refused; 0700 leaves 0.
    if ((info.st_mode & 077) != 0) return lib_utils::fail("{} is open to other users", dir.string());
    return dir;
}

lib_utils::Result<std::filesystem::path> private_directory() {
    return ensure_private_directory(private_directory_path(Environment::of_process(), ::geteuid()));
}

}  // namespace platform::runtime_dir
