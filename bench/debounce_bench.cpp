// Debounced sign-message regeneration under a burst of edits, on the large building
// (bench/large_building_model.hpp, its messages generated once before timing), with
// automatic updating on and the default delay of 1.8 s:
//
// - BurstOfMoves: 200 path-point moves issued at once (well within one second): goal one
//   regeneration. Counters: `regenerations`, `moves_ms` (the 200 commands on the main
//   thread), `end_to_end_ms` (first move to the end of the last regeneration, delay
//   included), `regeneration_ms` (one whole-project regeneration, measured alone in the
//   same run: the peer, what every move would cost without the debouncer, and
//   `undebounced_ms` = 200 × that).
// - BurstWhileRegenerating: the same 200 moves while a regeneration runs: goal two (the
//   running one counted). The moves wait for the model lock the running job holds, so
//   `moves_ms` there is mostly that wait.
//
// `peak_heap_KB` is the largest heap growth of one pass (counting global allocator; the
// worker thread's allocations included).

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"
#include "large_building_model.hpp"
#include "lib_model/bus/messenger.hpp"
#include "lib_model/commands/command_object.hpp"
#include "lib_model/commands/path_point.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/debouncer/debouncer.hpp"
#include "lib_model/generation/sign_message_generation.hpp"
#include "lib_utils/channel.hpp"

namespace {

using lib_model::commands::ModelHandle;
using lib_model::commands::UserSettings;
using lib_model::commands::path_point::PathPointCmd;
using lib_model::messenger::ModelState;
using lib_model::messenger::Msg;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMoves = 200;

struct Building {
    ModelHandle model;
    lib_model::messenger::MsgDispatcher dispatcher;
    lib_model::messenger::Messenger project = dispatcher.add_sender();
    lib_utils::Receiver<int> passes = lib_utils::channel<int>().second;
    std::vector<std::pair<lib_model::PathPointId, lib_geometry::Pos2>> points;
    double regeneration_ms = 0.0;

    Building() : model(bench_large_building::make_large_building().model) {
        auto [tx, rx] = lib_utils::channel<int>();
        passes = std::move(rx);
        dispatcher.set_post_send([tx = std::move(tx)] { (void)tx.send(1); });
        const auto start = Clock::now();
        {
            const auto m = model.write();
            if (!signmsg_generate_all(*m, true, true)) std::abort();
            m->messenger.attach(dispatcher.add_send_only_sender());
        }
        regeneration_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const auto m = model.read();
        for (const auto& [index, point] : m->paths.nodes()) {
            points.emplace_back(point.id, point.pos2);
            if (points.size() == kMoves) break;
        }
    }

    // The regenerations announced since the last call (a marker is announced last).
    int regenerations() {
        const Msg marker{Msg::DestinationDictionaryChanged{}};
        model.read()->messenger.announce(marker);
        int count = 0;
        for (;;) {
            while (auto msg = project.try_recv()) {
                if (*msg == marker) return count;
                if (const auto* entered = msg->get_if<Msg::ModelEnteredState>()) {
                    count += entered->state.is<ModelState::RegeneratingSignMsgs>();
                }
            }
            if (!passes.recv_timeout(std::chrono::seconds(60))) return -1;
        }
    }

    // Waits for a regeneration to start (its announcement); 1 when it did.
    int wait_for_start() {
        for (;;) {
            while (auto msg = project.try_recv()) {
                if (msg->is<Msg::ModelEnteredState>()) return 1;
            }
            if (!passes.recv_timeout(std::chrono::seconds(60))) return 0;
        }
    }

    // Each point there and back on alternate passes.
    void move_all(bool out) {
        const UserSettings user;
        for (const auto& [id, pos] : points) {
            const lib_geometry::Pos2 away{pos.x + 0.5f, pos.y};
            const auto command = out ? PathPointCmd{PathPointCmd::PathPointMove{id, pos, away}}
                                     : PathPointCmd{PathPointCmd::PathPointMove{id, away, pos}};
            if (!execute(command, model, user)) std::abort();
        }
    }
};

Building& building() {
    static Building b;
    return b;
}

void run(benchmark::State& state, bool while_regenerating) {
    Building& b = building();
    const auto watch = b.model.read()->debouncer->worker_watch();
    (void)b.regenerations();
    bool out = true;
    int regenerations = 0;
    double moves_ms = 0.0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        const auto start = Clock::now();
        int started = 0;
        if (while_regenerating) {
            lib_model::commands::enqueue_signmsg_regeneration_request(
                b.model, lib_model::debouncer::SignMsgRegenRequest::from_sign_with_announcement(std::nullopt, true));
            started = b.wait_for_start();
        }
        const auto moves_start = Clock::now();
        b.move_all(out);
        out = !out;
        moves_ms = std::chrono::duration<double, std::milli>(Clock::now() - moves_start).count();
        if (!watch.wait_until_no_workers(std::chrono::minutes(5))) state.SkipWithError("workers did not end");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        peak = std::max(peak, scope.peak_bytes());
        regenerations = started + b.regenerations();
    }
    state.counters["regenerations"] = regenerations;
    state.counters["moves_ms"] = moves_ms;
    state.counters["regeneration_ms"] = b.regeneration_ms;
    state.counters["undebounced_ms"] = b.regeneration_ms * static_cast<double>(kMoves);
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
}

void BurstOfMoves(benchmark::State& state) { run(state, false); }
void BurstWhileRegenerating(benchmark::State& state) { run(state, true); }

BENCHMARK(BurstOfMoves)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BurstWhileRegenerating)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
