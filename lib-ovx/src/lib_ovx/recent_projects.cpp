/*
 * Keeps the recent list in order of use, where position alone records age: adding erases an old
 * entry or trims the front, then appends. The notation functions convert one entry at a time.
 */
#include "lib_ovx/recent_projects.hpp"

#include <algorithm>
#include <utility>

#include "lib_utils/debug_quoted.hpp"
#include "lib_utils/file_loader.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/utf8.hpp"

namespace lib_ovx::recent_projects {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::recent_projects";

// Iterating "/p/a.ovx/" yields an empty last part for the trailing slash, which is skipped. Dots
// are kept, so "/p/./a.ovx" and "/p/a.ovx" differ.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> parts;
    for (const auto& part : path) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) { return components(a) == components(b); }

void add_recent_project(RecentProjects& projects, std::filesystem::path path) {
    auto name = lib_utils::file_loader::file_name_from_path(path);
    if (!name) {
        OVX_WARN("Failed to extract file name from path: {}", lib_utils::debug_quoted(lib_utils::lossy_utf8(path.string())));
        return;
    }
    const auto found = std::find_if(projects.begin(), projects.end(),
                                    [&](const RecentProject& entry) { return same_path(entry.path, path); });
    // Erasing the match already makes room, so no trimming follows. The entry appended below takes
    // the new spelling of the path.
    if (found != projects.end()) {
        projects.erase(found);
    } else if (projects.size() > kMaxRecentProjects - 1) {
        // With 10 entries this erases 1, with 14 it erases 5; either way 9 remain before the
        // append.
        projects.erase(projects.begin(), projects.end() - static_cast<std::ptrdiff_t>(kMaxRecentProjects - 1));
    }
    projects.push_back(RecentProject{std::move(path), std::move(*name)});
}

void remove_recent_project(RecentProjects& projects, const std::filesystem::path& path) {
    const auto found = std::find_if(projects.begin(), projects.end(),
                                    [&](const RecentProject& entry) { return same_path(entry.path, path); });
    if (found != projects.end()) projects.erase(found);
}

lib_utils::notation::ReadStatus from_notation(const lib_utils::notation::Value& v, RecentProject& out) {
    auto elements = lib_utils::notation::detail::tuple_elements(v, 2, "a tuple of 2 elements");
    if (!elements) return std::unexpected(std::move(elements).error());
    // Read into a local first, so out.path changes only once both elements were read.
    std::string path;
    if (auto s = from_notation((*elements)[0], path); !s) return s;
    if (auto s = from_notation((*elements)[1], out.name); !s) return s;
    out.path = std::move(path);
    return {};
}

void to_notation(lib_utils::notation::Writer& w, const RecentProject& project) {
    // Path before name, the order from_notation reads them in.
    w.begin_tuple();
    w.string(project.path.string());
    w.string(project.name);
    w.end_tuple();
}

}  // namespace lib_ovx::recent_projects
