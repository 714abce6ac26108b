// The Level Manager and the project properties over a hospital-scale project: 30 levels,
// 60,000 path points, 4,000 signs with their messages, 15,000 destinations, 2,000
// groups and 40,000 memberships.
//
//   build/bench/level_manager_bench
//
// BM_LevelDeleteImpact: the deletion impact of the level with the most path points (one
// pass over its points, one over all sign messages, the orphan groups over the
// memberships), as the dialog computes it when the model changed. Peer
// BM_LevelDeleteImpactCached: the dialog's frame while the model is unchanged (the
// impact kept for the model revision). BM_DecisionPointResetLists: both reset lists of
// the project properties (a literal scan of every path point). BM_SigningDistanceApplyCounts:
// the three Apply counts of the signing-distance line with a change pending and both
// boxes ticked; peer BM_SigningDistanceApplyCountsKept: the same counts in a frame in
// which the model and the change are unchanged (kept per model revision). BM_LevelManagerFrame: one headless frame of the Level Manager window
// (list of 30 levels, details of the first). BM_ConfiguratorLevelsFrame: one headless
// frame of the new-project configurator on its Levels tab over the same project. Each
// reports the peak heap ("peak_kib").

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <memory>

#include "counting_allocator.hpp"
#include "hospital_model.hpp"
#include "lib_gui/editors/levels_editor/level_delete.hpp"
#include "lib_gui/editors/levels_editor/levels_editor.hpp"
#include "lib_gui/editors/new_project_configurator.hpp"
#include "lib_gui/editors/project_editor/project_editor.hpp"
#include "lib_gui/editors/signing_distance_editor.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/messenger.hpp"

namespace {

namespace le = lib_gui::editors::levels_editor;
namespace sde = lib_gui::editors;

// The signs carry the messages the builder writes for them (no generation per sign
// while the model is built: that alone would take minutes at this scale).
bench_hospital::HospitalOptions hospital_options() {
    return {.destinations = 15'000, .groups = 2'000, .members_per_group = 20};
}

const lib_model::model::Model& hospital() {
    static const lib_model::model::Model model = bench_hospital::make_hospital_model(hospital_options());
    return model;
}

// The level with the most path points.
lib_model::LevelKey fullest_level(const lib_model::model::Model& model) {
    std::map<lib_model::LevelKey, std::size_t> counts;
    for (const auto& [index, point] : model.paths.nodes()) {
        ++counts[point.level_key];
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

template <class F>
void measure(benchmark::State& state, F&& step) {
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        benchmark::DoNotOptimize(step());
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["peak_kib"] = static_cast<double>(peak) / 1024.0;
}

void BM_LevelDeleteImpact(benchmark::State& state) {
    const auto& model = hospital();
    const auto level = fullest_level(model);
    state.counters["level_points"] = static_cast<double>(model.pathpoint_iter_for_level(level).size());
    state.counters["messages"] = static_cast<double>(model.sign_messages.size());
    state.counters["memberships"] = static_cast<double>(model.destination_dictionary.memberships.size());
    measure(state, [&] { return le::collect_level_delete_impact(model, level).bound.size(); });
}
BENCHMARK(BM_LevelDeleteImpact)->Unit(benchmark::kMillisecond);

void BM_LevelDeleteImpactCached(benchmark::State& state) {
    const auto& model = hospital();
    const auto level = fullest_level(model);
    le::DeleteImpactCache cache;
    (void)cache.get(model, 1, level);
    measure(state, [&] { return cache.get(model, 1, level).bound.size(); });
}
BENCHMARK(BM_LevelDeleteImpactCached)->Unit(benchmark::kMicrosecond);

void BM_DecisionPointResetLists(benchmark::State& state) {
    auto model = bench_hospital::make_hospital_model(hospital_options());
    // Every third decision point departs from the defaults.
    std::size_t i = 0;
    for (auto [index, point] : model.paths.nodes_mut()) {
        if (++i % 3 == 0) point.only_keep_best_route_per_target = !model.default_only_keep_best_route_per_target;
    }
    measure(state, [&] {
        return lib_gui::editors::project_editor::decision_point_best_route_resets(model).size() +
               lib_gui::editors::project_editor::decision_point_aggregation_guard_resets(model).size();
    });
}
BENCHMARK(BM_DecisionPointResetLists)->Unit(benchmark::kMillisecond);

void BM_SigningDistanceApplyCounts(benchmark::State& state) {
    const auto& model = hospital();
    auto editor = sde::SigningDistanceEditor::from_model(model);
    editor.apply_to_groups = true;
    (void)editor.edit_distance(model.default_signing_distance_m + 5.0f);
    (void)editor.commit_commands();
    measure(state, [&] {
        return editor.apply_count(model, sde::SigningDistanceSelection::All) +
               editor.apply_count(model, sde::SigningDistanceSelection::Enabled) +
               editor.apply_count(model, sde::SigningDistanceSelection::Matching);
    });
}
BENCHMARK(BM_SigningDistanceApplyCounts)->Unit(benchmark::kMillisecond);

// The Apply line's frame while the model and the change stay as they were.
void BM_SigningDistanceApplyCountsKept(benchmark::State& state) {
    const auto& model = hospital();
    auto editor = sde::SigningDistanceEditor::from_model(model);
    editor.apply_to_groups = true;
    (void)editor.edit_distance(model.default_signing_distance_m + 5.0f);
    (void)editor.commit_commands();
    const auto counts = [&] {
        return editor.apply_count_cached(model, 1, sde::SigningDistanceSelection::All) +
               editor.apply_count_cached(model, 1, sde::SigningDistanceSelection::Enabled) +
               editor.apply_count_cached(model, 1, sde::SigningDistanceSelection::Matching);
    };
    (void)counts();
    measure(state, counts);
}
BENCHMARK(BM_SigningDistanceApplyCountsKept)->Unit(benchmark::kMicrosecond);

void BM_LevelManagerFrame(benchmark::State& state) {
    auto ctx = lib_gui::Context::create();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1440.0f, 1000.0f);
    io.DeltaTime = 1.0f / 60.0f;
    lib_model::commands::ModelHandle handle(bench_hospital::make_hospital_model(hospital_options()));
    lib_model::messenger::MsgDispatcher dispatcher;
    le::LevelsEditor editor(handle, dispatcher);
    bool open = true;
    const auto frame = [&] {
        ctx->prepare_frame();
        ctx->begin_frame();
        editor.show_window(*ctx, open);
        ctx->end_frame();
        return open;
    };
    for (int i = 0; i < 4; ++i) frame();
    measure(state, frame);
}
BENCHMARK(BM_LevelManagerFrame)->Unit(benchmark::kMicrosecond);

void BM_ConfiguratorLevelsFrame(benchmark::State& state) {
    namespace npc = lib_gui::editors;
    auto ctx = lib_gui::Context::create();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1440.0f, 1000.0f);
    io.DeltaTime = 1.0f / 60.0f;
    lib_model::commands::ModelHandle handle(bench_hospital::make_hospital_model(hospital_options()));
    npc::SettingsHandle settings(lib_settings::settings::Settings{});
    lib_model::messenger::MsgDispatcher dispatcher;
    npc::NewProjectConfigurator configurator(handle, settings, dispatcher);
    const auto frame = [&] {
        ctx->prepare_frame();
        ctx->begin_frame();
        const auto outcome = configurator.show_window(*ctx);
        ctx->end_frame();
        return outcome;
    };
    configurator.request_tab(*ctx, npc::ConfiguratorTab::Levels);
    for (int i = 0; i < 4; ++i) frame();
    if (configurator.current_tab() != npc::ConfiguratorTab::Levels) state.SkipWithError("not on the Levels tab");
    measure(state, frame);
}
BENCHMARK(BM_ConfiguratorLevelsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
