// The destination dictionary at hospital scale: 6,000 destinations on 30 levels, 800
// groups, 12,000 memberships, 200 hierarchy rows.
//
// - FrameQueries/*: what the dictionary editor asks every frame: for every group its
//   members, level codes and level keys, for every destination its groups.
//   `Index` builds a MembershipIndex and asks it; `PerCall` asks the dictionary's own
//   queries (one pass over the rows per call: quadratic over all nodes); `Literal` is a
//   literal reference of the row-scanning queries (a scan per call, both sort keys
//   built inside every comparison). All three give the same lists.
// - GroupByMemberSet/*: finding the group of a 15-member set, ours (one pass over the
//   rows) and the literal reference (one scan per group).
// - Json/*: writing the dictionary's JSON text (bytes_per_second) and reading it into
//   a DestinationDictionary, with a bare RapidJSON SAX pass over the same text in the
//   same run (ReadVsRapidJson/ratio) and the peak heap while reading (peak_heap_MB,
//   peak_per_text_byte), counted by replacing the global allocator.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "counting_allocator.hpp"
#include "lib_model/dest_dict/dictionary.hpp"
#include "lib_model/dest_dict/membership_index.hpp"
#include "lib_utils/json.hpp"

// --- The dictionary ------------------------------------------------------------------

namespace json = lib_utils::json;
using namespace lib_model;
using namespace lib_model::dest_dict::model;

namespace {

constexpr int kLevels = 30;
constexpr int kDestinations = 6000;
constexpr int kGroups = 800;
constexpr int kMembersPerGroup = 15;  // 12,000 memberships

lib_utils::Uuid random_uuid(std::mt19937_64& rng) {
    auto high = (rng() & 0xFFFF'FFFF'FFFF'0FFFull) | 0x4000ull;
    auto low = (rng() & 0x3FFF'FFFF'FFFF'FFFFull) | 0x8000'0000'0000'0000ull;
    return lib_utils::Uuid::from_u64_pair(high, low);
}

const DestinationDictionary& dictionary() {
    static const DestinationDictionary d = [] {
        DestinationDictionary d;
        std::mt19937_64 rng(11);
        std::vector<LevelKey> levels;
        for (int i = 0; i < kLevels; ++i) levels.emplace_back(random_uuid(rng));
        const char* const kinds[] = {"Ward", "Clinic", "Café", "Theatre", "Radiology", "Pharmacy", "Lift"};
        std::vector<DestinationId> ids;
        for (int i = 0; i < kDestinations; ++i) {
            Destination dest;
            dest.id = DestinationId(random_uuid(rng));
            const int level = i % kLevels;
            dest.level_key = levels[static_cast<std::size_t>(level)];
            dest.level_code = (i % 7 == 0 ? " L" : "L") + std::to_string(level);
            if (i % 10 == 0) {
                dest.msg = {MessageAtomMode::Integer, "", static_cast<std::int64_t>(rng() % 900) - 100};
            } else {
                dest.msg.text = std::string(kinds[rng() % 7]) + " " + std::to_string(rng() % 500);
            }
            if (i % 4 == 0) dest.msg_1 = MessageAtom{MessageAtomMode::Text, "Block " + std::to_string(i % 12), {}};
            dest.weight = static_cast<std::uint32_t>(rng() % 100);
            if (i % 3 == 0) dest.signing_distance_m = static_cast<float>(rng() % 4000) / 16.0f;
            dest.scope = DestinationScope::Global;
            ids.push_back(d.insert_destination(std::move(dest)));
        }
        std::vector<DestinationGroupId> groups;
        for (int g = 0; g < kGroups; ++g) {
            DestinationGroup group;
            group.id = DestinationGroupId(random_uuid(rng));
            group.msg.text = "Zone " + std::to_string(rng() % 300);
            if (g % 5 == 0) group.expand_distance_m = 12.5f;
            if (g % 9 == 0) group.expand_on_ambiguity_override = AmbiguityOverride::Expand;
            groups.push_back(d.insert_group(std::move(group)));
            // Members near each other in the list, as zones of one area.
            const std::size_t start = rng() % static_cast<std::size_t>(kDestinations);
            for (int m = 0; m < kMembersPerGroup; ++m) {
                d.memberships.push_back(
                    {groups.back(), ids[(start + static_cast<std::size_t>(m) * 3) % static_cast<std::size_t>(kDestinations)]});
            }
        }
        for (int i = 0; i < 200; ++i) {
            d.hierarchy_overrides.push_back(
                {groups[rng() % groups.size()], DestinationNodeRef::group(groups[rng() % groups.size()])});
        }
        return d;
    }();
    return d;
}

// --- The literal reference -----------------------------------------------------------

// A scan of the rows per call; the sort builds both records' sort keys in every comparison.
template <class Id, class Map, class Take>
std::vector<Id> literal_listing(const DestinationDictionary& d, const Map& records, Take take) {
    std::vector<Id> ids;
    for (const DestinationGroupMembership& m : d.memberships) {
        if (auto id = take(m)) ids.push_back(*id);
    }
    std::sort(ids.begin(), ids.end(), [&](const Id& a, const Id& b) {
        const auto ra = records.find(a);
        const auto rb = records.find(b);
        const bool ha = ra != records.end();
        const bool hb = rb != records.end();
        if (ha != hb) return !ha;
        if (ha) {
            const std::string ka = ra->second.sort_key();
            const std::string kb = rb->second.sort_key();
            if (ka != kb) return ka < kb;
        }
        return a < b;
    });
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<DestinationId> literal_members(const DestinationDictionary& d, DestinationGroupId g) {
    return literal_listing<DestinationId>(d, d.destinations, [g](const DestinationGroupMembership& m) {
        return m.group_id == g ? std::optional(m.dest_id) : std::nullopt;
    });
}

std::vector<DestinationGroupId> literal_groups(const DestinationDictionary& d, DestinationId id) {
    return literal_listing<DestinationGroupId>(d, d.groups, [id](const DestinationGroupMembership& m) {
        return m.dest_id == id ? std::optional(m.group_id) : std::nullopt;
    });
}

std::optional<DestinationGroupId> literal_group_by_member_set(const DestinationDictionary& d,
                                                              std::span<const DestinationId> ids) {
    const auto wanted = normalized_destination_member_set(ids);
    std::optional<DestinationGroupId> best;
    for (const auto& [id, group] : d.groups) {
        if (normalized_destination_member_set(literal_members(d, id)) == wanted && (!best || id < *best)) best = id;
    }
    return best;
}

// One frame's questions; returns a checksum so nothing is optimised away.
template <class Members, class Groups, class Codes, class Keys>
std::size_t frame(const DestinationDictionary& d, Members members, Groups groups, Codes codes, Keys keys) {
    std::size_t sum = 0;
    for (const auto& [id, group] : d.groups) {
        sum += members(id).size();
        sum += codes(id).size();
        sum += keys(id).size();
    }
    for (const auto& [id, dest] : d.destinations) sum += groups(id).size();
    return sum;
}

}  // namespace

// --- Benchmarks -------------------------------------------------------------------

static void FrameQueries_Index(benchmark::State& state) {
    const DestinationDictionary& d = dictionary();
    for (auto _ : state) {
        const MembershipIndex index(d);
        benchmark::DoNotOptimize(frame(
            d, [&](DestinationGroupId g) { return index.destination_ids_for_group(g); },
            [&](DestinationId id) { return index.group_ids_for_destination(id); },
            [&](DestinationGroupId g) { return index.connected_level_codes_for_group(g); },
            [&](DestinationGroupId g) { return index.connected_level_keys_for_group(g); }));
    }
}
BENCHMARK(FrameQueries_Index)->Unit(benchmark::kMillisecond);

static void FrameQueries_PerCall(benchmark::State& state) {
    const DestinationDictionary& d = dictionary();
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame(
            d, [&](DestinationGroupId g) { return d.destination_ids_for_group(g); },
            [&](DestinationId id) { return d.group_ids_for_destination(id); },
            [&](DestinationGroupId g) { return d.connected_level_codes_for_group(g); },
            [&](DestinationGroupId g) { return d.connected_level_keys_for_group(g); }));
    }
}
BENCHMARK(FrameQueries_PerCall)->Unit(benchmark::kMillisecond);

static void FrameQueries_Literal(benchmark::State& state) {
    const DestinationDictionary& d = dictionary();
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame(
            d, [&](DestinationGroupId g) { return literal_members(d, g); },
            [&](DestinationId id) { return literal_groups(d, id); },
            [&](DestinationGroupId g) { return level_codes_of_destinations(d, literal_members(d, g)); },
            [&](DestinationGroupId g) { return level_keys_of_destinations(d, literal_members(d, g)); }));
    }
}
BENCHMARK(FrameQueries_Literal)->Unit(benchmark::kMillisecond)->Iterations(2);

// The member set of the last group, asked of every group.
static std::vector<DestinationId> probe_set() {
    const DestinationDictionary& d = dictionary();
    return d.destination_ids_for_group(d.memberships.back().group_id);
}

static void GroupByMemberSet_Ours(benchmark::State& state) {
    const auto set = probe_set();
    for (auto _ : state) benchmark::DoNotOptimize(dictionary().group_id_for_destination_member_set(set));
}
BENCHMARK(GroupByMemberSet_Ours)->Unit(benchmark::kMillisecond);

static void GroupByMemberSet_Literal(benchmark::State& state) {
    const auto set = probe_set();
    for (auto _ : state) benchmark::DoNotOptimize(literal_group_by_member_set(dictionary(), set));
}
BENCHMARK(GroupByMemberSet_Literal)->Unit(benchmark::kMillisecond)->Iterations(3);

static const std::string& text() {
    static const std::string t = *json::to_text(dictionary());
    return t;
}

namespace {
struct NullHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NullHandler> {};

void rapidjson_pass(const std::string& t) {
    NullHandler handler;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(t.data(), t.size());
    auto result = reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, handler);
    benchmark::DoNotOptimize(result);
}
}  // namespace

static void Json_Write(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        auto out = json::to_text(dictionary());
        size = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["text_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(Json_Write)->Unit(benchmark::kMillisecond);

static void Json_Read(benchmark::State& state) {
    const std::string& t = text();
    if (auto check = json::from_text<DestinationDictionary>(t); !check || *check != dictionary()) {
        state.SkipWithError("the dictionary did not read back");
        return;
    }
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        auto read = json::from_text<DestinationDictionary>(t);
        benchmark::DoNotOptimize(read);
        peak = std::max(peak, scope.peak_bytes());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_text_byte"] = static_cast<double>(peak) / static_cast<double>(t.size());
}
BENCHMARK(Json_Read)->Unit(benchmark::kMillisecond);

static void Json_ReadVsRapidJson(benchmark::State& state) {
    const std::string& t = text();
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{};
    Clock::duration bare{};
    for (auto _ : state) {
        const auto a = Clock::now();
        rapidjson_pass(t);
        const auto b = Clock::now();
        auto read = json::from_text<DestinationDictionary>(t);
        benchmark::DoNotOptimize(read);
        const auto c = Clock::now();
        bare += b - a;
        ours += c - b;
    }
    state.counters["ratio"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(bare);
}
BENCHMARK(Json_ReadVsRapidJson)->Unit(benchmark::kMillisecond);

// The three ways give the same answers (checked once, before timing).
static void FrameQueries_SameAnswers(benchmark::State& state) {
    const DestinationDictionary& d = dictionary();
    const MembershipIndex index(d);
    for (auto _ : state) {
        bool same = true;
        for (const auto& [id, group] : d.groups) {
            const auto members = index.destination_ids_for_group(id);
            same = same && std::vector(members.begin(), members.end()) == literal_members(d, id) &&
                   d.destination_ids_for_group(id) == literal_members(d, id);
        }
        for (const auto& [id, dest] : d.destinations) {
            const auto groups = index.group_ids_for_destination(id);
            same = same && std::vector(groups.begin(), groups.end()) == literal_groups(d, id);
        }
        same = same && d.group_id_for_destination_member_set(probe_set()) ==
                           literal_group_by_member_set(d, probe_set());
        if (!same) state.SkipWithError("the answers differ");
    }
}
BENCHMARK(FrameQueries_SameAnswers)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
