// The planner's frames as a user meets them at hospital scale, on a real screen: the
// planner's own window (GLFW, OpenGL 3.3, 1800 × 1100) with the planner's dock, in a
// process that has opened nothing before, the hospital project file given at start
// (bench_hospital::kHospital saved as one file: 40 levels, 120,000 path points,
// 160,000 segments, 13,300 signs, about 247,000 messages, 25,000 destinations; about
// 283 MB, written once into the build folder, after which the program starts itself
// again so that the measured process has never held the project). Meant for a virtual
// display with Mesa's software renderer, from a build without assertions:
//
//   Xvfb :32 -screen 0 1920x1200x24 &
//   DISPLAY=:32 build/bench/planner_screen_frames_bench 2>/dev/null
//
// Every frame is measured on the main thread: `ui_cpu_ms`, the processor time of the
// planner's own frame (everything the application draws and decides, the toolkit's
// draw lists included), and `frame_cpu_ms`, the whole frame with the OpenGL driver's
// share (rendering the draw lists, swapping, `glFinish`); wall times beside them. The
// phases run in this order, one benchmark each (run them all, in one process):
// - EmptyPlanner: 3 s of frames of the planner with nothing open, the pointer moving
//   (the peer).
// - OpenHospital: the open (requested as the file given at start is), frame after frame
//   until the project is installed, then 6 s more while the panes fill in. Goal: no frame
//   above 100 ms of main-thread processor time (`longest_frame_cpu_ms`); also
//   `install_frame_cpu_ms`, `installed_s` (from the request), `peak_rss_MB` (of the
//   process, the file's text included) and every frame above 16 ms listed on standard
//   output (all frames in the CSV file named by OVX_BENCH_FRAMES_CSV, when set).
// - FirstPlacement: a direction sign placed beside one at a decision point of the open
//   level, through the project's bus as the plan's sign tool sends it, frames run until
//   it stands; the placing frames' main-thread processor time (`first_cpu_ms`, goal
//   ≤ 20 ms), then five more at other points (`later_cpu_ms`, the largest); beside
//   them the planner's own share of those frames (`first_ui_cpu_ms`, `later_ui_cpu_ms`).
// - Hover: 10 s of the pointer moving over the plan (Auto fit on, as the project
//   opened). PanAutoFit: 10 s of scroll-wheel panning over it (Auto fit keeps the view
//   fitted). PanFree: Auto fit turned off, 10 s of scroll-wheel panning that moves the
//   plan. Each reports the median, 95th percentile and largest `ui_cpu_ms` (goal: our
//   own share ≤ 4 ms a frame) and `frame_cpu_ms`.
// Skips without a display.

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>

#include "hospital_file.hpp"
#include "planner_window.hpp"
#include "lib_gui/plan/viewport/level_viewport.hpp"
#include "lib_gui/toolkit/context.hpp"
#include "lib_log/setup.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/kept_index_checks.hpp"
#include "lib_ovx/app.hpp"
#include "lib_ovx/dock_views.hpp"
#include "lib_ovx/main_window.hpp"
#include "lib_ovx/project_window.hpp"
#include "lib_project/project/project.hpp"

namespace {

using lib_ovx::main_window::MainWindow;
using Clock = std::chrono::steady_clock;

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct FrameTimes {
    double ui_cpu = 0.0;
    double frame_cpu = 0.0;
    double wall = 0.0;
    double at = 0.0;  // seconds since the phase began
};

struct Stats {
    double median = 0.0;
    double p95 = 0.0;
    double max = 0.0;
};

Stats stats_of(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))]; };
    return Stats{at(0.5), at(0.95), values.back()};
}

void report(benchmark::State& state, const std::vector<FrameTimes>& frames) {
    std::vector<double> ui;
    std::vector<double> whole;
    for (const FrameTimes& f : frames) {
        ui.push_back(f.ui_cpu);
        whole.push_back(f.frame_cpu);
    }
    const Stats u = stats_of(ui);
    const Stats w = stats_of(whole);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["ui_cpu_median_ms"] = u.median;
    state.counters["ui_cpu_p95_ms"] = u.p95;
    state.counters["ui_cpu_max_ms"] = u.max;
    state.counters["frame_cpu_median_ms"] = w.median;
    state.counters["frame_cpu_p95_ms"] = w.p95;
    state.counters["frame_cpu_max_ms"] = w.max;
}

// The planner's window, application and input, made once per process.
struct Screen {
    std::optional<MainWindow> window;
    std::unique_ptr<lib_ovx::app::App> app;
    GLFWwindow* glfw = nullptr;
    GLFWscrollfun scroll = nullptr;
    std::string error;
    std::filesystem::path file;

    Screen() {
        lib_model::set_kept_index_checks(false);
        if (auto failed = bench_planner_window::open(window, app, [&] {
                glfw = glfwGetCurrentContext();
                scroll = glfwSetScrollCallback(glfw, nullptr);
                glfwSetScrollCallback(glfw, scroll);
            })) {
            error = std::move(*failed);
        }
    }

    // One frame drawn, swapped and finished by the renderer, measured.
    FrameTimes frame() {
        FrameTimes times;
        const auto start = Clock::now();
        const double cpu = thread_cpu_ms();
        window->run_frame([&](lib_gui::Context& ctx) {
            ctx.request_repaint();  // frames back to back, as under a moving pointer
            const double ui = thread_cpu_ms();
            app->ui(ctx);
            times.ui_cpu = thread_cpu_ms() - ui;
        });
        glFinish();
        times.frame_cpu = thread_cpu_ms() - cpu;
        times.wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return times;
    }

    void move(float x, float y) { glfwSetCursorPos(glfw, x, y); }
    void wheel(double dx, double dy) {
        if (scroll != nullptr) scroll(glfw, dx, dy);
    }

    lib_project::project::Project* project() {
        auto& list = app->projects;
        return list.empty() ? nullptr : list.front().get();
    }

    lib_gui::plan::viewport::LevelViewport* viewport() {
        auto* open = project();
        if (open == nullptr) return nullptr;
        auto* window = dynamic_cast<lib_ovx::project_window::ProjectWindow*>(open->views());
        if (window == nullptr) return nullptr;
        const auto panes = window->dock().shown_level_panes();
        return panes.empty() ? nullptr : panes.front().viewport;
    }

    lib_geometry::Rect plan_rect() {
        if (auto shown = viewport()) return shown->plan_rect();
        return lib_geometry::Rect{{100, 100}, {900, 900}};
    }
};

std::optional<Screen>& screen_slot() {
    static std::optional<Screen> s;
    return s;
}

Screen& screen() {
    auto& s = screen_slot();
    if (!s) s.emplace();
    return *s;
}

// Frames for `seconds`, `step(frame number, seconds since the start)` before each.
template <class Step>
std::vector<FrameTimes> frames_for(double seconds, Step&& step) {
    Screen& s = screen();
    std::vector<FrameTimes> frames;
    const auto start = Clock::now();
    for (int n = 0;; ++n) {
        const double at = std::chrono::duration<double>(Clock::now() - start).count();
        if (at >= seconds) break;
        step(n, at);
        FrameTimes t = s.frame();
        t.at = at;
        frames.push_back(t);
    }
    return frames;
}

// The pointer on a circle over the plan, a little further along at each frame.
void circle_step(int n, const lib_geometry::Rect& plan) {
    const float angle = 0.05f * static_cast<float>(n);
    const lib_geometry::Pos2 c = plan.center();
    const float r = 0.3f * std::min(plan.width(), plan.height());
    screen().move(c.x + r * std::cos(angle), c.y + r * std::sin(angle));
}

void BM_EmptyPlanner(benchmark::State& state) {
    Screen& s = screen();
    if (!s.app) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        const auto frames = frames_for(3.0, [](int n, double) { circle_step(n, {{100, 100}, {1700, 1000}}); });
        report(state, frames);
    }
}
BENCHMARK(BM_EmptyPlanner)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenHospital(benchmark::State& state) {
    Screen& s = screen();
    if (!s.app) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<FrameTimes> frames;
        const auto start = Clock::now();
        s.app->request_project_action(s.window->gui(), lib_ovx::app::PendingProjectAction{
                                                          lib_ovx::app::PendingProjectAction::Open{s.file}});
        double installed_at = -1.0;
        double install_frame = 0.0;
        for (int n = 0;; ++n) {
            const double at = std::chrono::duration<double>(Clock::now() - start).count();
            if (installed_at >= 0.0 && at - installed_at >= 6.0) break;
            if (at > 600.0) {
                state.SkipWithError("the project did not open");
                return;
            }
            circle_step(n, {{100, 100}, {900, 900}});
            const bool was_open = s.project() != nullptr;
            FrameTimes t = s.frame();
            t.at = at;
            frames.push_back(t);
            if (!was_open && s.project() != nullptr) {
                installed_at = std::chrono::duration<double>(Clock::now() - start).count();
                install_frame = t.frame_cpu;
            }
        }
        double longest = 0.0;
        double longest_ui = 0.0;
        double longest_wall = 0.0;
        for (const FrameTimes& f : frames) {
            longest = std::max(longest, f.frame_cpu);
            longest_ui = std::max(longest_ui, f.ui_cpu);
            longest_wall = std::max(longest_wall, f.wall);
            if (f.frame_cpu > 16.0) {
                std::printf("  open frame at %7.3f s: cpu %8.1f ms (ui %8.1f ms), wall %8.1f ms\n", f.at, f.frame_cpu,
                            f.ui_cpu, f.wall);
            }
        }
        if (const char* csv = std::getenv("OVX_BENCH_FRAMES_CSV")) {
            std::ofstream out(csv);
            out << "at_s,ui_cpu_ms,frame_cpu_ms,wall_ms\n";
            for (const FrameTimes& f : frames) out << f.at << ',' << f.ui_cpu << ',' << f.frame_cpu << ',' << f.wall << '\n';
        }
        report(state, frames);
        state.counters["longest_frame_cpu_ms"] = longest;
        state.counters["longest_ui_cpu_ms"] = longest_ui;
        state.counters["longest_wall_ms"] = longest_wall;
        state.counters["install_frame_cpu_ms"] = install_frame;
        state.counters["installed_s"] = installed_at;
        state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(s.file)) / 1e6;
        state.counters["peak_rss_MB"] = peak_rss_mb();
    }
}
BENCHMARK(BM_OpenHospital)->Iterations(1)->Unit(benchmark::kMillisecond);

// New direction signs beside direction signs of the open level, at different decision
// points.
std::vector<lib_model::sign::SignPrototype> placements(const lib_model::model::Model& m, const lib_model::LevelKey& level,
                                                       std::size_t count) {
    namespace sign = lib_model::sign;
    std::vector<sign::SignPrototype> out;
    std::vector<lib_model::PathPointId> points;
    for (const auto& [key, s] : m.signs) {
        if (out.size() == count) break;
        if (s.id.category != sign::sign_type::SignCategory::Direction || s.id.lk != level) continue;
        if (std::find(points.begin(), points.end(), s.decision_point) != points.end()) continue;
        const auto point = m.pathpoint_by_id(s.decision_point);
        if (!point) continue;
        points.push_back(s.decision_point);
        sign::SignPrototype prototype;
        prototype.category = sign::sign_type::SignCategory::Direction;
        prototype.sign_type_key = s.id.stk;
        prototype.decision_point = s.decision_point;
        prototype.pp_pos = (*point)->pos2;
        prototype.pos = {s.pos2.x + 0.3f, s.pos2.y};
        out.push_back(prototype);
    }
    return out;
}

void BM_FirstPlacement(benchmark::State& state) {
    Screen& s = screen();
    auto* project = s.project();
    auto viewport = s.viewport();
    if (project == nullptr || !viewport) {
        state.SkipWithError("no project open");
        return;
    }
    const lib_model::LevelKey level = viewport->level_key();
    std::vector<lib_model::sign::SignPrototype> prototypes;
    {
        const auto model = project->model().read();
        prototypes = placements(*model, level, 6);
    }
    if (prototypes.size() < 6) {
        state.SkipWithError("too few direction signs on the open level");
        return;
    }
    auto sender = project->dispatcher().add_sender();
    const auto place = [&](const lib_model::sign::SignPrototype& prototype) {
        const std::size_t before = project->model().read()->signs.size();
        sender.notify_dispatcher(lib_model::messenger::Msg{lib_model::messenger::Msg::ExecuteSignCommand{
            {lib_model::commands::sign::SignCmd{lib_model::commands::sign::SignCmd::SignCreate{prototype, std::nullopt}}}}});
        double cpu = 0.0;
        double ui = 0.0;
        double wall = 0.0;
        // The frames until the sign stands, and two more (the panes take it in).
        int after = -1;
        for (int n = 0; n < 600 && after < 2; ++n) {
            const FrameTimes t = s.frame();
            cpu = std::max(cpu, t.frame_cpu);
            ui = std::max(ui, t.ui_cpu);
            wall = std::max(wall, t.wall);
            if (after >= 0) ++after;
            else if (project->model().read()->signs.size() > before) after = 0;
        }
        return std::tuple{cpu, ui, wall};
    };
    for (auto _ : state) {
        const auto [first, first_ui, first_wall] = place(prototypes[0]);
        double later = 0.0;
        double later_ui = 0.0;
        for (std::size_t i = 1; i < prototypes.size(); ++i) {
            const auto [cpu, ui, wall] = place(prototypes[i]);
            later = std::max(later, cpu);
            later_ui = std::max(later_ui, ui);
        }
        state.counters["first_cpu_ms"] = first;
        state.counters["first_ui_cpu_ms"] = first_ui;
        state.counters["first_wall_ms"] = first_wall;
        state.counters["later_cpu_ms"] = later;
        state.counters["later_ui_cpu_ms"] = later_ui;
    }
}
BENCHMARK(BM_FirstPlacement)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Hover(benchmark::State& state) {
    Screen& s = screen();
    if (s.project() == nullptr) {
        state.SkipWithError("no project open");
        return;
    }
    for (auto _ : state) {
        const lib_geometry::Rect plan = s.plan_rect();
        report(state, frames_for(10.0, [&](int n, double) { circle_step(n, plan); }));
    }
}
BENCHMARK(BM_Hover)->Iterations(1)->Unit(benchmark::kMillisecond);

// Wheel steps that wander to and fro, the pointer over the plan.
void pan(benchmark::State& state) {
    Screen& s = screen();
    const lib_geometry::Rect plan = s.plan_rect();
    report(state, frames_for(10.0, [&](int n, double) {
               s.move(plan.center().x, plan.center().y);
               const double phase = 0.02 * n;
               s.wheel(0.5 * std::cos(phase), 0.5 * std::sin(phase));
           }));
}

void BM_PanAutoFit(benchmark::State& state) {
    if (screen().project() == nullptr) {
        state.SkipWithError("no project open");
        return;
    }
    for (auto _ : state) pan(state);
}
BENCHMARK(BM_PanAutoFit)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PanFree(benchmark::State& state) {
    Screen& s = screen();
    auto* project = s.project();
    if (project == nullptr) {
        state.SkipWithError("no project open");
        return;
    }
    project->settings().write()->project.fit_to_screen = false;
    for (auto _ : state) pan(state);
}
BENCHMARK(BM_PanFree)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The file is written by a process of its own: the measured process never held the
    // project before opening it.
    const bool made_before = std::filesystem::exists(std::filesystem::path(OVX_BENCH_DATA_DIR) /
                                                     (bench_hospital_file::hospital_file_name() + ".ovx"));
    const std::filesystem::path file = bench_hospital_file::hospital_project_file();
    if (!made_before) {
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    screen().file = file;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The planner is closed before the program ends, as the planner's own main closes
    // it: left to the end of the program, its views would give their lists back to
    // per-thread stores already gone.
    screen_slot().reset();
    return 0;
}
