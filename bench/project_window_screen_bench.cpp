// The project window's frame on a real screen: the planner's own window (GLFW, OpenGL
// 3.3) at 1800 × 1100 with the hospital project open in its dock (the first level's
// tab, the message schedule, the sign-face pane and the dictionary), each frame drawn
// and its buffers swapped, then `glFinish` so that the renderer's work is counted.
// Meant for a virtual display with Mesa's software renderer:
//
//   Xvfb :32 -screen 0 1920x1200x24 &
//   DISPLAY=:32 build/bench/project_window_screen_bench --benchmark_repetitions=5 2>/dev/null
//
// BM_ProjectWindowFrameOnScreen: wall time of one frame (goal ≤ 50 ms under Xvfb);
// counters: the renderer the window got, the frame's draw-list vertices. Peer
// BM_EmptyFrameOnScreen: the same window drawing nothing but its background.
// BM_LevelViewportFrameOnScreen: one level viewport over the whole 1800 × 1100 canvas of
// the same window, showing the plan benchmarks' large level (bench/plan_level_model.hpp:
// 5,000 points, 6,000 segments, 1,500 signs) fitted to it, every pass of the painter
// (goal ≤ 50 ms under Xvfb), with the frame's vertices.
// Skips without a display.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <GL/gl.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "hospital_model.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_log/setup.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_ovx/main_window.hpp"
#include "lib_project/project/project.hpp"
#include "plan_level_model.hpp"
#include "planner_window.hpp"

namespace {

using lib_ovx::main_window::MainWindow;

// The planner's window and application, opened once per process (one window at a time).
struct ScreenApp {
    std::optional<MainWindow> window;
    std::unique_ptr<lib_ovx::app::App> app;
    std::string error;

    ScreenApp() {
        if (auto failed = bench_planner_window::open(window, app)) error = std::move(*failed);
    }

    // One frame drawn, swapped and finished by the renderer.
    void frame(bool with_app) {
        window->run_frame([&](lib_gui::Context& ctx) {
            ctx.request_repaint();  // an idle window draws only when asked
            if (with_app) app->ui(ctx);
        });
        glFinish();
    }
};

ScreenApp& screen_app() {
    static ScreenApp app;
    return app;
}

std::string gl_text(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

void BM_ProjectWindowFrameOnScreen(benchmark::State& state) {
    ScreenApp& s = screen_app();
    if (!s.app) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    auto model = bench_hospital::make_hospital_model();
    const auto first_level = model.levels.ordered_iter().front()->first;
    const lib_ovx::project_window::WindowMaker windows;
    auto project = lib_project::project::Project::build_from_model_settings_meta(
        lib_project::project::ModelHandle::make(std::move(model)), lib_project::project::SettingsHandle::make(),
        lib_project::meta::Meta::new_project(), windows.factory());
    if (!project) {
        state.SkipWithError(project.error().message.c_str());
        return;
    }
    s.app->projects.push_back(windows.open(std::move(*project)));
    s.app->projects.front()->open_level_tab(first_level);
    for (int i = 0; i < 10; ++i) s.frame(true);
    for (auto _ : state) s.frame(true);
    state.counters["vertices"] = ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0;
    state.SetLabel(gl_text(GL_RENDERER));
    s.app->projects.clear();
    s.frame(true);
}
BENCHMARK(BM_ProjectWindowFrameOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_EmptyFrameOnScreen(benchmark::State& state) {
    ScreenApp& s = screen_app();
    if (!s.app) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (int i = 0; i < 3; ++i) s.frame(false);
    for (auto _ : state) s.frame(false);
    state.SetLabel(gl_text(GL_RENDERER));
}
BENCHMARK(BM_EmptyFrameOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LevelViewportFrameOnScreen(benchmark::State& state) {
    ScreenApp& s = screen_app();
    if (!s.window) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    lib_model::LevelKey level;
    lib_model::commands::ModelHandle model(bench_plan_level::make_plan_level_model(level));
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    lib_gui::plan::viewport::LevelViewport viewport(level, model, settings, dispatcher);
    const lib_geometry::Rect canvas{{0, 0}, {1800, 1100}};
    const auto draw = [&](lib_gui::Context& ctx) {
        ctx.request_repaint();
        (void)viewport.run_frame(ctx, canvas, {}, {});
    };
    for (int i = 0; i < 5; ++i) {  // fits the level and builds the plan font
        s.window->run_frame(draw);
        glFinish();
    }
    for (auto _ : state) {
        s.window->run_frame(draw);
        glFinish();
    }
    state.counters["vertices"] = ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0;
    state.SetLabel(gl_text(GL_RENDERER));
}
BENCHMARK(BM_LevelViewportFrameOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
