// The project window's frame at hospital scale, the frame after a burst of warnings, and
// the Edit menu's layout.
//
//   build/bench/project_window_bench 2>/dev/null   (the warnings also go to the console)
//
// Every benchmark runs in one application built once, as the planner's process has one:
// the log forwarding that turns warnings into toasts can be installed once per process.
//
// BM_ProjectWindowFrame: the hospital project (bench/hospital_model.hpp) open in the
// application, built headlessly at 1800 × 1100, in the planner's dock: its first level's
// tab, the message schedule, the sign-face pane and the destination dictionary shown; the CPU time of one whole frame (the application's
// `ui`, the toolkit's frame and the draw lists), after the first frames have laid it
// out. Goal ≤ 12 ms.
//
// BM_FrameAfterThousandWarnings: 1,000 warnings of different texts logged in one frame
// (the hardest shape: nothing merges); the time of the next frame, which turns them into
// toasts and draws at most eight. Goal < 16 ms. Peer BM_QuietFrame: the same
// application's frame without warnings.
//
// BM_EditMenuLayout: the Edit menu's entries laid out with the toolkit's text widths,
// an undo description long enough to be truncated at 300 points. Goal ≤ 0.2 ms. Peer
// BM_EditMenuTextWidths: the toolkit measuring the same fourteen texts once each.
//
// Peak memory: run one benchmark under /usr/bin/time -v with --benchmark_filter.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>

#include "hospital_model.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_log/setup.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/menu_layout.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/log.hpp"

namespace {

constexpr std::string_view kLogTarget = "project_window_bench";

class BenchWindow final : public lib_ovx::window::WindowCommands {
public:
    void set_title(std::string_view) override {}
    bool close_requested() override { return false; }
    void cancel_close() override {}
    void close() override {}
    void raise() override {}
    std::vector<lib_ovx::window::DroppedFile> dropped_files() override { return {}; }
};

// The application as the planner builds it, without a window system.
struct HeadlessApp {
    std::unique_ptr<lib_gui::Context> ctx = lib_gui::Context::create();
    std::unique_ptr<lib_ovx::app::App> app;

    HeadlessApp() {
        lib_log::setup::setup_logging();
        ImGui::GetIO().DisplaySize = ImVec2(1800, 1100);
        // As the planner's renderer does: draw lists past 64k vertices use offsets.
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        lib_ovx::app::AppServices services;
        services.window = std::make_shared<BenchWindow>();
        app = std::move(*lib_ovx::app::App::try_new_with_startup_path(*ctx, std::nullopt, std::nullopt,
                                                                     std::move(services)));
    }
    void frame() {
        ctx->prepare_frame();
        ctx->begin_frame();
        app->ui(*ctx);
        ctx->end_frame();
    }
};

HeadlessApp& shared_app() {
    static HeadlessApp app;
    return app;
}

void BM_ProjectWindowFrame(benchmark::State& state) {
    HeadlessApp& h = shared_app();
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
    h.app->projects.push_back(windows.open(std::move(*project)));
    lib_project::project::Project* open = h.app->projects.front().get();
    open->open_level_tab(first_level);
    for (int i = 0; i < 5; ++i) h.frame();
    for (auto _ : state) h.frame();
    // The other benchmarks measure the application without a project.
    h.app->projects.clear();
    h.frame();
}
BENCHMARK(BM_ProjectWindowFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FrameAfterThousandWarnings(benchmark::State& state) {
    HeadlessApp& h = shared_app();
    for (int i = 0; i < 3; ++i) h.frame();
    int burst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 1000; ++i) OVX_WARN("Warning {} of burst {}: the drawing could not be read", i, burst);
        ++burst;
        state.ResumeTiming();
        h.frame();
    }
}
BENCHMARK(BM_FrameAfterThousandWarnings)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_QuietFrame(benchmark::State& state) {
    HeadlessApp& h = shared_app();
    for (int i = 0; i < 3; ++i) h.frame();
    for (auto _ : state) h.frame();
}
BENCHMARK(BM_QuietFrame)->Unit(benchmark::kMillisecond);

lib_ovx::app::EditMenuLabels edit_labels() {
    return {"Undo Move 2,000 path points, 500 signs and their labels on level L03 (Outpatients, east wing)",
            "Redo Rename destination \"Radiology – reception\"",
            "Copy Objects",
            "Cut Objects",
            "Copy as Image",
            "Paste",
            "Delete"};
}
lib_ovx::app::EditMenuLabels edit_shortcuts() {
    return {"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+C", "Ctrl+X", "Ctrl+Shift+C", "Ctrl+V", "Delete"};
}

void BM_EditMenuLayout(benchmark::State& state) {
    HeadlessApp& h = shared_app();
    h.frame();
    h.ctx->prepare_frame();
    h.ctx->begin_frame();
    const auto width = lib_ovx::app::current_text_width(*h.ctx);
    const auto measures = lib_ovx::app::current_menu_measures();
    const auto labels = edit_labels();
    const auto shortcuts = edit_shortcuts();
    for (auto _ : state) {
        auto layout = lib_ovx::app::edit_menu_layout(width, measures, labels, shortcuts, 300.0f);
        benchmark::DoNotOptimize(layout);
    }
    h.ctx->end_frame();
}
BENCHMARK(BM_EditMenuLayout)->Unit(benchmark::kMicrosecond);

void BM_EditMenuTextWidths(benchmark::State& state) {
    HeadlessApp& h = shared_app();
    h.frame();
    h.ctx->prepare_frame();
    h.ctx->begin_frame();
    const auto labels = edit_labels();
    const auto shortcuts = edit_shortcuts();
    for (auto _ : state) {
        float total = 0.0f;
        for (const auto* set : {&labels, &shortcuts}) {
            for (const std::string* text : {&set->undo, &set->redo, &set->copy_objects, &set->cut_objects,
                                            &set->copy_image, &set->paste, &set->delete_selection}) {
                total += ImGui::CalcTextSize(text->c_str()).x;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    h.ctx->end_frame();
}
BENCHMARK(BM_EditMenuTextWidths)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
