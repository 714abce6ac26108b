// Finding messages again after a regeneration re-keyed them: the undo of a 1,000-item
// selection of messages resolves each item's key from the copy of the message it carries
// (`resolve_signmsg_key`), on the hospital-scale project whose every message got a new
// key (hardest shape: no carried key is still in the map, so every item is looked up by
// equivalence). Goal: the 1,000 resolutions in at most 10 ms.
//
// - ResolveAfterRekey: ours, through the map's face index.
// - ScanAfterRekey: the literal reference, a walk over the whole map in key order per
//   item, in the same run.
// - UndoSelectionAfterRegeneration: the undo of a 1,000-item selection end to end, on the
//   large building (bench/large_building_model.hpp) whose messages were generated, copied
//   and generated again (a real regeneration: every automatic message has a new key),
//   on the shared model with its locks: inside one sign-message batch (automatic updating off,
//   so the close only marks the messages outdated), each item resolves its key under the
//   read lock, resolves it again under the write lock (a regeneration may have replaced
//   the message in between) and sets its marked state there, then asks for the refresh
//   of the signs at its sign's point (deferred into the batch). Goal: at most 10 ms.
// `peak_heap_KB` is the largest heap growth of one pass (counting global allocator).

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"
#include "hospital_model.hpp"
#include "large_building_model.hpp"
#include "lib_model/commands/sign_message.hpp"
#include "lib_model/commands/signmsg_batch.hpp"
#include "lib_model/commands/signmsg_refresh.hpp"
#include "lib_model/generation/sign_message_generation.hpp"

namespace {

using lib_model::SignMsgKey;
using lib_model::commands::sign::equivalent_signmsgs;
using lib_model::commands::sign::resolve_signmsg_key;
using lib_model::sign_msg::SignMsgType;

constexpr std::size_t kItems = 1'000;

struct Rekeyed {
    lib_model::model::Model model;
    std::vector<std::pair<SignMsgKey, SignMsgType>> items;  // the old keys and copies
};

Rekeyed make_rekeyed() {
    Rekeyed r{bench_hospital::make_hospital_model(), {}};
    const std::size_t step = std::max<std::size_t>(1, r.model.sign_messages.size() / kItems);
    std::size_t i = 0;
    for (const auto& [key, message] : r.model.sign_messages) {
        if (i++ % step == 0 && r.items.size() < kItems) r.items.emplace_back(key, message);
    }
    lib_model::sign_msg::SignMsgMap fresh;
    std::uint64_t n = 1;
    for (const auto& [key, message] : r.model.sign_messages) {
        (void)fresh.insert(SignMsgKey(lib_utils::Uuid::from_u64_pair(0x9e3779b97f4a7c15ull * n, n)), message);
        ++n;
    }
    r.model.sign_messages = std::move(fresh);
    return r;
}

Rekeyed& rekeyed() {
    static Rekeyed state = make_rekeyed();
    return state;
}

std::optional<SignMsgKey> literal_resolve(const lib_model::model::Model& model, const SignMsgKey& key,
                                          const SignMsgType& reference) {
    if (model.sign_messages.contains(key)) return key;
    for (const auto& [candidate, message] : model.sign_messages) {
        if (equivalent_signmsgs(message, reference)) return candidate;
    }
    return std::nullopt;
}

template <class Resolve>
void run(benchmark::State& state, Resolve resolve) {
    const Rekeyed& r = rekeyed();
    std::int64_t peak = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        found = 0;
        for (const auto& [key, reference] : r.items) found += resolve(r.model, key, reference).has_value();
        peak = std::max(peak, scope.peak_bytes());
        benchmark::DoNotOptimize(found);
    }
    state.counters["items"] = static_cast<double>(r.items.size());
    state.counters["found"] = static_cast<double>(found);
    state.counters["messages"] = static_cast<double>(r.model.sign_messages.size());
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
}

void ResolveAfterRekey(benchmark::State& state) { run(state, resolve_signmsg_key); }
void ScanAfterRekey(benchmark::State& state) { run(state, literal_resolve); }

// The large building after two regenerations, with 1,000 copies of messages of the first.
Rekeyed make_regenerated() {
    Rekeyed r{bench_large_building::make_large_building().model, {}};
    if (!signmsg_generate_all(r.model, true, true)) std::abort();
    const std::size_t step = std::max<std::size_t>(1, r.model.sign_messages.size() / kItems);
    std::size_t i = 0;
    for (const auto& [key, message] : r.model.sign_messages) {
        if (i++ % step == 0 && r.items.size() < kItems) r.items.emplace_back(key, message);
    }
    if (!signmsg_generate_all(r.model, true, true)) std::abort();
    return r;
}

void UndoSelectionAfterRegeneration(benchmark::State& state) {
    using lib_model::commands::ModelHandle;
    static Rekeyed r = make_regenerated();
    static ModelHandle model(std::move(r.model));
    lib_model::commands::UserSettings user;
    user.auto_update_sign_msgs = false;
    std::int64_t peak = 0;
    std::size_t changed = 0;
    bool marked = false;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        changed = 0;
        lib_model::commands::open_signmsg_batch(model);
        for (const auto& [key, reference] : r.items) {
            std::optional<SignMsgKey> found;
            {
                const auto m = model.read();
                found = resolve_signmsg_key(*m, key, reference);
            }
            if (!found) continue;
            lib_model::SignKey sign;
            {
                const auto m = model.write();
                const auto again = resolve_signmsg_key(*m, key, reference);
                if (!again) continue;
                (void)m->sign_messages.modify(*again, [&](SignMsgType& message) {
                    std::visit([&](auto& kind) { kind.selected = marked; }, message.kind);
                    sign = message.sfk().sign;
                });
            }
            if (!lib_model::commands::refresh_after_signmsg_visibility_change(model, user, sign, false)) {
                state.SkipWithError("refresh failed");
            }
            ++changed;
        }
        if (!lib_model::commands::finish_signmsg_batch(model, user)) state.SkipWithError("batch close failed");
        marked = !marked;
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["items"] = static_cast<double>(r.items.size());
    state.counters["changed"] = static_cast<double>(changed);
    state.counters["messages"] = static_cast<double>(model.read()->sign_messages.size());
    state.counters["peak_heap_KB"] = static_cast<double>(peak) / 1024.0;
}

BENCHMARK(ResolveAfterRekey)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanAfterRekey)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoSelectionAfterRegeneration)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
