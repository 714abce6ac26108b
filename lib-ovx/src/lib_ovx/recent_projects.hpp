#pragma once
// The recent projects: the project files opened or saved most recently, oldest first,
// newest last, for the start screen and the File menu.
//
// Adding: a path without a file name (or whose name is not UTF-8) is not added and a
// warning is logged ("Failed to extract file name from path: {}" with the path
// quoted); a path already listed moves to the end; otherwise, when the list holds more
// than 9 entries, the oldest ones go so that 9 remain, then the path is appended (so at most 10 entries; a longer stored list
// keeps its length until such an add). Removing drops the first entry with the path.
// Paths are equal when their non-empty components are ("/p//a.ovx", "/p/a.ovx/" and
// "/p/a.ovx" are one path); case counts and the file system is never asked.
//
// Stored form (application storage, key "recent_projects"): a list of (path, name)
// tuples in the storage notation, e.g. [("/p/a.ovx","a.ovx")]. Any thread.

#include <filesystem>
#include <string>
#include <vector>

#include "lib_utils/notation.hpp"

namespace lib_ovx::recent_projects {

struct RecentProject {
    std::filesystem::path path;
    std::string name;  // the file name, extension included
    bool operator==(const RecentProject&) const = default;
};

using RecentProjects = std::vector<RecentProject>;

inline constexpr std::size_t kMaxRecentProjects = 10;

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

void add_recent_project(RecentProjects& list, std::filesystem::path path);
void remove_recent_project(RecentProjects& list, const std::filesystem::path& path);

lib_utils::notation::ReadStatus from_notation(const lib_utils::notation::Value& v, RecentProject& out);
void to_notation(lib_utils::notation::Writer& w, const RecentProject& project);

}  // namespace lib_ovx::recent_projects
