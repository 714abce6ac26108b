// The heap an opened project holds, counted by the shared counting allocator
// (counting_allocator.cpp), for the large files of the open benchmark
// (bench/large_project_file.hpp): `network` (100,000 path points, 500,000 segments)
// and `messages` (6,000 signs and their messages).
//
// Counters (MB): `kept_MB`, the heap the opened project keeps; `peak_MB`, the most heap
// in use while opening (beyond what was in use before); `kept_per_file_byte`; and what
// the parts of the model keep: `graph_MB` (the path graph), `id_maps_MB` (its two id
// maps), `signs_MB`, `messages_MB`, `dictionary_MB`; for a network, `point_B` and
// `segment_B`, the bytes one point and one segment take with their map entries and
// incidences, and `point_slot_B`, `segment_slot_B`, their slots alone. The file's text
// is not counted.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"
#include "large_project_file.hpp"
#include "lib_model/path/path_graph.hpp"
#include "lib_project/file/project_file.hpp"

namespace project_heap_bench {
namespace {

namespace wire = lib_project::wire;

double megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / 1e6; }

// The heap freed when `part` is moved out of the model and dropped.
template <class Part>
std::int64_t held_by(Part& part) {
    const std::int64_t before = bench_memory::live_bytes();
    {
        Part moved = std::move(part);
        benchmark::DoNotOptimize(moved);
    }
    return before - bench_memory::live_bytes();
}

void heap_of(benchmark::State& state, const std::filesystem::path& file) {
    const std::string text = bench_large_file::file_text(file);
    for (auto _ : state) {
        const std::int64_t before = bench_memory::live_bytes();
        const bench_memory::PeakScope peak;
        auto opened = wire::read_project_file(text);
        if (!opened) {
            state.SkipWithError("the project did not open");
            return;
        }
        const std::int64_t kept = bench_memory::live_bytes() - before;
        state.counters["kept_MB"] = megabytes(kept);
        state.counters["peak_MB"] = megabytes(peak.peak_bytes());
        state.counters["kept_per_file_byte"] = static_cast<double>(kept) / static_cast<double>(text.size());
        auto model = opened->data.payload.model.write();
        const auto points = static_cast<double>(model->paths.node_count());
        const auto segments = static_cast<double>(model->paths.edge_count());
        const auto edge_slots = static_cast<double>(model->paths.edge_bound());
        const std::int64_t point_map = held_by(model->pathpoint_id_map);
        const std::int64_t segment_map = held_by(model->pathsegment_id_map);
        const std::int64_t graph = held_by(model->paths);
        state.counters["id_maps_MB"] = megabytes(point_map + segment_map);
        state.counters["graph_MB"] = megabytes(graph);
        if (segments > 0) {
            // What one point and one segment of the network take: a segment its slot,
            // its map entry and its two incidences; a point its slot, its map entry and
            // the rest of the graph's heap (its incidence list's own share).
            using Graph = lib_model::path::PathGraph;
            constexpr double kIncidence = sizeof(Graph::Incidence);
            const double segment_bytes =
                static_cast<double>(Graph::kEdgeSlotBytes) + static_cast<double>(segment_map) / segments + 2 * kIncidence;
            const double point_bytes =
                (static_cast<double>(graph) - edge_slots * static_cast<double>(Graph::kEdgeSlotBytes) -
                 2 * kIncidence * segments + static_cast<double>(point_map)) /
                points;
            state.counters["segment_B"] = segment_bytes;
            state.counters["point_B"] = point_bytes;
            state.counters["segment_slot_B"] = static_cast<double>(Graph::kEdgeSlotBytes);
            state.counters["point_slot_B"] = static_cast<double>(Graph::kNodeSlotBytes);
        }
        state.counters["signs_MB"] = megabytes(held_by(model->signs));
        state.counters["messages_MB"] = megabytes(held_by(model->sign_messages));
        state.counters["dictionary_MB"] = megabytes(held_by(model->destination_dictionary));
        state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
    }
}

}  // namespace
}  // namespace project_heap_bench

static void OpenedProjectHeap(benchmark::State& state, std::filesystem::path (*file)()) {
    project_heap_bench::heap_of(state, file());
}
BENCHMARK_CAPTURE(OpenedProjectHeap, network, [] { return bench_large_file::network_project_file(); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenedProjectHeap, messages, [] { return bench_large_file::message_project_file(); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
