// Writing and reading the project model of a hospital-scale project
// (bench/hospital_model.hpp: 30 levels, 60,000 path points, 75,000 segments, 4,000
// signs with their messages, 6,000 destinations, 800 groups, 12,000 memberships).
//
// Figures reported as counters:
// - Write: bytes_per_second over the model's JSON text (goal: at least 200 MB/s);
// - ReadVsRapidJson/ratio: parsing the text and reading the model from it, divided by a
//   bare RapidJSON SAX pass (null handler) over the same text, measured alternately in
//   the same run (goal: at most 1.5); parse_ratio and read_ratio split it into the
//   document's parse and the model's reading from the document;
// - Read: peak_heap_MB and peak_per_text_byte, the largest heap growth while parsing
//   and reading, counted by the replaced global allocator (counting_allocator.cpp)
//   (goal: at most 4 bytes per text byte), and model_heap_MB, what the model read
//   holds afterwards (the part of the peak that is the model itself);
// - RoundTrip checks once that the text read back writes the same bytes.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "counting_allocator.hpp"
#include "hospital_model.hpp"
#include "lib_model/model/serialization.hpp"
#include "lib_utils/json.hpp"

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

struct NullHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NullHandler> {};

void rapidjson_pass(const std::string& t) {
    NullHandler handler;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(t.data(), t.size());
    auto result = reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, handler);
    benchmark::DoNotOptimize(result);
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
    for (auto _ : state) {
        auto out = json::to_text(m);
        size = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    describe(state);
}
BENCHMARK(Write)->Unit(benchmark::kMillisecond);

static void RapidJsonNullHandler(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) rapidjson_pass(t);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(RapidJsonNullHandler)->Unit(benchmark::kMillisecond);

static void Read(benchmark::State& state) {
    const std::string& t = text();
    std::int64_t peak = 0;
    std::int64_t kept = 0;
    for (auto _ : state) {
        const bench_memory::PeakScope memory;
        const std::int64_t before = bench_memory::live_bytes();
        auto read = json::from_text<Model>(t);
        if (!read || read->paths.node_count() != model().paths.node_count()) {
            state.SkipWithError("the model did not read back");
        }
        peak = std::max(peak, memory.peak_bytes());
        kept = bench_memory::live_bytes() - before;
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_text_byte"] = static_cast<double>(peak) / static_cast<double>(t.size());
    // What the read model itself holds, the part of the peak no reader can avoid.
    state.counters["model_heap_MB"] = static_cast<double>(kept) / 1e6;
}
BENCHMARK(Read)->Unit(benchmark::kMillisecond);

// The parse, the reading from the document and the bare pass, alternately.
static void ReadVsRapidJson(benchmark::State& state) {
    const std::string& t = text();
    using Clock = std::chrono::steady_clock;
    Clock::duration bare{};
    Clock::duration parse{};
    Clock::duration read{};
    for (auto _ : state) {
        const auto a = Clock::now();
        rapidjson_pass(t);
        const auto b = Clock::now();
        auto doc = json::parse(t);
        const auto c = Clock::now();
        auto read_model = json::read<Model>(*doc);
        const auto d = Clock::now();
        benchmark::DoNotOptimize(read_model);
        bare += b - a;
        parse += c - b;
        read += d - c;
    }
    const auto seconds = [](Clock::duration x) { return std::chrono::duration<double>(x).count(); };
    state.counters["ratio"] = (seconds(parse) + seconds(read)) / seconds(bare);
    state.counters["parse_ratio"] = seconds(parse) / seconds(bare);
    state.counters["read_ratio"] = seconds(read) / seconds(bare);
}
BENCHMARK(ReadVsRapidJson)->Unit(benchmark::kMillisecond);

// Once: the text read back writes the same bytes.
static void RoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        auto again = json::to_text(*json::from_text<Model>(text()));
        if (!again || *again != text()) state.SkipWithError("the model did not write back the same text");
    }
}
BENCHMARK(RoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
