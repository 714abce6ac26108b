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
//
// The dictionary editor's edit logic on a hospital model at its largest
// (bench/hospital_model.hpp: 120,000 path points with 8,000 bound targets, 25,000
// destinations, 3,000 groups nested four deep with 60,000 memberships, 500 hierarchy
// rows, about 250,000 sign messages of which about 15,000 manual, a third of those
// naming destinations bound to their targets, the rest groups), each against a literal
// reading of the same rules in the same run:
// - EditImpact/OneDestination: the deletion impact of one destination (also worked out
//   on every row click): ours (the message map's source index, one pass over points and
//   rows) against a literal walk of every message; destinations with bindings, manual
//   messages and several groups, a different one each iteration.
// - EditDelete/Destinations5000: the impact of 5,000 such destinations and their delete
//   batch (repeated items removed), ours and with the literal impact.
// - EditGroupByMemberSet: finding the group whose members are exactly a given set (the
//   innermost group of a chain, whose first member lies in every group of the chain):
//   ours (the rows of the groups that list one member), through a MembershipIndex
//   already built, the dictionary's own one-pass query, and one scan per group; and
//   what building that MembershipIndex costs.
// - Selector/*: one frame of the open destination selector searching "lob": ours
//   (items sorted once per model revision, so a frame filters the kept list) against
//   rebuilding and sorting the items every frame.
// - GuardConfirm/Destinations5000: confirming the delete guard of 5,000 such
//   destinations (the impact collected again and the delete batch built).
// Every benchmark reports the peak heap of one iteration (peak_heap_MB); the answers
// of ours and the literal readings are compared once before timing.

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <span>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "counting_allocator.hpp"
#include "hospital_model.hpp"
#include "lib_gui/editors/dest_dict_editor/delete_guard.hpp"
#include "lib_gui/views/destination_selector_items.hpp"
#include "lib_model/commands/dictionary_edits/delete.hpp"
#include "lib_model/commands/dictionary_edits/impact.hpp"
#include "lib_model/commands/dictionary_edits/membership.hpp"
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

// --- The editor's edit logic at hospital scale ----------------------------------------

namespace editor {

namespace edit = lib_model::commands::dictionary_edits;
using lib_model::model::Model;
using sign_msg::SignMsgManual;

const Model& model() {
    static const Model m = [] {
        bench_hospital::HospitalOptions o;
        o.points = 120'000;
        o.segments = 150'000;
        o.bound_targets = 8'000;
        o.destinations = 25'000;
        o.groups = 3'000;
        o.group_depth = 4;
        o.members_per_group = 20;  // 60,000 memberships
        o.hierarchy_rows = 500;
        o.signs = 8'000;
        o.messages_per_face = 17;
        o.manual_one_in = 1;
        o.manual_names_destinations = true;
        return bench_hospital::make_hospital_model(o);
    }();
    return m;
}

// Destinations that a delete touches most: bound to points, named by manual messages
// and members of groups, in a fixed shuffled order.
const std::vector<DestinationId>& busy_destinations() {
    static const std::vector<DestinationId> ids = [] {
        const Model& m = model();
        std::set<DestinationId> bound;
        for (const auto& [index, point] : m.paths.nodes()) {
            if (point.destination_id) bound.insert(*point.destination_id);
        }
        std::set<DestinationId> named;
        for (const auto& [key, message] : m.sign_messages) {
            const auto* manual = message.get_if<SignMsgManual>();
            if (manual && manual->source && manual->source->is<DestinationNodeRef::Destination>()) {
                named.insert(manual->source->get_if<DestinationNodeRef::Destination>()->id);
            }
        }
        std::map<DestinationId, int> groups;
        for (const auto& row : m.destination_dictionary.memberships) ++groups[row.dest_id];
        std::vector<DestinationId> busiest;
        std::vector<DestinationId> others;
        for (const DestinationId& id : bound) {
            (named.contains(id) && groups[id] >= 2 ? busiest : others).push_back(id);
        }
        busiest.insert(busiest.end(), others.begin(), others.end());
        std::mt19937_64 rng(5);
        std::shuffle(busiest.begin(), busiest.end(), rng);
        return busiest;
    }();
    return ids;
}

// The literal reading: sets of ids, a walk of every point and every sign message.
edit::DestinationSelectionImpact literal_impact(const Model& m, std::span<const DestinationId> destinations,
                                                std::span<const DestinationGroupId> groups, bool members) {
    const auto& d = m.destination_dictionary;
    std::set<DestinationId> ds;
    for (const auto& id : destinations) {
        if (d.destinations.contains(id)) ds.insert(id);
    }
    std::set<DestinationGroupId> gs;
    for (const auto& id : groups) {
        if (d.groups.contains(id)) gs.insert(id);
    }
    if (members) {
        for (const auto& row : d.memberships) {
            if (gs.contains(row.group_id) && d.destinations.contains(row.dest_id)) ds.insert(row.dest_id);
        }
    }
    edit::DestinationSelectionImpact impact;
    impact.destination_ids.assign(ds.begin(), ds.end());
    impact.group_ids.assign(gs.begin(), gs.end());
    for (const auto& id : ds) impact.destination_snapshots.emplace(id, d.destinations.at(id));
    for (const auto& id : gs) impact.group_snapshots.emplace(id, d.groups.at(id));
    for (const auto& [index, point] : m.paths.nodes()) {
        if (point.destination_id && ds.contains(*point.destination_id)) {
            impact.target_bindings[*point.destination_id].push_back({point.id, *point.destination_id, point.destination_id});
        }
    }
    for (auto& [id, list] : impact.target_bindings) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return fmt::format("{}", a.target_point_id) < fmt::format("{}", b.target_point_id);
        });
    }
    const auto named = [&](const DestinationNodeRef& node) {
        if (const auto* x = node.get_if<DestinationNodeRef::Destination>()) return ds.contains(x->id);
        return gs.contains(node.get_if<DestinationNodeRef::Group>()->id);
    };
    for (const auto& [key, message] : m.sign_messages) {
        const auto* manual = message.get_if<SignMsgManual>();
        if (manual == nullptr || !manual->source || !named(*manual->source)) continue;
        impact.manual_attachments[*manual->source].push_back({*manual->source, key, manual->sfk.sign});
    }
    for (const auto& row : d.memberships) {
        if (gs.contains(row.group_id) || ds.contains(row.dest_id)) impact.memberships.push_back(row);
    }
    std::stable_sort(impact.memberships.begin(), impact.memberships.end(), [](const auto& a, const auto& b) {
        return std::pair(a.group_id, a.dest_id) < std::pair(b.group_id, b.dest_id);
    });
    impact.memberships.erase(std::unique(impact.memberships.begin(), impact.memberships.end()),
                             impact.memberships.end());
    for (const auto& row : d.hierarchy_overrides) {
        if (gs.contains(row.from_group_id) || named(row.to_ref)) impact.hierarchy_rows.push_back(row);
    }
    // A target's order: destinations first, then by the id's text.
    const auto target_key = [](const DestinationNodeRef& node) {
        if (const auto* x = node.get_if<DestinationNodeRef::Destination>()) return std::pair(0, fmt::format("{}", x->id));
        return std::pair(1, fmt::format("{}", node.get_if<DestinationNodeRef::Group>()->id));
    };
    std::stable_sort(impact.hierarchy_rows.begin(), impact.hierarchy_rows.end(), [&](const auto& a, const auto& b) {
        return std::pair(a.from_group_id, target_key(a.to_ref)) < std::pair(b.from_group_id, target_key(b.to_ref));
    });
    impact.hierarchy_rows.erase(std::unique(impact.hierarchy_rows.begin(), impact.hierarchy_rows.end()),
                                impact.hierarchy_rows.end());
    return impact;
}

// The innermost group of a chain with most members in other groups too: its member set.
std::vector<DestinationId> chain_probe() {
    const auto& d = model().destination_dictionary;
    // Groups in creation order are chains of four; the fourth of the first chain.
    std::vector<DestinationGroupId> order;
    for (const auto& row : d.memberships) {
        if (order.empty() || order.back() != row.group_id) order.push_back(row.group_id);
    }
    return d.destination_ids_for_group(order.at(3));
}

std::optional<DestinationGroupId> literal_group_by_member_set(const DestinationDictionary& d,
                                                              std::span<const DestinationId> ids) {
    const auto wanted = normalized_destination_member_set(ids);
    for (const auto& [id, group] : d.groups) {
        std::vector<DestinationId> members;
        for (const auto& row : d.memberships) {
            if (row.group_id == id) members.push_back(row.dest_id);
        }
        if (normalized_destination_member_set(members) == wanted) return id;
    }
    return std::nullopt;
}

template <class Step>
void measured(benchmark::State& state, Step step) {
    std::int64_t peak = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope scope;
        step();
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}

}  // namespace editor

static void EditImpact_OneDestination_Ours(benchmark::State& state) {
    const auto& ids = editor::busy_destinations();
    std::size_t i = 0;
    editor::measured(state, [&] {
        const DestinationId one = ids[i++ % 64];
        benchmark::DoNotOptimize(editor::edit::collect_destination_selection_impact(
            editor::model(), std::span(&one, 1), {}, false));
    });
}
BENCHMARK(EditImpact_OneDestination_Ours)->Unit(benchmark::kMillisecond);

static void EditImpact_OneDestination_Literal(benchmark::State& state) {
    const auto& ids = editor::busy_destinations();
    std::size_t i = 0;
    editor::measured(state, [&] {
        const DestinationId one = ids[i++ % 64];
        benchmark::DoNotOptimize(editor::literal_impact(editor::model(), std::span(&one, 1), {}, false));
    });
}
BENCHMARK(EditImpact_OneDestination_Literal)->Unit(benchmark::kMillisecond);

static void EditDelete_Destinations5000_Ours(benchmark::State& state) {
    const std::span<const DestinationId> ids(editor::busy_destinations().data(), 5'000);
    std::size_t items = 0;
    editor::measured(state, [&] {
        const auto impact = editor::edit::collect_destination_selection_impact(editor::model(), ids, {}, false);
        auto command = editor::edit::build_delete_destinations_cmd(impact);
        items = editor::edit::dictionary_batch_items(*command)->size();
        benchmark::DoNotOptimize(command);
    });
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(EditDelete_Destinations5000_Ours)->Unit(benchmark::kMillisecond);

static void EditDelete_Destinations5000_LiteralImpact(benchmark::State& state) {
    const std::span<const DestinationId> ids(editor::busy_destinations().data(), 5'000);
    editor::measured(state, [&] {
        const auto impact = editor::literal_impact(editor::model(), ids, {}, false);
        benchmark::DoNotOptimize(editor::edit::build_delete_destinations_cmd(impact));
    });
}
BENCHMARK(EditDelete_Destinations5000_LiteralImpact)->Unit(benchmark::kMillisecond);

static void EditGroupByMemberSet_Ours(benchmark::State& state) {
    const auto probe = editor::chain_probe();
    editor::measured(state, [&] {
        benchmark::DoNotOptimize(editor::edit::group_for_member_set(editor::model().destination_dictionary, probe));
    });
}
BENCHMARK(EditGroupByMemberSet_Ours)->Unit(benchmark::kMillisecond);

static void EditGroupByMemberSet_IndexBuilt(benchmark::State& state) {
    const auto probe = editor::chain_probe();
    const MembershipIndex index(editor::model().destination_dictionary);
    editor::measured(state, [&] {
        benchmark::DoNotOptimize(
            editor::edit::group_for_member_set(editor::model().destination_dictionary, index, probe));
    });
}
BENCHMARK(EditGroupByMemberSet_IndexBuilt)->Unit(benchmark::kMillisecond);

static void EditGroupByMemberSet_MembershipIndexBuild(benchmark::State& state) {
    editor::measured(state, [&] { benchmark::DoNotOptimize(MembershipIndex(editor::model().destination_dictionary)); });
}
BENCHMARK(EditGroupByMemberSet_MembershipIndexBuild)->Unit(benchmark::kMillisecond);

static void EditGroupByMemberSet_DictionaryQuery(benchmark::State& state) {
    const auto probe = editor::chain_probe();
    editor::measured(state, [&] {
        benchmark::DoNotOptimize(editor::model().destination_dictionary.group_id_for_destination_member_set(probe));
    });
}
BENCHMARK(EditGroupByMemberSet_DictionaryQuery)->Unit(benchmark::kMillisecond);

static void EditGroupByMemberSet_Literal(benchmark::State& state) {
    const auto probe = editor::chain_probe();
    editor::measured(state, [&] {
        benchmark::DoNotOptimize(editor::literal_group_by_member_set(editor::model().destination_dictionary, probe));
    });
}
BENCHMARK(EditGroupByMemberSet_Literal)->Unit(benchmark::kMillisecond)->Iterations(2);

// Ours and the literal readings agree (checked once, before timing), and the workload
// has the shape it is meant to have.
static void Edit_SameAnswersAndShape(benchmark::State& state) {
    const auto& m = editor::model();
    std::size_t manual = 0;
    std::size_t manual_to_destinations = 0;
    for (const auto& [key, message] : m.sign_messages) {
        if (const auto* x = message.get_if<editor::SignMsgManual>()) {
            ++manual;
            manual_to_destinations += x->source && x->source->is<DestinationNodeRef::Destination>() ? 1 : 0;
        }
    }
    std::size_t bound = 0;
    for (const auto& [index, point] : m.paths.nodes()) bound += point.destination_id ? 1 : 0;
    const auto& ids = editor::busy_destinations();
    const auto probe = editor::chain_probe();
    for (auto _ : state) {
        bool same = true;
        for (std::size_t i = 0; i < 64; ++i) {
            const DestinationId one = ids[i];
            same = same && editor::edit::collect_destination_selection_impact(m, std::span(&one, 1), {}, false) ==
                               editor::literal_impact(m, std::span(&one, 1), {}, false);
        }
        const std::span<const DestinationId> many(ids.data(), 5'000);
        same = same && editor::edit::collect_destination_selection_impact(m, many, {}, false) ==
                           editor::literal_impact(m, many, {}, false);
        const auto found = editor::edit::group_for_member_set(m.destination_dictionary, probe);
        same = same && found && found == editor::literal_group_by_member_set(m.destination_dictionary, probe) &&
               found == m.destination_dictionary.group_id_for_destination_member_set(probe);
        if (!same) state.SkipWithError("the answers differ");
    }
    state.counters["points"] = static_cast<double>(m.paths.node_count());
    state.counters["bound_targets"] = static_cast<double>(bound);
    state.counters["destinations"] = static_cast<double>(m.destination_dictionary.destinations.size());
    state.counters["groups"] = static_cast<double>(m.destination_dictionary.groups.size());
    state.counters["memberships"] = static_cast<double>(m.destination_dictionary.memberships.size());
    state.counters["hierarchy_rows"] = static_cast<double>(m.destination_dictionary.hierarchy_overrides.size());
    state.counters["messages"] = static_cast<double>(m.sign_messages.size());
    state.counters["manual"] = static_cast<double>(manual);
    state.counters["manual_to_destinations"] = static_cast<double>(manual_to_destinations);
    state.counters["probe_members"] = static_cast<double>(probe.size());
}
BENCHMARK(Edit_SameAnswersAndShape)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- The destination selector and the delete guard ------------------------------------

namespace selector = lib_gui::views;

void Selector_FrameOurs(benchmark::State& state) {
    static const std::vector<selector::DestinationSelectorItem> kept = selector::collect_selector_items(editor::model());
    const std::optional<DestinationNodeRef> pick = kept.empty() ? std::nullopt : std::optional(kept[kept.size() / 2].node);
    std::int64_t peak = 0;
    for (auto _ : state) {
        bench_memory::PeakScope scope;
        auto offered = selector::offered_items(kept, pick, {}, nullptr, "lob");
        auto text = selector::button_text(kept, pick, "Select destination");
        benchmark::DoNotOptimize(offered);
        benchmark::DoNotOptimize(text);
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["items"] = static_cast<double>(kept.size());
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(Selector_FrameOurs)->Unit(benchmark::kMillisecond);

void Selector_FrameRebuilt(benchmark::State& state) {
    std::int64_t peak = 0;
    for (auto _ : state) {
        bench_memory::PeakScope scope;
        const auto items = selector::collect_selector_items(editor::model());
        auto offered = selector::offered_items(items, std::nullopt, {}, nullptr, "lob");
        benchmark::DoNotOptimize(offered);
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(Selector_FrameRebuilt)->Unit(benchmark::kMillisecond);

void GuardConfirm_Destinations5000(benchmark::State& state) {
    const auto& m = editor::model();
    std::vector<DestinationId> ids = editor::busy_destinations();
    if (ids.size() > 5'000) ids.resize(5'000);
    const lib_gui::editors::dest_dict_editor::DestinationDeleteGuardState guard{
        lib_gui::editors::dest_dict_editor::DestinationDeleteGuardState::Destinations{
            editor::edit::collect_destination_selection_impact(m, ids, {}, false)}};
    std::int64_t peak = 0;
    for (auto _ : state) {
        bench_memory::PeakScope scope;
        auto confirmation = lib_gui::editors::dest_dict_editor::confirm_delete_guard(m, guard);
        if (!confirmation.command) state.SkipWithError("nothing to delete");
        benchmark::DoNotOptimize(confirmation);
        peak = std::max(peak, scope.peak_bytes());
    }
    state.counters["destinations"] = static_cast<double>(ids.size());
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(GuardConfirm_Destinations5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
