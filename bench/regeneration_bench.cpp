// Whole-project regeneration with migration of manual orders on the large building
// (bench/large_building_model.hpp), on one thread and on eight.
//
// Starting state: the building's messages after one generation run (about 195,000: each
// face lists every destination or group its routes reach, the overflow hidden, so far
// more than the 35,000 a smaller building has), a shown manual message on every tenth
// direction face, a user override on every 50th automatic message (2 %); a manual order on every tenth face that shows at least
// two messages (its shown identities in reverse automatic order), and every sign with
// such an order prepared for migration (as after a sign-type change), so the
// installation migrates those orders.
//
// Figures (each from that starting state, restored untimed between rounds):
// - Regenerate_Whole/threads:N: `signmsg_generate_all_result(model, true, true, N)`.
//   Goals: at most 700 ms on one thread, 250 ms on eight; peak heap at most 0.8 KB per
//   message.
// - Regenerate_Staging/threads:N: the planning of every decision and target point into
//   staged messages (`stage_signmsg_generate_all_on_threads`), nothing installed.
// Both with the processor time of all threads together (cpu_ms_all_threads) and the
// page faults of a round (page_faults: mostly first touches of memory the allocator
// took fresh from the system).
// - Regenerate_Timeline/threads:N: Regenerate_Whole with its timeline recorded: each
//   step's wall time, the time outside the pool calls, the workers' busy and idle time,
//   processor time and page faults (the last round's timeline on standard error).
// - Regenerate_Steps/threads:N: Regenerate_Whole's staging and installation timed apart
//   (staging_ms, installation_ms).
// - Regenerate_Installation/threads:N: `install_staged_signmsg_generation` of those
//   staged messages on N threads: overrides carried, the map copied and its faces
//   replaced, migration.
// - Regenerate/Migration: the migration alone over the installed map (the automatic
//   orders of the signs with migration work and their installation).
// - Regenerate_PerMessage/levels:N: the same whole regeneration on one thread of a
//   building of N levels (2 levels: about 39,000 messages, 23 levels: about 446,000), from
//   its messages after one generation run; the figure that matters is ns_per_message
//   (wall time; cpu_ns_per_message: the thread's processor time).
//   Goal: flat within 25 % from the small building to the large one.
// - Regenerate_PerMessagePaired: the same two, each in a fresh process of its own,
//   regenerated in turn, round by round, with the ratio of each pair (ratio_median): the
//   figure for the goal on a machine whose speed drifts between two benchmarks.
// - Peer/MapCopyAndReplace: the floor of the installation: copying the 35,000-message map
//   and replacing each staged face's automatic messages by a scan of a plain ordered map.
// Every figure reports the peak heap of one round (peak_heap_MB, counted by the replaced
// global allocator, and per message of the result, peak_heap_KB_per_message) and the
// process's peak RSS; min and median over five repetitions. The literal peer of the planning (a search per route, a planner per
// face) is in generation_bench (Literal/Whole).

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"
#include "large_building_model.hpp"
#include "lib_model/generation/generation_context.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/generation/staging.hpp"
#include "lib_model/ordering/migration.hpp"
#include "lib_model/ordering/ordered_sign_messages.hpp"
#include "lib_model/slot_pool.hpp"
#include "lib_utils/run_timeline.hpp"
#include "round_process.hpp"

namespace {

namespace sm = lib_model::model::sign_messages;
using bench_large_building::Building;
using lib_model::SignFaceRef;
using lib_model::SignKey;
using lib_model::SignMsgKey;
using lib_model::message_sorting::MessageOrderIdentity;
using lib_model::sign_msg::SignMsgMap;
using lib_model::sign_msg::SignMsgType;

struct Project {
    Building building;
    SignMsgMap messages;                // the starting map
    lib_model::sign::SignMap signs;     // the starting signs (orders, migration states)
    std::vector<SignKey> manual_signs;  // signs with a manual order, prepared for migration
    std::size_t overrides = 0;
    std::size_t ordered_faces = 0;
};

void flip_selection(SignMsgType& message) {
    std::visit(
        [](auto& m) {
            if constexpr (requires { m.manual_selected_override; }) {
                m.selected = !m.selected;
                m.manual_selected_override = m.selected;
            }
        },
        message.kind);
}

Project make_project() {
    Project p{bench_large_building::make_large_building(), {}, {}, {}, 0, 0};
    lib_model::model::Model& m = p.building.model;
    if (!signmsg_generate_all(m, true, true)) std::abort();
    // Keys from the seed too (a run draws random ones), in face order and each face's
    // display order, so the messages picked below are the same from run to run.
    SignMsgMap rekeyed;
    std::uint64_t next_key = 1;
    for (const auto& [key, sign] : m.signs) {
        for (const auto& face : sign.faces) {
            const auto ordered = ordered_sign_messages(m, {key, face.face_idx}, false);
            if (!ordered) std::abort();
            for (const auto& entry : ordered->messages) {
                (void)rekeyed.insert(SignMsgKey(lib_utils::Uuid::from_u64_pair(0x5000, next_key++)),
                                     *m.sign_messages.find(entry.sign_msg_key));
            }
        }
    }
    if (rekeyed.size() != m.sign_messages.size()) std::abort();
    m.sign_messages = std::move(rekeyed);

    // One shown manual message on every tenth direction face.
    std::size_t face_count = 0;
    auto destination = m.destination_dictionary.destinations.begin();
    for (const auto& [key, sign] : m.signs) {
        if (sign.id.category != lib_model::sign::sign_type::SignCategory::Direction) continue;
        for (const auto& face : sign.faces) {
            if (face_count++ % 10 != 0) continue;
            lib_model::sign_msg::SignMsgManual manual;
            manual.sfk = {key, face.face_idx};
            manual.source = lib_model::dest_dict::model::DestinationNodeRef::destination((destination++)->first);
            manual.selected = true;
            (void)m.sign_messages.insert(SignMsgKey(lib_utils::Uuid::from_u64_pair(0x4000, face_count)), {manual});
        }
    }

    // A user override on every 50th automatic message.
    SignMsgMap overridden;
    std::size_t automatic = 0;
    for (const auto& [key, message] : m.sign_messages) {
        SignMsgType copy = message;
        if (message.is_automatic() && automatic++ % 50 == 0) {
            flip_selection(copy);
            ++p.overrides;
        }
        (void)overridden.insert(key, std::move(copy));
    }
    m.sign_messages = std::move(overridden);

    // Manual orders on every tenth face showing two messages or more.
    std::size_t candidates = 0;
    std::vector<std::pair<SignFaceRef, std::vector<MessageOrderIdentity>>> orders;
    for (const auto& [key, sign] : m.signs) {
        for (const auto& face : sign.faces) {
            const SignFaceRef ref{key, face.face_idx};
            auto ordered = ordered_sign_messages(m, ref, true);
            if (!ordered || ordered->messages.size() < 2 || candidates++ % 10 != 0) continue;
            std::vector<MessageOrderIdentity> order;
            for (auto it = ordered->messages.rbegin(); it != ordered->messages.rend(); ++it) {
                if (it->identity) order.push_back(*it->identity);
            }
            orders.emplace_back(ref, std::move(order));
        }
    }
    for (auto& [ref, order] : orders) {
        m.signs.get_mut(ref.sign)->face_mut(ref.face_idx)->manual_message_order = std::move(order);
        if (p.manual_signs.empty() || p.manual_signs.back() != ref.sign) p.manual_signs.push_back(ref.sign);
    }
    p.ordered_faces = orders.size();
    for (const SignKey& key : p.manual_signs) {
        if (!prepare_sign_message_order_migration(m, key)) std::abort();
    }
    p.messages = m.sign_messages;
    p.signs = m.signs;
    return p;
}

Project& project() {
    static Project p = make_project();
    return p;
}

void restore(Project& p) {
    p.building.model.sign_messages = p.messages;
    p.building.model.signs = p.signs;
}

sm::StagedSignMsgGeneration stage(const lib_model::model::Model& m, std::size_t threads = 1) {
    sm::StagedSignMsgGeneration staged;
    staged.keep_manual = true;
    staged.whole_project = true;
    auto faces = sm::stage_signmsg_generate_all_on_threads(m, true, false, threads);
    if (!faces) std::abort();
    staged.staged_faces = std::move(*faces);
    return staged;
}

// The project in its starting state with its segment lengths up to date, as a
// regeneration finds them before it stages.
Project& ready_project() {
    Project& p = project();
    restore(p);
    if (!p.building.model.update_all_pathsegment_length()) std::abort();
    return p;
}

// The number of faces whose manual order a migration summary counts as migrated.
template <class Summary>
std::size_t migrated_faces(const Summary& summary) {
    return summary.migrated_counts_where([](const SignKey&) { return true; }).second;
}

// The peak heap of one round. The message map's nodes come from a pool that keeps the
// slots a freed map gave back (lib_model/slot_pool.hpp): a round takes them without the
// heap growing, so what the pool holds idle at the round's start counts as growth (an
// upper bound: the round may leave some of it idle).
struct RoundMemory {
    bench_memory::PeakScope scope;
    std::int64_t idle = static_cast<std::int64_t>(lib_model::pooled_idle_bytes());
    std::int64_t peak_bytes() const { return scope.peak_bytes() + idle; }
};

void report(benchmark::State& state, const Project& p, std::int64_t peak) {
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_heap_KB_per_message"] =
        static_cast<double>(peak) / 1024.0 / static_cast<double>(std::max<std::size_t>(p.messages.size(), 1));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["messages_before"] = static_cast<double>(p.messages.size());
    state.counters["overrides"] = static_cast<double>(p.overrides);
    state.counters["ordered_faces"] = static_cast<double>(p.ordered_faces);
}

// The processor time of every thread of the process so far (user and system).
double process_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The page faults of the process so far that found their page in memory (a first touch
// of fresh memory is one).
double process_minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

void Regenerate_Whole(benchmark::State& state) {
    Project& p = project();
    std::int64_t peak = 0;
    std::size_t migrated = 0;
    double cpu_ms = 0;
    double faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restore(p);
        state.ResumeTiming();
        const RoundMemory memory;
        const double cpu_before = process_cpu_ms();
        const double faults_before = process_minor_faults();
        auto result = signmsg_generate_all_result(p.building.model, true, true, static_cast<std::size_t>(state.range(0)));
        cpu_ms += process_cpu_ms() - cpu_before;
        faults += process_minor_faults() - faults_before;
        peak = std::max(peak, memory.peak_bytes());
        if (!result) {
            state.SkipWithError(result.error().message.c_str());
            return;
        }
        migrated = result->migration_summary ? migrated_faces(*result->migration_summary) : 0;
    }
    report(state, p, peak);
    state.counters["messages_after"] = static_cast<double>(p.building.model.sign_messages.size());
    state.counters["migrated_faces"] = static_cast<double>(migrated);
    // The work of all threads together, and the first touches of fresh memory, per round.
    state.counters["cpu_ms_all_threads"] = cpu_ms / static_cast<double>(state.iterations());
    state.counters["page_faults"] = faults / static_cast<double>(state.iterations());
    restore(p);
}
double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The regeneration benchmarks' rounds: on one thread and on eight, three rounds a
// repetition, five repetitions, median and minimum reported.
void rounds_on_one_and_eight_threads(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")
        ->Arg(1)
        ->Arg(8)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->Repetitions(5)
        ->ComputeStatistics("min", min_of)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(Regenerate_Whole)->Apply(rounds_on_one_and_eight_threads);


// One whole regeneration's timeline (lib_utils/run_timeline.hpp), rounds as in
// Regenerate_Whole: the wall time of each step (staging, the installation's steps), the
// time on one thread outside the pool calls (serial_ms), and over the pool calls the
// workers' busy time, their processor time (user, system) and page faults, and the time
// workers stood idle inside a pool call while others still worked (idle_ms: the sum over
// calls of workers x call time - busy time). even_share_ms: what the round would take
// with every thread on a core of its own and no waiting: the processor time of the caller
// outside the pool calls, plus each pool call's processor time shared evenly among its
// workers (on a loaded machine the wall time says little, the processor time does).
// The last round's timeline goes to standard error, worker by worker (every round's with
// REGEN_TIMELINE_EVERY_ROUND set).
void Regenerate_Timeline(benchmark::State& state) {
    Project& p = project();
    lib_utils::timeline::Recorder recorder;
    std::map<std::string, double> step_ms;
    double serial_ms = 0, busy_ms = 0, idle_ms = 0, user_ms = 0, system_ms = 0, faults = 0, caller_faults = 0;
    double even_share_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restore(p);
        recorder.clear();
        state.ResumeTiming();
        lib_utils::timeline::install_recorder(&recorder);
        auto result = signmsg_generate_all_result(p.building.model, true, true, static_cast<std::size_t>(state.range(0)));
        lib_utils::timeline::install_recorder(nullptr);
        if (!result) {
            state.SkipWithError(result.error().message.c_str());
            return;
        }
        double pool_wall = 0;
        double whole = 0;
        double caller_cpu = 0;
        double caller_pool_cpu = 0;
        for (const auto& span : recorder.spans()) {
            const double wall = span.end_ms - span.start_ms;
            if (span.depth == 0 && span.workers.empty()) {
                whole = wall;
                caller_faults += static_cast<double>(span.usage.minor_faults);
                caller_cpu = span.usage.user_ms + span.usage.system_ms;
            }
            if (!span.workers.empty()) {
                double pool_cpu = 0;
                for (const auto& w : span.workers) pool_cpu += w.usage.user_ms + w.usage.system_ms;
                caller_pool_cpu += span.workers.front().usage.user_ms + span.workers.front().usage.system_ms;
                even_share_ms += pool_cpu / static_cast<double>(span.workers.size());
            }
            if (span.depth == 1 && span.workers.empty()) step_ms[span.name] += wall;
            if (span.depth == 2 && span.workers.empty()) step_ms["  " + span.name] += wall;
            if (span.workers.empty()) continue;
            pool_wall += wall;
            for (const auto& w : span.workers) {
                busy_ms += w.busy_ms;
                idle_ms += wall - w.busy_ms;
                // The caller's share is in its own step's figures already.
                if (w.worker == 0) continue;
                user_ms += w.usage.user_ms;
                system_ms += w.usage.system_ms;
                faults += static_cast<double>(w.usage.minor_faults);
            }
        }
        serial_ms += whole - pool_wall;
        even_share_ms += caller_cpu - caller_pool_cpu;
        if (std::getenv("REGEN_TIMELINE_EVERY_ROUND") != nullptr) std::fputs(recorder.text().c_str(), stderr);
    }
    std::fputs(recorder.text().c_str(), stderr);
    const auto per_round = [&](double v) { return v / static_cast<double>(state.iterations()); };
    for (const auto& [name, ms] : step_ms) state.counters[name + "_ms"] = per_round(ms);
    state.counters["serial_ms"] = per_round(serial_ms);
    state.counters["even_share_ms"] = per_round(even_share_ms);
    state.counters["workers_busy_ms"] = per_round(busy_ms);
    state.counters["workers_idle_ms"] = per_round(idle_ms);
    state.counters["helpers_user_ms"] = per_round(user_ms);
    state.counters["helpers_system_ms"] = per_round(system_ms);
    state.counters["helpers_page_faults"] = per_round(faults);
    state.counters["caller_page_faults"] = per_round(caller_faults);
    restore(p);
}
BENCHMARK(Regenerate_Timeline)->Apply(rounds_on_one_and_eight_threads);

void Regenerate_Staging(benchmark::State& state) {
    Project& p = ready_project();
    std::int64_t peak = 0;
    std::size_t faces = 0;
    double cpu_ms = 0;
    double faults = 0;
    for (auto _ : state) {
        const RoundMemory memory;
        const double cpu_before = process_cpu_ms();
        const double faults_before = process_minor_faults();
        {
            const auto staged = stage(p.building.model, static_cast<std::size_t>(state.range(0)));
            faces = staged.staged_faces.size();
        }
        cpu_ms += process_cpu_ms() - cpu_before;
        faults += process_minor_faults() - faults_before;
        peak = std::max(peak, memory.peak_bytes());
    }
    report(state, p, peak);
    state.counters["staged_faces"] = static_cast<double>(faces);
    // The work of all threads together: beside the time, how much the threads add.
    state.counters["cpu_ms_all_threads"] = cpu_ms / static_cast<double>(state.iterations());
    state.counters["page_faults"] = faults / static_cast<double>(state.iterations());
}
BENCHMARK(Regenerate_Staging)->Apply(rounds_on_one_and_eight_threads);

// The steps of Regenerate_Whole one by one, each timed: where a whole regeneration's
// time goes (staging_ms, installation_ms), in the state the whole regeneration meets.
void Regenerate_Steps(benchmark::State& state) {
    Project& p = project();
    const auto threads = static_cast<std::size_t>(state.range(0));
    double staging_ms = 0;
    double installation_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restore(p);
        state.ResumeTiming();
        if (!p.building.model.update_all_pathsegment_length()) std::abort();
        const auto start = std::chrono::steady_clock::now();
        sm::StagedSignMsgGeneration staged = stage(p.building.model, threads);
        const auto staged_at = std::chrono::steady_clock::now();
        auto result = install_staged_signmsg_generation(p.building.model, std::move(staged), threads);
        const auto installed_at = std::chrono::steady_clock::now();
        if (!result) std::abort();
        staging_ms += std::chrono::duration<double, std::milli>(staged_at - start).count();
        installation_ms += std::chrono::duration<double, std::milli>(installed_at - staged_at).count();
    }
    state.counters["staging_ms"] = staging_ms / static_cast<double>(state.iterations());
    state.counters["installation_ms"] = installation_ms / static_cast<double>(state.iterations());
    restore(p);
}
BENCHMARK(Regenerate_Steps)->Apply(rounds_on_one_and_eight_threads);

void Regenerate_Installation(benchmark::State& state) {
    Project& p = ready_project();
    const auto staged = stage(p.building.model);
    std::int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restore(p);
        auto copy = staged;
        state.ResumeTiming();
        const RoundMemory memory;
        auto result = install_staged_signmsg_generation(p.building.model, std::move(copy),
                                                        static_cast<std::size_t>(state.range(0)));
        peak = std::max(peak, memory.peak_bytes());
        if (!result) {
            state.SkipWithError(result.error().message.c_str());
            return;
        }
    }
    report(state, p, peak);
    restore(p);
}
BENCHMARK(Regenerate_Installation)->Apply(rounds_on_one_and_eight_threads);

void Regenerate_Migration(benchmark::State& state) {
    Project& p = ready_project();
    // The installed map, as the installation hands it to the migration.
    auto installed = install_staged_signmsg_generation(p.building.model, stage(p.building.model));
    if (!installed) std::abort();
    const SignMsgMap map = p.building.model.sign_messages;
    std::int64_t peak = 0;
    std::size_t migrated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restore(p);
        state.ResumeTiming();
        const RoundMemory memory;
        auto orders = automatic_message_orders_for_installation(p.building.model, map, installed->regenerated_signs);
        if (!orders) std::abort();
        auto summary = process_message_order_migration_installation_from_map(p.building.model, map, *orders);
        peak = std::max(peak, memory.peak_bytes());
        if (!summary) {
            state.SkipWithError(summary.error().message.c_str());
            return;
        }
        migrated = migrated_faces(*summary);
    }
    report(state, p, peak);
    state.counters["migrated_faces"] = static_cast<double>(migrated);
    restore(p);
}
BENCHMARK(Regenerate_Migration)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A building of `levels` levels after one generation run, as the per-message figure
// starts from it (kept for the process: the largest is built once).
struct SizedBuilding {
    Building building;
    SignMsgMap messages;
};

// Made on first use and kept (the largest holds most of a gigabyte).
SizedBuilding& sized_building(int levels) {
    static std::map<int, std::unique_ptr<SizedBuilding>> built;
    auto& entry = built[levels];
    if (!entry) {
        entry = std::make_unique<SizedBuilding>(
            SizedBuilding{bench_large_building::make_large_building({.levels = levels}), {}});
        if (!signmsg_generate_all(entry->building.model, true, true)) std::abort();
        entry->messages = entry->building.model.sign_messages;
    }
    return *entry;
}

void Regenerate_PerMessage(benchmark::State& state) {
    SizedBuilding& b = sized_building(static_cast<int>(state.range(0)));
    lib_model::model::Model& m = b.building.model;
    std::int64_t peak = 0;
    std::chrono::steady_clock::duration timed{};
    double cpu_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.sign_messages = b.messages;
        state.ResumeTiming();
        const RoundMemory memory;
        const auto cpu_start = lib_utils::timeline::this_thread_usage();
        const auto start = std::chrono::steady_clock::now();
        auto result = signmsg_generate_all_result(m, true, true, 1);
        timed += std::chrono::steady_clock::now() - start;
        const auto cpu = lib_utils::timeline::this_thread_usage() - cpu_start;
        cpu_ms += cpu.user_ms + cpu.system_ms;
        peak = std::max(peak, memory.peak_bytes());
        if (!result) {
            state.SkipWithError(result.error().message.c_str());
            return;
        }
    }
    const auto messages = static_cast<double>(std::max<std::size_t>(m.sign_messages.size(), 1));
    state.counters["messages"] = messages;
    state.counters["ns_per_message"] = std::chrono::duration<double, std::nano>(timed).count() /
                                       (messages * static_cast<double>(state.iterations()));
    state.counters["cpu_ns_per_message"] = cpu_ms * 1e6 / (messages * static_cast<double>(state.iterations()));
    state.counters["peak_heap_KB_per_message"] = static_cast<double>(peak) / 1024.0 / messages;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(Regenerate_PerMessage)
    ->ArgName("levels")
    ->Arg(2)
    ->Arg(23)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", min_of)
    ->ReportAggregatesOnly(true);

// The two buildings of Regenerate_PerMessage, each in a fresh process of its own (so
// that each heap holds only its own building, as a planner who opens one project meets
// it), regenerated in turn, round by round (the small one first in every other round),
// so that both meet this machine in the same state: the figures of two benchmarks run
// one after the other drift apart with the load of the host. Each round as in Regenerate_PerMessage; reported: each building's time per
// message (small_ns_per_message, large_ns_per_message: medians over the rounds) and the
// ratio large / small of each pair of rounds (ratio_median, ratio_min, ratio_max; of the
// processor times, cpu_ratio_median).
struct RoundFigures {
    double ns_per_message = 0;
    double cpu_ns_per_message = 0;
    int ok = 0;
};

// Set in the environment of a building process (see round_process.hpp); its argument is
// the building's number of levels.
constexpr const char* kBuildingProcessVariable = "REGENERATION_BENCH_BUILDING";

// One round of a building process (started anew, so that its heap has seen nothing
// else): the building of `levels` regenerated once.
RoundFigures regenerate_round(const std::string& levels, char) {
    SizedBuilding& b = sized_building(std::atoi(levels.c_str()));
    b.building.model.sign_messages = b.messages;
    const auto cpu_start = lib_utils::timeline::this_thread_usage();
    const auto start = std::chrono::steady_clock::now();
    const auto result = signmsg_generate_all_result(b.building.model, true, true, 1);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    const auto cpu = lib_utils::timeline::this_thread_usage() - cpu_start;
    const auto messages = static_cast<double>(std::max<std::size_t>(b.building.model.sign_messages.size(), 1));
    return RoundFigures{took.count() / messages, (cpu.user_ms + cpu.system_ms) * 1e6 / messages, result ? 1 : 0};
}

// A building process serving rounds.
class BuildingProcess {
public:
    explicit BuildingProcess(int levels)
        : process_("/proc/self/exe", kBuildingProcessVariable, std::to_string(levels)) {}
    // One round's figures (`ok` 0 when the round failed or the process is gone).
    RoundFigures round() { return process_.round<char, RoundFigures>('r').value_or(RoundFigures{}); }

private:
    bench_rounds::RoundProcess process_;
};

void Regenerate_PerMessagePaired(benchmark::State& state) {
    BuildingProcess small(2);
    BuildingProcess large(23);
    BuildingProcess* const buildings[] = {&small, &large};
    std::vector<double> per_message[2];
    std::vector<double> ratios;
    std::vector<double> cpu_ratios;
    // An untimed first round each: the children build their buildings meanwhile.
    for (BuildingProcess* b : buildings) {
        if (!b->round().ok) {
            state.SkipWithError("the building's regeneration failed");
            return;
        }
    }
    std::size_t round = 0;
    for (auto _ : state) {
        double pair[2] = {0, 0};
        double cpu_pair[2] = {0, 0};
        // Every other round the large one first: each follows the other as often.
        const bool large_first = round++ % 2 == 1;
        for (int step = 0; step < 2; ++step) {
            const int which = large_first ? 1 - step : step;
            const RoundFigures figures = buildings[which]->round();
            if (!figures.ok) {
                state.SkipWithError("the building's regeneration failed");
                return;
            }
            pair[which] = figures.ns_per_message;
            cpu_pair[which] = figures.cpu_ns_per_message;
            per_message[which].push_back(pair[which]);
        }
        ratios.push_back(pair[1] / pair[0]);
        cpu_ratios.push_back(cpu_pair[1] / cpu_pair[0]);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["small_ns_per_message"] = median(per_message[0]);
    state.counters["large_ns_per_message"] = median(per_message[1]);
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_min"] = min_of(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["cpu_ratio_median"] = median(cpu_ratios);
}
BENCHMARK(Regenerate_PerMessagePaired)->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor of an installation: a plain ordered map of the messages copied, each staged
// face's automatic messages found by a scan of its sign's range and replaced.
void Peer_MapCopyAndReplace(benchmark::State& state) {
    Project& p = ready_project();
    const auto staged = stage(p.building.model);
    std::map<std::pair<SignFaceRef, SignMsgKey>, SignMsgType> plain;
    for (const auto& [key, message] : p.messages) plain.emplace(std::pair{message.sfk(), key}, message);
    std::int64_t peak = 0;
    std::uint64_t next = 1;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;  // a plain map: nothing from the pool
        auto copy = plain;
        for (const auto& face : staged.staged_faces) {
            auto it = copy.lower_bound({face.sign_face, SignMsgKey{}});
            while (it != copy.end() && it->first.first == face.sign_face) {
                it = it->second.is_automatic() ? copy.erase(it) : std::next(it);
            }
            for (const auto& message : face.messages) copy.emplace(std::pair{face.sign_face, SignMsgKey(lib_utils::Uuid::from_u64_pair(1, next++))}, message);
        }
        benchmark::DoNotOptimize(copy);
        peak = std::max(peak, memory.peak_bytes());
    }
    report(state, p, peak);
}
BENCHMARK(Peer_MapCopyAndReplace)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (const char* setting = std::getenv(kBuildingProcessVariable)) {
        return bench_rounds::serve<char, RoundFigures>(setting, regenerate_round);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
