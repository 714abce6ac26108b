// Orvanta Planner: start-up.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "lib_log/setup.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/open_files.hpp"
#include "lib_ovx/startup.hpp"
#include "lib_utils/fatal.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/termination.hpp"
#include "ovx/initial_project_path.hpp"
#include "platform/system_clipboard.hpp"
#include "platform/xdg_web_pages.hpp"
#include "platform/glib_log.hpp"
#include "platform/gtk_file_dialogs.hpp"
#include "platform/native_error_dialog.hpp"
#include "platform/package_manager_updater.hpp"
#include "platform/runtime_dir.hpp"
#include "platform/signal_termination.hpp"
#include "platform/single_instance.hpp"

namespace {
constexpr std::string_view kLogTarget = "ovx";

// Falls back to the path as given when it can't be made absolute, so a failed lookup of the
// working directory doesn't stop start-up. A running planner may have another working directory,
// where a relative path would name a different file.
std::string absolute_text(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).string();
}

}  // namespace

int main(int argc, char** argv) {
    // First, before any thread starts: every thread inherits the blocked termination
    // signals, which only the signal reader takes.
    platform::signal_termination::block_termination_signals();
    lib_utils::mark_main_thread();
    lib_log::setup::setup_logging();
    // Comes after the logging set-up because the bridge passes GLib's records on to that logger.
    platform::glib_log::install_glib_log_bridge();
    platform::install_native_error_dialog();
    platform::install_gtk_file_dialogs();
    platform::install_system_clipboard();
    platform::install_xdg_web_pages();
    platform::install_package_manager_updater();

    // The start-up project is the first argument that names a project file; a later
    // launch hands all of them to the running planner.
    std::optional<std::filesystem::path> startup_path;
    // With the arguments "a.ovx notes.txt b.ovx", this holds the absolute forms of a.ovx and
    // b.ovx, while startup_path is a.ovx as typed.
    std::vector<std::string> handed_over;
    for (int i = 1; i < argc; ++i) {
        if (auto path = ovx::initial_project_path(argv[i])) {
            // Must stay ahead of the next line, which moves the path away.
            handed_over.push_back(absolute_text(*path));
            if (!startup_path) startup_path = std::move(path);
        }
    }

    lib_ovx::app::AppServices services;
    // Declared outside the branch so that a successful claim is held until main returns, through
    // the whole run.
    std::unique_ptr<platform::single_instance::PrimaryInstance> primary;
    if (auto runtime_dir = platform::runtime_dir::private_directory()) {
        auto claim = platform::single_instance::claim(
            *runtime_dir, handed_over,
            [dir = *runtime_dir, poster = services.tasks->poster()](std::vector<std::string> paths) {
                lib_ovx::open_files::queue_open_request(dir, paths, poster);
            });
        // A failed claim isn't fatal: the planner starts anyway, with primary empty and
        // services.runtime_dir not set here.
        if (!claim) {
            OVX_WARN("Running on its own: {}", claim.error().message);
        } else if (std::holds_alternative<platform::single_instance::Forwarded>(*claim)) {
            OVX_INFO("Handed over to the running planner");
            return EXIT_SUCCESS;
        } else {
            primary = std::move(std::get<0>(*claim));
            services.runtime_dir = *runtime_dir;
        }
    } else {
        OVX_WARN("Running on its own: {}", runtime_dir.error().message);
    }

    // Shared between the signal reader and the services. Its callback wakes the task side through
    // a waker captured by value, so it doesn't depend on the local services either.
    auto termination = std::make_shared<lib_utils::termination::LocalTermination>(
        [waker = services.tasks->waker()] { waker->wake(); });
    if (auto reading = platform::signal_termination::start_signal_reader(termination); !reading) {
        OVX_ERROR("Termination signals are not read: {}", reading.error().message);
    }
    services.termination = termination;

    // Both arguments are moved from here, so nothing below may read them.
    auto result = lib_ovx::app::run(std::move(startup_path), std::move(services));
    if (!result) {
        lib_ovx::startup::show_native_failure(result.error().message);
        std::fprintf(stderr, "Error: %s\n", result.error().message.c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
