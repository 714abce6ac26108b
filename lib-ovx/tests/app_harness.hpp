#pragma once
// The application run headlessly: a GUI context without a window, a recording window,
// the termination handshake, a private runtime folder, a storage file and scripted file
// panels. Frames are run one by one with synthetic input; background work (loader and
// save threads) wakes the harness through the main-thread waker, so a test waits for it
// without sleeping.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib_gui/testing/headless.hpp"
#include "lib_gui/testing/screen_windows.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/central_panel.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_utils/file_dialog.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/testing/files.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"

namespace app_harness {

using lib_ovx::app::App;
using lib_ovx::app::PendingProjectAction;

class RecordingWindow final : public lib_ovx::window::WindowCommands {
public:
    void set_title(std::string_view title) override { titles.emplace_back(title); }
    bool close_requested() override { return close_pressed; }
    void cancel_close() override {
        close_pressed = false;
        ++cancelled_closes;
    }
    void close() override { closed = true; }
    void raise() override { ++raises; }
    std::vector<lib_ovx::window::DroppedFile> dropped_files() override { return std::exchange(drops, {}); }

    std::vector<std::string> titles;
    bool close_pressed = false;
    int cancelled_closes = 0;
    bool closed = false;
    int raises = 0;
    std::vector<lib_ovx::window::DroppedFile> drops;
};

inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The project file fixtures of lib-project's tests.
inline std::filesystem::path fixture(int version) {
    return std::filesystem::path(OVX_SOURCE_DIR) / "lib-project/tests/file_fixtures" /
           ("version_" + std::to_string(version) + ".ovx");
}

// A project over `model` with its window, as the shell makes one.
inline lib_ovx::app::OpenProject windowed_project(lib_model::model::Model model) {
    const lib_ovx::project_window::WindowMaker windows;
    return windows.open(std::move(*lib_project::project::Project::build_from_model_settings_meta(
        lib_project::project::ModelHandle::make(std::move(model)), lib_project::project::SettingsHandle::make(),
        lib_project::meta::Meta::new_project(), windows.factory())));
}

struct Harness {
    lib_utils::test_help::CaptureLogger& log = lib_utils::test_help::CaptureLogger::install();
    lib_utils::test_help::TempDir dir;
    std::shared_ptr<lib_utils::file_dialog::ScriptedFileDialogs> dialogs =
        std::make_shared<lib_utils::file_dialog::ScriptedFileDialogs>();
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    std::shared_ptr<lib_utils::termination::LocalTermination> termination =
        std::make_shared<lib_utils::termination::LocalTermination>();
    lib_utils::Receiver<int> wakes = lib_utils::channel<int>().second;
    lib_gui::testing::Headless headless;
    lib_gui::platform::RawInputRecorder recorder;
    lib_gui::platform::InputFeed feed;
    std::unique_ptr<App> app;

    // `display`: the size of the headless display.
    explicit Harness(std::optional<std::filesystem::path> startup = std::nullopt,
                     std::optional<std::string> storage_text = std::nullopt,
                     ImVec2 display = ImVec2(1280.0f, 800.0f))
        : headless(display) {
        (void)lib_utils::termination::take_quit_requested();
        lib_utils::file_dialog::install_file_dialogs(dialogs);
        std::filesystem::create_directory(dir / "runtime");
        lib_ovx::app::AppServices services;
        services.window = window;
        services.termination = termination;
        services.runtime_dir = dir / "runtime";
        auto [woken, wakes_end] = lib_utils::channel<int>();
        wakes = std::move(wakes_end);
        services.tasks->waker()->set([woken = woken] { (void)woken.send(1); });
        termination->set_wake([woken = woken] { (void)woken.send(1); });
        if (storage_text) std::ofstream(storage_file()) << *storage_text;
        auto built = App::try_new_with_startup_path(headless.ctx(), lib_settings::app_storage::AppStorage::open(storage_file()),
                                                    std::move(startup), std::move(services));
        EXPECT_TRUE(built);
        app = std::move(*built);
    }

    std::filesystem::path storage_file() const { return dir / "app.ron"; }
    lib_gui::Context& ctx() { return headless.ctx(); }

    void frame(const lib_gui::testing::Input& input = {}) {
        headless.frame([&] { app->ui(ctx()); }, input);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
    // Key events as the window records them, then frames until they are all fed (and one
    // more): each frame takes its share as the window's frames do.
    void keys(const std::vector<lib_gui::platform::RawEvent>& events) {
        for (const auto& event : events) recorder.push(event);
        do {
            headless.raw_frame([&] { app->ui(ctx()); }, recorder, feed);
        } while (recorder.has_waiting());
        headless.raw_frame([&] { app->ui(ctx()); }, recorder, feed);
    }
    void press(lib_gui::Key key, lib_gui::Modifiers modifiers = {}) {
        lib_gui::testing::Input down;
        down.keys_down = {key};
        down.modifiers = modifiers;
        frame(down);
    }
    // Waits for background work to hand something to the main thread, then runs a frame.
    void await_background() {
        ASSERT_TRUE(wakes.recv_timeout(std::chrono::seconds(30))) << "nothing came back";
        while (wakes.try_recv()) {
        }
        frame();
    }
    // Runs frames until `done` holds; after three frames that did not get there it waits
    // for background work (a save starts its thread in the third frame after its
    // request, once the saving dialog is on screen).
    template <class Done>
    void until(Done done, int rounds = 20) {
        for (int i = 0; i < rounds && !done(); ++i) {
            bool reached = false;
            for (int f = 0; f < 3 && !reached; ++f) {
                frame();
                reached = done();
            }
            if (!reached) await_background();
        }
        ASSERT_TRUE(done());
    }
    // The frames from a save request to its thread: the dialog laid out, then shown.
    void frames_to_save_thread() { frames(3); }

    // A new project with its window, as the New project dialog makes one (not yet
    // installed).
    lib_ovx::app::OpenProject new_project() {
        const lib_ovx::project_window::WindowMaker windows;
        auto project = lib_project::project::Project::new_with_options({}, app->localisation.catalogues, windows.factory());
        EXPECT_TRUE(project);
        return windows.open(project ? std::move(*project) : nullptr);
    }

    // The open project (null when none).
    lib_project::project::Project* project() {
        auto& list = app->projects;
        return list.empty() ? nullptr : list.front().get();
    }
    // The open project's window (null when none).
    lib_ovx::project_window::ProjectWindow* project_window() {
        auto& list = app->projects;
        return list.empty() ? nullptr : list.front().window;
    }
    bool project_open() { return project() != nullptr; }
    // The panes of the open project's dock whose contents the last frame drew, in the
    // layout's order.
    std::vector<lib_gui::dock::TileId> drawn_panes() {
        std::vector<lib_gui::dock::TileId> drawn;
        auto* shown = project_window();
        if (shown == nullptr) return drawn;
        const auto& tree = shown->dock().tree();
        const auto& rects = shown->dock().dock().last_layout.rects;
        for (const lib_gui::dock::TileId id : lib_gui::dock::shown_tiles(tree)) {
            const auto rect = rects.find(id);
            if (lib_gui::dock::pane_of(tree.tiles, id) != nullptr && rect != rects.end() &&
                lib_gui::testing::child_area_drew_within(rect->second)) {
                drawn.push_back(id);
            }
        }
        return drawn;
    }
    std::string title() const { return window->titles.empty() ? std::string() : window->titles.back(); }

    // Opens a project file by path and waits for it.
    void open(const std::filesystem::path& path) {
        app->request_project_action(ctx(), PendingProjectAction{PendingProjectAction::Open{path}});
        until([&] { return !ctx().memory().get<std::string>(lib_gui::Id::from_text("project_pick_and_load_from_file_cursor")); });
        forget_wakes();
    }
    // Drops the wake-ups of work already handled.
    void forget_wakes() {
        while (wakes.try_recv()) {
        }
    }
    // A copy of a fixture in the temporary folder.
    std::filesystem::path copy_fixture(int version, const std::string& name) {
        std::filesystem::copy_file(fixture(version), dir / name, std::filesystem::copy_options::overwrite_existing);
        return dir / name;
    }
    // Makes the open project modified by a change recorded nowhere but the model's flag.
    void modify() { project()->model().write()->model_dirty = true; }

    bool logged(const std::string& line) const {
        for (const auto& l : log.lines()) {
            if (l == line) return true;
        }
        return false;
    }
    bool logged_prefix(const std::string& prefix) const {
        for (const auto& l : log.lines()) {
            if (l.starts_with(prefix)) return true;
        }
        return false;
    }
};

}  // namespace app_harness
