// Level copy and level removal on a hospital-scale project (bench/hospital_model.hpp:
// 30 levels, 60,000 path points, 75,000 segments, 4,000 signs with their messages,
// 6,000 destinations). One level holds about 2,000 points and 130 signs.
//
// Goals: a level copy and a level removal each take at most 50 ms (message generation
// excluded). The copy works out everything that can fail before it changes the model,
// instead of working on copies of the graph, signs and messages; the peer
// `CopyOfNetworkSignsAndMessages` measures what those copies alone would cost.
// Counters: peak_heap_MB (the largest heap growth during one operation, counted by the
// replaced global allocator), points and signs of the copied level.

#include <algorithm>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"
#include "hospital_model.hpp"

using lib_model::LevelKey;
using lib_model::level::levels::LevelDestinationCloneOptions;
using lib_model::level::levels::LevelDestinationHandling;
using lib_model::level::levels::LevelPrototype;
using lib_model::model::Model;

namespace {

Model& model() {
    static Model built = bench_hospital::make_hospital_model();
    return built;
}

// A level in the middle of the building.
LevelKey source_level() {
    const auto ordered = model().levels.ordered_iter();
    return ordered[ordered.size() / 2]->first;
}

LevelPrototype prototype() {
    LevelPrototype p = LevelPrototype::from(*model().levels.find(source_level()));
    p.code = "COPY";
    p.ms_elevation = 1000.0f;
    return p;
}

void describe(benchmark::State& state, std::int64_t peak) {
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["level_points"] = static_cast<double>(model().pathpoint_iter_for_level(source_level()).size());
    state.counters["level_signs"] = static_cast<double>(model().sign_keys_for_level(source_level()).size());
}

void copy_level(benchmark::State& state, LevelDestinationHandling handling) {
    Model& m = model();
    const LevelKey source = source_level();
    const LevelPrototype p = prototype();
    const auto dictionary = m.destination_dictionary;
    std::int64_t peak = 0;
    for (auto _ : state) {
        LevelKey copy;
        {
            const bench_memory::PeakScope memory;
            auto copied = m.level_insert_by_copying(source, p, LevelDestinationCloneOptions{handling, {}});
            if (!copied) {
                state.SkipWithError(copied.error().message.c_str());
                return;
            }
            copy = copied->level;
            peak = std::max(peak, memory.peak_bytes());
        }
        state.PauseTiming();
        (void)m.level_remove(copy);
        m.destination_dictionary_mut() = dictionary;  // without the clones
        state.ResumeTiming();
    }
    describe(state, peak);
}

}  // namespace

static void LevelCopy(benchmark::State& state) { copy_level(state, LevelDestinationHandling::NoDestinationAction); }
BENCHMARK(LevelCopy)->Unit(benchmark::kMillisecond);

static void LevelCopyCloningDestinations(benchmark::State& state) {
    copy_level(state, LevelDestinationHandling::CloneDestinations);
}
BENCHMARK(LevelCopyCloningDestinations)->Unit(benchmark::kMillisecond);

static void LevelRemove(benchmark::State& state) {
    Model& m = model();
    const LevelKey source = source_level();
    const LevelPrototype p = prototype();
    std::int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto copied = m.level_insert_by_copying(source, p, {});
        if (!copied) {
            state.SkipWithError(copied.error().message.c_str());
            return;
        }
        state.ResumeTiming();
        const bench_memory::PeakScope memory;
        if (!m.level_remove(copied->level)) state.SkipWithError("the level was not removed");
        peak = std::max(peak, memory.peak_bytes());
    }
    describe(state, peak);
}
BENCHMARK(LevelRemove)->Unit(benchmark::kMillisecond);

// The peer: copying the path graph, the signs and the sign messages once, as a copy
// or removal that worked on copies of them would have to.
static void CopyOfNetworkSignsAndMessages(benchmark::State& state) {
    const Model& m = model();
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        auto paths = m.paths;
        auto signs = m.signs;
        auto messages = m.sign_messages;
        benchmark::DoNotOptimize(paths);
        benchmark::DoNotOptimize(signs);
        benchmark::DoNotOptimize(messages);
        peak = std::max(peak, memory.peak_bytes());
    }
    describe(state, peak);
}
BENCHMARK(CopyOfNetworkSignsAndMessages)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
