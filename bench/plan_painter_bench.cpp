// The plan painter on one large level (bench/hospital_model.hpp with one level of
// 5,000 path points — 600 target points, 900 decision points — and 6,000 segments,
// and 1,500 signs of two- to four-faced types placed at its decision points).
//
// Goal: building the painter's shapes ≤ 4 ms CPU per frame, apart from submission to
// the graphics system (BM_PlanPainterShapes: one `PathnetDrawer::draw` into a
// recording sink, every pass, target labels on as by default; the sink's list is
// reused). Peer: BM_RecordingStandIn, the stand-in painter that only computes where
// each item would go. Counters: shapes (per frame), peak_heap_KB (largest heap growth
// of one iteration).
//
// Goal: one sign's overlay rows ≤ 0.5 ms (BM_SignOverlayRows: the whole sign overlay of
// the hospital level's sign with the most faces (up to four) and messages, among
// 1,500 signs and 20,000 stored messages — the face
// context with every face's plan computed once, then a row per message, as in the first
// frame after a model change; BM_SignOverlayRowsCachedFrame: the same rows as the level
// viewport hands them to the painter in every other frame, kept per model revision).
// Peer: BM_SignOverlayRowsOneByOne, a row per message each building its sign's context
// anew.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

#include "level_viewport_probe.hpp"
#include "counting_allocator.hpp"
#include "hospital_model.hpp"
#include "lib_gui/plan/painter/pathnet_drawer.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_model/bus/messenger.hpp"
#include "plan_level_model.hpp"

namespace {

using lib_geometry::Rect;
using lib_gui::plan::viewport::LevelViewport;
using lib_model::LevelKey;
using lib_model::model::Model;
using lib_model::path::PathPointKind;
using lib_model::sign::sign_type::FaceConfiguration;
using lib_model::sign::sign_type::SignCategory;

const Rect kCanvas{{0, 0}, {1800, 1100}};

struct Scene {
    LevelKey level;
    lib_model::commands::ModelHandle model;
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    std::unique_ptr<lib_gui::Context> ctx;
    std::unique_ptr<LevelViewport> vp;
    Scene() : model(bench_plan_level::make_plan_level_model(level)) {
        ctx = lib_gui::Context::create();
        // The OpenGL back end draws lists beyond 64k vertices through vertex offsets;
        // this headless context stands in for it.
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        vp = std::make_unique<LevelViewport>(level, model, settings, dispatcher);
        for (int i = 0; i < 3; ++i) {  // fits the level and builds the plan font
            ctx->prepare_frame();
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(kCanvas.max.x, kCanvas.max.y);
            io.DeltaTime = 1.0f / 60.0f;
            ctx->begin_frame();
            vp->run_frame(*ctx, kCanvas, {}, {});
            ctx->end_frame();
        }
    }
};

Scene& scene() {
    static Scene built;
    return built;
}

void BM_PlanPainterShapes(benchmark::State& state) {
    Scene& s = scene();
    auto items = std::make_shared<lib_gui::plan::LevelItemIndex>();
    lib_gui::plan::painter::RecordingShapeSink sink;
    const float base = s.vp->current_base_shape_size();
    std::int64_t peak = 0;
    for (auto _ : state) {
        sink.shapes.clear();
        bench_memory::PeakScope scope;
        lib_gui::plan::painter::PathnetDrawer(s.ctx.get(), sink, render_context(*s.vp), base, 1.0, s.ctx->visuals(),
                                              items.get())
            .draw();
        peak = std::max(peak, scope.peak_bytes());
        benchmark::DoNotOptimize(sink.shapes.data());
    }
    state.counters["shapes"] = static_cast<double>(sink.shapes.size());
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1e3;
}
BENCHMARK(BM_PlanPainterShapes)->Unit(benchmark::kMillisecond);

void BM_RecordingStandIn(benchmark::State& state) {
    Scene& s = scene();
    lib_gui::plan::RecordingPlanPainter painter;
    const float base = s.vp->current_base_shape_size();
    for (auto _ : state) painter.draw(*s.ctx, base, kCanvas, render_context(*s.vp));
}
BENCHMARK(BM_RecordingStandIn)->Unit(benchmark::kMillisecond);

// The hospital level with generated messages: 5,000 points, 6,000 segments, 1,500
// signs of two to four faces, about 20,000 messages; the overlay's sign is the
// four-faced sign with the most messages.
Model make_overlay_model() {
    bench_hospital::HospitalOptions options;
    options.levels = 1;
    options.points = 5'000;
    options.segments = 6'000;
    options.removed_points = 0;
    options.signs = 1'500;
    options.messages_per_face = 5;
    return bench_hospital::make_hospital_model(options);
}

// The sign with the most faces (up to four), of those the one with the most messages.
lib_model::SignKey overlay_sign(const Model& model) {
    lib_model::SignKey sign;
    std::pair<std::size_t, std::size_t> best{0, 0};
    for (const auto& [key, record] : model.signs) {
        std::size_t count = 0;
        for (const auto& face : model.sign_face_refs_for_sign(key)) {
            count += model.sign_messages.entries_for_face(face).size();
        }
        const std::pair<std::size_t, std::size_t> rank{std::min<std::size_t>(record.faces.size(), 4), count};
        if (rank > best) {
            best = rank;
            sign = key;
        }
    }
    return sign;
}

struct OverlayScene {
    Model model = make_overlay_model();
    lib_model::SignKey sign = overlay_sign(model);
};

OverlayScene& overlay_scene() {
    static OverlayScene built;
    return built;
}

void BM_SignOverlayRows(benchmark::State& state) {
    const OverlayScene& s = overlay_scene();
    std::int64_t peak = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        bench_memory::PeakScope scope;
        auto data = lib_gui::views::inspection::build_sign_overlay_data(s.model, s.sign);
        peak = std::max(peak, scope.peak_bytes());
        rows = 0;
        if (data) {
            for (const auto& section : data->sections) rows += section.rows.size();
        }
        benchmark::DoNotOptimize(data);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["model_messages"] = static_cast<double>(s.model.sign_messages.size());
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1e3;
}
BENCHMARK(BM_SignOverlayRows)->Unit(benchmark::kMillisecond);

// The same overlay as a level viewport hands it to the painter each frame: built once
// per model revision, then copied from the viewport's cache.
struct OverlayViewportScene {
    LevelKey level;
    lib_model::commands::ModelHandle model;
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    std::unique_ptr<LevelViewport> vp;
    lib_model::SignKey sign;
    OverlayViewportScene() : model(make_overlay_model()) {
        level = model.read()->levels.ordered_iter().front()->first;
        sign = overlay_sign(*model.read());
        vp = std::make_unique<LevelViewport>(level, model, settings, dispatcher);
        using lib_gui::plan::viewport::ActiveInspectionOverlay;
        using lib_gui::plan::viewport::InspectionTarget;
        inspection_state(*vp).active_inspection_overlay =
            ActiveInspectionOverlay{InspectionTarget{InspectionTarget::Sign{sign}}};
        (void)render_context(*vp).active_sign_overlay_data();  // the first frame builds it
    }
};

void BM_SignOverlayRowsCachedFrame(benchmark::State& state) {
    static OverlayViewportScene s;
    std::int64_t peak = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        bench_memory::PeakScope scope;
        auto data = render_context(*s.vp).active_sign_overlay_data();
        peak = std::max(peak, scope.peak_bytes());
        rows = 0;
        if (data) {
            for (const auto& section : data->sections) rows += section.rows.size();
        }
        benchmark::DoNotOptimize(data);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1e3;
}
BENCHMARK(BM_SignOverlayRowsCachedFrame)->Unit(benchmark::kMillisecond);

void BM_SignOverlayRowsOneByOne(benchmark::State& state) {
    const OverlayScene& s = overlay_scene();
    for (auto _ : state) {
        for (const auto& face : s.model.sign_face_refs_for_sign(s.sign)) {
            for (const auto& entry : s.model.sign_messages.entries_for_face(face)) {
                auto row = lib_gui::views::inspection::build_sign_overlay_row(s.model, *entry.message);
                benchmark::DoNotOptimize(row);
            }
        }
    }
}
BENCHMARK(BM_SignOverlayRowsOneByOne)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
