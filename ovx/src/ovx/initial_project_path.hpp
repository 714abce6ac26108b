#pragma once
// The command-line filter for the project to open at start.

#include <filesystem>
#include <optional>
#include <string_view>

namespace ovx {

// The argument as a path when its final component has the extension "ovx" in any
// letter case ("plan.OVX" passes; "plan.ovx2" and ".ovx" do not). Relative paths
// stay relative.
std::optional<std::filesystem::path> initial_project_path(std::string_view argument);

}  // namespace ovx
