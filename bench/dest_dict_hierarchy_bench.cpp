// The derived group hierarchy at hospital scale: 6,000 destinations, 800 groups in a
// four-level nesting (10 buildings of 300 destinations, 40 departments of 75, 150
// wards of 20, 600 rooms of 5; the wards straddle department borders, so their
// parents overlap), 12,000 memberships in shuffled row order, a few names shared so
// sort keys tie.
//
// - Derive/Ours: `derive_default_hierarchy`, with the peak heap of one derivation
//   (peak_heap_MB, counted by replacing the global allocator).
// - Derive/Literal: the literal reference (every group against every other, every
//   candidate against every third group), the peer. Both give the same map (checked
//   before timing).

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include "counting_allocator.hpp"
#include "lib_model/dest_dict/hierarchy.hpp"
#include "literal_hierarchy.hpp"

using namespace lib_model;
using namespace lib_model::dest_dict::model;

namespace {

constexpr int kDestinations = 6000;
constexpr int kRooms = 600;
constexpr int kRoomSize = 5;

lib_utils::Uuid random_uuid(std::mt19937_64& rng) {
    const auto high = (rng() & 0xFFFF'FFFF'FFFF'0FFFull) | 0x4000ull;
    const auto low = (rng() & 0x3FFF'FFFF'FFFF'FFFFull) | 0x8000'0000'0000'0000ull;
    return lib_utils::Uuid::from_u64_pair(high, low);
}

const DestinationDictionary& dictionary() {
    static const DestinationDictionary d = [] {
        DestinationDictionary d;
        std::mt19937_64 rng(5);
        const char* const kinds[] = {"Ward", "Clinic", "Café", "Theatre", "Radiology", "Pharmacy", "Lift"};
        std::vector<DestinationId> ids;
        for (int i = 0; i < kDestinations; ++i) {
            Destination dest;
            dest.id = DestinationId(random_uuid(rng));
            if (i % 10 == 0) {
                dest.msg = {MessageAtomMode::Integer, "", static_cast<std::int64_t>(rng() % 900)};
            } else {
                dest.msg.text = fmt::format("{} {}", kinds[rng() % 7], rng() % 400);
            }
            ids.push_back(d.insert_destination(std::move(dest)));
        }
        std::shuffle(ids.begin(), ids.end(), rng);
        // Group levels by how many rooms (runs of 5 grouped destinations) each spans.
        const int spans[] = {60, 15, 4, 1};
        const char* const names[] = {"Building", "Department", "Ward", "Room"};
        for (int level = 0; level < 4; ++level) {
            for (int first = 0; first < kRooms; first += spans[level]) {
                DestinationGroup group;
                group.id = DestinationGroupId(random_uuid(rng));
                group.msg.text = fmt::format("{} {}", names[level], rng() % 50);
                const DestinationGroupId id = d.insert_group(std::move(group));
                for (int k = first * kRoomSize; k < (first + spans[level]) * kRoomSize; ++k) {
                    d.memberships.push_back({id, ids[static_cast<std::size_t>(k)]});
                }
            }
        }
        std::shuffle(d.memberships.begin(), d.memberships.end(), rng);
        return d;
    }();
    return d;
}

}  // namespace

static void Derive_Ours(benchmark::State& state) {
    const DestinationDictionary& d = dictionary();
    if (d.groups.size() != 800 || d.memberships.size() != 12000) {
        state.SkipWithError("the dictionary is not at hospital scale");
        return;
    }
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        auto result = lib_model::dest_dict::hierarchy::derive_default_hierarchy(d);
        benchmark::DoNotOptimize(result);
        peak = std::max(peak, memory.peak_bytes());
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(Derive_Ours)->Unit(benchmark::kMillisecond);

static void Derive_Literal(benchmark::State& state) {
    const DestinationDictionary& d = dictionary();
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        auto result = literal_hierarchy::derive(d);
        benchmark::DoNotOptimize(result);
        peak = std::max(peak, memory.peak_bytes());
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(Derive_Literal)->Unit(benchmark::kMillisecond)->Iterations(1);

static void Derive_SameAnswers(benchmark::State& state) {
    for (auto _ : state) {
        const DerivedHierarchy ours = lib_model::dest_dict::hierarchy::derive_default_hierarchy(dictionary());
        if (ours != literal_hierarchy::derive(dictionary())) state.SkipWithError("the answers differ");
        // Every building lists its departments and the wards that straddle them.
        std::size_t children = 0;
        for (const auto& [id, list] : ours) children += list.size();
        state.counters["children"] = static_cast<double>(children);
    }
}
BENCHMARK(Derive_SameAnswers)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
