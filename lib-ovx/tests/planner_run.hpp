#pragma once
// One run of the planner in its real window, for the tests that drive it end to end
// (needs a display): the window, the application with its own runtime folder, and the
// driver of its input from inside the process; with helpers to wait for a condition
// frame by frame, click what the screen shows and reach the open project and its first
// level's viewport. With OVX_SCREENSHOT_DIR set, `keep_picture` writes the planner's
// last picture there as a PNG file.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/i18n/i18n.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/dock_views.hpp"
#include "lib_ovx/main_window.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_settings/app_storage.hpp"
#include "lib_utils/testing/wait.hpp"
#include "screen_driver.hpp"

#include <stb_image_write.h>

// Last: Xlib defines macros (Status, None, Bool) that clash with our names.
#include <X11/Xlib.h>

namespace planner_run {

using lib_gui::plan::UiMode;
using lib_ovx::app::App;
using lib_ovx::main_window::MainWindow;
using screen_driver::ScreenDriver;

inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets an environment variable for the test's lifetime.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Writes the shown picture to OVX_SCREENSHOT_DIR (when set) and counts its colours.
inline std::size_t keep_picture(const std::string& name) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> flipped(pixels.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                    flipped.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    }
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    if (const char* dir = std::getenv("OVX_SCREENSHOT_DIR")) {
        const std::string file = std::string(dir) + "/" + name + ".png";
        stbi_write_png(file.c_str(), width, height, 4, flipped.data(), static_cast<int>(row));
    }
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < flipped.size(); i += 4 * 97) {
        colours.insert(flipped[i] | flipped[i + 1] << 8 | flipped[i + 2] << 16);
    }
    return colours.size();
}

// The window's title as the window system holds it.
inline std::string window_title(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return {};
    std::string title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    XCloseDisplay(display);
    return title;
}

// One run of the planner: its window, the application and the driver of its input.
class PlannerRun {
public:
    PlannerRun(const std::filesystem::path& runtime_dir) {
        auto opened = MainWindow::open(lib_ovx::main_window::WindowOptions{});
        if (!opened) {
            ADD_FAILURE() << opened.error().message;
            return;
        }
        window_ = std::make_unique<MainWindow>(std::move(*opened));
        glfw_ = glfwGetCurrentContext();
        lib_ovx::app::AppServices services;
        services.window = lib_ovx::app::main_window_commands(*window_);
        services.runtime_dir = runtime_dir;
        const auto repaint = window_->gui().repaint();
        services.tasks->waker()->set([repaint] { repaint->request(); });
        auto built = App::try_new_with_startup_path(window_->gui(), lib_settings::app_storage::AppStorage::open_default(),
                                                    std::nullopt, std::move(services));
        if (!built) {
            ADD_FAILURE() << built.error().message;
            return;
        }
        app_ = std::move(*built);
        screen_ = std::make_unique<ScreenDriver>(glfw_, [this] {
            window_->run_frame([this](lib_gui::Context& ctx) {
                ctx.request_repaint();  // an idle window draws only when asked
                app_->ui(ctx);
            });
        });
        // A new window on the virtual display gets the keyboard focus some frames after it
        // is shown; input sent before then may go nowhere.
        if (!lib_utils::test_help::wait_until([this] { return glfwGetWindowAttrib(glfw_, GLFW_FOCUSED) == GLFW_TRUE; },
                                              [this] {
                                                  glfwFocusWindow(glfw_);
                                                  screen_->frame();
                                              })) {
            ADD_FAILURE() << "the window never got the keyboard";
        }
    }
    ~PlannerRun() {
        screen_.reset();
        app_.reset();
        window_.reset();
    }

    bool ready() const { return app_ != nullptr; }
    App& app() { return *app_; }
    MainWindow& window() { return *window_; }
    ScreenDriver& screen() { return *screen_; }
    lib_gui::Context& ctx() { return window_->gui(); }
    std::string text(lib_i18n::MessageId id) { return lib_gui::i18n::text(ctx(), id); }

    // Runs frames until `done` holds (background work finishes meanwhile); false when it
    // still does not once `limit` has passed.
    bool frames_until(const std::function<bool()>& done,
                      std::chrono::steady_clock::duration limit = lib_utils::test_help::kPatience) {
        return lib_utils::test_help::wait_until(done, [this] { screen_->frame(); }, limit);
    }
    // Clicks the text on screen, failing the test when it is not shown.
    void click(lib_i18n::MessageId id, std::string_view window = {}) {
        const std::string shown = text(id);
        // A window appearing is laid out in a first frame that shows nothing.
        (void)frames_until([&] { return screen_->find_text(shown, window).has_value(); });
        if (!screen_->click_text(shown, window)) {
            keep_picture(std::string("missing-") + std::string(id.view()));
            FAIL() << "not on screen: " << shown;
        }
    }
    // Opens a menu of the menu bar and chooses an entry.
    // A press that reaches the window before it takes input leaves the menu shut: the
    // title is clicked again then (never while the menu shows, which would shut it).
    void menu(lib_i18n::MessageId title, lib_i18n::MessageId entry) {
        const std::string shown = text(entry);
        for (int attempt = 0; attempt < 3; ++attempt) {
            click(title, "##MainMenuBar");
            screen_->frame();
            const auto menu_shown = [&] { return screen_->find_text(shown, "##Menu_").has_value(); };
            if (frames_until(menu_shown, std::chrono::seconds(5))) break;
        }
        click(entry, "##Menu_");
        screen_->frames(2);
    }

    lib_project::project::Project* project() {
        auto& list = app_->projects;
        return list.empty() ? nullptr : list.front().get();
    }
    lib_project::project::ModelHandle model() { return project()->model(); }
    lib_ovx::dock_views::DockViews* dock() {
        auto& list = app_->projects;
        return list.empty() || list.front().window == nullptr ? nullptr : &list.front().window->dock();
    }
    // The viewport of the project's first level.
    lib_gui::plan::viewport::LevelViewport* viewport() {
        lib_model::LevelKey level;
        {
            const auto model_read = model().read();
            if (model_read->levels.size() == 0) return nullptr;
            level = model_read->levels.iter().begin()->first;
        }
        auto* views = dock();
        if (views == nullptr) return nullptr;
        return views->dock().level_viewport_for_level_key(level);
    }
    std::string title() { return window_title(window_->native_handle()); }
    std::optional<UiMode> mode(const lib_gui::plan::viewport::LevelViewport* vp) { return vp->ui_mode(); }

private:
    std::unique_ptr<MainWindow> window_;
    GLFWwindow* glfw_ = nullptr;
    std::unique_ptr<App> app_;
    std::unique_ptr<ScreenDriver> screen_;
};

}  // namespace planner_run
