#pragma once
// The application shell: opens the main window, builds the application and runs
// the frame loop until the window is closed.

#include <chrono>
#include <filesystem>
#include <optional>

#include "lib_gui/fonts/install.hpp"
#include "lib_gui/i18n/localisation.hpp"
#include "lib_settings/app_storage.hpp"
#include "lib_utils/error.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::app {

// What the shell keeps between frames (the project handling joins it later).
struct Application {
    // The application storage (none when the user has no storage folder).
    std::optional<lib_settings::app_storage::AppStorage> storage;
    lib_gui::i18n::Localisation localisation = lib_gui::i18n::Localisation::create();
    lib_gui::fonts::FontStep fonts;
    std::chrono::steady_clock::time_point last_save = std::chrono::steady_clock::now();

    // Restores the localisation, registers the image loaders and installs the fonts
    // (no project fonts, no language fonts yet): everything before the first frame.
    static Application build(lib_gui::Context& ctx,
                             std::optional<lib_settings::app_storage::AppStorage> storage);

    // One frame: the font step and the pending language switch, the central panel,
    // the preferences dialog; the storage every 30 seconds.
    void frame(lib_gui::Context& ctx);
    // Writes the storage (the interface preferences with it).
    void save_storage();
};

// Runs the application with an optional project to open at start (kept for the
// project handling to come). Fails when the window system can't start.
lib_utils::Status run(std::optional<std::filesystem::path> startup_path);

// The central panel: a full-window GUI window, empty until a project or the start
// screen fills it. Call inside a UI frame.
void draw_central_panel();

}  // namespace lib_ovx::app
