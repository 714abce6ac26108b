// The heap an opened project holds, counted by the shared counting allocator
// (counting_allocator.cpp), for the large files of the open benchmark
// (bench/large_project_file.hpp): `network` (100,000 path points, 500,000 segments)
// and `messages` (6,000 signs and their messages).
//
// Counters (MB): `kept_MB`, the heap the opened project keeps; `peak_MB`, the most heap
// in use while opening (beyond what was in use before); `kept_per_file_byte`; and what
// the parts of the model keep: `graph_MB` (the path graph), `id_maps_MB` (its two id
// maps), `signs_MB`, `messages_MB`, `dictionary_MB`. The file's text is not counted.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "counting_allocator.hpp"
#include "large_project_file.hpp"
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
        state.counters["id_maps_MB"] = megabytes(held_by(model->pathpoint_id_map) + held_by(model->pathsegment_id_map));
        state.counters["graph_MB"] = megabytes(held_by(model->paths));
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
