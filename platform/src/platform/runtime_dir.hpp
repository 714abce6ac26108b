#pragma once
// The planner's private runtime folder: where a running planner listens for later
// launches and keeps the open-request file.
//
// `$XDG_RUNTIME_DIR/co.qeldr.ovx` when XDG_RUNTIME_DIR is an absolute path, else
// `<temporary folder>/co.qeldr.ovx-<uid>` (TMPDIR when absolute, else /tmp). It is made
// with mode 0700 when missing; an existing one is used only when it is a real folder
// (not a symbolic link), owned by the user and closed to everybody else (no group or
// other permission bits). Anything else is an error and the planner runs without
// single-instance handling.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib_utils/error.hpp"

namespace platform::runtime_dir {

// Gives an environment variable's value, or none when it is unset.
struct Environment {
    std::optional<std::string> xdg_runtime_dir;
    std::optional<std::string> tmpdir;
    static Environment of_process();
};

// The folder's path for the environment and user id (nothing is made or checked).
std::filesystem::path private_directory_path(const Environment& environment, unsigned uid);
// Makes the folder when missing, then checks it (see the banner).
[[nodiscard]] lib_utils::Result<std::filesystem::path> ensure_private_directory(const std::filesystem::path& dir);
// Both, for the process.
[[nodiscard]] lib_utils::Result<std::filesystem::path> private_directory();

}  // namespace platform::runtime_dir
