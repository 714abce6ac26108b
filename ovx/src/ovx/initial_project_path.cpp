/*
 * Turns one command-line argument into an optional path, leaving the extension test to
 * lib_utils::has_extension.
 */
#include "ovx/initial_project_path.hpp"

#include "lib_utils/file_names.hpp"

namespace ovx {

std::optional<std::filesystem::path> initial_project_path(std::string_view argument) {
    if (!lib_utils::has_extension(argument, "ovx")) return std::nullopt;
    return std::filesystem::path(argument);
}

}  // namespace ovx
