// Editing a level viewport's selection at full scale.
//
// Goals:
//   - the plan clipboard's payload written and read back for 2,000 path points, 2,000
//     segments and 500 signs ≤ 20 ms (BM_PayloadWriteRead); peers: the write alone
//     (BM_PayloadWrite) and the read alone (BM_PayloadRead).
//   - a group drag of 2,000 selected points: its release (the one layout command built
//     and sent) and the preview's sync against the model ≤ 2 ms
//     (BM_GroupDragReleaseAndSync, the sync right after the release, before the model
//     has the move); and the sync once the model shows every moved position, the
//     hardest case, every item read (BM_GroupDragPreviewSync, the viewport's preview
//     part alone; the copy of the preview put back each time is included).
// Counters: peak_heap_KB (largest heap growth in one iteration), bytes (payload size).

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "counting_allocator.hpp"
#include "level_viewport_probe.hpp"
#include "lib_gui/plan/clipboard.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/level/levels.hpp"
#include "lib_model/model/model.hpp"

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::plan::Clipboard;
using lib_gui::plan::viewport::FrameInput;
using lib_gui::plan::viewport::LevelViewport;
using lib_model::path::PathPointKind;

Clipboard make_clipboard() {
    Clipboard c;
    for (int i = 0; i < 2000; ++i) {
        c.pathpoints.push_back({i % 7 == 0 ? "Room " + std::to_string(i) : "", i % 11 == 0 ? "near the lifts" : "",
                                lib_model::PathPointId::new_v4(), Pos2{0.37f * i, 12.5f + 0.013f * i},
                                Vec2{0.70710677f, -0.70710677f},
                                i % 3 == 0 ? PathPointKind::DecisionPoint : PathPointKind::PathPoint});
    }
    for (int i = 0; i < 2000; ++i) {
        c.pathsegments.push_back({lib_model::PathSegmentId::new_v4(), c.pathpoints[i].id,
                                  c.pathpoints[(i + 1) % 2000].id, 1.0f + 0.1f * (i % 5)});
    }
    for (int i = 0; i < 500; ++i) {
        const auto& dp = c.pathpoints[static_cast<std::size_t>(i) * 3];
        c.signs.push_back({lib_model::SignTypeKey::new_v4(), dp.id, dp.pos, dp.pos + Vec2{0.4f, 0.3f}, 0.7853982f,
                           lib_model::sign::sign_type::enums::SignCategory::Direction, lib_model::SignKey::new_v4(),
                           Vec2{0.70710677f, 0.70710677f}});
    }
    c.compute_bounds();
    return c;
}

void BM_PayloadWriteRead(benchmark::State& state) {
    const Clipboard c = make_clipboard();
    std::int64_t peak = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto scope = bench_memory::PeakScope();
        auto text = c.to_payload_string();
        auto read = Clipboard::from_payload_string(*text);
        benchmark::DoNotOptimize(read);
        bytes = text->size();
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PayloadWriteRead)->Unit(benchmark::kMillisecond);

void BM_PayloadWrite(benchmark::State& state) {
    const Clipboard c = make_clipboard();
    for (auto _ : state) benchmark::DoNotOptimize(c.to_payload_string());
}
BENCHMARK(BM_PayloadWrite)->Unit(benchmark::kMillisecond);

void BM_PayloadRead(benchmark::State& state) {
    const std::string text = *make_clipboard().to_payload_string();
    for (auto _ : state) benchmark::DoNotOptimize(Clipboard::from_payload_string(text));
}
BENCHMARK(BM_PayloadRead)->Unit(benchmark::kMillisecond);

// A level of 2,000 points in a 50 × 40 grid, all selected, in a headless viewport.
struct Scene {
    lib_model::LevelKey level = lib_model::LevelKey::new_v4();
    lib_model::commands::ModelHandle model;
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    std::unique_ptr<lib_gui::Context> ctx;
    std::unique_ptr<LevelViewport> vp;
    std::vector<lib_model::graph::NodeIndex> points;

    Scene() {
        {
            auto m = model.write();
            auto made = lib_model::level::levels::Level::new_level("L0", "Ground", lib_model::units::LengthUnit::Meter, 0.0f);
            made.ms_rect = Rect{{-10, -10}, {110, 90}};
            m->levels.insert_with_key(level, made);
            for (int i = 0; i < 2000; ++i) {
                const auto id =
                    m->add_pathpoint_at_level_pos2_id(level, std::nullopt, Pos2{2.0f * (i % 50), 2.0f * (i / 50)});
                points.push_back(*m->pathpoint_index_by_id(*id));
            }
        }
        settings.write()->project.fit_to_screen = false;
        ctx = lib_gui::Context::create();
        vp = std::make_unique<LevelViewport>(level, model, settings, dispatcher);
        set_view(*vp, lib_gui::plan::viewport::ViewTransform{Vec2{10, -10}, Vec2{100, 900}});
        set_needs_initial_fit(*vp, false);
        for (const auto index : points) vp->set_pp_selected(index, true);
    }

    void frame(const FrameInput& input) {
        ctx->prepare_frame();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1800, 1100);
        io.DeltaTime = 1.0f / 60.0f;
        ctx->begin_frame();
        (void)vp->handle_input(*ctx, input, 6.0f);
        ctx->end_frame();
    }
    // A drag from a selected point, 30 points right, up to its release.
    void drag() {
        const Pos2 from = vp->view().model_to_screen({0, 0});
        FrameInput start;
        start.hovered = true;
        start.pointer = start.hover_pos = start.interaction_pos = from + Vec2{10, 0};
        start.press_origin = from;
        start.primary_down = start.button_down_on = start.drag_started = start.dragged = true;
        frame(start);
        FrameInput move = start;
        move.drag_started = false;
        move.pointer = move.hover_pos = move.interaction_pos = from + Vec2{30, 0};
        frame(move);
    }
    FrameInput release() const {
        const Pos2 from = vp->view().model_to_screen({0, 0});
        FrameInput stop;
        stop.hovered = true;
        stop.pointer = stop.hover_pos = stop.interaction_pos = from + Vec2{30, 0};
        stop.press_origin = from;
        stop.drag_stopped = true;
        return stop;
    }
};

void BM_GroupDragReleaseAndSync(benchmark::State& state) {
    Scene scene;
    scene.vp->update_group_selection_mode(*scene.ctx);
    std::int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.drag();
        const FrameInput stop = scene.release();
        state.ResumeTiming();
        const auto scope = bench_memory::PeakScope();
        scene.frame(stop);
        scene.vp->settle_drag_previews();
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
    state.counters["items"] = 2000;
}
BENCHMARK(BM_GroupDragReleaseAndSync)->Unit(benchmark::kMillisecond);

void BM_GroupDragPreviewSync(benchmark::State& state) {
    Scene scene;
    // A drag of every point 6 m to the right, released, and the model showing the moved
    // positions: every item is read before the preview ends.
    lib_gui::plan::viewport::GroupDragState drag;
    {
        const auto model = scene.model.read();
        for (const auto index : scene.points) drag.pathpoint_origins.emplace(index, model->paths.node_weight(index)->pos2);
    }
    lib_gui::plan::viewport::DragPreviews sent;
    sent.start_group(drag);
    sent.move_group(Vec2{6, 0});
    {
        const auto model = scene.model.read();
        benchmark::DoNotOptimize(sent.release_group(*model, 0.0));
    }
    {
        auto model = scene.model.write();
        for (const auto& [index, origin] : drag.pathpoint_origins) {
            (void)model->move_pathpoint(index, origin + Vec2{6, 0});
        }
    }
    const auto model = scene.model.read();
    for (auto _ : state) {
        lib_gui::plan::viewport::DragPreviews previews = sent;
        previews.settle_group(*model, 0.5);
        benchmark::DoNotOptimize(previews.group());
    }
    state.counters["items"] = static_cast<double>(drag.pathpoint_origins.size());
}
BENCHMARK(BM_GroupDragPreviewSync)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
