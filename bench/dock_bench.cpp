// The dock with 40 level tabs open (one tab container), the default panes beside them.
//
// Goal: a dock frame's own work (tidying and laying out the tree, the tab bars with
// their 40 titles, the splitters, the drop preview of a dragged tab) ≤ 0.5 ms.
//   - BM_DockTreeWork: the tree's part of a frame as plain functions (simplify, drop
//     unreachable tiles, lay out, the drop target under a moving pointer, every tab's
//     title), no toolkit.
//   - BM_DockFrame: one headless frame of the whole dock (its own work plus the shown
//     panes: one empty level plan, the dictionary editor, the empty sign-face pane);
//     BM_DockFrame_TabDragged the same while a level tab is dragged over the tree.
//   - Peer BM_EmptyToolkitFrame: the toolkit's own frame with one empty window.
// Counter: peak_heap_KB (largest heap growth in one iteration).

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <imgui.h>

#include <memory>
#include <string>

#include "counting_allocator.hpp"
#include "lib_gui/dock/dock_view_ctl.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_model/model/model.hpp"

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;

constexpr int kDockBenchTabs = 40;
const Rect kDockBenchArea{{0, 0}, {1800, 1100}};

struct DockScene {
    lib_model::commands::ModelHandle model;
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    std::unique_ptr<lib_gui::Context> ctx;
    std::unique_ptr<lib_gui::dock::DockViewCtl> dock;
    lib_gui::dock::Tree tree;

    DockScene() {
        {
            auto m = model.write();
            for (int i = 0; i < kDockBenchTabs; ++i) {
                m->levels.insert_with_key(lib_model::LevelKey::new_v4(),
                                          lib_model::level::levels::Level::new_level(
                                              fmt::format("L{}", i), fmt::format("Level {}", i),
                                              lib_model::units::LengthUnit::Meter, static_cast<float>(i) * 4.0f));
            }
        }
        ctx = lib_gui::Context::create();
        std::tie(dock, tree) = lib_gui::dock::DockViewCtl::create({model, settings, &dispatcher});
        std::vector<lib_model::LevelKey> levels;
        for (const auto& entry : model.read()->levels.ordered_iter()) levels.push_back(entry->first);
        for (const auto& level : levels) {
            dock->open_level_tab(tree, lib_gui::plan::viewport::LevelViewport::create(level, model, settings,
                                                                                      dispatcher));
        }
        for (int i = 0; i < 3; ++i) frame(ImVec2(-1, -1), false);
    }

    void frame(ImVec2 mouse, bool down) {
        ctx->prepare_frame();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(kDockBenchArea.max.x, kDockBenchArea.max.y);
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ctx->begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("dock_bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        dock->show_in(tree, *ctx, kDockBenchArea);
        ImGui::End();
        ctx->end_frame();
    }
};

DockScene& dock_scene() {
    static DockScene built;
    return built;
}

void report_dock_peak(benchmark::State& state, std::int64_t peak) {
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1e3;
}

void BM_DockTreeWork(benchmark::State& state) {
    DockScene& s = dock_scene();
    const auto dragged = lib_gui::dock::DockViewCtl::active_level_tile(s.tree)->first;
    const lib_gui::dock::DockMetrics metrics;
    std::int64_t peak = 0;
    float x = 10.0f;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        lib_gui::dock::simplify(s.tree, lib_gui::dock::DockViewCtl::dock_simplification_options());
        lib_gui::dock::drop_unreachable_tiles(s.tree);
        const auto layout = lib_gui::dock::layout_tree(s.tree, kDockBenchArea, metrics);
        x = x > 1790.0f ? 10.0f : x + 37.0f;
        auto target = lib_gui::dock::drop_target_at(s.tree, layout, metrics, dragged, Pos2{x, 700.0f});
        benchmark::DoNotOptimize(target);
        for (const auto& [tabs, bar] : layout.tab_bars) {
            for (const auto child : lib_gui::dock::children_of(s.tree.tiles, tabs)) {
                auto title = s.dock->tile_title(s.tree, child);
                benchmark::DoNotOptimize(title);
            }
        }
        peak = std::max(peak, scope.peak_bytes());
    }
    report_dock_peak(state, peak);
}
BENCHMARK(BM_DockTreeWork)->Unit(benchmark::kMicrosecond);

void BM_DockFrame(benchmark::State& state) {
    DockScene& s = dock_scene();
    std::int64_t peak = 0;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        s.frame(ImVec2(-1, -1), false);
        peak = std::max(peak, scope.peak_bytes());
    }
    report_dock_peak(state, peak);
}
BENCHMARK(BM_DockFrame)->Unit(benchmark::kMicrosecond);

void BM_DockFrame_TabDragged(benchmark::State& state) {
    DockScene& s = dock_scene();
    s.frame(ImVec2(-1, -1), false);
    // Press on the first level tab and pull it past the drag threshold.
    const auto level_tabs = *lib_gui::dock::parent_of(s.tree.tiles, lib_gui::dock::DockViewCtl::active_level_tile(s.tree)->first);
    Rect bar;
    for (const auto& [id, rect] : s.dock->last_layout.tab_bars) {
        if (id == level_tabs) bar = rect;
    }
    const ImVec2 press(bar.min.x + 20.0f, bar.center().y);
    s.frame(press, true);
    s.frame(ImVec2(press.x + 40.0f, press.y + 40.0f), true);
    std::int64_t peak = 0;
    float x = 20.0f;
    for (auto _ : state) {
        x = x > 1780.0f ? 20.0f : x + 37.0f;
        const auto scope = bench_memory::PeakScope();
        s.frame(ImVec2(x, 600.0f), true);
        peak = std::max(peak, scope.peak_bytes());
    }
    // Released outside any tab container: the tree stays as it was.
    s.frame(ImVec2(-100.0f, -100.0f), false);
    report_dock_peak(state, peak);
}
BENCHMARK(BM_DockFrame_TabDragged)->Unit(benchmark::kMicrosecond);

void BM_EmptyToolkitFrame(benchmark::State& state) {
    DockScene& s = dock_scene();
    for (auto _ : state) {
        s.ctx->prepare_frame();
        ImGui::GetIO().DisplaySize = ImVec2(kDockBenchArea.max.x, kDockBenchArea.max.y);
        s.ctx->begin_frame();
        ImGui::Begin("dock_bench_empty", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::End();
        s.ctx->end_frame();
    }
}
BENCHMARK(BM_EmptyToolkitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
