#include "ovx/initial_project_path.hpp"

namespace ovx {

std::optional<std::filesystem::path> initial_project_path(std::string_view argument) {
    // The final component, ignoring trailing separators.
    std::string_view rest = argument;
    while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
    const std::size_t slash = rest.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    // A dot at the very start marks a hidden file, not an extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = name.substr(dot + 1);
    if (extension.size() != 3) return std::nullopt;
    constexpr std::string_view kExtension = "ovx";
    for (std::size_t i = 0; i < 3; ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kExtension[i]) return std::nullopt;
    }
    return std::filesystem::path(argument);
}

}  // namespace ovx
