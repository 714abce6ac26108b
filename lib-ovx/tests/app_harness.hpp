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
#include "lib_ovx/app.hpp"
#include "lib_ovx/central_panel.hpp"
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
    std::unique_ptr<App> app;

    // `views`: the project's views (a plain stand-in dock unless given).
    explicit Harness(std::optional<std::filesystem::path> startup = std::nullopt,
                     std::optional<std::string> storage_text = std::nullopt,
                     lib_project::project::ViewsFactory views = lib_ovx::central_panel::stand_in_views(),
                     ImVec2 display = ImVec2(1280.0f, 800.0f))
        : headless(display) {
        (void)lib_utils::termination::take_quit_requested();
        lib_utils::file_dialog::install_file_dialogs(dialogs);
        std::filesystem::create_directory(dir / "runtime");
        lib_ovx::app::AppServices services;
        services.window = window;
        services.termination = termination;
        services.runtime_dir = dir / "runtime";
        services.views = std::move(views);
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

    // The open project (null when none).
    lib_project::project::Project* project() {
        const auto list = app->projects.write();
        return list->empty() ? nullptr : list->front().get();
    }
    bool project_open() { return project() != nullptr; }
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
