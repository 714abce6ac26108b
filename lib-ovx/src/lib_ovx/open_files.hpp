#pragma once
// Project files handed over by a later launch of the planner (platform's single-instance
// listener): each path is appended to the open-request file in the private runtime
// folder, the dirty flag is raised, and the window is raised by a main-thread task; the
// frame loop then opens the last path (lib_utils/open_requests.hpp). Any thread.

#include <filesystem>
#include <string>
#include <vector>

#include "lib_ovx/main_thread_tasks.hpp"

namespace lib_ovx::open_files {

void queue_open_request(const std::filesystem::path& runtime_dir, const std::vector<std::string>& paths,
                        const main_thread::TaskPoster& poster);

}  // namespace lib_ovx::open_files
