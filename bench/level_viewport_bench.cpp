// The level viewport on a hospital-scale project (bench/hospital_model.hpp with 40
// levels, 24,000 path points and 30,000 segments, and 6,000 signs; the largest level
// holds 400 signs and about 750 points and 900 segments).
//
// Goals, measured on the largest level at a pointer over empty plan (a miss scans
// every candidate, the hardest case):
//   - hover and click hit tests of one frame ≤ 0.3 ms (BM_HitTests_Viewport: the sign
//     and point tests of the hover, then the sign, point and segment tests of a click).
//     Peer BM_HitTests_LiteralScan: the same five tests as literal scans of every node
//     slot, edge slot and sign of the model. BM_HitTests_AfterModelChange: the
//     viewport's tests in frames where the model changed just before (a live drag
//     writes it every frame), so the level's lists are rebuilt each time.
//   - a rectangle selection of the whole level (about 2,000 items) ≤ 2 ms
//     (BM_RectangleSelection_Viewport: the release of the drag), peer
//     BM_RectangleSelection_LiteralScan.
//   - one headless frame of the viewport widget (messages, transform, input steps
//     with the hover's hit tests, the recording painter) ≤ 1 ms CPU
//     (BM_ViewportFrame; BM_ViewportFrame_AfterModelChange right after a change of the
//     model), with the toolkit's own empty frame as the peer (BM_EmptyToolkitFrame).
// Counters: peak_heap_KB (largest heap growth in one iteration, counted by the
// replaced allocator), items (selected items).

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "counting_allocator.hpp"
#include "hospital_model.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_model/bus/messenger.hpp"

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_geometry::Vec2;
using lib_gui::plan::EntityId;
using lib_gui::plan::viewport::FrameInput;
using lib_gui::plan::viewport::LevelViewport;
using lib_gui::plan::UiMode;
using lib_model::LevelKey;
using lib_model::model::Model;

constexpr float kRadius = 6.0f;
const Rect kCanvas{{0, 0}, {1800, 1100}};

// The hospital's levels, path network and dictionary, with 6,000 signs placed at
// decision points: 400 on the first level (the largest), the rest spread evenly over
// the others. The signs are placed without their messages (generating them one sign
// at a time copies the whole message map per sign, which would take the set-up
// minutes; the viewport never reads messages). The first level also gets 150 more
// points, each joined to one of its points, taken off the generated totals.
Model make_model(LevelKey& largest) {
    bench_hospital::HospitalOptions options;
    options.levels = 40;
    options.points = 24'000 - 150;
    options.segments = 30'000 - 150;
    options.signs = 0;
    Model m = bench_hospital::make_hospital_model(options);
    for (const auto* entry : m.levels.ordered_iter()) {
        if (entry->second.code == "B2") largest = entry->first;
    }
    std::map<LevelKey, std::vector<const lib_model::path::PathPoint*>> decisions;
    std::vector<lib_model::graph::NodeIndex> level_points;
    for (const auto& node : m.paths.nodes()) {
        if (node.weight.kind == lib_model::path::PathPointKind::DecisionPoint) {
            decisions[node.weight.level_key].push_back(&node.weight);
        }
        if (node.weight.level_key == largest) level_points.push_back(node.index);
    }
    lib_model::SignTypeKey type;
    for (const auto& [key, sign_type] : m.sign_types) {
        if (sign_type.category == lib_model::sign::sign_type::SignCategory::Direction) {
            type = key;
            break;
        }
    }
    const std::size_t faces = m.sign_types.get(type)->faces.size();
    std::vector<LevelKey> others;
    for (const auto& [level, points] : decisions) {
        if (level != largest) others.push_back(level);
    }
    for (int i = 0; i < 6'000; ++i) {
        const LevelKey level = i < 400 ? largest : others[static_cast<std::size_t>(i) % others.size()];
        const auto& at_level = decisions.at(level);
        const auto* at = at_level[static_cast<std::size_t>(i * 7) % at_level.size()];
        lib_model::sign::SignPrototype prototype;
        prototype.category = m.sign_types.get(type)->category;
        prototype.sign_type_key = type;
        prototype.decision_point = at->id;
        prototype.pp_pos = at->pos2;
        prototype.pos = {at->pos2.x + 0.6f, at->pos2.y - 0.6f};
        prototype.rot = 0.1f * static_cast<float>(i % 60);
        auto made = m.sign_make_id(type, level);
        auto sign = lib_model::sign::Sign::from_prototype(prototype, made->first, made->second, faces);
        (void)m.signs.insert(lib_model::SignKey::new_v4(), std::move(sign));
    }
    // Added after the signs: the decision-point pointers above stay valid until here.
    for (int i = 0; i < 150; ++i) {
        auto id = m.add_pathpoint_at_level_pos2_id(largest, std::nullopt, {1.0f * static_cast<float>(i), 100.0f});
        const auto index = *m.pathpoint_index_by_id(*id);
        (void)m.add_pathsegment(index, level_points[static_cast<std::size_t>(i) % level_points.size()]);
    }
    return m;
}

struct Scene {
    LevelKey level;
    lib_model::commands::ModelHandle model;
    lib_utils::Shared<lib_settings::settings::Settings> settings;
    lib_model::messenger::MsgDispatcher dispatcher;
    std::unique_ptr<lib_gui::Context> ctx;
    std::unique_ptr<LevelViewport> vp;
    Pos2 empty;  // a screen position over empty plan

    Scene() : model(make_model(level)) {
        settings.write()->project.fit_to_screen = false;
        ctx = lib_gui::Context::create();
        // The plan of the largest level passes 64k vertices: the OpenGL back end draws
        // such lists through vertex offsets, and this headless context stands in for it.
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        vp = std::make_unique<LevelViewport>(level, model, settings, dispatcher);
        frame(FrameInput{});  // fits the level and stores the sign anchors
        empty = vp->view().model_to_screen({90.0f, 130.0f});
    }

    void frame(const FrameInput& input) {
        ctx->prepare_frame();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(kCanvas.max.x, kCanvas.max.y);
        io.DeltaTime = 1.0f / 60.0f;
        ctx->begin_frame();
        vp->run_frame(*ctx, kCanvas, {}, input);
        ctx->end_frame();
    }
};

Scene& scene() {
    static Scene built;
    return built;
}

void report_peak(benchmark::State& state, std::int64_t peak) {
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1e3;
}

// --- Literal scans (the peer) -----------------------------------------------------------

std::optional<lib_model::graph::NodeIndex> literal_point(const Model& m, const LevelKey& level, Pos2 model_pos,
                                                         float reach) {
    for (const auto& node : m.paths.nodes()) {
        if (node.weight.level_key != level) continue;
        if ((node.weight.pos2 - model_pos).length() < reach) return node.index;
    }
    return std::nullopt;
}

std::optional<lib_model::graph::EdgeIndex> literal_segment(const Model& m, const LevelKey& level, Pos2 model_pos,
                                                           float tolerance) {
    for (const auto& edge : m.paths.edges()) {
        const auto* a = m.paths.node_weight(edge.first);
        const auto* b = m.paths.node_weight(edge.second);
        if (a == nullptr || b == nullptr || a->level_key != level || b->level_key != level) continue;
        const Vec2 ab = b->pos2 - a->pos2;
        const float length_sq = ab.length_sq();
        if (length_sq == 0.0f) continue;
        const Vec2 am = model_pos - a->pos2;
        const float t = (am.x * ab.x + am.y * ab.y) / length_sq;
        const float d = t <= 0 ? am.length() : t >= 1 ? (model_pos - b->pos2).length()
                                                      : (am - ab * t).length();
        if (d < tolerance) return edge.index;
    }
    return std::nullopt;
}

std::optional<lib_model::SignKey> literal_sign(const Model& m, const LevelKey& level,
                                               const lib_gui::plan::DrawableStateMap& states, Pos2 p, float r) {
    for (const auto& [key, sign] : m.signs) {
        auto point = m.pathpoint_by_id(sign.decision_point);
        if (!point || (*point)->level_key != level) continue;
        const auto& anchor = states.get(EntityId::sign(key)).drag_pos;
        if (anchor && (*anchor - p).length() < r) return key;
    }
    return std::nullopt;
}

// --- Hit tests --------------------------------------------------------------------------

void hit_tests_of_a_frame(LevelViewport& vp, Pos2 p) {
    benchmark::DoNotOptimize(vp.sign_by_screen_pos(p, kRadius));
    benchmark::DoNotOptimize(vp.pathpoint_by_screen_pos(p, kRadius));
    benchmark::DoNotOptimize(vp.sign_by_screen_pos(p, kRadius));
    benchmark::DoNotOptimize(vp.pathpoint_by_screen_pos(p, kRadius));
    benchmark::DoNotOptimize(vp.pathsegment_by_screen_pos(p, kRadius));
}

void BM_HitTests_Viewport(benchmark::State& state) {
    Scene& s = scene();
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        hit_tests_of_a_frame(*s.vp, s.empty);
        peak = std::max(peak, scope.peak_bytes());
    }
    report_peak(state, peak);
}
BENCHMARK(BM_HitTests_Viewport)->Unit(benchmark::kMicrosecond);

void BM_HitTests_AfterModelChange(benchmark::State& state) {
    Scene& s = scene();
    std::int64_t peak = 0;
    for (auto _ : state) {
        { auto changed = s.model.write(); }
        const bench_memory::PeakScope scope;
        hit_tests_of_a_frame(*s.vp, s.empty);
        peak = std::max(peak, scope.peak_bytes());
    }
    report_peak(state, peak);
}
BENCHMARK(BM_HitTests_AfterModelChange)->Unit(benchmark::kMicrosecond);

void BM_HitTests_LiteralScan(benchmark::State& state) {
    Scene& s = scene();
    const float line_width_factor = s.settings.read()->project.line_width_factor;
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        const float scale = s.vp->view().s();
        const Pos2 m = s.vp->view().screen_to_model(s.empty);
        for (int pass = 0; pass < 2; ++pass) {
            const auto model = s.model.read();
            benchmark::DoNotOptimize(literal_sign(*model, s.level, s.vp->drawable_states(), s.empty, kRadius));
            benchmark::DoNotOptimize(literal_point(*model, s.level, m, kRadius / scale));
        }
        const auto model = s.model.read();
        benchmark::DoNotOptimize(literal_segment(*model, s.level, m, kRadius * line_width_factor / scale));
        peak = std::max(peak, scope.peak_bytes());
    }
    report_peak(state, peak);
}
BENCHMARK(BM_HitTests_LiteralScan)->Unit(benchmark::kMicrosecond);

// --- Rectangle selection ----------------------------------------------------------------

FrameInput release_at(Pos2 p) {
    FrameInput in;
    in.hovered = true;
    in.pointer = p;
    in.hover_pos = p;
    in.interaction_pos = p;
    in.drag_stopped = true;
    return in;
}

void BM_RectangleSelection_Viewport(benchmark::State& state) {
    Scene& s = scene();
    const Pos2 a = s.vp->view().model_to_screen({-10.0f, -10.0f});
    const Pos2 b = s.vp->view().model_to_screen({200.0f, 200.0f});
    std::int64_t peak = 0;
    for (auto _ : state) {
        s.vp->set_ui_mode(*s.ctx, UiMode{UiMode::RectangleSelection{a, b, false}});
        const bench_memory::PeakScope scope;
        benchmark::DoNotOptimize(s.vp->handle_input(*s.ctx, release_at(b), kRadius));
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["items"] = static_cast<double>(s.vp->selection().count());
    report_peak(state, peak);
    s.vp->clear_all_selection(false);
    s.vp->exit_ui_mode(*s.ctx);
    s.frame(FrameInput{});
}
BENCHMARK(BM_RectangleSelection_Viewport)->Unit(benchmark::kMicrosecond);

void BM_RectangleSelection_LiteralScan(benchmark::State& state) {
    Scene& s = scene();
    const Rect area{{-10.0f, -10.0f}, {200.0f, 200.0f}};
    const double now = 1.0;
    std::size_t items = 0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        lib_gui::plan::viewport::Selection selected = s.vp->selection();
        std::set<lib_model::graph::NodeIndex> points;
        std::set<lib_model::graph::EdgeIndex> segments;
        std::set<lib_model::SignKey> signs;
        const auto model = s.model.read();
        for (const auto& node : model->paths.nodes()) {
            if (node.weight.level_key == s.level && area.contains(node.weight.pos2)) {
                selected.set(EntityId::path_point(node.weight.id), true, now);
                points.insert(node.index);
            }
        }
        for (const auto& edge : model->paths.edges()) {
            const auto* first = model->paths.node_weight(edge.first);
            const auto* second = model->paths.node_weight(edge.second);
            if (first && second && first->level_key == s.level && second->level_key == s.level &&
                area.contains(first->pos2) && area.contains(second->pos2)) {
                selected.set(EntityId::path_segment(edge.weight.id), true, now);
                segments.insert(edge.index);
            }
        }
        for (const auto& [key, sign] : model->signs) {
            auto point = model->pathpoint_by_id(sign.decision_point);
            if (point && (*point)->level_key == s.level && area.contains(sign.pos2)) {
                selected.set(EntityId::sign(key), true, now);
                signs.insert(key);
            }
        }
        items = points.size() + segments.size() + signs.size();
        benchmark::DoNotOptimize(items);
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["items"] = static_cast<double>(items);
    report_peak(state, peak);
}
BENCHMARK(BM_RectangleSelection_LiteralScan)->Unit(benchmark::kMicrosecond);

// --- Frames -----------------------------------------------------------------------------

void BM_ViewportFrame(benchmark::State& state) {
    Scene& s = scene();
    FrameInput hover;
    hover.hovered = true;
    hover.pointer = s.empty;
    hover.hover_pos = s.empty;
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        s.frame(hover);
        peak = std::max(peak, scope.peak_bytes());
    }
    report_peak(state, peak);
}
BENCHMARK(BM_ViewportFrame)->Unit(benchmark::kMicrosecond);

// The frame after the model changed (a command ran): the viewport's and the recording
// painter's level lists are both rebuilt.
void BM_ViewportFrame_AfterModelChange(benchmark::State& state) {
    Scene& s = scene();
    FrameInput hover;
    hover.hovered = true;
    hover.pointer = s.empty;
    hover.hover_pos = s.empty;
    for (auto _ : state) {
        { auto changed = s.model.write(); }
        s.frame(hover);
    }
}
BENCHMARK(BM_ViewportFrame_AfterModelChange)->Unit(benchmark::kMicrosecond);

void BM_EmptyToolkitFrame(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.ctx->prepare_frame();
        ImGui::GetIO().DisplaySize = ImVec2(kCanvas.max.x, kCanvas.max.y);
        s.ctx->begin_frame();
        s.ctx->end_frame();
    }
}
BENCHMARK(BM_EmptyToolkitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
