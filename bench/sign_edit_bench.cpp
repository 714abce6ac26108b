// One-sign edits on a hospital-scale project of about 200,000 sign messages
// (bench/hospital_model.hpp with 20,000 signs): each command run as the sign commands
// run it on the shared model, its messages brought up to date inside the timed step.
// Goal: each at most 2 ms.
//
// - PlaceOneSign: `SignCreate` of a direction sign at a decision point; the new sign's
//   messages (and those of the direction signs standing there) are generated at once.
//   Every round places at the same point, whose route candidates the model keeps from
//   the round before (as for a second sign at a point, or the undo of a placement).
// - PlaceOneSignAtAnotherPoint: the same at one of 16 points in turn, more than the
//   model keeps the candidates of, so that every placement searches its point's routes.
// - MoveOneSign: `SignMove`.
// - RetypeOneSign: `SignSetType` to another direction type, then the regeneration job's
//   run of the request the command leaves (the sign, keeping its marked state).
// - RemoveOneSign: `SignRemove`, which captures the sign's messages for its undo.
// Each step's inverse runs untimed after it, so every round starts from the same project;
// ten rounds a repetition (a fixed count: the untimed inverse may cost far more than the step).
//
// Peers in the same run: CopyMessageMap, a plain copy of the whole message map (what
// every one-sign edit used to pay at least), and CopyReplacingOneSign, the whole-map
// rebuild with one sign's faces replaced (the installation whole regenerations keep).
//
// Undo with automatic updating on (the large building, bench/large_building_model.hpp,
// its messages generated): UndoHideBatch/auto_update:1 is the undo of hiding 1,000 shown
// automatic messages spread over the building (one selection batch), with the default
// settings; the refresh it owes goes to the regeneration job (whose delay is set beyond
// the run here, so the job's work is not in the figure). The undone command is dropped
// inside the timed step (as the undo history drops it); the redo it hands back and the
// hide command the run built are dropped untimed. Goal: at most 10 ms. Its peer
// in the same run, UndoHideBatch/auto_update:0, is the same undo with automatic updating
// off. The hide itself runs untimed before each undo.
//
// Reported: min and median over the repetitions, `messages`, `peak_heap_KB` (the largest
// heap growth of one step, counting allocator), `minor_faults` (the process's minor page
// faults per step: pages touched fresh, which this machine fills at a few hundred MB/s),
// `large_blocks` (blocks of 128 KiB or more allocated per step, which malloc takes from the
// system and hands back each time) and `peak_rss_MB` of the process.
//
// The kept indexes' self-checks (lib_model/kept_index_checks.hpp, on wherever assertions
// are) are turned off: the figures are those of the product's path.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"
#include "hospital_model.hpp"
#include "large_building_model.hpp"
#include "lib_model/commands/model.hpp"
#include "lib_model/commands/sign.hpp"
#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debouncer/signmsg_regen.hpp"
#include "lib_model/kept_index_checks.hpp"

namespace {

using lib_model::SignKey;
using lib_model::SignTypeKey;
using lib_model::commands::ModelHandle;
using lib_model::commands::UserSettings;
using lib_model::commands::sign::SignCmd;
namespace sign = lib_model::sign;

struct Project {
    ModelHandle model;
    SignKey sign;                   // a direction sign at a decision point
    SignTypeKey other_type;         // another direction type
    sign::SignPrototype prototype;  // a new direction sign beside it
    // New direction signs beside direction signs of two faces at 16 other decision points.
    std::vector<sign::SignPrototype> elsewhere;
};

// A new direction sign of `beside`'s type beside it.
sign::SignPrototype prototype_beside(const lib_model::model::Model& m, const sign::Sign& beside) {
    sign::SignPrototype prototype;
    prototype.category = sign::sign_type::SignCategory::Direction;
    prototype.sign_type_key = beside.id.stk;
    prototype.decision_point = beside.decision_point;
    prototype.pp_pos = (*m.pathpoint_by_id(beside.decision_point))->pos2;
    prototype.pos = {beside.pos2.x + 0.3f, beside.pos2.y};
    return prototype;
}

bench_hospital::HospitalOptions options() {
    bench_hospital::HospitalOptions o;
    o.signs = 20'000;
    return o;
}

Project make_project() {
    auto m = bench_hospital::make_hospital_model(options());
    Project p{ModelHandle::make(lib_model::model::Model{}), {}, {}, {}, {}};
    // A direction sign of a two-faced type, and another direction type.
    for (const auto& [key, s] : m.signs) {
        if (s.id.category == sign::sign_type::SignCategory::Direction && s.faces.size() == 2) {
            p.sign = key;
            break;
        }
    }
    const sign::Sign& chosen = *m.signs.get(p.sign);
    for (const auto& [key, type] : m.sign_types) {
        if (type.category == sign::sign_type::SignCategory::Direction && key != chosen.id.stk) {
            p.other_type = key;
            break;
        }
    }
    p.prototype = prototype_beside(m, chosen);
    std::vector<lib_model::PathPointId> points{chosen.decision_point};
    for (const auto& [key, s] : m.signs) {
        if (p.elsewhere.size() == 16) break;
        if (s.id.category != sign::sign_type::SignCategory::Direction || s.faces.size() != 2) continue;
        if (std::find(points.begin(), points.end(), s.decision_point) != points.end()) continue;
        points.push_back(s.decision_point);
        p.elsewhere.push_back(prototype_beside(m, s));
    }
    if (p.elsewhere.size() != 16) std::abort();
    p.model = ModelHandle::make(std::move(m));
    return p;
}

Project& project() {
    static Project p = make_project();
    return p;
}

void undo(lib_model::commands::UndoableBox inverse, const ModelHandle& model, const UserSettings& user,
          benchmark::State& state) {
    if (!inverse->execute(model, user)) state.SkipWithError("the inverse failed");
}

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::int64_t minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The minor page faults and large blocks of the timed steps, summed over a run.
struct StepCosts {
    std::int64_t faults = 0;
    std::int64_t large_blocks = 0;
};

// Counts what happens between its making and its end into `costs`.
class StepCostScope {
public:
    explicit StepCostScope(StepCosts& costs)
        : costs_(costs), faults_(minor_faults()), large_blocks_(bench_memory::large_blocks()) {}
    ~StepCostScope() {
        costs_.faults += minor_faults() - faults_;
        costs_.large_blocks += bench_memory::large_blocks() - large_blocks_;
    }
    StepCostScope(const StepCostScope&) = delete;
    StepCostScope& operator=(const StepCostScope&) = delete;

private:
    StepCosts& costs_;
    std::int64_t faults_;
    std::int64_t large_blocks_;
};

void report_step_costs(benchmark::State& state, const StepCosts& costs) {
    const double steps = std::max<double>(1.0, static_cast<double>(state.iterations()));
    state.counters["minor_faults"] = static_cast<double>(costs.faults) / steps;
    state.counters["large_blocks"] = static_cast<double>(costs.large_blocks) / steps;
}

void report(benchmark::State& state, std::int64_t peak, const StepCosts& costs) {
    state.counters["messages"] = static_cast<double>(project().model.read()->sign_messages.size());
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
    state.counters["peak_rss_MB"] = peak_rss_mb();
    report_step_costs(state, costs);
}

// Runs the command `command_of(round)` gives timed (with `after`, the refresh it owes,
// when given) and its inverse untimed.
template <class CommandOf, class After>
void run_commands(benchmark::State& state, CommandOf&& command_of, const UserSettings& user, After&& after) {
    Project& p = project();
    std::int64_t peak = 0;
    StepCosts costs;
    std::size_t round = 0;
    for (auto _ : state) {
        const SignCmd command = command_of(round++);
        const bench_memory::PeakScope scope;
        std::optional<lib_model::commands::Executed> done;
        {
            const StepCostScope counted(costs);
            auto executed = execute(command, p.model, user);
            if (!executed) {
                state.SkipWithError(executed.error().message.c_str());
                break;
            }
            after();
            done = std::move(*executed);
        }
        peak = std::max(peak, scope.peak_bytes());
        state.PauseTiming();
        undo(std::move(done->inverse), p.model, user, state);
        after();
        state.ResumeTiming();
    }
    report(state, peak, costs);
}

// Runs `command` timed (with `after`) and its inverse untimed, every round.
template <class After>
void run_command(benchmark::State& state, const SignCmd& command, const UserSettings& user, After&& after) {
    run_commands(state, [&](std::size_t) { return command; }, user, std::forward<After>(after));
}

void PlaceOneSignAtAnotherPoint(benchmark::State& state) {
    const Project& p = project();
    run_commands(
        state,
        [&](std::size_t round) {
            return SignCmd{SignCmd::SignCreate{p.elsewhere[round % p.elsewhere.size()],
                                               SignKey(lib_utils::Uuid::from_u64_pair(43, round))}};
        },
        UserSettings{}, [] {});
}

void PlaceOneSign(benchmark::State& state) {
    const Project& p = project();
    run_command(state, SignCmd{SignCmd::SignCreate{p.prototype, SignKey(lib_utils::Uuid::from_u64_pair(42, 42))}},
                UserSettings{}, [] {});
}

void MoveOneSign(benchmark::State& state) {
    const Project& p = project();
    const lib_geometry::Pos2 at = p.model.read()->signs.get(p.sign)->pos2;
    run_command(state, SignCmd{SignCmd::SignMove{p.sign, at, {at.x + 0.5f, at.y + 0.25f}}}, UserSettings{}, [] {});
}

void RetypeOneSign(benchmark::State& state) {
    const Project& p = project();
    const SignTypeKey before = p.model.read()->signs.get(p.sign)->id.stk;
    // Automatic updating off leaves the request to the job, which runs here in step.
    UserSettings user;
    user.auto_update_sign_msgs = false;
    const auto request = lib_model::debouncer::SignMsgRegenRequest::from_sign_with_announcement(p.sign, true);
    run_command(state, SignCmd{SignCmd::SignSetType{p.sign, before, p.other_type}}, user,
                [&] { lib_model::commands::run_signmsg_regeneration_request(p.model, request); });
}

void RemoveOneSign(benchmark::State& state) {
    const Project& p = project();
    run_command(state, SignCmd{SignCmd::SignRemove{p.sign, std::nullopt}}, UserSettings{}, [] {});
}

void CopyMessageMap(benchmark::State& state) {
    const Project& p = project();
    const auto model = p.model.read();
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        lib_model::sign_msg::SignMsgMap copy(model->sign_messages);
        peak = std::max(peak, scope.peak_bytes());
        benchmark::DoNotOptimize(copy);
    }
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
    state.counters["peak_rss_MB"] = peak_rss_mb();
}

void CopyReplacingOneSign(benchmark::State& state) {
    const Project& p = project();
    const auto model = p.model.read();
    const auto faces = model->sign_messages.faces_of_sign(p.sign);
    std::vector<lib_model::SignMsgKey> keys;
    std::vector<lib_model::sign_msg::SignMsgType> originals;
    for (const auto& face : faces) {
        for (const auto& entry : model->sign_messages.entries_for_face(face)) {
            keys.push_back(lib_model::SignMsgKey(lib_utils::Uuid::from_u64_pair(7, keys.size())));
            originals.push_back(*entry.message);
        }
    }
    std::int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<lib_model::sign_msg::SignMsgType> messages = originals;
        std::vector<lib_model::sign_msg::SignMsgMap::Addition> additions;
        for (std::size_t i = 0; i < keys.size(); ++i) additions.push_back({keys[i], &messages[i]});
        state.ResumeTiming();
        const bench_memory::PeakScope scope;
        auto copy = model->sign_messages.copy_replacing_faces(faces, true, additions);
        peak = std::max(peak, scope.peak_bytes());
        benchmark::DoNotOptimize(copy);
    }
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
    state.counters["peak_rss_MB"] = peak_rss_mb();
}

struct Building {
    ModelHandle model;
    std::vector<lib_model::SignMsgKey> hidden;  // 1,000 shown automatic messages
};

Building make_building() {
    auto b = bench_large_building::make_large_building();
    if (!signmsg_generate_all(b.model, true, true)) std::abort();
    std::vector<lib_model::SignMsgKey> shown;
    for (const auto& [key, message] : b.model.sign_messages) {
        if (message.is_automatic() && message.marked()) shown.push_back(key);
    }
    Building building{ModelHandle::make(lib_model::model::Model{}), {}};
    const std::size_t step = std::max<std::size_t>(1, shown.size() / 1'000);
    for (std::size_t i = 0; i < shown.size() && building.hidden.size() < 1'000; i += step) {
        building.hidden.push_back(shown[i]);
    }
    // The job never runs inside the run: the figure is the undo itself.
    b.model.debouncer->delay = std::chrono::hours(24);
    building.model = ModelHandle::make(std::move(b.model));
    return building;
}

Building& building() {
    static Building b = make_building();
    return b;
}

void UndoHideBatch(benchmark::State& state) {
    Building& b = building();
    UserSettings user;
    user.auto_update_sign_msgs = state.range(0) != 0;
    std::int64_t peak = 0;
    StepCosts costs;
    // What the undo hands back (the redo, which the undo history would keep) and the hide
    // command the run built: dropped untimed, at the next round's start.
    std::optional<lib_model::commands::Executed> kept_redo;
    std::optional<lib_model::commands::model::ModelCmd> kept_hide;
    for (auto _ : state) {
        state.PauseTiming();
        kept_redo.reset();
        kept_hide.reset();
        auto hide = lib_model::commands::model::ModelCmd::set_sign_messages_visibility(*b.model.read(), b.hidden, false);
        if (!hide) {
            state.SkipWithError(hide.error().message.c_str());
            break;
        }
        auto done = execute(*hide, b.model, user);
        if (!done) {
            state.SkipWithError(done.error().message.c_str());
            break;
        }
        state.ResumeTiming();
        const bench_memory::PeakScope scope;
        std::optional<StepCostScope> counted(std::in_place, costs);
        auto undone = done->inverse->execute(b.model, user);
        counted.reset();
        peak = std::max(peak, scope.peak_bytes());
        if (!undone) {
            state.SkipWithError(undone.error().message.c_str());
            break;
        }
        kept_redo = std::move(*undone);
        kept_hide = std::move(*hide);
    }
    state.counters["hidden"] = static_cast<double>(b.hidden.size());
    state.counters["messages"] = static_cast<double>(b.model.read()->sign_messages.size());
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
    state.counters["peak_rss_MB"] = peak_rss_mb();
    report_step_costs(state, costs);
}

double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define OVX_SIGN_EDIT_BENCH(name)                                                                 \
    BENCHMARK(name)                                                                               \
        ->Unit(benchmark::kMillisecond)                                                           \
        ->Iterations(10)                                                                          \
        ->Repetitions(5)                                                                          \
        ->ComputeStatistics("min", min_of)                                                        \
        ->ReportAggregatesOnly(true)

OVX_SIGN_EDIT_BENCH(PlaceOneSign);
OVX_SIGN_EDIT_BENCH(PlaceOneSignAtAnotherPoint);
OVX_SIGN_EDIT_BENCH(MoveOneSign);
OVX_SIGN_EDIT_BENCH(RetypeOneSign);
OVX_SIGN_EDIT_BENCH(RemoveOneSign);
OVX_SIGN_EDIT_BENCH(CopyMessageMap);
OVX_SIGN_EDIT_BENCH(CopyReplacingOneSign);
OVX_SIGN_EDIT_BENCH(UndoHideBatch)->ArgName("auto_update")->Arg(1)->Arg(0);

}  // namespace

int main(int argc, char** argv) {
    lib_model::set_kept_index_checks(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
