// The application object: its construction, its storage, and the run of the planner.

#include "lib_ovx/app.hpp"

#include <cstdio>
#include <utility>

#include "lib_gui/toolkit/context.hpp"
#include "lib_log/multi_logger.hpp"
#include "lib_log/notice.hpp"
#include "lib_ovx/main_window.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_utils/file_names.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/updater.hpp"

namespace lib_ovx::app {
namespace {
constexpr std::string_view kLogTarget = "lib_ovx::app";

std::pair<lib_utils::Sender<SaveJobResult>, lib_utils::Receiver<SaveJobResult>> save_channel() {
    return lib_utils::channel<SaveJobResult>();
}

}  // namespace

// Takes both ends of the save channel and keeps them together. Absent services get local defaults
// here, because methods such as termination_pending dereference them without a check.
App::App(lib_utils::Receiver<lib_log::LogMsg> log,
         std::pair<lib_utils::Sender<SaveJobResult>, lib_utils::Receiver<SaveJobResult>> save_channel,
         AppServices services_)
    : log_receiver(std::move(log)),
      save_sender(std::move(save_channel.first)),
      save_receiver(std::move(save_channel.second)),
      services(std::move(services_)) {
    if (!services.termination) services.termination = std::make_shared<lib_utils::termination::LocalTermination>();
    if (!services.tasks) services.tasks = std::make_shared<main_thread::TaskQueue>();
}

// The application takes the receiving end of the logger made here. If the logger can't be
// installed, start-up goes on and only the forwarding to toasts is lost.
std::unique_ptr<App> App::try_default(AppServices services) {
    auto [logger, receiver] = lib_log::ChannelLogger::create(lib_utils::log::LevelFilter::Info);
    if (!lib_log::multi_logger::add_boxed_logger(std::move(logger))) {
        std::fputs("Failed to install the toast logger; continuing without toast forwarding.\n", stderr);
    }
    return std::unique_ptr<App>(new App(std::move(receiver), save_channel(), std::move(services)));
}

lib_utils::Result<std::unique_ptr<App>> App::try_new_with_startup_path(
    lib_gui::Context& ctx, std::optional<lib_settings::app_storage::AppStorage> storage,
    std::optional<std::filesystem::path> startup_path, AppServices services) {
    // This comes first because it installs the logger: a notice emitted further down can then
    // reach the receiver. The storage moves into the application next, and the localisation reads
    // it from there, or gets null when there is none.
    auto app = try_default(std::move(services));
    app->storage = std::move(storage);
    app->localisation.restore(ctx, app->storage ? &*app->storage : nullptr);
    app->update_viewport_title(ctx);
    ctx.install_image_loaders();
    lib_gui::fonts::install_fonts(ctx, {}, {});
    lib_utils::updater::installed_updater()->start();
    // An entry that the storage does not yield leaves the member as it was constructed.
    if (app->storage) {
        if (auto settings = app->storage->get<lib_settings::settings::Settings>(lib_settings::settings::kStorageKey)) {
            app->settings = std::move(*settings);
        }
        if (auto recent = app->storage->get<recent_projects::RecentProjects>(
                lib_settings::app_storage::kRecentProjectsKey)) {
            app->recent_projects = std::move(*recent);
        }
    }
    // The project is not opened here but kept as a pending action. A path with another extension
    // is dropped with a warning, and start-up still succeeds.
    if (startup_path) {
        if (lib_utils::has_extension(startup_path->string(), "ovx")) {
            app->startup_action = PendingProjectAction{PendingProjectAction::Open{std::move(*startup_path)}};
        } else {
            lib_log::Notice("notice-unsupported-startup-file").emit(lib_utils::log::Level::Warn);
        }
    }
    // Asks for a frame once the interval has passed, so that a window without input is drawn again
    // by then.
    ctx.request_repaint_after(kAutoSaveInterval);
    return app;
}

// The settings and the recent projects go under the keys that try_new_with_startup_path reads; a
// key changed on one side only would lose the stored values.
void App::save(lib_settings::app_storage::AppStorage& into) const {
    into.set(lib_i18n::preferences::kStorageKey, localisation.preferences);
    into.set(lib_settings::app_storage::kRecentProjectsKey, recent_projects);
    into.set(lib_settings::settings::kStorageKey, settings);
}

// Fills the storage first, then has it saved. Without a storage nothing happens, and a failure is
// logged but not returned, so run still ends with success after one.
void App::save_storage() {
    if (!storage) return;
    save(*storage);
    if (auto saved = storage->save(); !saved) {
        OVX_ERROR("Can't save the application storage: {}", saved.error().message);
    }
}

// Returns a copy, which later changes to the list do not reach.
recent_projects::RecentProjects App::recent_projects_snapshot() const {
    return recent_projects;
}

bool App::termination_pending() const { return services.termination->has_pending_termination(); }

void App::decline_pending_termination() const { services.termination->reply_to_pending_termination(false); }

namespace {

// Passes the window commands on to the main window. It holds a reference, so the window must
// outlive it, and the shared pointer made below does not keep the window alive.
class MainWindowCommands final : public window::WindowCommands {
public:
    explicit MainWindowCommands(main_window::MainWindow& window) : window_(window) {}
    void set_title(std::string_view title) override { window_.set_title(title); }
    bool close_requested() override { return window_.close_requested(); }
    void cancel_close() override { window_.cancel_close(); }
    void close() override { window_.request_close(); }
    void raise() override { window_.raise(); }
    // Queries OpenGL at each call, so the window's context must be current on the calling thread.
    std::optional<status_bar::AdapterInfo> adapter() override { return status_bar::query_current_gl_adapter(); }
    std::vector<window::DroppedFile> dropped_files() override {
        std::vector<window::DroppedFile> files;
        for (const auto& path : window_.dropped_paths()) {
            files.push_back(window::DroppedFile{path, path.filename().string(), nullptr});
        }
        return files;
    }

private:
    main_window::MainWindow& window_;
};

}  // namespace

std::shared_ptr<window::WindowCommands> main_window_commands(main_window::MainWindow& window) {
    return std::make_shared<MainWindowCommands>(window);
}

// Opens the window, builds the application on its GUI context, runs until the window's loop
// returns and then saves the storage. The window is declared before the application and so
// destroyed after it, which the reference held in services.window relies on. A failure to open or
// to build is returned before any frame is drawn.
lib_utils::Status run(std::optional<std::filesystem::path> startup_path, AppServices services) {
    auto window = main_window::MainWindow::open(main_window::WindowOptions{});
    if (!window) return std::unexpected(window.error());
    const auto repaint = window->gui().repaint();
    // The waker has a task from the queue request a frame. It captures the repaint handle by value
    // and not the window. The queue is used before the App constructor could supply one, so it
    // must be set already.
    services.tasks->waker()->set([repaint] { repaint->request(); });
    services.window = main_window_commands(*window);
    // Building the localisation validates the built-in catalogue: a broken one stops
    // the process ("validated bundled catalogues").
    auto app = App::try_new_with_startup_path(window->gui(), lib_settings::app_storage::AppStorage::open_default(),
                                              std::move(startup_path), std::move(services));
    if (!app) return std::unexpected(app.error());
    // The callback borrows the application by reference, which holds because it is used only while
    // this call runs.
    window->run([&](lib_gui::Context& ctx) { (*app)->ui(ctx); });
    (*app)->save_storage();
    return lib_utils::ok();
}

}  // namespace lib_ovx::app
