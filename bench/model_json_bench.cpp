// Writing and reading the project model of a hospital-scale project
// (bench/hospital_model.hpp: 30 levels, 60,000 path points, 75,000 segments, 4,000
// signs with their messages, 6,000 destinations, 800 groups, 12,000 memberships).
//
// Figures reported as counters:
// - Write: bytes_per_second over the model's JSON text (goal: at least 200 MB/s);
// - ReadVsRapidJson: parsing the text and reading the model from it against a bare
//   RapidJSON SAX pass over the same text, alternately in the same run, with the peak
//   heap while reading (read_vs_sax.hpp: goals ratio ≤ 1.5, peak_per_text_byte ≤ 4);
// - Parse: the document alone, as throughput (against RapidJsonNullHandler);
// - Read: the same as throughput, with model_heap_MB, what the model read holds
//   afterwards (the part of the peak that is the model itself);
// - RoundTrip checks once that the text read back writes the same bytes;
// - FirstTouch: what touching fresh memory of the text's size costs. The benchmarks
//   keep freed memory in the process (as a planner that has been running does) and
//   run one untimed round first, so they measure the code rather than page faults;
//   OVX_BENCH_FRESH_MEMORY=1 gives freed memory back instead.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "hospital_model.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_utils/json.hpp"
#include "read_vs_sax.hpp"

namespace json = lib_utils::json;
using lib_model::model::Model;

namespace {

const Model& model() {
    static const Model built = bench_hospital::make_hospital_model();
    return built;
}

const std::string& text() {
    static const std::string t = *json::to_text(model());
    return t;
}

void describe(benchmark::State& state) {
    const Model& m = model();
    state.counters["text_MB"] = static_cast<double>(text().size()) / 1e6;
    state.counters["points"] = static_cast<double>(m.paths.node_count());
    state.counters["segments"] = static_cast<double>(m.paths.edge_count());
    state.counters["signs"] = static_cast<double>(m.signs.size());
    state.counters["messages"] = static_cast<double>(m.sign_messages.size());
    state.counters["destinations"] = static_cast<double>(m.destination_dictionary.destinations.size());
    state.counters["memberships"] = static_cast<double>(m.destination_dictionary.memberships.size());
}

}  // namespace

static void Write(benchmark::State& state) {
    const Model& m = model();
    std::size_t size = 0;
    benchmark::DoNotOptimize(json::to_text(m));  // one untimed round
    for (auto _ : state) {
        auto out = json::to_text(m);
        size = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    describe(state);
}
BENCHMARK(Write)->Unit(benchmark::kMillisecond);

static void RapidJsonNullHandler(benchmark::State& state) { bench_json::bare_pass(state, text()); }
BENCHMARK(RapidJsonNullHandler)->Unit(benchmark::kMillisecond);

static void Read(benchmark::State& state) {
    const std::string& t = text();
    std::int64_t kept = 0;
    benchmark::DoNotOptimize(json::from_text<Model>(t));  // one untimed round
    for (auto _ : state) {
        const std::int64_t before = bench_memory::live_bytes();
        auto read = json::from_text<Model>(t);
        if (!read || read->paths.node_count() != model().paths.node_count()) {
            state.SkipWithError("the model did not read back");
        }
        kept = bench_memory::live_bytes() - before;
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    // What the read model itself holds, the part of the peak no reader can avoid.
    state.counters["model_heap_MB"] = static_cast<double>(kept) / 1e6;
}
BENCHMARK(Read)->Unit(benchmark::kMillisecond);

// The document alone (the first step of reading), as throughput.
static void Parse(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(t));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(Parse)->Unit(benchmark::kMillisecond);

static void ReadVsRapidJson(benchmark::State& state) {
    bench_json::read_vs_sax(state, text(), [](std::string_view t) { return json::parse(t); },
                            [](const json::Value& document) { return json::read<Model>(document); });
}
BENCHMARK(ReadVsRapidJson)->Unit(benchmark::kMillisecond)->Iterations(4);

// Once: the text read back writes the same bytes.
static void RoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        auto again = json::to_text(*json::from_text<Model>(text()));
        if (!again || *again != text()) state.SkipWithError("the model did not write back the same text");
    }
}
BENCHMARK(RoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

static void FirstTouch(benchmark::State& state) { bench_json::first_touch(state, text().size()); }
BENCHMARK(FirstTouch)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench_json::main(argc, argv); }
