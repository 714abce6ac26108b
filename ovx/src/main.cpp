// Orvanta Planner: start-up.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "lib_log/setup.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/startup.hpp"
#include "lib_utils/fatal.hpp"
#include "lib_utils/log.hpp"
#include "ovx/initial_project_path.hpp"
#include "platform/glfw_clipboard.hpp"
#include "platform/glib_log.hpp"
#include "platform/gtk_file_dialogs.hpp"
#include "platform/native_error_dialog.hpp"

namespace {
constexpr std::string_view kLogTarget = "ovx";
}  // namespace

int main(int argc, char** argv) {
    lib_utils::mark_main_thread();
    lib_log::setup::setup_logging();
    platform::glib_log::install_glib_log_bridge();
    platform::install_native_error_dialog();
    platform::install_gtk_file_dialogs();
    platform::install_glfw_clipboard();

    std::optional<std::filesystem::path> startup_path;
    for (int i = 1; i < argc; ++i) {
        if (auto path = ovx::initial_project_path(argv[i])) {
            startup_path = std::move(path);
            break;
        }
    }

    auto result = lib_ovx::app::run(std::move(startup_path));
    if (!result) {
        lib_ovx::startup::show_native_failure(result.error().message);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
