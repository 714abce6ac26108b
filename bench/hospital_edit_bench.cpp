// Hiding 1,000 sign messages at once in the hospital project and undoing it, as a planner
// meets it: the project opened from its file (bench/hospital_file.hpp, full size:
// 247,000 messages) the way the planner opens one (`read_project_document`, then
// `Project::from_document`, no views), the hide sent as the sign inspector sends it (one
// `SetSignMessagesVisibility` selection batch of 1,000 shown automatic messages spread
// over the building) and executed by the project as one undo step, then undone through
// the project's undo. Built without assertions, as the planner is.
//
// - HideThenUndo/auto_update:1: automatic updating on (the default); the refresh the hide
//   and its undo owe goes to the regeneration job, whose delay is set beyond the run
//   here, so that its work (on its own thread, later) is not in the figures. Goal: at
//   most 10 ms for the execution and for the undo.
// - HideThenUndo/auto_update:0: the same with automatic updating off (the peer).
// Reported per round, min and median: build_ms (the command made from the selection, as
// the view does before sending it), execute_ms (the project executing it into its undo
// history), undo_ms; the same in the main thread's processor time (execute_cpu_ms,
// undo_cpu_ms: on a busy machine the wall times also count waits for a processor);
// messages and hidden. Under `valgrind --tool=callgrind
// --collect-atstart=no` only the executions and undos are counted.

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <benchmark/benchmark.h>

#include "hospital_file.hpp"
#include "large_project_file.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_project/project/document.hpp"
#include "lib_project/project/project.hpp"
#include "lib_utils/fatal.hpp"

namespace {

using lib_project::project::Project;
using Clock = std::chrono::steady_clock;

struct Opened {
    std::unique_ptr<Project> project;
    std::vector<lib_model::SignMsgKey> hidden;  // 1,000 shown automatic messages
};

Opened open_hospital() {
    const std::string text = bench_large_file::file_text(bench_hospital_file::hospital_project_file());
    auto document = lib_project::project::read_project_document(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!document) std::abort();
    // The regeneration job waits beyond the run: its later work is not in the figures.
    document->settings.write()->user.debouncer_delay = 24ull * 3600 * 1000;
    Opened opened{Project::from_document(std::move(*document), std::nullopt), {}};
    const auto model = opened.project->model().read();
    std::vector<lib_model::SignMsgKey> shown;
    for (const auto& [key, message] : model->sign_messages) {
        if (message.is_automatic() && message.marked()) shown.push_back(key);
    }
    const std::size_t step = std::max<std::size_t>(1, shown.size() / 1'000);
    for (std::size_t i = 0; i < shown.size() && opened.hidden.size() < 1'000; i += step) {
        opened.hidden.push_back(shown[i]);
    }
    return opened;
}

Opened& opened() {
    static Opened o = open_hospital();
    return o;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The calling thread's processor time so far (on a busy machine its wall time also
// counts the waits for a processor).
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void HideThenUndo(benchmark::State& state) {
    Opened& o = opened();
    Project& project = *o.project;
    project.set_auto_update_sign_msgs(state.range(0) != 0);
    std::vector<double> build, execute, undo, execute_cpu, undo_cpu;
    for (auto _ : state) {
        auto start = Clock::now();
        auto hide = lib_model::commands::model::ModelCmd::set_sign_messages_visibility(*project.model().read(),
                                                                                      o.hidden, false);
        build.push_back(ms_since(start));
        if (!hide) {
            state.SkipWithError(hide.error().message.c_str());
            return;
        }
        const std::size_t steps = project.undo_manager().undo_stack().size();
        start = Clock::now();
        double cpu = thread_cpu_ms();
        CALLGRIND_TOGGLE_COLLECT;
        project.handle_model_command(std::move(*hide));
        CALLGRIND_TOGGLE_COLLECT;
        execute_cpu.push_back(thread_cpu_ms() - cpu);
        execute.push_back(ms_since(start));
        if (project.undo_manager().undo_stack().size() != steps + 1) {
            state.SkipWithError("the hide did not run");
            return;
        }
        start = Clock::now();
        cpu = thread_cpu_ms();
        CALLGRIND_TOGGLE_COLLECT;
        const auto undone = project.undo();
        CALLGRIND_TOGGLE_COLLECT;
        undo_cpu.push_back(thread_cpu_ms() - cpu);
        undo.push_back(ms_since(start));
        if (!undone) {
            state.SkipWithError(undone.error().message.c_str());
            return;
        }
        state.SetIterationTime((execute.back() + undo.back()) / 1e3);
    }
    state.counters["build_ms"] = median(build);
    state.counters["execute_ms"] = median(execute);
    state.counters["execute_ms_min"] = *std::min_element(execute.begin(), execute.end());
    state.counters["undo_ms"] = median(undo);
    state.counters["undo_ms_min"] = *std::min_element(undo.begin(), undo.end());
    state.counters["execute_cpu_ms"] = median(execute_cpu);
    state.counters["undo_cpu_ms"] = median(undo_cpu);
    state.counters["hidden"] = static_cast<double>(o.hidden.size());
    state.counters["messages"] = static_cast<double>(project.model().read()->sign_messages.size());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(HideThenUndo)
    ->ArgName("auto_update")
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    lib_utils::mark_main_thread();
    (void)opened();  // the project is opened before anything is timed
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
