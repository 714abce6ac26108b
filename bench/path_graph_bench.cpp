// Writing and reading the path graph of a hospital-scale project: 30 levels, 60,000
// path points and 75,000 path segments, with vacant node and edge slots, random ids,
// names, comments and bound destinations on the target points.
//
// Figures reported as counters:
// - Write: bytes_per_second over the graph's JSON text (goal: at least 200 MB/s);
// - ReadVsRapidJson: parsing the text and reading the graph from it against a bare
//   RapidJSON SAX pass over the same text, alternately in the same run, with the peak
//   heap while reading (read_vs_sax.hpp: goals ratio ≤ 1.5, peak_per_text_byte ≤ 4);
// - SearchFromEveryDecisionPoint: one single-source search per decision point over
//   its level, the shape route generation runs.

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lib_model/graph/search.hpp"
#include "lib_model/model/path_network.hpp"
#include "lib_utils/json.hpp"
#include "read_vs_sax.hpp"

namespace json = lib_utils::json;
namespace pn = lib_model::model::path_network;
using lib_model::graph::NodeIndex;

namespace {

constexpr int kLevels = 30;
constexpr std::size_t kPoints = 60'000;
constexpr std::size_t kSegments = 75'000;
constexpr std::size_t kRemovedPoints = 600;

struct Network {
    pn::PathGraph paths;
    pn::PathPointIdMap points;
    pn::PathSegmentIdMap segments;
    pn::PathNetwork net() { return {paths, points, segments}; }
};

const Network& network() {
    static const Network built = [] {
        Network n;
        std::mt19937 rng(11);
        std::vector<lib_model::LevelKey> levels;
        for (int i = 0; i < kLevels; ++i) levels.push_back(lib_model::LevelKey::new_v4());
        const std::size_t per_level = (kPoints + kRemovedPoints) / kLevels;
        // Points level by level; each joined to the previous point of its level and,
        // now and then, to an earlier one (corridors with crossings).
        for (std::size_t i = 0; i < kPoints + kRemovedPoints; ++i) {
            const std::size_t level = i / per_level;
            pn::PathPoint p;
            p.pos2 = {static_cast<float>(rng() % 1'000'000) / 7.0f, static_cast<float>(rng() % 600'000) / 3.0f};
            p.level_key = levels[level];
            switch (rng() % 20) {
            case 0: case 1: case 2: case 3: case 4:
                p.kind = pn::PathPointKind::DecisionPoint;
                p.only_keep_best_route_per_target = rng() % 2 == 0;
                break;
            case 5: case 6: case 7:
                p.kind = pn::PathPointKind::TargetPoint;
                p.name = "Room " + std::to_string(level) + "." + std::to_string(i % per_level);
                p.destination_id = lib_model::DestinationId::new_v4();
                break;
            default: p.kind = pn::PathPointKind::PathPoint; break;
            }
            if (rng() % 10 == 0) p.comment = "checked on site \xE2\x9C\x93";
            (void)pn::add_pathpoint(n.net(), std::move(p));
        }
        auto join_some = [&](std::size_t target) {
            while (n.paths.edge_count() < target) {
                const auto a = static_cast<std::uint32_t>(rng() % n.paths.node_bound());
                const std::uint32_t level_start = a / per_level * per_level;
                const auto b = static_cast<std::uint32_t>(level_start + rng() % per_level);
                if (b >= n.paths.node_bound()) continue;
                (void)pn::add_pathsegment(n.net(), NodeIndex(a), NodeIndex(b));
            }
        };
        for (std::uint32_t i = 1; i < n.paths.node_bound(); ++i) {
            if (i % per_level != 0) (void)pn::add_pathsegment(n.net(), NodeIndex(i - 1), NodeIndex(i));
        }
        join_some(kSegments - 3000);
        // Removed points leave node holes and take their segments with them (edge holes).
        for (std::size_t k = 0; k < kRemovedPoints; ++k) {
            (void)pn::remove_pathpoint_with_segments(n.net(), NodeIndex(static_cast<std::uint32_t>(rng() % (kPoints - 1))));
        }
        while (n.paths.node_count() > kPoints) {
            (void)pn::remove_pathpoint_with_segments(n.net(), NodeIndex(static_cast<std::uint32_t>(rng() % (kPoints - 1))));
        }
        join_some(kSegments);
        return n;
    }();
    return built;
}

const std::string& text() {
    static const std::string t = *json::to_text(network().paths);
    return t;
}

void describe(benchmark::State& state) {
    state.counters["text_MB"] = static_cast<double>(text().size()) / 1e6;
    state.counters["points"] = static_cast<double>(network().paths.node_count());
    state.counters["segments"] = static_cast<double>(network().paths.edge_count());
}

}  // namespace

static void Write(benchmark::State& state) {
    const pn::PathGraph& g = network().paths;
    std::size_t size = 0;
    for (auto _ : state) {
        auto out = json::to_text(g);
        size = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    describe(state);
}
BENCHMARK(Write)->Unit(benchmark::kMillisecond);


static void RapidJsonNullHandler(benchmark::State& state) { bench_json::bare_pass(state, text()); }
BENCHMARK(RapidJsonNullHandler)->Unit(benchmark::kMillisecond);

static void ReadVsRapidJson(benchmark::State& state) {
    bench_json::read_vs_sax(
        state, text(), [](std::string_view t) { return json::parse(t); },
        [&state](const json::Value& document) {
            auto graph = json::read<pn::PathGraph>(document);
            if (graph && graph->node_count() != kPoints) state.SkipWithError("the graph did not read back");
            return graph;
        });
    describe(state);
}
BENCHMARK(ReadVsRapidJson)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reading the graph from an already parsed document.
static void ReadFromDocument(benchmark::State& state) {
    const auto doc = json::parse(text());
    for (auto _ : state) {
        auto graph = json::read<pn::PathGraph>(*doc);
        benchmark::DoNotOptimize(graph);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(ReadFromDocument)->Unit(benchmark::kMillisecond);

// One least-cost search per decision point over the points of its level.
static void SearchFromEveryDecisionPoint(benchmark::State& state) {
    const pn::PathGraph& g = network().paths;
    std::vector<NodeIndex> decision_points;
    for (const auto& n : g.nodes()) {
        if (n.weight.kind == pn::PathPointKind::DecisionPoint) decision_points.push_back(n.index);
    }
    lib_model::graph::ShortestPaths<float> paths;
    std::size_t settled = 0;
    for (auto _ : state) {
        for (NodeIndex dp : decision_points) {
            const lib_model::LevelKey level = g.node_weight(dp)->level_key;
            const auto view = lib_model::graph::filtered(
                g, [&](NodeIndex, const pn::PathPoint& p) { return p.level_key == level; },
                lib_model::graph::AdmitAll{});
            paths.search(view, dp, [](lib_model::graph::EdgeIndex, const pn::PathSegment& s) { return s.length; });
            settled += paths.settled().size();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * decision_points.size()));
    state.counters["settled_per_search"] =
        static_cast<double>(settled) / static_cast<double>(state.iterations() * decision_points.size());
}
BENCHMARK(SearchFromEveryDecisionPoint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench_json::main(argc, argv); }
