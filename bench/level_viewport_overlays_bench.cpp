// The level viewport's menus, sign windows and overlays on its largest level: 400 signs of a
// three-faced type at 400 decision points, 25 manual messages on every face (30,000
// messages) leading to 50 bound target points, one of which every face names.
//
//   build/bench/level_viewport_overlays_bench
//
// Goals (one headless frame of the toolkit, the viewport's whole frame inside it):
// - BM_PathPointMenuFrame: a frame with the path point menu open ≤ 1 ms (its 50 ms
//   trace never fires).
// - BM_SignWindowFrame: a frame with one sign window (its messages) open ≤ 1 ms
//   more than BM_PlanFrame, the same frame without the window (the peer).
// - BM_TargetOverlayFrameAsks / BM_TargetOverlayFrameInstalls: on the routed level
//   (below), the frame that asks for the overlay after a model change and the frame
//   that installs it once built off the frame, each ≤ 5 ms more than its peer
//   (BM_PlanFrameAfterModelChange, BM_TargetOverlayFrameCurrent).
// - BM_TargetOverlayBuild: the target-message overlay's data built from the model
//   (every sign of the level scanned) ≤ 5 ms; BM_TargetOverlayCached: asked again
//   while the model has not changed ≤ 0.1 ms. BM_TargetOverlayBuildRoutedMessages: the
//   build on a level of generated (routed) messages, every sign planned, its decision
//   points shared out to the machine's threads (at most 8; wall-clock time), beside
//   BM_TargetOverlayBuildRoutedMessagesOneThread, the same build on one thread.
// Each reports the heap its step takes at its peak ("peak_kib").
//
// The routed level's frames also report what they cost the thread that runs them
// (frame_user_ms, frame_sys_ms: sampled at the scheduler's tick, so only their share
// is told; the CPU column is exact; frame_minflt; frame_waits and frame_preempted: the
// times the thread gave up its core or had it taken). BM_TargetOverlayFrameAsksBuildThreads
// asks with the build told its threads; BM_TargetOverlayFrameBesideLoad runs the frame
// beside threads doing one kind of work each (see FrameLoadKind), to tell which kind
// slows it. To give the frames a core of their own and the builds the others:
//
//   OVX_BENCH_MAIN_CORE=1 OVX_BENCH_THREAD_CORES=0,2,3,6,7 build/bench/level_viewport_overlays_bench

#include <benchmark/benchmark.h>
#include <imgui.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "level_viewport_probe.hpp"
#include "counting_allocator.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_gui/toolkit/textures.hpp"
#include "lib_gui/views/inspection/overlay_rows.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/model/model.hpp"
#include "lib_res/image_context.hpp"
#include "lib_utils/image/png_encode.hpp"
#include "null_texture_uploader.hpp"

// Placing threads for the figures of a frame with its build beside it: with
// OVX_BENCH_MAIN_CORE=N the main thread (the frames) runs on core N alone, and with
// OVX_BENCH_THREAD_CORES (a list such as "0-3,6,7") every thread the process starts
// (the builds and their pools) runs on those cores, not inheriting the main thread's.
namespace overlay_bench_cores {

std::optional<cpu_set_t> parse_cores(const char* text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    cpu_set_t set;
    CPU_ZERO(&set);
    const std::string_view list(text);
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        const std::string_view item = list.substr(at, end - at);
        const std::size_t dash = item.find('-');
        int first = 0;
        int last = 0;
        std::from_chars(item.data(), item.data() + std::min(dash, item.size()), first);
        last = first;
        if (dash != std::string_view::npos) std::from_chars(item.data() + dash + 1, item.data() + item.size(), last);
        for (int core = first; core <= last; ++core) CPU_SET(core, &set);
        at = end + 1;
    }
    return set;
}

const std::optional<cpu_set_t>& started_thread_cores() {
    static const std::optional<cpu_set_t> cores = parse_cores(std::getenv("OVX_BENCH_THREAD_CORES"));
    return cores;
}

const bool kMainThreadPlaced = [] {
    const auto core = parse_cores(std::getenv("OVX_BENCH_MAIN_CORE"));
    if (core) (void)sched_setaffinity(0, sizeof(cpu_set_t), &*core);
    return core.has_value();
}();

struct PlacedStart {
    void* (*start)(void*);
    void* arg;
};

void* placed_start(void* placed) {
    const PlacedStart run = *static_cast<PlacedStart*>(placed);
    delete static_cast<PlacedStart*>(placed);
    (void)sched_setaffinity(0, sizeof(cpu_set_t), &*started_thread_cores());
    return run.start(run.arg);
}

}  // namespace overlay_bench_cores

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!overlay_bench_cores::started_thread_cores()) return real(thread, attr, start, arg);
    auto* placed = new overlay_bench_cores::PlacedStart{start, arg};
    const int result = real(thread, attr, overlay_bench_cores::placed_start, placed);
    if (result != 0) delete placed;
    return result;
}

namespace {

using lib_geometry::Pos2;
using lib_geometry::Rect;
using lib_gui::plan::context_menu::ContextMenuKind;
using lib_gui::plan::viewport::FrameInput;
using lib_gui::plan::viewport::LevelViewport;
using lib_gui::plan::UiMode;
using lib_model::LevelKey;
using lib_model::PathPointId;
using lib_model::SignKey;
using lib_model::model::Model;
using lib_model::path::PathPointKind;
namespace sign_type = lib_model::sign::sign_type;

constexpr std::size_t kOverlayLevelSigns = 400;
constexpr std::size_t kOverlayLevelTargets = 50;
constexpr std::size_t kOverlayLevelMessagesPerFace = 25;
const Rect kOverlayLevelCanvas{{0, 0}, {1600, 1000}};

struct OverlayLevel {
    lib_model::commands::ModelHandle model;
    LevelKey level;
    std::vector<lib_model::graph::NodeIndex> decisions;
    std::vector<PathPointId> targets;
    std::vector<SignKey> signs;
};

OverlayLevel& overlay_level() {
    static OverlayLevel* made = [] {
        auto* out = new OverlayLevel;
        Model m;
        out->level = LevelKey::new_v4();
        m.levels.insert_with_key(out->level, lib_model::level::levels::Level::new_level(
                                                 "L0", "Ground", lib_model::units::LengthUnit::Meter, 0.0f));
        // Bigger than the default level, so that every point lies on it.
        m.levels.find_mut(out->level)->ms_rect = Rect{{-10, -10}, {500, 500}};
        const auto type = m.sign_types.create_new("M", sign_type::SignCategory::Direction,
                                                  sign_type::FaceConfiguration::MultiSided, std::nullopt);
        m.sign_types.get_mut(type)->faces.resize(3);
        for (std::size_t t = 0; t < kOverlayLevelTargets; ++t) {
            lib_model::dest_dict::model::Destination d;
            d.id = lib_model::DestinationId(lib_utils::Uuid::new_v4());
            d.level_key = out->level;
            d.msg.text = "Destination " + std::to_string(t);
            const auto destination = m.destination_dictionary_mut().insert_destination(std::move(d));
            auto id = m.add_pathpoint_at_level_pos2_id(out->level, std::nullopt,
                                                       Pos2{static_cast<float>(t) * 9.0f, 480.0f});
            const auto index = *m.pathpoint_index_by_id(*id);
            auto* point = *m.pathpoint_mut(index);
            point->kind = PathPointKind::TargetPoint;
            point->destination_id = destination;
            out->targets.push_back(*id);
        }
        for (std::size_t s = 0; s < kOverlayLevelSigns; ++s) {
            const Pos2 at{static_cast<float>(s % 20) * 22.0f, static_cast<float>(s / 20) * 22.0f};
            auto id = m.add_pathpoint_at_level_pos2_id(out->level, std::nullopt, at);
            const auto index = *m.pathpoint_index_by_id(*id);
            (*m.pathpoint_mut(index))->kind = PathPointKind::DecisionPoint;
            out->decisions.push_back(index);
            lib_model::sign::SignPrototype prototype;
            prototype.category = sign_type::SignCategory::Direction;
            prototype.sign_type_key = type;
            prototype.decision_point = *id;
            prototype.pp_pos = at;
            prototype.pos = Pos2{at.x + 2.0f, at.y + 2.0f};
            auto key = lib_model::model::sign_new_from_prototype(m, prototype);
            if (!key) continue;
            out->signs.push_back(*key);
        }
        for (std::size_t s = 0; s < out->signs.size(); ++s) {
            for (std::uint8_t f = 0; f < 3; ++f) {
                for (std::size_t k = 0; k < kOverlayLevelMessagesPerFace; ++k) {
                    const std::size_t t = k == 0 ? 0 : 1 + (s * 7 + f * 3 + k) % (kOverlayLevelTargets - 1);
                    lib_model::sign_msg::SignMsgManual manual;
                    manual.sfk = lib_model::SignFaceRef{out->signs[s], f};
                    manual.target_point = out->targets[t];
                    manual.source = lib_model::dest_dict::model::DestinationNodeRef::destination(
                        *(*m.pathpoint(*m.pathpoint_index_by_id(out->targets[t])))->destination_id);
                    manual.distance = static_cast<float>(k) * 3.0f;
                    manual.selected = k < 8;
                    (void)m.sign_messages.insert(lib_model::SignMsgKey::new_v4(), lib_model::sign_msg::SignMsgType{manual});
                }
            }
        }
        out->model = lib_model::commands::ModelHandle(std::move(m));
        return out;
    }();
    return *made;
}

// A viewport of the level in a headless context, with full frames.
class OverlayBench {
public:
    OverlayBench() : OverlayBench(overlay_level().model, overlay_level().level) {}
    OverlayBench(const lib_model::commands::ModelHandle& model, const LevelKey& level)
        : ctx_(lib_gui::Context::create()),
          viewport_(level, model,
                    lib_utils::Shared<lib_settings::settings::Settings>(lib_settings::settings::Settings{}), dispatcher_) {
        ctx_->install_image_loaders();
        ctx_->images().set_texture_uploader(std::make_shared<bench_textures::NullTextureUploader>());
        // The plan of 400 signs passes 64k vertices: the OpenGL back end draws such
        // lists through vertex offsets, and this headless context stands in for it.
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        ImGui::GetIO().DisplaySize = ImVec2(kOverlayLevelCanvas.max.x, kOverlayLevelCanvas.max.y);
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    }
    LevelViewport& vp() { return viewport_; }
    lib_gui::Context& ctx() { return *ctx_; }
    void frame() {
        ctx_->prepare_frame();
        ctx_->begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kOverlayLevelCanvas.max.x, kOverlayLevelCanvas.max.y));
        ImGui::Begin("plan", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
        FrameInput input;
        input.time = time_;
        input.frame = ctx_->frame_number();
        (void)viewport_.run_frame(*ctx_, kOverlayLevelCanvas, lib_gui::Response{}, input);
        ImGui::End();
        ctx_->end_frame();
        time_ += 1.0 / 60.0;
        // Nothing else reads the bus here: keep the viewport's queue short.
        while (viewport_messages_.try_recv()) {
        }
    }

private:
    std::unique_ptr<lib_gui::Context> ctx_;
    lib_model::messenger::MsgDispatcher dispatcher_;
    LevelViewport viewport_;
    lib_model::messenger::Messenger viewport_messages_ = dispatcher_.add_sender();
    double time_ = 1.0;
};

void report_peak(benchmark::State& state, const bench_memory::PeakScope& scope) {
    state.counters["peak_kib"] = static_cast<double>(scope.peak_bytes()) / 1024.0;
}

// What the timed frames cost the thread that runs them (getrusage of the calling
// thread): processor time in user and system mode, minor page faults, and the times it
// gave the processor up (waiting) or had it taken (preempted); reported per frame.
class FrameThreadUsage {
public:
    template <class Frame>
    void measure(Frame&& frame) {
        rusage before{};
        getrusage(RUSAGE_THREAD, &before);
        frame();
        rusage after{};
        getrusage(RUSAGE_THREAD, &after);
        user_ms_ += milliseconds(after.ru_utime) - milliseconds(before.ru_utime);
        system_ms_ += milliseconds(after.ru_stime) - milliseconds(before.ru_stime);
        minor_faults_ += static_cast<double>(after.ru_minflt - before.ru_minflt);
        waits_ += static_cast<double>(after.ru_nvcsw - before.ru_nvcsw);
        preemptions_ += static_cast<double>(after.ru_nivcsw - before.ru_nivcsw);
    }
    void report(benchmark::State& state) const {
        const auto per_frame = benchmark::Counter::kAvgIterations;
        state.counters["frame_user_ms"] = benchmark::Counter(user_ms_, per_frame);
        state.counters["frame_sys_ms"] = benchmark::Counter(system_ms_, per_frame);
        state.counters["frame_minflt"] = benchmark::Counter(minor_faults_, per_frame);
        state.counters["frame_waits"] = benchmark::Counter(waits_, per_frame);
        state.counters["frame_preempted"] = benchmark::Counter(preemptions_, per_frame);
    }

private:
    static double milliseconds(const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    }
    double user_ms_ = 0;
    double system_ms_ = 0;
    double minor_faults_ = 0;
    double waits_ = 0;
    double preemptions_ = 0;
};

void BM_PlanFrame(benchmark::State& state) {
    OverlayBench bench;
    bench.frame();
    const bench_memory::PeakScope peak;
    for (auto _ : state) bench.frame();
    report_peak(state, peak);
}
BENCHMARK(BM_PlanFrame)->Unit(benchmark::kMicrosecond);

void BM_PathPointMenuFrame(benchmark::State& state) {
    OverlayBench bench;
    const auto index = overlay_level().decisions[kOverlayLevelSigns / 2];
    bench.vp().set_ui_mode(bench.ctx(),
                           UiMode{UiMode::ContextMenu{ContextMenuKind{ContextMenuKind::PathPoint{index, {600, 300}}}}});
    bench.frame();
    const bench_memory::PeakScope peak;
    for (auto _ : state) bench.frame();
    report_peak(state, peak);
}
BENCHMARK(BM_PathPointMenuFrame)->Unit(benchmark::kMicrosecond);

void BM_SignWindowFrame(benchmark::State& state) {
    OverlayBench bench;
    bench.frame();
    bench.vp().open_sign_inspector(overlay_level().signs[kOverlayLevelSigns / 2]);
    bench.frame();
    const bench_memory::PeakScope peak;
    for (auto _ : state) bench.frame();
    report_peak(state, peak);
}
BENCHMARK(BM_SignWindowFrame)->Unit(benchmark::kMicrosecond);

void BM_TargetOverlayBuild(benchmark::State& state) {
    OverlayBench bench;
    const PathPointId target = overlay_level().targets[0];
    std::size_t signs = 0;
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        // A write guard released: the model's revision moves, the cache is stale.
        { (void)overlay_level().model.write(); }
        auto data = overlays(bench.vp()).target(target, true);
        signs = data ? data->signs.size() : 0;
        benchmark::DoNotOptimize(data);
    }
    state.counters["signs"] = static_cast<double>(signs);
    report_peak(state, peak);
}
BENCHMARK(BM_TargetOverlayBuild)->Unit(benchmark::kMillisecond);

void BM_TargetOverlayCached(benchmark::State& state) {
    OverlayBench bench;
    const PathPointId target = overlay_level().targets[0];
    (void)overlays(bench.vp()).target(target, true);
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        auto data = overlays(bench.vp()).target(target, true);
        benchmark::DoNotOptimize(data);
    }
    report_peak(state, peak);
}
BENCHMARK(BM_TargetOverlayCached)->Unit(benchmark::kMicrosecond);

// The same build on a level whose messages are generated from routes, so that every
// sign is planned: 400 decision points in a 20 × 20 grid of path segments, 50 bound
// target points joined to its first row, a three-faced direction sign at every point
// with the messages its creation generates.
struct RoutedOverlayLevel {
    lib_model::commands::ModelHandle model;
    LevelKey level;
    PathPointId target;
    std::size_t messages = 0;
};

RoutedOverlayLevel& routed_overlay_level() {
    static RoutedOverlayLevel* made = [] {
        auto* out = new RoutedOverlayLevel;
        Model m;
        out->level = LevelKey::new_v4();
        m.levels.insert_with_key(out->level, lib_model::level::levels::Level::new_level(
                                                 "L0", "Ground", lib_model::units::LengthUnit::Meter, 0.0f));
        m.levels.find_mut(out->level)->ms_rect = Rect{{-30, -30}, {500, 500}};
        const auto type = m.sign_types.create_new("M", sign_type::SignCategory::Direction,
                                                  sign_type::FaceConfiguration::MultiSided, std::nullopt);
        m.sign_types.get_mut(type)->faces.resize(3);
        constexpr std::size_t kSide = 20;
        std::vector<lib_model::graph::NodeIndex> grid;
        for (std::size_t s = 0; s < kOverlayLevelSigns; ++s) {
            const Pos2 at{static_cast<float>(s % kSide) * 22.0f, static_cast<float>(s / kSide) * 22.0f};
            auto id = m.add_pathpoint_at_level_pos2_id(out->level, std::nullopt, at);
            const auto index = *m.pathpoint_index_by_id(*id);
            (*m.pathpoint_mut(index))->kind = PathPointKind::DecisionPoint;
            grid.push_back(index);
            if (s % kSide != 0) (void)m.add_pathsegment(grid[s - 1], index);
            if (s >= kSide) (void)m.add_pathsegment(grid[s - kSide], index);
        }
        for (std::size_t t = 0; t < kOverlayLevelTargets; ++t) {
            lib_model::dest_dict::model::Destination d;
            d.id = lib_model::DestinationId(lib_utils::Uuid::new_v4());
            d.level_key = out->level;
            d.msg.text = "Destination " + std::to_string(t);
            const auto destination = m.destination_dictionary.insert_destination(std::move(d));
            auto id = m.add_pathpoint_at_level_pos2_id(
                out->level, std::nullopt, Pos2{static_cast<float>(t % kSide) * 22.0f + static_cast<float>(t / kSide) * 5.0f, -20.0f});
            const auto index = *m.pathpoint_index_by_id(*id);
            auto* point = *m.pathpoint_mut(index);
            point->kind = PathPointKind::TargetPoint;
            point->destination_id = destination;
            (void)m.add_pathsegment(grid[t % kSide], index);
            if (t == 0) out->target = *id;
        }
        for (std::size_t s = 0; s < kOverlayLevelSigns; ++s) {
            lib_model::sign::SignPrototype prototype;
            prototype.category = sign_type::SignCategory::Direction;
            prototype.sign_type_key = type;
            prototype.decision_point = (*m.pathpoint(grid[s]))->id;
            prototype.pp_pos = (*m.pathpoint(grid[s]))->pos2;
            prototype.pos = Pos2{prototype.pp_pos.x + 2.0f, prototype.pp_pos.y + 2.0f};
            (void)lib_model::model::sign_new_from_prototype(m, prototype);
        }
        out->messages = m.sign_messages.size();
        out->model = lib_model::commands::ModelHandle(std::move(m));
        return out;
    }();
    return *made;
}

// The build on the threads it takes unless told (the machine's, at most 8), timed on
// the wall clock; the peer is the same build on the caller's thread alone.
void run_routed_overlay_build(benchmark::State& state, std::size_t threads) {
    auto& level = routed_overlay_level();
    std::size_t signs = 0;
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        const auto model = level.model.read();
        auto data = lib_gui::views::inspection::build_target_message_overlay_data(*model, level.level, level.target,
                                                                                  true, threads);
        signs = data ? data->signs.size() : 0;
        benchmark::DoNotOptimize(data);
    }
    state.counters["signs"] = static_cast<double>(signs);
    state.counters["messages"] = static_cast<double>(level.messages);
    state.counters["threads"] = static_cast<double>(threads);
    report_peak(state, peak);
}

void BM_TargetOverlayBuildRoutedMessages(benchmark::State& state) {
    run_routed_overlay_build(state, lib_gui::views::inspection::target_message_overlay_threads());
}
BENCHMARK(BM_TargetOverlayBuildRoutedMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TargetOverlayBuildRoutedMessagesOneThread(benchmark::State& state) { run_routed_overlay_build(state, 1); }
BENCHMARK(BM_TargetOverlayBuildRoutedMessagesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frames of the viewport on the routed level with the target's overlay pinned
// (its point alone selected), after a model change: the frame that asks for the
// overlay (its build goes off the frame; the earlier overlay is drawn) and the frame
// after the build ended, which installs and draws it. The build runs, and ends, with
// the timer paused.
struct RoutedOverlayFrames {
    OverlayBench bench{routed_overlay_level().model, routed_overlay_level().level};

    RoutedOverlayFrames() {
        auto& level = routed_overlay_level();
        const auto index = *level.model.read()->pathpoint_index_by_id(level.target);
        bench.vp().set_pp_selected(index, true);
        inspection_state(bench.vp()).active_inspection_overlay = lib_gui::plan::viewport::ActiveInspectionOverlay{
            lib_gui::plan::viewport::InspectionTarget{
                lib_gui::plan::viewport::InspectionTarget::TargetMessages{level.target}},
            true};
        bench.frame();
        overlays(bench.vp()).wait_for_build();
        bench.frame();
    }
    // A write guard released: the model's revision moves, the overlay is stale.
    static void change_model() { (void)routed_overlay_level().model.write(); }
};

void run_overlay_frame_asks(benchmark::State& state, std::optional<std::size_t> build_threads) {
    RoutedOverlayFrames frames;
    if (build_threads) overlays(frames.bench.vp()).set_build_threads(*build_threads);
    FrameThreadUsage usage;
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        state.PauseTiming();
        RoutedOverlayFrames::change_model();
        state.ResumeTiming();
        usage.measure([&] { frames.bench.frame(); });
        state.PauseTiming();
        overlays(frames.bench.vp()).wait_for_build();
        state.ResumeTiming();
    }
    usage.report(state);
    report_peak(state, peak);
}

void BM_TargetOverlayFrameAsks(benchmark::State& state) { run_overlay_frame_asks(state, std::nullopt); }
BENCHMARK(BM_TargetOverlayFrameAsks)->Unit(benchmark::kMillisecond);

// The same with the build told how many threads to take (the argument).
void BM_TargetOverlayFrameAsksBuildThreads(benchmark::State& state) {
    run_overlay_frame_asks(state, static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_TargetOverlayFrameAsksBuildThreads)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_TargetOverlayFrameInstalls(benchmark::State& state) {
    RoutedOverlayFrames frames;
    std::size_t signs = 0;
    const bench_memory::PeakScope peak;
    for (auto _ : state) {
        state.PauseTiming();
        RoutedOverlayFrames::change_model();
        frames.bench.frame();
        overlays(frames.bench.vp()).wait_for_build_end();
        state.ResumeTiming();
        frames.bench.frame();
        state.PauseTiming();
        const auto data = render_context(frames.bench.vp()).active_target_message_overlay_data();
        signs = data ? data->signs.size() : 0;
        state.ResumeTiming();
    }
    state.counters["signs"] = static_cast<double>(signs);
    report_peak(state, peak);
}
BENCHMARK(BM_TargetOverlayFrameInstalls)->Unit(benchmark::kMillisecond);

// The peers: a frame of the routed level after a model change with no overlay shown
// (what the frame that asks does besides asking), and the frame with the overlay
// current.
void BM_PlanFrameAfterModelChange(benchmark::State& state) {
    OverlayBench bench{routed_overlay_level().model, routed_overlay_level().level};
    bench.frame();
    const bench_memory::PeakScope peak;
    FrameThreadUsage usage;
    for (auto _ : state) {
        state.PauseTiming();
        RoutedOverlayFrames::change_model();
        state.ResumeTiming();
        usage.measure([&] { bench.frame(); });
    }
    usage.report(state);
    report_peak(state, peak);
}
BENCHMARK(BM_PlanFrameAfterModelChange)->Unit(benchmark::kMillisecond);

void BM_TargetOverlayFrameCurrent(benchmark::State& state) {
    RoutedOverlayFrames frames;
    FrameThreadUsage usage;
    const bench_memory::PeakScope peak;
    for (auto _ : state) usage.measure([&] { frames.bench.frame(); });
    usage.report(state);
    report_peak(state, peak);
}
BENCHMARK(BM_TargetOverlayFrameCurrent)->Unit(benchmark::kMillisecond);

// What slows a frame that runs beside other threads: the frame with the overlay
// current (BM_TargetOverlayFrameCurrent) while `threads` threads (second argument) run
// one kind of work (first argument) the whole time:
// 0 compute alone (no memory touched);
// 1 fresh memory: blocks of 64 KiB to 2 MiB taken from malloc, written and given back;
// 2 small blocks from malloc, held a while and given back;
// 3 the same from operator new (the benchmark's counting allocator counts each);
// 4 the overlay's build itself, on one thread each, again and again.
enum class FrameLoadKind { Compute = 0, FreshMemory = 1, SmallBlocks = 2, CountedSmallBlocks = 3, OverlayBuild = 4 };

class FrameLoad {
public:
    FrameLoad(FrameLoadKind kind, std::size_t threads) {
        for (std::size_t t = 0; t < threads; ++t) {
            workers_.emplace_back([this, kind, t] { run(kind, t); });
        }
    }
    FrameLoad(const FrameLoad&) = delete;
    FrameLoad& operator=(const FrameLoad&) = delete;
    ~FrameLoad() {
        stop_.store(true, std::memory_order_relaxed);
        workers_.clear();
    }
    std::uint64_t rounds() const { return rounds_.load(std::memory_order_relaxed); }

private:
    void run(FrameLoadKind kind, std::size_t seed) {
        std::uint64_t state = 0x9e3779b97f4a7c15ULL * (seed + 1);
        const auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        std::uint64_t rounds = 0;
        while (!stop_.load(std::memory_order_relaxed)) {
            switch (kind) {
                case FrameLoadKind::Compute: {
                    std::uint64_t sum = 0;
                    for (int i = 0; i < 1 << 14; ++i) sum += next();
                    benchmark::DoNotOptimize(sum);
                    break;
                }
                case FrameLoadKind::FreshMemory: {
                    const std::size_t size = (std::size_t{64} << 10) << (next() % 6);
                    auto* block = static_cast<char*>(std::malloc(size));
                    std::memset(block, static_cast<int>(rounds), size);
                    benchmark::DoNotOptimize(block);
                    std::free(block);
                    break;
                }
                case FrameLoadKind::SmallBlocks: {
                    std::vector<void*> held;
                    held.reserve(256);
                    for (int i = 0; i < 256; ++i) {
                        const std::size_t size = 24 + next() % 64;
                        held.push_back(std::malloc(size));
                        std::memset(held.back(), 1, size);
                    }
                    for (void* block : held) std::free(block);
                    break;
                }
                case FrameLoadKind::CountedSmallBlocks: {
                    std::vector<std::unique_ptr<std::string>> held;
                    for (int i = 0; i < 256; ++i) {
                        held.push_back(std::make_unique<std::string>(static_cast<std::size_t>(24 + next() % 64), 'x'));
                    }
                    benchmark::DoNotOptimize(held);
                    break;
                }
                case FrameLoadKind::OverlayBuild: {
                    auto& level = routed_overlay_level();
                    const auto model = level.model.read();
                    auto data = lib_gui::views::inspection::build_target_message_overlay_data(
                        *model, level.level, level.target, true, 1);
                    benchmark::DoNotOptimize(data);
                    break;
                }
            }
            ++rounds;
        }
        rounds_.fetch_add(rounds, std::memory_order_relaxed);
    }

    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> rounds_{0};
    std::vector<std::jthread> workers_;
};

void BM_TargetOverlayFrameBesideLoad(benchmark::State& state) {
    RoutedOverlayFrames frames;
    FrameThreadUsage usage;
    const FrameLoad load(static_cast<FrameLoadKind>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) usage.measure([&] { frames.bench.frame(); });
    usage.report(state);
}
BENCHMARK(BM_TargetOverlayFrameBesideLoad)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 3, 6}})
    ->ArgNames({"kind", "threads"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
