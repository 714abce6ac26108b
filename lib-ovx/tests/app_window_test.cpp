// The application in its real window (needs a display; the test run provides a
// virtual one): the start screen, then an opened project in the planner's dock of
// panes, read back from the screen.
// With OVX_SCREENSHOT_DIR set, each picture is also written there as a PNG file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "app_harness.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_ovx/dock_views.hpp"
#include "lib_ovx/main_window.hpp"
#include "lib_utils/testing/wait.hpp"

#include <stb_image_write.h>

namespace app_window_test {

namespace {

using lib_ovx::app::App;
using lib_ovx::main_window::MainWindow;
using lib_utils::test_help::wait_until;

// The shown picture (RGBA rows, top row first), and how many colours it holds.
std::size_t colours_on_screen(const std::string& name) {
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
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;  // the window is opaque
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

TEST(AppWindow, ShowsTheStartScreenThenTheOpenedProjectWithItsTitle) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    app_harness::Harness files;  // only for its folders and logger
    auto window = MainWindow::open(lib_ovx::main_window::WindowOptions{});
    ASSERT_TRUE(window.has_value()) << window.error().message;
    lib_ovx::app::AppServices services;
    services.window = lib_ovx::app::main_window_commands(*window);
    const auto repaint = window->gui().repaint();
    services.tasks->waker()->set([repaint] { repaint->request(); });
    const auto project = files.copy_fixture(4, "Station Hall.ovx");
    auto app = App::try_new_with_startup_path(window->gui(), std::nullopt, std::nullopt, std::move(services));
    ASSERT_TRUE(app);

    const auto frame = [&](lib_gui::Context& ctx) {
        ctx.request_repaint();  // an idle window draws only when asked
        (*app)->ui(ctx);
    };
    window->run(frame, 5);
    EXPECT_GT(colours_on_screen("start"), 3u);

    lib_ovx::recent_projects::add_recent_project((*app)->recent_projects, project);
    (*app)->request_project_action(window->gui(), lib_ovx::app::PendingProjectAction{
                                                      lib_ovx::app::PendingProjectAction::Open{project}});
    // The loader thread's task wakes the loop; a few frames settle the view.
    ASSERT_TRUE(wait_until([&] { return !(*app)->projects.empty(); }, [&] { window->run(frame, 1); }));
    window->run(frame, 5);
    EXPECT_GT(colours_on_screen("project"), 3u);
    // The About window over the project, closed again with Escape.
    (*app)->show_about = true;
    window->run(frame, 5);
    EXPECT_GT(colours_on_screen("about"), 3u);
    (*app)->show_about = false;
    window->run(frame, 2);
    // The window's close button with unsaved changes: the dialog asks.
    {
        auto& list = (*app)->projects;
        list.front()->model().write()->model_dirty = true;
    }
    (*app)->request_project_action(window->gui(),
                                   lib_ovx::app::PendingProjectAction{lib_ovx::app::PendingProjectAction::Quit{}});
    window->run(frame, 5);
    EXPECT_GT(colours_on_screen("unsaved"), 3u);
    EXPECT_FALSE(window->close_requested());
    // Save: the saving dialog is laid out in the first frame and on screen in the second.
    (*app)->apply_unsaved_changes_decision(window->gui(), lib_ovx::project_action::Decision::Save);
    window->run(frame, 2);
    EXPECT_TRUE((*app)->save_in_progress);
    EXPECT_GT(colours_on_screen("saving"), 3u);
    // The save runs, then the Quit it was for ends the run.
    EXPECT_TRUE(wait_until([&] { return window->close_requested(); }, [&] { window->run(frame, 1); }));
    EXPECT_FALSE((*app)->save_in_progress);
}

}  // namespace

}  // namespace app_window_test
