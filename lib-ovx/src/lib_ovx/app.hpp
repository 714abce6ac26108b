#pragma once
// The application object: the one `App` of the process, built once before the first
// frame and driven frame by frame on the main thread (`App::ui`).
//
// It owns the window-level state: the settings, the localisation, the open-project list
// (zero or one `Project`), the recent projects, the channels that bring log records and
// save results back to the main thread, the pending project action, the pending save,
// the New project dialog, and the flags of the frame loop. Its storage (application
// storage: "settings", "recent_projects", "ui_preferences") is written every 30 seconds
// and when the run ends.
//
// Frame order (`ui`), each step seeing what the steps before it left:
//    0. tasks posted by other threads (lib_ovx/main_thread_tasks.hpp);
//    1. fonts and a pending language switch;
//    2. the undo and redo shortcuts (not while a save runs or a new project waits for
//       its configuration; the commands and their shortcuts: lib_ovx/commands.hpp);
//    3. save results; 4. the pending save;
//    5. the window's close button (cancelled; Quit requested instead; while a save runs
//       the Quit waits for its end);
//    6. the system's quit request; 7. the start-up project (only while none is open);
//    8. open requests (only the last path); 9. dropped files (the first project);
//   10. About; 11. menu bar; 12. status bar; 13. central panel (project window or
//       start screen, with the outcome of a new project's configuration; the clipboard
//       shortcuts right after the dock, the Delete shortcut after the floating windows);
//   14. the save shortcut (Ctrl+S); 15. the unsaved-changes dialog; 16. preferences;
//   17. the New project dialog; 18. the saving dialog; 19. toasts;
//   then: the storage every 30 seconds, and the end of the run once a termination
//   went ahead.
//
// Project actions (new, open, close, quit) all pass one gate, `request_project_action`:
// with unsaved changes the action waits behind the unsaved-changes dialog (Save, Don't
// Save, Cancel; Escape cancels). Opening reads and parses the file on a loader thread
// and builds the project on the main thread, installing it in the open-project list;
// when the open project changed while the file was read, the gate asks again. Saving waits until the saving dialog is on screen, then takes the snapshot
// on the main thread, asks for a path when needed and writes on a save thread (atomically);
// a successful save clears the undo history and the change flags only when the project
// did not change after the snapshot.
//
// Locks: the open-project list first; under it at most one of the model lock and the
// settings lock at a time. It is never held while a panel is open or an action runs.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_gui/editors/new_project_configurator.hpp"
#include "lib_gui/toolkit/fonts/install.hpp"
#include "lib_gui/toolkit/i18n/localisation.hpp"
#include "lib_log/channel_logger.hpp"
#include "lib_ovx/commands.hpp"
#include "lib_ovx/main_thread_tasks.hpp"
#include "lib_ovx/menu_rules.hpp"
#include "lib_ovx/new_project_dialog.hpp"
#include "lib_ovx/open_project.hpp"
#include "lib_ovx/project_action.hpp"
#include "lib_ovx/recent_projects.hpp"
#include "lib_ovx/central_panel.hpp"
#include "lib_ovx/toasts.hpp"
#include "lib_ovx/window_commands.hpp"
#include "lib_project/project/project.hpp"
#include "lib_settings/app_storage.hpp"
#include "lib_settings/settings.hpp"
#include "lib_utils/channel.hpp"
#include "lib_utils/error.hpp"
#include "lib_utils/termination.hpp"

namespace lib_gui {
class Context;
}

namespace lib_ovx::main_window {
class MainWindow;
}
namespace lib_ovx::app {

using lib_project::project::Project;
using project_action::Decision;
using project_action::PendingProjectAction;

inline constexpr std::string_view kAppName = "Orvanta Planner";
inline constexpr auto kAutoSaveInterval = std::chrono::seconds(30);

// The open projects: zero or one entry; entry 0 is the open project, with its window.
using ProjectList = std::vector<OpenProject>;

// A save accepted but not started yet.
struct PendingSave {
    std::optional<PendingProjectAction> follow_up;  // run after a successful save
    bool save_as = false;                           // always ask for the path
    bool shown = false;                             // the saving dialog is on screen
};

// The outcome of one background save.
struct SaveJobResult {
    lib_utils::Expected<std::filesystem::path, std::string> result;  // the path written, or why not
    std::optional<PendingProjectAction> follow_up;
    lib_project::project::SnapshotStamp stamp;  // which project, and its counters then
};

// A new project waiting for the outcome of its first configuration, and the project
// that was open before it (if any). The configurator is made when the new project is
// first shown, and dropped once it answers.
struct NewProjectSession {
    OpenProject held;
    std::unique_ptr<lib_gui::editors::NewProjectConfigurator> configurator{};
};

// What the application uses of its surroundings.
struct AppServices {
    std::shared_ptr<window::WindowCommands> window;
    std::shared_ptr<lib_utils::termination::Termination> termination;
    // The private runtime folder holding the open-request file; none: no open requests.
    std::optional<std::filesystem::path> runtime_dir;
    std::shared_ptr<main_thread::TaskQueue> tasks = std::make_shared<main_thread::TaskQueue>();
};

struct App {
    // Fields in the order of the application record.
    lib_utils::Receiver<lib_log::LogMsg> log_receiver;
    lib_utils::Sender<SaveJobResult> save_sender;
    lib_utils::Receiver<SaveJobResult> save_receiver;
    std::optional<NewProjectSession> new_project_session;
    toasts::Toasts toasts;
    lib_settings::settings::Settings settings;
    lib_gui::i18n::Localisation localisation = lib_gui::i18n::Localisation::create();
    // Remembers the font lists last installed for the project and the interface.
    lib_gui::fonts::FontStep fonts;
    // The payload of ours on the system clipboard, read when the Edit menu opened (its
    // Paste entry takes it); none while the menu is closed.
    commands::PastedPayload edit_menu_payload;
    std::optional<new_project::NewProjectDialog> new_project_dialog;
    std::optional<PendingProjectAction> pending_project_action;
    std::optional<PendingProjectAction> startup_action;
    std::optional<PendingSave> pending_save;
    ProjectList projects;
    std::string app_name = std::string(kAppName);
    recent_projects::RecentProjects recent_projects;
    bool show_about = false;
    bool save_in_progress = false;
    bool quit_confirmed = false;

    // Beside the record: the storage, the surroundings, and a Quit waiting for a
    // running save to end.
    std::optional<lib_settings::app_storage::AppStorage> storage;
    AppServices services;
    bool quit_after_save = false;
    std::chrono::steady_clock::time_point last_storage_save = std::chrono::steady_clock::now();

    // The record with its initial values; installs the forwarding of log records to the
    // toasts (when logging is not set up, says so on standard error and goes on).
    static std::unique_ptr<App> try_default(AppServices services);
    // Everything before the first frame: the localisation restored, the title, the image
    // loaders, the shortcut labels, the base fonts, the updater started, the stored
    // settings and recent projects, and the start-up project queued ("ovx" extension in
    // any case; otherwise the notice "notice-unsupported-startup-file").
    static lib_utils::Result<std::unique_ptr<App>> try_new_with_startup_path(
        lib_gui::Context& ctx, std::optional<lib_settings::app_storage::AppStorage> storage,
        std::optional<std::filesystem::path> startup_path, AppServices services);

    // One frame (see the banner).
    void ui(lib_gui::Context& ctx);
    // Writes "ui_preferences", "recent_projects" and "settings" to the storage, then the
    // storage's file; an entry that cannot be written keeps its old text.
    void save(lib_settings::app_storage::AppStorage& storage) const;
    void save_storage();

    // --- Project actions (project_actions.cpp) ----------------------------------------
    // The one gate: drops the action while a new project awaits its configuration (a
    // Quit then declines a pending termination), runs it at once when nothing would be
    // lost, else parks it (replacing a parked one) behind the unsaved-changes dialog.
    void request_project_action(lib_gui::Context& ctx, PendingProjectAction action);
    // Carries the action out without asking.
    void execute_project_action(lib_gui::Context& ctx, PendingProjectAction action);
    // The unsaved-changes step of the frame.
    void show_unsaved_changes_dialog(lib_gui::Context& ctx);
    // The dialog's answer for the parked action: Cancel drops it (declining a pending
    // termination for a Quit), Don't Save runs it (a Quit marks the quit confirmed), Save
    // starts a save with it as the follow-up and keeps it parked until the save succeeds.
    void apply_unsaved_changes_decision(lib_gui::Context& ctx, Decision decision);
    // "Orvanta Planner : {file name}" (empty name without a project).
    void update_viewport_title(lib_gui::Context& ctx);
    // The New project dialog step of the frame.
    void show_new_project_dialog(lib_gui::Context& ctx);
    // A new project's configuration reported kept or discarded.
    void resolve_new_project_session(lib_gui::Context& ctx, central_panel::ConfigurationOutcome outcome);

    // --- Opening (opening.cpp) ----------------------------------------------------------
    // Starts an open: with no path the open panel asks; the file is read and parsed on a
    // loader thread, the project built and installed on the main thread.
    void project_pick_and_load_from_file(lib_gui::Context& ctx, std::optional<std::filesystem::path> path);
    // Opens a project whose bytes are in memory (a dropped file without a path): it opens
    // as never saved.
    void open_project_bytes(lib_gui::Context& ctx, const std::filesystem::path& path, const lib_utils::SharedBytes& bytes);
    // Builds the loaded project and makes it the open one (once: the document is taken
    // out).
    void install_loaded_project(lib_gui::Context& ctx, project_action::LoadedProject& loaded);
    // An open is in flight (its wait marker is in the GUI memory).
    static bool project_open_running(lib_gui::Context& ctx);

    // --- Saving (saving.cpp) ------------------------------------------------------------
    // Accepts a save unless one is pending or running (then the request and its
    // follow-up are dropped).
    void request_project_save(lib_gui::Context& ctx, bool save_as, std::optional<PendingProjectAction> follow_up);
    void process_pending_save(lib_gui::Context& ctx);
    void poll_save_job_results(lib_gui::Context& ctx);

    // --- Recent projects ----------------------------------------------------------------
    recent_projects::RecentProjects recent_projects_snapshot() const;

    // --- The menu bar (menu_bar.cpp) -----------------------------------------------------
    // Disabled as a whole while a new project waits for its configuration.
    void top_panel(lib_gui::Context& ctx);
    void file_menu(lib_gui::Context& ctx, const FileMenuEnables& enables, const commands::CommandState& state);
    // Newest first; a click opens the entry through the gate; "Clear the list".
    void show_recent_projects_menu(lib_gui::Context& ctx);
    void edit_menu(lib_gui::Context& ctx, commands::CommandState state);
    // Generate, automatic updating and the removals, each a sign command of the project.
    void ui_signmsg_menu(lib_gui::Context& ctx);
    // One tick per level: ticking opens its tab, unticking closes it.
    void ui_level_menu(lib_gui::Context& ctx);
    void project_menu(lib_gui::Context& ctx);
    void help_menu(lib_gui::Context& ctx);
    // Auto fit, symbol size and the label toggles of the open project's settings; a
    // change marks the project modified.
    void ui_level_view_controls(lib_gui::Context& ctx);

    // --- The status bar (status_bar.cpp) --------------------------------------------------
    void bottom_panel(lib_gui::Context& ctx);
    // "Runs on {backend}." with the adapter's details on hover; nothing without an adapter.
    void renderer_summary_ui(lib_gui::Context& ctx, const std::optional<status_bar::AdapterInfo>& adapter);

    // --- The start screen, About and the toasts (splash.cpp, about.cpp, toasts.cpp) -------
    void show_about_window(lib_gui::Context& ctx);
    // The start screen in `panel`; its action goes to the project-action gate.
    void show_splash_screen(lib_gui::Context& ctx, const lib_geometry::Rect& panel);
    // The waiting log records as toasts, then the toast area.
    void show_text_logs_as_toasts(lib_gui::Context& ctx);

    // --- The central panel (central_panel.cpp) ---------------------------------------------
    // The project window of the open project (its messages handled first), or the start
    // screen; gives the outcome of a new project's first configuration.
    central_panel::ConfigurationOutcome show_main_central_panel(lib_gui::Context& ctx);
    central_panel::ConfigurationOutcome show_new_project_configurator(lib_gui::Context& ctx);

    // --- Frame steps (frame.cpp) --------------------------------------------------------
    void run_main_thread_tasks(lib_gui::Context& ctx);
    void font_step(lib_gui::Context& ctx);
    void history_shortcuts(lib_gui::Context& ctx);
    void handle_close_requested(lib_gui::Context& ctx);
    void handle_quit_request(lib_gui::Context& ctx);
    void handle_startup_action(lib_gui::Context& ctx);
    void handle_open_requests(lib_gui::Context& ctx);
    void handle_file_drops(lib_gui::Context& ctx);
    void save_shortcut(lib_gui::Context& ctx);

    // Whether a termination question waits for its answer, and answering it.
    bool termination_pending() const;
    void decline_pending_termination() const;

private:
    App(lib_utils::Receiver<lib_log::LogMsg> log, std::pair<lib_utils::Sender<SaveJobResult>,
        lib_utils::Receiver<SaveJobResult>> save_channel, AppServices services);
};

// The main window as the application's window (it must outlive the result).
std::shared_ptr<window::WindowCommands> main_window_commands(main_window::MainWindow& window);

// Runs the planner: opens the main window, builds the application and runs the frame
// loop until the window closes (the storage is written then). Fails when the window
// system can't start or the application can't be built.
lib_utils::Status run(std::optional<std::filesystem::path> startup_path, AppServices services);

}  // namespace lib_ovx::app
