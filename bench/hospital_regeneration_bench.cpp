// Whole sign-message regeneration of the hospital project as a planner meets it: the
// project opened from its file (bench/hospital_file.hpp) in a fresh process of its own,
// then "regenerate all" (`signmsg_generate_all_result`, keeping marked states and manual
// messages) from the file's messages, round after round (the file's messages and signs
// put back, untimed, before each). Built without assertions, as the planner is.
//
// - PerMessage/threads:N: the hospital at scales 0.25, 0.5 and 1.0 (each its own
//   process), one round each in turn, the order rotated from round to round (the
//   machine's speed drifts). Figures per scale (s25, s50, s100), medians over the
//   rounds: cpu_us_per_message (the processor time of all the process's threads over
//   the messages the regeneration leaves), wall_us_per_message, messages, rss_MB (the
//   process's peak resident size); spread: the largest of the three processor figures
//   over the smallest (goal: at most 1.25), wall_spread the same of the wall times.
// - Pool/regeneration and Pool/face_ordering: the planner's own pool of threads
//   (lib_utils/parallel.hpp: threads started for each call and joined at its end)
//   against the same pool on oneTBB (bench/pool_on_tbb.cpp, linked into
//   hospital_regeneration_bench_tbb, a build of this program that this one starts beside
//   it), on eight threads, the hospital at half size in one process each (two of the
//   full size may hold more memory than a shared machine has to spare), rounds in turn,
//   the order alternating. face_ordering orders the shown messages of every face as the
//   message schedule pane does (batches of faces, each thread its own
//   `SignFaceOrdering`), over the messages the process holds (the file's, or those of
//   the regenerations of Pool/regeneration when it ran before in the same run). own_ms
//   and tbb_ms (wall, median), own_cpu_ms and tbb_cpu_ms (processor time of all threads,
//   median), ratio: tbb_ms / own_ms (median of the rounds' ratios; above 1: the own pool
//   is faster).
//
// Counting a round's instructions: `HOSPITAL_REGENERATION_ROUNDS="<scale> <kind>
// <threads> <rounds>"` runs the rounds in this process, for `valgrind --tool=callgrind
// --collect-atstart=no` (only the rounds are counted); with HOSPITAL_REGENERATION_TIMELINE
// set as well, each round's timeline (lib_utils/run_timeline.hpp) goes to standard error.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "hospital_file.hpp"
#include "large_project_file.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_project/file/project_file.hpp"
#include "lib_utils/parallel.hpp"
#include "lib_utils/run_timeline.hpp"
#include "round_process.hpp"

namespace {

namespace wire = lib_project::wire;
using lib_model::SignFaceRef;

constexpr const char* kChildVariable = "HOSPITAL_REGENERATION_CHILD";
constexpr const char* kRoundsVariable = "HOSPITAL_REGENERATION_ROUNDS";

enum class Kind : std::uint8_t { Regenerate = 0, OrderFaces = 1 };

struct Request {
    Kind kind = Kind::Regenerate;
    std::uint32_t threads = 1;
};

struct Reply {
    int ok = 0;
    double cpu_ms = 0;   // all threads of the process
    double wall_ms = 0;
    double items = 0;    // messages after a regeneration; messages shown by the ordering
    double rss_mb = 0;   // the process's peak
};

double process_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The project of one process: the hospital at a scale, opened from its file, with the
// file's messages and signs kept to start every round from.
struct Opened {
    wire::ProjectEnvelope envelope;
    lib_model::sign_msg::SignMsgMap messages;
    lib_model::sign::SignMap signs;
};

Opened& opened(double scale) {
    static std::unique_ptr<Opened> project;
    if (!project) {
        const std::string text = bench_large_file::file_text(bench_hospital_file::hospital_project_file(scale));
        auto envelope = wire::read_project_file(text);
        if (!envelope) {
            std::fprintf(stderr, "the hospital did not open: %s\n", envelope.error().message.c_str());
            std::abort();
        }
        project = std::make_unique<Opened>(Opened{std::move(*envelope), {}, {}});
        const auto model = project->envelope.data.payload.model.read();
        project->messages = model->sign_messages;
        project->signs = model->signs;
    }
    return *project;
}

// Orders the shown messages of every face as the message schedule pane does: batches of
// at most 2,048 faces (no fewer than one a thread, none below 256 faces), each thread
// its own ordering. Returns the messages shown.
std::size_t order_every_face(const lib_model::model::Model& model, std::size_t wanted_threads) {
    std::vector<SignFaceRef> faces;
    for (const auto& [key, sign] : model.signs) {
        for (const auto& face : sign.faces) faces.push_back({key, face.face_idx});
    }
    constexpr std::size_t kLargestBatch = 2'048;
    constexpr std::size_t kLeastPerThread = 256;
    const std::size_t per_batch =
        std::clamp<std::size_t>((faces.size() + wanted_threads - 1) / wanted_threads, kLeastPerThread, kLargestBatch);
    const std::size_t batches = (faces.size() + per_batch - 1) / per_batch;
    const std::size_t threads = std::clamp<std::size_t>(wanted_threads, 1, std::max<std::size_t>(batches, 1));
    std::vector<std::unique_ptr<lib_model::model::SignFaceOrdering>> orderings(threads);
    std::vector<std::size_t> shown(batches, 0);
    lib_utils::parallel_for_each(batches, threads, [&](std::size_t worker, std::size_t batch) {
        auto& ordering = orderings[worker];
        if (!ordering) ordering = std::make_unique<lib_model::model::SignFaceOrdering>(model);
        const std::size_t start = batch * per_batch;
        const std::size_t count = std::min(per_batch, faces.size() - start);
        ordering->order_shown(std::span<const SignFaceRef>(faces).subspan(start, count),
                              [&](std::size_t, const auto& messages) {
                                  if (messages) shown[batch] += messages->size();
                              });
    });
    std::size_t total = 0;
    for (const std::size_t n : shown) total += n;
    return total;
}

Reply run_round(double scale, const Request& request) {
    Opened& project = opened(scale);
    const auto handle = project.envelope.data.payload.model.write();
    lib_model::model::Model& model = *handle;
    Reply reply;
    if (request.kind == Kind::Regenerate) {
        model.sign_messages = project.messages;
        model.signs = project.signs;
    }
    const double cpu_before = process_cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    CALLGRIND_TOGGLE_COLLECT;
    if (request.kind == Kind::Regenerate) {
        const auto result = lib_model::model::signmsg_generate_all_result(model, true, true, request.threads);
        reply.ok = result ? 1 : 0;
        reply.items = static_cast<double>(model.sign_messages.size());
    } else {
        reply.items = static_cast<double>(order_every_face(model, request.threads));
        reply.ok = 1;
    }
    CALLGRIND_TOGGLE_COLLECT;
    reply.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    reply.cpu_ms = process_cpu_ms() - cpu_before;
    reply.rss_mb = peak_rss_mb();
    return reply;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The children, started once for the run (each opens its file before its first round).
using bench_rounds::RoundProcess;

// The processes of the three scales (made when first asked for); a benchmark done with
// them lets them go, since the full-size one holds several gigabytes.
std::array<std::unique_ptr<RoundProcess>, 3>& planner_processes() {
    static std::array<std::unique_ptr<RoundProcess>, 3> processes;
    return processes;
}

RoundProcess& planner_process(double scale) {
    auto& processes = planner_processes();
    const std::size_t at = scale < 0.3 ? 0 : scale < 0.75 ? 1 : 2;
    if (!processes[at]) {
        processes[at] = std::make_unique<RoundProcess>("/proc/self/exe", kChildVariable, fmt::format("{}", scale));
    }
    return *processes[at];
}

// The peer program with the pool on oneTBB; none when this is it or it was not built.
std::optional<std::string> tbb_program() {
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto program = self.parent_path() / "hospital_regeneration_bench_tbb";
    if (self.filename() == program.filename() || !std::filesystem::exists(program)) return std::nullopt;
    return program.string();
}

// The scale the pools are weighed at: half the hospital (a process of the full size
// holds up to five gigabytes after a regeneration on eight threads, two of them more than
// a shared machine may have to spare).
constexpr double kPoolScale = 0.5;

RoundProcess& tbb_process() {
    static std::unique_ptr<RoundProcess> process =
        std::make_unique<RoundProcess>(*tbb_program(), kChildVariable, fmt::format("{}", kPoolScale));
    return *process;
}

constexpr std::array<double, 3> kScales{0.25, 0.5, 1.0};

void PerMessage(benchmark::State& state) {
    const auto threads = static_cast<std::uint32_t>(state.range(0));
    const Request request{Kind::Regenerate, threads};
    std::array<std::vector<double>, 3> cpu, wall, messages, rss;
    // An untimed first round each: the files are opened meanwhile.
    for (const double scale : kScales) {
        if (!planner_process(scale).round<Request, Reply>(request)) {
            state.SkipWithError("a process ended");
            return;
        }
    }
    std::size_t round = 0;
    for (auto _ : state) {
        for (std::size_t step = 0; step < kScales.size(); ++step) {
            const std::size_t which = (round + step) % kScales.size();
            const auto reply = planner_process(kScales[which]).round<Request, Reply>(request);
            if (!reply || reply->ok != 1) {
                state.SkipWithError("the regeneration failed");
                return;
            }
            cpu[which].push_back(reply->cpu_ms * 1e3 / reply->items);
            wall[which].push_back(reply->wall_ms * 1e3 / reply->items);
            messages[which].push_back(reply->items);
            rss[which].push_back(reply->rss_mb);
        }
        ++round;
    }
    double cpu_low = 1e300, cpu_high = 0, wall_low = 1e300, wall_high = 0;
    for (std::size_t i = 0; i < kScales.size(); ++i) {
        const std::string name = fmt::format("s{}", static_cast<int>(kScales[i] * 100));
        const double c = median(cpu[i]);
        const double w = median(wall[i]);
        state.counters[name + "_cpu_us_per_message"] = c;
        state.counters[name + "_wall_us_per_message"] = w;
        state.counters[name + "_messages"] = median(messages[i]);
        state.counters[name + "_rss_MB"] = median(rss[i]);
        cpu_low = std::min(cpu_low, c);
        cpu_high = std::max(cpu_high, c);
        wall_low = std::min(wall_low, w);
        wall_high = std::max(wall_high, w);
    }
    state.counters["spread"] = cpu_high / cpu_low;
    state.counters["wall_spread"] = wall_high / wall_low;
    // The next benchmark starts its processes afresh (the largest holds gigabytes).
    for (auto& process : planner_processes()) process.reset();
}
BENCHMARK(PerMessage)->ArgName("threads")->Arg(1)->Arg(8)->Iterations(5)->Unit(benchmark::kMillisecond);

void Pool(benchmark::State& state, Kind kind) {
    if (!tbb_program()) {
        state.SkipWithError("hospital_regeneration_bench_tbb is not beside this program (oneTBB not installed)");
        return;
    }
    const Request request{kind, 8};
    RoundProcess* const processes[] = {&planner_process(kPoolScale), &tbb_process()};
    std::array<std::vector<double>, 2> wall, cpu;
    std::vector<double> ratios;
    for (RoundProcess* p : processes) {
        if (!p->round<Request, Reply>(request)) {
            state.SkipWithError("a process ended");
            return;
        }
    }
    std::size_t round = 0;
    for (auto _ : state) {
        std::array<double, 2> pair{};
        for (std::size_t step = 0; step < 2; ++step) {
            const std::size_t which = (round + step) % 2;
            const auto reply = processes[which]->round<Request, Reply>(request);
            if (!reply || reply->ok != 1) {
                state.SkipWithError("the round failed");
                return;
            }
            pair[which] = reply->wall_ms;
            wall[which].push_back(reply->wall_ms);
            cpu[which].push_back(reply->cpu_ms);
        }
        ratios.push_back(pair[1] / pair[0]);
        ++round;
    }
    state.counters["own_ms"] = median(wall[0]);
    state.counters["tbb_ms"] = median(wall[1]);
    state.counters["own_cpu_ms"] = median(cpu[0]);
    state.counters["tbb_cpu_ms"] = median(cpu[1]);
    state.counters["ratio"] = median(ratios);
}
BENCHMARK_CAPTURE(Pool, regeneration, Kind::Regenerate)->Iterations(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pool, face_ordering, Kind::OrderFaces)->Iterations(40)->Unit(benchmark::kMillisecond);

// Rounds in this process (see the banner), for counting instructions.
int rounds_here(const char* setting) {
    double scale = 1.0;
    int kind = 0;
    unsigned threads = 1;
    int rounds = 1;
    if (std::sscanf(setting, "%lf %d %u %d", &scale, &kind, &threads, &rounds) != 4) return 2;
    const bool timeline = std::getenv("HOSPITAL_REGENERATION_TIMELINE") != nullptr;
    lib_utils::timeline::Recorder recorder;
    for (int i = 0; i < rounds; ++i) {
        (void)opened(scale);
        recorder.clear();
        if (timeline) lib_utils::timeline::install_recorder(&recorder);
        const Reply reply = run_round(scale, Request{static_cast<Kind>(kind), threads});
        lib_utils::timeline::install_recorder(nullptr);
        if (timeline) std::fputs(recorder.text().c_str(), stderr);
        std::printf("%d %.3f ms (%.3f ms processor) %.0f items, peak %.1f MB\n", reply.ok, reply.wall_ms, reply.cpu_ms,
                    reply.items, reply.rss_mb);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* setting = std::getenv(kChildVariable)) {
        return bench_rounds::serve<Request, Reply>(
            setting, [](const std::string& scale, const Request& r) { return run_round(std::stod(scale), r); });
    }
    if (const char* setting = std::getenv(kRoundsVariable)) return rounds_here(setting);
    // The files are made before anything is timed.
    for (const double scale : kScales) (void)bench_hospital_file::hospital_project_file(scale);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
