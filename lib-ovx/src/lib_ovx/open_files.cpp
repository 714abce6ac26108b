/*
 * Stores each path of a later launch for the frame loop and has the main thread raise the window.
 * A path that can't be stored is logged and skipped, and the others still go through.
 */
#include "lib_ovx/open_files.hpp"

#include "lib_ovx/app.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/open_requests.hpp"

namespace lib_ovx::open_files {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::open_files";
}  // namespace

void queue_open_request(const std::filesystem::path& runtime_dir, const std::vector<std::string>& paths,
                        const main_thread::TaskPoster& poster) {
    bool appended = false;
    for (const std::string& path : paths) {
        if (auto status = lib_utils::open_requests::append_open_request(runtime_dir, path); !status) {
            OVX_ERROR("Can't keep the request to open {}: {}", path, status.error().message);
        } else {
            appended = true;
        }
    }
    // Raised after the loop, when all paths are stored; if nothing was stored there is nothing new
    // to read.
    if (appended) lib_utils::open_requests::mark_open_requests_dirty();
    (void)poster.post([](app::App& app, lib_gui::Context&) { app.services.window->raise(); });
}

}  // namespace lib_ovx::open_files
